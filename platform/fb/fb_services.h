#pragma once
// The services manager: database backup (and restore) run by the engine itself. An empty host
// means the embedded engine ("service_mgr"); otherwise "host:service_mgr" on that server, and
// the paths are the server's.

#include <QString>
#include <functional>

namespace tarvix {

class FbServices {
public:
    using LineCallback = std::function<void(const QString &line)>;

    FbServices(QString user = QStringLiteral("SYSDBA"), QString password = {});

    void SetUser(const QString &user) { user_ = user; }
    void SetPassword(const QString &password) { password_ = password; }

    // "host:path" -> ("host", "path"); a plain path or a drive letter ("C:\x.fdb") -> ("", path).
    static void SplitDatabaseName(const QString &databaseName, QString *host, QString *path);

    // Backs up the database named as for FbAttachment::Connect into backupFile, with verbose
    // output delivered line by line. Throws EFbError when the engine reports a failure.
    void Backup(const QString &databaseName, const QString &backupFile,
                const LineCallback &onLine = {});
    // Restores backupFile into the database; replace allows overwriting an existing file.
    void Restore(const QString &backupFile, const QString &databaseName, bool replace,
                 const LineCallback &onLine = {});

private:
    QString user_;
    QString password_;
};

} // namespace tarvix
