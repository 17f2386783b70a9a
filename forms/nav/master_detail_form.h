#pragma once
// The master-detail register window: a selector panel picks the master record (the client, for
// instance) whose detail rows the window edits. Opened as the detail of a data form that edits
// the master, it hides the selector, shares that form's transaction and leaves commits to it.

#include <QStringList>

#include "forms/nav/nav_db_form.h"

namespace tarvix {

class TCmLabel;
class TCmSpeedButton;
class TCmTavinEdit;

// The parts of `text` between ";" (the last part always, even when empty).
void SplitText(QStringList &list, const QString &text);

class TClsNavMasterDetailForm : public TClsNavDBForm {
    Q_OBJECT
public:
    explicit TClsNavMasterDetailForm(QWidget *owner = nullptr);
    ~TClsNavMasterDetailForm() override;

    // ---- components
    TCmBevel *bvlSepHeader = nullptr;
    TCmPanel *Selector = nullptr;
    TCmLabel *lblSelector = nullptr;
    TCmSpeedButton *bbtSelector = nullptr;
    TCmLabel *lblSelectorDesc = nullptr;
    TCmTavinEdit *edtKeySelector = nullptr;
    TCmPanel *pnlSelector = nullptr;
    TCmButton *bbtFirstSelector = nullptr;
    TCmButton *bbtPriorSelector = nullptr;
    TCmButton *bbtNextSelector = nullptr;
    TCmButton *bbtLastSelector = nullptr;

    TDataSource *MasterDataSource() const { return masterDataSource_; }
    TDataSet *MasterDataSet() const;
    void SetMasterDataSource(TDataSource *dataSource);
    QString SelectorFields() const { return selectorFields_; }
    void SetSelectorFields(const QString &text);
    QString KeyField() const { return keyField_; }
    QString DescField() const { return descField_; }
    bool MasterTracking() const { return masterTracking_; }
    bool ShowSelector() const { return showSelector_; }

    void ShowSelectorValues();
    bool SelectorMatches() const;

    // ---- new virtual operations (after the 27 of the data form)
    virtual void UpdateSelectorButtons();
    virtual void MasterChanged() {}

    void OpenActiveDataSet() override;
    void DoAtivaEmpresa() override;
    void EnterEditMode() override;
    void LeaveEditMode() override;
    void UpdateButtons() override;

    void bbtNewClick() override;
    void bbtModifyClick() override;
    void bbtDeleteClick() override;
    void bbtFirstClick() override;
    void bbtPriorClick() override;
    void bbtNextClick() override;
    void bbtLastClick() override;
    void mnuUpdateClick() override;

    // The selector's handlers.
    void SelectorMove(int where); // 0 first, 1 prior, 2 next, 3 last
    void edtKeySelectorCtrlEnter();
    void edtKeySelectorExit();
    void edtKeySelectorChange();

protected:
    void Constructed() override;
    void BeforeDestruction() override;
    void DoShow() override;
    void KeyDown(int &key, Qt::KeyboardModifiers shift) override;
    // The master's AfterScroll reaction.
    void MasterScroll(TDataSet *dataSet);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<TDataSource> masterDataSource_;
    QPointer<TDataSet> hookedMaster_;
    TDataSetNotifyEvent previousMasterAfterScroll_;
    QString selectorFields_, keyField_, descField_;
    bool masterTracking_ = false;
    bool showSelector_ = true;
};

} // namespace tarvix
