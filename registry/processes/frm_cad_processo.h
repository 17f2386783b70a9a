#pragma once
// "Cadastro Processo" (TfrmCadProcesso): one process of the manager. A new process is posted in
// this window's own transaction; a change is made in the manager's transaction, which the
// manager hands over before showing it.

#include "forms/nav/area_forms.h"
#include "forms/validation/cm_evaluate.h"

class QFormLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace tarvix {

class TCmCheckBox;
class TCmDataSet;
class TCmTavinDate;
class TCmTavinEdit;
class TCmTavinMemo;
class TDataSource;
class TLookUpPicker;

class TEvalCadProcesso : public TEvalObj {
public:
    TEvalCadProcesso();
};

class TfrmCadProcesso : public TClsAreaDBForm {
    Q_OBJECT
public:
    explicit TfrmCadProcesso(QWidget *owner = nullptr);

    // The type: its number, the button that opens its find window and its name.
    TCmTavinEdit *edtTipoProcesso = nullptr;
    QToolButton *btnTipoProcesso = nullptr;
    QLabel *pnlTipoProcesso = nullptr;
    TCmTavinDate *edtDataInicio = nullptr;
    TCmTavinDate *edtDataTermino = nullptr;
    QLineEdit *edtUsuarioCriador = nullptr;
    // The responsible user and the client: typed keys, or chosen in their find windows (Ctrl+Enter
    // or the button beside the key), with the name shown beside them.
    TLookUpPicker *pkUsuarioResp = nullptr;
    TCmTavinEdit *edtUsuarioResp = nullptr;
    TLookUpPicker *pkCliente = nullptr;
    TCmTavinEdit *edtCliente = nullptr;
    TCmTavinEdit *CmTavinFloat1 = nullptr;
    TCmTavinMemo *memObservacao = nullptr;
    QLineEdit *edtQtd = nullptr;
    TCmCheckBox *CmCheckBox1 = nullptr;
    TCmTavinMemo *memObsCliente = nullptr;
    QLineEdit *edtQtd2 = nullptr;
    TCmDataSet *USUARIO = nullptr;  // the users who may run processes

    // Set by the opener before showing.
    void SetProcess(bool mayEdit, int processId, bool edit)
    {
        mayEdit_ = mayEdit;
        processId_ = processId;
        edit_ = edit;
    }
    // The process the window stored (or showed).
    int ProcessId() const { return processId_; }

    void NewRecord() override;
    void PostRecord() override;
    void CancelRecord() override;
    void AfterOpenDataSets() override;
    void CustomEvaluate() override;

    // The client and the responsible user the edits name; 0 when none exists.
    int ChosenClientId() const;
    int ChosenUserId() const;

protected:
    void FormCreate() override;
    void FormClose(TCloseAction &action) override;

public:
    // What the window does once its data sets are open (100 ms after): show, edit or start the process.
    void StartEditing();

private:
    void BuildTypeEdit(QFormLayout *layout, TDataSource *source);
    void RefuseUnknownType();
    // The note counters: what is left of each note's 255 characters.
    void ShowNoteRoom();
    // The stored type's name beside its number.
    void ShowTypeName();
    void ShowOnly();
    bool mayEdit_ = true;
    int processId_ = 0;
    bool edit_ = false;
    bool activeClientsOnly_ = false;
    bool started_ = false;
};

} // namespace tarvix
