#include "loader/core/start_log.h"

#include <QDir>

#include "platform/core/exceptions.h"
#include "platform/ini/ini_file.h"

namespace tarvix::loader {

QString StartLogFileName(const TStartLogPlace &place, const QDateTime &now)
{
    return place.ProgramFolder + QStringLiteral("Log/INIT/") + now.toString(QStringLiteral("yyyyMMdd")) +
           QLatin1Char('-') + place.LoaderFileName + QStringLiteral(".ini");
}

void GravarLogInicio(const TStartLogPlace &place, const QDateTime &now, const QString &text, const QString &fileName)
{
    const QString folder = place.ProgramFolder + QStringLiteral("Log/INIT");
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Não foi possível criar a pasta \"%1\"").arg(folder));
    TIniFile log(StartLogFileName(place, now));
    log.WriteString(place.ComputerName.left(255), now.toString(QStringLiteral("hh-mm-ss-")) + fileName, text);
}

} // namespace tarvix::loader
