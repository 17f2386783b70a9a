/*
 * Runs a handler and passes whatever it throws to TOrvApplication::HandleCurrentException; the
 * click and trigger shortcuts go through ConnectGuarded, whose slot drops the signal's checked
 * flag because their handlers take no argument.
 */
#include "framework/app/guarded_slots.h"

namespace tarvix {

void RunGuarded(QObject *sender, const std::function<void()> &handler)
{
    try {
        handler();
    } catch (...) {
        TOrvApplication::HandleCurrentException(sender);
    }
}

void ConnectClick(QAbstractButton *button, QObject *context, std::function<void()> handler)
{
    ConnectGuarded(button, &QAbstractButton::clicked, context, std::move(handler));
}

void ConnectTrigger(QAction *action, QObject *context, std::function<void()> handler)
{
    ConnectGuarded(action, &QAction::triggered, context, std::move(handler));
}

} // namespace tarvix
