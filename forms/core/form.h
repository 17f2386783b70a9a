#pragma once
// The window base under every form of the program: the classic form life cycle on a Qt
// top-level widget.
//
// Construction runs in the order the forms assume, which C++ constructors cannot give (virtual
// calls do not reach a derived class while it is being built). So every form is made by
// CreateForm<T>(owner, ...): the constructors only build the components (the "form
// definition"); then, on the finished object, Loaded (controls first, then the form), DoCreate
// (the creation event, FormCreate/OnCreate: the old creation order, before AfterConstruction),
// Constructed (the rest of a base form's constructor) and AfterConstruction. A form is freed
// by FreeForm (or Release, later), which runs BeforeDestruction and DoDestroy first and frees
// the forms it owns after them.
//
// Modality is ShowModal: the window is shown application-modal and a local loop runs until
// ModalResult is set. A hook installed with SetModalShownHook runs once the window is shown,
// before the loop; when it sets ModalResult no loop runs at all, so tests never wait on one.
//
// Keys: with KeyPreview (on by default, as the base forms want) the form's KeyDown and KeyPress
// see every key before the focused control; Enter and Escape are first offered to the form's
// buttons (default and cancel button) when the focused control does not use them itself. The
// page keys (Ctrl+Tab, Ctrl+PgDown and back) turn the window's pages wherever the focus is, and a
// window shown opens with the focus on its first control unless it placed it itself
// (forms/core/window_focus.h).

#include <functional>
#include <memory>
#include <type_traits>

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "controls/labels/cm_modal.h"

class QAbstractButton;
class QEventLoop;
class QKeyEvent;

namespace tarvix {

class TDataSet;
class TWindowMessageEvent;

// Modal results beyond mrNone/mrOk/mrCancel (controls/labels/cm_modal.h).
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrAll = 8;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using enum TCloseAction;

// The buttons of a window's title bar: the system menu (with the close button), minimise and
// maximise. A form has all three unless its base or its definition limits them.
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;
constexpr TBorderIcons biAllBorderIcons = biSystemMenu | biMinimize | biMaximize;

class TForm;
using TFormNotifyEvent = std::function<void(TForm *)>;
using TFormCloseEvent = std::function<void(TForm *, TCloseAction &)>;
using TFormCloseQueryEvent = std::function<void(TForm *, bool &canClose)>;

class TForm : public QWidget {
    Q_OBJECT
public:
    // The owner frees the form with itself; no owner: owned by the application.
    explicit TForm(QWidget *owner = nullptr);
    ~TForm() override;

    // ---- identity
    QString Name() const { return objectName(); }
    void SetName(const QString &name) { setObjectName(name); }
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString &caption) { setWindowTitle(caption); }
    QWidget *Owner() const { return parentWidget(); }
    // The window's Tag (the dynamic property that window messages read).
    int Tag() const;
    void SetTag(int tag);
    // The title bar's buttons; the window's flags follow them (also once it is shown as an
    // owned, dialog-type window).
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons icons);
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool value) { keyPreview_ = value; }
    // True once CreateForm has run every construction step.
    bool Created() const { return created_; }
    bool Destroying() const { return destroying_; }

    // ---- showing
    // Shows the form; the first time, centred on the screen its owner's window is on and no
    // larger than the screen's free area.
    void Show();
    void Hide();
    // While the window keeps the size it was first shown with (no stored placement, not
    // resized since), widens it so that its visible grids show all their columns, no wider than
    // the screen's free area. Show runs it; a window whose grids get their columns later (when
    // its data sets open) runs it again then.
    void FitToGrids();
    // Shows the form modally and returns its ModalResult. Raises EOrvException when the form
    // is already visible or modal.
    virtual int ShowModal();
    bool IsModal() const { return modal_; }
    int ModalResult() const { return modalResult_; }
    // Inside ShowModal a non-zero value ends the modal loop (after CloseQuery agrees).
    void SetModalResult(int result);
    // The classic close: modal forms end with mrCancel; others ask CloseQuery, run FormClose
    // and then hide, free themselves (later) or minimise as the action says.
    void Close();
    // Frees the form once the events being handled are done.
    void Release();

    // ---- events (the virtual handlers run first, then the assigned function)
    TFormNotifyEvent OnCreate, OnDestroy, OnShow, OnHide, OnActivate, OnDeactivate;
    TFormCloseEvent OnClose;
    TFormCloseQueryEvent OnCloseQuery;

    // Called by CreateForm and FreeForm only.
    void RunConstruction();
    void RunDestruction();

protected:
    void PlaceOnScreen();
    // A window with an owner is shown as the owner's transient window (kept above it).
    void KeepAboveOwner();

    // ---- life cycle steps, overridden with a call of the inherited step
    // Controls that finish their set-up after the window was built (ICmLoadable), then the form.
    virtual void Loaded();
    // The creation event: FormCreate, then OnCreate.
    virtual void DoCreate();
    // The part of a base form's constructor that follows the creation event.
    virtual void Constructed() {}
    virtual void AfterConstruction() {}
    virtual void BeforeDestruction() {}
    // The destruction event: FormDestroy, then OnDestroy.
    virtual void DoDestroy();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoActivate();
    virtual void DoDeactivate();
    virtual bool CloseQuery();
    virtual void DoClose(TCloseAction &action);

    // ---- handlers a form writes (the definition's bound events)
    virtual void FormCreate() {}
    virtual void FormDestroy() {}
    virtual void FormShow() {}
    virtual void FormHide() {}
    virtual void FormActivate() {}
    virtual void FormDeactivate() {}
    virtual void FormClose(TCloseAction &action) {}
    virtual void FormCloseQuery(bool &canClose) {}

    // ---- keys. Setting key (or ch) to 0 consumes it: the focused control does not see it.
    // `key` is the Qt key code; Enter and Return both arrive as Qt::Key_Return.
    virtual void KeyDown(int &key, Qt::KeyboardModifiers shift) {}
    virtual void KeyPress(QChar &ch) {}
    // Whether `control` uses the key itself, so the dialog-key stage leaves it alone.
    virtual bool ControlWantsKey(QWidget *control, int key) const;
    // Offers Enter/Escape/Tab to the form's buttons; true when one took it.
    virtual bool DialogKey(int key, Qt::KeyboardModifiers shift);

    // ---- window messages (WM_USER + n posted to the window); true when handled.
    virtual bool WindowMessage(const TWindowMessageEvent &message) { return false; }

    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    friend class TFormKeyRouter;
    // The key pipeline for a key pressed in `target` (a widget of this form); true when consumed.
    bool RouteKey(QWidget *target, QKeyEvent *event);
    void EndModal();
    // Cuts the signal connections and event filters by which the window's controls reach it.
    void DetachControlHandlers();

    bool keyPreview_ = true;
    TBorderIcons borderIcons_ = biAllBorderIcons;
    bool created_ = false;
    bool destroying_ = false;
    bool modal_ = false;
    bool closingModal_ = false;
    bool inClose_ = false;
    int modalResult_ = mrNone;
    QEventLoop *modalLoop_ = nullptr;
    // Shown, and the window manager's frame not known yet: once it is, the frame is kept on
    // the screen.
    bool framePending_ = false;
    // The size the window was shown with or last widened to by FitToGrids; empty once the
    // window took another size.
    QSize defaultSize_;
};

// Every window class the program makes is recorded as the program starts (before main), with
// what makes it, so that the dialogs a window opens by itself are known without a list kept by
// hand (MadeFormClasses, WindowsMadeWithArguments below). A class CreateForm makes from its owner
// alone is recorded with that maker. A class made with more than its owner (CreateForm with
// arguments, MakeWindow) is recorded bare, and the unit that makes it says how the program makes
// each kind of it (RecordWindowKinds).
void RecordMadeFormClass(const QMetaObject *meta, TForm *(*create)(QWidget *owner));
void RecordWindowMadeWithArguments(const QMetaObject *meta);

// Hands `each` every kind of window of a class as the program makes and fills it, not yet
// shown, and frees them after (a window the program makes once and keeps stays).
using TWindowKinds = std::function<void(const std::function<void(QWidget *window)> &each)>;
void RecordWindowKinds(const QMetaObject *meta, TWindowKinds kinds);

struct TWindowMadeWithArguments {
    const QMetaObject *MetaObject = nullptr;
    TWindowKinds Kinds; // empty: nothing says how the program makes it
    QString ClassName() const;
};
// Every class recorded as made with more than its owner, sorted by name.
QList<TWindowMadeWithArguments> WindowsMadeWithArguments();

namespace form_detail {
template <class T>
TForm *MakeWithOwner(QWidget *owner);
template <class T>
struct TMadeFormClass {
    static inline const bool recorded = (RecordMadeFormClass(&T::staticMetaObject, &MakeWithOwner<T>), true);
};
template <class T>
struct TMadeWithArguments {
    static inline const bool recorded = (RecordWindowMadeWithArguments(&T::staticMetaObject), true);
};
} // namespace form_detail

// A window that is no form (a notice sliding in), made with its arguments and recorded.
template <class T, class... Args>
T *MakeWindow(Args &&...args)
{
    static_assert(std::is_base_of_v<QWidget, T> && !std::is_base_of_v<TForm, T>, "forms are made by CreateForm");
    (void)form_detail::TMadeWithArguments<T>::recorded;
    return new T(std::forward<Args>(args)...);
}

// Builds a form with the construction steps in order. The constructor of T takes the owner
// first; further arguments follow it. A step that raises frees the half-built form and the
// exception goes on to the caller.
template <class T, class... Args>
T *CreateForm(QWidget *owner, Args &&...args)
{
    static_assert(std::is_base_of_v<TForm, T>, "CreateForm makes TForm descendants");
    // A class of its own (not one that only borrows its base's name).
    if constexpr (QtPrivate::HasQ_OBJECT_Macro<T>::Value) {
        if constexpr (std::is_constructible_v<T, QWidget *>)
            (void)form_detail::TMadeFormClass<T>::recorded;
        else
            (void)form_detail::TMadeWithArguments<T>::recorded;
    }
    T *form = new T(owner, std::forward<Args>(args)...);
    try {
        form->RunConstruction();
    } catch (...) {
        delete form;
        throw;
    }
    return form;
}

template <class T>
TForm *form_detail::MakeWithOwner(QWidget *owner)
{
    return CreateForm<T>(owner);
}

// A form class as a value (the classic "class of" reference): what makes a form of it, and
// its meta-object for class tests. Empty: no class.
struct TFormClass {
    std::function<TForm *(QWidget *owner)> Create;
    const QMetaObject *MetaObject = nullptr;
    explicit operator bool() const { return bool(Create); }
    QString ClassName() const;
};
// Makes a form of the class known by its meta-object (the "class of" values that controls
// carry). Classes registered with FormClassOf/RegisterFormClass are found first; otherwise the
// class needs a Q_INVOKABLE constructor taking the owner. Null when neither works.
void RegisterFormClass(const QMetaObject *meta, std::function<TForm *(QWidget *owner)> create);
TForm *CreateFormOfClass(const QMetaObject *meta, QWidget *owner);

// Every class recorded by CreateForm, sorted by name: the windows the program can make.
QList<TFormClass> MadeFormClasses();

template <class T>
TFormClass FormClassOf()
{
    TFormClass cls{[](QWidget *owner) -> TForm * { return CreateForm<T>(owner); }, &T::staticMetaObject};
    RegisterFormClass(cls.MetaObject, cls.Create);
    return cls;
}

// Windows that edit one data set (the data forms) say which, so that a find window can land
// on the record a register window left current.
class IActiveDataSetForm {
public:
    virtual ~IActiveDataSetForm() = default;
    virtual TDataSet *FormActiveDataSet() const = 0;
};
// The active data set of `form` when it offers one, else null.
TDataSet *ActiveDataSetOfForm(const TForm *form);

// Window frames. The margins the window manager's frame adds around a window: its own once
// known, else those of another window on screen or the last ones seen (none without a window
// manager).
QMargins FrameMarginsOf(const QWidget *window);
// Places the window's frame (not its client area) with its top-left corner at `topLeft`; the
// window manager keeps that corner even when it frames the window later.
void MoveFrameTo(QWidget *window, const QPoint &topLeft);
// The width a window needs for the window manager to show its title whole: the title as the
// platform sends it (with the program's name after it), in bold, beside the frame's picture
// and its minimise, maximise and close buttons.
int TitleBarWidth(const QWidget *window);
// Moves (and if need be shrinks) a window so that its whole frame, title bar included, lies in
// the available area of its screen.
void KeepFrameInScreen(QWidget *window);
// How much wider the window must be for each of its visible grids and lists with a header to
// show all its shown columns beside a vertical scroll bar, and for each list of panels in a
// scroll area to show its panels whole; 0 when they all fit.
int GridsMissingWidth(const QWidget *window);

// Frees a form now: BeforeDestruction, the destruction event, the forms it owns, the object.
// Null is ignored.
void FreeForm(TForm *form);

// Owns a form for one scope and frees it through FreeForm.
struct TFormDeleter {
    void operator()(TForm *form) const { FreeForm(form); }
};
template <class T>
using TFormPtr = std::unique_ptr<T, TFormDeleter>;

// Modal hook for tests: runs once a modal form is shown, before its loop. Returns the hook it
// replaces; an empty hook restores real modal loops.
using TModalShownHook = std::function<void(TForm *form)>;
TModalShownHook SetModalShownHook(TModalShownHook hook);

// A button that closes its modal window with `result` when clicked (the classic button
// property); 0 removes the binding.
void SetButtonModalResult(QAbstractButton *button, int result);
int ButtonModalResult(const QAbstractButton *button);

// The TForm holding `widget` (its window), or null.
TForm *ParentForm(const QWidget *widget);
// The open form with this object name (any case), or null.
TForm *FindFormByName(const QString &name);

} // namespace tarvix
