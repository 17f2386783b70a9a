#pragma once
// A prepared report saved as PDF the way the program saves it, read back from the drawing
// itself: each text with the box it is drawn in and where its lines went on that device. A text
// its box cuts (a code clipped under the next column, a wrapped text losing lines) is a fault,
// and so is a text printed past the printable area, across or down the page (a row taller than a
// page drawn whole over the page footer and below the margin), or over another text.

#include <QFile>
#include <QRectF>
#include <QStringList>

#include <algorithm>
#include <vector>

#include "platform/report/qr_output.h"
#include "platform/report/qr_prepared.h"

namespace tarvix::test {

// The texts of each page as drawing the PDF `pdf` laid them out; empty when it was not written.
inline std::vector<std::vector<TQRDrawnText>> DrawnPageTexts(const TQRPreparedReport &report, const QString &pdf)
{
    std::vector<TQRDrawnText> drawn;
    const TDrawnTextRecorder previous =
        SetDrawnTextRecorder([&drawn](const TQRDrawnText &text) { drawn.push_back(text); });
    const bool written = ExportPreparedToPdf(report, pdf) && QFile::exists(pdf);
    SetDrawnTextRecorder(previous);
    std::vector<std::vector<TQRDrawnText>> pages;
    if (!written)
        return pages;
    // Pages are drawn in order, each text item once.
    size_t next = 0;
    for (const TQRPreparedPage &page : report.Pages) {
        pages.emplace_back();
        for (const TQRPageItem &item : page.Items)
            if (item.Kind == TQRPageItem::TKind::Text && next < drawn.size())
                pages.back().push_back(drawn[next++]);
    }
    return pages;
}

// One line per fault of where the drawing broke a text's lines, "page n: ...": a line that ends
// in a label's colon while its text goes on on the next line (a label parted from its value,
// "CEL:" over its number), and a line broken inside a word (no blank at its end) that does not end
// after a separator ('@', '.', '_', '-', ':', '/', '|', ...) although it holds one.
inline QStringList DrawnWrapFaults(const std::vector<std::vector<TQRDrawnText>> &pages)
{
    static const QString separators = QStringLiteral("|;,:>=)]@./\\-_&?+");
    QStringList faults;
    for (size_t p = 0; p < pages.size(); ++p)
        for (const TQRDrawnText &text : pages[p]) {
            const QStringList &lines = text.LineTexts;
            // A line ending at one of the text's own line breaks is judged by its label alone: the
            // breaks the layout wrote in are judged where it writes them.
            qsizetype shown = 0;
            for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
                shown += lines[i].size();
                const bool paragraphEnd = shown < text.Text.size() && text.Text.at(shown) == QLatin1Char('\n');
                shown += paragraphEnd ? 1 : 0;
                const QString line = lines[i];
                const QString where = QStringLiteral("page %1: \"%2\" | \"%3\"").arg(p + 1).arg(line, lines[i + 1]);
                if (line.trimmed().endsWith(QLatin1Char(':')))
                    faults << where + QStringLiteral(": a label parted from its value");
                else if (!paragraphEnd && !line.endsWith(QLatin1Char(' ')) && !separators.contains(line.back()) &&
                         std::any_of(line.begin(), line.end(), [](QChar c) { return separators.contains(c); }))
                    faults << where + QStringLiteral(": broken inside a word past its separators");
            }
        }
    return faults;
}

// One line per fault, "page n: ...": a text its box cuts, a text printed past the printable
// area, two texts printed over each other, and the faults of where its lines broke.
inline QStringList DrawnTextFaults(const TQRPreparedReport &report, const QString &pdf)
{
    constexpr double slack = 0.05;  // mm
    constexpr double overlap = 0.2; // mm of ink shared in both directions
    const auto pages = DrawnPageTexts(report, pdf);
    if (int(pages.size()) != report.PageCount())
        return {QStringLiteral("no PDF written")};
    const QSizeF paper = report.PaperSizeMm();
    const double printableLeft = report.MarginsMm.left();
    const double printableRight = paper.width() - report.MarginsMm.right();
    const double printableTop = report.MarginsMm.top();
    const double printableBottom = paper.height() - report.MarginsMm.bottom();
    const auto quoted = [](const QString &text) {
        const QString line = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return QLatin1Char('"') + (line.size() > 40 ? line.left(40) + QStringLiteral("...") : line) + QLatin1Char('"');
    };
    QStringList faults;
    for (size_t p = 0; p < pages.size(); ++p) {
        const QString page = QStringLiteral("page %1: ").arg(p + 1);
        QList<QPair<QRectF, QString>> inks;
        for (const TQRDrawnText &text : pages[p]) {
            if (text.Text.trimmed().isEmpty())
                continue;
            if (text.Clipped)
                faults << page + quoted(text.Text) + QStringLiteral(" cut by its box: %1 x %2 mm in %3 x %4 mm")
                                                         .arg(text.Lines.width(), 0, 'f', 1)
                                                         .arg(text.Lines.height(), 0, 'f', 1)
                                                         .arg(text.Box.width(), 0, 'f', 1)
                                                         .arg(text.Box.height(), 0, 'f', 1);
            const QRectF ink = text.Clipped ? text.Lines.intersected(text.Box) : text.Lines;
            if (ink.left() < printableLeft - slack || ink.right() > printableRight + slack)
                faults << page + quoted(text.Text) + QStringLiteral(" prints from %1 to %2 mm, outside %3 to %4 mm")
                                                         .arg(ink.left(), 0, 'f', 1)
                                                         .arg(ink.right(), 0, 'f', 1)
                                                         .arg(printableLeft, 0, 'f', 1)
                                                         .arg(printableRight, 0, 'f', 1);
            if (ink.top() < printableTop - slack || ink.bottom() > printableBottom + slack)
                faults << page + quoted(text.Text) + QStringLiteral(" prints from %1 to %2 mm down the page, outside %3 to %4 mm")
                                                         .arg(ink.top(), 0, 'f', 1)
                                                         .arg(ink.bottom(), 0, 'f', 1)
                                                         .arg(printableTop, 0, 'f', 1)
                                                         .arg(printableBottom, 0, 'f', 1);
            for (const auto &[other, otherText] : inks) {
                const QRectF shared = ink.intersected(other);
                if (shared.width() > overlap && shared.height() > overlap)
                    faults << page + quoted(text.Text) + QStringLiteral(" prints over ") + quoted(otherText);
            }
            inks.append({ink, text.Text});
        }
    }
    faults << DrawnWrapFaults(pages);
    return faults;
}

} // namespace tarvix::test
