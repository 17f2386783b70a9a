/*
 * Interprets raw portal replies: bracketed counts are compared with expected ones, markers are
 * searched for in two encodings, and failed exchanges become user messages. The count readers and
 * the text search share one marker lookup, so both accept Windows-1252 or UTF-8 replies.
 */
#include "portal/senders/portal_reply.h"

#include <QStringDecoder>

#include "platform/core/win1252.h"

namespace tarvix {

namespace {

// The first position of `text` in either byte form, with the length of the form found.
qsizetype FindMarker(const QByteArray &reply, const QString &text, qsizetype &length)
{
    const QByteArray ansi = ToWin1252(text);
    const QByteArray utf8 = text.toUtf8();
    const qsizetype a = reply.indexOf(ansi);
    // Plain ASCII text has identical bytes in both encodings, so one search is enough; "ã" is E3
    // in one and C3 A3 in the other.
    const qsizetype u = ansi == utf8 ? -1 : reply.indexOf(utf8);
    if (a >= 0 && (u < 0 || a <= u)) {
        length = ansi.size();
        return a;
    }
    length = utf8.size();
    return u;
}

// The section's number; false (and 0) when the section is absent or its "[ number ]" cannot be read.
bool ReadSection(const QByteArray &reply, const QString &section, int &value)
{
    qsizetype length = 0;
    const qsizetype at = FindMarker(reply, section, length);
    value = 0;
    if (at < 0)
        return false;
    const QByteArray rest = reply.mid(at);
    // The first bracket of each kind after the marker is used: "[ 12 ]" yields 12, while empty
    // brackets fail the conversion.
    const qsizetype open = rest.indexOf('[');
    const qsizetype close = rest.indexOf(']');
    if (open < 0 || close < 0 || open > close)
        return false;
    bool ok = false;
    value = rest.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
    if (!ok)
        value = 0;
    return ok;
}

} // namespace

int ReplyCount(const QByteArray &reply, const QString &section)
{
    int value = 0;
    ReadSection(reply, section, value);
    return value;
}

TReplyReading ReadReply(const QByteArray &reply, const QList<TReplySection> &sections)
{
    bool differs = false;
    for (const TReplySection &section : sections) {
        int value = 0;
        // A missing or unreadable section passes when 0 is expected, since value is then 0.
        // Otherwise it returns at once, so Unreadable outranks a mismatch found earlier.
        if (!ReadSection(reply, section.Section, value) && section.Expected != 0)
            return TReplyReading::Unreadable;
        differs = differs || value != section.Expected;
    }
    return differs ? TReplyReading::Mismatch : TReplyReading::Accepted;
}

bool ReplyContains(const QByteArray &reply, const QString &text)
{
    qsizetype length = 0;
    return FindMarker(reply, text, length) >= 0;
}

bool ReplyAttachmentsOk(const QByteArray &reply)
{
    const qsizetype open = reply.indexOf("<ANEXOS>");
    if (open < 0)
        return false;
    const qsizetype close = reply.indexOf("</ANEXOS", open);
    // 8 is the length of "<ANEXOS>"; the content must be exactly "OK", with no surrounding spaces.
    return close >= 0 && reply.mid(open + 8, close - open - 8) == "OK";
}

QString ReplyText(const QByteArray &reply)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(reply);
    bool wide = false;
    for (char c : reply)
        if (uchar(c) >= 0x80) {
            wide = true;
            break;
        }
    // Bytes of 0x80 and above that decode without error are taken as UTF-8. Pure ASCII falls
    // through, as Windows-1252 gives the same text.
    if (wide && !utf8.hasError())
        return text;
    return FromWin1252(reply);
}

QString PortalExchangeFailure(const THttpResult &result)
{
    // An empty result means success. The order matters: an HTTP error is reported even when Ok is
    // set, and a timeout is tested before the missing status that would otherwise read as
    // unreachable.
    if (result.TooLarge)
        return kPortalUnreadable + QStringLiteral(" (grande demais)");
    if (result.Status >= 400)
        return QStringLiteral("o portal respondeu com erro HTTP %1").arg(result.Status);
    if (result.Ok)
        return {};
    if (result.TimedOut)
        return QStringLiteral("o portal não respondeu a tempo");
    if (result.Status <= 0)
        return kPortalUnreachable;
    // A status came, then the connection ended before the whole reply.
    return kPortalUnreadable + QStringLiteral(" (incompleta)");
}

} // namespace tarvix
