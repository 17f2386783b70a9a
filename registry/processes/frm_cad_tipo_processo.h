#pragma once
// "Tipos Processos" (TfrmCadTipoProcesso): a process type with its ordered check list. Items
// are edited in TfrmCadProcScript in this window's transaction and stored with the type; the
// order on screen becomes PRIORIDADE when the type is posted.

#include "forms/nav/area_forms.h"
#include "forms/validation/cm_evaluate.h"

class QLabel;
class QTreeWidgetItem;

namespace tarvix {

class TCmDataSet;
class TCmListView;
class TCmTavinEdit;

class TEvalCadTipoProcesso : public TEvalObj {
public:
    TEvalCadTipoProcesso();
};

class TfrmCadTipoProcesso : public TClsAreaDBForm {
    Q_OBJECT
public:
    explicit TfrmCadTipoProcesso(QWidget *owner = nullptr);

    TCmTavinEdit *edtID = nullptr;
    TCmTavinEdit *edtNome = nullptr;
    TCmListView *CmListView = nullptr;
    TCmButton *CmButton1 = nullptr;  // "Adicionar..."
    TCmButton *CmButton2 = nullptr;  // "Editar..."
    TCmButton *CmButton3 = nullptr;  // "Remover..."
    TCmButton *CmButton4 = nullptr;  // up
    TCmButton *CmButton5 = nullptr;  // down
    QLabel *Label1 = nullptr;        // "Copiar check list de outro tipo de processo "
    TCmDataSet *PROC = nullptr;      // the types that have items (copy source)

    void NewRecord() override;
    void CancelRecord() override;
    void DeleteRecord() override;
    void AfterOpenDataSets() override;
    void RecordChanged() override;
    bool GetCanPost() override;
    void PostRecord() override;

    void LoadCheckList();
    // "up" (-1) or "down" (+1); no change beyond the ends.
    void MoveCheckListItem(int direction);
    void RenumberCheckList();
    // The item window for a new item (edit false) or the selected one.
    void OpenItem(bool edit);
    void RemoveItem();
    // Copies the items of `fromType`; asks the locate window when 0.
    void CopyCheckList(int fromType = 0);
    // The item ID of a row.
    static int RowItemId(const QTreeWidgetItem *row);

protected:
    void FormCreate() override;

private:
    // Before a save or a change of the check list: a restart of the server since the window's
    // transaction began took what it held. The type Novo posted is written again as it was
    // posted, with the items attached to it as they stand on screen, and the work goes on over
    // them; the check-list changes of a stored type are said lost, the list shows what is
    // stored and the save stops (EAbort) so that the user can look before saving again.
    void RecoverWorkLostWithTheServer();
    void RestoreEarlyPostedType();
    // The order on screen stored as PRIORIDADE, each item only while it still holds the
    // priority the list was loaded with: otherwise nothing of it is written, the user is told
    // that another workstation changed the check list and is offered its reload (EAbort).
    void RefuseCheckListChanged(const QString &detail);
    int earlyPostedId_ = 0;  // the type Novo posted, while it is not saved
    int renumberedFrom_ = 0; // the number Novo gave the type, when another type took it meanwhile
};

} // namespace tarvix
