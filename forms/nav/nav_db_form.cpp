/*
 * Builds two layers of data window: one with the save and cancel buttons, and over it one with the
 * record commands, the options menu, the sort menu and a transaction of its own. Buttons, menu
 * entries and shortcuts lead to click methods, which act on the active data set and then switch
 * the edit area or recompute the buttons. AreaActive separates browsing from typing: EnterEditMode
 * and LeaveEditMode set the commands for each, and UpdateButtons follows the row position only
 * while browsing. The sort order is chosen before the data set opens, so that it opens once in
 * that order.
 */
#include "forms/nav/nav_db_form.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QStyle>

#include "controls/buttons/cm_button.h"
#include "controls/common/common_properties.h"
#include "controls/labels/cm_panel.h"
#include "forms/nav/log_history.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/db_module_hooks.h"
#include "framework/data/transaction_params.h"
#include "framework/ui/window_messages.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"

namespace tarvix {

namespace {

// Accepts null as "no", so callers can pass a control that may not exist.
bool CanFocus(QWidget *w)
{
    return w && w->isEnabled() && w->isVisible() && w->window()->isEnabled();
}

TCmButton *ToolButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new TCmButton(parent);
    button->setObjectName(name);
    button->SetCaption(caption);
    button->SetFlat(true);
    return button;
}

// Keeps an action enabled exactly while a widget is (a shortcut that follows its button).
class TEnabledFollower : public QObject {
public:
    // The action is also the parent, so the follower is freed together with the action it drives.
    explicit TEnabledFollower(QAction *action) : QObject(action), action_(action) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends EnabledChange after the state has changed, so isEnabled already gives the new
        // value. The cast holds as long as the filter is installed on widgets only.
        if (event->type() == QEvent::EnabledChange)
            action_->setEnabled(static_cast<QWidget *>(watched)->isEnabled());
        // The event is only observed; returning true would keep the widget from handling its own
        // change.
        return false;
    }

private:
    QAction *action_;
};

} // namespace

// ---------------------------------------------------------------- TClsCustomDBForm

TClsCustomDBForm::TClsCustomDBForm(QWidget *owner) : TClsTavinDBForm(owner)
{
    Command = new TCmPanel(this);
    Command->setObjectName(QStringLiteral("Command"));
    QFont bold = Command->font();
    bold.setBold(true);
    Command->setFont(bold);
    SetWindowTag(Command, 1);
    auto *row = new QHBoxLayout(Command);
    row->setContentsMargins(4, 4, 4, 4);
    row->addStretch(1);
    pnlOkCancel = new TCmPanel(Command);
    pnlOkCancel->setObjectName(QStringLiteral("pnlOkCancel"));
    // Only a holder of the buttons: a bevel of its own would show in the gap between them.
    pnlOkCancel->SetBevelOuter(bvNone);
    row->addWidget(pnlOkCancel);
    auto *buttons = new QHBoxLayout(pnlOkCancel);
    buttons->setContentsMargins(0, 0, 0, 0);
    bbtOk = ToolButton(pnlOkCancel, QStringLiteral("bbtOk"), QStringLiteral("&Gravar"));
    bbtCancel = ToolButton(pnlOkCancel, QStringLiteral("bbtCancel"), QStringLiteral("C&ancelar"));
    // Both start disabled because the window opens browsing; EnterEditMode of the navigation form
    // enables them.
    bbtOk->setEnabled(false);
    bbtCancel->setEnabled(false);
    bbtCancel->SetCancel(true);
    buttons->addWidget(bbtOk);
    buttons->addWidget(bbtCancel);
    AddBottomWidget(Command);

    bbtOk1 = AddShortcutAction(QStringLiteral("bbtOk1"), QStringLiteral("Gravar"), QKeySequence(Qt::CTRL | Qt::Key_G));
    bbtCancel1 =
        AddShortcutAction(QStringLiteral("bbtCancel1"), QStringLiteral("Cancelar"), QKeySequence(Qt::CTRL | Qt::Key_A));
    // Ctrl+A is "Cancelar" only while there is something to cancel; otherwise it stays the
    // edits' select-all.
    bbtCancel1->setEnabled(bbtCancel->isEnabled());
    // The follower hears only changes, which is why the starting state is copied by hand just
    // before.
    bbtCancel->installEventFilter(new TEnabledFollower(bbtCancel1));
    ConnectClick(bbtOk, this, [this] { bbtOkClick(); });
    ConnectClick(bbtCancel, this, [this] { bbtCancelClick(); });
    ConnectTrigger(bbtOk1, this, [this] { bbtOk1Click(); });
    ConnectTrigger(bbtCancel1, this, [this] { bbtCancel1Click(); });
}

// The gender picks the article: a feminine "Conta" gives "Grava os dados na Conta <Ctrl+G>", a
// masculine "Cliente" gives "no Cliente".
void TClsCustomDBForm::SetCaptions(const QString &singular, const QString &plural, TOrvGender gender)
{
    TClsTavinDBForm::SetCaptions(singular, plural, gender);
    SetControlHint(bbtCancel, QStringLiteral("Cancelar|Cancela a operação <Ctrl+A>"));
    SetControlHint(bbtOk, (gender == gnFemale ? QStringLiteral("Gravar Registro|Grava os dados na ")
                                               : QStringLiteral("Gravar Registro|Grava os dados no ")) +
                              singular + QStringLiteral(" <Ctrl+G>"));
}

// Leaving a field for the cancel button skips its check; otherwise a wrong value would hold the
// user in the field that he wants to abandon.
void TClsCustomDBForm::ValidateFieldExit(QWidget *edit, QWidget *giveUpControl, bool autoPost)
{
    if (ActiveControl() == bbtCancel)
        return;
    TClsTavinDBForm::ValidateFieldExit(edit, giveUpControl, autoPost);
}

// Evaluation is switched on just for the post and off again on both ways out, so a failed save
// does not leave it on for later typing.
void TClsCustomDBForm::bbtOkClick()
{
    SetEnabledEvaluate(true);
    try {
        PostRecord();
    } catch (...) {
        SetEnabledEvaluate(false);
        throw;
    }
    SetEnabledEvaluate(false);
    // Only a data set back in browse state counts as saved. If the post left it editing, the area
    // stays open with what was typed.
    if (State() == dsBrowse)
        SetAreaActive(false);
}

// Acts only with a data set, an active area and a record in edit or insert; in other states there
// is nothing to undo and no question is asked.
void TClsCustomDBForm::bbtCancelClick()
{
    const TDataSetState st = State();
    if (!ActiveDataSet() || !AreaActive() || (st != dsEdit && st != dsInsert))
        return;
    if (!ConfirmYesNo(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxIcon::Question))
        return;
    // The record is cancelled before the area closes, so that leaving edit mode sets the buttons
    // from the restored row.
    CancelRecord();
    SetAreaActive(false);
}

// Alt+S is a second key for saving, beside Ctrl+G, and works only while bbtOk is enabled. The
// keypad flag is masked out so that it does not spoil the comparison with Alt.
void TClsCustomDBForm::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // A control marked with S takes Alt+S as its shortcut before it comes here.
    if (key == Qt::Key_S && (shift & ~Qt::KeypadModifier) == Qt::AltModifier && bbtOk->isEnabled()) {
        // Marks the key as used; it is not handed to the base class either.
        key = 0;
        bbtOk1Click();
        return;
    }
    TClsTavinDBForm::KeyDown(key, shift);
}

void TClsCustomDBForm::bbtOk1Click()
{
    ClickIfFocusable(bbtOk);
}

void TClsCustomDBForm::bbtCancel1Click()
{
    ClickIfFocusable(bbtCancel);
}

// ---------------------------------------------------------------- TClsNavDBForm

TClsNavDBForm::TClsNavDBForm(QWidget *owner) : TClsCustomDBForm(owner)
{
    // The base window must have given Tool a QHBoxLayout, as the buttons below are inserted into
    // it.
    auto *toolRow = qobject_cast<QHBoxLayout *>(Tool->layout());
    QStyle *style = QApplication::style();
    // Each row holds the address of a member pointer, so the loop both creates the button and
    // stores it in its member. The order of the rows is the order on the tool bar.
    const struct {
        TCmButton **button;
        const char *name;
        const char *caption;
        QStyle::StandardPixmap glyph;
    } buttons[] = {
        {&bbtNew, "bbtNew", "&Novo", QStyle::SP_FileIcon},
        {&bbtModify, "bbtModify", "A&lterar", QStyle::SP_FileDialogDetailedView},
        {&bbtDelete, "bbtDelete", "&Excluir", QStyle::SP_TrashIcon},
        {&bbtFirst, "bbtFirst", " ", QStyle::SP_MediaSkipBackward},
        {&bbtPrior, "bbtPrior", " ", QStyle::SP_MediaSeekBackward},
        {&bbtNext, "bbtNext", " ", QStyle::SP_MediaSeekForward},
        {&bbtLast, "bbtLast", " ", QStyle::SP_MediaSkipForward},
    };
    // Inserting from position 0 puts these buttons before whatever the base window has already
    // placed in the row.
    int index = 0;
    for (const auto &b : buttons) {
        *b.button = ToolButton(Tool, QString::fromLatin1(b.name), QString::fromUtf8(b.caption));
        (*b.button)->SetGlyph(style->standardIcon(b.glyph));
        SetWindowTag(*b.button, 1);
        toolRow->insertWidget(index++, *b.button);
    }

    mnuSearch = mnuOptions->addAction(QStringLiteral("&Pesquisar...") + QString(23, QLatin1Char(' ')));
    mnuSearch->setObjectName(QStringLiteral("mnuSearch"));
    mnuSearch->setShortcut(QKeySequence(Qt::Key_F2));
    mnuUpdate = mnuOptions->addAction(QStringLiteral("&Atualizar"));
    mnuUpdate->setObjectName(QStringLiteral("mnuUpdate"));
    mnuUpdate->setShortcut(QKeySequence(Qt::Key_F5));
    mnuHistory = mnuOptions->addAction(QStringLiteral("&Histórico do registro..."));
    mnuHistory->setObjectName(QStringLiteral("mnuHistory"));
    mnuHistory->setShortcut(QKeySequence(Qt::Key_F6));
    N3 = mnuOptions->addSeparator();
    N3->setObjectName(QStringLiteral("N3"));
    mnuOrderBy = mnuOptions->addMenu(QStringLiteral("Ordenar por"));
    mnuOrderBy->setObjectName(QStringLiteral("mnuOrderBy"));
    mnuOrderBy->menuAction()->setObjectName(QStringLiteral("mnuOrderByItem"));

    N2 = POPUP_SHORTCUT->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    bbtNew1 = AddShortcutAction(QStringLiteral("bbtNew1"), QStringLiteral("Novo"), QKeySequence(Qt::CTRL | Qt::Key_N));
    bbtModify1 =
        AddShortcutAction(QStringLiteral("bbtModify1"), QStringLiteral("Alterar"), QKeySequence(Qt::CTRL | Qt::Key_L));
    bbtDelete1 =
        AddShortcutAction(QStringLiteral("bbtDelete1"), QStringLiteral("Excluir"), QKeySequence(Qt::CTRL | Qt::Key_E));
    bbtSearch1 =
        AddShortcutAction(QStringLiteral("bbtSearch1"), QStringLiteral("Pesquisar"), QKeySequence(Qt::CTRL | Qt::Key_P));
    bbtFirst1 =
        AddShortcutAction(QStringLiteral("bbtFirst1"), QStringLiteral("Primeiro"), QKeySequence(Qt::CTRL | Qt::Key_Up));
    bbtPrior1 =
        AddShortcutAction(QStringLiteral("bbtPrior1"), QStringLiteral("Anterior"), QKeySequence(Qt::CTRL | Qt::Key_Left));
    bbtNext1 =
        AddShortcutAction(QStringLiteral("bbtNext1"), QStringLiteral("Próximo"), QKeySequence(Qt::CTRL | Qt::Key_Right));
    bbtLast1 =
        AddShortcutAction(QStringLiteral("bbtLast1"), QStringLiteral("Último"), QKeySequence(Qt::CTRL | Qt::Key_Down));
    bbtUpdate1 = AddShortcutAction(QStringLiteral("bbtUpdate1"), QStringLiteral("Atualizar"), QKeySequence(Qt::Key_F5));
    GravarNovo1 = AddShortcutAction(QStringLiteral("GravarNovo1"), QStringLiteral("Gravar e novo"),
                                    QKeySequence(Qt::CTRL | Qt::Key_Space));
    Pesquisar1 = AddShortcutAction(QStringLiteral("Pesquisar1"), QStringLiteral("Pesquisar"), QKeySequence(Qt::Key_F2));
    HistorioRegistro1 = AddShortcutAction(QStringLiteral("HistorioRegistro1"), QStringLiteral("Histórico do registro"),
                                          QKeySequence(Qt::Key_F6));

    // A child of the window, so it is still alive in this class's destructor, which ends it, and
    // is freed later with the other children.
    Transaction = new TOrvIBTransaction(this);
    Transaction->setObjectName(QStringLiteral("Transaction"));
    // Without hooks the transaction gets no default database here.
    if (IDBModuleHooks *hooks = DBModuleHooks())
        Transaction->SetDefaultDatabase(hooks->MainDatabase());
    // Work that was not committed is rolled back when the transaction ends by its default action.
    Transaction->SetDefaultAction(TARollbackRetaining);
    Transaction->SetParams(ReadCommittedParams());
    // Only the starting choice: a master-detail window replaces it in Constructed with its owner's
    // transaction.
    SetActiveTransaction(Transaction);

    // The lambdas call the methods at click time and not now, so a subclass's override, such as
    // the selector test of the master-detail form, is the one that runs.
    ConnectClick(bbtNew, this, [this] { bbtNewClick(); });
    ConnectClick(bbtModify, this, [this] { bbtModifyClick(); });
    ConnectClick(bbtDelete, this, [this] { bbtDeleteClick(); });
    ConnectClick(bbtFirst, this, [this] { bbtFirstClick(); });
    ConnectClick(bbtPrior, this, [this] { bbtPriorClick(); });
    ConnectClick(bbtNext, this, [this] { bbtNextClick(); });
    ConnectClick(bbtLast, this, [this] { bbtLastClick(); });
    ConnectTrigger(mnuSearch, this, [this] { mnuSearchClick(); });
    ConnectTrigger(mnuUpdate, this, [this] { mnuUpdateClick(); });
    ConnectTrigger(mnuHistory, this, [this] { mnuHistoryClick(); });
    // The shortcuts go through the button and not straight to its method, so a command disabled on
    // screen is not reached from the keyboard.
    ConnectTrigger(bbtNew1, this, [this] { ClickIfFocusable(bbtNew); });
    ConnectTrigger(bbtModify1, this, [this] { ClickIfFocusable(bbtModify); });
    ConnectTrigger(bbtDelete1, this, [this] { ClickIfFocusable(bbtDelete); });
    ConnectTrigger(bbtFirst1, this, [this] { ClickIfFocusable(bbtFirst); });
    ConnectTrigger(bbtPrior1, this, [this] { ClickIfFocusable(bbtPrior); });
    ConnectTrigger(bbtNext1, this, [this] { ClickIfFocusable(bbtNext); });
    ConnectTrigger(bbtLast1, this, [this] { ClickIfFocusable(bbtLast); });
    ConnectTrigger(bbtSearch1, this, [this] { TriggerIfEnabled(mnuSearch); });
    ConnectTrigger(bbtUpdate1, this, [this] { TriggerIfEnabled(mnuUpdate); });
    ConnectTrigger(Pesquisar1, this, [this] { mnuSearch->trigger(); });
    ConnectTrigger(HistorioRegistro1, this, [this] { mnuHistory->trigger(); });
    ConnectTrigger(GravarNovo1, this, [this] { GravarNovo1Click(); });
}

namespace {
// Ends a transaction that is still open and does nothing otherwise, so it can run twice. It
// swallows errors because the destructor calls it, and an exception leaving a destructor would end
// the program.
void endNavFormTransaction(TOrvIBTransaction *transaction)
{
    try {
        if (transaction && transaction->InTransaction())
            transaction->SetActive(false);
    } catch (...) {
        // The engine ends it with the attachment.
    }
}
} // namespace

TClsNavDBForm::~TClsNavDBForm()
{
    // Freed through FreeForm the transaction has ended already (BeforeDestruction).
    endNavFormTransaction(Transaction);
}

// Ends the window's own Transaction, not the active one: the active one may belong to an owner
// form that is still working in it. The base class goes first, so its part of the closing still
// finds the transaction open.
void TClsNavDBForm::BeforeDestruction()
{
    TClsCustomDBForm::BeforeDestruction();
    endNavFormTransaction(Transaction);
}

void TClsNavDBForm::TriggerIfEnabled(QAction *action)
{
    if (action && action->isEnabled() && action->isVisible())
        action->trigger();
}

// Leaves the focus where it is when the control is null, hidden or disabled.
void TClsNavDBForm::FocusIfCan(QWidget *control)
{
    if (CanFocus(control))
        control->setFocus();
}

// Leaves only saving and cancelling on offer, so no move, search or reorder can take the data set
// off the record being typed.
void TClsNavDBForm::EnterEditMode()
{
    TClsCustomDBForm::EnterEditMode();
    for (TCmButton *b : {bbtNew, bbtModify, bbtDelete, bbtFirst, bbtPrior, bbtNext, bbtLast})
        b->setEnabled(false);
    for (QAction *a : {mnuSearch, mnuUpdate, mnuHistory, mnuOrderBy->menuAction()})
        a->setEnabled(false);
    bbtOk->setEnabled(true);
    bbtCancel->setEnabled(true);
}

// New and Atualizar need only a data set, since they also make sense on an empty one; the other
// commands need a current row.
void TClsNavDBForm::LeaveEditMode()
{
    TClsCustomDBForm::LeaveEditMode();
    TDataSet *ds = ActiveDataSet();
    const bool has = ds != nullptr;
    const bool notEmpty = has && ds->Active() && !ds->IsEmpty();
    bbtNew->setEnabled(has);
    for (TCmButton *b : {bbtModify, bbtDelete, bbtFirst, bbtPrior, bbtNext, bbtLast})
        b->setEnabled(notEmpty);
    mnuSearch->setEnabled(notEmpty);
    mnuUpdate->setEnabled(has);
    mnuHistory->setEnabled(notEmpty);
    mnuOrderBy->menuAction()->setEnabled(notEmpty);
    bbtOk->setEnabled(false);
    bbtCancel->setEnabled(false);
}

// Sets the commands from the row position and moves the focus off a button that is about to be
// disabled.
void TClsNavDBForm::UpdateButtons()
{
    TClsCustomDBForm::UpdateButtons();
    TDataSet *ds = ActiveDataSet();
    // While a record is typed the buttons stay as Novo or Alterar left them: a late notice of the
    // record browsed before (or of the master's) never offers Excluir or a move over the typing.
    if (!ds || AreaActive())
        return;
    // Read before the buttons change, as Qt takes the focus away from a widget when it is
    // disabled.
    QWidget *had = ActiveControl();
    auto hadOne = [had](std::initializer_list<QWidget *> list) {
        for (QWidget *w : list)
            if (w == had)
                return true;
        return false;
    };
    bool firstPrior, nextLast, modifyDelete;
    QWidget *focusTo = nullptr;
    // The empty case must come first, because a data set without rows can report both ends.
    // Deleting the last row ends here, and the focus goes from Excluir to Novo.
    if (!ds->Active() || ds->IsEmpty()) {
        firstPrior = nextLast = modifyDelete = false;
        if (hadOne({bbtFirst, bbtPrior, bbtNext, bbtLast, bbtDelete}))
            focusTo = bbtNew;
    } else if (ds->Bof()) {
        // The start is tested before the end, so on a row that is both, the forward buttons stay
        // enabled and the backward ones do not.
        firstPrior = false;
        nextLast = modifyDelete = true;
        if (hadOne({bbtFirst, bbtPrior}))
            focusTo = bbtNext;
    } else if (ds->Eof()) {
        firstPrior = modifyDelete = true;
        nextLast = false;
        if (hadOne({bbtNext, bbtLast}))
            focusTo = bbtPrior;
    } else {
        firstPrior = nextLast = modifyDelete = true;
    }
    EnableIfControlled(bbtFirst, firstPrior);
    EnableIfControlled(bbtPrior, firstPrior);
    EnableIfControlled(bbtNext, nextLast);
    EnableIfControlled(bbtLast, nextLast);
    EnableIfControlled(bbtModify, modifyDelete);
    EnableIfControlled(bbtDelete, modifyDelete);
    mnuSearch->setEnabled(modifyDelete);
    mnuHistory->setEnabled(modifyDelete);
    mnuOrderBy->menuAction()->setEnabled(modifyDelete);
    // Done after the enabling, since FocusIfCan refuses a target that is still disabled.
    if (focusTo)
        FocusIfCan(focusTo);
}

void TClsNavDBForm::DoAtivaEmpresa()
{
    UpdateButtons();
    TClsCustomDBForm::DoAtivaEmpresa();
}

// Builds the hints from the record's name and gender: a masculine "Cliente" gives "Inclui um novo
// Cliente <Ctrl+N>", a feminine "Conta" gives "Inclui uma nova Conta <Ctrl+N>". The keys named in
// the texts are written by hand and must follow the shortcuts set in the constructor.
void TClsNavDBForm::SetCaptions(const QString &singular, const QString &plural, TOrvGender gender)
{
    TClsCustomDBForm::SetCaptions(singular, plural, gender);
    const QString &S = singular;
    const QString XP = CaptionPrefix() + plural;
    const bool f = gender == gnFemale;
    mnuSearch->setStatusTip(QStringLiteral("Pesquisa no ") + XP + QStringLiteral(" <Ctrl+P>"));
    mnuSearch->setToolTip(QStringLiteral("Pesquisar Registros"));
    mnuUpdate->setStatusTip(QStringLiteral("Atualiza todos os registros no ") + XP + QStringLiteral(" <F5>"));
    mnuUpdate->setToolTip(QStringLiteral("Atualizar Registros"));
    SetControlHint(bbtNew, f ? QStringLiteral("Incluir Registro|Inclui uma nova ") + S + QStringLiteral(" <Ctrl+N>")
                             : QStringLiteral("Incluir Registro|Inclui um novo ") + S + QStringLiteral(" <Ctrl+N>"));
    SetControlHint(bbtModify, f ? QStringLiteral("Alterar Registro|Altera os dados da ") + S + QStringLiteral(" <Ctrl+L>")
                                : QStringLiteral("Alterar Registro|Altera os dados do ") + S + QStringLiteral(" <Ctrl+L>"));
    SetControlHint(bbtDelete, f ? QStringLiteral("Excluir Registro|Exclui a ") + S + QStringLiteral(" atual <Ctrl+E>")
                                : QStringLiteral("Excluir Registro|Exclui o ") + S + QStringLiteral(" atual <Ctrl+E>"));
    SetControlHint(bbtFirst, f ? QStringLiteral("Primeiro Registro|Vai para a primeira ") + S +
                                     QStringLiteral(" <Ctrl+ \"seta p/ cima\">")
                               : QStringLiteral("Primeiro Registro|Vai para o primeiro ") + S +
                                     QStringLiteral(" <Ctrl+\"seta p/ cima\">"));
    SetControlHint(bbtPrior, (f ? QStringLiteral("Registro Anterior|Vai para a ")
                                : QStringLiteral("Registro Anterior|Vai para o ")) +
                                 S + QStringLiteral(" anterior <Ctrl+\"seta esquerda\">"));
    SetControlHint(bbtNext, f ? QStringLiteral("Próximo Registro|Vai para a próxima ") + S +
                                    QStringLiteral(" <Ctrl+\"seta direita\">")
                              : QStringLiteral("Próximo Registro|Vai para o próximo ") + S +
                                    QStringLiteral(" <Ctrl+\"seta direita\">"));
    SetControlHint(bbtLast, f ? QStringLiteral("Último Registro|Vai para a última ") + S +
                                    QStringLiteral(" <Ctrl+\"seta p/ baixo\">")
                              : QStringLiteral("Último Registro|Vai para o último ") + S +
                                    QStringLiteral(" <Ctrl+\"seta p/ abaixo\">"));
}

void TClsNavDBForm::OpenDataSets()
{
    TClsCustomDBForm::OpenDataSets();
    // The window opens browsing: the focus on its list of records when it has one, else on
    // "Opções"; never on "Novo", where a space typed while browsing would start a record.
    QWidget *list = nullptr;
    // The first suitable view wins. The window test drops views that live in a window of their
    // own, such as the drop-down list of a combo box.
    for (QAbstractItemView *view : findChildren<QAbstractItemView *>())
        if (!list && view->window() == this && (view->focusPolicy() & Qt::TabFocus) && CanFocus(view))
            list = view;
    if (list)
        list->setFocus();
    else if (CanFocus(bbtOptions))
        bbtOptions->setFocus();
}

void TClsNavDBForm::OpenActiveDataSet()
{
    // Must come before the opening: OrderByClick then finds the data set closed, sets the order
    // and stops, so the data is read once. After the opening, the data set would be closed and
    // read again.
    BuildOrderMenu();
    TClsCustomDBForm::OpenActiveDataSet();
}

// Fills the sort menu from OrderFields and triggers the entry remembered for this user and module,
// or the first one when none is stored.
void TClsNavDBForm::BuildOrderMenu()
{
    int index = -1;
    if (ClsDBDataModule && ClsDBDataModule->dbMain() && ClsDBDataModule->dbMain()->InUse() &&
        ClsDBDataModule->CmSQLGlobals()) {
        TCmSQLGlobals *g = ClsDBDataModule->CmSQLGlobals();
        bool ok = false;
        const int stored = ClsDBDataModule->GetParamFor(OrderParamName(), g->Usuario(), QString::number(g->ModuloID()))
                               .trimmed()
                               .toInt(&ok);
        // A stored "2" selects the third entry; an empty or non-numeric value fails to convert,
        // gives -1 and falls back to 0 below if there are sort fields at all.
        index = ok ? stored : -1;
    }
    if (index == -1 && !OrderFields().isEmpty())
        index = 0;
    SetOrderFieldsIndex(index);
    TDataSet *ds = ActiveDataSet();
    if (!ds)
        return;
    // Must be split just as in OrderByClick, because the index kept in each action counts these
    // entries. In "NOME;;CODIGO" the empty part is dropped and CODIGO has index 1.
    const QStringList entries = OrderFields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    mnuOrderBy->clear();
    mnuOrderBy->menuAction()->setVisible(!entries.isEmpty());
    auto *group = new QActionGroup(mnuOrderBy);
    group->setExclusive(true);
    for (int i = 0; i < entries.size(); ++i) {
        const QString &entry = entries[i];
        // Drops the table alias: "EF.DESCRICAO" becomes "DESCRICAO", while a name without a dot is
        // used whole.
        const int dot = entry.indexOf(QLatin1Char('.'));
        const QString fieldName = dot < 0 ? entry.trimmed() : entry.mid(dot + 1).trimmed();
        // The raw name is the last resort. For "EF.DESCRICAO DESC" no field is called "DESCRICAO
        // DESC", so the label comes from the first word, DESCRICAO.
        QString label = fieldName;
        // A data set not opened yet knows only its persistent fields. An entry of several
        // columns ("TIPO_LANCAMENTO DESC, EF.DESCRICAO") reads as its first column.
        const QString first = fieldName.section(QLatin1Char(' '), 0, 0).section(QLatin1Char(','), 0, 0);
        if (ds->Active() || ds->FieldCount() > 0) {
            if (TField *field = ds->FindField(fieldName))
                label = field->DisplayLabel();
            else if (TField *head = ds->FindField(first))
                label = head->DisplayLabel();
        }
        // Fields not made yet are named by the data set's table of labels.
        if (label == fieldName)
            for (const TFieldLabel &known : ds->FieldLabels())
                if (known.Field.compare(fieldName, Qt::CaseInsensitive) == 0 ||
                    known.Field.compare(first, Qt::CaseInsensitive) == 0)
                    label = known.Label;
        QAction *item = mnuOrderBy->addAction(label + QString(7, QLatin1Char(' ')));
        // The name lets the stored index find its action at the end of this method; the data
        // carries the same index to OrderByClick.
        item->setObjectName(QStringLiteral("Order") + QString::number(i));
        item->setData(i);
        item->setCheckable(true);
        group->addAction(item);
        ConnectTrigger(item, this, [this, item] { OrderByClick(item); });
    }
    // An index of -1 or one past the last entry finds no action, so a stored choice that no longer
    // exists changes nothing.
    if (QAction *chosen = mnuOrderBy->findChild<QAction *>(QStringLiteral("Order") + QString::number(index)))
        chosen->trigger();
}

// Applies a sort entry and, if the data is already open, reads it again in that order. A disabled
// or hidden sort menu makes it do nothing, which also covers a trigger from BuildOrderMenu.
void TClsNavDBForm::OrderByClick(QAction *item)
{
    if (!item || !mnuOrderBy->menuAction()->isEnabled() || !mnuOrderBy->menuAction()->isVisible())
        return;
    item->setChecked(true);
    const int index = item->data().toInt();
    SetOrderFieldsIndex(index);
    TDataSet *ds = ActiveDataSet();
    if (!ds)
        return;
    const QStringList entries = OrderFields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    auto *cm = qobject_cast<TCmDataSet *>(ds);
    // Only a TCmDataSet can take a new order; another kind of data set is just reopened below. The
    // bounds test protects the list when the index has no entry.
    if (index >= 0 && index < entries.size() && cm)
        cm->SetOrderByFields(entries[index].trimmed());
    // A closed data set keeps the order for its next opening.
    if (!ds->Active())
        return;
    // Keeps bound controls from following the close, the reopening and the search for the row. It
    // has to be paired with EnableControls on the error path as well, or they would stay frozen.
    ds->DisableControls();
    try {
        ds->Close();
        ds->Open();
        // Reopening loses the current row, so the one given by ClosedID is looked up again.
        if (cm)
            cm->LocateByID(cm->ClosedID());
        UpdateButtons();
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
}

// The area opens only after NewRecord has returned, so an exception there leaves the window
// browsing.
void TClsNavDBForm::bbtNewClick()
{
    NewRecord();
    if (ActiveDataSet())
        SetAreaActive(true);
}

// Follows the same order as bbtNewClick: an edit that fails to start does not open the area.
void TClsNavDBForm::bbtModifyClick()
{
    EditRecord();
    if (ActiveDataSet())
        SetAreaActive(true);
}

void TClsNavDBForm::bbtDeleteClick()
{
    if (!ConfirmYesNo(QStringLiteral("Deseja realmente excluir este registro?"), BoxIcon::Error))
        return;
    DeleteRecord();
    // The deleted row may have been the last one, in which case only Novo and the refresh remain
    // useful.
    UpdateButtons();
}

// The four moves share this form: without a data set nothing moves, and UpdateButtons then sets
// the buttons for the row reached.
void TClsNavDBForm::bbtFirstClick()
{
    if (TDataSet *ds = ActiveDataSet())
        ds->First();
    UpdateButtons();
}

void TClsNavDBForm::bbtPriorClick()
{
    if (TDataSet *ds = ActiveDataSet())
        ds->Prior();
    UpdateButtons();
}

void TClsNavDBForm::bbtNextClick()
{
    // When this ends with Eof set, UpdateButtons disables the forward buttons and passes the focus
    // from them to bbtPrior.
    if (TDataSet *ds = ActiveDataSet())
        ds->Next();
    UpdateButtons();
}

void TClsNavDBForm::bbtLastClick()
{
    if (TDataSet *ds = ActiveDataSet())
        ds->Last();
    UpdateButtons();
}

void TClsNavDBForm::mnuSearchClick()
{
    SearchRecord();
    UpdateButtons();
}

void TClsNavDBForm::mnuUpdateClick()
{
    RefreshDataSets();
    UpdateButtons();
}

void TClsNavDBForm::mnuHistoryClick()
{
    if (!mnuHistory->isEnabled() || !mnuHistory->isVisible())
        return;
    TDataSet *ds = ActiveDataSet();
    if (!ds || !ds->Active())
        return;
    TField *id = ds->FindField(QStringLiteral("ID"));
    // A row without an ID, or with one below 1, has no history to show. The window's name goes
    // along because the log is kept per window and record.
    if (id && !id->IsNull() && id->AsInteger() >= 1)
        ShowRecordHistory(Name(), id->AsInteger());
}

void TClsNavDBForm::bbtOkClick()
{
    TClsCustomDBForm::bbtOkClick();
    // An area still active means the save did not go through, so the focus stays with the record.
    // After a save bbtOk is disabled and Novo is the next step.
    if (!AreaActive())
        FocusIfCan(bbtNew);
}

void TClsNavDBForm::bbtCancelClick()
{
    TClsCustomDBForm::bbtCancelClick();
    // If the user declines the question the area is still active, and the focus is left alone.
    if (!AreaActive())
        FocusIfCan(bbtNew);
}

// Saves and starts the next record with one key. The click runs the whole save before it returns,
// so the test after it sees the result: a refused save leaves the area active and no new record is
// begun.
void TClsNavDBForm::GravarNovo1Click()
{
    if (!CanFocus(bbtOk))
        return;
    bbtOk->click();
    if (!AreaActive() && CanFocus(bbtNew))
        bbtNew->click();
}

// Settles an unfinished record before the window closes: the user is asked when the area is
// active, and a change begun outside it is dropped without a question.
void TClsNavDBForm::FormClose(TCloseAction &action)
{
    const TDataSetState st = State();
    if (ActiveDataSet() && AreaActive() && (st == dsEdit || st == dsInsert)) {
        if (!ConfirmYesNo(QStringLiteral("Deseja realmente abandonar as alterações?"), BoxIcon::Question)) {
            // Keeps the window open with the record as typed; returning here also skips the base
            // class's closing work.
            action = caNone;
            return;
        }
        CancelRecord();
        SetAreaActive(false);
    } else if (ActiveDataSet() && (st == dsEdit || st == dsInsert)) {
        // A change no "Alterar" began never went through Gravar's checks: it is not written.
        CancelRecord();
    }
    TClsCustomDBForm::FormClose(action);
}

} // namespace tarvix
