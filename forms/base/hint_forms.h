#pragma once
// The thin bases over TClsForm: the hint form (a bottom status bar with today's date and the
// hints), the dialog (an OK/Cancel panel over a client panel) and the tool form (a top tool
// panel with the options and close buttons, the options menu and the hidden shortcut menu).

#include <QAction>
#include <QKeySequence>
#include <QString>

#include "forms/base/cls_form.h"

class QMenu;

namespace tarvix {

class TCmBevel;
class TCmButton;
class TCmPanel;
class TCmStatusBar;

class TClsHintForm : public TClsForm {
    Q_OBJECT
public:
    explicit TClsHintForm(QWidget *owner = nullptr);

    TCmStatusBar *Info = nullptr;
    TCmBevel *bvlSepBottom = nullptr;

protected:
    void DoShow() override;
};

class TClsCustomDialog : public TClsHintForm {
    Q_OBJECT
public:
    explicit TClsCustomDialog(QWidget *owner = nullptr);

    TCmPanel *pnlBottom = nullptr;
    TCmPanel *pnlButtons = nullptr;
    TCmButton *btnOK = nullptr;
    TCmButton *btnCancel = nullptr;
    // The dialog's contents go here.
    TCmPanel *pnArea = nullptr;

protected:
    void DoShow() override;
    bool DialogKey(int key, Qt::KeyboardModifiers shift) override;
};

class TClsTavinForm : public TClsHintForm {
    Q_OBJECT
public:
    explicit TClsTavinForm(QWidget *owner = nullptr);

    bool DisableTavin() const { return disableTavin_; }
    // Virtual operation (after the three of TClsForm).
    virtual void SetDisableTavin(bool value);

    void SetCaptions(const QString &singular, const QString &plural, TOrvGender gender) override;

    // ---- components
    TCmPanel *Tool = nullptr;
    TCmPanel *pnlButtons = nullptr;
    TCmButton *bbtOptions = nullptr;
    TCmButton *bbtClose = nullptr;
    TCmBevel *bvlSepTool = nullptr;
    QMenu *mnuOptions = nullptr;
    QAction *mnuAtivaEmpresa = nullptr;
    // Never shown: its actions serve only their shortcuts (they are added to the window too).
    QMenu *POPUP_SHORTCUT = nullptr;
    QAction *AtivarEmpresa1 = nullptr;
    QAction *bbtClose1 = nullptr;
    QAction *N1 = nullptr;

    // Adds a shortcut-only action to POPUP_SHORTCUT and to the window.
    QAction *AddShortcutAction(const QString &name, const QString &text, const QKeySequence &shortcut);

protected:
    void DoShow() override;
    virtual void bbtOptionsClick();
    virtual void bbtCloseClick();
    virtual void bbtClose1Click();
    virtual void mnuAtivaEmpresaClick() {}

    // Clicks `button` when it is enabled and can take the focus (the shortcut items' rule).
    static void ClickIfFocusable(QAbstractButton *button);

private:
    bool disableTavin_ = true;
};

} // namespace tarvix
