#include "framework/log/log_files.h"

#include <QDir>
#include <QFile>

#include "framework/system/orv_file_utils.h"
#include "framework/system/orv_system.h"

namespace tarvix {

QString ExceptionLogFolder()
{
    return TOrvSystemSingleton::GetInstance()->GetProgramFolder() + QStringLiteral("Log/EXCEPTION/");
}

QString DatabaseErrorLogFolder()
{
    return TOrvSystemSingleton::GetInstance()->GetProgramFolder() + QStringLiteral("Log/DBA/");
}

QString CreateUniqueDatedLogFile(const QString &folder, const QDateTime &when, const QString &extension)
{
    if (!QDir().mkpath(folder))
        return {};
    const QString base = IncludePathDelimiter(folder) + when.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    for (int n = 1; n < 10000; ++n) {
        const QString path = base + (n == 1 ? QString() : QStringLiteral("_%1").arg(n)) + extension;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (!file.exists())
            return {}; // not a name clash: the folder refuses new files
    }
    return {};
}

} // namespace tarvix
