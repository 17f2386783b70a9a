/*
 * Resolves a file name in a folder, trying the exact spelling before it scans the directory.
 */
#include "importers/core/sources/source_files.h"

#include <QDir>
#include <QFileInfo>

#include "platform/core/exceptions.h"

namespace tarvix {

QString FindSourceFile(const QString &folder, const QString &name)
{
    // A separator or a dot name could lead out of the folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String(".") || name == QLatin1String(".."))
        throw Exception(QStringLiteral("Nome de arquivo inválido: \"%1\".").arg(name));
    const QDir dir(folder);
    const QString exact = dir.filePath(name);
    if (QFileInfo::exists(exact))
        return exact;
    // Hidden and system files are listed too, since QDir leaves them out by default.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return exact;
}

} // namespace tarvix
