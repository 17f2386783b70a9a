/*
 * Passes traced SQL statements from the database layer's hook to the monitors that want them.
 * SetEnabled and SetTraceFlags maintain a shared, mutex-guarded list of those monitors, and the
 * hook stays set only while the list has entries. Trace builds the masked text once and hands a
 * delivery to each listed monitor, where deliver checks the state again before OnSQL runs.
 */
#include "forms/monitor/sql_monitor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>

#include "framework/app/guarded_slots.h"
#include "framework/log/secret_mask.h"
#include "platform/fb/fb_trace.h"

namespace tarvix {
namespace {

QMutex &monitorsLock()
{
    static QMutex lock;
    return lock;
}

QList<QPointer<TCmSQLMonitor>> &monitors()
{
    static QList<QPointer<TCmSQLMonitor>> list;
    return list;
}

// The mask is 1 + 2 + 4 + 16 = 23; flags of tfError alone (8) give 0 against it, so such a monitor
// is not listed.
constexpr TTraceFlags kStatementFlags = tfQPrepare | tfQExecute | tfQFetch | tfStmt;

} // namespace

TCmSQLMonitor::TCmSQLMonitor(QObject *owner) : TComponent(owner) {}

TCmSQLMonitor::~TCmSQLMonitor()
{
    {
        QMutexLocker locker(&monitorsLock());
        monitors().removeAll(QPointer<TCmSQLMonitor>(this));
        monitors().removeAll(QPointer<TCmSQLMonitor>());
    }
    // updateHook takes the same non-recursive mutex, so the block above must release it first.
    updateHook();
}

void TCmSQLMonitor::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    {
        QMutexLocker locker(&monitorsLock());
        // Removing before appending keeps a monitor listed at most once, however often it is
        // enabled.
        monitors().removeAll(QPointer<TCmSQLMonitor>(this));
        if (enabled_ && (flags_ & kStatementFlags))
            monitors().append(this);
    }
    updateHook();
}

void TCmSQLMonitor::SetTraceFlags(TTraceFlags flags)
{
    flags_ = flags;
    // Passing the unchanged state makes SetEnabled judge the list entry again under the new flags.
    SetEnabled(enabled_);
}

void TCmSQLMonitor::updateHook()
{
    bool any;
    {
        QMutexLocker locker(&monitorsLock());
        any = !monitors().isEmpty();
    }
    SetFbTraceHook(any ? FbTraceHook(&TCmSQLMonitor::Trace) : FbTraceHook());
}

QString TCmSQLMonitor::EventText(const QString &sql, const QStringList &params)
{
    const QString app = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QStringList lines;
    lines << QStringLiteral("[Application: %1]").arg(app);
    lines << QStringLiteral("[Execute] ") + MaskSecretsInSql(sql);
    if (!params.isEmpty()) {
        lines << QStringLiteral("Params:");
        for (const QString &p : params)
            lines << QStringLiteral("  ") + p;
    }
    return MaskSecrets(lines.join(QLatin1Char('\n')));
}

void TCmSQLMonitor::Trace(const QString &sql, const QStringList &params)
{
    const QString text = EventText(sql, params);
    // Taken here so that the event carries the time of the trace, not of its delivery.
    const QDateTime time = QDateTime::currentDateTime();
    QMutexLocker locker(&monitorsLock());
    for (const QPointer<TCmSQLMonitor> &m : monitors()) {
        if (!m)
            continue;
        TCmSQLMonitor *target = m.data();
        InvokeGuarded(target, [guard = QPointer<TCmSQLMonitor>(target), text, time] {
            if (guard)
                guard->deliver(text, time);
        });
    }
}

void TCmSQLMonitor::deliver(const QString &text, const QDateTime &time)
{
    // The monitor may have been switched off between the trace and this call; such events are
    // dropped.
    if (enabled_ && (flags_ & kStatementFlags) && OnSQL)
        OnSQL(text, time);
}

} // namespace tarvix
