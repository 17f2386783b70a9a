#pragma once
// The modal selection dialog of every report: output (screen or printer), print mode (graphic
// or text) and duplex, remembered per user and module; "&Imprimir" runs the report form of the
// dialog's class and logs the print.

#include <QPointer>
#include <QString>

#include "forms/base/hint_forms.h"
#include "forms/core/form.h"
#include "platform/data/dataset.h"

namespace tarvix {

class TClsReportForm;
class TCmCheckBox;
class TCmQuery;
class TCmRadioGroup;
class TDataSource;
class TOrvIBTransaction;

class TClsReportSelect : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TClsReportSelect(QWidget *owner = nullptr);

    bool ChoicePrinter() const { return choicePrinter_; }
    void SetChoicePrinter(bool v) { choicePrinter_ = v; }
    bool ShowProgresQuickReport() const { return showProgress_; }
    void SetShowProgresQuickReport(bool v) { showProgress_ = v; }
    TDataSet *MasterDataSet() const { return masterDataSet_; }
    void SetMasterDataSet(TDataSet *dataSet) { masterDataSet_ = dataSet; }
    QString MasterSQL() const { return masterSQL_; }
    bool ExportPDF() const { return exportPDF_; }
    void SetExportPDF(bool v) { exportPDF_ = v; }
    QString FileNamePDF() const { return fileNamePDF_; }
    void SetFileNamePDF(const QString &name) { fileNamePDF_ = name; }
    TFormClass ReportFormClass;

    TCmRadioGroup *rgSaida = nullptr;
    TCmRadioGroup *rgModoImpressao = nullptr;
    TCmCheckBox *chkFrenteVerso = nullptr;
    TOrvIBTransaction *Transaction = nullptr;
    TCmQuery *MainQuery = nullptr;
    TDataSource *dsMainQuery = nullptr;

    // The stored parameter name of a choice: the first 16 characters of the dialog's name and
    // the suffix ("SD", "MI", "DU").
    QString ChoiceName(const QString &suffix) const;

    virtual void btnOKClick();
    virtual void btnCancelClick();
    void rgSaidaClick();

protected:
    virtual void OpenMasterDataSet(TClsReportForm *reportForm);
    virtual void SaveReportChoices();
    void DoCreate() override;
    void DoShow() override;

private:
    bool choicePrinter_ = true;
    bool showProgress_ = true;
    bool exportPDF_ = false;
    QString fileNamePDF_;
    QString masterSQL_;
    QPointer<TDataSet> masterDataSet_;
};

} // namespace tarvix
