#pragma once
// The base of the program's main window: a strip across the top of the screen with the main
// menu and a status bar. It opens the feature windows one at a time as its current child,
// offers the maker's sibling programs under "Módulos" and shows the about box.

#include <functional>

#include <QPointer>
#include <QString>

#include "forms/base/cls_form.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;

namespace tarvix {

class TCmStatusBar;

// The display-scaling flag of the printed reports, set by InitializeMenu.
bool DisplayScaling();
void SetDisplayScaling(bool on);

// A file's version "%u.%u.%u.%u"; "1.0.0.0" when it has none. The reader of the fixed version
// block is installed by the program (ReadFileVersionHook); without it every file reads 1.0.0.0.
std::function<QString(const QString &fileName)> &FileVersionHook();
QString GetFileVersionText(const QString &fileName);
QString GetProgramVersionText();

// The sibling programs the "Módulos" menu may offer: display name and file name by module
// number (the start-up's module table).
std::function<QPair<QString, QString>(int module)> &ModuleRowHook();

// Starts a program with an argument list (the sibling programs); replaceable in tests.
std::function<bool(const QString &program, const QStringList &arguments)> &StartProgramHook();

class TClsAboutForm : public TClsForm {
    Q_OBJECT
public:
    explicit TClsAboutForm(QWidget *owner = nullptr);
    QLabel *lblBuild = nullptr;
    QLabel *lblMEMORY = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *imgGlyph = nullptr;
    QLabel *lblCopyright = nullptr;
    QPushButton *btnOk = nullptr;

protected:
    void FormCreate() override;
    void DoShow() override;
};

class TClsMenuForm : public TClsForm {
    Q_OBJECT
public:
    explicit TClsMenuForm(QWidget *owner = nullptr);
    ~TClsMenuForm() override;

    QMenuBar *mnuMain = nullptr;
    QMenu *mniCad = nullptr;
    QAction *mniAtivarEmpresa = nullptr;
    QMenu *menuModules = nullptr;
    QMenu *Ajuda1 = nullptr;
    QAction *About1 = nullptr;
    TCmStatusBar *CmStatusBar1 = nullptr;

    int WindowHeight() const { return windowHeight_; }
    void SetWindowHeight(int height) { windowHeight_ = height; }
    TFormClass AboutClass() const { return aboutClass_; }
    void SetAboutClass(const TFormClass &cls) { aboutClass_ = cls; }

    // Opens the window held by `formRef` (made of `formClass` when empty) as the current child.
    // Opening another closes the current one first; one that refuses stays current. A window
    // kept by the menu (SetKeptByMenu) is hidden instead of freed and shown again next time.
    void OpenChildForm(QPointer<TForm> &formRef, const TFormClass &formClass);
    void ShowChildForm(QPointer<TForm> &formRef, const TFormClass &formClass) { OpenChildForm(formRef, formClass); }
    void CloseChildForm();
    TForm *CurrentChild() const { return currentRef_ ? currentRef_->data() : nullptr; }
    // True while the menu window asks whether it may close (the program's end: Sair, its close
    // box): a child that cannot close yet learns that the end was asked.
    bool Closing() const { return closing_; }

    virtual void InitializeMenu();
    void About1Click();
    void RunModule(int module);
    // Rebuilds "Módulos" from the user's modules.
    void BuildModulesMenu();

protected:
    void AfterConstruction() override;
    void DoShow() override;
    bool CloseQuery() override;
    void FormClose(TCloseAction &action) override;

private:
    int windowHeight_ = 100;
    bool closing_ = false;
    QPointer<TForm> *currentRef_ = nullptr;
    TFormClass aboutClass_;
};

// Windows whose lists live as long as the program (generation, authorisation, manual entry):
// the menu hides them on a switch and keeps them for the next opening.
void SetKeptByMenu(QWidget *form, bool kept);
bool KeptByMenu(const QWidget *form);

} // namespace tarvix
