#pragma once
// The base of every window of the program: the keyboard behaviour shared by all windows (Enter
// moves on and turns the pages of a page area, Up/Down jump to the control above or below,
// Ctrl+keypad plus/minus turn pages, Ctrl+Shift+Alt+M opens the SQL monitor), the
// singular/plural/gender vocabulary of captions and hints, the re-titling when the working date
// changes, the optional per-user placement memory and the binding of the window's data sets to
// the main connection.
//
// Forms are made with CreateForm<T>(owner) (forms/core/form.h): the constructor builds the
// components; FormCreate (the creation event) is where a window sets its captions and data.

#include <functional>

#include <QList>
#include <QPointer>
#include <QString>
#include <QVBoxLayout>

#include "forms/core/form.h"

#include "framework/app/guarded_slots.h"

class QAction;

namespace tarvix {

class TCmPageArea;
class TOrvAppIniFileStorage;
class TOrvFormStorage;

enum TOrvGender { gnMale, gnFemale };

// The main window, registered by the start-up; forms take it at construction.
void RegisterMainForm(QWidget *mainForm);
QWidget *RegisteredMainForm();
// The application's ini storage of window placements, registered by the start-up.
void RegisterAppIniStorage(TOrvAppIniFileStorage *storage);
TOrvAppIniFileStorage *RegisteredAppIniStorage();

// What Ctrl+Shift+Alt+M and the theme switch run; the monitor and theme units set them.
using TClsFormHook = std::function<void(QWidget *form)>;
TClsFormHook &SQLMonitorLauncher();
TClsFormHook &FormThemeApplier();

class TClsForm : public TForm {
    Q_OBJECT
public:
    explicit TClsForm(QWidget *owner = nullptr);
    ~TClsForm() override;

    // ---- published properties
    QWidget *MainForm() const { return mainForm_; }
    void SetMainForm(QWidget *form) { mainForm_ = form; }
    QString CaptionPrefix() const { return captionPrefix_; }
    void SetCaptionPrefix(const QString &prefix) { captionPrefix_ = prefix; }
    QString CaptionSing() const { return captionSing_; }
    void SetCaptionSing(const QString &text) { captionSing_ = text; }
    QString CaptionPlur() const { return captionPlur_; }
    void SetCaptionPlur(const QString &text) { captionPlur_ = text; }
    TOrvGender GenderCad() const { return genderCad_; }
    void SetGenderCad(TOrvGender gender) { genderCad_ = gender; }
    TCmPageArea *ActivePageArea() const { return activePageArea_; }
    void SetActivePageArea(TCmPageArea *area);
    TFormNotifyEvent OnAtivaEmpresa;
    TFormNotifyEvent OnAlterCaption;
    bool ComeFromWeb() const { return comeFromWeb_; }
    void SetComeFromWeb(bool value) { comeFromWeb_ = value; }
    QString ccMODULO() const { return {}; }

    // ---- internal state that windows read or set
    bool ArrowNavigation() const { return arrowNavigation_; }
    void SetArrowNavigation(bool value) { arrowNavigation_ = value; }
    const QList<QPointer<QWidget>> &TabOrderList() const { return tabOrderList_; }
    TOrvFormStorage *FormStorage() const { return formStorage_; }
    // The control that has the focus inside this window, or null.
    QWidget *ActiveControl() const;

    // ---- virtual operations, in slot order
    virtual void DoAtivaEmpresa();
    virtual void HandleFormMessage(quint16 value);
    virtual void SetCaptions(const QString &singular, const QString &plural, TOrvGender gender);

    // The caption up to (not including) its first " - ".
    static QString CaptionBase(const QString &caption);

    // ---- layout: the window is one column; bases add bars at the top and bottom, windows put
    // their contents between them.
    QVBoxLayout *FormLayout() const { return layout_; }
    void AddTopWidget(QWidget *widget);
    void AddBottomWidget(QWidget *widget);
    void AddClientWidget(QWidget *widget, int stretch = 1);

protected:
    void Loaded() override;
    void DoCreate() override;
    void Constructed() override;
    void AfterConstruction() override;
    void DoShow() override;
    void DoHide() override;
    void KeyDown(int &key, Qt::KeyboardModifiers shift) override;
    void KeyPress(QChar &ch) override;
    bool WindowMessage(const TWindowMessageEvent &message) override;

    // The message handlers (window and control messages arrive here alike).
    virtual bool HandleMessage(int msg, qintptr wParam, qintptr lParam);
    // Re-title on the working-date message.
    virtual void Retitle();

    // The key rules; each answers whether it consumed the key.
    bool CtrlEnterRule(int &key, Qt::KeyboardModifiers shift);
    bool EnterRule(int &key, Qt::KeyboardModifiers shift);
    void PageKeyRule(int key, Qt::KeyboardModifiers shift);
    bool ArrowRule(int &key);
    // Whether Up/Down may leave `control` (lists, memos and open drop-downs keep them).
    virtual bool AllowsArrowNavigation(QWidget *control) const;
    // Moves the focus in tab order as the Tab key does.
    void FocusNextControl(bool backwards);

private:
    void FillTabOrderList();

    QPointer<QWidget> mainForm_;
    QString captionPrefix_;
    QString captionSing_, captionPlur_;
    TOrvGender genderCad_ = gnMale;
    TCmPageArea *activePageArea_ = nullptr; // a child of the window, freed with it
    bool comeFromWeb_ = false;
    bool arrowNavigation_ = false;
    bool keyHandled_ = false;
    QList<QPointer<QWidget>> tabOrderList_;
    TOrvFormStorage *formStorage_ = nullptr;
    QVBoxLayout *layout_;
    int topCount_ = 0;
    int bottomCount_ = 0;
};

// Enables or disables `control` only when its owner commands hold ocDoControl.
void EnableIfControlled(QWidget *control, bool enabled);

// The form that holds `widget` when it is a TClsForm.
TClsForm *ParentClsForm(const QWidget *widget);

} // namespace tarvix
