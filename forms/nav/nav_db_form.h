#pragma once
// The register window: TClsCustomDBForm adds the Gravar/Cancelar panel to the data form;
// TClsNavDBForm adds the navigator (New, Modify, Delete and the four movement buttons), the
// options menu (search, refresh, record history, orderings) with their shortcuts, and its own
// transaction, so that each register window commits and rolls back on its own.

#include <QAction>
#include <QMenu>

#include "forms/data/tavin_db_form.h"

namespace tarvix {

class TOrvIBTransaction;

class TClsCustomDBForm : public TClsTavinDBForm {
    Q_OBJECT
public:
    explicit TClsCustomDBForm(QWidget *owner = nullptr);

    TCmPanel *Command = nullptr;
    TCmPanel *pnlOkCancel = nullptr;
    TCmButton *bbtOk = nullptr;
    TCmButton *bbtCancel = nullptr;
    QAction *bbtOk1 = nullptr;      // Ctrl+G
    QAction *bbtCancel1 = nullptr;  // Ctrl+A

    void SetCaptions(const QString &singular, const QString &plural, TOrvGender gender) override;
    void ValidateFieldExit(QWidget *edit, QWidget *giveUpControl, bool autoPost) override;

    // Gravar and Cancelar (the window's button handlers).
    virtual void bbtOkClick();
    virtual void bbtCancelClick();

protected:
    void bbtOk1Click();
    void bbtCancel1Click();
    // Alt+S ("Salvar") saves as Gravar does, unless a control of the window is marked with S.
    void KeyDown(int &key, Qt::KeyboardModifiers shift) override;
};

class TClsNavDBForm : public TClsCustomDBForm {
    Q_OBJECT
public:
    explicit TClsNavDBForm(QWidget *owner = nullptr);
    ~TClsNavDBForm() override;

    // ---- components
    TCmButton *bbtNew = nullptr;
    TCmButton *bbtModify = nullptr;
    TCmButton *bbtDelete = nullptr;
    TCmButton *bbtFirst = nullptr;
    TCmButton *bbtPrior = nullptr;
    TCmButton *bbtNext = nullptr;
    TCmButton *bbtLast = nullptr;
    QAction *mnuSearch = nullptr;
    QAction *mnuUpdate = nullptr;
    QAction *mnuHistory = nullptr;
    QAction *N3 = nullptr;
    QMenu *mnuOrderBy = nullptr;
    QAction *N2 = nullptr;
    QAction *bbtNew1 = nullptr, *bbtModify1 = nullptr, *bbtDelete1 = nullptr, *bbtSearch1 = nullptr;
    QAction *bbtFirst1 = nullptr, *bbtPrior1 = nullptr, *bbtNext1 = nullptr, *bbtLast1 = nullptr;
    QAction *bbtUpdate1 = nullptr, *GravarNovo1 = nullptr, *Pesquisar1 = nullptr, *HistorioRegistro1 = nullptr;
    // The window's own transaction (read committed, record versions, no wait).
    TOrvIBTransaction *Transaction = nullptr;

    void EnterEditMode() override;
    void LeaveEditMode() override;
    void UpdateButtons() override;
    void DoAtivaEmpresa() override;
    void SetCaptions(const QString &singular, const QString &plural, TOrvGender gender) override;
    void OpenDataSets() override;
    void OpenActiveDataSet() override;

    // ---- handlers
    virtual void bbtNewClick();
    virtual void bbtModifyClick();
    virtual void bbtDeleteClick();
    virtual void bbtFirstClick();
    virtual void bbtPriorClick();
    virtual void bbtNextClick();
    virtual void bbtLastClick();
    virtual void mnuSearchClick();
    virtual void mnuUpdateClick();
    virtual void mnuHistoryClick();
    void bbtOkClick() override;
    void bbtCancelClick() override;
    void GravarNovo1Click();
    // A click on an item of "Ordenar por".
    void OrderByClick(QAction *item);

protected:
    // Ends the window's transaction while the window is still whole: the rollback closes the
    // data sets, and the controls bound to them run their handlers.
    void BeforeDestruction() override;
    void FormClose(TCloseAction &action) override;
    // Builds the "Ordenar por" items from OrderFields and the stored choice.
    void BuildOrderMenu();
    // Moves the focus to `button` when it can take it.
    static void FocusIfCan(QWidget *control);
    static void TriggerIfEnabled(QAction *action);
};

// Shows modally the rows of USUARIO_LOG of one form name and record ID (all rows of the form
// when the ID is 0 or below).
void ShowRecordHistory(const QString &formName, int recordID);

} // namespace tarvix
