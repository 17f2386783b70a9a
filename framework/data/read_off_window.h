#pragma once
// A long read of the office database (a printout's select, which the engine sorts over an
// office's whole log before its first row) run off the window thread: the caller prepares the
// statement and makes the fields on the window thread; the statement's execution and first fetch
// run on a worker while the window thread goes on with the program's events behind a box with
// "Cancelar", shown before the statement runs.
//
// The worker uses the caller's own connection: the client library lets one call run on it at a
// time, so a statement the window thread runs meanwhile on that connection waits for the worker's
// call to end.

#include <functional>

#include <QString>

namespace tarvix {

class FbAttachment;

// Runs `read` on a worker thread and returns once it ended, raising its error here. "Cancelar"
// (or the program's end) asks the engine to end the call running on `attachment`; the read's
// end is still waited for, and then EAbort is raised. Off the window thread, or without a
// window system, `read` simply runs here.
void RunReadOffWindowThread(const QString &text, FbAttachment *attachment, const std::function<void()> &read);

// The same for work of several calls: `cancelled()` tells it, between its calls, that "Cancelar"
// was pressed, a cancel the engine may not have seen when no call of the work was running.
void RunReadOffWindowThread(const QString &text, FbAttachment *attachment,
                            const std::function<void(const std::function<bool()> &cancelled)> &work);

} // namespace tarvix
