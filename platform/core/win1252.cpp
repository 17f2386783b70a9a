/*
 * Converts between UTF-16 and Windows-1252, one code unit to one byte, so lengths agree in both
 * directions. Encoding and decoding share kHighTable for 0x80..0x9F and pass the other Latin-1
 * codes through unchanged. The encoder doubles as the test behind InWin1252, on which
 * FirstOutsideWin1252 and the case changes rest.
 */
#include "platform/core/win1252.h"
#include "platform/core/win1252_p.h"

#include <array>

namespace tarvix {
namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five unassigned bytes, which map to themselves.
constexpr std::array<char16_t, 32> kHighTable = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The euro sign 0x20AC is entry 0 and gives byte 0x80. Code 0x81 has a 0 entry and gives itself,
// while code 0x80 has its byte taken by the euro sign and gives '?'.
char encodeOne(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHighTable[i] == c && c != 0)
            return static_cast<char>(0x80 + i);
    if (c >= 0x80 && c <= 0x9F) // the unassigned bytes round-trip
        for (int i = 0; i < 32; ++i)
            if (kHighTable[i] == 0 && 0x80 + i == c)
                return static_cast<char>(c);
    return '?';
}

} // namespace

bool InWin1252(QChar c)
{
    // '?' is both a real character and the encoder's mark of failure, so it is accepted before
    // encoding is tried.
    return c == QLatin1Char('?') || encodeOne(c.unicode()) != '?';
}

QString FirstOutsideWin1252(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (InWin1252(c))
            continue;
        // A lone surrogate is returned by itself; a proper pair comes back whole so that it can be
        // named.
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        return text.mid(i, pair ? 2 : 1);
    }
    return QString();
}

QByteArray ToWin1252(const QString &text)
{
    QByteArray out;
    out.resize(text.size());
    ToWin1252(text, out.data());
    return out;
}

// The caller provides the room; no terminating zero is written, and a surrogate pair takes two '?'
// bytes.
void ToWin1252(QStringView text, char *out)
{
    for (QChar ch : text)
        *out++ = encodeOne(ch.unicode());
}

QString FromWin1252(const char *data, qsizetype size)
{
    QString out;
    FromWin1252(data, size, out);
    return out;
}

void FromWin1252(const char *data, qsizetype size, QString &out)
{
    out.resize(size);
    FromWin1252(data, size, reinterpret_cast<char16_t *>(out.data()));
}

void FromWin1252(const char *data, qsizetype size, char16_t *out)
{
    for (qsizetype i = 0; i < size; ++i) {
        auto b = static_cast<unsigned char>(data[i]);
        if (b >= 0x80 && b <= 0x9F && kHighTable[b - 0x80] != 0)
            out[i] = kHighTable[b - 0x80];
        else
            out[i] = char16_t(b);
    }
}

QString FromWin1252(const QByteArray &bytes)
{
    return FromWin1252(bytes.constData(), bytes.size());
}

namespace {

template <class TCase>
QString ChangeCaseWin1252(const QString &text, TCase change)
{
    QString out = text;
    for (QChar &c : out) {
        const QChar changed = change(c);
        // "ÿ" becomes "Ÿ", which has byte 0x9F; a case with no byte is skipped and the letter
        // kept.
        if (changed != c && InWin1252(changed))
            c = changed;
    }
    return out;
}

} // namespace

QString UpperWin1252(const QString &text)
{
    return ChangeCaseWin1252(text, [](QChar c) { return c.toUpper(); });
}

QString LowerWin1252(const QString &text)
{
    return ChangeCaseWin1252(text, [](QChar c) { return c.toLower(); });
}

} // namespace tarvix
