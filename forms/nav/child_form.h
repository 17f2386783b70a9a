#pragma once
// Windows for the items of a record of another data window: always editing or inserting,
// posting into the owner's transaction (the owner commits with its record), and writing their
// change-log rows under the owner's screen, record and form name.

#include <memory>

#include "forms/data/tavin_db_form.h"
#include "platform/data/datasource.h"

namespace tarvix {

class TCmArea;
class TCmDBGrid;
class TClsNavChildDBForm;

// Follows the child's data source: back in browse state, it starts a new item (no items) or
// edits the current one.
class TClsAreaChildDataLink : public TDataLink {
public:
    explicit TClsAreaChildDataLink(TClsNavChildDBForm *form) : form_(form) {}

protected:
    void DataSetChanged() override;

private:
    TClsNavChildDBForm *form_;
    bool reacting_ = false;
};

class TClsNavChildDBForm : public TClsTavinDBForm {
    Q_OBJECT
public:
    explicit TClsNavChildDBForm(QWidget *owner = nullptr);
    ~TClsNavChildDBForm() override;

    // ---- components
    TCmPanel *pnlButtonsColumn = nullptr;
    TCmBevel *bvlVertButtons = nullptr;
    TCmButton *bbtOk = nullptr;      // "&Adicionar"
    TCmButton *bbtCancel = nullptr;  // "&Cancelar"
    TCmPanel *pnlDelete = nullptr;
    TCmButton *bbtDelete = nullptr;  // "&Excluir"
    QAction *HistricodoRegistro1 = nullptr; // F6
    // Where the window's contents go (the tool panel fills the window).
    QWidget *ClientArea() const { return clientArea_; }

    bool Refreshing() const { return refreshing_; }

    // ---- new virtual operations (after the 27 of the data form)
    virtual void RefreshAndNew();
    virtual void RefreshAndEdit();

    void SetDisableTavin(bool value) override;
    void SetCaptions(const QString &singular, const QString &plural, TOrvGender gender) override;
    void SetActiveDataSource(TDataSource *value) override;
    void ValidateFieldExit(QWidget *edit, QWidget *giveUpControl, bool autoPost) override;

    virtual void bbtOkClick();
    virtual void bbtCancelClick();
    virtual void bbtDeleteClick();
    void HistricodoRegistro1Click();

protected:
    void AfterConstruction() override;
    void FormClose(TCloseAction &action) override;

private:
    friend class TClsAreaChildDataLink;
    std::unique_ptr<TClsAreaChildDataLink> link_;
    QWidget *clientArea_ = nullptr;
    bool refreshing_ = false;
};

class TClsAreaChildDBForm : public TClsNavChildDBForm {
    Q_OBJECT
public:
    explicit TClsAreaChildDBForm(QWidget *owner = nullptr);

    TCmPanel *pnlBkArea = nullptr;
    TCmBevel *bvlGridSeparator = nullptr;
    TCmArea *Area = nullptr;
    TCmPanel *pnlGrid = nullptr;
    TCmDBGrid *gridActiveDataSet = nullptr;
    QAction *CtrlSpace1 = nullptr, *CtrlG1 = nullptr, *N2 = nullptr;
    QAction *First1 = nullptr, *Prior1 = nullptr, *Next1 = nullptr, *Last1 = nullptr;

    void SetActiveDataSource(TDataSource *value) override;
    void SetCaptions(const QString &singular, const QString &plural, TOrvGender gender) override;

    void gridActiveDataSetCellClick();
    void CtrlG1Click();
    // 0 first, 1 prior, 2 next, 3 last.
    void MoveClick(int where);

protected:
    void DoShow() override;
};

} // namespace tarvix
