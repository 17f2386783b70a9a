#include "plugins/impordex/asplan_ads_module.h"

#include "importers/core/sources/dbf_table.h"

namespace tarvix::impordex {

TdmImportacaoAsplanAds::TdmImportacaoAsplanAds(const plugin::TPluginCall &call) : call_(call), office_(call) {}

TdmImportacaoAsplanAds::~TdmImportacaoAsplanAds() = default;

void TdmImportacaoAsplanAds::LerOpcoesAsplan()
{
    const QString modulo = QStringLiteral("8");
    DirCadastro = office_.LerParametro(QStringLiteral("DIR_ASPLAN"), QString(), modulo);
    DirMovimento = office_.LerParametro(QStringLiteral("DIR_ASPLAN_MOV"), QString(), modulo);
    bool ok = false;
    const int page = office_.LerParametro(QStringLiteral("ASPLAN_PAGINA_CODIGO"), QString(), modulo).trimmed().toInt(&ok);
    PaginaCodigo = ok && page > 0 ? page : 850;
}

std::unique_ptr<TDbfTable> TdmImportacaoAsplanAds::AbreTabela(const QString &folder, const QString &name) const
{
    auto table = std::make_unique<TDbfTable>();
    table->SetFilePath(folder);
    table->SetTableName(name);
    table->SetDefaultCodePage(PaginaCodigo);
    table->Open();
    return table;
}

QString CompletaCNPJCPF(const QString &digits)
{
    return digits.size() > 11 ? digits.rightJustified(14, QLatin1Char('0')) : digits.rightJustified(11, QLatin1Char('0'));
}

QString FormataCEP(const QString &text)
{
    const QString cep = text.size() >= 8 ? text : text.rightJustified(8, QLatin1Char('0'));
    return cep.left(5) + QLatin1Char('-') + cep.mid(5, 3);
}

void SeparaTelefone(const QString &text, QString &ddd, QString &numero)
{
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    if (digits.size() < 9) {
        ddd.clear();
        numero = digits;
        return;
    }
    numero = digits.right(8);
    bool ok = false;
    const qlonglong area = digits.left(digits.size() - 8).toLongLong(&ok);
    ddd = ok && area <= 0x7FFFFFFF ? QString::number(area) : QStringLiteral("0");
}

} // namespace tarvix::impordex
