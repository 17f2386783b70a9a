#pragma once
// The application object: every event is delivered inside a guard, so that an exception no
// window handled reaches the program's exception handler (the connection module's
// HandleException once it exists) instead of ending the program. The silent abort (EAbort)
// stops the operation and nothing else: it is neither logged nor shown.

#include <QApplication>
#include <exception>
#include <functional>

namespace tarvix {

// Handles an exception that escaped an event: `sender` is the object that received the event.
using TApplicationExceptionHandler = std::function<void(QObject *sender, const std::exception &error)>;

class TOrvApplication : public QApplication {
    Q_OBJECT
public:
    TOrvApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The handler of the whole program; returns the one it replaces. Without one, the
    // message is shown in a plain box.
    static TApplicationExceptionHandler SetExceptionHandler(TApplicationExceptionHandler handler);
    // Hands the exception being handled (call it inside a catch block) to the handler, as the
    // event dispatch does. EAbort is dropped; a failure of the handler itself only reaches
    // the trace log, never the caller.
    static void HandleCurrentException(QObject *sender);
    // Runs `deliver` under that guard; false when it raised. notify() is this around the
    // normal delivery.
    static bool DeliverGuarded(QObject *receiver, const std::function<bool()> &deliver);
};

} // namespace tarvix
