/*
 * Writes one decision of a start into the day's ini file and falls back when that fails.
 * RegistraInicio calls GravarLogInicio for the program folder, then for the user's folder, and
 * prints the entry when neither takes it. The same `now` gives both the file's date and the key's
 * time.
 */
#include "loader/core/start_log.h"

#include <QDir>

#include <cstdio>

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
    // A start at 08:05:09 for file X gets the key "08-05-09-X"; the section keeps at most 255
    // characters of the computer name.
    log.WriteString(place.ComputerName.left(255), now.toString(QStringLiteral("hh-mm-ss-")) + fileName, text);
}

void RegistraInicio(const TStartLogPlace &place, const QDateTime &now, const QString &text, const QString &fileName)
{
    QString why;
    try {
        GravarLogInicio(place, now, text, fileName);
        return;
    } catch (const Exception &e) {
        why = e.Message();
    }
    if (!place.UserFolder.isEmpty()) {
        TStartLogPlace user = place;
        user.ProgramFolder = place.UserFolder;
        try {
            GravarLogInicio(user, now, text, fileName);
            return;
        } catch (const Exception &e) {
            // The later reason replaces the first, so the printed line names the user folder's
            // failure.
            why = e.Message();
        }
    }
    std::fprintf(stderr, "%s\n",
                 qUtf8Printable(QStringLiteral("Registro de início não gravado (%1): %2%3").arg(why, fileName, text)));
}

} // namespace tarvix::loader
