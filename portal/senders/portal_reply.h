#pragma once
// Reading the portal's replies. Each part the portal stored is reported as
// "+ name [ number ]"; its refusals are words ("Senha inválida", "Atualize o software"). A
// portal may answer in Windows-1252 or in UTF-8 without saying so: every marker is looked for
// in both byte forms.

#include <QByteArray>
#include <QString>

namespace tarvix {

// The number of a section: from the first occurrence of `section`, the text between the first
// "[" and the first "]" after it, trimmed, as an integer; 0 when the section is absent, a
// bracket is missing, the "]" comes before the "[", or the text is no number.
int ReplyCount(const QByteArray &reply, const QString &section);
bool ReplyContains(const QByteArray &reply, const QString &text);
// "<ANEXOS>" then "</ANEXOS" with exactly "OK" between them.
bool ReplyAttachmentsOk(const QByteArray &reply);
// The reply as text: UTF-8 when it is valid UTF-8 with some multi-byte character, else Windows-1252.
QString ReplyText(const QByteArray &reply);

} // namespace tarvix
