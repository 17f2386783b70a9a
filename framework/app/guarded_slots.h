#pragma once
// Handlers of toolkit signals and timers run under the program's exception guard.
//
// A click, a key or a timer reaches a window's handler through the toolkit's own frames, which
// are built without exception cleanup: an exception that unwinds through them leaks the event
// being delivered, skips the signal's later handlers and may leave the widget half way through its
// state change. Every handler of ours connected to a signal (a click, typing, a tick, a date, a
// row changed, a timer, a worker's signal) is therefore connected here, and every single-shot
// timer started and every queued call made here (scripts/check-guarded-connections, the test
// layers.HandlersConnectGuarded): an exception it raises goes to the program's exception handler
// (the error window; the silent abort to nobody) right where it was raised, and the toolkit sees a
// normal return.

#include <QAbstractButton>
#include <QAction>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "framework/app/orv_application.h"

namespace tarvix {

// Runs a window's handler as the event dispatch does: an exception goes to the program's
// exception handler (the silent abort to nobody) instead of up through the toolkit.
void RunGuarded(QObject *sender, const std::function<void()> &handler);

namespace guarded_slots_detail {

// Whether the handler takes the first N of the signal's arguments (`Tuple`: their types).
template <std::size_t N, class Receiver, class Handler, class Tuple>
constexpr bool TakesFirst()
{
    return []<std::size_t... I>(std::index_sequence<I...>) {
        if constexpr (std::is_member_function_pointer_v<Handler>)
            return std::is_invocable_v<Handler &, Receiver *, std::tuple_element_t<I, Tuple>...>;
        else
            return std::is_invocable_v<Handler &, std::tuple_element_t<I, Tuple>...>;
    }(std::make_index_sequence<N>{});
}

// Calls the handler with as many of the signal's first arguments as it takes, as the toolkit does
// (a click's handler usually ignores the button's checked state, a row's handler its parent).
template <std::size_t N, class Receiver, class Handler, class Tuple>
void InvokeWithFirst(Receiver *receiver, Handler &handler, Tuple &&args)
{
    using Types = std::remove_reference_t<Tuple>;
    if constexpr (TakesFirst<N, Receiver, Handler, Types>()) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            if constexpr (std::is_member_function_pointer_v<Handler>)
                std::invoke(handler, receiver, std::get<I>(std::forward<Tuple>(args))...);
            else
                std::invoke(handler, std::get<I>(std::forward<Tuple>(args))...);
        }(std::make_index_sequence<N>{});
    } else if constexpr (N > 0) {
        InvokeWithFirst<N - 1>(receiver, handler, std::forward<Tuple>(args));
    } else {
        static_assert(N > 0, "the handler takes none of the signal's arguments");
    }
}

template <class Receiver, class Handler, class... Args>
void Invoke(Receiver *receiver, Handler &handler, Args &&...args)
{
    InvokeWithFirst<sizeof...(Args)>(receiver, handler, std::forward_as_tuple(std::forward<Args>(args)...));
}

// The signal's argument types as a tuple.
template <class List>
struct AsTuple;
template <class... A>
struct AsTuple<QtPrivate::List<A...>> {
    using type = std::tuple<A...>;
};

// How many of the signal's first arguments the handler takes (the most it can).
template <class Receiver, class Handler, class Tuple, std::size_t N>
constexpr std::size_t TakenCount()
{
    if constexpr (TakesFirst<N, Receiver, Handler, Tuple>())
        return N;
    else if constexpr (N > 0)
        return TakenCount<Receiver, Handler, Tuple, N - 1>();
    else
        static_assert(N > 0, "the handler takes none of the signal's arguments");
}

// A slot of exactly `Params` that runs the handler under the guard.
template <class Receiver, class Handler, class... Params>
struct GuardedSlot {
    Receiver *context;
    Handler handler;
    void operator()(Params... args)
    {
        try {
            if constexpr (std::is_member_function_pointer_v<Handler>)
                std::invoke(handler, context, std::forward<Params>(args)...);
            else
                std::invoke(handler, std::forward<Params>(args)...);
        } catch (...) {
            TOrvApplication::HandleCurrentException(const_cast<std::remove_const_t<Receiver> *>(context));
        }
    }
};

template <class Receiver, class Handler, class Tuple, std::size_t... I>
GuardedSlot<Receiver, Handler, std::tuple_element_t<I, Tuple>...> MakeGuardedSlot(Receiver *context, Handler handler,
                                                                                  std::index_sequence<I...>)
{
    return {context, std::move(handler)};
}

} // namespace guarded_slots_detail

// QObject::connect for a handler of ours (a lambda, a function or a member function of
// `context`), run under the guard above. The connection ends with `context` as usual.
template <class Sender, class Signal, class Receiver, class Handler>
QMetaObject::Connection ConnectGuarded(const Sender *sender, Signal signal, Receiver *context, Handler handler,
                                       Qt::ConnectionType type = Qt::AutoConnection)
{
    static_assert(std::is_base_of_v<QObject, Receiver>, "the context of a connection is a QObject");
    // The slot takes exactly the signal's arguments the handler takes, typed as the signal types
    // them: the toolkit then never hands it a signal's private tag (a null reference).
    using Args = typename guarded_slots_detail::AsTuple<typename QtPrivate::FunctionPointer<Signal>::Arguments>::type;
    constexpr std::size_t taken = guarded_slots_detail::TakenCount<Receiver, Handler, Args, std::tuple_size_v<Args>>();
    return QObject::connect(sender, signal, context,
                            guarded_slots_detail::MakeGuardedSlot<Receiver, Handler, Args>(
                                context, std::move(handler), std::make_index_sequence<taken>{}),
                            type);
}

// The same for a sender held by a guarded pointer.
template <class Sender, class Signal, class Receiver, class Handler>
QMetaObject::Connection ConnectGuarded(const QPointer<Sender> &sender, Signal signal, Receiver *context,
                                       Handler handler, Qt::ConnectionType type = Qt::AutoConnection)
{
    return ConnectGuarded(sender.data(), signal, context, std::move(handler), type);
}

// QTimer::singleShot for a handler of ours, run under the same guard; nothing runs once `context`
// is gone.
template <class Receiver, class Handler>
void SingleShotGuarded(int ms, Receiver *context, Handler handler)
{
    static_assert(std::is_base_of_v<QObject, Receiver>, "the context of a timer is a QObject");
    QTimer::singleShot(ms, context, [context, handler = std::move(handler)]() mutable {
        try {
            guarded_slots_detail::Invoke(context, handler);
        } catch (...) {
            TOrvApplication::HandleCurrentException(const_cast<std::remove_const_t<Receiver> *>(context));
        }
    });
}

// A queued call of a handler of ours (QMetaObject::invokeMethod with Qt::QueuedConnection): runs
// on `context`'s thread once the events before it are done, under the same guard; nothing runs
// once `context` is gone. Callable from any thread (a worker hands its result to a window so).
template <class Receiver, class Handler>
void InvokeGuarded(Receiver *context, Handler handler)
{
    static_assert(std::is_base_of_v<QObject, Receiver>, "the context of a queued call is a QObject");
    QMetaObject::invokeMethod(
        context,
        [context, handler = std::move(handler)]() mutable {
            try {
                guarded_slots_detail::Invoke(context, handler);
            } catch (...) {
                TOrvApplication::HandleCurrentException(const_cast<std::remove_const_t<Receiver> *>(context));
            }
        },
        Qt::QueuedConnection);
}

// The two most common shapes: a button's click and an action's trigger.
void ConnectClick(QAbstractButton *button, QObject *context, std::function<void()> handler);
void ConnectTrigger(QAction *action, QObject *context, std::function<void()> handler);

} // namespace tarvix
