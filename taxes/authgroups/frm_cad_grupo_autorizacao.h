#pragma once
// The authorisation groups: a code, a name, the taxes of the group and the office users who
// belong to it. Only a supervisor uses the window; he sees and links his own users (user 1
// sees every active user), and links to users he does not see are kept when he saves. A save
// writes only the taxes and users ticked or unticked since the group was shown, in the same
// commit as the group; one another workstation changed meanwhile refuses the save with the
// offer to reload.

#include "platform/data/datasource.h"
#include "forms/nav/area_forms.h"
#include "framework/data/row_set_changes.h"

namespace tarvix {

class TCmListView;
class TCmTavinEdit;

class TfrmCadGrupoAutorizacao : public TClsAreaDBForm {
    Q_OBJECT
public:
    explicit TfrmCadGrupoAutorizacao(QWidget *owner = nullptr);

    TCmTavinEdit *edtCodigo = nullptr;
    TCmTavinEdit *edtNome = nullptr;
    TCmListView *ListImposto = nullptr;
    TCmListView *ListUsuario = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;
    void OpenActiveDataSet() override;
    void NewRecord() override;
    void PostRecord() override;
    void EnterEditMode() override;
    void LeaveEditMode() override;
    void DeleteRecord() override;
    void RecordChanged() override;
    void AfterOpenDataSets() override;

private:
    void fillLists();
    void tickLists();
    void untickAll();
    int groupId() const;
    // Writes the links ticked or unticked since tickLists read them (uncommitted); raises
    // ERecordChanged when one of them is no longer as read.
    void writeChangedLinks(int groupId);
    // After a refused save: the stored ticks, keeping the user's where the other left them.
    void reloadTicksKeepingTyped();

    TRowSet taxesRead_, usersRead_;
    bool taxesFilled_ = false;
    bool usersFilled_ = false;
};

} // namespace tarvix
