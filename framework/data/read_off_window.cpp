#include "framework/data/read_off_window.h"

#include <atomic>
#include <exception>
#include <memory>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>

#include "framework/app/guarded_slots.h"
#include "framework/data/db_module_hooks.h"
#include "framework/system/worker_threads.h"
#include "platform/core/exceptions.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_error.h"

namespace tarvix {

namespace {

// What the read and the waiting window thread share; the worker may still be ending after the
// wait's last event.
struct TReadState {
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};
    std::exception_ptr error;
};

bool IsCancelledError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EFbError &fb) {
        return fb.IsCancelled();
    } catch (...) {
        return false;
    }
}

} // namespace

void RunReadOffWindowThread(const QString &text, FbAttachment *attachment, const std::function<void()> &read)
{
    RunReadOffWindowThread(text, attachment, [&read](const std::function<bool()> &) { read(); });
}

void RunReadOffWindowThread(const QString &text, FbAttachment *attachment,
                            const std::function<void(const std::function<bool()> &cancelled)> &work)
{
    if (!attachment || !OnInterfaceThread() || !qobject_cast<QApplication *>(QCoreApplication::instance())) {
        work([] { return false; });
        return;
    }
    // Over the program's windows, as the layout's box that follows it: the other windows take no
    // clicks meanwhile, and this one is painted before the statement is sent.
    QProgressDialog box(text, QStringLiteral("Cancelar"), 0, 0, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ReadProgress"));
    box.setWindowTitle(QStringLiteral("Aguarde"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setAutoClose(false);
    box.setAutoReset(false);
    box.setMinimumDuration(0);
    box.show();

    QEventLoop loop;
    auto state = std::make_shared<TReadState>();
    const auto cancel = [&state, attachment] {
        if (state->cancelled.exchange(true))
            return;
        attachment->CancelOperation();
    };
    ConnectGuarded(&box, &QProgressDialog::canceled, &loop, cancel);

    TWorkerThread worker(
        QStringLiteral("LeituraRelatorio"),
        [state, &work, &loop] {
            try {
                work([&state] { return state->cancelled.load(); });
            } catch (...) {
                state->error = std::current_exception();
            }
            state->done.store(true, std::memory_order_release);
            InvokeGuarded(&loop, [&loop] { loop.quit(); });
        },
        // The program's end: the engine ends the call, the read ends with it.
        [attachment] { attachment->CancelOperation(); });
    while (!state->done.load(std::memory_order_acquire)) {
        // A loop started while the program ends returns at once: the read is ended instead.
        if (loop.exec() < 0) {
            cancel();
            break;
        }
    }
    worker.Join();
    box.hide();
    if (state->cancelled.load()) {
        // A cancel that met no running call stays with the attachment until its next call: spent
        // here, not on the window's next statement.
        if (!state->error || !IsCancelledError(state->error))
            attachment->TakePendingCancel();
        Abort();
    }
    if (state->error)
        std::rethrow_exception(state->error);
}

} // namespace tarvix
