#pragma once
// The payroll event catalogue ("Cadastro de Eventos"): a grid of EVENTO_FOLHA with its editing
// area, checked by TEvalCadEvento. With the export-code switch of "connection.ini" off, a check
// box stores "S" (left out of the exported files) or "N" in CODIGO_EXPORT; with it on,
// CODIGO_EXPORT is typed as the event's code in the payroll software.

#include "forms/nav/area_forms.h"
#include "forms/validation/cm_evaluate.h"
#include "platform/data/datasource.h"

class QCheckBox;
class QLabel;

namespace tarvix {

class TCmDataSet;
class TCmTavinEdit;
class TDataSource;

class TEvalCadEvento : public TEvalObj {
public:
    TEvalCadEvento();
};

class TfrmCadEventoFolha : public TClsAreaDBGridForm {
    Q_OBJECT
public:
    explicit TfrmCadEventoFolha(QWidget *owner = nullptr);

    TCmDataSet *EVENTO_FOLHA = nullptr;
    TDataSource *dsEVENTO_FOLHA = nullptr;
    TCmTavinEdit *edtCodigo = nullptr;
    TCmTavinEdit *edtDescricao = nullptr;
    TCmTavinEdit *edtTipoParametro = nullptr;
    TCmTavinEdit *edtPrioridade = nullptr;
    TCmTavinEdit *edtCodigoExport = nullptr;
    QLabel *lblCodigoExport = nullptr;
    TCmTavinEdit *edtTipoLancamento = nullptr;
    QCheckBox *chbExcluir = nullptr;

    bool CodigoExportacaoAtivo() const { return codigoExportacao_; }

    void PostRecord() override;
    void NewRecord() override;
    void CancelRecord() override;
    void DeleteRecord() override;
    void RecordChanged() override;

protected:
    void FormCreate() override;
    // The exclude box follows the reloaded record where the user left it alone.
    void ReloadEditedRecord(TCmDataSet *dataSet) override;

private:
    bool codigoExportacao_ = false;
};

} // namespace tarvix
