#pragma once
// Reading the portal's replies. Each part the portal stored is reported as
// "+ name [ number ]"; its refusals are words ("Senha inválida", "Atualize o software"). A
// portal may answer in Windows-1252 or in UTF-8 without saying so: every marker is looked for
// in both byte forms.

#include <QByteArray>
#include <QList>
#include <QString>

#include "framework/http/http_client.h"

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

// A section an upload's reply must report and the number the program sent for it.
struct TReplySection {
    QString Section;
    int Expected = 0;
};
enum class TReplyReading {
    Accepted,   // every section reports the number sent
    Mismatch,   // every section could be read, and some number differs
    Unreadable, // a section the program sent rows for is missing or not "[ number ]": an HTML
                // page, a truncated or garbled reply. A section of no rows sent may be left out.
};
TReplyReading ReadReply(const QByteArray &reply, const QList<TReplySection> &sections);

// What went wrong in an exchange with the portal, in the words the windows show (lower case,
// to follow "Falha na sincronização: " or "Erro:"); empty when the portal answered below 400.
// A connection that failed or timed out, an error status, a reply past its bound: each says so.
inline const QString kPortalUnreachable = QStringLiteral("não foi possível conectar ao portal");
inline const QString kPortalUnreadable = QStringLiteral("resposta ilegível do portal");
QString PortalExchangeFailure(const THttpResult &result);

} // namespace tarvix
