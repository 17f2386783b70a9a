#pragma once
// "Relação de Processos": the selection dialog of the process report (TfrmSelProcessos) and
// the report "ANDAMENTO PROCESSO" (TfrmRptProcessos). From the menu the user chooses a range
// of process numbers and a status; from the manager the dialog takes the manager's filters and
// hides its own range and status.

#include "forms/report/cls_report_form.h"
#include "forms/report/cls_report_select.h"
#include "registry/processes/process_store.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tarvix {

class TCmDataSet;
class TQRLabel;
class TQRMemo;
class TReportSubDetail;

class TfrmSelProcessos : public TClsReportSelect {
    Q_OBJECT
public:
    explicit TfrmSelProcessos(QWidget *owner = nullptr);

    QLineEdit *edtInicio = nullptr;
    QLineEdit *edtFim = nullptr;
    QLabel *lblInicio = nullptr, *lblFim = nullptr;
    TCmRadioGroup *rdgProcesso = nullptr;  // "Todos", "Em andamento"
    QCheckBox *chkSaltar = nullptr;
    QCheckBox *chbAndamento = nullptr;
    QCheckBox *chbCheckList = nullptr;

    // Manager mode: its status (0 "Todos", 1 "Encerrado", 2 "Em andamento") and IDs.
    void SetFromManager(const TProcessFilter &filter)
    {
        fromManager_ = true;
        managerFilter_ = filter;
    }
    bool FromManager() const { return fromManager_; }
    TProcessFilter ManagerFilter() const { return managerFilter_; }
    // The range of the edits (0 when not numbers).
    int Inicio() const;
    int Fim() const;

    void btnOKClick() override;

protected:
    void DoShow() override;

private:
    bool fromManager_ = false;
    TProcessFilter managerFilter_;
};

class TfrmRptProcessos : public TClsReportForm {
    Q_OBJECT
public:
    explicit TfrmRptProcessos(QWidget *owner = nullptr);

    TOrvIBTransaction *OrvIBTransaction = nullptr;
    TCmDataSet *PROCESSO = nullptr;
    TCmDataSet *CHECK_LIST = nullptr;
    TCmDataSet *PROC_EVE = nullptr;
    TReportSubDetail *CheckListBand = nullptr;
    TReportSubDetail *ProgressBand = nullptr;
    TReportBand *CheckListHeader = nullptr;
    TReportBand *ProgressHeader = nullptr;
    TReportBand *LatestBand = nullptr;
    TQRLabel *qlblDescricao = nullptr;
    TQRLabel *qlblDATA_UA = nullptr;
    TQRLabel *qlblWEB_UA = nullptr;
    TQRMemo *memoDESC_UA = nullptr;

    void PrepareReport() override;

protected:
    void FormCreate() override;

private:
    TfrmSelProcessos *Dialog() const;
    void FillLatestEntry();
};

} // namespace tarvix
