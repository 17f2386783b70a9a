#pragma once
// The authorisation groups: a code, a name, the taxes of the group and the office users who
// belong to it. Only a supervisor uses the window; he sees and links his own users (user 1
// sees every active user), and links to users he does not see are kept when he saves. The
// ticks are the group's record rows (framework/data/record_rows.h): the group's save writes
// those ticked or unticked since the group was read, under the group's final number, in the
// group's commit; one another workstation changed meanwhile refuses the save with the offer to
// reload.

#include "platform/data/datasource.h"
#include "forms/nav/area_forms.h"
#include "framework/data/record_rows.h"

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
    void CancelRecord() override;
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

    TLinkedRows taxes_{QStringLiteral("GRUPO_AUT_IMP"), QStringLiteral("GRUPO_AUTID"), QStringLiteral("IMPOSTOID")};
    TLinkedRows users_{QStringLiteral("GRUPO_AUT_USU"), QStringLiteral("GRUPO_AUTID"), QStringLiteral("USUARIOID")};
    bool taxesFilled_ = false;
    bool usersFilled_ = false;
};

} // namespace tarvix
