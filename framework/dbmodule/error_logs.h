#pragma once
// The exception and database-error logs: every entry since start-up stays in its list, and
// each write puts the entries not yet written into an ini file named by the current second
// under "Log/EXCEPTION/" or "Log/DBA/". Entries of the same second share the file.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace tarvix {

struct TLogError {
    QString Message;
    QDateTime Time;
    QString ComputerName;
    QString Info; // kept for the entry's shape; nothing fills it
    bool Written = false;
};

struct TLogErrorDataBase {
    int SQLCODE = 0;
    QString Message;
    QDateTime Time;
    QString ServerName; // the main connection's database name
    QString ComputerName;
    QString Info;
    bool Written = false;
    // The engine's own lines and codes behind the message (the error window's "Detalhes" and
    // the log show them after it).
    QString Detail;
    // The message followed by its detail, as "Detalhes" and the log show it.
    QString MessageWithDetail() const
    {
        return Detail.isEmpty() ? Message : Message + QStringLiteral("\n\n") + Detail;
    }
};

// "dd/mm/yyyy hh:mm:ss", as both logs write an entry's time.
QString ErrorLogTimeText(const QDateTime &time);
// The captions of the screen's forms, each followed by "|"; empty off the user-interface thread.
QString ScreenFormsText();
// The machine's network name, at most 255 characters; empty when the system gives none.
QString ErrorLogComputerName();

// Write the unwritten entries into "<folder>yyyymmdd_hhmmss.INI" (the name from `now`) and
// mark them written; nothing when every entry is written. Return the file, or an empty text
// when there was nothing to write. An entry whose section name is already in the file (two
// exceptions in the same second) gets " (2)", " (3)"... so that none overwrites another.
// Raise EIniFileException when the file cannot be written; the entries then stay unwritten.
QString WriteExceptionLog(QList<TLogError> &entries, const QString &folder, const QDateTime &now,
                          const QString &forms);
QString WriteDatabaseErrorLog(QList<TLogErrorDataBase> &entries, const QString &folder, const QDateTime &now,
                              const QString &forms);

} // namespace tarvix
