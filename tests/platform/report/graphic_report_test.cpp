// The graphic report over an in-memory table: layout (groups, totals, page rules, columns,
// sub-details), the PDF output read back with pdftotext, the printer path and the preview.

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <utility>

#include "platform/core/win1252.h"
#include "platform/report/qr_export.h"
#include "platform/report/qr_output.h"
#include "platform/report/qr_preview.h"
#include "platform/report/quickrep.h"
#include "support/drawn_texts.h"
#include "support/kept_pages.h"
#include "support/report_width.h"
#include "support/temp_dir.h"
#include "tests/platform/report/report_test_util.h"

namespace tarvix {
namespace {

// Page header 17 mm, title 12, group header 10, detail 5, group footer 5, summary 10,
// page footer 10 on A4 with 10 mm margins: the body of a page ends at 277 mm.
struct SalesReport {
    explicit SalesReport(const std::vector<test::Sale> &rows)
    {
        data = test::MakeSales(rows);
        rep = std::make_unique<TQuickRep>();
        rep->SetReportTitle(QStringLiteral("Vendas"));
        rep->SetDataSet(data.get());

        pageHeader = new TQRBand(rep.get(), TBandType::rbPageHeader);
        pageHeader->SetHeight(17);
        Label(pageHeader, QStringLiteral("RELATÓRIO DE VENDAS"), 0, 0);
        auto *line = new TQRShape(pageHeader);
        line->SetShape(TQRShapeType::qrsHorLine);
        line->SetBounds(0, 14, 190, 1);

        title = new TQRBand(rep.get(), TBandType::rbTitle);
        title->SetHeight(12);
        Label(title, QStringLiteral("Título das vendas"), 0, 2);

        group = new TQRGroup(rep.get());
        group->SetExpression(QStringLiteral("VENDAS.CLIENTE"));
        group->SetHeight(10);
        auto *client = new TQRDBText(group);
        client->SetDataSet(data.get());
        client->SetDataField(QStringLiteral("CLIENTE"));
        client->OnPrint = [](TQRCustomLabel *, QString &value) { value = QStringLiteral("Cliente: ") + value; };

        detail = new TQRBand(rep.get(), TBandType::rbDetail);
        detail->SetHeight(5);
        auto *item = new TQRDBText(detail);
        item->SetDataSet(data.get());
        item->SetDataField(QStringLiteral("ITEM"));
        item->SetLeft(5);
        auto *value = new TQRExpr(detail);
        value->SetExpression(QStringLiteral("VALOR"));
        value->SetMask(QStringLiteral("#,##0.00"));
        value->SetBounds(100, 0, 30, 5);
        value->SetAlignment(Qt::AlignRight);

        groupFooter = new TQRBand(rep.get(), TBandType::rbGroupFooter);
        groupFooter->SetHeight(5);
        group->SetFooterBand(groupFooter);
        Label(groupFooter, QStringLiteral("Total do cliente:"), 5, 0);
        auto *closing = new TQRDBText(groupFooter);
        closing->SetDataSet(data.get());
        closing->SetDataField(QStringLiteral("CLIENTE"));
        closing->SetLeft(60);
        groupTotal = new TQRExpr(groupFooter);
        groupTotal->SetExpression(QStringLiteral("SUM(VALOR)"));
        groupTotal->SetMask(QStringLiteral("#,##0.00"));
        groupTotal->SetResetAfterPrint(true);
        groupTotal->SetBounds(100, 0, 30, 5);

        summary = new TQRBand(rep.get(), TBandType::rbSummary);
        summary->SetHeight(10);
        Label(summary, QStringLiteral("Total geral:"), 5, 0);
        auto *grand = new TQRExpr(summary);
        grand->SetExpression(QStringLiteral("sum(VALOR)"));
        grand->SetMask(QStringLiteral("#,##0.00"));
        grand->SetBounds(100, 0, 30, 5);
        auto *count = new TQRExpr(summary);
        count->SetExpression(QStringLiteral("COUNT"));
        count->OnPrint = [](TQRCustomLabel *, QString &value) { value = QStringLiteral("Itens: ") + value; };
        count->SetBounds(150, 0, 30, 5);

        pageFooter = new TQRBand(rep.get(), TBandType::rbPageFooter);
        pageFooter->SetHeight(10);
        auto *page = new TQRSysData(pageFooter);
        page->SetText(QStringLiteral("Página "));
        page->SetBounds(150, 2, 15, 5);
        auto *pages = new TQRSysData(pageFooter);
        pages->SetData(TQRSysDataType::qrsPageCount);
        pages->SetText(QStringLiteral("de "));
        pages->SetBounds(170, 2, 15, 5);
    }

    static TQRLabel *Label(TReportBand *band, const QString &caption, double left, double top)
    {
        auto *label = new TQRLabel(band);
        label->SetCaption(caption);
        label->SetBounds(left, top, 60, 5);
        return label;
    }

    QString PageText(int page) const { return rep->Prepared()->PageTexts(page).join(QLatin1Char('|')); }

    std::unique_ptr<TOrvMemoryData> data;
    std::unique_ptr<TQuickRep> rep;
    TQRBand *pageHeader, *title, *detail, *groupFooter, *summary, *pageFooter;
    TQRGroup *group;
    TQRExpr *groupTotal;
};

// Restores the real printer dialog when a test ends.
struct DialogAnswer {
    explicit DialogAnswer(TPrintDialogHandler handler) : old(SetPrintDialogHandler(std::move(handler))) {}
    ~DialogAnswer() { SetPrintDialogHandler(std::move(old)); }
    TPrintDialogHandler old;
};

const auto kTwoClients = test::SalesOf({{QStringLiteral("A"), 30}, {QStringLiteral("B"), 40}});

TEST(GraphicReport, GroupsTotalsAndPageBreaksReadBackFromPdf)
{
    SalesReport report(kTwoClients);
    test::TempDir dir;
    const QString pdf = dir.File(QStringLiteral("vendas.pdf"));
    ASSERT_TRUE(report.rep->ExportToPdf(pdf));

    const QStringList pages = test::PdfPages(pdf);
    ASSERT_EQ(pages.size(), 2);
    const QString &first = pages[0];
    const QString &second = pages[1];

    EXPECT_TRUE(first.contains(QStringLiteral("RELATÓRIO DE VENDAS")));
    EXPECT_TRUE(second.contains(QStringLiteral("RELATÓRIO DE VENDAS")));
    EXPECT_TRUE(first.contains(QStringLiteral("Título das vendas")));
    EXPECT_FALSE(second.contains(QStringLiteral("Título das vendas")));
    EXPECT_TRUE(first.contains(QStringLiteral("Cliente: A")));
    EXPECT_TRUE(first.contains(QStringLiteral("Cliente: B")));
    EXPECT_FALSE(second.contains(QStringLiteral("Cliente:")));

    // B's rows 1..12 fit above the reserved footer of page 1; row 13 opens page 2.
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("B item 12\\s+12,00"))));
    EXPECT_FALSE(first.contains(QStringLiteral("B item 13")));
    EXPECT_TRUE(second.contains(QStringLiteral("B item 13")));

    // Group totals restart per client, and a footer shows its own group's record, not the
    // next group's; the summary totals everything once, on the last page.
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("Total do cliente:\\s+A\\s+465,00"))));
    EXPECT_TRUE(second.contains(QRegularExpression(QStringLiteral("Total do cliente:\\s+B\\s+820,00"))));
    EXPECT_TRUE(second.contains(QRegularExpression(QStringLiteral("Total geral:\\s+1.285,00\\s+Itens: 70"))));
    EXPECT_FALSE(first.contains(QStringLiteral("Total geral")));

    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("Página 1\\s+de 2"))));
    EXPECT_TRUE(second.contains(QRegularExpression(QStringLiteral("Página 2\\s+de 2"))));
}

TEST(GraphicReport, PdfPagesAreA4)
{
    SalesReport report(kTwoClients);
    test::TempDir dir;
    const QString pdf = dir.File(QStringLiteral("a4.pdf"));
    ASSERT_TRUE(report.rep->ExportToPdf(pdf));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+2"))));
    EXPECT_TRUE(out.contains(QStringLiteral("(A4)")))
        << out.toStdString();
}

TEST(GraphicReport, FirstPageHeaderAndLastPageFooterRules)
{
    struct Case {
        bool firstPageHeader, lastPageFooter;
        bool headerOnFirst, footerOnLast;
    };
    const Case cases[] = {
        {true, true, true, true},
        {false, true, false, true},
        {true, false, true, false},
        {false, false, false, false},
    };
    for (const Case &c : cases) {
        SalesReport report(kTwoClients);
        report.rep->SetFirstPageHeader(c.firstPageHeader);
        report.rep->SetLastPageFooter(c.lastPageFooter);
        ASSERT_EQ(report.rep->Prepare(), 2);
        const QString first = report.PageText(0);
        const QString last = report.PageText(1);
        SCOPED_TRACE(testing::Message() << c.firstPageHeader << c.lastPageFooter);
        EXPECT_EQ(first.contains(QStringLiteral("RELATÓRIO DE VENDAS")), c.headerOnFirst);
        EXPECT_TRUE(last.contains(QStringLiteral("RELATÓRIO DE VENDAS")));
        EXPECT_TRUE(first.contains(QStringLiteral("Página 1")));
        EXPECT_EQ(last.contains(QStringLiteral("Página 2")), c.footerOnLast);
    }
}

TEST(GraphicReport, EmptyDataPrintsFrameOnlyWhenPrintIfEmpty)
{
    SalesReport report({});
    ASSERT_EQ(report.rep->Prepare(), 1);
    const QString page = report.PageText(0);
    EXPECT_TRUE(page.contains(QStringLiteral("RELATÓRIO DE VENDAS")));
    EXPECT_TRUE(page.contains(QStringLiteral("Título das vendas")));
    EXPECT_TRUE(page.contains(QStringLiteral("Total geral:|0,00|Itens: 0")));
    EXPECT_TRUE(page.contains(QStringLiteral("Página 1")));
    EXPECT_FALSE(page.contains(QStringLiteral("Cliente")));

    SalesReport silent({});
    silent.rep->SetPrintIfEmpty(false);
    EXPECT_EQ(silent.rep->Prepare(), 0);
    test::TempDir dir;
    const QString pdf = dir.File(QStringLiteral("vazio.pdf"));
    EXPECT_FALSE(silent.rep->ExportToPdf(pdf));
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_EQ(silent.rep->Preview(), nullptr);

    // A data set that never opened reads as empty.
    SalesReport closed(kTwoClients);
    closed.data->Close();
    closed.rep->SetPrintIfEmpty(false);
    EXPECT_EQ(closed.rep->Prepare(), 0);
}

TEST(GraphicReport, BandAndElementEventsDecideWhatPrints)
{
    SalesReport report(test::SalesOf({{QStringLiteral("A"), 3}}));
    auto *child = new TQRChildBand(report.detail);
    child->SetHeight(4);
    SalesReport::Label(child, QStringLiteral("filha"), 10, 0);
    report.detail->BeforePrint = [&](TReportBand *, bool &print) {
        print = report.data->FieldByName(QStringLiteral("ITEM"))->AsString() != QStringLiteral("A item 2");
    };
    report.pageHeader->BeforePrint = [](TReportBand *, bool &print) { print = false; };
    auto *hidden = SalesReport::Label(report.summary, QStringLiteral("oculto"), 0, 5);
    hidden->BeforePrint = [](TQRPrintable *, bool &print) { print = false; };
    bool cancelled = false;
    report.rep->BeforePrint = [&](TCustomReport *, bool &print) { print = !cancelled; };

    ASSERT_EQ(report.rep->Prepare(), 1);
    const QString page = report.PageText(0);
    EXPECT_FALSE(page.contains(QStringLiteral("RELATÓRIO")));
    EXPECT_TRUE(page.contains(QStringLiteral("A item 1|1,00|filha|A item 3|3,00|filha")));
    EXPECT_FALSE(page.contains(QStringLiteral("A item 2")));
    EXPECT_FALSE(page.contains(QStringLiteral("oculto")));
    // The suppressed detail still counts in the totals.
    EXPECT_TRUE(page.contains(QStringLiteral("Total do cliente:|A|6,00")));

    cancelled = true;
    EXPECT_EQ(report.rep->Prepare(), 0);
}

TEST(GraphicReport, SubDetailPrintsPerMasterRecordAndWhenEmpty)
{
    auto clients = test::MakeSales({{QStringLiteral("1"), QStringLiteral("Alfa"), 0},
                                    {QStringLiteral("2"), QStringLiteral("Beta"), 0},
                                    {QStringLiteral("3"), QStringLiteral("Gama"), 0}});
    auto items = test::MakeSales({{QStringLiteral("1"), QStringLiteral("caneta"), 2},
                                  {QStringLiteral("3"), QStringLiteral("lápis"), 1},
                                  {QStringLiteral("1"), QStringLiteral("papel"), 5}});
    clients->AfterScroll = [&](TDataSet *ds) {
        items->SetFilter(QStringLiteral("CLIENTE = '%1'").arg(ds->FieldByName(QStringLiteral("CLIENTE"))->AsString()));
        items->SetFiltered(true);
    };
    clients->First();

    TQuickRep rep;
    rep.SetDataSet(clients.get());
    auto *detail = new TQRBand(&rep, TBandType::rbDetail);
    detail->SetHeight(6);
    auto *name = new TQRDBText(detail);
    name->SetDataSet(clients.get());
    name->SetDataField(QStringLiteral("ITEM"));

    auto *sub = new TQRSubDetail(&rep);
    sub->SetDataSet(items.get());
    sub->SetHeight(5);
    sub->SetPrintIfEmpty(true);
    auto *itemText = new TQRDBText(sub);
    itemText->SetDataSet(items.get());
    itemText->SetDataField(QStringLiteral("ITEM"));
    itemText->OnPrint = [](TQRCustomLabel *, QString &v) { v = QStringLiteral("- ") + v; };
    auto *header = new TQRBand(&rep, TBandType::rbGroupHeader);
    header->SetHeight(5);
    SalesReport::Label(header, QStringLiteral("Itens:"), 0, 0);
    sub->SetHeaderBand(header);
    auto *footer = new TQRBand(&rep, TBandType::rbGroupFooter);
    footer->SetHeight(5);
    auto *subtotal = new TQRExpr(footer);
    subtotal->SetMaster(sub);
    subtotal->SetExpression(QStringLiteral("SUM(VALOR)"));
    subtotal->SetResetAfterPrint(true);
    sub->SetFooterBand(footer);

    ASSERT_EQ(rep.Prepare(), 1);
    EXPECT_EQ(rep.Prepared()->PageTexts(0).join(QLatin1Char('|')),
              QStringLiteral("Alfa|Itens:|- caneta|- papel|7|Beta|Itens:|- |0|Gama|Itens:|- lápis|1"));
}

TEST(GraphicReport, LabelsFillColumnsTopToBottom)
{
    std::vector<test::Sale> rows;
    for (int i = 1; i <= 35; ++i)
        rows.push_back({QStringLiteral("L%1").arg(i), {}, 0});
    auto data = test::MakeSales(rows);
    TQuickRep rep;
    rep.SetDataSet(data.get());
    rep.Page().PaperSize = QPageSize(QPageSize::Letter);
    rep.Page().LeftMargin = 12.7;
    rep.Page().RightMargin = 4.8;
    rep.Page().TopMargin = 4.8;
    rep.Page().BottomMargin = 11.7;
    rep.Page().Columns = 3;
    auto *detail = new TQRBand(&rep, TBandType::rbDetail);
    detail->SetHeight(25.4);
    auto *name = new TQRDBText(detail);
    name->SetDataSet(data.get());
    name->SetDataField(QStringLiteral("CLIENTE"));
    name->SetBounds(5.3, 4.2, 50, 4);

    ASSERT_EQ(rep.Prepare(), 2); // ten rows of three columns per sheet
    const double columnWidth = (215.9 - 12.7 - 4.8) / 3;
    auto place = [&](const QString &text) -> std::pair<int, QPointF> {
        const auto &report = *rep.Prepared();
        for (int p = 0; p < report.PageCount(); ++p)
            for (const TQRPageItem &item : report.Pages[size_t(p)].Items)
                if (item.Text == text)
                    return {p, item.Rect.topLeft()};
        return {-1, {}};
    };
    struct Expect {
        QString label;
        int page, column, row;
    };
    for (const Expect &e : {Expect{QStringLiteral("L1"), 0, 0, 0}, Expect{QStringLiteral("L10"), 0, 0, 9},
                            Expect{QStringLiteral("L11"), 0, 1, 0}, Expect{QStringLiteral("L30"), 0, 2, 9},
                            Expect{QStringLiteral("L31"), 1, 0, 0}}) {
        const auto [page, at] = place(e.label);
        SCOPED_TRACE(e.label.toStdString());
        EXPECT_EQ(page, e.page);
        EXPECT_NEAR(at.x(), 12.7 + e.column * columnWidth + 5.3, 0.01);
        EXPECT_NEAR(at.y(), 4.8 + e.row * 25.4 + 4.2, 0.01);
    }
}

TEST(GraphicReport, StretchingMemoPushesTheNextBandAndForceNewPageBreaks)
{
    auto data = test::MakeSales({{QStringLiteral("1"), QStringLiteral("palavra palavra palavra palavra palavra"), 0},
                                 {QStringLiteral("2"), QStringLiteral("curto"), 0}});
    TQuickRep rep;
    rep.SetDataSet(data.get());
    auto *detail = new TQRBand(&rep, TBandType::rbDetail);
    detail->SetHeight(6);
    auto *memo = new TQRDBText(detail);
    memo->SetDataSet(data.get());
    memo->SetDataField(QStringLiteral("ITEM"));
    // 20 mm holds one or two words a line, whatever the installed fonts.
    memo->SetBounds(0, 1, 20, 5);
    memo->SetWordWrap(true);
    memo->SetAutoStretch(true);

    ASSERT_EQ(rep.Prepare(), 1);
    const auto &items = rep.Prepared()->Pages[0].Items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_GT(items[0].Rect.height(), 10.0); // five words in 20 mm take several lines
    EXPECT_NEAR(items[1].Rect.top(), 10 + 1 + items[0].Rect.height() + 1, 0.01);

    detail->SetForceNewPage(true);
    ASSERT_EQ(rep.Prepare(), 2);
    EXPECT_EQ(rep.Prepared()->PageTexts(1), QStringList{QStringLiteral("curto")});
}

// A wrapping text with a word wider than its box (an e-mail, a file's name) breaks that word
// inside the box and its band grows to hold the lines; words that fit go whole to their lines.
TEST(GraphicReport, WrappedWordWiderThanItsBoxBreaksInsideTheBox)
{
    const QString email = QStringLiteral("maria.brás@escritóriomagalhães.com"); // the field holds 40
    const QString sentence = QStringLiteral("palavra palavra palavra");
    auto data = test::MakeSales({{QStringLiteral("1"), email + QStringLiteral(" curto"), 0},
                                 {QStringLiteral("2"), sentence, 0}});
    TQuickRep rep;
    rep.SetDataSet(data.get());
    auto *detail = new TQRBand(&rep, TBandType::rbDetail);
    detail->SetHeight(6);
    auto *text = new TQRDBText(detail);
    text->SetDataSet(data.get());
    text->SetDataField(QStringLiteral("ITEM"));
    text->SetBounds(0, 1, 20, 5);
    text->SetWordWrap(true);
    text->SetAutoStretch(true);

    ASSERT_EQ(rep.Prepare(), 1);
    const auto &items = rep.Prepared()->Pages[0].Items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_GT(items[0].Text.count(QLatin1Char('\n')), 1);
    EXPECT_EQ(QString(items[0].Text).remove(QLatin1Char('\n')).remove(QLatin1Char(' ')), email + QStringLiteral("curto"));
    for (const QString &piece : items[0].Text.split(QRegularExpression(QStringLiteral("\\s"))))
        EXPECT_LE(MeasureText(items[0].Font, piece, 20, false).width(), 20.0) << piece.toStdString();
    EXPECT_LE(MeasureText(items[0].Font, items[0].Text, 20, true).height(), items[0].Rect.height() + 0.01);
    EXPECT_EQ(items[1].Text, QString(sentence).replace(QLatin1Char(' '), QLatin1Char('\n')));
}

// A text is laid out in lines no wider than its box, each line break written in: at a blank (the
// blank replaced) or inside a word wider than what is left of its line, after the strongest
// separator that rest holds (between a log's entries, then inside a value, then after a name's
// colon), never inside a value's letters while the line holds a separator; a label's colon
// never ends a line while its value follows ("CEL:(091)..." over a line's end); and a word that
// must break begins on the line before where that line has room for a piece of it (a 128-character
// e-mail takes two lines at a page's width).
TEST(GraphicReport, LinesBreakAtBlanksAndSeparatorsAndKeepLabelsWithTheirValues)
{
    const QString separators = QStringLiteral("|;,:>=)]@./\\-_&?+");
    const QString email = QStringLiteral("maria.conceição.brás.ribeiro@escritóriomagalhães.com.br");
    const QString fullEmail = (email + QLatin1Char(' ') + email + QLatin1Char(' ') + email).left(128);
    const QFont arial9(QStringLiteral("Arial"), 9), arial8(QStringLiteral("Arial"), 8), arial10(QStringLiteral("Arial"), 10);
    const struct {
        const char *name;
        QFont font;
        QString text;
        double width;
        int mostLines; // 0: as many as the pieces need
    } cases[] = {
        {"a log's entries", arial9,
         QStringLiteral("Registro Inserido|Nome:>>MARIA CONCEIÇÃO|Telefone1:>>32325555|Telefone2:>>32325555|"
                        "Celular:>>991234567|E-mail:>>marcia@exemplo.com.br|Cidade:>>BELÉM."),
         76, 0},
        {"an e-mail", arial9, QStringLiteral("administração.financeiro.conceição@sorrisosaudável.com.br"), 30, 0},
        {"a path", arial9, QStringLiteral("/home/escritório/Documentos/Contratos/Alterações/contrato_social.pdf"), 40, 0},
        {"digits", arial9, QString(40, u'9'), 30, 0},
        {"a full-length e-mail", arial10, fullEmail, 66, 0},
        {"the same at the page's width", arial10, fullEmail, 190, 2},
        {"telephones", arial8,
         QStringLiteral("TEL1:(091)98123-4567 9      CEL:(091)98123-4567 9\nTEL2:(091)98123-4567 9"), 46, 3},
        {"telephones, narrower", arial8,
         QStringLiteral("TEL1:(091)98123-4567      CEL:(091)98123-4567\nTEL2:(091)98123-4567"), 30, 3},
        {"an e-mail after its label", arial8, QStringLiteral("EMAIL: ") + fullEmail, 94, 3},
        {"a name after its label", arial8,
         QStringLiteral("NOME: JOSÉ ANTÔNIO GONÇALVES DE MAGALHÃES\nRG: Conceiçãoã"), 46, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString broken = BreakLines(c.font, c.text, c.width);
        // The text itself: each break the text's own, a blank it replaced or written inside a word.
        enum class Break { Own, Blank, InsideWord };
        QList<Break> breaks;
        qsizetype at = 0;
        for (const QChar ch : broken) {
            if (ch == QLatin1Char('\n') && !(at < c.text.size() && c.text.at(at) == QLatin1Char('\n'))) {
                const bool blank = at < c.text.size() && c.text.at(at) == QLatin1Char(' ');
                breaks << (blank ? Break::Blank : Break::InsideWord);
                while (at < c.text.size() && c.text.at(at) == QLatin1Char(' '))
                    ++at;
                continue;
            }
            if (ch == QLatin1Char('\n'))
                breaks << Break::Own;
            ASSERT_LT(at, c.text.size());
            EXPECT_EQ(ch, c.text.at(at++));
        }
        EXPECT_EQ(at, c.text.size());
        const QStringList lines = broken.split(QLatin1Char('\n'));
        if (c.mostLines > 0) {
            EXPECT_LE(lines.size(), c.mostLines) << broken.toStdString();
        }
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString &line = lines[i];
            EXPECT_LE(MeasureText(c.font, line, c.width, false).width(), c.width) << line.toStdString();
            if (i + 1 == lines.size())
                continue;
            EXPECT_FALSE(line.endsWith(QLatin1Char(':'))) << "a label parted from its value: " << line.toStdString();
            const QString word = line.section(QLatin1Char(' '), -1);
            if (breaks[i] == Break::InsideWord &&
                std::any_of(word.begin(), word.end(), [&](QChar ch) { return separators.contains(ch); })) {
                EXPECT_TRUE(separators.contains(word.back())) << "breaks inside \"" << word.toStdString() << "\"";
            }
        }
    }
}

// A line of words ends where the page's own shaping would end it: the line as shaped fits its
// width and its next word would not, in a font whose shaping goes by pairs of letters (kerning) and
// in fonts with ligatures of three ("ffi", "ffl"), where a line's width is not its pairs' sum. The
// texts are an office's entries: words with those letters, codes and amounts that change, at the
// widths of the log's columns and some between.
TEST(GraphicReport, EachLineEndsWhereShapingWouldEndItInFontsWithOrWithoutLigatures)
{
    const QStringList words = QStringLiteral(
        "ofício afirmação eficiente suficiente diferença afluxo officina affluent difficult suffix "
        "AVAL Tráfego TOYOTA Wagner Você LTDA. CNPJ:12.345.678/0001-90 R$ 1.234,56 -> R$ 9.876,54 "
        "Registro Inserido|Nome:>>MARIA fff ffi ffl Effie Jeffrey cliente Ávila Yasmin")
                                  .split(QLatin1Char(' '));
    std::mt19937 random(85);
    QStringList texts;
    for (int t = 0; t < 40; ++t) {
        QString text;
        for (int w = 0; w < 60; ++w) {
            text += words[int(random() % words.size())];
            if (random() % 5 == 0)
                text += QString::number(random() % 100000);
            text += QLatin1Char(' ');
        }
        texts << text.trimmed();
    }
    for (const QString &family : {QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"), QStringLiteral("C059")}) {
        for (const bool bold : {false, true}) {
            QFont font(family, 9);
            font.setBold(bold);
            QFont device(font);
            device.setPixelSize(int(std::lround(9 * 25.4 / 72.0 * 100)));
            const QFontMetricsF metrics(device);
            SCOPED_TRACE((family + (bold ? QStringLiteral(" bold") : QString())).toStdString());
            int misplaced = 0;
            for (const double width : {50.0, 61.3, 76.0, 89.7, 108.0}) {
                for (const QString &text : texts) {
                    const QStringList lines = BreakLines(font, text, width).split(QLatin1Char('\n'));
                    for (qsizetype i = 0; i < lines.size(); ++i) {
                        const double shaped = metrics.horizontalAdvance(lines[i]);
                        const bool tooWide = shaped > width * 100;
                        const bool nextFitted =
                            i + 1 < lines.size() &&
                            metrics.horizontalAdvance(lines[i] + QLatin1Char(' ') + lines[i + 1].section(QLatin1Char(' '), 0, 0)) <=
                                width * 100;
                        if ((tooWide || nextFitted) && ++misplaced <= 3)
                            ADD_FAILURE() << "at " << width << " mm, " << (tooWide ? "wider than the line: " : "its next word fitted: ")
                                          << lines[i].toStdString();
                    }
                }
            }
            EXPECT_EQ(misplaced, 0);
        }
    }
}

// A word without a blank or a separator (a log's hash, digits pasted whole) is broken in its
// letters in time that grows with its length, not with its square: four times the word, about four
// times the work (measured on the thread's processor time, so a busy machine does not count; the
// square would be sixteen), and every line of it fits the box.
TEST(GraphicReport, BreakingALongWordTakesTimeInProportionToIt)
{
    const QFont font(QStringLiteral("Arial"), 9);
    const auto word = [](qsizetype size) {
        QString text;
        for (qsizetype i = 0; i < size; ++i)
            text += QChar(u'a' + char16_t(i * 7 % 26));
        return text;
    };
    const auto threadSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    // The least of three runs: a run the scheduler interrupted is not the measure.
    const auto seconds = [&](const QString &text) {
        double least = 1e9;
        for (int run = 0; run < 3; ++run) {
            const double start = threadSeconds();
            const QString broken = BreakLines(font, text, 70);
            least = std::min(least, threadSeconds() - start);
            EXPECT_EQ(QString(broken).remove(QLatin1Char('\n')), text);
        }
        return least;
    };
    const QString longWord = word(32000);
    const double shortTime = seconds(word(8000));
    const double longTime = seconds(longWord);
    EXPECT_LT(longTime, 8 * shortTime + 0.02) << shortTime << " s for 8,000 characters, " << longTime << " s for 32,000";
    const QStringList lines = BreakLines(font, longWord, 70).split(QLatin1Char('\n'));
    EXPECT_GT(lines.size(), 100);
    for (const QString &line : lines)
        ASSERT_LE(MeasureText(font, line, 70, false).width(), 70.0) << line.toStdString();
}

// A row whose texts are taller than a page (a log's text of 2,048 characters in a narrow column,
// a note beside it) starts where the row before it ends and goes on over the next pages, cut
// between its lines: no line is lost, doubled or printed over the page footer or below the page's
// printable area, a label that cannot be cut goes whole to the part where it starts, and the row
// after it follows its last line. Each case as the layout places it and as the PDF draws it.
TEST(GraphicReport, ABandTallerThanAPageGoesOnOverTheNextPages)
{
    QString words;
    for (int i = 0; words.size() < 2048; ++i)
        words += QStringLiteral("Alteração nº %1 do endereço de cobrança|").arg(i);
    const QString log = words.left(2048);
    const struct {
        const char *name;
        QString log, note;
        double logWidth;
        int leastPages;
    } cases[] = {
        {"a log's text over two pages", log, QStringLiteral("nota curta"), 40, 2},
        {"over four pages, a note beside it", log + log, log.left(900), 22, 4},
        {"a text of one unbroken word", QString(6000, u'9'), QString(), 30, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TOrvMemoryData data;
        data.FieldDefs().Add(QStringLiteral("USUARIO"), ftString, 20);
        data.FieldDefs().Add(QStringLiteral("LOG"), ftString, 20000);
        data.FieldDefs().Add(QStringLiteral("NOTA"), ftString, 2000);
        data.Open();
        for (const auto &[user, text, note] : {std::tuple{QStringLiteral("antes"), QStringLiteral("curto"), QString()},
                                              std::tuple{QStringLiteral("longo"), c.log, c.note},
                                              std::tuple{QStringLiteral("depois"), QStringLiteral("fim"), QString()}}) {
            data.Append();
            data.FieldByName(QStringLiteral("USUARIO"))->SetAsString(user);
            data.FieldByName(QStringLiteral("LOG"))->SetAsString(text);
            data.FieldByName(QStringLiteral("NOTA"))->SetAsString(note);
            data.Post();
        }
        data.First();
        TQuickRep rep;
        rep.SetDataSet(&data);
        auto *header = new TQRBand(&rep, TBandType::rbPageHeader);
        header->SetHeight(12);
        auto *title = new TQRLabel(header);
        title->SetCaption(QStringLiteral("LOG USUÁRIOS"));
        auto *detail = new TQRBand(&rep, TBandType::rbDetail);
        detail->SetHeight(5);
        auto *user = new TQRDBText(detail);
        user->SetDataSet(&data);
        user->SetDataField(QStringLiteral("USUARIO"));
        user->SetBounds(0, 0, 20, 5);
        user->SetAutoSize(false);
        const auto memo = [&](const QString &field, double left, double width) {
            auto *text = new TQRDBText(detail);
            text->SetDataSet(&data);
            text->SetDataField(field);
            text->SetBounds(left, 0, width, 5);
            text->SetAutoSize(false);
            text->SetWordWrap(true);
            text->SetAutoStretch(true);
        };
        memo(QStringLiteral("LOG"), 25, c.logWidth);
        memo(QStringLiteral("NOTA"), 30 + c.logWidth, 60);
        auto *footer = new TQRBand(&rep, TBandType::rbPageFooter);
        footer->SetHeight(10);
        auto *page = new TQRSysData(footer);
        page->SetText(QStringLiteral("Página "));
        page->SetBounds(0, 0, 40, 4);
        page->SetAutoSize(false);
        // The office's address in the footer takes two lines: the footer grows up the page.
        auto *address = new TQRLabel(footer);
        address->SetCaption(QString(QStringLiteral("Avenida das Américas, 9999 - Jardim São João - ")).repeated(4));
        address->SetBounds(45, 2, 145, 4);
        address->SetAutoSize(false);
        address->SetWordWrap(true);
        address->SetAutoStretch(true);

        const int pages = rep.Prepare();
        ASSERT_GE(pages, c.leastPages);
        const TQRPreparedReport &prepared = *rep.Prepared();
        QString logLines, noteLines;
        int longRowPage = -1, lastRowPage = -1;
        double firstRowBottom = 0, longRowTop = 0;
        for (int p = 0; p < pages; ++p) {
            double longBottom = 0;
            // The footer's top: where its page number prints.
            double footerTop = 0;
            for (const TQRPageItem &item : prepared.Pages[size_t(p)].Items)
                if (item.Kind == TQRPageItem::TKind::Text && item.Text.startsWith(QStringLiteral("Página ")))
                    footerTop = item.Rect.top();
            ASSERT_GT(footerTop, 0);
            EXPECT_LT(footerTop, prepared.PaperSizeMm().height() - 10 - 10) << "the footer grew for its address";
            for (const TQRPageItem &item : prepared.Pages[size_t(p)].Items) {
                if (item.Kind != TQRPageItem::TKind::Text)
                    continue;
                if (item.Text.startsWith(QStringLiteral("Página ")) || item.Text.startsWith(QStringLiteral("Avenida")))
                    continue;
                EXPECT_LE(item.Rect.bottom(), footerTop + 0.01) << "page " << p + 1 << ": " << item.Text.left(30).toStdString();
                if (item.Text == u"antes")
                    firstRowBottom = item.Rect.bottom();
                if (item.Text == u"longo") {
                    longRowPage = p;
                    longRowTop = item.Rect.top();
                }
                // The band's own positions, from the page's left margin.
                const double left = item.Rect.left() - 10;
                if (left > 24 && left < 26 && item.Text != u"curto" && item.Text != u"fim") {
                    logLines += (logLines.isEmpty() ? QString() : QStringLiteral("\n")) + item.Text;
                    longBottom = std::max(longBottom, item.Rect.bottom());
                } else if (left > 26 + c.logWidth && !item.Text.isEmpty()) {
                    noteLines += (noteLines.isEmpty() ? QString() : QStringLiteral("\n")) + item.Text;
                    longBottom = std::max(longBottom, item.Rect.bottom());
                }
                if (item.Text == u"depois") {
                    lastRowPage = p;
                    EXPECT_NEAR(item.Rect.top(), longBottom, 0.01) << "the next row follows the long one's last line";
                }
            }
        }
        // The long row starts on the first page, right under the row before it, and each of its
        // texts prints whole over the pages, line after line.
        EXPECT_EQ(longRowPage, 0);
        EXPECT_NEAR(longRowTop, firstRowBottom, 0.01);
        EXPECT_EQ(lastRowPage, pages - 1);
        EXPECT_EQ(logLines, BreakLines(QFont(QStringLiteral("Arial"), 10), c.log, c.logWidth));
        EXPECT_EQ(noteLines, BreakLines(QFont(QStringLiteral("Arial"), 10), c.note, 60));
        test::TempDir dir;
        EXPECT_EQ((test::PrintedTextFaults(prepared) + test::DrawnTextFaults(prepared, dir.File(QStringLiteral("log.pdf"))))
                      .join(QLatin1Char('\n'))
                      .toStdString(),
                  "");
    }
}

// A group's header, with its child bands (an e-mail's line, the columns' titles), goes with the
// first row under it: no page ends with a header whose row starts on the next, and no header is
// split from its children. An office's day, twenty users' entries of 200 to 2,048 characters
// interleaved at random, so that a user's group starts at nearly every row and at every height of
// a page; entries taller than a page; and two levels of groups (the day's and the user's).
TEST(GraphicReport, AGroupsHeaderGoesWithItsFirstRow)
{
    const struct {
        const char *name;
        int rows;
        double logWidth;
        int shortest, longest;
        int rowsPerDay; // 0: no day's group
    } cases[] = {
        {"an office's day", 160, 76, 200, 2048, 0},
        {"entries taller than a page", 12, 20, 1500, 2048, 0},
        {"the day's and the user's headers", 160, 76, 200, 2048, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(20301);
        TOrvMemoryData data;
        data.FieldDefs().Add(QStringLiteral("DIA"), ftString, 10);
        data.FieldDefs().Add(QStringLiteral("USUARIO"), ftString, 20);
        data.FieldDefs().Add(QStringLiteral("REGISTRO"), ftString, 20);
        data.FieldDefs().Add(QStringLiteral("LOG"), ftString, 2048);
        data.Open();
        for (int row = 0; row < c.rows; ++row) {
            const int length = c.shortest + int(random() % unsigned(c.longest - c.shortest + 1));
            QString log;
            while (log.size() < length)
                log += QStringLiteral("CLIENTE: %1 VALOR: %2,%3 > %4,%5|")
                           .arg(random() % 90000)
                           .arg(random() % 99999)
                           .arg(random() % 100, 2, 10, QLatin1Char('0'))
                           .arg(random() % 99999)
                           .arg(random() % 100, 2, 10, QLatin1Char('0'));
            data.Append();
            data.FieldByName(QStringLiteral("DIA"))->SetAsString(
                QStringLiteral("%1/06/2030").arg(c.rowsPerDay ? 1 + row / c.rowsPerDay : 9, 2, 10, QLatin1Char('0')));
            data.FieldByName(QStringLiteral("USUARIO"))->SetAsString(QStringLiteral("USUARIO%1").arg(random() % 20));
            data.FieldByName(QStringLiteral("REGISTRO"))->SetAsString(QString::number(row + 1));
            data.FieldByName(QStringLiteral("LOG"))->SetAsString(log.left(length));
            data.Post();
        }
        data.First();
        TQuickRep rep;
        rep.SetDataSet(&data);
        const auto text = [&](TReportBand *band, const QString &field, const QString &prefix, double left, double width) {
            auto *t = new TQRDBText(band);
            t->SetDataSet(&data);
            t->SetDataField(field);
            t->SetBounds(left, 0, width, 5);
            t->SetAutoSize(false);
            t->OnPrint = [prefix](TQRCustomLabel *, QString &value) { value = prefix + value; };
            return t;
        };
        auto *pageHeader = new TQRBand(&rep, TBandType::rbPageHeader);
        pageHeader->SetHeight(16);
        SalesReport::Label(pageHeader, QStringLiteral("LOG USUÁRIOS"), 0, 0);
        if (c.rowsPerDay) {
            auto *day = new TQRGroup(&rep);
            day->SetExpression(QStringLiteral("DIA"));
            day->SetHeight(6);
            text(day, QStringLiteral("DIA"), QStringLiteral("Dia: "), 0, 60);
        }
        auto *user = new TQRGroup(&rep);
        user->SetExpression(QStringLiteral("USUARIO"));
        user->SetHeight(6);
        text(user, QStringLiteral("USUARIO"), QStringLiteral("Usuário: "), 0, 100);
        auto *email = new TReportChildBand(user);
        email->SetHeight(6);
        text(email, QStringLiteral("USUARIO"), QStringLiteral("E-mail: "), 0, 190);
        auto *titles = new TReportChildBand(email);
        titles->SetHeight(6);
        SalesReport::Label(titles, QStringLiteral("Tela ou Rotina"), 0, 0);
        auto *detail = new TQRBand(&rep, TBandType::rbDetail);
        detail->SetHeight(5);
        text(detail, QStringLiteral("REGISTRO"), QStringLiteral("Registro "), 170, 20);
        auto *log = text(detail, QStringLiteral("LOG"), QString(), 52, c.logWidth);
        log->SetWordWrap(true);
        log->SetAutoStretch(true);
        auto *pageFooter = new TQRBand(&rep, TBandType::rbPageFooter);
        pageFooter->SetHeight(8);
        auto *page = new TQRSysData(pageFooter);
        page->SetText(QStringLiteral("Página "));
        page->SetBounds(150, 2, 30, 5);

        const int pages = rep.Prepare();
        ASSERT_GT(pages, 2);
        // Each page's headers and rows in the order they print: D the day's header, U the user's,
        // E his e-mail, T the titles, R a row's first line.
        const std::pair<const char *, char> kinds[] = {
            {"Dia: ", 'D'}, {"Usuário: ", 'U'}, {"E-mail: ", 'E'}, {"Tela ou Rotina", 'T'}, {"Registro ", 'R'}};
        int rowsPrinted = 0;
        QStringList faults;
        for (int p = 0; p < pages; ++p) {
            std::vector<std::pair<double, char>> marks;
            for (const TQRPageItem &item : rep.Prepared()->Pages[size_t(p)].Items)
                for (const auto &[prefix, kind] : kinds)
                    if (item.Kind == TQRPageItem::TKind::Text && item.Text.startsWith(QString::fromUtf8(prefix)))
                        marks.emplace_back(item.Rect.top(), kind);
            std::stable_sort(marks.begin(), marks.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
            QString sequence;
            for (const auto &mark : marks)
                sequence += QLatin1Char(mark.second);
            rowsPrinted += int(sequence.count(QLatin1Char('R')));
            // A day's header is followed by a user's; a user's header by his e-mail, the titles
            // and his first row, all on the page.
            static const QRegularExpression broken(QStringLiteral("D(?!U)|U(?!ETR)|E(?!TR)|T(?!R)"));
            if (broken.match(sequence).hasMatch())
                faults << QStringLiteral("page %1 of %2: %3").arg(p + 1).arg(pages).arg(sequence);
        }
        EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(rowsPrinted, c.rows);
    }
}

// A wrapped text measures as the page lays it out, whether it takes one line or several, at a
// width that it just fits, that it just misses and far wider: the measure that skips the layout
// for texts that surely fit never says one line where the page needs two.
TEST(GraphicReport, AWrappedTextMeasuresAsThePageLaysItOut)
{
    const QFont fonts[] = {QFont(QStringLiteral("Arial"), 9), QFont(QStringLiteral("Arial"), 8, QFont::Bold)};
    const QString texts[] = {
        QStringLiteral("Alteração do endereço de cobrança 99999"),
        QStringLiteral("CONFECÇÕES AÇAÍ & PÃO DE QUEIJO SÃO JOÃO LTDA - ME"),
        QStringLiteral("WWWWWWWWWW MMMMMMMMMM"),
        QStringLiteral("iiiiiiiiiiiiiiiiiiii lllllllll"),
        QStringLiteral("AV. BRIGADEIRO FARIA LIMA, 1234 CONJ. 56"),
        QStringLiteral("Primeira linha\nsegunda linha"),
    };
    for (const QFont &font : fonts) {
        for (const QString &text : texts) {
            SCOPED_TRACE(text.toStdString());
            const double natural = MeasureText(font, text, 0, false).width();
            for (const double width : {natural * 0.97, natural * 1.001, natural * 1.03, natural * 3}) {
                // the page's own layout of the text, in the units the page draws in
                QFont device(font);
                device.setPixelSize(std::max(1, int(std::lround(font.pointSizeF() * 25.4 / 72.0 * 100))));
                const QFontMetricsF metrics(device);
                const QRectF laid = metrics.boundingRect(QRectF(0, 0, width * 100, 1e9),
                                                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
                EXPECT_DOUBLE_EQ(MeasureText(font, text, width, true).height(),
                                 std::max(laid.height(), metrics.height()) / 100)
                    << "at " << width << " mm";
            }
        }
    }
}

// A text laid out in lines (BreakLines) is as high as the page lays it out, though its height is
// counted from its lines rather than laid out again: a log's entry of 2,048 characters in a column,
// a screen's title of 255, an e-mail at a page's width, paragraphs with an empty one between them,
// in regular and bold, and a text with a character the font lacks (measured as the page does).
TEST(GraphicReport, ATextBrokenInLinesIsAsHighAsThePageLaysItOut)
{
    const QString entry = QStringLiteral("|ENDERECO: Rua São João da Conceição, 1234 > Avenida Brigadeiro Faria Lima, 4321 ");
    QString log = QStringLiteral("Alteração do endereço de cobrança 99999");
    while (log.size() < 2048)
        log += entry;
    log.truncate(2048);
    const QString title = QStringLiteral("Cadastro de Clientes e-Protocolos e Impostos dos Clientes ").repeated(5).left(255);
    const QFont fonts[] = {QFont(QStringLiteral("Arial"), 10), QFont(QStringLiteral("Arial"), 9, QFont::Bold)};
    const struct {
        QString text;
        double width;
    } cases[] = {
        {log, 76},
        {title, 50},
        {QStringLiteral("maria.conceição.brás.ribeiro@escritóriomagalhães.com.br").repeated(3).left(128), 190},
        {QStringLiteral("Primeira linha\n\nterceira linha, depois de uma vazia, bem mais longa que a coluna"), 30},
        {QStringLiteral("Conexão com o servidor Ω encerrada pelo portal durante o envio do arquivo"), 30},
        {QStringLiteral("Uma linha"), 60},
    };
    for (const QFont &font : fonts) {
        QFont device(font);
        device.setPixelSize(std::max(1, int(std::lround(font.pointSizeF() * 25.4 / 72.0 * 100))));
        const QFontMetricsF metrics(device);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.text.left(40).toStdString());
            const QString broken = BreakLines(font, c.text, c.width);
            const QRectF laid = metrics.boundingRect(QRectF(0, 0, c.width * 100, 1e9),
                                                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, broken);
            EXPECT_NEAR(BrokenTextHeight(font, broken, c.width), std::max(laid.height(), metrics.height()) / 100, 1e-6);
        }
    }
}

// Drawing a page records each text with its box and where its lines went on the device: a code
// of twenty digits in a box narrower than its digits is cut, in a box as wide it is whole; a label
// printing whole past its box, and a text wrapping inside its box, are not cut.
TEST(GraphicReport, DrawingRecordsEachTextWithItsBoxAndWhetherTheBoxCutsIt)
{
    const QString code(20, u'9');
    const struct {
        const char *name;
        double width;
        bool autoSize, wrap, cut;
    } cases[] = {
        {"narrow code", 32, false, false, true},
        {"wide code", 40, false, false, false},
        {"label past its box", 32, true, false, false},
        {"wrapped", 20, false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TQuickRep rep;
        auto *band = new TQRBand(&rep, TBandType::rbTitle);
        band->SetHeight(6);
        auto *label = new TQRLabel(band);
        label->SetFont(QFont(QStringLiteral("Arial"), 9));
        label->SetCaption(c.wrap ? code + QStringLiteral(" ") + code : code);
        label->SetBounds(0, 0, c.width, 5);
        label->SetAutoSize(c.autoSize);
        label->SetWordWrap(c.wrap);
        label->SetAutoStretch(c.wrap);
        ASSERT_EQ(rep.Prepare(), 1);
        std::vector<TQRDrawnText> drawn;
        const TDrawnTextRecorder previous =
            SetDrawnTextRecorder([&drawn](const TQRDrawnText &text) { drawn.push_back(text); });
        test::TempDir dir;
        ASSERT_TRUE(ExportPreparedToPdf(*rep.Prepared(), dir.File(QStringLiteral("codigo.pdf"))));
        SetDrawnTextRecorder(previous);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(QString(drawn[0].Text).remove(QLatin1Char('\n')).remove(QLatin1Char(' ')),
                  QString(c.wrap ? 40 : 20, u'9'));
        EXPECT_NEAR(drawn[0].Box.left(), rep.Page().LeftMargin, 0.01);
        EXPECT_NEAR(drawn[0].Box.width(), c.width, 0.01);
        EXPECT_EQ(drawn[0].Clipped, c.cut);
        EXPECT_EQ(drawn[0].Lines.width() > c.width, c.cut || c.autoSize);
    }
}

// A page keeps its items packed: every value of every kind of item reads back as it was given,
// a text's letters beyond Latin-1 included, after its text is changed too; and a page of long
// texts holds about a byte a letter.
TEST(GraphicReport, APageGivesBackEachItemAsItWasGiven)
{
    QFont bold(QStringLiteral("Arial"), 9);
    bold.setBold(true);
    QImage picture(4, 3, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const auto text = [](const QString &t, QRectF box) {
        TQRPageItem item;
        item.Rect = box;
        item.Text = t;
        return item;
    };
    std::vector<TQRPageItem> given;
    given.push_back(text(QStringLiteral("Razão Social: AÇÚCAR & CIA"), {10.25, 20.125, 60.5, 4.75}));
    given.push_back(text(QStringLiteral("Valor – € 1.234,56 Ω"), {100, 20, 30, 5})); // beyond Latin-1
    given.push_back(text(QString(), {0, 0, 0, 0}));                                    // no text, no box
    given.push_back(text(QLatin1String(""), {3, 4, 0, 0}));                            // a box with no size
    {
        TQRPageItem item = text(QStringLiteral("Total"), {1e-7, 297.0000001, 190.333333333, 1});
        item.Font = bold;
        item.Color = QColor(10, 20, 30, 40);
        item.Flags = Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap;
        item.BrushColor = Qt::yellow;
        given.push_back(item);
    }
    {
        TQRPageItem item;
        item.Kind = TQRPageItem::TKind::Line;
        item.Line = QLineF(5, 14, 195, 14);
        item.PenColor = Qt::blue;
        item.PenWidth = 0.5;
        given.push_back(item);
    }
    {
        TQRPageItem item;
        item.Kind = TQRPageItem::TKind::Line;
        item.Line = QLineF(7, 7, 7, 7); // a point
        given.push_back(item);
    }
    for (const TQRPageItem::TKind kind : {TQRPageItem::TKind::Rectangle, TQRPageItem::TKind::Ellipse}) {
        TQRPageItem item;
        item.Kind = kind;
        item.Rect = QRectF(20, 30, 40, 10);
        item.PenWidth = 0;
        item.BrushColor = QColor(200, 200, 200);
        given.push_back(item);
    }
    {
        TQRPageItem item; // a box and a line at once
        item.Kind = TQRPageItem::TKind::Line;
        item.Rect = QRectF(1, 2, 3, 4);
        item.Line = QLineF(5, 6, 7, 8);
        given.push_back(item);
    }
    for (const bool stretch : {false, true}) {
        TQRPageItem item;
        item.Kind = TQRPageItem::TKind::Image;
        item.Rect = QRectF(10, 10, 30, 20);
        item.Image = picture;
        item.Stretch = stretch;
        item.Center = !stretch;
        given.push_back(item);
    }
    TQRPreparedPage page;
    for (const TQRPageItem &item : given)
        page.Items.push_back(item);
    ASSERT_EQ(page.Items.size(), given.size());
    size_t i = 0;
    for (const TQRPageItem &kept : page.Items) {
        EXPECT_TRUE(kept == given[i]) << "item " << i << ": given " << test::Described(given[i]).toStdString()
                                      << "\n  kept " << test::Described(kept).toStdString();
        EXPECT_EQ(page.Items.KindAt(i), given[i].Kind) << i;
        ++i;
    }
    // A text changed after the page was laid out (the pages' count), from Latin-1 to wider and back.
    for (const QString &changed : {QStringLiteral("de 12 – fim"), QStringLiteral("de 12"), QString()})
        for (const size_t at : {size_t(0), size_t(1), size_t(9)}) {
            page.Items.SetText(at, changed);
            given[at].Text = changed;
            EXPECT_EQ(page.Items[at].Text, changed) << at;
            EXPECT_TRUE(page.Items[at] == given[at]) << at;
        }
    page.Items.Squeeze();
    for (size_t k = 0; k < given.size(); ++k)
        EXPECT_TRUE(page.Items[k] == given[k]) << k;

    TQRPreparedPage entries;
    const QString entry = QStringLiteral("CLIENTE: 4711 VALOR: 1.234,56|").repeated(40);
    for (int k = 0; k < 200; ++k)
        entries.Items.push_back(text(entry, {10, 10.0 + k, 150, 1}));
    entries.Items.Squeeze();
    EXPECT_LT(entries.Items.HeldBytes(), size_t(200 * (entry.size() + 64)));
}

// Finished pages are moved into one store of the report, many pages to a block: each item reads
// back as given to the bit of each coordinate, from pages that outgrow a block or the numbers an
// item keeps (more than 65,535 coordinates on a page, a text longer than 65,535 letters), through
// texts changed after keeping, a copy of a page changed apart from it, a kept page given more
// items, and a page that outlives its report.
TEST(GraphicReport, PagesKeptInTheReportsStoreGiveBackEachItemAsItWasGiven)
{
    const auto same = [](const TQRPageItem &a, const TQRPageItem &b) {
        const auto bits = [](const TQRPageItem &i) {
            return std::array<double, 8>{i.Rect.x(), i.Rect.y(), i.Rect.width(), i.Rect.height(),
                                         i.Line.x1(), i.Line.y1(), i.Line.x2(), i.Line.y2()};
        };
        const auto x = bits(a), y = bits(b);
        return a == b && a.Text.isNull() == b.Text.isNull() && std::memcmp(x.data(), y.data(), sizeof x) == 0;
    };
    QImage picture(4, 3, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // Page p's items: texts narrow, wide, null and empty, in two looks, lines and a picture.
    const auto itemsOf = [&](int p, int count, const QString &entry) {
        std::vector<TQRPageItem> items;
        for (int k = 0; k < count; ++k) {
            TQRPageItem item;
            const double y = 10.0 + k * 0.1 + p / 7.0;
            switch (k % 6) {
            case 0: item.Text = entry; break;
            case 1: item.Text = QStringLiteral("Usuário %1 – Ω").arg(p); break;
            case 2: item.Text = QString(); break;
            case 3: item.Text = QLatin1String(""); item.Font.setBold(true); break;
            case 4: item.Kind = TQRPageItem::TKind::Line; item.Line = QLineF(-0.0, y, 190.0 / 3, y); break;
            default: item.Kind = TQRPageItem::TKind::Image; item.Image = picture; break;
            }
            if (item.Kind != TQRPageItem::TKind::Line)
                item.Rect = QRectF(k % 2 ? -0.0 : 0.0, y, 1e-9 * k, 4.2333);
            items.push_back(item);
        }
        return items;
    };
    struct Case {
        const char *what;
        int pages, items, entryLetters;
    };
    for (const Case &c : {Case{"pages of a printout, many to a block, over two blocks", 150, 60, 6'000},
                          Case{"a page larger than a block", 1, 800, 0xFFFF},
                          Case{"a text longer than 65,535 letters", 1, 7, 0x10000 + 3},
                          Case{"more than 65,535 coordinates on a page", 1, 40'000, 3}}) {
        SCOPED_TRACE(c.what);
        auto report = std::make_shared<TQRPreparedReport>();
        std::vector<std::vector<TQRPageItem>> given;
        for (int p = 0; p < c.pages; ++p) {
            given.push_back(itemsOf(p, c.items, QString(c.entryLetters, QChar(u'A' + p % 26))));
            report->Pages.emplace_back();
            for (const TQRPageItem &item : given.back())
                report->Pages.back().Items.push_back(item);
            report->Pages.back().Items.KeepIn(report->Store);
        }
        for (int p = 0; p < c.pages; ++p) {
            const TQRPageItems &items = report->Pages[size_t(p)].Items;
            ASSERT_EQ(items.size(), given[size_t(p)].size()) << p;
            // A kept page holds nothing of its growth: 20 bytes an item, each coordinate once, its
            // letters, and its pictures whole.
            std::set<quint64> coordinates;
            size_t letters = 0, whole = 0;
            for (const TQRPageItem &item : given[size_t(p)]) {
                if (item.Kind == TQRPageItem::TKind::Image) {
                    ++whole;
                    continue;
                }
                const bool line = item.Kind == TQRPageItem::TKind::Line;
                for (const double v : {line ? item.Line.x1() : item.Rect.x(), line ? item.Line.y1() : item.Rect.y(),
                                       line ? item.Line.x2() : item.Rect.width(), line ? item.Line.y2() : item.Rect.height()}) {
                    quint64 bits = 0;
                    std::memcpy(&bits, &v, sizeof bits);
                    coordinates.insert(bits);
                }
                const bool wide = std::any_of(item.Text.cbegin(), item.Text.cend(), [](QChar ch) { return ch.unicode() > 0xFF; });
                letters += size_t(item.Text.size()) * (wide ? 2 : 1);
            }
            if (c.pages > 1) {
                EXPECT_LE(items.HeldBytes(), 20 * items.size() + 8 * coordinates.size() + letters +
                                                 whole * sizeof(TQRPageItem) + 32)
                    << "page " << p;
            }
            for (size_t i = 0; i < items.size(); ++i)
                ASSERT_TRUE(same(items[i], given[size_t(p)][i]))
                    << "page " << p << " item " << i << "\n  given " << test::Described(given[size_t(p)][i]).toStdString()
                    << "\n  kept  " << test::Described(items[i]).toStdString();
        }
    }

    // Texts changed after keeping (the pages' count), on a copy apart from the page it was copied
    // from, and a kept page given one more item.
    auto report = std::make_shared<TQRPreparedReport>();
    std::vector<TQRPageItem> given = itemsOf(1, 12, QStringLiteral("ENTRADA: 4711 VALOR: 1.234,56"));
    report->Pages.emplace_back();
    for (const TQRPageItem &item : given)
        report->Pages.back().Items.push_back(item);
    report->Pages.back().Items.KeepIn(report->Store);
    TQRPreparedPage copy = report->Pages.back();
    const std::vector<TQRPageItem> copied = given;
    TQRPageItems &kept = report->Pages.back().Items;
    for (const QString &changed : {QStringLiteral("de 12 – fim"), QStringLiteral("de 12"), QString()})
        for (const size_t at : {size_t(0), size_t(1), size_t(5)}) {
            kept.SetText(at, changed);
            given[at].Text = changed;
        }
    TQRPageItem more;
    more.Text = QStringLiteral("Página 1 de 12");
    more.Rect = QRectF(150, 285, 40, 4);
    for (const bool more_given : {false, true}) {
        if (more_given) {
            kept.push_back(more);
            given.push_back(more);
            kept.SetText(1, QStringLiteral("mudado depois"));
            given[1].Text = QStringLiteral("mudado depois");
        }
        ASSERT_EQ(kept.size(), given.size());
        for (size_t i = 0; i < given.size(); ++i)
            EXPECT_TRUE(same(kept[i], given[i])) << more_given << " item " << i << ": kept "
                                                 << test::Described(kept[i]).toStdString();
    }
    report.reset();
    ASSERT_EQ(copy.Items.size(), copied.size());
    for (size_t i = 0; i < copied.size(); ++i)
        EXPECT_TRUE(same(copy.Items[i], copied[i])) << "the copy's item " << i << ": "
                                                    << test::Described(copy.Items[i]).toStdString();
}

// Every item a grouped printout gives its pages (texts in their looks, a client's name beyond
// Latin-1, shapes, a picture, frames, the pages' count written in afterwards) reads back as given,
// and draws the same pixels as the item given.
TEST(GraphicReport, AGroupedPrintoutsPagesGiveBackTheItemsTheyWereGiven)
{
    SalesReport report(test::SalesOf({{QStringLiteral("AÇÚCAR – Ω LTDA"), 30}, {QStringLiteral("B"), 40}}));
    auto *box = new TQRShape(report.pageHeader);
    box->SetBounds(150, 0, 40, 12);
    box->SetBrushColor(QColor(230, 230, 230));
    auto *picture = new TQRImage(report.title);
    QImage logo(20, 10, QImage::Format_ARGB32);
    logo.fill(Qt::darkGreen);
    picture->SetPicture(logo);
    picture->SetBounds(150, 0, 20, 10);
    auto *framed = SalesReport::Label(report.title, QStringLiteral("Emitido por Tarvix"), 60, 2);
    framed->Frame().DrawTop = framed->Frame().DrawBottom = framed->Frame().DrawLeft = framed->Frame().DrawRight = true;
    framed->SetTransparent(false);
    framed->SetColor(Qt::cyan);
    framed->SetFontColor(Qt::darkRed);

    std::vector<TQRPageItem> given;
    {
        test::PageItemsGiven recorded;
        ASSERT_EQ(report.rep->Prepare(), 2);
        given = recorded.Items();
    }
    const TQRPreparedReport &prepared = *report.rep->Prepared();
    EXPECT_EQ(test::KeptPagesFaults(prepared, given).join(QLatin1Char('\n')).toStdString(), "");
    for (int p = 0; p < prepared.PageCount(); ++p)
        EXPECT_TRUE(prepared.PageTexts(p).contains(QStringLiteral("de 2"))) << "page " << p + 1;

    // Drawn: each page from what it keeps, and from the items as given.
    const auto draw = [&](const TQRPreparedPage &page) {
        QImage image(420, 594, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        RenderPage(painter, page, 2.0);
        return image;
    };
    size_t next = 0;
    for (int p = 0; p < prepared.PageCount(); ++p) {
        TQRPreparedPage asGiven;
        for (size_t k = 0; k < prepared.Pages[size_t(p)].Items.size(); ++k, ++next) {
            TQRPageItem item = given[next];
            if (const QString kept = prepared.Pages[size_t(p)].Items[k].Text; kept == item.Text + QStringLiteral("2"))
                item.Text = kept;
            asGiven.Items.push_back(item);
        }
        EXPECT_TRUE(draw(prepared.Pages[size_t(p)]) == draw(asGiven)) << "page " << p + 1;
    }
}

TEST(GraphicReport, MistypedFieldRaisesInsteadOfPrintingBlank)
{
    SalesReport report(kTwoClients);
    auto *wrong = new TQRDBText(report.detail);
    wrong->SetDataSet(report.data.get());
    wrong->SetDataField(QStringLiteral("NAO_EXISTE"));
    EXPECT_THROW(report.rep->Prepare(), EDatabaseError);
    EXPECT_THROW(report.groupTotal->SetExpression(QStringLiteral("SUM(")), Exception);
}

TEST(GraphicPrinting, CancelledDialogPrintsNothing)
{
    SalesReport report(kTwoClients);
    int asked = 0;
    DialogAnswer answer([&](QPrinter &, int minPage, int maxPage, QWidget *) {
        ++asked;
        EXPECT_EQ(minPage, 1);
        EXPECT_EQ(maxPage, 2);
        return false;
    });
    EXPECT_FALSE(report.rep->PrinterSetup());
    EXPECT_EQ(asked, 1);
}

TEST(GraphicPrinting, AcceptedDialogPrintsEveryPageOrTheChosenRange)
{
    SalesReport report(kTwoClients);
    test::TempDir dir;
    const QString out = dir.File(QStringLiteral("impressora.pdf"));
    int firstPage = 0;
    DialogAnswer answer([&](QPrinter &printer, int, int, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        if (firstPage > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(firstPage, firstPage);
        }
        return true;
    });
    ASSERT_TRUE(report.rep->PrinterSetup());
    EXPECT_TRUE(report.rep->Print(true));
    EXPECT_EQ(test::PdfPages(out).size(), 2);

    firstPage = 2;
    ASSERT_TRUE(report.rep->PrinterSetup());
    EXPECT_EQ(report.rep->PrinterSettings().FirstPage, 2);
    EXPECT_TRUE(report.rep->Print(false));
    const QStringList pages = test::PdfPages(out);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("B item 13")));
}

TEST(GraphicPrinting, PrinterThatCannotStartIsNotReportedAsPrinted)
{
    SalesReport report(kTwoClients);
    report.rep->Printer()->setOutputFormat(QPrinter::PdfFormat);
    report.rep->Printer()->setOutputFileName(QStringLiteral("/nonexistent-folder/x.pdf"));
    EXPECT_FALSE(report.rep->Print(false));
}

TEST(GraphicPrinting, DuplexOnlyWhereThePrinterHasIt)
{
    TQRPrinterSettings settings;
    settings.Duplex = true;
    settings.ExtendedDuplex = 2;
    QStringList asked;
    bool capable = false;
    const TDuplexCapability old = SetDuplexCapability([&](const QString &name) {
        asked << name;
        return capable;
    });
    EXPECT_EQ(ChosenDuplexMode(settings, QStringLiteral("simplex")), QPrinter::DuplexNone);
    capable = true;
    EXPECT_EQ(ChosenDuplexMode(settings, QStringLiteral("duplex")), QPrinter::DuplexLongSide);
    settings.ExtendedDuplex = 3;
    EXPECT_EQ(ChosenDuplexMode(settings, QStringLiteral("duplex")), QPrinter::DuplexShortSide);
    settings.Duplex = false;
    EXPECT_EQ(ChosenDuplexMode(settings, QStringLiteral("duplex")), QPrinter::DuplexNone);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("simplex"), QStringLiteral("duplex"), QStringLiteral("duplex")}));
    SetDuplexCapability(old);
}

TEST(GraphicPreview, PagesThroughAndSavesAfterTheReportIsGone)
{
    auto report = std::make_unique<SalesReport>(kTwoClients);
    QPointer<TQRPreviewWindow> window = report->rep->Preview();
    ASSERT_TRUE(window);
    report.reset();

    EXPECT_EQ(window->PageCount(), 2);
    EXPECT_EQ(window->StatusText(), QStringLiteral("Página 1 de 2"));
    window->NextPage();
    window->NextPage();
    EXPECT_EQ(window->CurrentPage(), 2);
    EXPECT_EQ(window->StatusText(), QStringLiteral("Página 2 de 2"));
    window->SetZoom(50);
    const QImage image = window->PageImage();
    EXPECT_EQ(image.width(), int(std::ceil(210 * window->logicalDpiX() / 25.4 * 0.5)));
    bool inked = false;
    for (int y = 0; y < image.height() && !inked; y += 2)
        for (int x = 0; x < image.width() && !inked; x += 2)
            inked = image.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(inked);

    test::TempDir dir;
    const QString pdf = dir.File(QStringLiteral("visualizado.pdf"));
    const auto old = TQRPreviewWindow::SetSaveFileNameProvider(
        [](QWidget *, const QString &, const QStringList &, QString *) { return QString(); });
    EXPECT_FALSE(window->SaveToPdf());
    TQRPreviewWindow::SetSaveFileNameProvider([&](QWidget *, const QString &suggested, const QStringList &, QString *) {
        EXPECT_EQ(suggested, QStringLiteral("Vendas.pdf"));
        return pdf;
    });
    EXPECT_TRUE(window->SaveToPdf());
    TQRPreviewWindow::SetSaveFileNameProvider(old);
    EXPECT_EQ(test::PdfPages(pdf).size(), 2);

    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

} // namespace
TEST(GraphicPreview, SavesInTheFormatsTheReportOffers)
{
    SalesReport report(kTwoClients);
    report.rep->SetExportFilters({TQRExportFilter{TQRExportFormat::Text},
                                  TQRExportFilter{TQRExportFormat::Csv, QLatin1Char(';')},
                                  TQRExportFilter{TQRExportFormat::Spreadsheet}, TQRExportFilter{TQRExportFormat::Rtf}});
    QPointer<TQRPreviewWindow> window = report.rep->Preview();
    ASSERT_TRUE(window);
    test::TempDir dir;

    // The dialog offers PDF and the four; a name without extension takes the chosen format's.
    QStringList offered;
    const auto old = TQRPreviewWindow::SetSaveFileNameProvider(
        [&](QWidget *, const QString &suggested, const QStringList &filters, QString *selected) {
            EXPECT_EQ(suggested, QStringLiteral("Vendas.pdf"));
            offered = filters;
            *selected = filters.at(2);
            return dir.File(QStringLiteral("vendas"));
        });
    EXPECT_TRUE(window->SaveReport());
    TQRPreviewWindow::SetSaveFileNameProvider(old);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Arquivo PDF (*.pdf)"), QStringLiteral("Arquivo texto (*.txt)"),
                                    QStringLiteral("Arquivo CSV (*.csv)"), QStringLiteral("Planilha Excel (*.xls)"),
                                    QStringLiteral("Documento RTF (*.rtf)")}));
    QFile csv(dir.File(QStringLiteral("vendas.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(), PreparedToCsv(*report.rep->Prepared(), QLatin1Char(';')));

    // A given name's extension picks the format.
    const QString text = dir.File(QStringLiteral("vendas.TXT"));
    EXPECT_TRUE(window->SaveReport(text));
    QFile saved(text);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString content = FromWin1252(saved.readAll());
    EXPECT_TRUE(content.contains(QStringLiteral("RELATÓRIO DE VENDAS")) && content.contains(QStringLiteral("Total geral:")))
        << content.toStdString();
    EXPECT_EQ(window->StatusText(), QStringLiteral("Arquivo \"%1\" gravado.").arg(text));

    EXPECT_FALSE(window->SaveReport(dir.File(QStringLiteral("nada/vendas.rtf"))));
    EXPECT_TRUE(window->StatusText().startsWith(QStringLiteral("Não foi possível gravar"))) << window->StatusText().toStdString();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The preview by keys alone: every way of asking to save or print, pressed on the window as a
// user does, reaches the save or the printer dialog; Tab reaches the toolbar's buttons.
TEST(GraphicPreview, SavesAndPrintsByKeys)
{
    SalesReport report(kTwoClients);
    QPointer<TQRPreviewWindow> window = report.rep->Preview();
    ASSERT_TRUE(window);
    window->show();
    QApplication::setActiveWindow(window);
    int saves = 0, prints = 0;
    const auto oldSave = TQRPreviewWindow::SetSaveFileNameProvider(
        [&](QWidget *, const QString &, const QStringList &, QString *) {
            ++saves;
            return QString();
        });
    const TPrintDialogHandler oldPrint = SetPrintDialogHandler([&](QPrinter &, int, int, QWidget *) {
        ++prints;
        return false;
    });
    // Tab from the window's first button until the one captioned `caption` has the focus.
    const auto tabTo = [&](const QString &caption) {
        window->activateWindow();
        QWidget *first = window->nextInFocusChain();
        while (first && !(first->focusPolicy() & Qt::TabFocus))
            first = first->nextInFocusChain();
        ASSERT_NE(first, nullptr);
        first->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 20; ++i) {
            auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
            if (button && button->text().remove(QLatin1Char('&')) == caption)
                return;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ADD_FAILURE() << "Tab never reached " << caption.toStdString();
    };
    const struct {
        const char *way;
        std::function<void()> press;
        int saves, prints;
    } ways[] = {
        {"Ctrl+S", [&] { QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier); }, 1, 0},
        {"Tab, Space", [&] { tabTo(QStringLiteral("Salvar...")); QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); }, 1, 0},
        {"Tab, Enter", [&] { tabTo(QStringLiteral("Salvar...")); QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }, 1, 0},
        {"Ctrl+P", [&] { QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier); }, 0, 1},
        {"Tab, Enter on Imprimir", [&] { tabTo(QStringLiteral("Imprimir...")); QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }, 0, 1},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        saves = prints = 0;
        w.press();
        EXPECT_EQ(saves, w.saves);
        EXPECT_EQ(prints, w.prints);
    }
    // The captions' Alt keys press their buttons (the click follows a moment later, as for any
    // button reached by its key).
    for (const auto &[key, caption] : {std::pair{Qt::Key_S, "Salvar..."}, std::pair{Qt::Key_I, "Imprimir..."}}) {
        QAbstractButton *button = nullptr;
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
            if (b->text().remove(QLatin1Char('&')) == QLatin1String(caption))
                button = b;
        ASSERT_NE(button, nullptr) << caption;
        QTest::keyClick(window, key, Qt::AltModifier);
        EXPECT_TRUE(button->isDown()) << caption;
    }
    TQRPreviewWindow::SetSaveFileNameProvider(oldSave);
    SetPrintDialogHandler(oldPrint);
    QTest::keyClick(window, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

} // namespace tarvix
