#pragma once
// The authorisation groups: a code, a name, the taxes of the group and the office users who
// belong to it. Only a supervisor uses the window; he sees and links his own users (user 1
// sees every active user), and links to users he does not see are kept when he saves.

#include "platform/data/datasource.h"
#include "forms/nav/area_forms.h"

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
    void writeLinks(int groupId);
    int groupId() const;

    bool taxesFilled_ = false;
    bool usersFilled_ = false;
};

} // namespace tarvix
