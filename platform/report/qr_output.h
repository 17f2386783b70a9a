#pragma once
// Outputs of prepared graphic reports: PDF file, printer (with the printer dialog and
// duplex), and the seam through which tests answer the printer dialog.

#include <QPrinter>
#include <QString>

#include <functional>

#include "platform/report/qr_prepared.h"

class QWidget;

namespace tarvix {

struct TQRPrinterSettings;

// Answers the printer dialog for `printer` (page range minPage..maxPage); returns false
// when the user cancelled. The default runs QPrintDialog; tests install their own.
using TPrintDialogHandler = std::function<bool(QPrinter &printer, int minPage, int maxPage, QWidget *parent)>;
// Installs a handler (empty: the real dialog again); returns the previous one.
TPrintDialogHandler SetPrintDialogHandler(TPrintDialogHandler handler);
bool RunPrintDialog(QPrinter &printer, int minPage, int maxPage, QWidget *parent);

// Whether the named printer (the default one when empty) can print on both sides.
bool PrinterSupportsDuplex(const QString &printerName);
// Replaces the capability query (empty: the system's printer information again).
using TDuplexCapability = std::function<bool(const QString &printerName)>;
TDuplexCapability SetDuplexCapability(TDuplexCapability capability);

// The sides the settings ask of that printer: long or short edge only where it has duplex.
QPrinter::DuplexMode ChosenDuplexMode(const TQRPrinterSettings &settings, const QString &printerName);
// Sets printer, copies and sides from the settings.
void ApplyPrinterSettings(QPrinter &printer, const TQRPrinterSettings &settings);
// Reads back what the printer dialog chose (printer, copies, page range).
void ReadPrinterSettings(const QPrinter &printer, TQRPrinterSettings &settings);

// Draws the pages (the printer's page range, or all) on the printer; with a progress window
// that can cancel. True only when every page was sent.
bool PrintPreparedReport(const TQRPreparedReport &report, QPrinter &printer, bool showProgress,
                         QWidget *parent = nullptr);

// A4 or the report's paper, one PDF page per prepared page, text kept as text. True when the
// whole file was written; a failed write leaves no partial file behind.
bool ExportPreparedToPdf(const TQRPreparedReport &report, const QString &fileName);

} // namespace tarvix
