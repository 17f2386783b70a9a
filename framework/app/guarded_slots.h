#pragma once
// Handlers of toolkit signals run under the program's exception guard.
//
// A click, a key or a timer reaches a window's handler through the toolkit's own frames, which
// are built without exception cleanup: an exception that unwinds through them leaks the event
// being delivered and may leave the widget half way through its state change. Every handler the
// program connects to a toolkit signal is therefore connected here: an exception it raises goes
// to the program's exception handler (the error window; the silent abort to nobody) right where
// it was raised, and the toolkit sees a normal return.

#include <QAbstractButton>
#include <QAction>
#include <QObject>
#include <QPointer>
#include <functional>
#include <type_traits>
#include <utility>

#include "framework/app/orv_application.h"

namespace tarvix {

// Runs a window's handler as the event dispatch does: an exception goes to the program's
// exception handler (the silent abort to nobody) instead of up through the toolkit.
void RunGuarded(QObject *sender, const std::function<void()> &handler);

namespace guarded_slots_detail {

// Calls the handler with the signal's arguments when it takes them, else with none (a click's
// handler usually ignores the button's checked state).
template <class Receiver, class Handler, class... Args>
void Invoke(Receiver *receiver, Handler &handler, Args &&...args)
{
    if constexpr (std::is_member_function_pointer_v<Handler>) {
        if constexpr (std::is_invocable_v<Handler &, Receiver *, Args...>)
            std::invoke(handler, receiver, std::forward<Args>(args)...);
        else
            std::invoke(handler, receiver);
    } else {
        if constexpr (std::is_invocable_v<Handler &, Args...>)
            handler(std::forward<Args>(args)...);
        else
            handler();
    }
}

} // namespace guarded_slots_detail

// QObject::connect for a handler of ours (a lambda, a function or a member function of
// `context`), run under the guard above. The connection ends with `context` as usual.
template <class Sender, class Signal, class Receiver, class Handler>
QMetaObject::Connection ConnectGuarded(const Sender *sender, Signal signal, Receiver *context, Handler handler,
                                       Qt::ConnectionType type = Qt::AutoConnection)
{
    static_assert(std::is_base_of_v<QObject, Receiver>, "the context of a connection is a QObject");
    return QObject::connect(
        sender, signal, context,
        [context, handler = std::move(handler)](auto &&...args) mutable {
            try {
                guarded_slots_detail::Invoke(context, handler, std::forward<decltype(args)>(args)...);
            } catch (...) {
                TOrvApplication::HandleCurrentException(const_cast<std::remove_const_t<Receiver> *>(context));
            }
        },
        type);
}

// The same for a sender held by a guarded pointer.
template <class Sender, class Signal, class Receiver, class Handler>
QMetaObject::Connection ConnectGuarded(const QPointer<Sender> &sender, Signal signal, Receiver *context,
                                       Handler handler, Qt::ConnectionType type = Qt::AutoConnection)
{
    return ConnectGuarded(sender.data(), signal, context, std::move(handler), type);
}

// The two most common shapes: a button's click and an action's trigger.
void ConnectClick(QAbstractButton *button, QObject *context, std::function<void()> handler);
void ConnectTrigger(QAction *action, QObject *context, std::function<void()> handler);

} // namespace tarvix
