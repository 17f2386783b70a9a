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
};

QString StartLogFileName(const TStartLogPlace &place, const QDateTime &now);

// Raises EIniFileException (or Exception for the folder) when the entry cannot be written.
void GravarLogInicio(const TStartLogPlace &place, const QDateTime &now, const QString &text,
                     const QString &fileName);

} // namespace tarvix::loader
