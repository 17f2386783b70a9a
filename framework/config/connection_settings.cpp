/*
 * Reads single values of connection.ini and turns them into the enum, number or flag a feature
 * needs. Each getter goes through ReadConnectionIniString, which builds a new TMemIniFile for
 * every call, so nothing is cached between calls.
 */
#include "framework/config/connection_settings.h"

#include "framework/system/orv_system.h"
#include "platform/ini/ini_file.h"

namespace tarvix {

QString ConnectionIniFileName()
{
    return TOrvSystemSingleton::GetInstance()->GetProgramFolder() + QStringLiteral("connection.ini");
}

QString ReadConnectionIniString(const QString &section, const QString &ident, const QString &fallback)
{
    return TMemIniFile(ConnectionIniFileName()).ReadString(section, ident, fallback);
}

THttpVersionSetting HttpVersionSetting()
{
    const QString value = ReadConnectionIniString(QStringLiteral("HTTP"), QStringLiteral("VERSION"));
    // The whole text must match: "HTTP/1.1" or "http 1.1" falls through to the client's default.
    if (value == QLatin1String("HTTP 1.1"))
        return THttpVersionSetting::Http11;
    if (value == QLatin1String("HTTP 1.0"))
        return THttpVersionSetting::Http10;
    return THttpVersionSetting::ClientDefault;
}

int FuncExecMode()
{
    const QString value = ReadConnectionIniString(QStringLiteral("FUNC_EXEC"), QStringLiteral("NAME"));
    // The name that means 0 needs no test of its own, as it falls through like an unknown one.
    if (value == QLatin1String("WINEXECANDWAIT32V2"))
        return 1;
    if (value == QLatin1String("SHELLEXECUTE"))
        return 2;
    return 0;
}

bool ImportaIrrfPccAtivo()
{
    return ReadConnectionIniString(QStringLiteral("CONTRATO_106"), QStringLiteral("IMPORTA_IRRF_PCC"))
        == QLatin1String("ATIVO");
}

bool CodExportacaoAtivo()
{
    return ReadConnectionIniString(QStringLiteral("CONTRATO_688"), QStringLiteral("COD_EXPORTACAO"))
        == QLatin1String("ATIVO");
}

bool AjusteEscalaAtivo(const QString &userName)
{
    // With no user there is no entry to look up, so the adjustment stays on.
    if (userName.trimmed().isEmpty())
        return true;
    // Only the exact "NAO" turns it off; a missing entry or "nao" leaves it on.
    return ReadConnectionIniString(QStringLiteral("AJUSTE_ESCALA"), userName) != QLatin1String("NAO");
}

QString TarvixPathSetting() { return ReadConnectionIniString(QStringLiteral("VELNOR"), QStringLiteral("TARVIX_PATH")); }

QString DatabaseNameSetting()
{
    return ReadConnectionIniString(QStringLiteral("CONNECTION"), QStringLiteral("DATABASENAME"));
}

} // namespace tarvix
