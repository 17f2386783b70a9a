#pragma once
// "Andamentos" (TfrmCadAndamentoProc): the progress entries of the manager's current process,
// in the manager's transaction (the manager commits when the window closes).

#include "forms/nav/child_form.h"
#include "forms/validation/cm_evaluate.h"

class QLabel;
class QLineEdit;

namespace tarvix {

class TCmCheckBox;
class TCmTavinDate;
class TCmTavinEdit;

class TEvalCadAndamentoProc : public TEvalObj {
public:
    TEvalCadAndamentoProc();
};

class TfrmCadAndamentoProc : public TClsAreaChildDBForm {
    Q_OBJECT
public:
    explicit TfrmCadAndamentoProc(QWidget *owner = nullptr);

    TCmTavinDate *edtData = nullptr;
    TCmTavinEdit *edtDescricao = nullptr;
    QLineEdit *edtQtd = nullptr;
    TCmTavinEdit *edtTipoEvento = nullptr;
    TCmTavinEdit *edtUsuario = nullptr;
    TCmCheckBox *CmCheckBox1 = nullptr;
    QLabel *lblNum = nullptr;
    QLabel *lblTipoProc = nullptr;
    QLabel *lblDescricao = nullptr;
    TDataSource *dsPROCESSO_EVE = nullptr;

    void NewRecord() override;

protected:
    void FormCreate() override;
};

} // namespace tarvix
