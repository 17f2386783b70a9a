// Combining PDF files: page order and text of real files, damaged and encrypted inputs named
// with nothing written, and the dialog's ticks, order, preview and refusals.
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "controls/simple/cm_list_view.h"
#include "forms/core/form.h"
#include "support/message_script.h"
#include "taxes/pdfmerge/frm_pdftk_utils.h"
#include "taxes/pdfmerge/pdf_merge.h"

namespace tarvix {
namespace {

// A PDF with one page per text, each text written on its page.
void writePdf(const QString &path, const QStringList &pages)
{
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one PDF point, so the position (60, 120) below is in
    // points and the 24-point text falls well inside the page.
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPointSize(24);
    painter.setFont(font);
    for (int i = 0; i < pages.size(); ++i) {
        // Painting starts on a first page that is already there, so a new one is needed only from
        // the second text on: three texts give three pages, not four.
        if (i > 0)
            writer.newPage();
        painter.drawText(QPointF(60, 120), pages[i]);
    }
}

// The text of one page, counted from 1: the same number goes in as first and last page, and the
// closing "-" sends the result to standard output. If the program cannot start, the text is empty
// and the caller's comparison fails.
QString pageText(const QString &pdf, int page)
{
    QProcess text;
    const QString number = QString::number(page);
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), number, QStringLiteral("-l"), number, pdf,
                                             QStringLiteral("-")});
    text.waitForFinished();
    // Trimming also takes off the form feed that pdftotext writes after a page.
    return QString::fromUtf8(text.readAllStandardOutput()).trimmed();
}

QStringList allPageTexts(const QString &pdf)
{
    QStringList texts;
    for (int page = 1; page <= PdfPageCount(pdf); ++page)
        texts << pageText(pdf, page);
    return texts;
}

class PdfMerge : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        a_ = file(QStringLiteral("guia a.pdf"));
        b_ = file(QStringLiteral("guia b.pdf"));
        c_ = file(QStringLiteral("guia c.pdf"));
        // Page counts of 2, 1 and 3, with a different text on each page, make any order of the
        // files recognisable in the merged texts.
        writePdf(a_, {QStringLiteral("DARF alfa 1"), QStringLiteral("DARF alfa 2")});
        writePdf(b_, {QStringLiteral("GPS beta 1")});
        writePdf(c_, {QStringLiteral("DAS gama 1"), QStringLiteral("DAS gama 2"), QStringLiteral("DAS gama 3")});
    }
    QString file(const QString &name) const { return dir_.filePath(name); }
    QStringList folderEntries() const
    {
        // Hidden files are listed too, so a working file left under a dot name would show; sorting
        // by name makes two listings comparable.
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QString damaged() const
    {
        QFile source(b_);
        source.open(QIODevice::ReadOnly);
        const QByteArray bytes = source.readAll();
        const QString path = file(QStringLiteral("danificado.pdf"));
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        // A PDF keeps its cross-reference data at the end, so this half still begins like a PDF
        // but has lost the index to its objects.
        out.write(bytes.left(bytes.size() / 2));
        return path;
    }
    QString encrypted() const
    {
        const QString path = file(QStringLiteral("protegido.pdf"));
        QPDF pdf;
        pdf.processFile(QFile::encodeName(b_).constData());
        QPDFWriter writer(pdf, QFile::encodeName(path).constData());
        writer.setR6EncryptionParameters("senha", "dono", true, true, true, true, true, true, qpdf_r3p_full, true);
        writer.write();
        return path;
    }

    QTemporaryDir dir_;
    QString a_, b_, c_;
};

TEST_F(PdfMerge, KeepsEveryPageAndItsTextInFileOrder)
{
    const QString target = file(QStringLiteral("combinado.pdf"));
    QString error;
    // The order c, a, b is not alphabetical, so a merge that sorted its inputs would fail here.
    ASSERT_TRUE(MergePdf({c_, a_, b_}, target, &error)) << error.toStdString();
    EXPECT_EQ(PdfPageCount(target), 6);
    EXPECT_EQ(allPageTexts(target),
              QStringList({"DAS gama 1", "DAS gama 2", "DAS gama 3", "DARF alfa 1", "DARF alfa 2", "GPS beta 1"}));
    // One file alone is a copy of it.
    const QString single = file(QStringLiteral("unico.pdf"));
    ASSERT_TRUE(MergePdf({b_}, single, &error));
    EXPECT_EQ(allPageTexts(single), QStringList({"GPS beta 1"}));
}

TEST_F(PdfMerge, BadInputIsNamedAndNothingIsWritten)
{
    const QString notPdf = file(QStringLiteral("planilha.pdf"));
    QFile text(notPdf);
    text.open(QIODevice::WriteOnly);
    text.write("isto não é um PDF\n");
    text.close();
    struct Case {
        QString input;
        QString reason;
    };
    // Building this table also creates the damaged and the encrypted file, so it must come before
    // the folder is listed. The last path is only a name: no file is made for it.
    const Case cases[] = {{damaged(), QStringLiteral("danificado")},
                          {notPdf, QStringLiteral("danificado")},
                          {encrypted(), QStringLiteral("senha")},
                          {file(QStringLiteral("sumiu.pdf")), QStringLiteral("não existe")}};
    const QString target = file(QStringLiteral("combinado.pdf"));
    // The target already exists with known content, so the loop can tell a refused merge from one
    // that emptied or replaced it.
    QFile old(target);
    old.open(QIODevice::WriteOnly);
    old.write("anterior");
    old.close();
    const QStringList before = folderEntries();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        QString error;
        // The bad file stands between two good ones, so the refusal must also hold after a
        // readable first input.
        EXPECT_FALSE(MergePdf({a_, c.input, b_}, target, &error));
        EXPECT_TRUE(error.contains(QFileInfo(c.input).fileName())) << error.toStdString();
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        EXPECT_EQ(folderEntries(), before);
        QFile kept(target);
        kept.open(QIODevice::ReadOnly);
        EXPECT_EQ(kept.readAll(), QByteArray("anterior"));
    }
}

// Runs the dialog with `steps` as the user; the merged path it returns.
QString runDialog(const QStringList &files, const std::function<void(TfrmPdftkUtils *)> &steps)
{
    // The hook has to be in place before the call below, which shows the dialog and returns only
    // once it is closed. Other forms are passed over, and the earlier hook goes back afterwards.
    TModalShownHook previous = SetModalShownHook([&](TForm *form) {
        if (auto *dialog = qobject_cast<TfrmPdftkUtils *>(form))
            steps(dialog);
    });
    const QString result = MergePdfFiles(files, nullptr);
    SetModalShownHook(previous);
    return result;
}

TEST_F(PdfMerge, DialogMergesTheTickedLinesInTheirFinalOrder)
{
    QString result = runDialog({a_, b_, c_}, [](TfrmPdftkUtils *d) {
        ASSERT_EQ(d->ListFiles->ItemCount(), 3);
        EXPECT_EQ(d->ListFiles->Item(0)->text(1), QStringLiteral("guia a.pdf"));
        EXPECT_TRUE(d->ListFiles->Item(2)->text(2).endsWith(QStringLiteral(" KB")));
        // c to the top, b left out.
        d->ListFiles->setCurrentItem(d->ListFiles->Item(2));
        d->SpeedButton1Click();
        d->SpeedButton1Click();
        d->SpeedButton1Click(); // already first: nothing moves
        d->ListFiles->SetChecked(d->ListFiles->Item(2), false);
        EXPECT_EQ(d->ListFiles->Item(2)->text(1), QStringLiteral("guia b.pdf"));
        d->btnOKClick();
    });
    ASSERT_FALSE(result.isEmpty());
    EXPECT_TRUE(QFileInfo(result).fileName().startsWith(QStringLiteral("tvx")));
    EXPECT_TRUE(result.endsWith(QStringLiteral(".pdf")));
    EXPECT_EQ(allPageTexts(result),
              QStringList({"DAS gama 1", "DAS gama 2", "DAS gama 3", "DARF alfa 1", "DARF alfa 2"}));
    QFile::remove(result);
}

TEST_F(PdfMerge, DialogRefusalsAndPreviewsLeaveNoFilesBehind)
{
    test::ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("Não existem arquivos selecionados para efetuar a combinação."), 1);
    QStringList previews;
    QString result = runDialog({a_, b_}, [&](TfrmPdftkUtils *d) {
        // Collects the preview's path in place of opening it, so the steps below can look at the
        // file.
        d->OpenResult = [&](const QString &f) { previews << f; };
        d->CmButton1Click();
        d->CmButton1Click();
        ASSERT_EQ(previews.size(), 2);
        EXPECT_NE(previews[0], previews[1]);
        // The second preview has already removed the first one's file; only the latest is still
        // there to be read.
        EXPECT_FALSE(QFileInfo::exists(previews[0]));
        EXPECT_EQ(allPageTexts(previews[1]), QStringList({"DARF alfa 1", "DARF alfa 2", "GPS beta 1"}));
        for (int i = 0; i < d->ListFiles->ItemCount(); ++i)
            d->ListFiles->SetChecked(d->ListFiles->Item(i), false);
        // With no line ticked, OK shows the scripted message and leaves the modal result at
        // mrNone, so the dialog is still open and needs the Cancel below to end.
        d->btnOKClick();
        EXPECT_EQ(d->ModalResult(), mrNone);
        d->btnCancelClick();
    });
    EXPECT_TRUE(result.isEmpty());
    // Closing the dialog removes the last preview as well. value(1) gives an empty string, not an
    // out-of-range access, if the steps stopped early.
    EXPECT_FALSE(QFileInfo::exists(previews.value(1)));

    // A damaged file is named; the dialog stays open and nothing is returned.
    const QString bad = damaged();
    boxes.Expect(QStringLiteral("danificado.pdf"), 1);
    result = runDialog({a_, bad}, [&](TfrmPdftkUtils *d) {
        d->btnOKClick();
        EXPECT_EQ(d->ModalResult(), mrNone);
        EXPECT_TRUE(d->ResultPath().isEmpty());
        d->btnCancelClick();
    });
    EXPECT_TRUE(result.isEmpty());
}

} // namespace
} // namespace tarvix
