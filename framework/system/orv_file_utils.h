#pragma once
// The small file-name routines of the framework services. Paths use "/".

#include <QString>

namespace tarvix {

// Moves the file or folder tree to the user's trash, silently; false when it does not exist
// or the move fails.
bool DeleteToRecycleBin(const QString &path);
QString FileNameWithoutExt(const QString &path);
QString AbsolutePath(const QString &path);
bool CheckFileExists(const QString &path);
QString IncludePathDelimiter(const QString &path);
bool FolderExists(const QString &path);
bool CreateFolders(const QString &path);

} // namespace tarvix
