#pragma once
// A prepared report as the PDF it saves reads it back: every word the PDF places (pdftotext's
// word boxes, in points) lies inside the page's printable area and inside the box of the text
// it was printed from, and no two words share ink. A word a column's box clips is still in the
// file whole, so a text cut by its box or run under the next column shows here as it prints.

#include <QFile>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStringList>

#include "platform/report/qr_output.h"
#include "platform/report/qr_prepared.h"
#include "support/report_width.h"

namespace tarvix::test {

struct PdfWord {
    QRectF Box; // points from the page's top-left corner
    QString Text;
};

// The words of each page of a PDF file, read by pdftotext; empty when it could not be read.
inline std::vector<std::vector<PdfWord>> PdfPageWords(const QString &pdf)
{
    QProcess words;
    words.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!words.waitForFinished(60000) || words.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(words.readAllStandardOutput());
    static const QRegularExpression wordTag(QStringLiteral(
        "<word xMin=\"([0-9.-]+)\" yMin=\"([0-9.-]+)\" xMax=\"([0-9.-]+)\" yMax=\"([0-9.-]+)\">([^<]*)</word>"));
    std::vector<std::vector<PdfWord>> pages;
    for (const QString &page : html.split(QStringLiteral("<page "), Qt::SkipEmptyParts).mid(1)) {
        pages.emplace_back();
        for (auto it = wordTag.globalMatch(page); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            pages.back().push_back({QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                           QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                                    m.captured(5)
                                        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                                        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                                        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                                        .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
                                        .replace(QStringLiteral("&amp;"), QStringLiteral("&"))});
        }
    }
    return pages;
}

// One line per fault of the report saved as `pdf`, "page n: ...": a word outside the printable
// area, a word wider than the box of the text it belongs to (or in no such box), two words over
// each other. An unreadable file or a page count unlike the report's is a fault too.
inline QStringList PdfWordFaults(const TQRPreparedReport &report, const QString &pdf)
{
    constexpr double ptPerMm = 72.0 / 25.4;
    constexpr double slack = 0.6; // pt: the PDF's glyph boxes against the layout's measure
    if (!ExportPreparedToPdf(report, pdf) || !QFile::exists(pdf))
        return {QStringLiteral("no PDF written")};
    const auto pages = PdfPageWords(pdf);
    if (int(pages.size()) != report.PageCount())
        return {QStringLiteral("the PDF has %1 pages, the report %2").arg(pages.size()).arg(report.PageCount())};
    const QSizeF paper = report.PaperSizeMm();
    const QRectF printable =
        QRectF(QPointF(report.MarginsMm.left(), report.MarginsMm.top()),
               QPointF(paper.width() - report.MarginsMm.right(), paper.height() - report.MarginsMm.bottom()));
    const QRectF area(printable.topLeft() * ptPerMm, printable.size() * ptPerMm);
    QStringList faults;
    for (int p = 0; p < report.PageCount(); ++p) {
        const QString at = QStringLiteral("page %1: ").arg(p + 1);
        const std::vector<PdfWord> &words = pages[size_t(p)];
        for (size_t w = 0; w < words.size(); ++w) {
            const PdfWord &word = words[w];
            const QString where = QStringLiteral("\"%1\" at %2-%3 pt")
                                      .arg(word.Text)
                                      .arg(word.Box.left(), 0, 'f', 1)
                                      .arg(word.Box.right(), 0, 'f', 1);
            if (word.Box.left() < area.left() - slack || word.Box.right() > area.right() + slack)
                faults << at + where + QStringLiteral(" outside the printable %1-%2 pt")
                                           .arg(area.left(), 0, 'f', 1)
                                           .arg(area.right(), 0, 'f', 1);
            // The box of the text it came from: a text item holding the word whose box holds
            // the word's middle.
            bool inBox = false, found = false;
            for (const TQRPageItem &item : report.Pages[size_t(p)].Items) {
                if (item.Kind != TQRPageItem::TKind::Text || !item.Text.contains(word.Text))
                    continue;
                // A text its box does not clip (a label sized by its text) prints where its ink is.
                const QRectF mm = item.Flags & Qt::TextDontClip ? item.Rect.united(TextInk(item)) : item.Rect;
                const QRectF box(mm.topLeft() * ptPerMm, mm.size() * ptPerMm);
                if (!box.adjusted(-slack, -slack, slack, slack).contains(word.Box.center()))
                    continue;
                found = true;
                if (word.Box.left() >= box.left() - slack && word.Box.right() <= box.right() + slack) {
                    inBox = true;
                    break;
                }
            }
            if (!inBox)
                faults << at + where + (found ? QStringLiteral(" wider than its box") : QStringLiteral(" in no box of its text"));
            for (size_t o = 0; o < w; ++o) {
                const QRectF shared = word.Box.intersected(words[o].Box);
                const double lower = std::min(word.Box.height(), words[o].Box.height());
                if (shared.width() > slack && shared.height() > lower / 3)
                    faults << at + where + QStringLiteral(" over \"%1\"").arg(words[o].Text);
            }
        }
    }
    return faults;
}

} // namespace tarvix::test
