#pragma once
// The command button of every window: a bitmap button with a flat and a rounded look, and the
// Enter rule of the data forms (Enter alone can be kept from clicking it, Ctrl+Enter always does).

#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <functional>

#include "controls/common/common_properties.h"

namespace tarvix {

class TCmButton : public QPushButton, public ICmControl {
    Q_OBJECT
public:
    explicit TCmButton(QWidget *parent = nullptr);
    ~TCmButton() override;

    TCommonProperties *CommonProperties() const override { return commonProperties_; }

    bool DefaultDraw() const { return defaultDraw_; }
    void SetDefaultDraw(bool value);
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    bool XPEffect() const { return xpEffect_; }
    void SetXPEffect(bool value);
    bool MouseEnterFocus() const { return mouseEnterFocus_; }
    void SetMouseEnterFocus(bool value) { mouseEnterFocus_ = value; }
    bool CtrlEnterToClick() const { return ctrlEnterToClick_; }
    void SetCtrlEnterToClick(bool value) { ctrlEnterToClick_ = value; }

    // The window's default button and its cancel button (Escape), as the form's key routing
    // sees them. Qt's own default-button handling stays off (autoDefault false).
    bool Default() const { return default_; }
    void SetDefault(bool value) { default_ = value; }
    bool Cancel() const { return cancel_; }
    void SetCancel(bool value) { cancel_ = value; }

    void SetGlyph(const QIcon &glyph) { setIcon(glyph); }
    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }

    // The form offers a key to its buttons before the focused control sees it; true when the
    // button clicked and consumed it.
    virtual bool DialogKey(int key, Qt::KeyboardModifiers modifiers);

    bool Hot() const { return hot_; }
    int PaintCount() const { return paintCount_; }

protected:
    virtual void DrawButton(QPainter &painter);

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool isActiveControl() const;

    TCommonProperties *commonProperties_;
    bool defaultDraw_ = false;
    bool flat_ = false;
    bool xpEffect_ = false;
    bool mouseEnterFocus_ = false;
    bool ctrlEnterToClick_ = false;
    bool default_ = false;
    bool cancel_ = false;
    bool hot_ = false;
    int paintCount_ = 0;
};

class TOrvButton : public TCmButton {
    Q_OBJECT
public:
    using TCmButton::TCmButton;
};

// Offers a key to the TCm buttons of `form` as the classic dialog-key stage does (the default
// button or the focused one for Enter, the cancel button for Escape). True when one consumed it.
bool DispatchDialogKey(QWidget *form, int key, Qt::KeyboardModifiers modifiers);

// The button of `window` that Esc presses when no cancel button took it: one shown and enabled
// whose caption is "Cancelar" or "Fechar" (the mnemonic's "&" aside); nullptr when none.
QAbstractButton *EscapeButton(QWidget *window);

} // namespace tarvix
