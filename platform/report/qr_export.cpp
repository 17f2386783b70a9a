/*
 * Turns the texts of prepared report pages into the bytes of text, CSV, spreadsheet and RTF files
 * and saves them. PageLines does the shared work: it picks the non-blank texts of a page, groups
 * them into lines and orders them, and the four PreparedTo functions walk those lines page by
 * page. The text and RTF formats also place texts by their distance from LeftmostText, which is
 * taken over the whole report so that pages line up with each other. ExportPrepared chooses the
 * builder by format and writes its bytes through a QSaveFile, while PDF goes to
 * ExportPreparedToPdf, which writes its own file.
 */
#include "platform/report/qr_export.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/core/win1252.h"
#include "platform/export/xls_writer.h"
#include "platform/report/qr_output.h"

namespace tarvix {

namespace {

using TLine = std::vector<const TQRPageItem *>;

// The width of one character of the text format: about 12 characters to the inch.
constexpr double kCharMm = 2.0;
// A twip is 1/1440 inch, so 10 mm comes to 566.9 and is rounded to 567 by Twips.
constexpr double kTwipsPerMm = 1440.0 / 25.4;
// BIFF rows and columns are 16-bit.
constexpr int kMaxSheetRows = 65536;
// The .xls sheet is 256 columns wide, far fewer than a 16-bit column number could count.
constexpr int kMaxSheetCols = 256;

QString OneLine(const QString &text)
{
    QString out = text;
    // The pair goes first, so that "A\r\nB" becomes "A B" with one space; the lone characters are
    // handled after it.
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return out;
}

// A page's texts, made whole once (a page keeps its items packed), and their lines.
struct TPageLines {
    // Lines points into this vector, so it must not change once the lines are built. Moving the
    // struct keeps the pointers good, but a copy would still point into the texts of the original.
    std::vector<TQRPageItem> Texts;
    std::vector<TLine> Lines;
    // begin and end let a range-for run straight over PageLines(page); the loop keeps the
    // temporary, and with it the texts, alive until it finishes.
    std::vector<TLine>::const_iterator begin() const { return Lines.begin(); }
    std::vector<TLine>::const_iterator end() const { return Lines.end(); }
};

// The page's text items grouped into lines: an item whose top is above the middle of the
// line's first item belongs to that line.
TPageLines PageLines(const TQRPreparedPage &page)
{
    TPageLines result;
    for (const TQRPageItem &item : page.Items)
        if (item.Kind == TQRPageItem::TKind::Text && !item.Text.trimmed().isEmpty())
            result.Texts.push_back(item);
    // Pointers are taken after Texts is complete, because a push_back may move its elements.
    std::vector<const TQRPageItem *> texts;
    for (const TQRPageItem &item : result.Texts)
        texts.push_back(&item);
    // Sorting by top first means that an item needs comparing with the last line alone. The stable
    // sort leaves items of equal top in page order.
    std::stable_sort(texts.begin(), texts.end(), [](const TQRPageItem *a, const TQRPageItem *b) {
        return a->Rect.top() < b->Rect.top();
    });
    std::vector<TLine> lines;
    for (const TQRPageItem *item : texts) {
        if (!lines.empty()) {
            const TQRPageItem *first = lines.back().front();
            // With a first item at top 20 and height 5, tops below 22.5 join its line and 22.5
            // starts a new one. Comparing with the first item, not the latest, keeps a run of
            // slightly lower items from stretching the line down the page.
            if (item->Rect.top() < first->Rect.top() + first->Rect.height() / 2) {
                lines.back().push_back(item);
                continue;
            }
        }
        lines.push_back({item});
    }
    // From here on front() is the leftmost item of a line, no longer the topmost one that the
    // grouping compared with.
    for (TLine &line : lines)
        std::stable_sort(line.begin(), line.end(), [](const TQRPageItem *a, const TQRPageItem *b) {
            return a->Rect.left() < b->Rect.left();
        });
    result.Lines = std::move(lines);
    return result;
}

// Uses the same test for texts as PageLines, so the leftmost item that is written lands at offset
// 0. A report without texts gives 0.
double LeftmostText(const TQRPreparedReport &report)
{
    double left = std::numeric_limits<double>::max();
    for (const TQRPreparedPage &page : report.Pages)
        for (const TQRPageItem &item : page.Items)
            if (item.Kind == TQRPageItem::TKind::Text && !item.Text.trimmed().isEmpty())
                left = std::min(left, item.Rect.left());
    return left == std::numeric_limits<double>::max() ? 0 : left;
}

QString CsvCell(const QString &text, QChar separator)
{
    // Cells are quoted just when they need it. With a comma as separator, 1,5 becomes "1,5" in
    // quotes, and a quote inside a cell is doubled. Line breaks stay in the cell, protected by the
    // quotes.
    if (!text.contains(separator) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// RTF text: control characters escaped, Windows-1252 as \'hh, anything else as \uN?.
QByteArray RtfText(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // These three characters are RTF syntax and need a backslash to stand for themselves.
        if (u == u'\\' || u == u'{' || u == u'}') {
            out.append('\\').append(char(u));
        } else if (u == u'\n') {
            out.append("\\line ");
        } else if (u == u'\r') {
            // Dropping the carriage return makes CR LF a single \line.
            continue;
        } else if (u == u'\t') {
            out.append("\\tab ");
        } else if (u >= 0x20 && u < 0x80) {
            out.append(char(u));
        } else {
            // A real question mark was already written by the ASCII branch above, so "?" here
            // means that Windows-1252 lacks the character.
            const QByteArray code = ToWin1252(QString(c));
            if (code != "?" && u >= 0x20)
                out.append(QStringLiteral("\\'%1").arg(quint8(code.at(0)), 2, 16, QLatin1Char('0')).toLatin1());
            else if (u >= 0x20)
                out.append(QStringLiteral("\\u%1?").arg(qint16(u)).toLatin1());
        }
    }
    return out;
}

int Twips(double mm)
{
    return int(std::lround(mm * kTwipsPerMm));
}

} // namespace

QString TQRExportFilter::Caption() const
{
    switch (Format) {
    case TQRExportFormat::Pdf: return QStringLiteral("Arquivo PDF (*.pdf)");
    case TQRExportFormat::Text: return QStringLiteral("Arquivo texto (*.txt)");
    case TQRExportFormat::Csv: return QStringLiteral("Arquivo CSV (*.csv)");
    case TQRExportFormat::Spreadsheet: return QStringLiteral("Planilha Excel (*.xls)");
    case TQRExportFormat::Rtf: return QStringLiteral("Documento RTF (*.rtf)");
    }
    return {};
}

QString TQRExportFilter::Extension() const
{
    switch (Format) {
    case TQRExportFormat::Pdf: return QStringLiteral("pdf");
    case TQRExportFormat::Text: return QStringLiteral("txt");
    case TQRExportFormat::Csv: return QStringLiteral("csv");
    case TQRExportFormat::Spreadsheet: return QStringLiteral("xls");
    case TQRExportFormat::Rtf: return QStringLiteral("rtf");
    }
    return {};
}

// Lays the texts out on a character grid of kCharMm per column, counted from the leftmost text of
// the report. Vertical gaps are not reproduced: lines follow one another directly.
QByteArray PreparedToText(const TQRPreparedReport &report)
{
    const double origin = LeftmostText(report);
    QString out;
    for (size_t p = 0; p < report.Pages.size(); ++p) {
        if (p > 0)
            out += QLatin1Char('\f');
        for (const TLine &line : PageLines(report.Pages[p])) {
            QString text;
            for (const TQRPageItem *item : line) {
                // Flattened and trimmed before measuring, because right and centre alignment
                // depend on the final length.
                const QString value = OneLine(item->Text).trimmed();
                const qsizetype length = value.size();
                qsizetype column;
                // The alignment decides which edge is kept. With the origin at 10 mm, a
                // right-aligned text of 6 characters ending at 90 mm gets column 40 - 6 = 34, so
                // its end stays at column 40 whatever its length.
                if (item->Flags & Qt::AlignRight)
                    column = qsizetype(std::lround((item->Rect.right() - origin) / kCharMm)) - length;
                else if (item->Flags & Qt::AlignHCenter)
                    column = qsizetype(std::lround((item->Rect.center().x() - origin) / kCharMm - length / 2.0));
                else
                    column = qsizetype(std::lround((item->Rect.left() - origin) / kCharMm));
                // Never over the text before it.
                column = std::max(column, text.isEmpty() ? qsizetype(0) : text.size() + 1);
                // The minimum above keeps the padding from going negative and leaves a space
                // between neighbours: after 12 characters, a text that wants column 10 moves to
                // 13.
                text += QString(column - text.size(), QLatin1Char(' ')) + value;
            }
            out += text + QLatin1String("\r\n");
        }
    }
    return ToWin1252(out);
}

QByteArray PreparedToCsv(const TQRPreparedReport &report, QChar separator)
{
    QString out;
    for (const TQRPreparedPage &page : report.Pages) {
        for (const TLine &line : PageLines(page)) {
            // A cell's number is the rank of its text in the line, not its place on the page, so a
            // line that lacks a text has its later cells moved left.
            QStringList cells;
            for (const TQRPageItem *item : line)
                cells.append(CsvCell(item->Text.trimmed(), separator));
            out += cells.join(separator) + QLatin1String("\r\n");
        }
    }
    return ToWin1252(out);
}

QByteArray PreparedToSpreadsheet(const TQRPreparedReport &report, QString *error)
{
    QByteArray out = XlsBeginRecord();
    // Runs on across pages, so the sheet has no gap or mark where a page ends.
    int row = 0;
    for (const TQRPreparedPage &page : report.Pages) {
        for (const TLine &line : PageLines(page)) {
            // Rows count from 0, so row 65535 is the last that fits. The check comes before the
            // line's first record.
            if (row >= kMaxSheetRows || int(line.size()) > kMaxSheetCols) {
                if (error)
                    *error = QStringLiteral("O relatório tem linhas ou colunas demais para uma planilha.");
                // Gives up the records built so far. ExportPrepared recognises the failure by the
                // reason text, not by the empty result.
                return {};
            }
            for (size_t col = 0; col < line.size(); ++col)
                out.append(XlsLabelRecord(row, int(col), line[col]->Text.trimmed()));
            ++row;
        }
    }
    out.append(XlsEndRecord());
    return out;
}

QByteArray PreparedToRtf(const TQRPreparedReport &report)
{
    // Fonts and colours are tables in the header: gather them first.
    QStringList fonts;
    // The body refers to fonts and colours by their place in these lists, so the second pass must
    // look them up by the same family and the same colour expression as this one.
    QList<QColor> colors;
    for (const TQRPreparedPage &page : report.Pages) {
        for (const TLine &line : PageLines(page)) {
            for (const TQRPageItem *item : line) {
                if (!fonts.contains(item->Font.family()))
                    fonts.append(item->Font.family());
                // An invalid colour counts as black. Converting to RGB lets equal colours given in
                // different colour models share an entry.
                const QColor color = item->Color.isValid() ? item->Color.toRgb() : QColor(Qt::black);
                if (!colors.contains(color))
                    colors.append(color);
            }
        }
    }
    // \deff0 in the header names font 0, so the table needs an entry even when the report has no
    // texts.
    if (fonts.isEmpty())
        fonts.append(QStringLiteral("Arial"));

    const double origin = LeftmostText(report);
    const QSizeF paper = report.PaperSizeMm();
    QByteArray out("{\\rtf1\\ansi\\ansicpg1252\\deff0\r\n{\\fonttbl");
    for (int i = 0; i < fonts.size(); ++i)
        out.append(QStringLiteral("{\\f%1 ").arg(i).toLatin1() + RtfText(fonts.at(i)) + ";}");
    // The lone semicolon makes entry 0 the automatic colour, so the gathered colours start at 1.
    out.append("}\r\n{\\colortbl;");
    for (const QColor &color : colors)
        out.append(QStringLiteral("\\red%1\\green%2\\blue%3;").arg(color.red()).arg(color.green()).arg(color.blue()).toLatin1());
    out.append("}\r\n");
    // The left margin equals the origin, and RTF measures tab stops from the margin, so a stop is
    // an item's offset from the origin. The fifth argument fills both the top and the bottom
    // margin.
    out.append(QStringLiteral("\\paperw%1\\paperh%2\\margl%3\\margr%4\\margt%5\\margb%5%6\r\n")
                   .arg(Twips(paper.width()))
                   .arg(Twips(paper.height()))
                   .arg(Twips(origin))
                   .arg(Twips(std::min(origin, 10.0)))
                   .arg(Twips(10))
                   .arg(report.Orientation == QPageLayout::Landscape ? QStringLiteral("\\landscape") : QString())
                   .toLatin1());

    for (size_t p = 0; p < report.Pages.size(); ++p) {
        // Negative means that no line has been written on this page yet, which gives its first
        // line no space before.
        double lastBottom = -1;
        for (const TLine &line : PageLines(report.Pages[p])) {
            // Tab stops are paragraph settings and must precede the text, so both strings grow
            // side by side and are joined at the end of the line.
            QByteArray stops, texts;
            for (const TQRPageItem *item : line) {
                int stop;
                // \tqr and \tqc set the kind of the \tx that follows; a stop without either is
                // left-aligned.
                if (item->Flags & Qt::AlignRight) {
                    stop = Twips(item->Rect.right() - origin);
                    stops.append("\\tqr");
                } else if (item->Flags & Qt::AlignHCenter) {
                    stop = Twips(item->Rect.center().x() - origin);
                    stops.append("\\tqc");
                } else {
                    stop = Twips(item->Rect.left() - origin);
                }
                // One tab leads to each text, so each needs a stop past the margin. An item at the
                // origin would give 0, which a tab starting there skips, so it gets 1 twip.
                stops.append(QStringLiteral("\\tx%1").arg(std::max(stop, 1)).toLatin1());
                const QColor color = item->Color.isValid() ? item->Color.toRgb() : QColor(Qt::black);
                // \fs counts half points: 10.5 pt becomes 21, and the size does not fall below 1
                // pt.
                const int points2 = std::max(2, int(std::lround(item->Font.pointSizeF() * 2)));
                // The colour index is raised by one to pass the automatic entry. The space at the
                // end closes the last control word and is not part of the text.
                texts.append(QStringLiteral("\\tab{\\f%1\\fs%2\\cf%3%4%5%6 ")
                                 .arg(fonts.indexOf(item->Font.family()))
                                 .arg(points2)
                                 .arg(colors.indexOf(color) + 1)
                                 .arg(item->Font.bold() ? QStringLiteral("\\b") : QString())
                                 .arg(item->Font.italic() ? QStringLiteral("\\i") : QString())
                                 .arg(item->Font.underline() ? QStringLiteral("\\ul") : QString())
                                 .toLatin1() +
                             RtfText(OneLine(item->Text).trimmed()) + "}");
            }
            const double top = line.front()->Rect.top();
            // The gap between the lines becomes space before the paragraph: a bottom at 40 mm and
            // a top at 45 mm give 283 twips. Overlapping lines give 0.
            const int before = lastBottom < 0 ? 0 : std::max(0, Twips(top - lastBottom));
            double bottom = 0;
            for (const TQRPageItem *item : line)
                bottom = std::max(bottom, item->Rect.bottom());
            lastBottom = bottom;
            // \pard clears the tab stops of the paragraph before, which would otherwise add to
            // this line's own.
            out.append(QStringLiteral("\\pard\\plain\\sb%1").arg(before).toLatin1() + stops + texts + "\\par\r\n");
        }
        if (p + 1 < report.Pages.size())
            out.append("\\page\r\n");
    }
    out.append("}\r\n");
    return out;
}

// An empty file name or a failed build returns before the file is opened.
bool ExportPrepared(const TQRPreparedReport &report, const TQRExportFilter &filter, const QString &fileName,
                    QString *error)
{
    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (fileName.trimmed().isEmpty())
        return fail(QStringLiteral("Nome de arquivo não informado."));
    if (filter.Format == TQRExportFormat::Pdf) {
        if (!ExportPreparedToPdf(report, fileName))
            return fail(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(fileName));
        return true;
    }
    QByteArray bytes;
    switch (filter.Format) {
    case TQRExportFormat::Text: bytes = PreparedToText(report); break;
    case TQRExportFormat::Csv: bytes = PreparedToCsv(report, filter.Separator); break;
    case TQRExportFormat::Rtf: bytes = PreparedToRtf(report); break;
    case TQRExportFormat::Spreadsheet: {
        QString reason;
        bytes = PreparedToSpreadsheet(report, &reason);
        if (!reason.isEmpty())
            return fail(reason);
        break;
    }
    // Already handled above; listed so that the switch names every format.
    case TQRExportFormat::Pdf: break;
    }
    QSaveFile file(fileName);
    // commit() puts the temporary file in place of the target. If an earlier step fails it is not
    // reached, and the QSaveFile discards what was written.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(fileName, file.errorString()));
    return true;
}

} // namespace tarvix
