/*
 * Reads two separate sources for the tax office: company rows from a Firebird database, turned
 * into client records, and monthly tax rows from a dBASE table kept in each client's folder.
 * ParametrosOrigem loads the options that both paths depend on, so it runs before a movement as
 * well as before the register is read. For each client and tax, LeImpostos gets the client's table
 * from Impostos, scans it for the month and tax number, and builds one movement or a set of
 * quotas. The open table and the code it was opened for are kept together, so the taxes of one
 * client share a single opening.
 */
#include "importers/netspeed/dm_importacao_netspeed.h"

#include <QDir>

#include "framework/data/cm_query.h"
#include "framework/data/schema_version_tests.h"
#include "framework/util/orvexception.h"
#include "framework/util/orvutils.h"
#include "importers/clientonly/client_values.h"
#include "importers/core/family/quotas.h"
#include "importers/core/family/tax_reading.h"
#include "importers/core/sources/dbf_table.h"
#include "platform/data/fields.h"
#include "registry/core/dm_tarvix.h"
#include "taxes/calendar/due_dates.h"

namespace tarvix {

// One table object is created here and lives as long as the module. Impostos closes it and points
// it at another file when the client changes.
TdmImportacaoNetSpeed::TdmImportacaoNetSpeed(QObject *owner)
    : TImportadorFirebird(owner), IMPOSTOS(std::make_unique<TDbfTable>())
{
}

// Defined in this file because the header only forward-declares TDbfTable, and unique_ptr needs
// the complete type to destroy it.
TdmImportacaoNetSpeed::~TdmImportacaoNetSpeed() = default;

TFirebirdSourceParams TdmImportacaoNetSpeed::ParametrosOrigem(QString &password)
{
    if (!dmTarvix)
        RaiseOrvError(QStringLiteral("As opções do escritório não estão disponíveis."));
    // Options are read again on each call and kept in option_, since Impostos later takes
    // NETSPEED_PATH from the same copy.
    dmTarvix->ReadOptions(option_);
    const TImportNetSpeed &o = option_.NetSpeed;
    password = o.NETSPEED_PASS_IB;
    return {o.NETSPEED_SERVER_IB, o.NETSPEED_PATH_IB, o.NETSPEED_USER_IB};
}

std::vector<TClienteOrigem> TdmImportacaoNetSpeed::LeCadastro()
{
    // The schema test looks at the destination database, not at NetSpeed's. CI and CAE are added
    // only when it succeeds.
    const bool esquemaNovo = ExisteVersaoBanco8(Database(), Transacao());
    TCmQuery EMPRESAS;
    EMPRESAS.SetDatabase(Origem());
    EMPRESAS.SetTransaction(TransacaoOrigem());
    EMPRESAS.SetSQL(QStringLiteral("select * from EMPRESAS order by COD_EMP"));
    std::vector<TClienteOrigem> clientes;
    for (EMPRESAS.Open(); !EMPRESAS.Eof(); EMPRESAS.Next()) {
        const auto v = [&](const char *name) { return CampoOrigem(EMPRESAS, QLatin1String(name)); };
        TClienteOrigem c;
        const bool empresa = v("CGC_EMP").size() > 11;
        Coluna(c, QStringLiteral("TIPOPESSOA"), empresa ? QStringLiteral("2") : QStringLiteral("1"));
        if (!empresa && esquemaNovo)
            Coluna(c, QStringLiteral("CI"), v("CEI_EMP"));
        Coluna(c, QStringLiteral("CODIGO"), v("COD_EMP"));
        Coluna(c, QStringLiteral("CNPJ_CPF"), CompletaCNPJCPF(OnlyDigits(v("CGC_EMP"))));
        Coluna(c, QStringLiteral("IE_RG"), v("I_ESTAD"));
        Coluna(c, QStringLiteral("CCM"), v("CCM"));
        Coluna(c, QStringLiteral("NOME"), v("NOME_EMP"));
        Coluna(c, QStringLiteral("ENDERECO"), v("ENDER_EMP"));
        Coluna(c, QStringLiteral("NUMERO"), v("NUM_EMP"));
        Coluna(c, QStringLiteral("COMPLEMENTO"), v("COMPLM_EMP"));
        Coluna(c, QStringLiteral("BAIRRO"), v("BAIRRO_EMP"));
        Coluna(c, QStringLiteral("CIDADE"), v("CIDADE_EMP"));
        Coluna(c, QStringLiteral("UF"), v("UF_EMP"));
        Coluna(c, QStringLiteral("CEP"), v("CEP_EMP"));
        Coluna(c, QStringLiteral("TEL"), v("FONE_EMP"));
        Coluna(c, QStringLiteral("TEL_DDD"), OnlyDigits(v("DDD_EMP")));
        // The source has one area code for both numbers. FAX_DDD is written only together with a
        // fax number, so a blank fax does not leave an area code on its own.
        if (!v("FAX_EMP").trimmed().isEmpty()) {
            Coluna(c, QStringLiteral("FAX"), v("FAX_EMP"));
            Coluna(c, QStringLiteral("FAX_DDD"), OnlyDigits(v("DDD_EMP")));
        }
        if (esquemaNovo)
            Coluna(c, QStringLiteral("CAE"), v("CNAE_FISC"));
        Coluna(c, QStringLiteral("FANTASIA"), v("FANTASIA"));
        Coluna(c, QStringLiteral("EMAIL"), v("EMAIL_EMP"));
        Coluna(c, QStringLiteral("RESP"), v("RESPONSA"));
        clientes.push_back(c);
    }
    return clientes;
}

void TdmImportacaoNetSpeed::AbreOrigemMovimento()
{
    // Called for its side effect of refreshing option_. The connection parameters and the password
    // are dropped because no Firebird connection is opened here.
    QString unused;
    ParametrosOrigem(unused);
}

void TdmImportacaoNetSpeed::FechaOrigemMovimento()
{
    // An error on closing is swallowed so that the end of a movement cannot fail here. The code is
    // cleared either way, which makes the next Impostos call open the table again.
    try {
        IMPOSTOS->Close();
    } catch (...) {
    }
    codigoAberto_.clear();
}

TDbfTable &TdmImportacaoNetSpeed::Impostos(const TClienteMovimento &cliente)
{
    // each client reads the file of its own company folder
    if (IMPOSTOS->Active() && codigoAberto_ == cliente.CODIGO)
        return *IMPOSTOS;
    IMPOSTOS->Close();
    // Cleared before the checks and the opening, so a failure further down leaves no code recorded
    // and the next call tries again instead of reusing a closed table.
    codigoAberto_.clear();
    const QString pasta = option_.NetSpeed.NETSPEED_PATH;
    if (pasta.trimmed().isEmpty())
        RaiseOrvError(QStringLiteral("A pasta do NetSpeed não está definida nas opções."));
    // The code becomes a folder name, so one that SafePathComponent would change is refused rather
    // than altered, which could lead to another company's folder. Code 0012 gives
    // NETSPEED_PATH/0012/ESCRITA/impostos.dbf.
    const QString empresa = SafePathComponent(cliente.CODIGO);
    if (empresa != cliente.CODIGO)
        RaiseOrvError(QStringLiteral("O código do cliente \"%1\" não pode ser uma pasta.").arg(cliente.CODIGO));
    IMPOSTOS->SetFilePath(QDir(QDir(pasta).filePath(empresa)).filePath(QStringLiteral("ESCRITA")));
    IMPOSTOS->SetTableName(QStringLiteral("impostos.dbf"));
    IMPOSTOS->Open();
    codigoAberto_ = cliente.CODIGO;
    return *IMPOSTOS;
}

// Gives fixed labels to the five taxes LeImpostos can read. Other ids keep the title they came
// with.
QString TdmImportacaoNetSpeed::RotuloImposto(const TImpostoCliente &imposto) const
{
    switch (imposto.IMPOSTOID) {
    case 4: return QStringLiteral("PIS");
    case 5: return QStringLiteral("COFINS");
    case 6: return QStringLiteral("IRPJ Trimestral");
    case 7: return QStringLiteral("ContrSoc Trimestral");
    case 11: return QStringLiteral("ICMS");
    default: return imposto.TITULO;
    }
}

std::vector<TMovimentoImposto> TdmImportacaoNetSpeed::LeImpostos(const TInfoImportMov &info,
                                                                 const TClienteMovimento &cliente,
                                                                 const TImpostoCliente &imposto)
{
    const int id = imposto.IMPOSTOID;
    // The tax number used in the file differs from the office's id: id 11 is looked up as "01" and
    // id 6 as "09". An id without a number returns an empty list before any file is opened.
    const char *numero = nullptr;
    switch (id) {
    case 11: numero = "01"; break;
    case 4: numero = "06"; break;
    case 5: numero = "07"; break;
    case 7: numero = "08"; break;
    case 6: numero = "09"; break;
    default: return {};
    }
    if (info.Escolha != 3)
        return {};
    TDbfTable &t = Impostos(cliente);
    // Year and month are padded to six digits, so March 2024 becomes "202403".
    const QString referencia =
        QStringLiteral("%1%2").arg(info.Ano, 4, 10, QLatin1Char('0')).arg(info.Mes, 2, 10, QLatin1Char('0'));
    // a numeric field holds "1" where a text one holds "01": numbers are compared as numbers
    const auto igual = [&t](const char *campo, const QString &chave) {
        TField *f = t.FieldByName(QLatin1String(campo));
        switch (f->DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftLargeint:
        case ftFloat:
        case ftBCD:
            // A null numeric field does not match. The key "01" converts to 1, so it equals a
            // stored number 1.
            return !f->IsNull() && f->AsFloat() == chave.toDouble();
        default:
            return f->AsString().trimmed() == chave;
        }
    };
    bool achou = false;
    // The scan starts at the first record each time because the previous tax leaves the cursor
    // wherever it stopped. On a match the loop breaks without moving, and the field reads below
    // use that record.
    for (t.First(); !t.Eof(); t.Next()) {
        if (igual("MESBASE", referencia) && igual("NUM_IMP", QLatin1String(numero))) {
            achou = true;
            break;
        }
    }
    if (!achou)
        RaiseOrvError(QStringLiteral("Não existe valores do imposto nessa data."));
    const Currency liquido = t.FieldByName(QStringLiteral("IMP_LIQ"))->AsCurrency();
    const Currency base = t.FieldByName(QStringLiteral("BASE_CAL"))->AsCurrency();
    const Currency retido = t.FieldByName(QStringLiteral("RETENCAO"))->AsCurrency();
    // Going one month forward and one day back handles month lengths and leap years: 1 February
    // 2024 gives 29 February.
    const QDate fimDoMes = QDate(info.Ano, info.Mes, 1).addMonths(1).addDays(-1);

    TMovimentoImposto m;
    LimpaMovimentoImposto(m);
    m.IMPOSTOID = id;
    m.VALOR = liquido;
    // ICMS takes its due date from the file itself, while the other taxes get theirs from the
    // calendar rules.
    if (id == 11) {
        m.VENCIMENTO = t.FieldByName(QStringLiteral("VENCTO"))->AsDate();
        return {m};
    }
    if (id == 4 || id == 5) {
        m.BASE_CALCULO = base;
        m.RETIDO_FONTE = retido;
        m.PERIODO_APURACAO = fimDoMes;
        m.VENCIMENTO = VencimentoRegra(
            [&] { return id == 4 ? VencimentoPIS(info.Ano, info.Mes, info) : VencimentoCOFINS(info.Ano, info.Mes, info); },
            id == 4 ? QStringLiteral("Data vencimento do PIS inválida") : QStringLiteral("Data vencimento COFINS inválida"));
        return {m};
    }
    // DivideQuotas gets the net amount and the client's quota setting, and asks the callback for a
    // due date by year and month. Base and withheld tax are not passed to it, so the loop below
    // copies the full figures onto each quota.
    std::vector<TMovimentoImposto> quotas =
        DivideQuotas(id, liquido, cliente.UtilizaQuota, info.Ano, info.Mes, TArredondamentoQuota::Valor,
                     [&](int ano, int mes) {
                         return VencimentoRegra(
                             [&] {
                                 return id == 6 ? VencimentoIRPJ(ano, mes, info, 0) : VencimentoCSLL(ano, mes, info, 0);
                             },
                             id == 6 ? QStringLiteral("Data vencimento IRPJ inválida")
                                     : QStringLiteral("Data vencimento CONTR inválida"));
                     });
    for (TMovimentoImposto &q : quotas) {
        q.BASE_CALCULO = base;
        q.RETIDO_FONTE = retido;
    }
    return quotas;
}

// Makes the importer available under its class name. The module itself is created when the
// registered function is called with an owner.
void RegisterImportadorNetSpeed()
{
    RegisterImportador(
        QStringLiteral("TdmImportacaoNetSpeed"),
        [](QObject *owner) -> TImportador * { return TClsDataModule::Create<TdmImportacaoNetSpeed>(owner); }, true);
}

} // namespace tarvix
