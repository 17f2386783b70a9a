#pragma once
// A PDF file read back word by word (pdftotext's word boxes, in points), as a reader copies its
// text. Whether each printed text lies whole in its box is read from the drawing itself
// (`drawn_texts.h`): a word its box clips is still whole in the file.

#include <QFile>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStringList>

#include <vector>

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

} // namespace tarvix::test
