// The text report: composed pages and their spool bytes (a golden file of Windows-1252
// bytes with the control codes), accent folding, and raw printing through a fake "lp".

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>

#include "platform/report/text/fold_accents.h"
#include "platform/report/text/raw_print.h"
#include "platform/report/text/text_preview.h"
#include "platform/report/text/zreport.h"
#include "support/temp_dir.h"
#include "tests/platform/report/report_test_util.h"

namespace tarvix {
namespace {

// Gives an empty array both for a file that cannot be opened and for an empty one. Tests that need
// the file to be there check for that themselves, as the golden test does, while FakeLp's readers
// turn a missing record into an empty result.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString GoldenPath(const QString &name)
{
    return QStringLiteral(TARVIX_SOURCE_DIR "/tests/platform/report/golden/") + name;
}

// Bytes of a literal, embedded NULs included.
template <size_t N>
QByteArray Bytes(const char (&literal)[N])
{
    // N counts the terminating NUL the compiler adds, so a literal of "fim" plus an explicit NUL
    // has N = 5 and gives 4 bytes. Building from a plain pointer would stop at the first NUL and
    // lose the one under test.
    return QByteArray(literal, qsizetype(N - 1));
}

// Only "matricial" exists, and it is the default.
class TestQueue : public TCupsRawPrintQueue {
public:
    QString DefaultPrinter() const override { return QStringLiteral("matricial"); }
    bool PrinterAvailable(const QString &printer) const override { return printer == QStringLiteral("matricial"); }
};

// 40 columns by 10 lines, one line of top and bottom margin and two columns of left margin:
// a two-line page header, five detail lines, a one-line footer.
struct ClientList {
    // Geometry behind the expected texts: 10 lines less 2 of margin, 2 of header and 1 of footer
    // leave 5 for detail. The 8 clients therefore fill page 1 with 5 and put 3 on page 2, where
    // the summary follows them. Changing a row, a height or a margin also changes the golden file
    // and the line numbers the tests look at.
    ClientList()
    {
        data = test::MakeSales({{QStringLiteral("João da Silva"), {}, 1234.5},
                                {QStringLiteral("Maria Conceição"), {}, 10},
                                {QStringLiteral("Ana\tMaria"), {}, 0.5}, // control characters print as blanks
                                {QStringLiteral("Zé Pequeno"), {}, 99.99},
                                {QStringLiteral("Ângela Müller"), {}, 1000000},
                                {QStringLiteral("Luís Otávio"), {}, 2},
                                {QStringLiteral("Cléa Ramos"), {}, 3},
                                {QStringLiteral("Oswaldo Nuñez"), {}, 4}});
        rep = std::make_unique<TCmZReport>();
        rep->SetReportTitle(QStringLiteral("Listagem"));
        rep->SetDataSet(data.get());
        rep->SetPageWidth(40);
        rep->SetPageLength(10);
        rep->Margins() = {2, 0, 1, 1};

        auto *header = new TZRBand(rep.get(), TBandType::rbPageHeader);
        header->SetHeight(2);
        auto *title = new TZRLabel(header);
        title->SetCaption(QStringLiteral("Listagem de Clientes"));
        title->SetStyles(zsBold);
        auto *page = new TZRSysData(header);
        page->SetText(QStringLiteral("Pag. "));
        // Counted from the left margin: column 28 with width 10 ends at 2 + 28 + 10 = 40, the
        // right edge of the page, so the right-aligned number touches it.
        page->SetLeft(28);
        page->SetWidth(10);
        page->SetAlignment(TZRAlignment::zaRight);
        auto *ruler = new TZRLabel(header);
        ruler->SetCaption(QString(60, QLatin1Char('='))); // cut at the page's width
        ruler->SetTop(1);

        detail = new TZRBand(rep.get(), TBandType::rbDetail);
        detail->SetHeight(1);
        auto *name = new TZRDBText(detail);
        name->SetDataSet(data.get());
        name->SetDataField(QStringLiteral("CLIENTE"));
        name->SetWidth(20);
        auto *value = new TZRExpr(detail);
        value->SetExpression(QStringLiteral("VALOR"));
        value->SetMask(QStringLiteral("#,##0.00"));
        value->SetLeft(24);
        value->SetWidth(12);
        value->SetAlignment(TZRAlignment::zaRight);

        auto *summary = new TZRBand(rep.get(), TBandType::rbSummary);
        summary->SetHeight(1);
        auto *label = new TZRLabel(summary);
        label->SetCaption(QStringLiteral("Total:"));
        label->SetStyles(zsCondensed);
        auto *total = new TZRExpr(summary);
        // Adds up the eight values to 1001353.99, whose text under the mask, 1.001.353,99, takes
        // up exactly the 12 columns of the field.
        total->SetExpression(QStringLiteral("SUM(VALOR)"));
        total->SetMask(QStringLiteral("#,##0.00"));
        total->SetLeft(24);
        total->SetWidth(12);
        total->SetAlignment(TZRAlignment::zaRight);

        auto *footer = new TZRBand(rep.get(), TBandType::rbPageFooter);
        footer->SetHeight(1);
        auto *note = new TZRLabel(footer);
        note->SetCaption(QStringLiteral("Situação: ª fim"));
    }

    // Declared before rep so that it is destroyed after it: the report and its fields are given
    // plain pointers to this table.
    std::unique_ptr<TOrvMemoryData> data;
    std::unique_ptr<TCmZReport> rep;
    TZRBand *detail;
};

// A stand-in "lp": records its arguments and the job, fails when told to.
class FakeLp {
public:
    FakeLp()
    {
        QFile script(dir_.File(QStringLiteral("lp")));
        script.open(QIODevice::WriteOnly);
        // The script works in its own folder, found from $0: arguments go one per line to
        // args.txt, standard input to job.bin. Both are written before the check for the file
        // named fail, so a refused job is recorded too.
        script.write("#!/bin/sh\n"
                     "d=$(dirname \"$0\")\n"
                     "printf '%s\\n' \"$@\" > \"$d/args.txt\"\n"
                     "cat > \"$d/job.bin\"\n"
                     "if [ -f \"$d/fail\" ]; then echo 'lp: recusado' >&2; exit 1; fi\n");
        // Closed before the first run, so the bytes are written out and the system does not refuse
        // to execute a file still open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        auto queue = std::make_shared<TestQueue>();
        queue->SetProgram(script.fileName());
        old_ = SetRawPrintQueue(queue);
    }
    ~FakeLp() { SetRawPrintQueue(old_); }

    void Fail() { QFile(dir_.File(QStringLiteral("fail"))).open(QIODevice::WriteOnly); }
    QStringList Arguments() const
    {
        return QString::fromUtf8(ReadFile(dir_.File(QStringLiteral("args.txt")))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QByteArray Job() const { return ReadFile(dir_.File(QStringLiteral("job.bin"))); }
    bool Ran() const { return QFileInfo::exists(dir_.File(QStringLiteral("args.txt"))); }

private:
    test::TempDir dir_;
    std::shared_ptr<TRawPrintQueue> old_;
};

// Stands in for a report's spool: the file is made where the real ones go and is closed on return,
// before RawPrintTextFile reads it.
QString NewSpool(const QByteArray &bytes)
{
    const QString path = MakeTempPrintFileName();
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

TEST(TextReport, SpoolMatchesGoldenFile)
{
    ClientList list;
    ASSERT_EQ(list.rep->Prepare(), 2);
    const QByteArray golden = ReadFile(GoldenPath(QStringLiteral("text_report.spool")));
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(list.rep->Prepared()->SpoolBytes(), golden);
}

TEST(TextReport, PagesKeepAccentsAndPreviewShowsThem)
{
    ClientList list;
    QPointer<TZRPreviewWindow> preview = list.rep->Preview();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->PageCount(), 2);
    EXPECT_TRUE(preview->PageText().contains(QStringLiteral("  Maria Conceição")));
    EXPECT_EQ(preview->StatusText(), QStringLiteral("Página 1 de 2"));
    preview->LastPage();
    const QStringList lines = preview->PageText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[1], QStringLiteral("  Listagem de Clientes            Pag. 2"));
    EXPECT_EQ(lines[6], QStringLiteral("  Total:                  1.001.353,99"));
    preview->close();
}

TEST(TextReport, SheetsEndInFormFeedsInsteadOfBlankLines)
{
    ClientList list;
    list.rep->SetContinuousPaper(false);
    list.rep->SetCopies(2);
    ASSERT_EQ(list.rep->Prepare(), 2);
    // Splitting at the line feed leaves the carriage returns in the pieces and an empty piece
    // after the last line break: 4 sheets of 9 lines make 37 pieces.
    const QList<QByteArray> lines = list.rep->Prepared()->SpoolBytes().split('\n');
    // Each sheet stops at its last printed line (the footer, 9 lines); two copies of two.
    ASSERT_EQ(lines.size(), 4 * 9 + 1);
    EXPECT_TRUE(lines[0].startsWith("\x1bP\r"));
    // The form feed that ends a sheet has no line break of its own, so it opens the next sheet's
    // blank top margin: pieces 9, 18 and 27.
    for (int sheet = 1; sheet < 4; ++sheet)
        EXPECT_EQ(lines[sheet * 9], QByteArray("\x0c\r")) << sheet;
    // Piece 35 is the last footer: its form feed has no sheet after it and is followed by a NUL.
    // Bytes keeps that NUL in the comparison.
    EXPECT_TRUE(lines[35].endsWith(Bytes("fim\x0c\x00\r")));
}

TEST(TextReport, RemoveSignalsOffKeepsAccentsInWindows1252)
{
    ClientList list;
    list.rep->SetRemoveSignals(false);
    list.rep->Prepare();
    const QByteArray spool = list.rep->Prepared()->SpoolBytes();
    EXPECT_TRUE(spool.contains("Jo\xe3o da Silva"));
    EXPECT_TRUE(spool.contains("Situa\xe7\xe3o: \xaa fim"));
}

// Folding swaps one character for one, so columns stay in line: ª and º turn into a blank instead
// of disappearing, and "nº 5" keeps its 4 characters. Characters outside the table pass through
// unchanged.
TEST(TextReport, FoldAccentsTable)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Situação: ª"), QStringLiteral("Situacao:  ")},
        {QStringLiteral("áéíóú ÁÉÍÓÚ"), QStringLiteral("aeiou AEIOU")},
        {QStringLiteral("ãõÃÕ çÇ"), QStringLiteral("aoAO cC")},
        {QStringLiteral("êÊâÂôÔ"), QStringLiteral("eEaAoO")},
        {QStringLiteral("üÜàÀ nº 5"), QStringLiteral("uUaA n  5")},
        {QStringLiteral("äëïöü ÄËÏÖÜ"), QStringLiteral("aeiou AEIOU")},
        {QStringLiteral("ñ è Ò € plain 123"), QStringLiteral("ñ è Ò € plain 123")}, // not in the table
        {QString(), QString()},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(FoldAccents(in), out) << in.toStdString();
}

TEST(RawPrint, JobIsEachSpoolLineFollowedByLineFeedAndCarriageReturn)
{
    FakeLp lp;
    // One line ends in CR LF, one in LF alone and the last in nothing; the job gives the three the
    // same LF CR ending and passes the control bytes, the final NUL included, untouched.
    const QString spool = NewSpool(Bytes("\x1bPlinha 1\r\nlinha\x0c 2\nfim\x00"));
    RawPrintTextFile(spool, QStringLiteral("Relação"), QStringLiteral("matricial"));
    EXPECT_EQ(lp.Job(), Bytes("\x1bPlinha 1\n\rlinha\x0c 2\n\rfim\x00\n\r"));
    EXPECT_EQ(lp.Arguments(), (QStringList{QStringLiteral("-d"), QStringLiteral("matricial"), QStringLiteral("-t"),
                                           QStringLiteral("Relação"), QStringLiteral("-o"), QStringLiteral("raw")}));
    EXPECT_FALSE(QFileInfo::exists(spool));
}

TEST(RawPrint, SpoolIsRemovedOnEveryFailure)
{
    {
        // A printer the queue does not know is refused before lp starts, so no arguments are
        // recorded.
        FakeLp lp;
        const QString spool = NewSpool("x\r\n");
        try {
            RawPrintTextFile(spool, QStringLiteral("Doc"), QStringLiteral("laser"));
            ADD_FAILURE() << "no error";
        } catch (const ERAWPrintErrorPrinterName &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("A impressora \"laser\" não está disponível."));
        }
        EXPECT_FALSE(QFileInfo::exists(spool));
        EXPECT_FALSE(lp.Ran());
    }
    {
        FakeLp lp;
        lp.Fail();
        const QString spool = NewSpool("x\r\n");
        try {
            // No printer is named here and lp exits with 1: the message names the document, while
            // lp's own words from standard error go to Detail.
            RawPrintTextFile(spool, QStringLiteral("Doc"));
            ADD_FAILURE() << "no error";
        } catch (const ERAWPrintErrorPrinterName &) {
            ADD_FAILURE() << "wrong error";
        } catch (const ERAWPrintError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Erro imprimindo documento \"Doc\"."));
            EXPECT_TRUE(e.Detail().contains(QStringLiteral("recusado")));
        }
        EXPECT_FALSE(QFileInfo::exists(spool));
    }
    {
        auto queue = std::make_shared<TestQueue>();
        // The program cannot be started at all, which must end in the same error as a failing one.
        // Without a FakeLp nothing else puts the old queue back, hence the call at the end.
        queue->SetProgram(QStringLiteral("/nonexistent/lp"));
        const auto old = SetRawPrintQueue(queue);
        const QString spool = NewSpool("x\r\n");
        try {
            RawPrintTextFile(spool, QStringLiteral("Doc"));
            ADD_FAILURE() << "no error";
        } catch (const ERAWPrintError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Erro imprimindo documento \"Doc\"."));
        }
        EXPECT_FALSE(QFileInfo::exists(spool));
        SetRawPrintQueue(old);
    }
}

TEST(RawPrint, ReportPrintSendsTheSpoolAndLeavesNoFileBehind)
{
    FakeLp lp;
    ClientList list;
    ASSERT_TRUE(list.rep->Print());
    QByteArray expected = ReadFile(GoldenPath(QStringLiteral("text_report.spool")));
    expected.replace("\r\n", "\n\r");
    EXPECT_EQ(lp.Job(), expected);
    EXPECT_TRUE(QDir(PrivateSpoolFolder()).entryList(QDir::Files).isEmpty());

    list.data->Close();
    list.rep->SetPrintIfEmpty(false);
    list.rep->Prepare();
    EXPECT_FALSE(list.rep->Print()); // nothing to print is not a print
}

TEST(RawPrint, SpoolFilesArePrivate)
{
    const QString path = MakeTempPrintFileName();
    const QFileInfo file(path);
    EXPECT_TRUE(file.fileName().startsWith(QStringLiteral("ZRP")));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                    QFileDevice::WriteOther),
              QFileDevice::Permissions());
    const QFileInfo folder(file.absolutePath());
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    // The first file is still there at this point, so the second name has to differ from it; the
    // file is removed afterwards.
    EXPECT_NE(MakeTempPrintFileName(), path);
    QFile::remove(path);
}

} // namespace
} // namespace tarvix
