/*
 * Thin wrappers over Qt's file classes that settle how empty paths, missing files and trailing
 * slashes are treated.
 */
#include "framework/system/orv_file_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tarvix {

bool DeleteToRecycleBin(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    return QFile::moveToTrash(path);
}

QString FileNameWithoutExt(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place is not an extension: ".profile" stays whole, while "a.tar.gz" gives
    // "a.tar".
    return dot > 0 ? name.left(dot) : name;
}

QString AbsolutePath(const QString &path)
{
    if (path.isEmpty())
        return QDir::currentPath();
    // Works on the text alone, so the path need not exist and symbolic links stay unresolved.
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

bool CheckFileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

QString IncludePathDelimiter(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

bool FolderExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool CreateFolders(const QString &path)
{
    return !path.isEmpty() && QDir().mkpath(path);
}

} // namespace tarvix
