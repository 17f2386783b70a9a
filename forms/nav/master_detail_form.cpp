/*
 * Keeps the selector edit, a master data set and the window's detail rows in step. A move of the
 * master arrives through the AfterScroll handler hooked in SetMasterDataSource and runs
 * MasterScroll, which refreshes the selector, lets a subclass react in MasterChanged and
 * recomputes the buttons. In the other direction a typed key, the find form or the four selector
 * buttons move the master, with masterTracking_ off during a search so that the refresh runs once,
 * at its end. SetMasterDataSource has to come before Constructed, which compares that master with
 * the owner's data set.
 */
#include "forms/nav/master_detail_form.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QStyle>

#include "controls/buttons/cm_bevel.h"
#include "controls/buttons/cm_button.h"
#include "controls/common/common_properties.h"
#include "controls/edits/tavin_custom.h"
#include "controls/labels/cm_label.h"
#include "controls/labels/cm_panel.h"
#include "controls/labels/name_room.h"
#include "controls/labels/cm_speed_button.h"
#include "forms/data/find_seam.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/ui/orvmessage.h"
#include "framework/ui/window_messages.h"

namespace tarvix {

void SplitText(QStringList &list, const QString &text)
{
    // Replaces what the list held. "A;B" gives A and B, "A;" gives A and an empty part, and an
    // empty text gives one empty part.
    list = text.split(QLatin1Char(';'));
}

namespace {

// A missing, closed or empty data set and an unknown field read as empty text, so callers can
// compare keys without testing the master first.
QString FieldText(TDataSet *ds, const QString &name)
{
    if (!ds || !ds->Active() || ds->IsEmpty() || name.isEmpty())
        return {};
    TField *f = ds->FindField(name);
    return f ? f->AsString() : QString();
}

TCmButton *SelectorButton(QWidget *parent, const QString &name, QStyle::StandardPixmap glyph)
{
    auto *b = new TCmButton(parent);
    b->setObjectName(name);
    b->SetCaption(QStringLiteral(" "));
    b->SetFlat(true);
    b->SetGlyph(b->style()->standardIcon(glyph));
    // A glyph-only speed button, not a captioned one.
    b->setFixedSize(25, 24);
    return b;
}

} // namespace

TClsNavMasterDetailForm::TClsNavMasterDetailForm(QWidget *owner) : TClsNavDBForm(owner)
{
    bvlSepHeader = new TCmBevel(this);
    bvlSepHeader->setObjectName(QStringLiteral("bvlSepHeader"));
    bvlSepHeader->SetShape(bsSpacer);
    bvlSepHeader->setFixedHeight(2);
    Selector = new TCmPanel(this);
    Selector->setObjectName(QStringLiteral("Selector"));
    auto *row = new QHBoxLayout(Selector);
    row->setContentsMargins(4, 4, 4, 4);
    lblSelector = new TCmLabel(Selector);
    lblSelector->setObjectName(QStringLiteral("lblSelector"));
    lblSelector->SetFontColor(Qt::darkBlue);
    bbtSelector = new TCmSpeedButton(Selector);
    bbtSelector->setObjectName(QStringLiteral("bbtSelector"));
    bbtSelector->SetCaption(QStringLiteral("1"));
    SetControlHint(bbtSelector, QStringLiteral("Ctrl+1"));
    lblSelectorDesc = new TCmLabel(Selector);
    lblSelectorDesc->setObjectName(QStringLiteral("lblSelectorDesc"));
    edtKeySelector = new TCmTavinEdit(Selector);
    edtKeySelector->setObjectName(QStringLiteral("edtKeySelector"));
    pnlSelector = new TCmPanel(Selector);
    pnlSelector->setObjectName(QStringLiteral("pnlSelector"));
    // The edit is tied to its label, button and description panel here; the panel shows the text
    // of descField_ for the key in the edit.
    edtKeySelector->SetCmLabel(lblSelector);
    edtKeySelector->SetCmSpeedButton(bbtSelector);
    edtKeySelector->SetCmPanel(pnlSelector);
    bbtSelector->SetFocusControl(edtKeySelector);
    bbtSelector->SetShortCut(TShortCut(scCtrl | Qt::Key_1));
    bbtFirstSelector = SelectorButton(Selector, QStringLiteral("bbtFirstSelector"), QStyle::SP_MediaSkipBackward);
    bbtPriorSelector = SelectorButton(Selector, QStringLiteral("bbtPriorSelector"), QStyle::SP_MediaSeekBackward);
    bbtNextSelector = SelectorButton(Selector, QStringLiteral("bbtNextSelector"), QStyle::SP_MediaSeekForward);
    bbtLastSelector = SelectorButton(Selector, QStringLiteral("bbtLastSelector"), QStyle::SP_MediaSkipForward);
    row->addWidget(lblSelector);
    row->addWidget(bbtSelector);
    row->addWidget(edtKeySelector);
    row->addWidget(lblSelectorDesc);
    // Room for the key and a client's name of its full length at the window's first size, read
    // from its start.
    edtKeySelector->setMinimumWidth(100);
    pnlSelector->setMinimumWidth(NameRoomFor(pnlSelector, 50));
    pnlSelector->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(pnlSelector, 1);
    for (TCmButton *b : {bbtFirstSelector, bbtPriorSelector, bbtNextSelector, bbtLastSelector})
        row->addWidget(b);
    AddTopWidget(bvlSepHeader);
    AddTopWidget(Selector);

    // This window drives New itself.
    SetWindowTag(bbtNew, 0);
    if (TCommonProperties *props = CommonPropertiesOf(bbtNew))
        props->SetOwnerCommands({});

    // The numbers are the `where` of SelectorMove: 0 first, 1 prior, 2 next, 3 last.
    ConnectClick(bbtFirstSelector, this, [this] { SelectorMove(0); });
    ConnectClick(bbtPriorSelector, this, [this] { SelectorMove(1); });
    ConnectClick(bbtNextSelector, this, [this] { SelectorMove(2); });
    ConnectClick(bbtLastSelector, this, [this] { SelectorMove(3); });
    edtKeySelector->OnCtrlEnter = [this](TCmTavinCustom *) { RunGuarded(this, [this] { edtKeySelectorCtrlEnter(); }); };
    ConnectGuarded(edtKeySelector, &QLineEdit::textChanged, this, [this] { edtKeySelectorChange(); });
    // The filter is how the window learns that the edit lost the focus; eventFilter then looks the
    // typed key up.
    edtKeySelector->installEventFilter(this);
}

// Gives the master its own handler back if BeforeDestruction has not done so. A master freed
// earlier has already cleared the QPointer, so nothing is touched then.
TClsNavMasterDetailForm::~TClsNavMasterDetailForm()
{
    if (hookedMaster_)
        hookedMaster_->AfterScroll = previousMasterAfterScroll_;
}

TDataSet *TClsNavMasterDetailForm::MasterDataSet() const
{
    return masterDataSource_ ? masterDataSource_->DataSet() : nullptr;
}

// Chains this window into the master's AfterScroll and keeps the handler found there, which
// MasterScroll calls in turn. The data set is read once, here: if the data source gets another one
// later, this method has to be called again.
void TClsNavMasterDetailForm::SetMasterDataSource(TDataSource *dataSource)
{
    // Unhooking comes before the new handler is saved. Setting the same source twice would
    // otherwise save this window's own handler as the previous one, and MasterScroll would call
    // itself without end.
    if (hookedMaster_)
        hookedMaster_->AfterScroll = previousMasterAfterScroll_;
    hookedMaster_ = nullptr;
    previousMasterAfterScroll_ = nullptr;
    masterDataSource_ = dataSource;
    TDataSet *master = MasterDataSet();
    if (!master)
        return;
    hookedMaster_ = master;
    previousMasterAfterScroll_ = master->AfterScroll;
    // The handler is stored in the data set, which can outlive the window; the QPointer turns a
    // late scroll into nothing.
    QPointer<TClsNavMasterDetailForm> self(this);
    master->AfterScroll = [self](TDataSet *ds) {
        if (self)
            self->MasterScroll(ds);
    };
    // The move takes the last registered entry to the front: with A, B and the master registered,
    // the order becomes master, A, B.
    AddDataSets({master});
    // The master opens at once, the details through the loader.
    if (RegisteredCount() > 1)
        Registered().move(RegisteredCount() - 1, 0);
}

namespace {

// The selector's captions from the master's field labels. A master not opened yet (the first
// window after the start) has no fields to name them: they come again once it is open.
void ShowSelectorCaptions(TClsNavMasterDetailForm *form)
{
    TDataSet *master = form->MasterDataSet();
    if (!master)
        return;
    if (TField *key = master->FindField(form->KeyField()))
        form->lblSelector->SetCaption(key->DisplayLabel());
    if (TField *desc = master->FindField(form->DescField()))
        form->lblSelectorDesc->SetCaption(desc->DisplayLabel());
}

} // namespace

// "CODIGO;NOME" makes CODIGO the key field and NOME the description field; with "CODIGO" alone the
// description stays empty. Parts after the second are kept only in selectorFields_, which goes
// whole to the find form.
void TClsNavMasterDetailForm::SetSelectorFields(const QString &text)
{
    selectorFields_ = text;
    QStringList parts;
    SplitText(parts, text);
    keyField_ = parts.value(0);
    descField_ = parts.size() > 1 ? parts[1] : QString();
    ShowSelectorCaptions(this);
}

void TClsNavMasterDetailForm::ShowSelectorValues()
{
    TDataSet *master = MasterDataSet();
    if (!master)
        return;
    edtKeySelector->setText(FieldText(master, keyField_));
    pnlSelector->SetCaption(FieldText(master, descField_));
}

// Compares exactly, case included. A closed or empty master reads as empty text and so matches
// only an empty edit.
bool TClsNavMasterDetailForm::SelectorMatches() const
{
    TDataSet *master = MasterDataSet();
    return master && FieldText(master, keyField_) == edtKeySelector->text();
}

void TClsNavMasterDetailForm::Constructed()
{
    TClsNavDBForm::Constructed();
    // Until this point the flag is false, so scrolls of the master while the window is being built
    // do not refresh it.
    masterTracking_ = true;
    edtKeySelector->setFocus();
    auto *ownerForm = qobject_cast<TClsTavinDBForm *>(Owner());
    TDataSet *ownerData = ownerForm ? ownerForm->ActiveDataSet() : nullptr;
    // The selector is hidden only when the owner is a data form whose active data set is this very
    // master. With no owner form, or one on another data set, the user picks the master here.
    showSelector_ = !(ownerForm && ownerData && ownerData == MasterDataSet());
    if (showSelector_) {
        Selector->setVisible(true);
        SetAllowCommit_RollBack(true);
    } else {
        Selector->setVisible(false);
        bvlSepHeader->setVisible(false);
        SetAllowCommit_RollBack(false);
    }
    // Joined whether or not the selector shows, so that this window reads and writes in the
    // owner's transaction in place of its own.
    if (ownerForm)
        SetActiveTransaction(ownerForm->ActiveTransaction());
    if (!showSelector_) {
        // The owner opens, restores and commits the master.
        QList<TDataSetTransaction> &list = Registered();
        // Runs backwards because removeAt shifts the later entries down; a forward loop would skip
        // the one after each removal.
        for (int i = list.size() - 1; i >= 0; --i)
            if (list[i].DataSet == ownerData)
                list.removeAt(i);
    }
}

// The hook goes before the base class tears down, so a scroll caused by closing no longer reaches
// this window. Clearing hookedMaster_ keeps the destructor from restoring the handler a second
// time.
void TClsNavMasterDetailForm::BeforeDestruction()
{
    if (hookedMaster_)
        hookedMaster_->AfterScroll = previousMasterAfterScroll_;
    hookedMaster_ = nullptr;
    TClsNavDBForm::BeforeDestruction();
}

// MasterChanged runs before UpdateButtons so that the buttons are computed from the details a
// subclass has just brought in line with the new master. The previous handler is called even while
// masterTracking_ is off, since that flag only silences this window.
void TClsNavMasterDetailForm::MasterScroll(TDataSet *dataSet)
{
    if (masterTracking_) {
        ShowSelectorCaptions(this);
        ShowSelectorValues();
        MasterChanged();
        UpdateButtons();
    }
    if (previousMasterAfterScroll_)
        previousMasterAfterScroll_(dataSet);
}

// Opening may not scroll the master, so the refresh is run by hand. The captions are set here as
// well because the field labels can be missing until the data set is open.
void TClsNavMasterDetailForm::OpenActiveDataSet()
{
    TClsNavDBForm::OpenActiveDataSet();
    ShowSelectorCaptions(this);
    MasterScroll(MasterDataSet());
}

void TClsNavMasterDetailForm::DoAtivaEmpresa()
{
    TClsNavDBForm::DoAtivaEmpresa();
    MasterScroll(MasterDataSet());
}

void TClsNavMasterDetailForm::UpdateSelectorButtons()
{
    TDataSet *master = MasterDataSet();
    if (!master)
        return;
    // The focus is read before any button is disabled, because Qt moves it away from a widget that
    // becomes disabled.
    QWidget *had = ActiveControl();
    const bool hadFirstPrior = had == bbtFirstSelector || had == bbtPriorSelector;
    const bool hadNextLast = had == bbtNextSelector || had == bbtLastSelector;
    bool firstPrior = true, nextLast = true;
    QWidget *focusTo = nullptr;
    if (!master->Active() || master->IsEmpty()) {
        firstPrior = nextLast = false;
        if (hadFirstPrior || hadNextLast)
            focusTo = edtKeySelector;
    } else if (master->Bof()) {
        firstPrior = false;
        if (hadFirstPrior)
            focusTo = bbtNextSelector;
    } else if (master->Eof()) {
        nextLast = false;
        if (hadNextLast)
            focusTo = bbtPriorSelector;
    }
    EnableIfControlled(bbtFirstSelector, firstPrior);
    EnableIfControlled(bbtPriorSelector, firstPrior);
    EnableIfControlled(bbtNextSelector, nextLast);
    EnableIfControlled(bbtLastSelector, nextLast);
    // The focus moves last, when the target has its final state: FocusIfCan leaves a disabled
    // control alone. Reaching the first master from "prior", for instance, takes the focus to
    // "next".
    if (focusTo)
        FocusIfCan(focusTo);
}

// Refines what the base class has just set, so it must run after it: New depends on the master
// here, not only on the detail data set.
void TClsNavMasterDetailForm::UpdateButtons()
{
    TClsNavDBForm::UpdateButtons();
    if (AreaActive())
        return; // the selector stays on the record's master while the record is typed
    UpdateSelectorButtons();
    TDataSet *master = MasterDataSet();
    if (!master)
        return;
    bool ok = master->Active() && !master->IsEmpty();
    if (!ok) {
        // With a closed or empty master a typed key is enough: FieldText is empty then, so "12"
        // differs from it and New stays on offer.
        const QString typed = edtKeySelector->text().trimmed();
        ok = !typed.isEmpty() && typed != FieldText(master, keyField_);
    }
    // DoShow turns DisableTavin on when the master is a TCmDataSet; without that flag both
    // commands are off whatever the master holds.
    bbtNew->setEnabled(ok && DisableTavin());
    mnuUpdate->setEnabled(ok && DisableTavin());
}

// Freezes the selector, so the master cannot be changed from it under a record that is being
// typed.
void TClsNavMasterDetailForm::EnterEditMode()
{
    TClsNavDBForm::EnterEditMode();
    bbtNew->setEnabled(false);
    edtKeySelector->setEnabled(false);
    for (TCmButton *b : {bbtFirstSelector, bbtPriorSelector, bbtNextSelector, bbtLastSelector})
        b->setEnabled(false);
}

void TClsNavMasterDetailForm::LeaveEditMode()
{
    TClsNavDBForm::LeaveEditMode();
    TDataSet *master = MasterDataSet();
    if (!master || !ActiveDataSet())
        return;
    const bool notEmpty = master->Active() && !master->IsEmpty();
    // Overrides the base class, which enables New and Atualizar for any data set; here a detail
    // needs a master row to belong to.
    bbtNew->setEnabled(notEmpty);
    mnuUpdate->setEnabled(notEmpty);
    for (TCmButton *b : {bbtFirstSelector, bbtPriorSelector, bbtNextSelector, bbtLastSelector})
        EnableIfControlled(b, notEmpty);
    edtKeySelector->setEnabled(true);
}

// Ctrl+Return is let through, since it is the edit's own key for the find form. Zeroing the key
// marks Return as used before the base class sees it.
void TClsNavMasterDetailForm::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_Return && !(shift & Qt::ControlModifier) && ActiveControl() == edtKeySelector) {
        key = 0;
        // The typed key is looked up now, where "Novo" is off too (a register of one row per
        // client): the buttons then act on the row the user named. The focus moves on to "Novo"
        // once the selector holds a row.
        RunGuarded(this, [this] { edtKeySelectorExit(); });
        // Moving the focus fires FocusOut and so edtKeySelectorExit again; the key matches by
        // then, so that second run only refreshes the texts and buttons.
        if (SelectorMatches())
            FocusIfCan(bbtNew);
    }
    TClsNavDBForm::KeyDown(key, shift);
}

void TClsNavMasterDetailForm::DoShow()
{
    if (qobject_cast<TCmDataSet *>(MasterDataSet()))
        SetDisableTavin(true);
    TClsNavDBForm::DoShow();
}

void TClsNavMasterDetailForm::SelectorMove(int where)
{
    TDataSet *master = MasterDataSet();
    if (!master)
        return;
    switch (where) {
    case 0:
        master->First();
        break;
    case 1:
        master->Prior();
        break;
    case 2:
        master->Next();
        break;
    default:
        master->Last();
        break;
    }
    UpdateButtons();
}

// Opens the find form on the master. The rows it passes over would each reload the details, so
// tracking is off until it returns and MasterScroll runs once, and only if the key has changed.
void TClsNavMasterDetailForm::edtKeySelectorCtrlEnter()
{
    TDataSet *master = MasterDataSet();
    if (!master || !master->Active())
        return;
    masterTracking_ = false;
    const QString before = FieldText(master, keyField_);
    auto finish = [&] {
        masterTracking_ = true;
        if (FieldText(master, keyField_) != before)
            MasterScroll(master);
    };
    try {
        if (const TLookUpFunction &execute = FindFormExecute())
            execute(master, selectorFields_, QString(), LocateFormClass(), edtKeySelector->LookUpRegisterFormClass);
    } catch (...) {
        // Tracking must come back on failure too, or the window would stop following its master.
        // The error goes on to the caller after that.
        finish();
        throw;
    }
    finish();
}

// Looks up the typed key when Return is pressed or the edit loses the focus. Without an open,
// filled master there is nothing to search and the text stays as typed.
void TClsNavMasterDetailForm::edtKeySelectorExit()
{
    TDataSet *master = MasterDataSet();
    if (!master || !master->Active() || master->IsEmpty())
        return;
    const QString typed = edtKeySelector->text();
    // Case is ignored here but not in SelectorMatches: "ab1" on row "AB1" needs no search, and
    // ShowSelectorValues below rewrites it as "AB1" so that the commands accept it.
    if (FieldText(master, keyField_).compare(typed, Qt::CaseInsensitive) != 0) {
        masterTracking_ = false;
        bool found = false;
        try {
            found = master->Locate(keyField_, typed, 0);
        } catch (...) {
            masterTracking_ = true;
            throw;
        }
        masterTracking_ = true;
        if (found) {
            MasterScroll(master);
        } else {
            ShowMessageBox(QStringLiteral("Aviso!"), QStringLiteral("Registro não existente!"), BoxIcon::None,
                           BoxButtons::Ok);
            // Puts back the key of the row the master still stands on, so the edit never names a
            // record that was not found.
            ShowSelectorValues();
            UpdateButtons();
            FocusIfCan(edtKeySelector);
        }
    } else {
        ShowSelectorValues();
        UpdateButtons();
    }
}

// Blanks the description as soon as the typed key leaves the master's, so that a name never stands
// beside another key.
void TClsNavMasterDetailForm::edtKeySelectorChange()
{
    if (!SelectorMatches())
        pnlSelector->SetCaption(QString());
}

// Switching windows or opening a popup also takes the focus but does not end the typing. Skipping
// those reasons also keeps the message box of edtKeySelectorExit from starting a second lookup.
// The event always goes on to the base class.
bool TClsNavMasterDetailForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtKeySelector && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        RunGuarded(this, [this] { edtKeySelectorExit(); });
    return TClsNavDBForm::eventFilter(watched, event);
}

// Does nothing while the edit holds a key not looked up yet, as the record would go to the master
// still current. With the selector hidden the test passes as well, since MasterScroll keeps
// filling the edit.
void TClsNavMasterDetailForm::bbtNewClick()
{
    if (SelectorMatches())
        TClsNavDBForm::bbtNewClick();
}

void TClsNavMasterDetailForm::bbtModifyClick()
{
    if (SelectorMatches())
        TClsNavDBForm::bbtModifyClick();
}

void TClsNavMasterDetailForm::bbtDeleteClick()
{
    if (SelectorMatches())
        TClsNavDBForm::bbtDeleteClick();
}

// The moves over the detail rows carry the same test, because those rows belong to the master's
// key and not to a half-typed one.
void TClsNavMasterDetailForm::bbtFirstClick()
{
    if (SelectorMatches())
        TClsNavDBForm::bbtFirstClick();
}

void TClsNavMasterDetailForm::bbtPriorClick()
{
    if (SelectorMatches())
        TClsNavDBForm::bbtPriorClick();
}

void TClsNavMasterDetailForm::bbtNextClick()
{
    if (SelectorMatches())
        TClsNavDBForm::bbtNextClick();
}

void TClsNavMasterDetailForm::bbtLastClick()
{
    if (SelectorMatches())
        TClsNavDBForm::bbtLastClick();
}

// Refreshing needs the match too, as it would otherwise reload details that differ from the key on
// screen.
void TClsNavMasterDetailForm::mnuUpdateClick()
{
    if (SelectorMatches())
        TClsNavDBForm::mnuUpdateClick();
}

} // namespace tarvix
