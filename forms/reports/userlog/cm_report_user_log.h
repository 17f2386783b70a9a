#pragma once
// The user activity log report: the selection dialog with its filters (user, screen, date
// and time ranges, a word of the text) and the report form that lists the module's log
// grouped by user.

#include <QString>

#include "forms/report/cls_report_form.h"
#include "forms/report/cls_report_select.h"

class QLineEdit;
class QTimeEdit;

namespace tarvix {

class TCmDBGrid;
class TCmDataSet;
class TCmIBSQL;
class TCmTavinDate;
class TQRDBText;
class TReportGroup;

class TClsReportUserLog : public TClsReportSelect {
    Q_OBJECT
public:
    explicit TClsReportUserLog(QWidget *owner = nullptr);

    TOrvIBTransaction *OrvTransaction = nullptr;
    TCmDataSet *USUARIO = nullptr;
    TCmDataSet *TELA = nullptr;
    TCmIBSQL *AJUSTE = nullptr;
    TCmIBSQL *RESTANTES = nullptr;
    TDataSource *dsUSUARIO = nullptr;
    TDataSource *dsTELA = nullptr;
    TCmCheckBox *chUsuario = nullptr;
    TCmDBGrid *CmDBGrid1 = nullptr;
    TCmCheckBox *chTela = nullptr;
    TCmDBGrid *CmDBGrid2 = nullptr;
    TCmCheckBox *chData = nullptr;
    TCmTavinDate *CmTavinDate1 = nullptr;
    TCmTavinDate *CmTavinDate2 = nullptr;
    TCmCheckBox *chTempo = nullptr;
    QTimeEdit *DateTimePicker1 = nullptr;
    QTimeEdit *DateTimePicker2 = nullptr;
    QLineEdit *edtDescricaoLog = nullptr;

    void chUsuarioClick();
    void chTelaClick();
    void chDataClick();
    void chTempoClick();

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &action) override;

private:
    void NormaliseScreenTitles();
};

class TClsReportFormLogUser : public TClsReportForm {
    Q_OBJECT
public:
    explicit TClsReportFormLogUser(QWidget *owner = nullptr);

    TOrvIBTransaction *Transaction = nullptr;
    TCmDataSet *USUARIO_LOG = nullptr;
    TReportGroup *GroupUsuario = nullptr;

    void PrepareReport() override;

protected:
    void FormCreate() override;

private:
    TClsReportUserLog *Dialog() const;
};

} // namespace tarvix
