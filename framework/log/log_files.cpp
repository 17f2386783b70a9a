/*
 * Chooses the folder the logs go to and reserves dated files in it. The choice between program
 * folder and user folder rests on a permission test and is shared by the exception and
 * database-error folders, which only append their own subfolder. File creation is independent of
 * that choice: it takes whatever folder the caller passes.
 */
#include "framework/log/log_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "framework/system/orv_file_utils.h"
#include "framework/system/orv_system.h"

namespace tarvix {

bool UserMayWrite(const QString &path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

QString UserDataFolder()
{
    return IncludePathDelimiter(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) +
           QStringLiteral("Tarvix/");
}

QString LogBaseFolder()
{
    static std::mutex mutex;
    static QString folder, base;
    const QString program = TOrvSystemSingleton::GetInstance()->GetProgramFolder();
    std::lock_guard lock(mutex);
    // The permission test runs again only when the program folder differs from the remembered one,
    // so a change of rights during the run does not move the logs.
    if (program != folder) {
        folder = program;
        // an existing Log folder must itself be writable; a missing one, the program folder
        const QString log = program + QStringLiteral("Log");
        const bool writable = QFileInfo::exists(log) ? UserMayWrite(log) : UserMayWrite(program);
        base = writable ? program : UserDataFolder();
    }
    return base;
}

QString ExceptionLogFolder() { return LogBaseFolder() + QStringLiteral("Log/EXCEPTION/"); }

QString DatabaseErrorLogFolder() { return LogBaseFolder() + QStringLiteral("Log/DBA/"); }

QString CreateUniqueDatedLogFile(const QString &folder, const QDateTime &when, const QString &extension)
{
    if (!QDir().mkpath(folder))
        return {};
    const QString base = IncludePathDelimiter(folder) + when.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    for (int n = 1; n < 10000; ++n) {
        const QString path = base + (n == 1 ? QString() : QStringLiteral("_%1").arg(n)) + extension;
        QFile file(path);
        // NewOnly makes the open fail on an existing file, so testing and creating are one step.
        // The first try has no suffix, the second ends in "_2", and after "_9999" the search gives
        // up.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (!file.exists())
            return {}; // not a name clash: the folder refuses new files
    }
    return {};
}

} // namespace tarvix
