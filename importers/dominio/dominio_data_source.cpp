/*
 * Makes sure the ODBC data source named in the options exists, writing it into the ODBC
 * configuration when it is missing. CriaDSNSQLAnywhere checks the name, picks the user or computer
 * scope and stops if the section is already there. Otherwise LocalizaDriverSQLAnywhere finds the
 * installed driver and the engine start line, and EscreveDSN writes the section with them. A
 * failed write removes the section again, because a later run would take its mere presence as
 * done.
 */
#include "importers/dominio/dominio_data_source.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPair>

#include "importers/dominio/odbc_config.h"
#include "platform/core/exceptions.h"

namespace tarvix {

namespace {

const QString kDriver16 = QStringLiteral("SQL Anywhere 16");
const QString kDriver9 = QStringLiteral("Adaptive Server Anywhere 9.0");
const QString kListaFontes = QStringLiteral("ODBC Data Sources");

QString SqlAnywhereStartLine(const QString &engine, const QString &options)
{
    // The quotes keep an engine path with blanks in one piece. The options follow directly, so
    // their text must begin with its own blank.
    return QLatin1Char('"') + engine + QLatin1Char('"') + options;
}

// The data-source name goes into connection strings and section headers: letters, digits and
// a few signs only.
bool IsPlainDataSourceName(const QString &name)
{
    // Letters of any script pass, accented ones included. An empty name would pass too; the caller
    // returns before asking in that case.
    for (const QChar c : name) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

void EscreveDSN(TOdbcConfig &config, TOdbcEscopo escopo, const TImportDominio &opcoes,
                const TDriverSQLAnywhere &driver)
{
    const QString &dsn = opcoes.DOMINIO_DSN;
    QList<QPair<QString, QString>> values{{QStringLiteral("AutoStop"), QStringLiteral("yes")},
                                          {QStringLiteral("DatabaseName"), opcoes.DOMINIO_DATABASE},
                                          {QStringLiteral("Driver"), driver.Arquivo},
                                          {QStringLiteral("Description"), dsn}};
    const QPair<QString, QString> tipo{QStringLiteral("tipoConexao"), QStringLiteral("2")};
    const bool computador = escopo == TOdbcEscopo::Computador;
    // DOMINIO_SERVER has two meanings. With access type 2 it is the name of an engine reached over
    // TCP/IP; otherwise it is the database file, and the start line tells the driver how to launch
    // the engine.
    if (opcoes.DOMINIO_TP_ASESSO == 2) {
        values.append({QStringLiteral("EngineName"), opcoes.DOMINIO_SERVER});
        if (computador)
            values.append(tipo);
        values.append({QStringLiteral("CommLinks"), QStringLiteral("TCPIP{}")});
    } else {
        if (computador)
            values.append(tipo);
        values.append({QStringLiteral("DatabaseFile"), opcoes.DOMINIO_SERVER});
        values.append({QStringLiteral("Start"), driver.LinhaInicio});
    }
    // Called outside the try block, so if it raises, nothing has been written and no section is
    // removed.
    config.VerificaGravacao(escopo);
    try {
        for (const auto &[key, value] : values)
            config.Grava(escopo, dsn, key, value);
        // The source is listed only where the list section already exists; the section is not
        // created for it.
        if (config.ExisteSecao(escopo, kListaFontes))
            config.Grava(escopo, kListaFontes, dsn, driver.Nome);
    } catch (...) {
        // a half-written data source would be found and kept by every later run
        config.RemoveSecao(escopo, dsn);
        // The section is gone by now, and the caller still gets the original error.
        throw;
    }
}

} // namespace

TDriverSQLAnywhere LocalizaDriverSQLAnywhere()
{
    TOdbcConfig config;
    TDriverSQLAnywhere driver;
    // Version 16 is preferred. Version 9 is looked at only when 16 gave no driver file.
    if (config.ExisteDriver(kDriver16)) {
        driver.Arquivo = config.ValorDriver(kDriver16, QStringLiteral("Driver"));
        driver.Nome = kDriver16;
        const QString folder = QFileInfo(driver.Arquivo).path();
        QString folder64 = folder;
        // The engine is sought first in the 64-bit twin of the driver's folder, so a folder ending
        // in bin32 is tried as bin64 and then as itself. Every "32" in the path is replaced, not
        // just the last. If no engine is found the start line is not set, but the driver is still
        // returned.
        folder64.replace(QStringLiteral("32"), QStringLiteral("64"));
        for (const QString &candidate : {folder64, folder}) {
            const QString engine = QDir(candidate).filePath(QStringLiteral("dbeng16"));
            if (!driver.Arquivo.isEmpty() && QFileInfo::exists(engine)) {
                driver.LinhaInicio = SqlAnywhereStartLine(engine, QStringLiteral(" -cl25M"));
                break;
            }
        }
    }
    if (driver.Arquivo.isEmpty() && config.ExisteDriver(kDriver9)) {
        driver.Arquivo = config.ValorDriver(kDriver9, QStringLiteral("Driver"));
        const QString engine = QDir(QFileInfo(driver.Arquivo).path()).filePath(QStringLiteral("dbeng9"));
        if (!driver.Arquivo.isEmpty() && QFileInfo::exists(engine))
            driver.LinhaInicio = SqlAnywhereStartLine(engine, QStringLiteral(" -c 125m"));
    }
    // An empty Arquivo tells the caller that no driver was found.
    return driver;
}

void CriaDSNSQLAnywhere(const TImportDominio &opcoes)
{
    const QString dsn = opcoes.DOMINIO_DSN.trimmed();
    // A blank name means no data source is wanted, which is not an error.
    if (dsn.isEmpty())
        return;
    // Comparing with the untrimmed option rejects a name with blanks around it, so " Dados" raises
    // rather than being quietly trimmed.
    if (dsn != opcoes.DOMINIO_DSN || !IsPlainDataSourceName(dsn))
        throw Exception(QStringLiteral("O nome da fonte de dados do Domínio \"%1\" é inválido: o sufixo deve ser uma "
                                       "letra ou um número.")
                            .arg(opcoes.DOMINIO_DSN));
    const TOdbcEscopo escopo = opcoes.DOMINIO_CONEXAO == 1 ? TOdbcEscopo::Usuario : TOdbcEscopo::Computador;
    TOdbcConfig config;
    // An existing section is kept as it is. Changed options do not reach it until it is removed or
    // the name changes.
    if (config.ExisteSecao(escopo, dsn))
        return;
    // The driver is looked up only once a section has to be written, so an existing data source
    // raises no error about a missing driver here.
    const TDriverSQLAnywhere driver = LocalizaDriverSQLAnywhere();
    if (driver.Arquivo.isEmpty())
        throw Exception(QStringLiteral("O driver ODBC do SQL Anywhere não está instalado neste computador (nenhuma "
                                       "das entradas \"%1\" ou \"%2\" do odbcinst.ini indica o arquivo do driver). "
                                       "Instale o driver do Domínio e tente novamente.")
                            .arg(kDriver16, kDriver9));
    EscreveDSN(config, escopo, opcoes, driver);
}

} // namespace tarvix
