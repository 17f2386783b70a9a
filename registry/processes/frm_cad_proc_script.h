#pragma once
// "Check List" (TfrmCadProcScript): one check-list item of the type being edited, over the
// items the type window that opens it keeps on screen (they are saved with the type). Ticking the
// item on a process may add an automatic progress entry.

#include "forms/nav/area_forms.h"
#include "forms/validation/cm_evaluate.h"

class QLineEdit;

namespace tarvix {

class TCmCheckBox;
class TCmTavinEdit;
class TDataSet;
class TDataSource;

class TEvalCadProcScript : public TEvalObj {
public:
    TEvalCadProcScript();
};

class TfrmCadProcScript : public TClsAreaDBForm {
    Q_OBJECT
public:
    explicit TfrmCadProcScript(QWidget *owner = nullptr);

    TCmTavinEdit *edtTitulo = nullptr;
    TCmCheckBox *chbAplicar = nullptr;
    TCmTavinEdit *edtTipoEvento = nullptr;
    TCmTavinEdit *edtDescricao = nullptr;
    QLineEdit *edtQtd = nullptr;

    // Set by the opener before showing: the item to edit (edit true) or a new item.
    void SetItem(int id, bool edit)
    {
        itemId_ = id;
        edit_ = edit;
    }

    void NewRecord() override;
    void PostRecord() override;
    void CancelRecord() override;
    void EnterEditMode() override;
    void LeaveEditMode() override;
    void AfterOpenDataSets() override;
    void bbtOkClick() override;
    // The type's save logs its items: nothing is logged when an item is only kept on screen.
    QString GetPostLogText() override;

    // The description's controls follow "Aplicar andamento...".
    void UpdateAutoProgressControls();

protected:
    void FormCreate() override;

public:
    // What the window does once its data sets are open (100 ms after): edit the item or start a new one.
    void StartEditing();

private:
    TDataSource *ItemsSource();
    TDataSet *Items();
    void SetAutoControlsEnabled(bool enabled);
    int itemId_ = 0;
    bool edit_ = false;
    TDataSource *dsItems_ = nullptr;
};

} // namespace tarvix
