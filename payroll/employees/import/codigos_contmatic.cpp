/*
 * Loads pairs of PIS and number from two Btrieve tables into memory and answers lookups from
 * there. Carregar has to run for a company before Codigo can find a number; it first empties what
 * the previous company left, so one object serves one company at a time. Ler reads either file,
 * steered by the ArquivoDeCodigos record that names its fields. A std::exception raised while
 * locating or reading the files becomes a line in motivos_ instead of reaching the caller.
 */
#include "payroll/employees/import/codigos_contmatic.h"

#include "framework/util/datecurrency.h"
#include "platform/core/exception_message.h"

namespace tarvix {

namespace {

struct ArquivoDeCodigos {
    TContmaticArquivos::Id tabela;
    const char *numero;    // the field with the registration number
    const char *pis;       // the field with the PIS
    const char *rescisao;  // the dismissal date that excludes a record; none: every record counts
    const char *descricao; // the file as the log names what was searched
};

const ArquivoDeCodigos kFuncionarios{TContmaticArquivos::FUNC, "FuncID", "Pis", "DataRescisao",
                                     "func.btr (funcionários ativos)"};
const ArquivoDeCodigos kAutonomos{TContmaticArquivos::AUTONOMO, "AutoID", "InscrInss_Numero", nullptr,
                                  "autonomo.btr (autônomos)"};

const ArquivoDeCodigos &Arquivo(TContmaticArquivos::Id t)
{
    // Any id other than FUNC gets the self-employed description, so a third file would need its
    // own case here.
    return t == TContmaticArquivos::FUNC ? kFuncionarios : kAutonomos;
}

} // namespace

TCodigosContmatic::TCodigosContmatic(const QString &dirExec) { arquivos_.SetBase(dirExec); }

void TCodigosContmatic::Carregar(const QString &codigoCliente)
{
    Limpar();
    if (arquivos_.Base().isEmpty()) {
        motivos_ << QStringLiteral("A pasta do Contmatic não está informada nas opções.");
        return;
    }
    try {
        // The returned value is not used. The call is made for its exception, so a problem with
        // the company folder gives one reason and not one for each file.
        arquivos_.PastaEmpresa(codigoCliente, 0);
    } catch (const std::exception &e) {
        motivos_ << ExceptionMessage(e);
        return;
    }
    QStringList lidos;
    if (Ler(TContmaticArquivos::FUNC, codigoCliente, funcionarios_))
        lidos << QString::fromUtf8(kFuncionarios.descricao);
    if (Ler(TContmaticArquivos::AUTONOMO, codigoCliente, autonomos_))
        lidos << QString::fromUtf8(kAutonomos.descricao);
    // Names only the files that were read to the end: with both, "O PIS não consta de func.btr
    // (funcionários ativos) nem de autonomo.btr (autônomos)."
    if (!lidos.isEmpty())
        motivos_ << QStringLiteral("O PIS não consta de %1.").arg(lidos.join(QStringLiteral(" nem de ")));
}

bool TCodigosContmatic::Ler(TContmaticArquivos::Id t, const QString &codigo, Codigos &codigos)
{
    const ArquivoDeCodigos &arquivo = Arquivo(t);
    TBtrieveTable &tabela = arquivos_.Tabela(t);
    const QString nome = TContmaticArquivos::NomeArquivo(t);
    try {
        if (!arquivos_.AbreArquivoEmpresa(t, codigo, 0)) {
            motivos_ << QStringLiteral("Arquivo %1 não encontrado em %2.").arg(nome, tabela.DatabaseName());
            return false;
        }
        for (tabela.First(); !tabela.Eof(); tabela.Next()) {
            if (arquivo.rescisao && !tabela.FieldByName(QLatin1String(arquivo.rescisao))->AsString().trimmed().isEmpty())
                continue;
            // Kept as digits alone because Codigo compares exactly; its `pis` must therefore come
            // without dots or dash.
            codigos.emplace_back(SomenteDigitos(tabela.FieldByName(QLatin1String(arquivo.pis))->AsString()),
                                 tabela.FieldByName(QLatin1String(arquivo.numero))->AsInteger());
        }
        tabela.Close();
        return true;
    } catch (const std::exception &e) {
        // Nothing of a file read part-way is used.
        tabela.Close();
        codigos.clear();
        motivos_ << QStringLiteral("Arquivo %1 não pôde ser lido: %2").arg(nome, ExceptionMessage(e));
        return false;
    }
}

QString TCodigosContmatic::Codigo(const QString &pis)
{
    for (const Codigos *codigos : {&funcionarios_, &autonomos_})
        for (const auto &[doArquivo, numero] : *codigos)
            if (doArquivo == pis)
                return QString::number(numero);
    return QString();
}

void TCodigosContmatic::Limpar()
{
    funcionarios_.clear();
    autonomos_.clear();
    motivos_.clear();
}

} // namespace tarvix
