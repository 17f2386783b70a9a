#pragma once
// The employee file reader: companies and their employees read from SEFIP.RE files, DIMEP
// (".TXT") and Alterdata (".FUN") time-clock files and the Domínio database, held in memory
// for the employee import window and the import into FUNCIONARIO. Nothing is written here.
//
// Files are read by their fixed layouts (positions counted in characters, 1-based). Each file
// is read whole before any of it reaches the list: a line too short for its record's fields,
// or a movement date that is not a date, raises ESefipFileError naming the file and the line,
// and the list stays as it was before that file.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/core/exceptions.h"

namespace tarvix {

class ESefipFileError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("ESefipFileError"); }
};

struct TSefipFuncionario {
    QString Matricula, Nome, Nascimento, PIS, Admissao, Rescisao, NumeroCTPS, SerieCTPS, Categoria, Remuneracao;
    bool EnderecoImportado = false;
    QString Endereco, Bairro, Cidade, CEP, UF, Afastamento, Retorno, Motivo;
};

// Kinds of inscription and sources of a company.
enum TSefipInscricao : int { siCNPJ = 0, siCEI = 1, siOutra = 2, siCodigo = 3 };
enum TSefipOrigem : int { soSefip = 0, soDimep = 1, soAlterdata = 2, soDominio = 3 };

struct TSefipEmpresa {
    std::vector<TSefipFuncionario> Funcionarios;
    QString Arquivo;
    int TipoInscricao = siCNPJ;
    QString Inscricao, Nome, Competencia;
    int Origem = soSefip;

    int QuantidadeFuncionarios() const { return int(Funcionarios.size()); }
    // mode 0: by PIS, 1: by registration number; -1 when none (or another mode).
    int LocalizarFuncionario(const QString &chave, int modo) const;
    // The employee with that key, added at the end when there is none.
    TSefipFuncionario &FuncionarioPorChave(const QString &chave, int modo);
};

// One row of the Domínio employee query, by its column names.
using TDominioLinha = std::function<QVariant(const QString &coluna)>;
// Reads a Domínio company's employees: calls `linha` once per row, in the query's order.
using TLeitorDominio = std::function<void(const QString &codigoEmpresa, const std::function<void(const TDominioLinha &)> &linha)>;

class TSefip {
public:
    static const QString kNomePadrao; // the name of companies of sources without one

    // Reads every supported file of `pasta` (and of its sub-folders, after its own files).
    void LerPasta(const QString &pasta, bool subpastas);
    void LerSefipRE(const QString &arquivo);
    void LerArquivoFUN(const QString &arquivo);
    void LerArquivoTXT(const QString &arquivo);
    // A Domínio company's employees through `leitor`; the company is registered even without rows.
    void LerDominio(const QString &codigoEmpresa, const TLeitorDominio &leitor);

    int QuantidadeEmpresas() const { return int(empresas_.size()); }
    const TSefipEmpresa &GetEmpresa(int index) const { return empresas_.at(size_t(index)); }
    TSefipEmpresa &GetEmpresa(int index) { return empresas_.at(size_t(index)); }
    const std::vector<TSefipEmpresa> &Empresas() const { return empresas_; }
    // -1 when no company has both.
    int LocalizarEmpresa(int tipoInscricao, const QString &inscricao) const;
    // The files read whose layout matched none of their lines, each with the reason
    // ("Arquivo \"...\": ..."), in reading order.
    const QStringList &ForaDoLeiaute() const { return foraDoLeiaute_; }

    // The registration number as a whole number without leading zeros when it is one above
    // zero that fits 32 bits; the trimmed text otherwise.
    static QString NormalizarMatricula(const QString &matricula);
    static bool CodigoAfastamento(const QString &codigo);
    static bool CodigoRescisao(const QString &codigo);
    static bool CodigoRetorno(const QString &codigo);

    // Today's date as the non-SEFIP companies' competence; tests fix it.
    static void SetHojeParaTestes(const QString &ddmmyyyy);

private:
    // A company is added only when no company has the same inscription text.
    void AdicionarEmpresa(TSefipEmpresa empresa);
    TSefipEmpresa *Empresa(int tipoInscricao, const QString &inscricao);

    std::vector<TSefipEmpresa> empresas_;
    QStringList foraDoLeiaute_;
};

// The lines of a text file as the readers see them: Windows-1252 unless the bytes are valid
// UTF-8, line breaks CR LF, LF or CR, a final end-of-file mark (Ctrl-Z) and a final empty line
// dropped. Raises ESefipFileError when the file cannot be read.
// A line longer than `maximo` characters is more than the layout allows: within the first
// `linhasDoFormato` lines, which tell whether the file is of the layout at all, the file is not
// of it and no line is given; later, ESefipFileError names the file and the line.
// A CR alone inside a line of a file of LF line ends (a stray character in a field, not a line
// end) is refused the same way, so that no record is split in two: within the first lines the
// file is not of the layout and `foraDoLeiaute`, when given, says why; later, ESefipFileError.
QStringList LerLinhasArquivo(const QString &arquivo, int maximo, int linhasDoFormato = 0,
                             QString *foraDoLeiaute = nullptr);

} // namespace tarvix
