#pragma once
// Windows-1252 to and from QString. The office database, the export files and the
// password digests all use this code page; Qt 6 has no such codec of its own.

#include <QByteArray>
#include <QString>

namespace tarvix {

// Whether the character has a Windows-1252 form (the office database can store it).
bool InWin1252(QChar c);
// The first character of text with no Windows-1252 form (a surrogate pair whole); empty when none.
QString FirstOutsideWin1252(const QString &text);
// The text's letters in upper (lower) case, each where that case has a Windows-1252 form: "ƒ"
// and "µ" stay as they are (their upper cases would be stored as "?"), the length never changes.
QString UpperWin1252(const QString &text);
QString LowerWin1252(const QString &text);
// Characters with no Windows-1252 form become '?'.
QByteArray ToWin1252(const QString &text);
// Writes text.size() bytes at `out`.
void ToWin1252(QStringView text, char *out);
QString FromWin1252(const QByteArray &bytes);
QString FromWin1252(const char *data, qsizetype size);
// Decodes into `out`, reusing its buffer when `out` holds it alone and it is large enough.
void FromWin1252(const char *data, qsizetype size, QString &out);

} // namespace tarvix
