/*
 * Gives windows their shared life cycle, captions and keyboard rules. The creation hooks make an
 * inactive form storage, take a snapshot of the tab order and run the theme hook; showing restores
 * a stored placement and hiding saves it, if the window has activated the storage. KeyDown sends
 * each key to one rule, and a rule that consumes it sets the key to 0 and raises keyHandled_. The
 * main form, ini storage and hooks are process-wide and are looked up when needed, so a window
 * picks up only what was registered before that moment.
 */
#include "forms/base/cls_form.h"

#include <climits>
#include <cstdlib>

#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>

#include "controls/common/cm_messages.h"
#include "controls/edits/tavin_custom.h"
#include "controls/lookup/tavin_list.h"
#include "controls/common/common_properties.h"
#include "controls/simple/orv_storage.h"
#include "framework/app/orv_application.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/db_module_hooks.h"
#include "framework/ui/window_messages.h"
#include "forms/base/page_area_access.h"

namespace tarvix {

namespace {

QPointer<QWidget> &mainFormRef()
{
    // A guarded pointer, so the registered form reads as null once it is destroyed. Being local to
    // the function, it is built at first use and does not depend on the start-up order of other
    // statics.
    static QPointer<QWidget> ref;
    return ref;
}

QPointer<TOrvAppIniFileStorage> &iniStorageRef()
{
    static QPointer<TOrvAppIniFileStorage> ref;
    return ref;
}

bool IsClass(const QWidget *w, const char *className)
{
    // Matches by meta-object name, derived classes included, so the class's own header is not
    // needed.
    return w && w->inherits(className);
}

bool IsTavinMemo(const QWidget *w)
{
    return IsClass(w, "tarvix::TCmTavinMemo");
}

bool IsMemo(const QWidget *w)
{
    return qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w);
}

// The data-aware lookup combo box of the classic platform has no stand-in of its own here; any
// combo box that declares itself one is treated so.
bool IsLookupCombo(const QWidget *w)
{
    return w && w->property("tarvixLookupCombo").toBool();
}

// Whether the user fills the control: a read-only edit or memo (a counter, a name shown for a
// key) only shows something.
bool TakesInput(const QWidget *w)
{
    if (const auto *edit = qobject_cast<const TCmTavinCustom *>(w))
        return !edit->ReadOnly();
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return !line->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return !plain->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(w))
        return !rich->isReadOnly();
    // Anything else that takes the focus, buttons and lists included, counts as filled by the
    // user, so Enter stops on it.
    return true;
}

bool IsButtonControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) != nullptr;
}

} // namespace

void RegisterMainForm(QWidget *mainForm)
{
    mainFormRef() = mainForm;
}

QWidget *RegisteredMainForm()
{
    return mainFormRef();
}

void RegisterAppIniStorage(TOrvAppIniFileStorage *storage)
{
    iniStorageRef() = storage;
}

TOrvAppIniFileStorage *RegisteredAppIniStorage()
{
    return iniStorageRef();
}

TClsFormHook &SQLMonitorLauncher()
{
    static TClsFormHook hook;
    return hook;
}

TClsFormHook &FormThemeApplier()
{
    static TClsFormHook hook;
    return hook;
}

TClsForm::TClsForm(QWidget *owner) : TForm(owner), layout_(new QVBoxLayout(this))
{
    // Read once: a window built before RegisterMainForm keeps null here until SetMainForm is
    // called.
    mainForm_ = RegisteredMainForm();
    captionPrefix_ = QStringLiteral("Cadastro de ");
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

TClsForm::~TClsForm() = default;

void TClsForm::AddTopWidget(QWidget *widget)
{
    // Top widgets keep the order of their calls, since each goes in just after the previous one.
    layout_->insertWidget(topCount_++, widget);
}

void TClsForm::AddBottomWidget(QWidget *widget)
{
    // Goes in above the bottom widgets already there, so the first one added stays lowest. With 5
    // items of which 1 is at the bottom, the new one takes index 4.
    layout_->insertWidget(layout_->count() - bottomCount_, widget);
    ++bottomCount_;
}

void TClsForm::AddClientWidget(QWidget *widget, int stretch)
{
    // The same index without raising bottomCount_: contents line up in call order and stay above
    // every bottom widget.
    layout_->insertWidget(layout_->count() - bottomCount_, widget, stretch);
}

void TClsForm::SetActivePageArea(TCmPageArea *area)
{
    activePageArea_ = area;
}

QWidget *TClsForm::ActiveControl() const
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() == this)
        return focus;
    // Reached when the keyboard focus is elsewhere, or when this form sits inside another window.
    // It answers with the child that last had the focus here, and never with the form itself.
    QWidget *own = focusWidget();
    return own && own != this ? own : nullptr;
}

void TClsForm::Loaded()
{
    TForm::Loaded();
    // Data sets, statements and transactions placed on the window use the main connection
    // unless the window set otherwise.
    if (IDBModuleHooks *hooks = DBModuleHooks())
        hooks->BindDataSets(this, true);
}

void TClsForm::DoCreate()
{
    // Made before the inherited call, so that whatever that call runs already finds FormStorage().
    // It starts inactive, and a window that wants its placement remembered has to activate it. The
    // ini storage must be registered by now, or saving and restoring do nothing.
    if (!formStorage_) {
        formStorage_ = new TOrvFormStorage(this);
        formStorage_->setObjectName(QStringLiteral("FormStorage"));
        formStorage_->SetActive(false);
        formStorage_->SetAppStorage(RegisteredAppIniStorage());
    }
    TForm::DoCreate();
}

void TClsForm::Constructed()
{
    TForm::Constructed();
    FillTabOrderList();
}

void TClsForm::FillTabOrderList()
{
    tabOrderList_.clear();
    // The focus chain is a ring, so the walk ends when it comes back to the form. The list is a
    // snapshot: a control added later is missing from it, and a destroyed one turns into a null
    // pointer that ArrowRule skips.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (w->window() == this)
            tabOrderList_.append(w);
}

void TClsForm::AfterConstruction()
{
    TForm::AfterConstruction();
    arrowNavigation_ = true;
    comeFromWeb_ = true;
    // The hook may be unset, and calling an empty std::function would throw.
    if (FormThemeApplier())
        FormThemeApplier()(this);
}

void TClsForm::DoShow()
{
    TForm::DoShow();
    if (!formStorage_)
        return;
    QString user;
    if (IDBModuleHooks *hooks = DBModuleHooks(); hooks && hooks->MainSQLGlobals())
        user = hooks->MainSQLGlobals()->Usuario();
    // The section joins user and caption without its suffix: user "USR" and caption "Clientes - X"
    // give "USR-Clientes". It is set at each showing, and DoHide saves under this same section
    // even if the caption has changed in between.
    formStorage_->SetAppStoragePath(user + QLatin1Char('-') + CaptionBase(Caption()));
    if (formStorage_->Active()) {
        formStorage_->RestoreFormPlacement();
        // A placement stored on another screen or under another window manager.
        KeepFrameInScreen(this);
    }
}

void TClsForm::DoHide()
{
    TForm::DoHide();
    if (formStorage_ && formStorage_->Active())
        formStorage_->SaveFormPlacement();
}

QString TClsForm::CaptionBase(const QString &caption)
{
    // Cuts at the first separator, so "A - B - C" gives "A". A hyphen without spaces around it
    // does not count.
    const int at = caption.indexOf(QLatin1String(" - "));
    return at < 0 ? caption : caption.left(at);
}

void TClsForm::DoAtivaEmpresa()
{
    if (OnAtivaEmpresa)
        OnAtivaEmpresa(this);
}

void TClsForm::HandleFormMessage(quint16) {}

void TClsForm::SetCaptions(const QString &singular, const QString &plural, TOrvGender gender)
{
    captionSing_ = singular;
    captionPlur_ = plural;
    genderCad_ = gender;
    QString suffix;
    if (IDBModuleHooks *hooks = DBModuleHooks(); hooks && hooks->MainSQLGlobals())
        suffix = hooks->MainSQLGlobals()->CaptionSuffix();
    // The suffix has to start with " - ", because Retitle finds the old one through CaptionBase.
    // Any other suffix would stay in place and pile up with each re-titling. For the same reason a
    // plural containing " - " would lose its tail.
    SetCaption(captionPrefix_ + plural + suffix);
}

void TClsForm::Retitle()
{
    QString suffix;
    if (IDBModuleHooks *hooks = DBModuleHooks(); hooks && hooks->MainSQLGlobals())
        suffix = hooks->MainSQLGlobals()->CaptionSuffix();
    SetCaption(CaptionBase(Caption()) + suffix);
    if (OnAlterCaption)
        OnAlterCaption(this);
}

bool TClsForm::HandleMessage(int msg, qintptr wParam, qintptr lParam)
{
    switch (msg) {
    case WM_HOTKEY: {
        // The hot key is passed on to every widget at any depth below the form, not just to its
        // direct children.
        const QList<QWidget *> owned = findChildren<QWidget *>();
        for (QWidget *w : owned)
            PostCmMessage(w, WM_HOTKEY, wParam, lParam);
        return true;
    }
    case CM_ATIVAEMPRESA:
        DoAtivaEmpresa();
        return true;
    case CM_RETITLE:
        Retitle();
        return true;
    case CM_FORMMESSAGE:
        // Only the low 16 bits travel on: 0x12345 arrives as 0x2345.
        HandleFormMessage(quint16(wParam & 0xFFFF));
        return true;
    default:
        return false;
    }
}

bool TClsForm::WindowMessage(const TWindowMessageEvent &message)
{
    return HandleMessage(message.Msg(), message.WParam(), message.LParam());
}


// ---------------------------------------------------------------- keys

void TClsForm::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    TForm::KeyDown(key, shift);
    // Kept because the rules set a consumed key to 0. It is taken after the inherited handler, so
    // a key already zeroed there matches no rule and does not open the monitor either.
    const int original = key;
    QWidget *active = ActiveControl();
    if (key == Qt::Key_Return) {
        if (shift & Qt::ControlModifier)
            CtrlEnterRule(key, shift);
        else
            EnterRule(key, shift);
    } else if ((key != Qt::Key_Up && key != Qt::Key_Down) || !active) {
        PageKeyRule(key, shift);
    } else if (!(shift & Qt::AltModifier)) {
        // Alt with an arrow is the control's own drop-down key (a date's calendar, a list's
        // lines), never a move to the next row.
        ArrowRule(key);
    }
    // A consumed key brings no character after it here (the key pipeline stops), so nothing is
    // left to swallow: the next key typed must reach its edit.
    if (key == 0)
        keyHandled_ = false;
    const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
    // Masking with the three modifiers ignores further flags, such as the keypad one, but still
    // demands all three.
    if (original == Qt::Key_M && (shift & all) == all && SQLMonitorLauncher())
        SQLMonitorLauncher()(this);
}

void TClsForm::KeyPress(QChar &ch)
{
    TForm::KeyPress(ch);
    // Works once: the flag falls together with the character it swallows, so the next one gets
    // through.
    if (keyHandled_) {
        keyHandled_ = false;
        ch = QChar();
    }
}

bool TClsForm::CtrlEnterRule(int &key, Qt::KeyboardModifiers shift)
{
    keyHandled_ = false;
    QWidget *active = ActiveControl();
    if (!active)
        return false;
    // A memo keeps plain Enter for its own line breaks, so Ctrl+Enter is the way out of it,
    // backwards with Shift.
    if (IsMemo(active)) {
        FocusNextControl(shift & Qt::ShiftModifier);
        keyHandled_ = true;
    } else if (auto *combo = qobject_cast<QComboBox *>(active)) {
        if (combo->view() && combo->view()->isVisible())
            combo->hidePopup();
        else
            combo->showPopup();
        keyHandled_ = true;
    } else if (IsLookupCombo(active)) {
        // Called by name through the meta-object, so the combo needs ToggleDropDown as a slot or
        // invokable method. The key counts as consumed whatever the call does.
        QMetaObject::invokeMethod(active, "ToggleDropDown");
        keyHandled_ = true;
    }
    if (keyHandled_)
        key = 0;
    return keyHandled_;
}

bool TClsForm::EnterRule(int &key, Qt::KeyboardModifiers shift)
{
    keyHandled_ = false;
    QWidget *active = ActiveControl();
    if (IsTavinMemo(active))
        return false;
    const bool back = shift & Qt::ShiftModifier;
    TCmPageArea *area = activePageArea_;
    QTabWidget *tabs = area ? PageAreaTabs(area) : nullptr;
    if (tabs && PageAreaAutoChangePages(area)) {
        if (back) {
            // Shift+Enter turns back only from the first control of the page and only if a page
            // lies before it; otherwise the ordinary step further down applies.
            if (active && active == PageAreaFirstControl(area) && tabs->count() > 0 && tabs->currentIndex() > 0) {
                tabs->setCurrentIndex(tabs->currentIndex() - 1);
                QWidget *last = PageAreaLastControl(area);
                if (last && last->isEnabled() && last->isVisible())
                    last->setFocus(Qt::TabFocusReason);
                // Set even when the control found could not take the focus: the page has turned,
                // and the step below must not move on as well.
                keyHandled_ = true;
            }
        } else if (active && active == PageAreaLastControl(area)) {
            // Hidden tabs at the end must not count as a next page. With tabs 0 and 1 visible and
            // 2 and 3 hidden this is 1, so Enter on tab 1 turns nothing and goes on to the next
            // control.
            int lastVisible = -1;
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i))
                    lastVisible = i;
            if (tabs->currentIndex() < lastVisible) {
                int next = tabs->currentIndex() + 1;
                // Skips hidden tabs. The bound is itself a visible tab, so the search ends on one:
                // from 0 with 1 hidden and 2 visible, next becomes 2.
                while (next < lastVisible && !tabs->isTabVisible(next))
                    ++next;
                tabs->setCurrentIndex(next);
                QWidget *first = PageAreaFirstControl(area);
                if (first && first->isEnabled() && first->isVisible())
                    first->setFocus(Qt::TabFocusReason);
                keyHandled_ = true;
            }
        }
    }
    // The ordinary case, when no page was turned. A memo is left out so that Enter reaches it as a
    // line break.
    if (!keyHandled_ && active && !IsMemo(active)) {
        keyHandled_ = true;
        FocusNextControl(back);
    }
    if (keyHandled_)
        key = 0;
    return keyHandled_;
}

void TClsForm::PageKeyRule(int key, Qt::KeyboardModifiers shift)
{
    TCmPageArea *area = activePageArea_;
    // The plus and minus of the main keyboard carry no keypad flag and are passed by. The key
    // comes by value, so this rule never consumes it.
    if (!area || !(shift & Qt::ControlModifier) || !(shift & Qt::KeypadModifier))
        return;
    if (key != Qt::Key_Plus && key != Qt::Key_Minus)
        return;
    QTabWidget *tabs = PageAreaTabs(area);
    const int count = tabs ? tabs->count() : 0;
    if (count == 0)
        return;
    // Wraps around over the visible tabs, as the page control's own selection does.
    const int step = key == Qt::Key_Plus ? 1 : -1;
    int index = tabs->currentIndex();
    for (int n = 0; n < count; ++n) {
        // Adding count keeps the remainder from going negative: stepping back from 0 among 4 tabs
        // gives (0 - 1 + 4) % 4 = 3. After count steps the search is back at its start, so it ends
        // even if no other tab can be chosen.
        index = (index + step + count) % count;
        if (tabs->isTabVisible(index) && tabs->isTabEnabled(index)) {
            tabs->setCurrentIndex(index);
            return;
        }
    }
}

bool TClsForm::AllowsArrowNavigation(QWidget *control) const
{
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return !(combo->view() && combo->view()->isVisible());
    if (IsLookupCombo(control))
        return control->property("tarvixListVisible").toBool();
    // An edit whose list is down moves through the list's lines with the arrows.
    if (auto *edit = qobject_cast<TCmTavinCustom *>(control))
        if (edit->TavinList() && edit->TavinList()->DroppedDown())
            return false;
    // Lists, trees and tables are all item views; they and memos need the arrows for their own
    // lines.
    if (IsMemo(control) || qobject_cast<QAbstractItemView *>(control))
        return false;
    return true;
}

bool TClsForm::ArrowRule(int &key)
{
    keyHandled_ = false;
    QWidget *active = ActiveControl();
    if (!active || IsTavinMemo(active) || !arrowNavigation_)
        return false;
    if (!AllowsArrowNavigation(active))
        return false;
    const bool down = key == Qt::Key_Down;
    // Positions are compared in screen coordinates, since the controls may sit in different
    // parents.
    const QPoint origin = active->mapToGlobal(QPoint(0, 0));
    QList<QWidget *> candidates;
    for (const QPointer<QWidget> &w : tabOrderList_) {
        // The snapshot can be out of date, so each control is checked as it stands now. Buttons
        // are passed over because the arrows move between fields.
        if (!w || w == active || !w->isEnabled() || !w->isVisible() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (IsButtonControl(w) || w->window() != active->window())
            continue;
        candidates.append(w);
    }
    // The nearest row more than 20 pixels away in the direction of the key.
    QWidget *rowCandidate = nullptr;
    int best = INT_MAX;
    for (QWidget *w : candidates) {
        const int top = w->mapToGlobal(QPoint(0, 0)).y();
        if (down ? top <= origin.y() : top >= origin.y())
            continue;
        const int distance = std::abs(top - origin.y());
        // Tops that differ by up to 20 pixels count as the same row. From a top at 100, Down
        // ignores a control at 108 and prefers one at 130 to one at 170.
        if (distance > 20 && distance < best) {
            best = distance;
            rowCandidate = w;
        }
    }
    // With no row in that direction the key is not consumed and stays with the control.
    if (!rowCandidate)
        return false;
    const int row = rowCandidate->mapToGlobal(QPoint(0, 0)).y();
    QWidget *target = nullptr;
    int bestX = INT_MAX;
    for (QWidget *w : candidates) {
        const QPoint p = w->mapToGlobal(QPoint(0, 0));
        // Second pass: among the controls within 20 pixels of the chosen row, the one whose left
        // edge is closest to the starting control wins. On a tie the first in tab order stays, as
        // the comparison is strict.
        if (std::abs(p.y() - row) > 20)
            continue;
        const int dx = std::abs(p.x() - origin.x());
        if (dx < bestX) {
            bestX = dx;
            target = w;
        }
    }
    if (!target || !target->isEnabled() || !target->isVisible())
        return false;
    target->setFocus(Qt::OtherFocusReason);
    keyHandled_ = true;
    key = 0;
    return true;
}

void TClsForm::FocusNextControl(bool backwards)
{
    // Enter goes to the next control the user fills, passing over the ones that only show.
    QWidget *start = focusWidget();
    // Stops at a control that takes input, or on coming round to the start. The limit ends the
    // walk when neither happens, as with no focus at the start and nothing but read-only controls.
    for (int step = 0; step < 256; ++step) {
        if (!focusNextPrevChild(!backwards))
            return;
        QWidget *now = focusWidget();
        if (!now || now == start || TakesInput(now))
            return;
    }
}

void EnableIfControlled(QWidget *control, bool enabled)
{
    if (!control)
        return;
    TCommonProperties *props = CommonPropertiesOf(control);
    // A control without common properties, or without this command, keeps its present state.
    if (props && props->OwnerCommands().testFlag(ocDoControl))
        control->setEnabled(enabled);
}

TClsForm *ParentClsForm(const QWidget *widget)
{
    // Null when the widget's form is of another class.
    return qobject_cast<TClsForm *>(ParentForm(widget));
}

} // namespace tarvix
