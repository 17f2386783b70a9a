#pragma once
// The process-wide state of the two portal synchronisations and the windows they tell.
//
// Each kind runs at most one thread at a time: its running flag is taken on the caller's
// thread when the thread is created (TryBeginSync) and given back when the thread ends, so two
// windows asking at once never start two runs. The start tick lets a window show the elapsed
// time of a running synchronisation.

#include <atomic>

#include <QString>
#include <QtGlobal>

namespace tarvix {

// SINC.TYPE_SINC of each synchronisation.
enum class TSyncKind { Protocolos = 1, Arquivos = 2 };

namespace WindowMessage {
constexpr int SyncArquivos = 1024 + 1000;   // wParam 0 start, 1 end: "frmAnexos", "frmVisualizarLoteFatura"
constexpr int SyncProtocolos = 1024 + 2000; // wParam 0 start, 1 end: "frmPesquisaProtocolo"
} // namespace WindowMessage

bool SincronizandoArquivos();
bool SincronizandoProtocolos();
// Monotonic milliseconds at the start of the latest run of the kind (0: none yet).
qint64 InicioSincronizacaoArquivos();
qint64 InicioSincronizacaoProtocolos();
qint64 SyncTickCount();

// Takes the kind's running flag; false when a run of the kind is already going.
bool TryBeginSync(TSyncKind kind);
void EndSync(TSyncKind kind);
void MarkSyncStart(TSyncKind kind);

// Posts a window message to the open top-level window with this object name, if any. Safe from
// any thread: the window is looked up on the user-interface thread.
void PostToNamedWindow(const QString &objectName, int msg, qintptr wParam);

} // namespace tarvix
