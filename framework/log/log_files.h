#pragma once
// The dated files of the exception and database-error logs. Two entries in the same second
// must not share a file: each call reserves a new one.

#include <QDateTime>
#include <QString>

namespace tarvix {

// Whether this process may write `path` (by its effective user, as the system will judge the
// write itself).
bool UserMayWrite(const QString &path);
// The user's own folder for the program's files ("<user data>/Tarvix/"), with a trailing '/'.
QString UserDataFolder();
// Where the logs go: the program folder while the user can write it, else UserDataFolder()
// (an installation in a folder only an administrator may write). Decided once per folder.
QString LogBaseFolder();

// "<log base>Log/EXCEPTION/" and "<log base>Log/DBA/".
QString ExceptionLogFolder();
QString DatabaseErrorLogFolder();

// Creates the folder when missing and an empty file "yyyymmdd_hhmmss<extension>" in it, or
// "yyyymmdd_hhmmss_2<extension>", "_3"... when that name is taken; the creation is exclusive,
// so concurrent callers never get the same name. Returns the full path, or an empty text
// when nothing could be created.
QString CreateUniqueDatedLogFile(const QString &folder, const QDateTime &when,
                                 const QString &extension = QStringLiteral(".INI"));

} // namespace tarvix
