/*
 * Turns the two menu keys, pressed on a watched widget, into a context menu event sent to the
 * owner, or to the widget itself when there is no owner. One filter object per call does this, and
 * belongs to the widget.
 */
#include "controls/common/menu_keys.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace tarvix {

namespace {

class TMenuKeysFilter : public QObject {
public:
    TMenuKeysFilter(QWidget *widget, QWidget *owner) : QObject(widget), widget_(widget), owner_(owner) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != widget_ || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is dropped so that it cannot spoil the exact comparisons below.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool menuKey = key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier;
        const bool shiftF10 = key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier;
        if (!menuKey && !shiftF10)
            return false;
        QWidget *target = owner_ ? owner_.data() : widget_.data();
        if (!target)
            return false;
        // A 200 by 100 widget gives (99, 49), then mapped to the screen and to the target.
        const QPoint middle = widget_->mapToGlobal(widget_->rect().center());
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, target->mapFromGlobal(middle), middle);
        QCoreApplication::sendEvent(target, &menu);
        event->accept();
        return true;
    }

private:
    QPointer<QWidget> widget_;
    QPointer<QWidget> owner_;
};

} // namespace

void OpenMenuByKeys(QWidget *widget, QWidget *owner)
{
    if (!widget)
        return;
    if (!(widget->focusPolicy() & Qt::TabFocus))
        widget->setFocusPolicy(Qt::StrongFocus);
    // After a second call the newer filter runs first and consumes the key, so its owner's menu
    // opens.
    widget->installEventFilter(new TMenuKeysFilter(widget, owner));
}

} // namespace tarvix
