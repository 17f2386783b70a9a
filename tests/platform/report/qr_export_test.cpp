// The save formats of prepared reports over a small hand-made report: where the texts land
// in each format, the escaping each format needs, and files written whole or not at all.

#include <QFile>
#include <gtest/gtest.h>

#include "platform/core/win1252.h"
#include "platform/export/xls_writer.h"
#include "platform/report/qr_export.h"
#include "support/temp_dir.h"

namespace tarvix {
namespace {

TQRPageItem Text(const QString &text, double left, double top, double width, int flags = Qt::AlignLeft)
{
    TQRPageItem item;
    item.Text = text;
    item.Rect = QRectF(left, top, width, 5);
    item.Flags = flags | Qt::AlignTop;
    item.Font = QFont(QStringLiteral("Arial"), 10);
    return item;
}

// Page 1: a bold header line and a detail line whose value sits half a millimetre lower (still
// the same line), given in drawing order right to left, plus a line that is not text. Page 2:
// a total.
TQRPreparedReport TwoPages()
{
    TQRPreparedReport report;
    report.Title = QStringLiteral("Vendas");
    TQRPreparedPage first;
    TQRPageItem header = Text(QStringLiteral("Cliente"), 10, 20, 60);
    header.Font.setBold(true);
    first.Items.push_back(Text(QStringLiteral("Valor"), 100, 20, 30, Qt::AlignRight));
    first.Items.push_back(header);
    TQRPageItem rule;
    rule.Kind = TQRPageItem::TKind::Line;
    rule.Line = QLineF(10, 26, 200, 26);
    first.Items.push_back(rule);
    first.Items.push_back(Text(QStringLiteral("1.234,50"), 100, 30.5, 30, Qt::AlignRight));
    first.Items.push_back(Text(QStringLiteral("Ação \"Ω\", {x}"), 10, 30, 60));
    first.Items.push_back(Text(QStringLiteral("   "), 150, 30, 10));
    TQRPreparedPage second;
    second.Items.push_back(Text(QStringLiteral("Total"), 10, 20, 30));
    report.Pages = {first, second};
    return report;
}

TEST(ReportExport, TextPlacesEachTextNearItsColumn)
{
    // The leftmost text starts the line; "Valor" ends where its right-aligned box ends (120 mm
    // from it, 60 columns); the form feed parts the pages.
    const QString expected = QStringLiteral("Cliente") + QString(48, QLatin1Char(' ')) + QStringLiteral("Valor\r\n") +
                             QStringLiteral("Ação \"?\", {x}") + QString(39, QLatin1Char(' ')) +
                             QStringLiteral("1.234,50\r\n") + QStringLiteral("\fTotal\r\n");
    EXPECT_EQ(PreparedToText(TwoPages()), ToWin1252(expected));
}

TEST(ReportExport, CsvAndSpreadsheetGiveEachTextOfALineItsCell)
{
    EXPECT_EQ(PreparedToCsv(TwoPages()),
              ToWin1252(QStringLiteral("Cliente,Valor\r\n\"Ação \"\"Ω\"\", {x}\",\"1.234,50\"\r\nTotal\r\n")));
    EXPECT_EQ(PreparedToCsv(TwoPages(), QLatin1Char(';')),
              ToWin1252(QStringLiteral("Cliente;Valor\r\n\"Ação \"\"Ω\"\", {x}\";1.234,50\r\nTotal\r\n")));

    const QByteArray sheet = XlsBeginRecord() + XlsLabelRecord(0, 0, QStringLiteral("Cliente")) +
                             XlsLabelRecord(0, 1, QStringLiteral("Valor")) +
                             XlsLabelRecord(1, 0, QStringLiteral("Ação \"Ω\", {x}")) +
                             XlsLabelRecord(1, 1, QStringLiteral("1.234,50")) +
                             XlsLabelRecord(2, 0, QStringLiteral("Total")) + XlsEndRecord();
    EXPECT_EQ(PreparedToSpreadsheet(TwoPages()).toHex(), sheet.toHex());
}

TEST(ReportExport, RtfKeepsFontsTabStopsAndPagesWithItsEscapes)
{
    const QByteArray rtf = PreparedToRtf(TwoPages());
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("{\\f0 Arial;}"));
    // One paragraph a line; the right-aligned value on a right tab stop at 120 mm (6803 twips).
    EXPECT_EQ(rtf.count("\\par\r\n"), 3);
    EXPECT_EQ(rtf.count("\\page"), 1);
    EXPECT_TRUE(rtf.contains("\\tqr\\tx6803")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\b Cliente}"));
    EXPECT_TRUE(rtf.contains("A\\'e7\\'e3o \"\\u937?\", \\{x\\}")) << rtf.constData();
    // Braces balance once the escaped ones are left out.
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf.at(i) == '\\') {
            ++i;
            continue;
        }
        depth += rtf.at(i) == '{' ? 1 : rtf.at(i) == '}' ? -1 : 0;
        ASSERT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
}

TEST(ReportExport, FilesAreWrittenWholeOrLeftAsTheyWere)
{
    test::TempDir dir;
    const QString name = dir.File(QStringLiteral("vendas.csv"));
    QString error;
    ASSERT_TRUE(ExportPrepared(TwoPages(), {TQRExportFormat::Csv, QLatin1Char(';')}, name, &error)) << error.toStdString();
    QFile written(name);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), PreparedToCsv(TwoPages(), QLatin1Char(';')));

    EXPECT_FALSE(ExportPrepared(TwoPages(), {TQRExportFormat::Text}, dir.File(QStringLiteral("nada/x.txt")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Não foi possível gravar"))) << error.toStdString();

    // More lines than a sheet holds: refused, and the file of that name keeps its contents.
    const QString sheet = dir.File(QStringLiteral("grande.xls"));
    {
        QFile old(sheet);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("anterior");
    }
    TQRPreparedReport big;
    TQRPreparedPage page;
    for (int i = 0; i <= 65536; ++i)
        page.Items.push_back(Text(QString::number(i), 10, i * 6.0, 20));
    big.Pages.push_back(page);
    error.clear();
    EXPECT_FALSE(ExportPrepared(big, {TQRExportFormat::Spreadsheet}, sheet, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("planilha"))) << error.toStdString();
    QFile kept(sheet);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("anterior"));
}

} // namespace
} // namespace tarvix
