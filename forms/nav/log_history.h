#pragma once
// "Histórico do Registro": the user-action log rows of one record of one window, newest first,
// each with the user's full name, date, time and the logged text.

#include <QString>

#include "forms/base/hint_forms.h"

class QListWidget;

namespace tarvix {

class TCmDataSet;
class TDataSource;
class TOrvIBTransaction;

// The text shown for a row's LOG: without a leading "|", every further "|" a line break, and
// the token line when the token is not the all-zero GUID.
QString HistoryLogText(const QString &log, const QString &token);

class TClsLogHistory : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TClsLogHistory(QWidget *owner = nullptr);

    TCmDataSet *USUARIO_LOG = nullptr;
    TDataSource *dsUSUARIO_LOG = nullptr;
    TOrvIBTransaction *ActiveTransaction = nullptr;
    // One entry per row: name, date and time, then the text.
    QListWidget *DBCtrlGrid = nullptr;

    QString FormName() const { return formName_; }
    void SetFormName(const QString &name) { formName_ = name; }
    int RecordID() const { return recordID_; }
    void SetRecordID(int id) { recordID_ = id; }

protected:
    void FormCreate() override;
    void DoShow() override;
    void FormClose(TCloseAction &action) override;

private:
    void CalcFields(TDataSet *dataSet);
    void FillRows();
    QString formName_;
    int recordID_ = 0;
};

} // namespace tarvix
