/*
 * Links the importer to the Domínio database and prepares the employee query, while the movement
 * and client readers share the same connection and options. Control runs in a fixed order:
 * ReadOptions fills option_, CriaDSNSQLAnywhere uses it to make sure of the data source, and
 * ConectaDominio builds the connection values from both. Both query objects hang on the one
 * ADOConnection, so DesconectaDominio ends them together.
 */
#include "importers/dominio/dominio_importer.h"

#include "framework/util/orvexception.h"
#include "importers/dominio/dominio_data_source.h"
#include "importers/dominio/dominio_employees.h"
#include "importers/dominio/odbc_config.h"
#include "registry/core/dm_tarvix.h"

namespace tarvix {

// The left join keeps an employee without a termination record, whose demissao then comes out
// null.
QString DominioEmpregadosSQL()
{
    return QStringLiteral("select r.demissao, e.* from bethadba.foempregados e left join bethadba.forescisoes r on "
                          "( r.codi_emp = e.codi_emp and r.i_empregados = e.i_empregados) where e.codi_emp = :codi_emp "
                          "order by e.i_empregados");
}

// Spaces and leading zeros vanish on the numeric path: " 0012" binds 12. "12A", or a number too
// large for an int, is bound as the text received, untrimmed.
void DefineCodigoEmpresa(TParam &param, const QString &codigo)
{
    bool numero = false;
    const int value = codigo.trimmed().toInt(&numero);
    if (numero)
        param.SetAsInteger(value);
    else
        param.SetAsString(codigo);
}

// The connection is declared before the queries that point to it, so it is built first and
// destroyed last.
TdmImportacaoDominio::TdmImportacaoDominio(QObject *owner)
    : TImportador(owner), ADOConnection(std::make_unique<TSqlSourceConnection>(QStringLiteral("Domínio"))),
      foEmpregados_(std::make_unique<TSqlSourceQuery>()), ADOSQL(std::make_unique<TSqlSourceQuery>())
{
    foEmpregados_->SetConnection(ADOConnection.get());
    ADOSQL->SetConnection(ADOConnection.get());
}

TdmImportacaoDominio::~TdmImportacaoDominio()
{
    DesconectaDominio();
}

void TdmImportacaoDominio::ReadOptions()
{
    if (!dmTarvix)
        RaiseOrvError(QStringLiteral("As opções do escritório não estão disponíveis."));
    dmTarvix->ReadOptions(option_);
}

void TdmImportacaoDominio::CriaDSNSQLAnywhere()
{
    tarvix::CriaDSNSQLAnywhere(option_.Dominio);
}

void TdmImportacaoDominio::ConectaDominio()
{
    const TImportDominio &o = option_.Dominio;
    // The data source's own values go to the driver with its file: the driver manager keeps
    // what it once read of odbc.ini, so a data source written a moment ago would not be found
    // by its name within the same run.
    const TOdbcEscopo escopo = o.DOMINIO_CONEXAO == 1 ? TOdbcEscopo::Usuario : TOdbcEscopo::Computador;
    QList<QPair<QString, QString>> pairs;
    QList<QPair<QString, QString>> values;
    if (!o.DOMINIO_DSN.trimmed().isEmpty())
        values = TOdbcConfig().Valores(escopo, o.DOMINIO_DSN);
    // Driver is moved to the front and the stored description and credentials are dropped, since
    // the user and password come from the options.
    for (const auto &[key, value] : values) {
        if (key.compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0)
            pairs.prepend({QStringLiteral("Driver"), value});
        else if (key.compare(QLatin1String("Description"), Qt::CaseInsensitive) != 0 &&
                 key.compare(QLatin1String("UID"), Qt::CaseInsensitive) != 0 &&
                 key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) != 0 &&
                 key.compare(QLatin1String("Password"), Qt::CaseInsensitive) != 0)
            pairs.append({key, value});
    }
    // Without a usable section the driver manager is left to resolve the name itself.
    if (pairs.isEmpty())
        pairs.append({QStringLiteral("DSN"), o.DOMINIO_DSN});
    pairs.append({QStringLiteral("UID"), o.DOMINIO_USER});
    ADOConnection->OpenOdbc(pairs, o.DOMINIO_PASS);
}

// An error while closing the queries is swallowed, and the connection is closed all the same.
void TdmImportacaoDominio::DesconectaDominio() noexcept
{
    try {
        ADOSQL->Close();
        foEmpregados_->Close();
    } catch (...) {
    }
    ADOConnection->Close();
}

void TdmImportacaoDominio::AbreEmpregados()
{
    ReadOptions();
    CriaDSNSQLAnywhere();
    ConectaDominio();
    foEmpregados_->SetConnection(ADOConnection.get());
    // Only the statement is set; the caller must bind codi_emp before opening.
    foEmpregados_->SetSQL(DominioEmpregadosSQL());
}

void TdmImportacaoDominio::FechaEmpregados() noexcept
{
    DesconectaDominio();
}

void RegisterDominioImporter()
{
    RegisterImportador(
        QStringLiteral("TdmImportacaoDominio"),
        [](QObject *owner) -> TImportador * { return TClsDataModule::Create<TdmImportacaoDominio>(owner); }, true);
}

} // namespace tarvix
