/*
 * Catches what escapes an event's delivery and turns it into one call of the installed handler, or
 * a message box when there is none. notify() passes through DeliverGuarded, whose catch block
 * calls HandleCurrentException; that rethrows to sort the exception by type and hands it to
 * Dispatch. The handler is shared by all threads behind a mutex.
 */
#include "framework/app/orv_application.h"

#include <QMutex>

#include "framework/log/orv_log.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exception_message.h"
#include "platform/core/exceptions.h"

namespace tarvix {

namespace {

QMutex &HandlerMutex()
{
    // Never deleted, so an exception handled during static destruction still finds the mutex; the
    // handler below is kept the same way.
    static auto *mutex = new QMutex();
    return *mutex;
}

TApplicationExceptionHandler &Handler()
{
    static auto *handler = new TApplicationExceptionHandler();
    return *handler;
}

void Dispatch(QObject *sender, const std::exception &error)
{
    // Copied under the lock but called outside it: a handler that installs another one would
    // otherwise deadlock on this mutex.
    TApplicationExceptionHandler handler;
    {
        QMutexLocker lock(&HandlerMutex());
        handler = Handler();
    }
    if (handler)
        handler(sender, error);
    else
        ShowMessage(ExceptionMessage(error));
}

void NoteHandlerFailure(const QString &what)
{
    try {
        TOrvLogSingleton::GetInstance()->LogText(QStringLiteral("OrvApplication"), QStringLiteral("HandleException"),
                                                 kLogError, what);
    } catch (...) {
        // Nothing is left to tell.
    }
}

} // namespace

TOrvApplication::TOrvApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TOrvApplication::notify(QObject *receiver, QEvent *event)
{
    // Stays false when the delivery throws, so the event then counts as not handled.
    bool result = false;
    DeliverGuarded(receiver, [&] { return result = QApplication::notify(receiver, event); });
    return result;
}

TApplicationExceptionHandler TOrvApplication::SetExceptionHandler(TApplicationExceptionHandler handler)
{
    QMutexLocker lock(&HandlerMutex());
    std::swap(Handler(), handler);
    return handler;
}

void TOrvApplication::HandleCurrentException(QObject *sender)
{
    // A bare throw with no active exception would end the program.
    if (!std::current_exception())
        return;
    try {
        // The inner try sorts the original exception; the outer one catches what the handler
        // itself throws.
        try {
            throw;
        } catch (const EAbort &) {
            return;
        } catch (const std::exception &e) {
            Dispatch(sender, e);
        } catch (...) {
            Dispatch(sender, Exception(QStringLiteral("Erro desconhecido.")));
        }
    } catch (const std::exception &e) {
        NoteHandlerFailure(QStringLiteral("exception handler failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        NoteHandlerFailure(QStringLiteral("exception handler failed"));
    }
}

bool TOrvApplication::DeliverGuarded(QObject *receiver, const std::function<bool()> &deliver)
{
    try {
        deliver();
        return true;
    } catch (...) {
        HandleCurrentException(receiver);
        return false;
    }
}

} // namespace tarvix
