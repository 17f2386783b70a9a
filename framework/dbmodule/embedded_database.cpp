/*
 * Makes the local database file on a first start. A name is compared with the configured default
 * path; when they match and nothing exists there, a creator function bound beforehand builds the
 * file. Binding and creation share one lock, and until a creator is bound the ensure call changes
 * nothing.
 */
#include "framework/dbmodule/embedded_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include "framework/config/orv_config.h"

namespace tarvix {

namespace {

QMutex &CreatorMutex()
{
    static auto *mutex = new QMutex();
    return *mutex;
}

TEmbeddedDatabaseCreator &Creator()
{
    static auto *creator = new TEmbeddedDatabaseCreator();
    return *creator;
}

QString CleanAbsolute(const QString &path)
{
    // Works on the text of the path, so "C:/App/x/../Dados" becomes "C:/App/Dados" whether or not
    // it exists yet.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

bool IsDefaultEmbeddedDatabase(const QString &databaseName)
{
    const QString name = databaseName.trimmed();
    // "host:path" reaches a server; only a plain local path can be the default.
    if (name.isEmpty() || !QDir::isAbsolutePath(name))
        return false;
    return CleanAbsolute(name) == CleanAbsolute(TOrvConfigBases::DefaultDatabaseName());
}

TEmbeddedDatabaseCreator SetEmbeddedDatabaseCreator(TEmbeddedDatabaseCreator creator)
{
    QMutexLocker lock(&CreatorMutex());
    std::swap(Creator(), creator);
    return creator;
}

bool EnsureEmbeddedDefaultDatabase(const QString &databaseName)
{
    if (!IsDefaultEmbeddedDatabase(databaseName))
        return false;
    // Held through the creation, so a second caller waits and then finds the file. The mutex is
    // not recursive: a creator that rebinds itself or ensures the default again would wait
    // forever.
    QMutexLocker lock(&CreatorMutex());
    const QString path = CleanAbsolute(databaseName.trimmed());
    if (QFileInfo::exists(path) || !Creator())
        return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw Exception(QStringLiteral("Não foi possível criar a pasta do banco de dados \"%1\".")
                            .arg(QFileInfo(path).absolutePath()));
    try {
        Creator()(path);
    } catch (...) {
        // A half-made database would be taken for a good one at the next start.
        QFile::remove(path);
        throw;
    }
    return true;
}

} // namespace tarvix
