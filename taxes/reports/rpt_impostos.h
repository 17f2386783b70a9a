#pragma once
// "Listagem de Impostos": the month's imported (or all) taxes of the clients released for
// import, client by client.

#include "taxes/reports/tax_report_select.h"

namespace tarvix {

class TCmRadioGroup;
class TOrvMemoryData;

class TfrmSelImpostos : public TTaxReportSelect {
    Q_OBJECT
public:
    explicit TfrmSelImpostos(QWidget *owner = nullptr);
    TCmRadioGroup *rgListagem = nullptr; // "Somente os Impostos Importados", "Todos os Impostos"
    bool TodosImpostos() const;

protected:
    void FormCreate() override;
    void FormShow() override;
};

class TfrmrptImpostos : public TClsReportForm {
    Q_OBJECT
public:
    explicit TfrmrptImpostos(QWidget *owner = nullptr);
    TOrvMemoryData *DADOS = nullptr;
    void PrepareReport() override;

protected:
    void FormCreate() override;
};

} // namespace tarvix
