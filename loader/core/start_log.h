#pragma once
// The loader's start-up log: one ini file a day in <program folder>/Log/INIT, named
// "<yyyymmdd>-<loader file name>.ini"; section = the computer name, key = "hh-mm-ss-<file>",
// value = the decision text. An entry with the same section and key is replaced.

#include <QDateTime>
#include <QString>

namespace tarvix::loader {

struct TStartLogPlace {
    QString ProgramFolder;  // with a trailing '/'
    QString LoaderFileName; // "Tarvix"
    QString ComputerName;
    // Where the log goes when the program folder cannot be written (the user's own folder, with
    // a trailing '/'); empty: nowhere else.
    QString UserFolder;
};

QString StartLogFileName(const TStartLogPlace &place, const QDateTime &now);

// Raises EIniFileException (or Exception for the folder) when the entry cannot be written in the
// program folder.
void GravarLogInicio(const TStartLogPlace &place, const QDateTime &now, const QString &text,
                     const QString &fileName);

// The entry in the program folder, else in the user's folder, else a line on standard error:
// a log that cannot be written never stops a start.
void RegistraInicio(const TStartLogPlace &place, const QDateTime &now, const QString &text, const QString &fileName);

} // namespace tarvix::loader
