#pragma once
// Whether a report's layout fits its page: every element of every band lies inside the page's
// printable width (the paper's width in its orientation less the left and right margins), a
// fixed label that prints whole beyond its box (AutoSize) measured by its text.

#include <QFontMetricsF>
#include <QPageSize>
#include <QStringList>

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

} // namespace tarvix::test
