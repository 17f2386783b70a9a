/*
 * Turns the stamps of portal synchronisation runs into label text and keeps the latest failure and
 * changed-value texts in memory. SyncStampsSql supplies a query whose row matches TSyncStamps, and
 * SyncCaption compares its two stamps to choose between success and failure wording. The in-memory
 * texts sit in one mutex-guarded record keyed by kind; a caller passes them to SyncCaption, which
 * does not fetch them itself. The seam object is a separate holder of callbacks and has no lock.
 */
#include "registry/core/portal_sync_seam.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include "platform/core/win1252.h"

namespace tarvix {

TPortalSyncSeam &PortalSyncSeam()
{
    static TPortalSyncSeam seam;
    return seam;
}

QString LastSyncCaption(const QDate &date, const QTime &time)
{
    if (!date.isValid() || date <= QDate(1899, 12, 30))
        return kNoSyncCaption;
    return QStringLiteral("Última sincronização realizada em ") + date.toString(QStringLiteral("dd/MM/yyyy")) +
           QStringLiteral(" - ") + (time.isValid() ? time : QTime(0, 0)).toString(QStringLiteral("HH:mm:ss"));
}

QString SyncStampsSql(int typeSinc)
{
    // RDB$DATABASE has exactly one row, so the left joins still give a row of nulls when SINC has
    // no stamp. Kind 1 joins types 1 and -1.
    return QStringLiteral("select A.LAST_SINC_DATE, A.LAST_SINC_TIME, S.TYPE_SINC, S.LAST_SINC_DATE, S.LAST_SINC_TIME, "
                          "A.MOTIVO_FALHA from RDB$DATABASE left join SINC A on A.TYPE_SINC = %1 "
                          "left join SINC S on S.TYPE_SINC = %2")
        .arg(typeSinc)
        .arg(SyncSuccessType(typeSinc));
}

namespace {

struct TSyncFailures {
    QMutex lock;
    QHash<int, QString> reasons;
    QHash<int, QString> changes;
};

TSyncFailures &Failures()
{
    static TSyncFailures failures;
    return failures;
}

QDateTime Stamp(const QDate &date, const QTime &time)
{
    // The zero date becomes an invalid QDateTime, which SyncCaption tests before comparing.
    return date.isValid() && date > QDate(1899, 12, 30) ? QDateTime(date, time.isValid() ? time : QTime(0, 0))
                                                        : QDateTime();
}

} // namespace

void SetSyncFailure(int typeSinc, const QString &reason)
{
    TSyncFailures &failures = Failures();
    QMutexLocker hold(&failures.lock);
    if (reason.isEmpty())
        failures.reasons.remove(typeSinc);
    else
        failures.reasons.insert(typeSinc, reason);
}

QString SyncFailure(int typeSinc)
{
    TSyncFailures &failures = Failures();
    QMutexLocker hold(&failures.lock);
    return failures.reasons.value(typeSinc);
}

void SetSyncChanges(int typeSinc, const QString &changes)
{
    TSyncFailures &failures = Failures();
    QMutexLocker hold(&failures.lock);
    if (changes.isEmpty())
        failures.changes.remove(typeSinc);
    else
        failures.changes.insert(typeSinc, changes);
}

QString SyncChanges(int typeSinc)
{
    TSyncFailures &failures = Failures();
    QMutexLocker hold(&failures.lock);
    return failures.changes.value(typeSinc);
}

QString StorableSyncFailure(const QString &reason)
{
    // Trimming comes before the cut so outer spaces do not use up the 500; each replacement is one
    // for one and keeps the length.
    QString storable = reason.trimmed().left(500);
    for (QChar &c : storable)
        if (!InWin1252(c))
            c = QLatin1Char('?');
    return storable;
}

QString SyncCaption(const TSyncStamps &stamps, bool running, const QString &reason, const QString &changes)
{
    const QString changed = changes.trimmed().isEmpty() || running ? QString() : QLatin1Char('\n') + changes.trimmed();
    if (!stamps.SuccessRow)
        return LastSyncCaption(stamps.StartDate, stamps.StartTime) + changed;
    const QString last = LastSyncCaption(stamps.SuccessDate, stamps.SuccessTime);
    const QDateTime start = Stamp(stamps.StartDate, stamps.StartTime);
    const QDateTime success = Stamp(stamps.SuccessDate, stamps.SuccessTime);
    // An equal stamp counts as success: start 10:00 with success 10:00 shows the success, start
    // 10:20 with success 10:00 the failure.
    if (running || !start.isValid() || (success.isValid() && start <= success))
        return last + changed;
    QString why = stamps.Reason.trimmed().isEmpty() ? reason.trimmed() : stamps.Reason.trimmed();
    // Final full stops go because the sentence adds its own: "Timeout.." ends as "Timeout.".
    while (why.endsWith(QLatin1Char('.')))
        why.chop(1);
    return QStringLiteral("Falha na sincronização de ") + start.toString(QStringLiteral("dd/MM/yyyy - HH:mm:ss")) +
           (why.isEmpty() ? QString() : QStringLiteral(": ") + why) + QStringLiteral(".\n") + last;
}

} // namespace tarvix
