#pragma once
// The base of every printed report: a form that is never shown. It carries a banded graphic
// layout (QuickRep) and a text layout for dot-matrix printers (MasterZReport), fills the
// office's name and address into the page header and footer, and runs the report to the
// screen, the printer or a PDF file.

#include <functional>

#include <QPointer>
#include <QString>

#include "forms/base/cls_form.h"
#include "platform/data/dataset.h"

namespace tarvix {

class TDataSource;
class TQRLabel;
class TQRShape;
class TQuickRep;
class TReportBand;
class TZReport;

// The text of the box a printout's read shows (TCmDataSet::SetReadWaitText): the select of a
// printout reads the whole period or register and is sorted by the engine before its first row.
const QString &ReportReadWaitText();

class TClsReportForm : public TClsForm {
    Q_OBJECT
public:
    enum TReportMode { rmGraphic = 0, rmText = 1 };
    enum TReportDestination { rdPrinter = 0, rdScreen = 1, rdPdfFile = 2 };

    explicit TClsReportForm(QWidget *owner = nullptr);

    bool ChoicePrinter() const { return choicePrinter_; }
    void SetChoicePrinter(bool v) { choicePrinter_ = v; }
    bool ShowProgresQuickReport() const { return showProgress_; }
    void SetShowProgresQuickReport(bool v) { showProgress_ = v; }
    bool PrintDuplex() const { return printDuplex_; }
    void SetPrintDuplex(bool v) { printDuplex_ = v; }
    bool ExistReportGraphic() const { return existGraphic_; }
    void SetExistReportGraphic(bool v) { existGraphic_ = v; }
    // A report class with a text layout also declares Q_CLASSINFO("TarvixTextLayout", "true"),
    // so that its selection dialog offers the text mode before the report is built.
    bool ExistReportText() const { return existText_; }
    void SetExistReportText(bool v) { existText_ = v; }
    TDataSet *MasterDataSet() const { return masterDataSet_; }
    void SetMasterDataSet(TDataSet *dataSet) { masterDataSet_ = dataSet; }

    std::function<void(QObject *sender)> OnPrepareReport;

    virtual void PrepareReport();
    virtual bool ExecuteReport(int mode, int destination, const QString &fileName);
    virtual bool PreviewGraphic();
    virtual bool PrintGraphic();
    virtual bool PreviewText();
    virtual bool PrintText();
    bool ExportPDF(const QString &fileName);

    TZReport *MasterZReport = nullptr;
    TQuickRep *QuickRep = nullptr;
    TReportBand *PageHeaderBand = nullptr;
    TQRLabel *qlblTitulo = nullptr;
    TQRLabel *lblEmpresaDadosEmpresaReq = nullptr;
    TQRShape *QRShape2 = nullptr;
    TReportBand *PageFooterBand = nullptr;
    TQRShape *QRShape1 = nullptr;
    TQRLabel *lblEnderecoDadosEmpresaReq = nullptr;
    TReportBand *DetailBand = nullptr;
    TDataSource *dsMASTER = nullptr;

protected:
    void Constructed() override;
    void ApplyDuplexSetting();
    virtual void FillCompanyHeader();

private:
    bool choicePrinter_ = true;
    bool showProgress_ = true;
    bool printDuplex_ = false;
    bool existGraphic_ = false;
    bool existText_ = false;
    QPointer<TDataSet> masterDataSet_;
};

} // namespace tarvix
