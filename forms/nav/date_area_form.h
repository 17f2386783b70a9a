#pragma once
// A data window with a month/year reference date above its contents; closing it writes that
// month back to the working reference date (which re-titles the open windows).

#include "forms/nav/nav_db_form.h"

namespace tarvix {

class TCmLabel;
class TCmTavinDate;
class TOrvMemoryData;

class TClsDateAreaDBForm : public TClsCustomDBForm {
    Q_OBJECT
public:
    explicit TClsDateAreaDBForm(QWidget *owner = nullptr);
    ~TClsDateAreaDBForm() override;

    TCmPanel *CmPanel1 = nullptr;
    TCmLabel *CmLabel1 = nullptr;
    TCmTavinDate *edtDate = nullptr;
    TCmPanel *pnlDateExtension = nullptr;
    TCmPanel *CmPanel3 = nullptr;
    TOrvMemoryData *DATA = nullptr;
    TDataSource *dsDATA = nullptr;
    TOrvIBTransaction *Transaction = nullptr;

    void edtDateChange();

protected:
    void changeEvent(QEvent *event) override;
    void FormShow() override;
    void FormClose(TCloseAction &action) override;
    void BeforeDestruction() override;

private:
    // The month's caption shows whole whatever the month.
    void FitDateExtension();
};

} // namespace tarvix
