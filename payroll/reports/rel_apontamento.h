#pragma once
// The two payroll reports: "APONTAMENTO FOLHA", one client's month as downloaded (selection
// "Apontamentos Realizados", printed from the Apontamento Folha window), and "RELAÇÃO DE
// EVENTOS", the event catalogue. Graphic output only.

#include <QDate>

#include "forms/report/cls_report_form.h"
#include "forms/report/cls_report_select.h"

namespace tarvix {

class TCmDataSet;
class TOrvIBTransaction;
class TQRMemo;

class TfrmSelApontamento : public TClsReportSelect {
    Q_OBJECT
public:
    explicit TfrmSelApontamento(QWidget *owner = nullptr);
    int ClienteId = 0;
    QDate Referencia;

    // A month with nothing to print (not downloaded, or neither values nor observation) gets a
    // notice instead of a report.
    void btnOKClick() override;
};

class TfrmRptApontamento : public TClsReportForm {
    Q_OBJECT
public:
    explicit TfrmRptApontamento(QWidget *owner = nullptr);

    TOrvIBTransaction *Transacao = nullptr;
    TCmDataSet *MASTER = nullptr;
    TCmDataSet *VALORES = nullptr;
    TQRLabel *lblMes = nullptr;
    TQRMemo *memObservacao = nullptr;

    void PrepareReport() override;

protected:
    void FormCreate() override;
};

class TfrmSelRelacaoEventos : public TClsReportSelect {
    Q_OBJECT
public:
    explicit TfrmSelRelacaoEventos(QWidget *owner = nullptr);
};

class TfrmRptRelacaoEventos : public TClsReportForm {
    Q_OBJECT
public:
    explicit TfrmRptRelacaoEventos(QWidget *owner = nullptr);

    TOrvIBTransaction *Transacao = nullptr;
    TCmDataSet *EVENTO_FOLHA = nullptr;

    void PrepareReport() override;

protected:
    void FormCreate() override;
};

} // namespace tarvix
