// The PDF viewer over real files written by the report engine: pages, navigation, zoom and
// printing a page range; damaged, foreign, missing and password-protected files refused with a
// Portuguese message.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <poppler-qt6.h>

#include "controls/pdf/cm_pdf_viewer.h"
#include "platform/report/qr_output.h"
#include "platform/report/qr_prepared.h"

namespace tarvix {
namespace {

// One A4 page per text, each text written large on its page.
void writeReport(const QString &path, const QStringList &pages)
{
    TQRPreparedReport report;
    for (const QString &text : pages) {
        TQRPageItem item;
        item.Rect = QRectF(20, 20, 170, 20);
        item.Text = text;
        item.Font.setPointSize(20);
        TQRPreparedPage page;
        page.Items.push_back(item);
        report.Pages.push_back(page);
    }
    // A fatal assertion leaves only this function, and needs it to return void; after a failed
    // export SetUp goes on, and the tests stop at their own LoadFile.
    ASSERT_TRUE(ExportPreparedToPdf(report, path));
}

// Share of pixels that are not white: text drawn on the page makes some.
double inkShare(const QImage &image)
{
    // Only pixels darker than middle grey count, so the pale edges of smoothed letters add
    // nothing.
    int dark = 0;
    // One known pixel format, whatever format the image came in.
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            if (qGray(img.pixel(x, y)) < 128)
                ++dark;
    // The loops read every second pixel both ways, so both sides are halved here too: a 100 by 100
    // image has 50 * 50 = 2500 samples. A null image gives 0.0 / 0, which is not a number, and the
    // EXPECT_GT of the callers then fails.
    return double(dark) / ((img.width() / 2) * (img.height() / 2));
}

// Gives each test its own folder with a three-page PDF and a viewer that is shown but has nothing
// loaded; the tests call LoadFile themselves. The viewer is declared last, so it is destroyed
// before the folder is removed.
class PdfViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The space in the name puts such a path through both the export and the loading.
        pdf_ = dir_.filePath(QStringLiteral("guia darf.pdf"));
        writeReport(pdf_, {QStringLiteral("DARF pagina um"), QStringLiteral("DARF pagina dois"),
                           QStringLiteral("DARF pagina tres")});
        viewer_.resize(700, 600);
        viewer_.show();
    }
    QTemporaryDir dir_;
    QString pdf_;
    TCmPdfViewer viewer_;
};

TEST_F(PdfViewer, ShowsEveryPageWithItsTextAndMovesBetweenThem)
{
    ASSERT_TRUE(viewer_.LoadFile(pdf_)) << viewer_.ErrorText().toStdString();
    EXPECT_EQ(viewer_.PageCount(), 3);
    // CurrentPage and PageText count from 0, while the label and edtPage count from 1: page 0
    // reads "Página 1 de 3".
    EXPECT_EQ(viewer_.CurrentPage(), 0);
    EXPECT_EQ(viewer_.lblPages->text(), QStringLiteral("Página 1 de 3"));
    EXPECT_FALSE(viewer_.PageImage().isNull());
    EXPECT_GT(inkShare(viewer_.PageImage()), 0.0005);
    // Reads the text of the second page while the first is still the one shown.
    EXPECT_TRUE(viewer_.PageText(1).contains(QStringLiteral("DARF pagina dois")));
    EXPECT_FALSE(viewer_.btnPrior->isEnabled());
    EXPECT_FALSE(viewer_.btnFirst->isEnabled());
    EXPECT_TRUE(viewer_.btnNext->isEnabled());

    // Kept to show below that moving on changes the picture and that coming back gives the same
    // pixels.
    const QImage first = viewer_.PageImage();
    viewer_.btnNext->click();
    EXPECT_EQ(viewer_.CurrentPage(), 1);
    EXPECT_EQ(viewer_.lblPages->text(), QStringLiteral("Página 2 de 3"));
    EXPECT_NE(viewer_.PageImage(), first);
    viewer_.btnLast->click();
    EXPECT_EQ(viewer_.CurrentPage(), 2);
    EXPECT_FALSE(viewer_.btnNext->isEnabled());
    EXPECT_FALSE(viewer_.btnLast->isEnabled());
    viewer_.NextPage();  // past the end stays on the last page
    EXPECT_EQ(viewer_.CurrentPage(), 2);
    // The box takes the number the user sees, so 1 is page index 0.
    viewer_.edtPage->setValue(1);
    EXPECT_EQ(viewer_.CurrentPage(), 0);
    EXPECT_EQ(viewer_.PageImage(), first);
}

TEST_F(PdfViewer, ZoomStepsTypedPercentAndFitToWidth)
{
    ASSERT_TRUE(viewer_.LoadFile(pdf_));
    // Sets a known zoom first, so that width100 is a sure base for the comparison.
    viewer_.SetZoom(1.0);
    const int width100 = viewer_.PageImage().width();
    viewer_.btnZoomIn->click();
    EXPECT_DOUBLE_EQ(viewer_.Zoom(), 1.25);
    // Two pixels of slack allow for rounding the page to whole pixels.
    EXPECT_NEAR(viewer_.PageImage().width(), width100 * 1.25, 2);
    viewer_.btnZoomOut->click();
    // The second click is needed to pass 100%: 1.25 goes to 1.0 and then to 0.75.
    viewer_.btnZoomOut->click();
    EXPECT_DOUBLE_EQ(viewer_.Zoom(), 0.75);
    // A percentage typed in the zoom box, with a comma or not.
    viewer_.cbZoom->lineEdit()->setText(QStringLiteral("150%"));
    // Setting the text by code does not make QLineEdit emit this signal, which normally follows
    // Return or the loss of focus, so the test emits it.
    emit viewer_.cbZoom->lineEdit()->editingFinished();
    EXPECT_DOUBLE_EQ(viewer_.Zoom(), 1.5);
    viewer_.cbZoom->lineEdit()->setText(QStringLiteral("abc"));
    emit viewer_.cbZoom->lineEdit()->editingFinished();
    EXPECT_DOUBLE_EQ(viewer_.Zoom(), 1.5);
    // Text that is not a number leaves the zoom alone, and the box goes back to the percentage in
    // force.
    EXPECT_EQ(viewer_.cbZoom->currentText(), QStringLiteral("150%"));
    // Zoom stays within its limits.
    viewer_.SetZoom(50);
    // SetZoom takes a factor, so 50 asks for 5000% and is held at 400%, where zooming in has
    // nowhere left to go.
    EXPECT_DOUBLE_EQ(viewer_.Zoom(), 4.0);
    EXPECT_FALSE(viewer_.btnZoomIn->isEnabled());

    viewer_.btnFitWidth->click();
    EXPECT_TRUE(viewer_.FittingWidth());
    const int visible = viewer_.Scroll->viewport()->width();
    EXPECT_LE(viewer_.PageImage().width(), visible);
    // With the check above, this keeps the page within 40 pixels of the visible width: fitted, and
    // never wider than the view.
    EXPECT_GT(viewer_.PageImage().width(), visible - 40);
    // Fitting follows the window's width.
    viewer_.resize(400, 600);
    // The viewport is measured again, since visible still holds the width before the resize.
    EXPECT_LE(viewer_.PageImage().width(), viewer_.Scroll->viewport()->width());
    viewer_.SetZoom(1.0);
    // Choosing a zoom by number ends the fitting.
    EXPECT_FALSE(viewer_.FittingWidth());

    // Fitting asked for before the window shows takes the width it shows with.
    TCmPdfViewer later;
    ASSERT_TRUE(later.LoadFile(pdf_));
    // The order matters: fitting is asked for first, and the size and the showing come after it.
    later.FitWidth();
    later.resize(640, 500);
    later.show();
    EXPECT_GT(later.PageImage().width(), later.Scroll->viewport()->width() - 40);
    EXPECT_LE(later.PageImage().width(), later.Scroll->viewport()->width());
}

TEST_F(PdfViewer, RefusesWhatIsNotAReadablePdfAndShowsNothing)
{
    QFile good(pdf_);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    // The valid bytes serve to make the damaged cases by cutting them short.
    const QByteArray bytes = good.readAll();
    const QString locked = dir_.filePath(QStringLiteral("senha.pdf"));
    // The password-protected copy is made by the qpdf command-line tool, so the test needs that
    // program on the search path; if it cannot be started, waitForFinished returns false and the
    // test stops here.
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QStringLiteral("usuario"), QStringLiteral("dono"),
                                        QStringLiteral("256"), QStringLiteral("--"), pdf_, locked});
    ASSERT_TRUE(qpdf.waitForFinished());
    ASSERT_EQ(qpdf.exitCode(), 0);

    struct Case {
        const char *name;
        QByteArray content;  // written to the file; null: no file at all
        const char *message;
    };
    // QByteArray("") is empty but not null, so "vazio.pdf" is written with no bytes in it, while
    // QByteArray() is null and writes nothing. "senha.pdf" is null as well because qpdf has
    // already made it.
    const Case cases[] = {
        {"cortado.pdf", bytes.left(bytes.size() / 3), "O arquivo \"cortado.pdf\" não é um PDF válido ou está danificado."},
        {"texto.pdf", QByteArray("isto nao e um pdf\n"), "O arquivo \"texto.pdf\" não é um PDF válido ou está danificado."},
        {"vazio.pdf", QByteArray(""), "O arquivo \"vazio.pdf\" não é um PDF válido ou está danificado."},
        {"sumiu.pdf", QByteArray(), "O arquivo \"sumiu.pdf\" não foi encontrado."},
        {"senha.pdf", QByteArray(), "O arquivo \"senha.pdf\" está protegido por senha e não pode ser exibido."},
    };
    for (const Case &c : cases) {
        const QString path = dir_.filePath(QString::fromUtf8(c.name));
        if (!c.content.isNull()) {
            // Its scope ends with the block, which closes the file and flushes the content before
            // the viewer opens it.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        // A document shown before is dropped, not left on the screen.
        ASSERT_TRUE(viewer_.LoadFile(pdf_));
        EXPECT_FALSE(viewer_.LoadFile(path)) << c.name;
        EXPECT_EQ(viewer_.ErrorText(), QString::fromUtf8(c.message));
        EXPECT_FALSE(viewer_.Loaded());
        EXPECT_EQ(viewer_.PageCount(), 0);
        EXPECT_TRUE(viewer_.PageImage().isNull());
        EXPECT_EQ(viewer_.lblPages->text(), QString());
        EXPECT_FALSE(viewer_.btnNext->isEnabled());
    }
    // Data held in memory is refused the same way, under the name given.
    EXPECT_FALSE(viewer_.LoadData(bytes.left(100), QStringLiteral("guia.pdf")));
    EXPECT_EQ(viewer_.ErrorText(), QStringLiteral("O arquivo \"guia.pdf\" não é um PDF válido ou está danificado."));
    // A good document after a refused one loads and clears the error text.
    EXPECT_TRUE(viewer_.LoadData(bytes, QStringLiteral("guia.pdf")));
    EXPECT_TRUE(viewer_.ErrorText().isEmpty());
}

TEST_F(PdfViewer, PrintsEveryPageOrTheChosenRange)
{
    ASSERT_TRUE(viewer_.LoadFile(pdf_));
    // Prints into a PDF file and opens the result with Poppler, which counts the sheets
    // independently of the viewer. The check inside is an EXPECT because gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    const auto printTo = [&](const QString &name, int from, int to) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir_.filePath(name));
        // QPrinter counts pages from 1 and reads 0, 0 as no range set, which has to print the
        // whole document.
        printer.setFromTo(from, to);
        EXPECT_TRUE(viewer_.Print(&printer));
        return Poppler::Document::load(dir_.filePath(name));
    };
    std::unique_ptr<Poppler::Document> all = printTo(QStringLiteral("todas.pdf"), 0, 0);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->numPages(), 3);
    std::unique_ptr<Poppler::Document> range = printTo(QStringLiteral("faixa.pdf"), 2, 3);
    ASSERT_TRUE(range);
    // Fatal, because page(1) below needs a second sheet.
    ASSERT_EQ(range->numPages(), 2);
    // The pages go as pictures: the second sheet carries ink where the third page has text.
    EXPECT_GT(inkShare(range->page(1)->renderToImage(36, 36)), 0.0005);

    TCmPdfViewer empty;
    QPrinter printer;
    // With no document loaded, Print reports failure.
    EXPECT_FALSE(empty.Print(&printer));
}

} // namespace
} // namespace tarvix
