/*
 * Compares three versions of a keyed row set: as loaded, as edited and as stored now. ReloadedRows
 * starts from the stored rows and lays over them the differences ChangedRows finds between the
 * first two; the Raise functions each throw ERecordChanged with their own message and the caller's
 * detail.
 */
#include "framework/data/row_set_changes.h"

#include <algorithm>

#include "framework/data/cm_dataset.h"

namespace tarvix {

namespace {

bool sameRow(const TRowSet &a, const TRowSet &b, qint64 key)
{
    const auto x = a.constFind(key);
    const auto y = b.constFind(key);
    // Absent on both sides counts as the same; absent on one side differs, even from a row holding
    // a null value.
    if (x == a.constEnd() || y == b.constEnd())
        return (x == a.constEnd()) == (y == b.constEnd());
    return *x == *y;
}

} // namespace

QList<TRowChange> ChangedRows(const TRowSet &loaded, const TRowSet &edited)
{
    QList<qint64> keys = loaded.keys();
    for (auto it = edited.constBegin(); it != edited.constEnd(); ++it)
        if (!loaded.contains(it.key()))
            keys << it.key();
    // Gives the changes in ascending key order, inserted rows included.
    std::sort(keys.begin(), keys.end());
    QList<TRowChange> changes;
    for (qint64 key : keys) {
        if (sameRow(loaded, edited, key))
            continue;
        changes.append({key, loaded.contains(key), edited.contains(key), loaded.value(key), edited.value(key)});
    }
    return changes;
}

TRowSet ReloadedRows(const TRowSet &loaded, const TRowSet &edited, const TRowSet &stored)
{
    TRowSet shown = stored;
    for (const TRowChange &c : ChangedRows(loaded, edited)) {
        // With 5 loaded and 7 edited, a stored 5 shows 7, while a stored 6 stays 6.
        if (!sameRow(loaded, stored, c.Key))
            continue;  // the other workstation's row wins; the user types it again if he wants
        if (c.IsThere)
            shown.insert(c.Key, c.Is);
        else
            shown.remove(c.Key);
    }
    return shown;
}

void RaiseRowChanged(const QString &detail)
{
    throw ERecordChanged(RecordChangedMessage(), detail);
}

void RaiseRowDeleteRefused(const QString &detail)
{
    throw ERecordChanged(RecordDeleteRefusedMessage(), detail);
}

void RaiseRowDeletedElsewhere(const QString &detail)
{
    throw ERecordChanged(RecordDeletedElsewhereMessage(), detail);
}

} // namespace tarvix
