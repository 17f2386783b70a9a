/*
 * Keeps an item window in a continuous entry cycle: when the data set returns to browse, the data
 * link calls RefreshAndNew or RefreshAndEdit, which reread the data and go back to inserting or
 * editing. The buttons and shortcuts end in the base form's post, cancel and delete operations,
 * and the return to browse feeds the link again. The flags reacting_ and refreshing_ stop
 * notifications raised by a reaction from starting another. The link acts only while DataOpened()
 * is true, so FormClose turns that off before it cancels. The area window adds an editing area, a
 * read-only grid and record movement over the same cycle.
 */
#include "forms/nav/child_form.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "controls/areas/cm_area.h"
#include "controls/buttons/cm_bevel.h"
#include "controls/buttons/cm_button.h"
#include "controls/common/common_properties.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/labels/cm_panel.h"
#include "forms/nav/area_forms.h"
#include "forms/nav/nav_db_form.h"
#include "framework/app/guarded_slots.h"
#include "framework/ui/orvmessage.h"
#include "framework/ui/window_messages.h"

namespace tarvix {

namespace {

// Gives 0 when there is no data set, it is closed or empty, or the ID field is missing or null.
// Callers therefore read any value above 0 as a record that can be reread or looked up.
int CurrentId(TDataSet *ds)
{
    if (!ds || !ds->Active() || ds->IsEmpty())
        return 0;
    TField *id = ds->FindField(QStringLiteral("ID"));
    return id && !id->IsNull() ? id->AsInteger() : 0;
}

} // namespace

// ---------------------------------------------------------------- TClsAreaChildDataLink

void TClsAreaChildDataLink::DataSetChanged()
{
    TDataLink::DataSetChanged();
    TDataSet *ds = DataSet();
    // Only a settled browse state counts. While the loader works or the data is not opened yet, or
    // no longer, a reaction would start an item in a window that is not ready for one.
    if (!ds || ds->State() != dsBrowse || form_->LoaderBusy() || !form_->DataOpened() || reacting_)
        return;
    // The reaction edits or appends, which notifies again: once is enough.
    reacting_ = true;
    // The flag has to come down on the error path too, or one failed refresh or edit would leave
    // the link deaf for the rest of the window's life.
    try {
        if (ds->IsEmpty())
            form_->RefreshAndNew();
        else
            form_->RefreshAndEdit();
    } catch (...) {
        reacting_ = false;
        throw;
    }
    reacting_ = false;
}

// ---------------------------------------------------------------- TClsNavChildDBForm

TClsNavChildDBForm::TClsNavChildDBForm(QWidget *owner)
    : TClsTavinDBForm(owner), link_(std::make_unique<TClsAreaChildDataLink>(this))
{
    // With no owner, or an owner that is not a data window, no transaction is set here and one has
    // to be given later.
    if (auto *ownerForm = qobject_cast<TClsTavinDBForm *>(owner))
        SetActiveTransaction(ownerForm->ActiveTransaction());

    // The tool panel fills the window: contents on the left, a column of buttons on the right.
    FormLayout()->setStretchFactor(Tool, 1);
    bvlSepTool->setVisible(false);
    auto *toolRow = qobject_cast<QHBoxLayout *>(Tool->layout());
    clientArea_ = new QWidget(Tool);
    clientArea_->setObjectName(QStringLiteral("ClientArea"));
    auto *clientLayout = new QVBoxLayout(clientArea_);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    // takeAt hands the layout item to the caller, hence the delete. It has to run before the
    // insert below, which puts the contents at position 0.
    if (QLayoutItem *stretch = toolRow->takeAt(0))
        delete stretch;
    toolRow->insertWidget(0, clientArea_, 1);
    pnlButtons->setVisible(false);
    bbtOptions->setVisible(false);
    bvlVertButtons = new TCmBevel(Tool);
    bvlVertButtons->setObjectName(QStringLiteral("bvlVertButtons"));
    bvlVertButtons->SetShape(bsLeftLine);
    bvlVertButtons->SetStyle(bsRaised);
    bvlVertButtons->setFixedWidth(2);
    pnlButtonsColumn = new TCmPanel(Tool);
    pnlButtonsColumn->setObjectName(QStringLiteral("pnlButtonsColumn"));
    pnlButtonsColumn->SetBevelOuter(bvNone);  // its lines would show between the buttons
    toolRow->addWidget(bvlVertButtons);
    toolRow->addWidget(pnlButtonsColumn);
    auto *column = new QVBoxLayout(pnlButtonsColumn);
    column->setContentsMargins(4, 4, 4, 4);
    // The base form's own close button is moved, not duplicated; changing its parent keeps its
    // signal connections.
    bbtClose->setParent(pnlButtonsColumn);
    column->addWidget(bbtClose);
    auto makeButton = [this](const QString &name, const QString &caption) {
        auto *b = new TCmButton(pnlButtonsColumn);
        b->setObjectName(name);
        b->SetCaption(caption);
        b->SetFlat(true);
        return b;
    };
    bbtOk = makeButton(QStringLiteral("bbtOk"), QStringLiteral("&Adicionar"));
    bbtCancel = makeButton(QStringLiteral("bbtCancel"), QStringLiteral("&Cancelar"));
    column->addWidget(bbtOk);
    column->addWidget(bbtCancel);
    column->addStretch(1);
    pnlDelete = new TCmPanel(pnlButtonsColumn);
    pnlDelete->setObjectName(QStringLiteral("pnlDelete"));
    pnlDelete->SetBevelOuter(bvNone);
    auto *deleteRow = new QVBoxLayout(pnlDelete);
    deleteRow->setContentsMargins(0, 0, 0, 0);
    bbtDelete = new TCmButton(pnlDelete);
    bbtDelete->setObjectName(QStringLiteral("bbtDelete"));
    bbtDelete->SetCaption(QStringLiteral("&Excluir"));
    bbtDelete->SetFlat(true);
    deleteRow->addWidget(bbtDelete);
    column->addWidget(pnlDelete);

    HistricodoRegistro1 = AddShortcutAction(QStringLiteral("HistricodoRegistro1"),
                                            QStringLiteral("Histórico do Registro..."), QKeySequence(Qt::Key_F6));
    // The handlers of the three buttons are virtual and looked up at click time, so an override in
    // a derived window is the one that runs.
    ConnectClick(bbtOk, this, [this] { bbtOkClick(); });
    ConnectClick(bbtCancel, this, [this] { bbtCancelClick(); });
    ConnectClick(bbtDelete, this, [this] { bbtDeleteClick(); });
    ConnectTrigger(HistricodoRegistro1, this, [this] { HistricodoRegistro1Click(); });
}

TClsNavChildDBForm::~TClsNavChildDBForm() = default;

// The base step goes first so that these settings have the last word. Commit and rollback are off
// because the items share the owner's transaction: ending it here would also end the owner's
// pending work.
void TClsNavChildDBForm::AfterConstruction()
{
    TClsTavinDBForm::AfterConstruction();
    SetDisableTavin(true);
    SetAllowCommit_RollBack(false);
}

void TClsNavChildDBForm::SetDisableTavin(bool value)
{
    TClsTavinDBForm::SetDisableTavin(value);
}

void TClsNavChildDBForm::SetCaptions(const QString &singular, const QString &plural, TOrvGender gender)
{
    TClsTavinDBForm::SetCaptions(singular, plural, gender);
    SetControlHint(bbtClose, QStringLiteral("Abandonar|Sai do cadastro de ") + plural);
    SetControlHint(bbtCancel, QStringLiteral("Cancelar|Cancela a operação"));
    // Portuguese articles follow the gender: a feminine singular "Nota" gives "Exclui a Nota
    // atual", a masculine "Item" gives "Exclui o Item atual". Any gender other than gnFemale takes
    // the masculine form.
    if (gender == gnFemale) {
        SetControlHint(bbtOk, QStringLiteral("Gravar Registro|Grava os dados na ") + singular);
        SetControlHint(bbtDelete, QStringLiteral("Excluir Registro|Exclui a ") + singular + QStringLiteral(" atual <Ctrl+E>"));
    } else {
        SetControlHint(bbtOk, QStringLiteral("Gravar Registro|Grava os dados no ") + singular);
        SetControlHint(bbtDelete, QStringLiteral("Excluir Registro|Exclui o ") + singular + QStringLiteral(" atual <Ctrl+E>"));
    }
    SetCaptionSing(singular);
    SetCaptionPlur(plural);
}

void TClsNavChildDBForm::SetActiveDataSource(TDataSource *value)
{
    TClsTavinDBForm::SetActiveDataSource(value);
    // The link has to follow the form's source; left on the old one, it would start items because
    // of changes in another data set.
    link_->SetDataSource(value);
}

void TClsNavChildDBForm::ValidateFieldExit(QWidget *edit, QWidget *giveUpControl, bool autoPost)
{
    // Going to the Cancel button skips the check, since an invalid value could otherwise hold the
    // user in the very entry being dropped.
    if (ActiveControl() == bbtCancel)
        return;
    TClsTavinDBForm::ValidateFieldExit(edit, giveUpControl, autoPost);
}

// Called by the link when there are no items. CurrentId is then 0, so the reread is skipped and
// NewRecord follows at once; the reread happens only when called with a saved record current.
void TClsNavChildDBForm::RefreshAndNew()
{
    // Refresh itself notifies the link, so refreshing_ turns away a nested call, and a data set
    // already editing or inserting is left alone.
    if (refreshing_ || State() != dsBrowse)
        return;
    if (CurrentId(ActiveDataSet()) > 0) {
        refreshing_ = true;
        try {
            ActiveDataSet()->Refresh();
        } catch (const std::exception &) {
            // The item goes on with the data as it is.
        }
        refreshing_ = false;
    }
    NewRecord();
}

// Same guards and reread as RefreshAndNew, but it ends by editing the current record. A failed
// reread does not stop the edit.
void TClsNavChildDBForm::RefreshAndEdit()
{
    if (refreshing_ || State() != dsBrowse)
        return;
    if (CurrentId(ActiveDataSet()) > 0) {
        refreshing_ = true;
        try {
            ActiveDataSet()->Refresh();
        } catch (const std::exception &) {
            // The item goes on with the data as it is.
        }
        refreshing_ = false;
    }
    EditRecord();
}

void TClsNavChildDBForm::bbtOkClick()
{
    const TDataSetState st = State();
    if (!ActiveDataSet() || !AreaActive() || (st != dsEdit && st != dsInsert))
        return;
    // Evaluation is enabled just for the post and the new record after it, and both ways out turn
    // it off again.
    SetEnabledEvaluate(true);
    try {
        PostRecord();
        // Reached only when the post succeeded, so several items can be entered in a row. A post
        // that throws goes to the catch, and no new item is started over the rejected one.
        NewRecord();
    } catch (...) {
        SetEnabledEvaluate(false);
        throw;
    }
    SetEnabledEvaluate(false);
}

void TClsNavChildDBForm::bbtCancelClick()
{
    const TDataSetState st = State();
    // With no pending change there is nothing to cancel, so the question is not asked either.
    if (!ActiveDataSet() || !AreaActive() || (st != dsEdit && st != dsInsert))
        return;
    if (ConfirmYesNo(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxIcon::Question))
        CancelRecord();
}

void TClsNavChildDBForm::bbtDeleteClick()
{
    // Once the delete has brought the data set back to browse, the link edits the item now
    // current, or starts a new one if none is left.
    if (ConfirmYesNo(QStringLiteral("Deseja realmente excluir este registro?"), BoxIcon::Error))
        DeleteRecord();
}

void TClsNavChildDBForm::HistricodoRegistro1Click()
{
    const int id = CurrentId(ActiveDataSet());
    // An item without an ID yet gives 0, and no history opens for it.
    if (id >= 1)
        ShowRecordHistory(Name(), id);
}

void TClsNavChildDBForm::FormClose(TCloseAction &action)
{
    // Must come first: the link tests DataOpened(), so the cancels below cannot make it start
    // another item in a closing window.
    SetDataOpened(false);
    TClsTavinDBForm::FormClose(action);
    // The base step may change the action, so it is read afterwards; pending input is dropped only
    // if the window really goes away.
    if (action == caHide || action == caFree) {
        CancelRecord();
        // The pending item is dropped with the window (the record operations are off by now).
        TDataSet *ds = ActiveDataSet();
        if (ds && (ds->State() == dsInsert || ds->State() == dsEdit))
            ds->Cancel();
    }
}

// ---------------------------------------------------------------- TClsAreaChildDBForm

TClsAreaChildDBForm::TClsAreaChildDBForm(QWidget *owner) : TClsNavChildDBForm(owner)
{
    pnlBkArea = new TCmPanel(ClientArea());
    pnlBkArea->setObjectName(QStringLiteral("pnlBkArea"));
    ClientArea()->layout()->addWidget(pnlBkArea);
    auto *layout = new QVBoxLayout(pnlBkArea);
    layout->setContentsMargins(0, 0, 0, 0);
    Area = new TCmArea(pnlBkArea);
    Area->setObjectName(QStringLiteral("Area"));
    bvlGridSeparator = new TCmBevel(pnlBkArea);
    bvlGridSeparator->setObjectName(QStringLiteral("bvlGridSeparator"));
    bvlGridSeparator->SetShape(bsTopLine);
    bvlGridSeparator->setFixedHeight(2);
    pnlGrid = new TCmPanel(pnlBkArea);
    pnlGrid->setObjectName(QStringLiteral("pnlGrid"));
    auto *gridLayout = new QVBoxLayout(pnlGrid);
    gridLayout->setContentsMargins(4, 4, 4, 4);
    gridActiveDataSet = new TCmDBGrid(pnlGrid);
    gridActiveDataSet->setObjectName(QStringLiteral("gridActiveDataSet"));
    gridActiveDataSet->SetReadOnly(true);
    // The options are added to those already set. The selected row stays visible while the focus
    // is in the editing area.
    gridActiveDataSet->SetOptions(gridActiveDataSet->Options() | dgRowSelect | dgAlwaysShowSelection);
    // Focus by click only keeps the grid out of the Tab order, so Tab does not stop on it.
    gridActiveDataSet->setFocusPolicy(Qt::ClickFocus);
    if (TCommonProperties *props = gridActiveDataSet->CommonProperties())
        props->SetOwnerCommands(ocDoControl | ocInverseBehave);
    gridLayout->addWidget(gridActiveDataSet);
    layout->addWidget(Area);
    layout->addWidget(bvlGridSeparator);
    layout->addWidget(pnlGrid, 1);
    SetUpAreaLookUp(Area);

    CtrlSpace1 = AddShortcutAction(QStringLiteral("CtrlSpace1"), QStringLiteral("Adicionar"),
                                   QKeySequence(Qt::CTRL | Qt::Key_Space));
    CtrlG1 = AddShortcutAction(QStringLiteral("CtrlG1"), QStringLiteral("Gravar"), QKeySequence(Qt::CTRL | Qt::Key_G));
    N2 = POPUP_SHORTCUT->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    First1 = AddShortcutAction(QStringLiteral("First1"), QStringLiteral("Primeiro"), QKeySequence(Qt::CTRL | Qt::Key_Up));
    Prior1 =
        AddShortcutAction(QStringLiteral("Prior1"), QStringLiteral("Anterior"), QKeySequence(Qt::CTRL | Qt::Key_Left));
    Next1 = AddShortcutAction(QStringLiteral("Next1"), QStringLiteral("Próximo"), QKeySequence(Qt::CTRL | Qt::Key_Right));
    Last1 = AddShortcutAction(QStringLiteral("Last1"), QStringLiteral("Último"), QKeySequence(Qt::CTRL | Qt::Key_Down));
    // Adding and saving are one operation here, so both shortcuts share a handler: post the item
    // and go on to a new one.
    ConnectTrigger(CtrlSpace1, this, [this] { CtrlG1Click(); });
    ConnectTrigger(CtrlG1, this, [this] { CtrlG1Click(); });
    ConnectTrigger(First1, this, [this] { MoveClick(0); });
    ConnectTrigger(Prior1, this, [this] { MoveClick(1); });
    ConnectTrigger(Next1, this, [this] { MoveClick(2); });
    ConnectTrigger(Last1, this, [this] { MoveClick(3); });
    ConnectGuarded(gridActiveDataSet, &QAbstractItemView::clicked, this,
                     [this] { RunGuarded(this, [this] { gridActiveDataSetCellClick(); }); });
}

void TClsAreaChildDBForm::SetActiveDataSource(TDataSource *value)
{
    TClsNavChildDBForm::SetActiveDataSource(value);
    Area->SetDataSource(value);
    // A source the grid already has is kept, so a window can show other records in it than the
    // area edits.
    if (!gridActiveDataSet->DataSource())
        gridActiveDataSet->SetDataSource(value);
}

void TClsAreaChildDBForm::SetCaptions(const QString &singular, const QString &plural, TOrvGender gender)
{
    TClsNavChildDBForm::SetCaptions(singular, plural, gender);
    SetControlHint(gridActiveDataSet, QStringLiteral("Grade de visualização do cadastro de ") + singular);
}

void TClsAreaChildDBForm::DoShow()
{
    TClsNavChildDBForm::DoShow();
    NewRecord();
    // The OK and Cancel handlers do nothing until the area is active, so this is what opens the
    // window for input, once there is a record to fill in.
    SetAreaActive(true);
}

void TClsAreaChildDBForm::gridActiveDataSetCellClick()
{
    // Dropping the pending entry returns the data set to browse, and from there the link opens the
    // current record for editing.
    CancelRecord();
}

void TClsAreaChildDBForm::CtrlG1Click()
{
    ClickIfFocusable(bbtOk);
}

void TClsAreaChildDBForm::MoveClick(int where)
{
    TDataSet *ds = ActiveDataSet();
    if (!ds)
        return;
    // Holds notifications back until the move is done. Otherwise the browse state after Cancel
    // would make the link start an edit or a new item before the move, and the record reached
    // would not be the one asked for.
    ds->DisableControls();
    try {
        // A half-entered new item is dropped before moving; an edit under way is not cancelled
        // here.
        if (ds->State() == dsInsert)
            ds->Cancel();
        switch (where) {
        case 0:
            ds->First();
            break;
        case 1:
            ds->Prior();
            break;
        case 2:
            ds->Next();
            break;
        // Last1 passes 3 and lands here, as would any value outside 0 to 2.
        default:
            ds->Last();
            break;
        }
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    // Each DisableControls needs its EnableControls, on the error path as well, or the bound
    // controls would stay frozen. After this the link can react to the record reached.
    ds->EnableControls();
}

} // namespace tarvix
