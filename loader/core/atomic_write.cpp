/*
 * Creates a hidden temporary file, lets the caller's function fill it, sets its mode, syncs it and
 * renames it over the target. The result names the stage that failed, and failures after creation
 * pass through one lambda that removes the temporary file.
 */
#include "loader/core/atomic_write.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/exceptions.h"

namespace tarvix::loader {

namespace {
QString SystemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }
} // namespace

TAtomicWriteResult WriteFileAtomically(const QString &target, bool executable,
                                       const std::function<void(QIODevice &)> &fill)
{
    TAtomicWriteResult result;
    const QFileInfo info(target);
    // It sits in the target's folder because rename cannot cross file systems. For "TarvixCore"
    // the name starts ".TarvixCore.new-", and mkstemp fills in the six X in place.
    QByteArray temp = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                        QStringLiteral(".new-XXXXXX"));
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        result.FailedAt = TAtomicWriteResult::Create;
        result.Error = SystemError(errno);
        return result;
    }
    // Callers evaluate errno for the argument before unlink can change it.
    auto fail = [&](TAtomicWriteResult::Stage stage, const QString &error) {
        ::unlink(temp.constData());
        result.FailedAt = stage;
        result.Error = error;
        return result;
    };
    {
        QFile out;
        if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
            return fail(TAtomicWriteResult::Write, out.errorString());
        try {
            fill(out);
        } catch (const Exception &e) {
            return fail(TAtomicWriteResult::Write, e.Message());
        }
        // Empties QFile's own buffer into the descriptor, since fsync covers only what the system
        // has received.
        if (!out.flush())
            return fail(TAtomicWriteResult::Write, out.errorString());
        // mkstemp creates the file for its owner alone, so the final mode is set before the file
        // takes the target's name.
        if (::fchmod(fd, executable ? 0755 : 0644) != 0 || ::fsync(fd) != 0)
            return fail(TAtomicWriteResult::Write, SystemError(errno));
    }
    if (::rename(temp.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0)
        return fail(TAtomicWriteResult::Replace, SystemError(errno));
    return result;
}

} // namespace tarvix::loader
