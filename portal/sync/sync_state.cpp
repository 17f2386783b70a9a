/*
 * Holds a running flag and a start tick for each kind as atomics, so any thread reads and writes
 * them without a lock. TryBeginSync takes the flag and EndSync frees it; the tick is left as it
 * was, so it tells of a run going only while the flag is set.
 */
#include "portal/sync/sync_state.h"

#include <chrono>

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>

#include "framework/app/guarded_slots.h"
#include "framework/ui/window_messages.h"

namespace tarvix {

namespace {

struct TSyncFlags {
    std::atomic<bool> running{false};
    std::atomic<qint64> start{0};
};

TSyncFlags &FlagsOf(TSyncKind kind)
{
    static TSyncFlags protocolos;
    static TSyncFlags arquivos;
    return kind == TSyncKind::Protocolos ? protocolos : arquivos;
}

} // namespace

bool SincronizandoArquivos() { return FlagsOf(TSyncKind::Arquivos).running.load(); }
bool SincronizandoProtocolos() { return FlagsOf(TSyncKind::Protocolos).running.load(); }
qint64 InicioSincronizacaoArquivos() { return FlagsOf(TSyncKind::Arquivos).start.load(); }
qint64 InicioSincronizacaoProtocolos() { return FlagsOf(TSyncKind::Protocolos).start.load(); }

qint64 SyncTickCount()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool TryBeginSync(TSyncKind kind)
{
    bool expected = false;
    // Test and set are one atomic step: of two callers at once, one finds false and takes the
    // flag, the other changes nothing and gets false.
    return FlagsOf(kind).running.compare_exchange_strong(expected, true);
}

void EndSync(TSyncKind kind) { FlagsOf(kind).running.store(false); }

void MarkSyncStart(TSyncKind kind) { FlagsOf(kind).start.store(SyncTickCount()); }

void PostToNamedWindow(const QString &objectName, int msg, qintptr wParam)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // The lambda holds copies, as it may run after the caller's string is gone.
    InvokeGuarded(app, [objectName, msg, wParam] {
        for (QWidget *window : ScreenForms())
            if (window->objectName() == objectName) {
                PostWindowMessage(window, msg, wParam, 0);
                return;
            }
    });
}

} // namespace tarvix
