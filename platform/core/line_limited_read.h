#pragma once
// Reads a text file whole for a reader of fixed layouts, giving up at the first line longer
// than the layout allows: a file of one endless line costs one line's bytes, not the file's
// size several times over before a reader finds nothing in it.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

namespace tarvix {

struct TLineLimitedRead {
    QByteArray Bytes;     // the whole contents; empty when a line was too long
    int LongLine = 0;     // the first line (counted from 1) longer than the limit, or 0
};

// Line breaks are "\n", "\r\n" or "\r" and do not count towards a line's length.
inline TLineLimitedRead ReadWithLineLimit(QIODevice &device, qsizetype maxLineBytes)
{
    TLineLimitedRead out;
    int line = 1;
    qsizetype length = 0;
    bool afterCR = false;
    char block[65536];
    for (;;) {
        const qint64 n = device.read(block, sizeof block);
        if (n <= 0)
            break;
        for (qint64 i = 0; i < n; ++i) {
            const char c = block[i];
            if (c == '\n' && afterCR) {
                afterCR = false;
                continue;
            }
            afterCR = c == '\r';
            if (c == '\n' || c == '\r') {
                ++line;
                length = 0;
            } else if (++length > maxLineBytes) {
                out.Bytes.clear();
                out.LongLine = line;
                return out;
            }
        }
        out.Bytes.append(block, qsizetype(n));
    }
    return out;
}

// The lines of a text whatever system wrote it: CR LF, LF and CR (older systems) end a line
// alike; a final line break adds no empty line.
inline QStringList SplitTextLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

} // namespace tarvix
