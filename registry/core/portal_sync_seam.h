#pragma once
// The protocol-signature synchronisation as the windows of other features see it (the
// e-Protocol search of the taxes library). The portal library, which runs it, fills these at
// its registration; left empty, nothing is started and nothing is running.

#include <functional>

#include <QDate>
#include <QString>
#include <QTime>
#include <QtGlobal>

namespace tarvix {

struct TPortalSyncSeam {
    // Starts a run with the office options of the main data module, the period (0 last month,
    // 1 two months, 2 three months, 3 every month) and the force flag; false when a run is
    // already going (the window then shows the running state).
    std::function<bool(int periodo, bool forcar)> IniciarSincronizacaoProtocolos;
    std::function<bool()> SincronizandoProtocolos;
    // Monotonic milliseconds at the start of the latest run (for the elapsed time shown).
    std::function<qint64()> InicioSincronizacaoProtocolos;
    std::function<qint64()> TickCount;
};

// The program's one seam (user-interface thread).
TPortalSyncSeam &PortalSyncSeam();

// The caption of a window's last-synchronisation label for a SINC row's date and time:
// "Última sincronização realizada em dd/mm/yyyy - hh:mm:ss", or kNoSyncCaption while no run has
// been recorded (no row, an empty date or the zero date 30/12/1899).
inline const QString kNoSyncCaption = QStringLiteral("Nenhuma sincronização realizada");
QString LastSyncCaption(const QDate &date, const QTime &time);

// SINC keeps two stamps of a portal synchronisation kind (1 protocol signatures, 2 attachment
// views): the kind's own row holds the start of its latest run, failed or not (the 20-minute
// rule counts from it); the row of SyncSuccessType its latest successful run. A database from
// before the second row reads its one stamp as a success, as it always did.
constexpr int SyncSuccessType(int typeSinc) { return -typeSinc; }
struct TSyncStamps {
    QDate StartDate;
    QTime StartTime;
    bool SuccessRow = false;
    QDate SuccessDate;
    QTime SuccessTime;
    QString Reason; // why the run of the start stamp failed, as it stored it
};
// One row of six columns: the start's date and time, the success row's TYPE_SINC (null
// without it), the success's date and time, the reason stored with the start (MOTIVO_FALHA).
QString SyncStampsSql(int typeSinc);

// Why the latest run of the kind failed, kept for the windows while the program runs; cleared by
// a successful run. Any thread. A run also stores it with its start stamp (MOTIVO_FALHA), which
// the windows read first; this one serves when the server was gone too and took none.
void SetSyncFailure(int typeSinc, const QString &reason);
QString SyncFailure(int typeSinc);
// What the latest successful run of the kind stored otherwise than the portal sent it (the values
// named, see TCmIBSQLObj::ChangedValues), kept for the windows while the program runs; empty when
// it stored every value as sent. Any thread.
void SetSyncChanges(int typeSinc, const QString &changes);
QString SyncChanges(int typeSinc);
// A reason as MOTIVO_FALHA takes it: at most its 500 characters, those outside Windows-1252 as "?".
QString StorableSyncFailure(const QString &reason);

// The last-synchronisation label: LastSyncCaption of the latest success; when the latest run
// ended without success (and none is running), the line "Falha na sincronização de dd/mm/yyyy -
// hh:mm:ss: <reason>." above it, the reason stored with the stamps, else `reason`; when the
// latest run succeeded and changed values (`changes`), those under it.
QString SyncCaption(const TSyncStamps &stamps, bool running, const QString &reason, const QString &changes = {});

} // namespace tarvix
