/*
 * Builds a common page layout in the constructor, then sends every run through ExecuteReport,
 * where the preview, print and export methods meet. A run first checks that the report supports
 * the requested mode, then binds the master data set in PrepareReport, and only then splits. The
 * graphic path lays out QuickRep for screen, printer or PDF, while the text path goes on only with
 * an open data set that has rows. The override cursor is state shared by both paths: a scoped
 * guard sets it and the BeforePrint handlers take it down.
 */
#include "forms/report/cls_report_form.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QFont>

#include "framework/data/cm_dataset.h"
#include "framework/data/db_module_hooks.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/ui/orvmessage.h"
#include "platform/data/datasource.h"
#include "platform/report/qr_output.h"
#include "platform/report/quickrep.h"
#include "platform/report/text/zreport.h"

namespace tarvix {

namespace {

QFont ArialFont(int points, bool bold)
{
    QFont font(QStringLiteral("Arial"), points);
    font.setBold(bold);
    return font;
}

// Restores the normal cursor however the run ends.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so this set needs a matching restore; the destructor
    // gives it on every return path and when an exception unwinds the block.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// The static is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QString &ReportReadWaitText()
{
    static const QString text = QStringLiteral("Lendo os dados do relatório...");
    return text;
}

TClsReportForm::TClsReportForm(QWidget *owner) : TClsForm(owner)
{
    setObjectName(QStringLiteral("ClsReportForm"));
    MasterZReport = new TZReport(this);
    MasterZReport->setObjectName(QStringLiteral("MasterZReport"));
    MasterZReport->SetPageWidth(132);
    MasterZReport->SetPageLength(30);
    MasterZReport->SetContinuousPaper(true);
    MasterZReport->SetColumns(1);
    MasterZReport->Margins() = TZRMargins{0, 0, 1, 1};
    MasterZReport->SetCopies(1);
    MasterZReport->SetDestination(TZRDestination::zrdPrinter);
    // Takes the hourglass down once output begins, before the guard in ExecuteReport ends. The
    // guard still restores once more at its end, and Qt ignores a restore when no override is
    // left.
    MasterZReport->BeforePrint = [](TCustomReport *, bool &) { QApplication::restoreOverrideCursor(); };

    QuickRep = new TQuickRep(this);
    QuickRep->setObjectName(QStringLiteral("QuickRep"));
    QuickRep->Page().TopMargin = 10.3;
    QuickRep->SetFont(ArialFont(10, false));
    QuickRep->SetFirstPageHeader(true);
    QuickRep->SetLastPageFooter(true);
    // The graphic path makes no check for rows, so an empty selection still yields pages with
    // header and footer; the text path shows a message instead.
    QuickRep->SetPrintIfEmpty(true);
    QuickRep->SetPreviewMaximized(true);
    QuickRep->BeforePrint = [](TCustomReport *, bool &) { QApplication::restoreOverrideCursor(); };

    PageHeaderBand = new TReportBand(QuickRep, TBandType::rbPageHeader);
    PageHeaderBand->setObjectName(QStringLiteral("PageHeaderBand"));
    PageHeaderBand->SetHeight(16);
    qlblTitulo = new TQRLabel(PageHeaderBand);
    qlblTitulo->setObjectName(QStringLiteral("qlblTitulo"));
    qlblTitulo->SetCaption(QStringLiteral("TITULO RELATORIO"));
    qlblTitulo->SetFont(ArialFont(12, true));
    qlblTitulo->SetFontColor(QColor(0, 0, 128));
    // The header stacks by top and height within its 16 units: title 0 to 6, office name 8 to 12,
    // rule 13 to 14. Moving one of them or changing a height means rechecking the others.
    qlblTitulo->SetBounds(0, 0, 190, 6);
    lblEmpresaDadosEmpresaReq = new TQRLabel(PageHeaderBand);
    lblEmpresaDadosEmpresaReq->setObjectName(QStringLiteral("lblEmpresaDadosEmpresaReq"));
    lblEmpresaDadosEmpresaReq->SetFont(ArialFont(8, true));
    lblEmpresaDadosEmpresaReq->SetFontColor(QColor(192, 192, 192));
    lblEmpresaDadosEmpresaReq->SetBounds(0, 8, 190, 4);
    // The office's name and address, as long as their columns allow, wrap inside the page.
    lblEmpresaDadosEmpresaReq->SetAutoSize(false);
    lblEmpresaDadosEmpresaReq->SetWordWrap(true);
    lblEmpresaDadosEmpresaReq->SetAutoStretch(true);
    QRShape2 = new TQRShape(PageHeaderBand);
    QRShape2->setObjectName(QStringLiteral("QRShape2"));
    QRShape2->SetShape(TQRShapeType::qrsHorLine);
    QRShape2->SetPenColor(QColor(192, 192, 192));
    QRShape2->SetBounds(0, 13, 190, 1);

    PageFooterBand = new TReportBand(QuickRep, TBandType::rbPageFooter);
    PageFooterBand->setObjectName(QStringLiteral("PageFooterBand"));
    PageFooterBand->SetHeight(8);
    QRShape1 = new TQRShape(PageFooterBand);
    QRShape1->setObjectName(QStringLiteral("QRShape1"));
    QRShape1->SetShape(TQRShapeType::qrsHorLine);
    QRShape1->SetPenColor(QColor(192, 192, 192));
    QRShape1->SetBounds(0, 0, 190, 1);
    lblEnderecoDadosEmpresaReq = new TQRLabel(PageFooterBand);
    lblEnderecoDadosEmpresaReq->setObjectName(QStringLiteral("lblEnderecoDadosEmpresaReq"));
    lblEnderecoDadosEmpresaReq->SetFont(ArialFont(8, false));
    lblEnderecoDadosEmpresaReq->SetFontColor(QColor(192, 192, 192));
    // Below the footer's rule, which ends at 1, the address takes 2 to 6 of the band's 8 units.
    lblEnderecoDadosEmpresaReq->SetBounds(0, 2, 190, 4);
    lblEnderecoDadosEmpresaReq->SetAutoSize(false);
    lblEnderecoDadosEmpresaReq->SetWordWrap(true);
    lblEnderecoDadosEmpresaReq->SetAutoStretch(true);

    DetailBand = new TReportBand(QuickRep, TBandType::rbDetail);
    DetailBand->setObjectName(QStringLiteral("DetailBand"));

    // Every report's preview also saves as text, CSV (comma-separated), spreadsheet and RTF.
    QuickRep->SetExportFilters({TQRExportFilter{TQRExportFormat::Text},
                                TQRExportFilter{TQRExportFormat::Csv, QLatin1Char(',')},
                                TQRExportFilter{TQRExportFormat::Spreadsheet}, TQRExportFilter{TQRExportFormat::Rtf}});

    dsMASTER = new TDataSource(this);
    dsMASTER->setObjectName(QStringLiteral("dsMASTER"));
}

// The base class runs first. The two print options are set to true here, so values given to them
// before this call are lost; callers that want others must set them afterwards.
void TClsReportForm::Constructed()
{
    TClsForm::Constructed();
    // The data module has bound the form's data sets by now (Loaded).
    FillCompanyHeader();
    showProgress_ = true;
    choicePrinter_ = true;
    QuickRep->PrinterSettings().Duplex = false;
    QuickRep->PrinterSettings().ExtendedDuplex = 0;
}

void TClsReportForm::FillCompanyHeader()
{
    // The office's data live in row 1 of DADOS_EMPRESA; without a connection or that row the
    // header and footer stay empty.
    IDBModuleHooks *hooks = DBModuleHooks();
    if (!hooks || !hooks->MainDatabase())
        return;
    // Declared before the request that uses it, so C++ destroys the request first and the
    // transaction outlives it. Being local, it leaves the transactions of the report's own data
    // sets alone.
    TOrvIBTransaction transaction;
    transaction.SetDefaultDatabase(hooks->MainDatabase());
    transaction.SetParams(ReadCommittedParams());
    TCmDataSet request;
    request.setObjectName(QStringLiteral("REQUEST_DADOS_EMPRESA"));
    request.SetDatabase(hooks->MainDatabase());
    request.SetTransaction(&transaction);
    request.SetSelectSQL(QStringLiteral("select * from DADOS_EMPRESA where ID = :ID"));
    try {
        transaction.StartTransaction();
        request.ParamByName(QStringLiteral("ID")).SetAsInteger(1);
        request.Open();
        if (!request.IsEmpty()) {
            auto text = [&](const char *name) { return request.FieldByName(QLatin1String(name))->AsString(); };
            lblEmpresaDadosEmpresaReq->SetCaption(text("RAZAO_SOCIAL"));
            // The separators are fixed and stay when a column is empty: with NUMERO 10, no
            // COMPLEMENTO and BAIRRO Centro, the middle reads ", 10  - Centro", with two spaces
            // after the number.
            lblEnderecoDadosEmpresaReq->SetCaption(text("ENDERECO") + QStringLiteral(", ") + text("NUMERO") +
                                                   QLatin1Char(' ') + text("COMPLEMENTO") + QStringLiteral(" - ") +
                                                   text("BAIRRO") + QStringLiteral(" - ") + text("CIDADE") +
                                                   QStringLiteral(" - ") + text("UF") + QStringLiteral(" - ") +
                                                   text("CEP"));
        }
        request.Close();
    } catch (const std::exception &) {
        // A database without the office's table prints without them.
    }
    // Reached after success and after a caught error alike. The request only reads, so the
    // rollback ends the transaction with nothing to lose.
    if (transaction.InTransaction())
        transaction.Rollback();
}

void TClsReportForm::PrepareReport()
{
    // The pointer is a QPointer and turns null when the data set is destroyed; the bindings of an
    // earlier run are then left as they are.
    if (masterDataSet_) {
        MasterZReport->SetDataSet(masterDataSet_);
        dsMASTER->SetDataSet(masterDataSet_);
    }
    // Called after the binding, so the handler already finds the master data set attached. It runs
    // again on each ExecuteReport, so it must bear repetition.
    if (OnPrepareReport)
        OnPrepareReport(this);
}

// Duplex needs both the report's wish and a printer that supports it. Both settings are written
// each time, so a duplex choice left from an earlier run is cleared when either condition fails.
void TClsReportForm::ApplyDuplexSetting()
{
    const bool duplex = printDuplex_ && PrinterSupportsDuplex(QuickRep->PrinterSettings().PrinterName);
    QuickRep->PrinterSettings().Duplex = duplex;
    QuickRep->PrinterSettings().ExtendedDuplex = duplex ? 2 : 0;
}

bool TClsReportForm::ExecuteReport(int mode, int destination, const QString &fileName)
{
    bool result = false;
    {
        WaitCursor cursor;
        // Both mode flags start as false, so a report that turns on neither is refused in both
        // modes.
        if (mode == rmGraphic && !existGraphic_) {
            // The message box needs the normal cursor. The hourglass is put back afterwards only
            // so that the guard's destructor has its own entry to remove, keeping the stack
            // balanced.
            QApplication::restoreOverrideCursor();
            OrvMessage(QStringLiteral("Este relatório não está disponível em modo gráfico"));
            QApplication::setOverrideCursor(Qt::WaitCursor);
            return false;
        }
        if (mode == rmText && !existText_) {
            QApplication::restoreOverrideCursor();
            OrvMessage(QStringLiteral("Este relatório não está disponível em modo texto"));
            QApplication::setOverrideCursor(Qt::WaitCursor);
            return false;
        }
        PrepareReport();
        if (mode == rmGraphic) {
            // Lets pending events, such as repaints, run before the layout occupies the thread.
            // Other handlers can therefore run in the middle of this method.
            QApplication::processEvents();
            QuickRep->Prepare();
            QApplication::processEvents();
            switch (destination) {
            case rdPrinter:
                if (showProgress_) {
                    // The setup dialog appears only when both options are true; with progress off,
                    // the report prints without asking, whatever choicePrinter_ says.
                    if (choicePrinter_ && !QuickRep->PrinterSetup(this))
                        return false; // cancelled: nothing was printed
                    // Must follow the setup dialog, so that the duplex test reads the printer name
                    // in force when printing starts.
                    ApplyDuplexSetting();
                    result = QuickRep->Print(true);
                } else {
                    ApplyDuplexSetting();
                    result = QuickRep->Print(false);
                }
                break;
            case rdScreen:
                QApplication::processEvents();
                result = QuickRep->Preview() != nullptr;
                QApplication::processEvents();
                break;
            case rdPdfFile:
                // Success needs the export's own result and a file present at that path, so a
                // stale file alone does not count.
                result = QuickRep->ExportToPdf(fileName) && QFileInfo::exists(fileName);
                break;
            default:
                break;
            }
            return result;
        }
        TDataSet *data = MasterZReport->DataSet();
        // Being at both the beginning and the end marks an empty data set. A missing, closed or
        // empty one skips to the message below.
        if (data && data->Active() && !(data->Bof() && data->Eof())) {
            MasterZReport->Prepare();
            if (destination == rdPrinter)
                result = MasterZReport->Print();
            else
                result = MasterZReport->Preview() != nullptr;
            if (result || destination != rdPrinter)
                return result;
            return false; // a failed print is reported by the raw printing layer
        }
    }
    // Only a text run without rows gets here. The block above has ended, so the guard has already
    // restored the cursor before the box opens.
    OrvMessage(QStringLiteral("Seleção atual resultou em um relatório sem dados para impressão"));
    return false;
}

bool TClsReportForm::PreviewGraphic()
{
    return ExecuteReport(rmGraphic, rdScreen, QString());
}

bool TClsReportForm::PrintGraphic()
{
    return ExecuteReport(rmGraphic, rdPrinter, QString());
}

bool TClsReportForm::PreviewText()
{
    return ExecuteReport(rmText, rdScreen, QString());
}

bool TClsReportForm::PrintText()
{
    return ExecuteReport(rmText, rdPrinter, QString());
}

// Uses the graphic layout, so a report that exists only as text is refused with the graphic mode
// message and returns false.
bool TClsReportForm::ExportPDF(const QString &fileName)
{
    return ExecuteReport(rmGraphic, rdPdfFile, fileName);
}

} // namespace tarvix
