#pragma once
// A prepared report saved as PDF the way the program saves it, read back from the drawing
// itself: each text with the box it is drawn in and where its lines went on that device. A text
// its box cuts (a code clipped under the next column, a wrapped text losing lines) is a fault,
// and so is a text printed past the printable area or over another text.

#include <QFile>
#include <QRectF>
#include <QStringList>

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

// One line per fault, "page n: ...": a text its box cuts, a text printed past the printable
// area, two texts printed over each other.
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
            for (const auto &[other, otherText] : inks) {
                const QRectF shared = ink.intersected(other);
                if (shared.width() > overlap && shared.height() > overlap)
                    faults << page + quoted(text.Text) + QStringLiteral(" prints over ") + quoted(otherText);
            }
            inks.append({ink, text.Text});
        }
    }
    return faults;
}

} // namespace tarvix::test
