#pragma once
// "Rastreamento de Impostos": the month's authorised taxes still without an e-Protocol (model
// 1), or the taxes configured for a client that were neither typed nor imported (model 2),
// with the due date the calendar gives them.

#include "taxes/reports/tax_report_select.h"

namespace tarvix {

class TCmRadioGroup;
class TOrvMemoryData;

class TfrmSelImpSemProtocolo : public TTaxReportSelect {
    Q_OBJECT
public:
    explicit TfrmSelImpSemProtocolo(QWidget *owner = nullptr);
    TCmRadioGroup *rgModelo = nullptr;
    // 1 or 2; 0 when none is chosen.
    int Modelo() const;
    void btnOKClick() override;

protected:
    void FormCreate() override;
    void FormShow() override;
};

class TfrmRptImpSemProtocolo : public TClsReportForm {
    Q_OBJECT
public:
    explicit TfrmRptImpSemProtocolo(QWidget *owner = nullptr);
    TOrvMemoryData *DADOS = nullptr;
    TQRLabel *lblPeriodo = nullptr;
    TQRLabel *lblModelo = nullptr;
    void PrepareReport() override;

protected:
    void FormCreate() override;
};

} // namespace tarvix
