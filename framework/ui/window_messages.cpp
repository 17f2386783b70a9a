/*
 * Delivers numbered messages to Qt objects as custom events, either queued or at once, and keeps a
 * window's tag as a dynamic property.
 */
#include "framework/ui/window_messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

namespace tarvix {

QEvent::Type TWindowMessageEvent::EventType()
{
    // The static registers the type on the first call only; AsWindowMessage compares against this
    // value, so it must not change.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostWindowMessage(QObject *receiver, int msg, qintptr wParam, qintptr lParam)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new TWindowMessageEvent(msg, wParam, lParam));
}

void SendWindowMessage(QObject *receiver, int msg, qintptr wParam, qintptr lParam)
{
    if (!receiver)
        return;
    // sendEvent leaves ownership with the caller, so a stack event will do; postEvent takes over
    // its event, which must come from the heap.
    TWindowMessageEvent e(msg, wParam, lParam);
    QCoreApplication::sendEvent(receiver, &e);
}

int WindowTag(const QObject *window)
{
    return window ? window->property("Tag").toInt() : 0;
}

void SetWindowTag(QObject *window, int tag)
{
    if (window)
        window->setProperty("Tag", tag);
}

QList<QWidget *> ScreenForms()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return {};
    return QApplication::topLevelWidgets();
}

} // namespace tarvix
