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

// Line breaks are "\n", "\r\n" or "\r" and do not count towards a line's length. The line
// counted is the one SplitTextLines gives: in a text with any LF a CR alone does not end a line.
inline TLineLimitedRead ReadWithLineLimit(QIODevice &device, qsizetype maxLineBytes)
{
    TLineLimitedRead out;
    int lfLines = 1, anyLines = 1;
    bool sawLF = false;
    qsizetype length = 0;
    bool afterCR = false;
    char block[65536];
    for (;;) {
        const qint64 n = device.read(block, sizeof block);
        if (n <= 0)
            break;
        for (qint64 i = 0; i < n; ++i) {
            const char c = block[i];
            if (c == '\n') {
                sawLF = true;
                ++lfLines;
            }
            if (c == '\n' && afterCR) {
                afterCR = false;
                continue;
            }
            afterCR = c == '\r';
            if (c == '\n' || c == '\r') {
                ++anyLines;
                length = 0; // a stray CR is given the benefit here; the decoded lines are measured again
            } else if (++length > maxLineBytes) {
                out.Bytes.clear();
                out.LongLine = sawLF ? lfLines : anyLines;
                return out;
            }
        }
        out.Bytes.append(block, qsizetype(n));
    }
    return out;
}

struct TTextLines {
    QStringList Lines;
    int StrayCR = 0; // the first line (counted from 1) holding a CR that ends no line, or 0
};

// The lines of a text whatever system wrote it. A text without LF is of CR line ends (older
// systems); otherwise LF and CR LF end a line, mixed as they come, and a CR alone inside a line
// is not a line end but a stray character of a field: it stays in its line and StrayCR names
// the line, so that a reader refuses the file rather than split a record. A CR alone at the
// very end, or before another CR that ends the line, ends the last line as it does today. A
// final line break adds no empty line; the end-of-file mark (Ctrl-Z) older systems write last
// is no line.
inline TTextLines SplitTextLines(QString text)
{
    TTextLines out;
    while (text.endsWith(QChar(0x1A)))
        text.chop(1);
    const bool crEndsLines = !text.contains(QLatin1Char('\n'));
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') && !crEndsLines) {
            qsizetype next = i + 1;
            while (next < text.size() && text.at(next) == QLatin1Char('\r'))
                ++next;
            if (next < text.size() && text.at(next) != QLatin1Char('\n')) {
                if (out.StrayCR == 0)
                    out.StrayCR = int(out.Lines.size()) + 1;
                continue;
            }
            out.Lines.append(text.mid(start, i - start)); // CRs before the LF or at the end
            i = next;
            start = i + 1;
            continue;
        }
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        out.Lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        out.Lines.append(text.mid(start));
    return out;
}

} // namespace tarvix
