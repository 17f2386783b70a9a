#pragma once
// Windows that save a set of rows at once (a month's due date of each group, a client's ticked
// events) write only the rows the user changed since the window read them, each only while the
// database still holds it as it was read: a row another workstation changed meanwhile refuses
// the save with ERecordChanged, as the data sets' changed-columns save does, and the reload
// keeps the user's own changes wherever the other workstation left the row alone.
//
// A set is keyed (the group's code, the event's ID); a key without a row is absent from the map.
// A ticked list holds each ticked key with the value true.

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

namespace tarvix {

using TRowSet = QMap<qint64, QVariant>;

struct TRowChange {
    qint64 Key = 0;
    bool WasThere = false;  // the row existed when the window read the set
    bool IsThere = false;   // the row exists in what the user left on screen
    QVariant Was, Is;
};

// The rows the user inserted, deleted or changed since `loaded` was read.
QList<TRowChange> ChangedRows(const TRowSet &loaded, const TRowSet &edited);

// What the window shows after a refused save: the stored rows, except those the user changed
// and the other workstation left as they were loaded, which keep the user's value.
TRowSet ReloadedRows(const TRowSet &loaded, const TRowSet &edited, const TRowSet &stored);

// Refuses the save: another workstation changed, inserted or deleted a row the user changed
// (`detail` names it, for the log).
[[noreturn]] void RaiseRowChanged(const QString &detail);
// Refuses a deletion the same way: the row changed since it was read, nothing deleted.
[[noreturn]] void RaiseRowDeleteRefused(const QString &detail);
// Refuses the save: another workstation deleted the row the save changes, or the one it goes
// under, since it was read.
[[noreturn]] void RaiseRowDeletedElsewhere(const QString &detail);

} // namespace tarvix
