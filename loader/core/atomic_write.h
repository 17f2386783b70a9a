#pragma once
// Writes a file the safe way: the new contents go to a temporary file beside the target, are
// flushed to disk and only then renamed over the target, so that a failure at any point leaves
// the old file as it was (and a running program keeps the file it started from).

#include <QIODevice>
#include <QString>
#include <functional>

namespace tarvix::loader {

struct TAtomicWriteResult {
    enum Stage { Done, Create, Write, Replace } FailedAt = Done;
    QString Error; // the system's (or the writer's) reason
    bool Ok() const { return FailedAt == Done; }
};

// `fill` writes the contents to the device it gets and raises on failure. `executable` gives
// mode 0755, otherwise 0644.
TAtomicWriteResult WriteFileAtomically(const QString &target, bool executable,
                                       const std::function<void(QIODevice &)> &fill);

} // namespace tarvix::loader
