#include "support/memory_peak.h"

#include <QFile>

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

// A "VmRSS:" or "VmHWM:" line of /proc/self/status, in bytes.
qint64 ProcStatusBytes(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace

qint64 PeakMemoryGrowth(const std::function<void()> &work)
{
    {
        // "5" resets the peak resident size to the present one.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    const qint64 before = ProcStatusBytes("VmRSS:");
    work();
    const qint64 peak = ProcStatusBytes("VmHWM:");
    if (before < 0 || peak < 0)
        ADD_FAILURE() << "the process's memory cannot be read from /proc/self/status";
    return peak - before;
}

} // namespace tarvix::test
