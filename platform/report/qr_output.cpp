/*
 * Sends prepared report pages to a printer or a PDF file, drawing them with RenderPage at a scale
 * taken from the device's resolution. ApplyPrinterSettings puts stored settings into a QPrinter,
 * RunPrintDialog lets the user change them, and ReadPrinterSettings takes them back;
 * PrintPreparedReport reads its page range from the QPrinter itself. The print dialog and the
 * duplex query can each be replaced by a handler kept for the whole process, and Qt's own are used
 * while none is set.
 */
#include "platform/report/qr_output.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QSaveFile>

#include <algorithm>

#include "platform/report/quickrep.h"

namespace tarvix {

namespace {

// A static inside a function is built on first use, so a handler can be set even while other
// globals are being initialised.
TPrintDialogHandler &DialogHandler()
{
    static TPrintDialogHandler handler;
    return handler;
}

TDuplexCapability &DuplexCapability()
{
    static TDuplexCapability capability;
    return capability;
}

// Must run before a painter begins, since that opens the first page with the layout set at that
// time.
void SetUpPage(QPagedPaintDevice &device, const TQRPreparedReport &report)
{
    device.setPageLayout(QPageLayout(report.PageSize, report.Orientation, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Millimeter));
}

} // namespace

// Returns the handler it replaces, so that the caller can put it back afterwards.
TPrintDialogHandler SetPrintDialogHandler(TPrintDialogHandler handler)
{
    TPrintDialogHandler old = std::move(DialogHandler());
    DialogHandler() = std::move(handler);
    return old;
}

bool RunPrintDialog(QPrinter &printer, int minPage, int maxPage, QWidget *parent)
{
    if (DialogHandler())
        return DialogHandler()(printer, minPage, maxPage, parent);
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(minPage, maxPage);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    return dialog.exec() == QDialog::Accepted;
}

TDuplexCapability SetDuplexCapability(TDuplexCapability capability)
{
    TDuplexCapability old = std::move(DuplexCapability());
    DuplexCapability() = std::move(capability);
    return old;
}

bool PrinterSupportsDuplex(const QString &printerName)
{
    if (DuplexCapability())
        return DuplexCapability()(printerName);
    // An empty name stands for the system's default printer; a name the system does not know gives
    // a null info and so no duplex.
    const QPrinterInfo info =
        printerName.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(printerName);
    if (info.isNull())
        return false;
    const QList<QPrinter::DuplexMode> modes = info.supportedDuplexModes();
    return modes.contains(QPrinter::DuplexLongSide) || modes.contains(QPrinter::DuplexShortSide) ||
           modes.contains(QPrinter::DuplexAuto);
}

void ApplyPrinterSettings(QPrinter &printer, const TQRPrinterSettings &settings)
{
    // Choosing a printer by name switches a QPrinter back to native output, so one that is set to
    // write PDF keeps its format.
    if (!settings.PrinterName.isEmpty() && printer.outputFormat() == QPrinter::NativeFormat)
        printer.setPrinterName(settings.PrinterName);
    printer.setCopyCount(std::max(1, settings.Copies));
    // Zero in both means the whole report, which a QPrinter also expresses as 0 to 0. First 0 with
    // last 5 becomes 1 to 5.
    if (settings.FirstPage > 0 || settings.LastPage > 0)
        printer.setFromTo(std::max(1, settings.FirstPage), std::max(settings.FirstPage, settings.LastPage));
    else
        printer.setFromTo(0, 0);
    // Asks about the printer now in effect, so it has to follow the change of name.
    printer.setDuplex(ChosenDuplexMode(settings, printer.printerName()));
}

QPrinter::DuplexMode ChosenDuplexMode(const TQRPrinterSettings &settings, const QString &printerName)
{
    if (!settings.Duplex || !PrinterSupportsDuplex(printerName))
        return QPrinter::DuplexNone;
    return settings.ExtendedDuplex == 3 ? QPrinter::DuplexShortSide : QPrinter::DuplexLongSide;
}

void ReadPrinterSettings(const QPrinter &printer, TQRPrinterSettings &settings)
{
    settings.PrinterName = printer.printerName();
    settings.Copies = std::max(1, printer.copyCount());
    // Page numbers count just when the user chose a range; otherwise zeros are stored, which
    // ApplyPrinterSettings turns back into the whole report.
    if (printer.printRange() == QPrinter::PageRange) {
        settings.FirstPage = printer.fromPage();
        settings.LastPage = printer.toPage();
    } else {
        settings.FirstPage = 0;
        settings.LastPage = 0;
    }
}

bool PrintPreparedReport(const TQRPreparedReport &report, QPrinter &printer, bool showProgress, QWidget *parent)
{
    const int count = report.PageCount();
    if (count == 0)
        return false;
    int first = 1;
    int last = count;
    if (printer.fromPage() > 0) {
        // Keeps the range inside the report: of 10 pages, 8 to 20 prints 8 to 10. A missing end
        // runs to the last page.
        first = std::clamp(printer.fromPage(), 1, count);
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() : count, first, count);
    }
    printer.setFullPage(true);
    SetUpPage(printer, report);
    if (printer.docName().isEmpty())
        printer.setDocName(report.Title);

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    std::unique_ptr<QProgressDialog> progress;
    if (showProgress) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Imprimindo..."), QStringLiteral("Cancelar"),
                                                     0, last - first + 1, parent);
        progress->setWindowTitle(report.Title.isEmpty() ? QStringLiteral("Impressão") : report.Title);
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(0);
    }
    // Page positions are in millimetres: at 600 dots per inch, one is about 23.6 pixels.
    const double pixelsPerMm = printer.resolution() / 25.4;
    for (int page = first; page <= last; ++page) {
        if (progress) {
            // For a modal dialog setValue also processes events, which is how a click on
            // "Cancelar" shows in the check that follows.
            progress->setValue(page - first);
            if (progress->wasCanceled()) {
                // Aborted before the painter ends, because ending it would finish the job
                // normally.
                printer.abort();
                painter.end();
                return false;
            }
        }
        // begin() has already opened the first page, so a new one is asked for just between pages.
        if (page > first && !printer.newPage()) {
            painter.end();
            return false;
        }
        RenderPage(painter, report.Pages[size_t(page - 1)], pixelsPerMm);
    }
    if (progress)
        progress->setValue(last - first + 1);
    const bool ended = painter.end();
    // A job can still fail while it is being finished, so the printer's state is checked after the
    // painter has ended.
    return ended && printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}

bool ExportPreparedToPdf(const TQRPreparedReport &report, const QString &fileName)
{
    if (report.PageCount() == 0 || fileName.isEmpty())
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        // The inner block destroys the painter and then the writer before commit(), so nothing
        // still writes to the file when it takes the target's place.
        QPdfWriter writer(&file);
        writer.setTitle(report.Title);
        writer.setCreator(QStringLiteral("Tarvix"));
        writer.setResolution(600);
        SetUpPage(writer, report);
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            return false;
        }
        const double pixelsPerMm = writer.resolution() / 25.4;
        for (int i = 0; i < report.PageCount(); ++i) {
            if (i > 0 && !writer.newPage()) {
                painter.end();
                file.cancelWriting();
                return false;
            }
            RenderPage(painter, report.Pages[size_t(i)], pixelsPerMm);
        }
        // Ending the painter completes the PDF, so a failure here drops the file like one on any
        // page.
        if (!painter.end()) {
            file.cancelWriting();
            return false;
        }
    }
    return file.commit();
}

} // namespace tarvix
