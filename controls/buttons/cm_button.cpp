/*
 * Draws the command button in several looks and decides which keys click it. A form passes a key
 * to DispatchDialogKey, which asks the focused button and then the others through DialogKey; the
 * first that clicks ends the search. An Enter that reaches the button as an ordinary key press
 * goes through the same DialogKey, so both routes obey one rule. Painting reads the look flags,
 * the hot flag kept by the mouse and focus handlers, and Qt's own pressed and focus state.
 * EscapeButton merely finds a button by its caption and leaves the click to its caller.
 */
#include "controls/buttons/cm_button.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>

namespace tarvix {
namespace {

const QColor kXpFill(199, 207, 220);

bool isEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// The shift state without the keypad flag, which Qt adds to the keypad's Enter.
Qt::KeyboardModifiers shiftState(Qt::KeyboardModifiers m)
{
    // Ctrl with the keypad's Enter arrives as Control plus Keypad, and DialogKey compares for
    // equality, so the extra flag would make it fail.
    return m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

} // namespace

TCmButton::TCmButton(QWidget *parent)
    : QPushButton(parent), commonProperties_(new TCommonProperties(this))
{
    // Keeps QDialog from choosing this button as its default by itself; DialogKey looks at
    // default_ instead.
    setAutoDefault(false);
    setDefault(false);
    resize(100, height());
}

TCmButton::~TCmButton() = default;

void TCmButton::SetDefaultDraw(bool value)
{
    defaultDraw_ = value;
    // The native look excludes the two custom ones; turning either of those on clears this flag in
    // turn, while turning one off restores nothing.
    if (value) {
        flat_ = false;
        xpEffect_ = false;
    }
    update();
}

void TCmButton::SetFlat(bool value)
{
    flat_ = value;
    if (value)
        defaultDraw_ = false;
    update();
}

void TCmButton::SetXPEffect(bool value)
{
    xpEffect_ = value;
    if (value)
        defaultDraw_ = false;
    update();
}

bool TCmButton::isActiveControl() const
{
    // focusWidget() still names the button while its window is inactive, so hasFocus() is asked as
    // well.
    return window() && window()->focusWidget() == this && hasFocus();
}

bool TCmButton::DialogKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (!window() || window() == this)
        return false;
    const Qt::KeyboardModifiers shift = shiftState(modifiers);
    if (isEnterKey(key)) {
        // Ctrl+Enter passes either way, plain Enter passes unless ctrlEnterToClick_ is set, and
        // Shift+Enter does not pass. The button must also be the default or the focused one.
        const bool keysAllow = shift == Qt::ControlModifier || (shift == Qt::NoModifier && !ctrlEnterToClick_);
        if (keysAllow && (default_ || isActiveControl()) && isEnabled() && isVisible()) {
            click();
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Escape && cancel_ && shift == Qt::NoModifier && isEnabled() && isVisible()) {
        click();
        return true;
    }
    return false;
}

void TCmButton::keyPressEvent(QKeyEvent *event)
{
    if (isEnterKey(event->key())) {
        // A refused Enter is left unaccepted and so goes on to the parent widget. It is not handed
        // to QPushButton, whose own handling could click regardless of the rule.
        if (!DialogKey(event->key(), event->modifiers()))
            event->ignore();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TCmButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    if (!isEnabled() || hot_)
        return;
    if (mouseEnterFocus_ && isVisible() && focusPolicy() != Qt::NoFocus) {
        setFocus(Qt::MouseFocusReason);
        update();
    }
    // Without the flat look hot_ is not set, so the pointer alone does not light the button.
    if (flat_) {
        hot_ = true;
        update();
    }
}

void TCmButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    if (isEnabled() && hot_ && flat_) {
        hot_ = false;
        update();
    }
}

void TCmButton::focusOutEvent(QFocusEvent *event)
{
    // Losing the focus also puts the light out, even with the pointer still over the button; it
    // comes back at the next enter event.
    hot_ = false;
    QPushButton::focusOutEvent(event);
}

void TCmButton::paintEvent(QPaintEvent *event)
{
    ++paintCount_;
    if (defaultDraw_) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    DrawButton(painter);
}

void TCmButton::DrawButton(QPainter &painter)
{
    const QPalette &pal = palette();
    const bool pressed = isDown() || isChecked();
    const bool focused = hasFocus();
    QRect r = rect();

    if (flat_ && xpEffect_) {
        painter.fillRect(r, pal.color(QPalette::Midlight));
        painter.setRenderHint(QPainter::Antialiasing, true);
        // An inset of 2.5 centres the one-pixel antialiased outline on pixel middles, which keeps
        // its straight sides sharp.
        const QRectF rounded = QRectF(r).adjusted(2.5, 2.5, -2.5, -2.5);
        painter.setPen(QPen(Qt::gray));
        painter.setBrush(pal.color(QPalette::Midlight));
        painter.drawRoundedRect(rounded, 7, 7);
        if (focused || hot_ || pressed) {
            painter.setPen(QPen(QColor(0, 0, 128)));
            painter.setBrush(kXpFill);
            painter.drawRoundedRect(rounded, 7, 7);
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        r.adjust(1, 1, -1, -1);
    } else if (flat_) {
        painter.fillRect(r, pal.color(QPalette::Button));
        if (pressed) {
            // The light rectangle comes first and dark lines then cover its left and top sides,
            // which looks sunken; the branch below swaps the colours to look raised.
            painter.setPen(pal.color(QPalette::Light));
            painter.drawRect(r.adjusted(0, 0, -1, -1));
            painter.setPen(pal.color(QPalette::Dark));
            painter.drawLine(r.topLeft(), r.bottomLeft());
            painter.drawLine(r.topLeft(), r.topRight());
        } else if (focused || hot_) {
            painter.setPen(pal.color(QPalette::Dark));
            painter.drawRect(r.adjusted(0, 0, -1, -1));
            painter.setPen(pal.color(QPalette::Light));
            painter.drawLine(r.topLeft(), r.bottomLeft());
            painter.drawLine(r.topLeft(), r.topRight());
        }
        r.adjust(1, 1, -1, -1);
    } else {
        QStyleOptionButton option;
        initStyleOption(&option);
        if (focused) {
            painter.setPen(pal.color(QPalette::Shadow));
            painter.drawRect(r.adjusted(0, 0, -1, -1));
            r.adjust(1, 1, -1, -1);
        }
        if (pressed) {
            painter.fillRect(r, pal.color(QPalette::Button));
            painter.setPen(pal.color(QPalette::Dark));
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        } else {
            option.rect = r;
            style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
        }
    }

    QStyleOptionButton label;
    initStyleOption(&label);
    // The label starts from the full rectangle, not the shrunken r, so a focus frame does not move
    // the text.
    label.rect = rect().adjusted(1, 1, -1, -1);
    if (pressed)
        label.rect.translate(1, 1);
    if (xpEffect_ && (focused || hot_))
        label.palette.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    label.state &= ~QStyle::State_HasFocus;
    style()->drawControl(QStyle::CE_PushButtonLabel, &label, &painter, this);

    if (focused && !flat_) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

bool DispatchDialogKey(QWidget *form, int key, Qt::KeyboardModifiers modifiers)
{
    if (!form)
        return false;
    // The focused button first, so that it and not the default one answers Enter.
    if (auto *focused = qobject_cast<TCmButton *>(form->focusWidget()))
        if (focused->window() == form && focused->DialogKey(key, modifiers))
            return true;
    // findChildren also descends into windows parented to this form, so buttons of another window
    // are filtered out.
    for (TCmButton *button : form->findChildren<TCmButton *>()) {
        if (button->window() == form && button->DialogKey(key, modifiers))
            return true;
    }
    return false;
}

QAbstractButton *EscapeButton(QWidget *window)
{
    if (!window)
        return nullptr;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->window() != window || !button->isVisible() || !button->isEnabled())
            continue;
        // "&Fechar" becomes "Fechar"; the comparison is exact in letter case.
        const QString caption = QString(button->text()).remove(QLatin1Char('&')).trimmed();
        if (caption == QLatin1String("Cancelar") || caption == QLatin1String("Fechar"))
            return button;
    }
    return nullptr;
}

} // namespace tarvix
