#pragma once
// The dated files of the exception and database-error logs. Two entries in the same second
// must not share a file: each call reserves a new one.

#include <QDateTime>
#include <QString>

namespace tarvix {

// "<program folder>Log/EXCEPTION/" and "<program folder>Log/DBA/".
QString ExceptionLogFolder();
QString DatabaseErrorLogFolder();

// Creates the folder when missing and an empty file "yyyymmdd_hhmmss<extension>" in it, or
// "yyyymmdd_hhmmss_2<extension>", "_3"... when that name is taken; the creation is exclusive,
// so concurrent callers never get the same name. Returns the full path, or an empty text
// when nothing could be created.
QString CreateUniqueDatedLogFile(const QString &folder, const QDateTime &when,
                                 const QString &extension = QStringLiteral(".INI"));

} // namespace tarvix
