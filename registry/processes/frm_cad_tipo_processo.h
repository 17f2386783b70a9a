#pragma once
// "Tipos Processos" (TfrmCadTipoProcesso): a process type with its ordered check list. The items
// are kept on screen (CHECKLIST, edited in TfrmCadProcScript) and saved as the type's record
// rows, with the type, under its final number and in its commit; the order on screen becomes
// PRIORIDADE then.

#include "forms/nav/area_forms.h"
#include "forms/validation/cm_evaluate.h"
#include "registry/processes/check_list_rows.h"

class QLabel;
class QTreeWidgetItem;

namespace tarvix {

class TCmDataSet;
class TCmListView;
class TCmMemoryData;
class TCmTavinEdit;
class TDataSource;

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
    // The items on screen: CHAVE (the stored ID, or a negative number for an item not stored
    // yet) and the item's columns.
    TCmMemoryData *CHECKLIST = nullptr;

    void NewRecord() override;
    void CancelRecord() override;
    void DeleteRecord() override;
    void AfterOpenDataSets() override;
    void RecordChanged() override;
    void PostRecord() override;

    // Reads the stored items of the type on screen.
    void LoadCheckList();
    // "up" (-1) or "down" (+1); no change beyond the ends.
    void MoveCheckListItem(int direction);
    // The item window for a new item (edit false) or the selected one.
    void OpenItem(bool edit);
    void RemoveItem();
    // Copies the items of `fromType` to the end of the list; asks the locate window when 0.
    void CopyCheckList(int fromType = 0);
    // The item key (CHAVE) of a row.
    static int RowItemId(const QTreeWidgetItem *row);

protected:
    void FormCreate() override;

private:
    int TypeOnScreen() const;
    void ShowCheckList(const QList<TCheckListItem> &items);
    QList<TCheckListItem> ShownCheckList() const;
    // The list rows follow CHECKLIST: texts brought up to date, items added at the end.
    void SyncListWithItems();

    TCheckListRows checkListRows_;
    int lastNewKey_ = 0;
};

} // namespace tarvix
