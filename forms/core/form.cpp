#include "forms/core/form.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QLayout>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QKeyEvent>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "controls/buttons/cm_button.h"
#include "controls/common/field_entry.h"
#include "controls/common/widget_cover.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_memo.h"
#include "controls/grid/column_fit.h"
#include "controls/labels/cm_loadable.h"
#include "controls/labels/key_link.h"
#include "forms/core/window_focus.h"
#include "framework/app/guarded_slots.h"
#include "framework/ui/title_bar.h"
#include "framework/ui/window_messages.h"
#include "framework/util/orvexception.h"

namespace tarvix {

namespace {

const char *const kButtonResult = "tarvixModalResult";

TModalShownHook &shownHook()
{
    static TModalShownHook hook;
    return hook;
}

QString defaultFormName(const QObject *form)
{
    QString name = QString::fromLatin1(form->metaObject()->className());
    const int colons = name.lastIndexOf(QLatin1String("::"));
    if (colons >= 0)
        name = name.mid(colons + 2);
    if (name.startsWith(QLatin1Char('T')))
        name.remove(0, 1);
    return name;
}

} // namespace

// Sees every key press of the application first and hands it to the form that holds the
// receiver. A key the form leaves alone is then delivered here, to the receiver and its
// parents as Qt does, with this filter out of the way (propagation would show it again).
class TFormKeyRouter : public QObject {
public:
    static void Install()
    {
        static TFormKeyRouter *router = nullptr;
        if (!router && qApp) {
            router = new TFormKeyRouter(qApp);
            qApp->installEventFilter(router);
        }
    }

protected:
    explicit TFormKeyRouter(QObject *parent) : QObject(parent) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || inFlight_.contains(event))
            return false;
        auto *target = static_cast<QWidget *>(watched);
        // Only the form's own window: a message box or dialog over it keeps its keys.
        auto *form = qobject_cast<TForm *>(target->window());
        if (!form || !form->isEnabled())
            return false;
        QPointer<QWidget> guard(target);
        if (form->RouteKey(target, static_cast<QKeyEvent *>(event)) || !guard)
            return true;
        inFlight_.append(event);
        QCoreApplication::sendEvent(target, event);
        inFlight_.removeOne(event);
        event->accept();
        return true;
    }

private:
    QList<QEvent *> inFlight_;
};

TForm::TForm(QWidget *owner) : QWidget(owner, Qt::Window)
{
    TFormKeyRouter::Install();
    InstallFieldEntryRules();
    InstallWidgetCover();
    if (!ColumnsWidenedHook())
        ColumnsWidenedHook() = [](QWidget *window) {
            if (auto *form = qobject_cast<TForm *>(window))
                form->FitToGrids();
        };
}

TForm::~TForm()
{
    if (modalLoop_)
        modalLoop_->quit();
}

int TForm::Tag() const
{
    return WindowTag(this);
}

void TForm::SetTag(int tag)
{
    SetWindowTag(this, tag);
}

void TForm::RunConstruction()
{
    if (objectName().isEmpty())
        setObjectName(defaultFormName(this));
    Loaded();
    DoCreate();
    Constructed();
    AfterConstruction();
    created_ = true;
}

void TForm::RunDestruction()
{
    if (destroying_)
        return;
    destroying_ = true;
    if (isVisible())
        hide();
    BeforeDestruction();
    DoDestroy();
    // Owned windows go after the owner's destruction event, as owned components do.
    const QList<TForm *> owned = findChildren<TForm *>(Qt::FindDirectChildrenOnly);
    for (TForm *child : owned)
        child->RunDestruction();
    // The window is taken apart next, its own class first and its controls last: from here on
    // nothing a control does (a text cleared, a focus lost, a key) may reach the form's
    // handlers, which would run on a half-destroyed object.
    DetachControlHandlers();
}

void TForm::DetachControlHandlers()
{
    const QList<QObject *> controls = findChildren<QObject *>();
    for (QObject *control : controls) {
        QObject::disconnect(control, nullptr, this, nullptr);
        control->removeEventFilter(this);
    }
}

void FreeForm(TForm *form)
{
    if (!form)
        return;
    form->RunDestruction();
    delete form;
}

void TForm::Loaded()
{
    const QObjectList kids = children();
    for (QObject *child : kids)
        NotifyLoaded(child);
}

void TForm::DoCreate()
{
    FormCreate();
    if (OnCreate)
        OnCreate(this);
}

void TForm::DoDestroy()
{
    FormDestroy();
    if (OnDestroy)
        OnDestroy(this);
}

void TForm::DoShow()
{
    FormShow();
    if (OnShow)
        OnShow(this);
}

void TForm::DoHide()
{
    FormHide();
    if (OnHide)
        OnHide(this);
}

void TForm::DoActivate()
{
    FormActivate();
    if (OnActivate)
        OnActivate(this);
}

void TForm::DoDeactivate()
{
    FormDeactivate();
    if (OnDeactivate)
        OnDeactivate(this);
}

bool TForm::CloseQuery()
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose && OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::DoClose(TCloseAction &action)
{
    FormClose(action);
    if (OnClose)
        OnClose(this, action);
}

void TForm::Show()
{
    if (isVisible()) {
        show();
    } else {
        // Polishing covers each widget (text guard, fitted columns, whole titles) before the
        // window is placed at its size; widgets added later are covered as they appear.
        ensurePolished();
        KeepAboveOwner();
        PlaceOnScreen();
        const QSize placed = size();
        show();
        // A stored placement restored while showing is the user's size: it stays.
        defaultSize_ = size() == placed ? placed : QSize();
        FitToGrids();
        // Keys go on from a control the user sees: the first of the page shown, unless the
        // window's show handler put the focus somewhere of its own.
        FocusFirstControlUnlessPlaced(this);
    }
    raise();
    activateWindow();
}

namespace {

// The flags of a window of `type` whose title bar shows `icons`, keeping the hints that are
// not about the title bar's buttons.
Qt::WindowFlags borderFlags(Qt::WindowFlags flags, Qt::WindowType type, TBorderIcons icons)
{
    constexpr Qt::WindowFlags buttons = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                        Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint |
                                        Qt::WindowContextHelpButtonHint;
    Qt::WindowFlags result = (flags & ~(Qt::WindowType_Mask | buttons)) | type | Qt::WindowTitleHint;
    if (icons != biAllBorderIcons)
        result |= Qt::CustomizeWindowHint;  // only the buttons asked for
    if (icons & biSystemMenu)
        result |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (icons & biMinimize)
        result |= Qt::WindowMinimizeButtonHint;
    if (icons & biMaximize)
        result |= Qt::WindowMaximizeButtonHint;
    return result;
}

} // namespace

void TForm::SetBorderIcons(TBorderIcons icons)
{
    borderIcons_ = icons & biAllBorderIcons;
    if (!isWindow() || (windowFlags() & Qt::FramelessWindowHint))
        return;
    const bool shown = isVisible();
    setWindowFlags(borderFlags(windowFlags(), windowType(), borderIcons_));
    if (shown)
        show();
}

void TForm::KeepAboveOwner()
{
    // An owned window stays above its owner. Window managers learn the owner from the
    // transient-for hint, which the X11 platform gives to dialog-type windows only; the
    // title bar keeps the buttons the form gives it.
    if (!isWindow() || !parentWidget() || windowType() != Qt::Window)
        return;
    setWindowFlags(borderFlags(windowFlags(), Qt::Dialog, borderIcons_));
}

void TForm::FitToGrids()
{
    if (!isWindow() || !isVisible() || defaultSize_.isEmpty())
        return;
    if (size() != defaultSize_) {
        defaultSize_ = QSize();
        return;
    }
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins margins = FrameMarginsOf(this);
    const int widest = area.width() - margins.left() - margins.right();
    // Grids side by side share what the window grows: a few rounds settle them.
    for (int round = 0; round < 3; ++round) {
        if (QLayout *top = layout())
            top->activate();
        const int missing = GridsMissingWidth(this);
        if (missing <= 0 || width() >= widest)
            break;
        resize(qMin(width() + missing, widest), height());
    }
    const int grown = width() - defaultSize_.width();
    defaultSize_ = size();
    if (grown == 0)
        return;
    // Still centred where it was, and the whole frame on the screen.
    QRect frame = geometry().marginsAdded(margins).translated(-grown / 2, 0);
    frame.moveLeft(qBound(area.left(), frame.left(), qMax(area.left(), area.right() - frame.width() + 1)));
    setGeometry(frame.marginsRemoved(margins));
}

void TForm::PlaceOnScreen()
{
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner && !owner->isVisible())
        owner = nullptr;
    QScreen *screen = owner ? owner->screen() : this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The layout's least size grows the window when it is shown: place the grown window.
    if (layout())
        layout()->activate();
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    resize(size().expandedTo(minimumSize()));
    // A window narrower than its title would have the window manager cut the title.
    if (const int titled = TitleBarWidth(this); width() < titled) {
        setMaximumWidth(qMax(maximumWidth(), titled));
        resize(titled, height());
    }
    // The frame, not the client area, is centred and kept in the area.
    const QMargins margins = FrameMarginsOf(this);
    const QSize room = area.size().shrunkBy(margins);
    resize(size().boundedTo(room.expandedTo(QSize(1, 1))));
    QRect frame(QPoint(), size().grownBy(margins));
    // Centred on the screen, as every window opens unless it places itself: over its owner a small
    // window would sit on the main window's strip across the top.
    frame.moveCenter(area.center());
    frame.moveLeft(qBound(area.left(), frame.left(), qMax(area.left(), area.right() - frame.width() + 1)));
    frame.moveTop(qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() - frame.height() + 1)));
    setGeometry(frame.marginsRemoved(margins));
}

void MoveFrameTo(QWidget *window, const QPoint &topLeft)
{
    // The client area goes inside the frame's margins; until the window manager has framed a
    // window, the margins of the last framed one stand in for its own.
    const QMargins margins = FrameMarginsOf(window);
    window->setGeometry(QRect(topLeft + QPoint(margins.left(), margins.top()), window->size()));
}

namespace {
// The last frame margins the window manager gave a window of the program.
QMargins &LastFrameMargins()
{
    static QMargins margins;
    return margins;
}
} // namespace

QMargins FrameMarginsOf(const QWidget *window)
{
    const auto known = [](const QWidget *w) {
        QWindow *handle = w ? w->windowHandle() : nullptr;
        return handle && w->isVisible() ? handle->frameMargins() : QMargins();
    };
    if (window && (window->windowFlags() & Qt::FramelessWindowHint))
        return {};
    // The last margins seen: a window shown while no other is framed (the main window after the
    // login) takes those of the windows framed before it.
    QMargins &lastKnown = LastFrameMargins();
    QMargins margins = known(window);
    if (!margins.isNull())
        return lastKnown = margins;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isWindow() || (top->windowFlags() & Qt::FramelessWindowHint))
            continue;
        margins = known(top);
        if (!margins.isNull())
            return lastKnown = margins;
    }
    return lastKnown;
}

int TitleBarWidth(const QWidget *window)
{
    return TitleBarWidth(window, FrameMarginsOf(window).top());
}

void KeepFrameInScreen(QWidget *window)
{
    if (!window)
        return;
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins margins = FrameMarginsOf(window);
    QRect frame = window->geometry().marginsAdded(margins);
    frame.setSize(frame.size().boundedTo(area.size()));
    frame.moveLeft(qBound(area.left(), frame.left(), qMax(area.left(), area.right() - frame.width() + 1)));
    frame.moveTop(qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() - frame.height() + 1)));
    const QRect client = frame.marginsRemoved(margins);
    if (client != window->geometry())
        window->setGeometry(client);
}

namespace {

// The width a vertical scroll bar not shown yet takes once the rows fill the list.
int verticalBarRoom(const QAbstractScrollArea *area)
{
    if (area->verticalScrollBar()->isVisible() || area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        return 0;
    return area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
}

} // namespace

int GridsMissingWidth(const QWidget *window)
{
    int missing = 0;
    for (const QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        if (!view->isVisible() || view->window() != window)
            continue;
        const QHeaderView *header = nullptr;
        int beside = 0;
        if (auto *tree = qobject_cast<const QTreeView *>(view)) {
            header = tree->header();
        } else if (auto *table = qobject_cast<const QTableView *>(view)) {
            header = table->horizontalHeader();
            if (table->verticalHeader()->isVisible())
                beside = table->verticalHeader()->width();
        }
        if (!header || header->isHidden())
            continue;
        int columns = 0, last = -1;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical))
                continue;
            columns += header->sectionSize(logical);
            last = logical;
        }
        if (last < 0)
            continue;
        // A last column stretched over the rest of the list asks only for what its title needs.
        if (header->stretchLastSection())
            columns += qMin(0, header->sectionSizeHint(last) - header->sectionSize(last));
        missing = qMax(missing, columns + beside + verticalBarRoom(view) - view->viewport()->width());
    }
    // A list of panels (one per row) in a scroll area that follows its width: each panel whole.
    for (const QScrollArea *scroll : window->findChildren<QScrollArea *>()) {
        const QWidget *content = scroll->widget();
        if (!scroll->isVisible() || scroll->window() != window || !scroll->widgetResizable() || !content)
            continue;
        missing = qMax(missing, content->minimumSizeHint().width() + verticalBarRoom(scroll) - scroll->viewport()->width());
    }
    return missing;
}

void TForm::Hide()
{
    hide();
}

int TForm::ShowModal()
{
    if (modal_ || isVisible())
        RaiseOrvError(QStringLiteral("Não é possível tornar modal uma janela já visível"));
    modal_ = true;
    modalResult_ = mrNone;
    QPointer<TForm> self(this);
    // The window the user was in: it takes the keys again once this one ends, not the window
    // that owns this one (the main window), where typing on would press its buttons.
    const QPointer<QWidget> userWindow = QApplication::activeWindow();
    setWindowModality(Qt::ApplicationModal);
    Show();
    if (self && shownHook() && modalResult_ == mrNone)
        shownHook()(this);
    if (self && modalResult_ == mrNone && isVisible()) {
        QEventLoop loop;
        modalLoop_ = &loop;
        loop.exec(QEventLoop::DialogExec);
        if (self)
            modalLoop_ = nullptr;
    }
    if (!self)
        return mrCancel;
    // A result set while no loop ran (the hook) still has to pass CloseQuery and FormClose.
    if (!closingModal_ && isVisible())
        EndModal();
    const int result = modalResult_;
    modal_ = false;
    closingModal_ = false;
    setWindowModality(Qt::NonModal);
    if (userWindow && userWindow != this && userWindow->isVisible() && !isVisible()) {
        userWindow->activateWindow();
        QApplication::setActiveWindow(userWindow);
    }
    return result;
}

// Ends the modal state for the result set: CloseQuery may refuse (the loop goes on), the close
// action decides what happens to the window.
void TForm::EndModal()
{
    TCloseAction action = caHide;
    if (!CloseQuery())
        action = caNone;
    if (action != caNone)
        DoClose(action);
    if (action == caNone) {
        modalResult_ = mrNone;
        if (!modalLoop_ && isVisible()) {
            // No loop ran yet (the result came from the hook): run it now.
            QEventLoop loop;
            modalLoop_ = &loop;
            QPointer<TForm> self(this);
            loop.exec(QEventLoop::DialogExec);
            if (self)
                modalLoop_ = nullptr;
        }
        return;
    }
    closingModal_ = true;
    hide();
    if (action == caFree)
        Release();
    if (modalLoop_)
        modalLoop_->quit();
}

void TForm::SetModalResult(int result)
{
    modalResult_ = result;
    if (modal_ && result != mrNone && !closingModal_ && modalLoop_) {
        // Ending inside the click handler that set it would pull the window away from under
        // it; the loop ends once the handler has returned.
        QPointer<TForm> self(this);
        SingleShotGuarded(0, this, [self] {
            if (self && self->modal_ && self->modalResult_ != mrNone && !self->closingModal_)
                self->EndModal();
        });
    }
}

void TForm::Close()
{
    if (modal_) {
        SetModalResult(mrCancel);
        return;
    }
    if (inClose_ || !CloseQuery())
        return;
    TCloseAction action = caHide;
    {
        // A close whose handler failed can be tried again.
        inClose_ = true;
        const auto reset = qScopeGuard([this] { inClose_ = false; });
        DoClose(action);
    }
    switch (action) {
    case caNone:
        break;
    case caHide:
        hide();
        break;
    case caMinimize:
        showMinimized();
        break;
    case caFree:
        hide();
        Release();
        break;
    }
}

void TForm::Release()
{
    QPointer<TForm> self(this);
    SingleShotGuarded(0, qApp, [self] {
        if (self)
            FreeForm(self.data());
    });
}

bool TForm::ControlWantsKey(QWidget *control, int key) const
{
    if (key != Qt::Key_Return && key != Qt::Key_Escape)
        return false;
    for (QWidget *w = control; w && w != this; w = w->parentWidget()) {
        if (IsKeyableLink(w))
            return key == Qt::Key_Return;
        if (auto *edit = qobject_cast<TCmTavinCustom *>(w))
            return edit->WantsDialogKey(key);
        // A memo takes Enter as a line break; Escape only where it puts a changed text back,
        // else Escape is the window's (its Cancelar or Fechar).
        if (auto *memo = qobject_cast<TCmTavinMemo *>(w))
            return key == Qt::Key_Escape ? memo->WantsEscape() : !memo->isReadOnly();
        if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
            return key == Qt::Key_Return && !plain->isReadOnly();
        if (auto *rich = qobject_cast<QTextEdit *>(w))
            return key == Qt::Key_Return && !rich->isReadOnly();
        if (auto *combo = qobject_cast<QComboBox *>(w))
            return combo->view() && combo->view()->isVisible();
        // An editor open inside a list or grid commits or cancels with these keys.
        if (auto *view = qobject_cast<QAbstractItemView *>(w))
            return control != view && control != view->viewport();
    }
    return false;
}

bool TForm::DialogKey(int key, Qt::KeyboardModifiers shift)
{
    if (key != Qt::Key_Return && key != Qt::Key_Escape)
        return false;
    if (DispatchDialogKey(this, key, shift))
        return true;
    if (key != Qt::Key_Escape || (shift & ~Qt::KeypadModifier))
        return false;
    // Esc answers as the window's own Cancelar or Fechar does; a modal window without one ends
    // cancelled, as its close box ends it.
    if (QAbstractButton *button = EscapeButton(this)) {
        button->click();
        return true;
    }
    if (modal_) {
        SetModalResult(mrCancel);
        return true;
    }
    return false;
}

bool TForm::RouteKey(QWidget *target, QKeyEvent *event)
{
    QPointer<TForm> self(this);
    int key = event->key() == Qt::Key_Enter ? int(Qt::Key_Return) : event->key();
    const Qt::KeyboardModifiers shift = event->modifiers();
    const bool controlWants = ControlWantsKey(target, key);
    if (!controlWants && DialogKey(key, shift))
        return true;
    // An edit that takes Enter or Escape itself (its list is down, a changed value to restore)
    // gets it before the form's own key rules.
    if (controlWants && (qobject_cast<TCmTavinCustom *>(target) || qobject_cast<TCmTavinMemo *>(target) ||
                         IsKeyableLink(target)))
        return false;
    // Alt with a character is a button's or a label's key: one that nothing took types nothing.
    const bool altCharacter = (shift & Qt::AltModifier) && !(shift & Qt::ControlModifier) &&
                              !event->text().isEmpty() && event->text().at(0).isPrint();
    if (!self)
        return false;
    // The page keys turn the window's pages wherever the focus is in it, not only inside the
    // page control.
    if (TurnPageByKey(this, target, key, shift))
        return true;
    if (!keyPreview_)
        return altCharacter;
    KeyDown(key, shift);
    if (!self || key == 0 || altCharacter)
        return true;
    QChar ch;
    if (key == Qt::Key_Return)
        ch = (shift & Qt::ControlModifier) ? QChar(u'\n') : QChar(u'\r');
    else if (!event->text().isEmpty())
        ch = event->text().at(0);
    if (ch.isNull())
        return false;
    KeyPress(ch);
    return !self || ch.isNull();
}

bool TForm::event(QEvent *e)
{
    if (const TWindowMessageEvent *message = AsWindowMessage(e)) {
        // A posted message is handled at its turn in the event loop, where no handler of ours
        // is around it: the guard is here.
        RunGuarded(this, [this, message] { WindowMessage(*message); });
        return true;
    }
    switch (e->type()) {
    case QEvent::WindowActivate:
        DoActivate();
        break;
    case QEvent::DeferredDelete:
        // deleteLater: the destruction steps run on the whole window, as FreeForm runs them.
        RunDestruction();
        break;
    default:
        break;
    }
    switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Expose:
    case QEvent::WindowActivate:
        // The window manager framed the window: its title bar must be on the screen.
        if (isWindow() && windowHandle() && isVisible()) {
            const QMargins margins = windowHandle()->frameMargins();
            if (!margins.isNull())
                LastFrameMargins() = margins;
            if (framePending_ && !margins.isNull()) {
                framePending_ = false;
                KeepFrameInScreen(this);
            }
        }
        break;
    case QEvent::WindowDeactivate:
        DoDeactivate();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void TForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    framePending_ = true;
    if (!e->spontaneous())
        DoShow();
}

void TForm::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    if (e->spontaneous())
        return;
    DoHide();
    // Hidden by other means while modal: the modal state ends as if cancelled.
    if (modal_ && !closingModal_ && modalLoop_) {
        if (modalResult_ == mrNone)
            modalResult_ = mrCancel;
        closingModal_ = true;
        modalLoop_->quit();
    }
}

void TForm::closeEvent(QCloseEvent *e)
{
    // The window's close box (or QWidget::close) goes the classic way; the widget itself stays
    // open unless that way hid or freed it.
    e->ignore();
    if (modal_) {
        if (!closingModal_)
            SetModalResult(mrCancel);
        return;
    }
    if (!inClose_)
        Close();
}

TModalShownHook SetModalShownHook(TModalShownHook hook)
{
    TModalShownHook previous = std::move(shownHook());
    shownHook() = std::move(hook);
    return previous;
}

void SetButtonModalResult(QAbstractButton *button, int result)
{
    if (!button)
        return;
    const bool bound = button->property(kButtonResult).isValid();
    button->setProperty(kButtonResult, result == mrNone ? QVariant() : QVariant(result));
    if (bound || result == mrNone)
        return;
    ConnectGuarded(button, &QAbstractButton::clicked, button, [button] {
        const int value = ButtonModalResult(button);
        TForm *form = ParentForm(button);
        if (!form || value == mrNone)
            return;
        form->SetModalResult(value);
        if (form->IsModal())
            return;
        // The same window opened on its own (from the menu): the button's answer closes it, once
        // the click's own handlers have run and kept that answer.
        QPointer<TForm> self(form);
        SingleShotGuarded(0, form, [self] {
            if (!self || self->IsModal() || self->ModalResult() == mrNone || !self->isVisible())
                return;
            self->SetModalResult(mrNone);
            self->Close();
        });
    });
}

int ButtonModalResult(const QAbstractButton *button)
{
    return button ? button->property(kButtonResult).toInt() : mrNone;
}

namespace {
QHash<const QMetaObject *, std::function<TForm *(QWidget *)>> &formClasses()
{
    static QHash<const QMetaObject *, std::function<TForm *(QWidget *)>> classes;
    return classes;
}
} // namespace

void RegisterFormClass(const QMetaObject *meta, std::function<TForm *(QWidget *owner)> create)
{
    if (meta && create)
        formClasses().insert(meta, std::move(create));
}

TForm *CreateFormOfClass(const QMetaObject *meta, QWidget *owner)
{
    if (!meta)
        return nullptr;
    if (auto it = formClasses().constFind(meta); it != formClasses().constEnd())
        return it.value()(owner);
    QObject *object = meta->newInstance(Q_ARG(QWidget *, owner));
    auto *form = qobject_cast<TForm *>(object);
    if (!form) {
        delete object;
        return nullptr;
    }
    try {
        form->RunConstruction();
    } catch (...) {
        delete form;
        throw;
    }
    return form;
}

namespace {
QHash<const QMetaObject *, TForm *(*)(QWidget *)> &madeFormClasses()
{
    static QHash<const QMetaObject *, TForm *(*)(QWidget *)> classes;
    return classes;
}
} // namespace

void RecordMadeFormClass(const QMetaObject *meta, TForm *(*create)(QWidget *owner))
{
    madeFormClasses().insert(meta, create);
}

QList<TFormClass> MadeFormClasses()
{
    QList<TFormClass> classes;
    for (auto it = madeFormClasses().constBegin(); it != madeFormClasses().constEnd(); ++it)
        classes.append(TFormClass{it.value(), it.key()});
    std::sort(classes.begin(), classes.end(),
              [](const TFormClass &a, const TFormClass &b) { return a.ClassName() < b.ClassName(); });
    return classes;
}

namespace {
QHash<const QMetaObject *, TWindowKinds> &windowsMadeWithArguments()
{
    static QHash<const QMetaObject *, TWindowKinds> classes;
    return classes;
}

QString BareClassName(const QMetaObject *meta)
{
    if (!meta)
        return {};
    const QString name = QString::fromLatin1(meta->className());
    const int colons = name.lastIndexOf(QLatin1String("::"));
    return colons >= 0 ? name.mid(colons + 2) : name;
}
} // namespace

void RecordWindowMadeWithArguments(const QMetaObject *meta)
{
    // The unit's kinds may have been recorded first: the order of start-up records is not known.
    if (!windowsMadeWithArguments().contains(meta))
        windowsMadeWithArguments().insert(meta, {});
}

void RecordWindowKinds(const QMetaObject *meta, TWindowKinds kinds)
{
    windowsMadeWithArguments().insert(meta, std::move(kinds));
}

QList<TWindowMadeWithArguments> WindowsMadeWithArguments()
{
    QList<TWindowMadeWithArguments> classes;
    for (auto it = windowsMadeWithArguments().constBegin(); it != windowsMadeWithArguments().constEnd(); ++it)
        classes.append(TWindowMadeWithArguments{it.key(), it.value()});
    std::sort(classes.begin(), classes.end(), [](const TWindowMadeWithArguments &a, const TWindowMadeWithArguments &b) {
        return a.ClassName() < b.ClassName();
    });
    return classes;
}

QString TWindowMadeWithArguments::ClassName() const { return BareClassName(MetaObject); }

QString TFormClass::ClassName() const { return BareClassName(MetaObject); }

TDataSet *ActiveDataSetOfForm(const TForm *form)
{
    auto *owner = dynamic_cast<const IActiveDataSetForm *>(form);
    return owner ? owner->FormActiveDataSet() : nullptr;
}

TForm *ParentForm(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *form = qobject_cast<TForm *>(const_cast<QWidget *>(w)); form && w->isWindow())
            return form;
    return nullptr;
}

TForm *FindFormByName(const QString &name)
{
    for (QWidget *w : ScreenForms())
        if (auto *form = qobject_cast<TForm *>(w); form && form->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return form;
    return nullptr;
}

} // namespace tarvix
