#pragma once
// The Contmatic importer (source system "1"): the client import of the company register and the
// movement import of a month. Per client of a movement run: the company's files are opened, its
// revenue is prepared (with its branches when it is a consolidating head office), and the
// reader of each tax due in the month stores the tax's items; at the end the branches merge
// into their head offices and everything is saved in one transaction, or nothing is.

#include <array>

#include <QString>

#include "importers/contmatic/contmatic_files.h"
#include "importers/contmatic/contmatic_receitas.h"
#include "importers/contmatic/importacao_movimento.h"

namespace tarvix {

// The CLIENTE row of the client being imported.
struct TClienteContmatic {
    qint32 ID = 0;
    QString CODIGO, UF, CIDADE, CNPJ_CPF, NOME, CONSOLIDAR_MAT_FIL, UTILIZA_QUOTA, CI;
    int TIPOPESSOA = 0;
    qint32 CODIGO_GRUPO_CAE = 0, CODIGO_GRUPO_ICMS_ST = 0, CODIGO_GRUPO_ISS = 0;
};

class TdmImportacao : public TImportacaoMovimento {
    Q_OBJECT
public:
    explicit TdmImportacao(QObject *owner = nullptr);
    ~TdmImportacao() override;

    void ImportaClientes() override;
    void ImportaMovimento(const TInfoImportMov &info, QPlainTextEdit *log) override;

    // Set by a consolidating head office; stays set for the rest of the run.
    bool ConsolidandoFiliais = false;
    TContmaticArquivos Arquivos;
    TReceitasContmatic Receitas;

    // True when the client is a head office that consolidates its branches.
    static bool ConsolidaMatriz(const TClienteContmatic &cliente);

protected:
    std::vector<TClienteOrigem> LeClientes() override { return {}; }
    bool ImportaMovimentoDisponivel() const override { return true; }

private:
    std::vector<TClienteContmatic> AbreClientesImportacao();
    std::vector<TClienteContmatic> Filiais(const TClienteContmatic &matriz);
    void ImportaImpostosContmatic(const TClienteContmatic &cliente);
    void LeImpostoContmatic(int impostoId);
    void LimpaPeriodos();
    void VerificaFiscsld(int numero, bool exigeMesInteiro);
    Currency SomaFaixaFiscsld(const QString &de, const QString &ate, const char *campo = "Vl1");
    Currency CampoFiscsld(const char *campo);
    QDate FimDoMes() const;

    // readers of the fiscal books and the profit taxes
    void LeICMS();
    void LeICMSST();
    void LeIPIDecendio();
    void LeIPIMensal();
    void LePISCOFINS(bool cofins);
    void LeIRPJTrimestral();
    void LeIRPJMensal();
    void LeIRPJAntecipado();
    void LeCSLLAntecipado();
    // readers of the prepared revenue and the payroll files
    void LeCSLLTrimestral();
    void LeCSLLMensal();
    void LeSimples();
    void LeISS();
    void LeGPS();
    void LeIPIQuinzenal();
    void LePISCOFINSNaoCumulativo(bool cofins);
    void LeIRRFSalario();
    void LeContribuicaoReceitaBruta(int impostoId);

    void GravaQuotas(TMovimentoImposto item, Currency valor, Currency residuo, bool residuoSoNaPrimeira,
                     const std::function<QDate(int ano, int mes)> &vencimento, const QString &falha);
    void GravaAntecipado(TMovimentoImposto item, const std::function<QDate()> &vencimento, const QString &falha);
    Currency LucroPresumido(int mes, bool semNegativos) const;
    Currency DeducoesIRPJ(int mes) const;
    Currency AdicionaisIRPJ(int mes) const;
    void ResiduoTrimestral(std::array<TPeriodoImposto, 13> &periodos, int mes) const;

    TClienteContmatic Cliente;
    QString UsaRecFin;
    bool gpsArquivo_ = false;

    std::array<TPeriodoImposto, 13> PeriodosPIS{}, PeriodosCOFINS{}, PeriodosIRPJMensal{}, PeriodosCSLLMensal{};
    std::array<TPeriodoImposto, 5> PeriodosIRPJTrimestral{}, PeriodosCSLLTrimestral{};
};

// The street type of CADGW's N4Extra (1 "Aeroporto" .. 44 "Vila"; anything else "Outro").
QString SeparaTipoLogradouro(const QString &n4Extra);

// Registers the Contmatic importer with the importer family.
void RegisterContmaticImporter();

} // namespace tarvix
