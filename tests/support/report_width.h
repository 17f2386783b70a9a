#pragma once
// Whether a report's layout fits its page: every element of every band lies inside the page's
// printable width (the paper's width in its orientation less the left and right margins), a
// fixed label that prints whole beyond its box (AutoSize) measured by its text. And whether the
// texts a prepared report prints with its rows are read whole: each fits its box or wraps
// inside it, stays inside the printable area, and prints over no other text.

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPageSize>
#include <QRectF>
#include <QStringList>

#include "platform/report/qr_prepared.h"
#include "platform/report/quickrep.h"
#include "platform/report/report_band.h"

namespace tarvix::test {

inline double PrintableWidthMm(const TQuickRep *report)
{
    const TQRPage &page = report->Page();
    const QSizeF paper = page.PaperSize.size(QPageSize::Millimeter);
    const double width = page.Orientation == QPageLayout::Landscape ? paper.height() : paper.width();
    return width - page.LeftMargin - page.RightMargin;
}

// "band/element: right edge mm > printable mm" for each element past the printable width.
inline QStringList ElementsBeyondPage(const TQuickRep *report)
{
    QStringList beyond;
    const double printable = PrintableWidthMm(report);
    for (const TReportBand *band : report->Bands()) {
        for (const TQRPrintable *element : band->findChildren<TQRPrintable *>(Qt::FindDirectChildrenOnly)) {
            double right = element->Left() + element->Width();
            if (auto *label = qobject_cast<const TQRLabel *>(element); label && label->AutoSize()) {
                // Points to millimetres through the font's own metrics at 72 dots per inch.
                QFont font = label->Font();
                const QFontMetricsF fm(font);
                const double px = fm.horizontalAdvance(label->Caption());
                const double mm = px / fm.fontDpi() * 25.4;
                if (label->Alignment() & Qt::AlignLeft)
                    right = std::max(right, element->Left() + mm);
            }
            if (right > printable + 0.01)
                beyond << QStringLiteral("%1/%2: %3 mm > %4 mm")
                              .arg(band->objectName(), element->objectName().isEmpty()
                                                           ? QString::fromLatin1(element->metaObject()->className())
                                                           : element->objectName())
                              .arg(right, 0, 'f', 1)
                              .arg(printable, 0, 'f', 1);
        }
    }
    return beyond;
}

// Where a printed text puts ink (mm): its lines as the page draws them, by its alignment; a text
// its box clips is clipped there too.
inline QRectF TextInk(const TQRPageItem &item)
{
    const bool wrap = item.Flags & Qt::TextWordWrap;
    const bool clip = !(item.Flags & Qt::TextDontClip);
    const QSizeF need = MeasureText(item.Font, item.Text, item.Rect.width(), wrap);
    const double width = clip ? std::min(need.width(), item.Rect.width()) : need.width();
    const double height = clip ? std::min(need.height(), item.Rect.height()) : need.height();
    double left = item.Rect.left();
    if (item.Flags & Qt::AlignRight)
        left = item.Rect.right() - width;
    else if (item.Flags & Qt::AlignHCenter)
        left = item.Rect.center().x() - width / 2;
    return {left, item.Rect.top(), width, height};
}

// One line per fault of the prepared report's texts, "page n: ...": a text its box cuts (wider
// than a box that clips, or more wrapped lines than the box holds), a text printed past the
// printable area across or down the page (a row taller than a page printed whole, over the page
// footer and below the margin), two texts printed over each other, a rule drawn through a text.
inline QStringList PrintedTextFaults(const TQRPreparedReport &report)
{
    constexpr double slack = 0.05;  // mm
    constexpr double overlap = 0.2; // mm of ink shared in both directions
    QStringList faults;
    const QSizeF paper = report.PaperSizeMm();
    const double printableLeft = report.MarginsMm.left();
    const double printableRight = paper.width() - report.MarginsMm.right();
    const double printableTop = report.MarginsMm.top();
    const double printableBottom = paper.height() - report.MarginsMm.bottom();
    const auto quoted = [](const QString &text) {
        const QString line = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return QLatin1Char('"') + (line.size() > 40 ? line.left(40) + QStringLiteral("...") : line) + QLatin1Char('"');
    };
    for (int p = 0; p < report.PageCount(); ++p) {
        const QString page = QStringLiteral("page %1: ").arg(p + 1);
        QList<QPair<QRectF, QString>> inks;
        for (const TQRPageItem &item : report.Pages[size_t(p)].Items) {
            if (item.Kind != TQRPageItem::TKind::Text || item.Text.trimmed().isEmpty())
                continue;
            const bool wrap = item.Flags & Qt::TextWordWrap;
            const bool clip = !(item.Flags & Qt::TextDontClip);
            const QSizeF need = MeasureText(item.Font, item.Text, item.Rect.width(), wrap);
            if (clip && need.width() > item.Rect.width() + slack)
                faults << page + quoted(item.Text) + QStringLiteral(" cut by its box: %1 mm in %2 mm")
                                                         .arg(need.width(), 0, 'f', 1)
                                                         .arg(item.Rect.width(), 0, 'f', 1);
            if (wrap && need.height() > item.Rect.height() + slack)
                faults << page + quoted(item.Text) + QStringLiteral(" has lines below its box: %1 mm in %2 mm")
                                                         .arg(need.height(), 0, 'f', 1)
                                                         .arg(item.Rect.height(), 0, 'f', 1);
            const QRectF ink = TextInk(item);
            if (ink.left() < printableLeft - slack || ink.right() > printableRight + slack)
                faults << page + quoted(item.Text) + QStringLiteral(" prints from %1 to %2 mm, outside %3 to %4 mm")
                                                         .arg(ink.left(), 0, 'f', 1)
                                                         .arg(ink.right(), 0, 'f', 1)
                                                         .arg(printableLeft, 0, 'f', 1)
                                                         .arg(printableRight, 0, 'f', 1);
            if (ink.top() < printableTop - slack || ink.bottom() > printableBottom + slack)
                faults << page + quoted(item.Text) + QStringLiteral(" prints from %1 to %2 mm down the page, outside %3 to %4 mm")
                                                         .arg(ink.top(), 0, 'f', 1)
                                                         .arg(ink.bottom(), 0, 'f', 1)
                                                         .arg(printableTop, 0, 'f', 1)
                                                         .arg(printableBottom, 0, 'f', 1);
            for (const auto &[other, text] : inks) {
                const QRectF shared = ink.intersected(other);
                if (shared.width() > overlap && shared.height() > overlap)
                    faults << page + quoted(item.Text) + QStringLiteral(" prints over ") + quoted(text);
            }
            inks.append({ink, item.Text});
            // A rule drawn through a text's lines (a title on the header's rule), not along its box.
            for (const TQRPageItem &line : report.Pages[size_t(p)].Items) {
                if (line.Kind != TQRPageItem::TKind::Line || std::abs(line.Line.dy()) > 0.01)
                    continue;
                const double y = line.Line.y1();
                const double from = std::min(line.Line.x1(), line.Line.x2()), to = std::max(line.Line.x1(), line.Line.x2());
                if (y > ink.top() + overlap && y < ink.bottom() - overlap && from < ink.right() - overlap &&
                    to > ink.left() + overlap)
                    faults << page + quoted(item.Text) + QStringLiteral(" has a rule drawn through it at %1 mm").arg(y, 0, 'f', 1);
            }
        }
    }
    return faults;
}

// "page n: "a" runs into "b" (0.3 mm apart)" for two texts side by side on a line whose ink comes
// closer than `gapMm` without printing over each other (which PrintedTextFaults says): a column's
// text read as one with the next column's.
inline QStringList TextsWithoutGap(const TQRPreparedReport &report, double gapMm = 1.0)
{
    constexpr double overlap = 0.2; // mm of ink shared across
    QStringList faults;
    for (int p = 0; p < report.PageCount(); ++p) {
        QList<QPair<QRectF, QString>> inks;
        for (const TQRPageItem &item : report.Pages[size_t(p)].Items)
            if (item.Kind == TQRPageItem::TKind::Text && !item.Text.trimmed().isEmpty())
                inks.append({TextInk(item), item.Text});
        for (const auto &[left, leftText] : inks)
            for (const auto &[right, rightText] : inks) {
                const double apart = right.left() - left.right();
                const double across = std::min(left.bottom(), right.bottom()) - std::max(left.top(), right.top());
                if (&left != &right && across > overlap && apart > -overlap && apart < gapMm &&
                    right.left() > left.left())
                    faults << QStringLiteral("page %1: \"%2\" runs into \"%3\" (%4 mm apart)")
                                  .arg(p + 1)
                                  .arg(QString(leftText).replace(QLatin1Char('\n'), QLatin1Char(' ')).left(40),
                                       QString(rightText).replace(QLatin1Char('\n'), QLatin1Char(' ')).left(40))
                                  .arg(apart, 0, 'f', 1);
            }
    }
    return faults;
}

} // namespace tarvix::test
