#pragma once
// One attachment to a Firebird database. A plain file path opens it with the embedded engine;
// "host:path" (or "host/port:path") reaches a server. Not thread-safe: a worker thread owns
// its own attachment.

#include <QString>
#include <QStringList>
#include <memory>

namespace tarvix {

class FbConnectionKeeper;
class FbStatement;
class FbTransaction;

class FbAttachment {
public:
    FbAttachment();
    ~FbAttachment(); // disconnects; active transactions are rolled back
    FbAttachment(const FbAttachment &) = delete;
    FbAttachment &operator=(const FbAttachment &) = delete;

    // Params are the classic lines: "user_name=SYSDBA", "password=...", "lc_ctype=WIN1252",
    // "sql_role_name=...", "sql_dialect=3", "connect_timeout=N", "num_buffers=N". User SYSDBA
    // and character set WIN1252 unless given.
    void Connect(const QString &databaseName, const QStringList &params = {});
    // Rolls back this attachment's active transactions, drops its statements, detaches.
    void Disconnect();
    bool Connected() const;
    QString DatabaseName() const;
    QStringList Params() const;
    // The character set the attachment talks in ("WIN1252" unless set otherwise).
    QString Charset() const;

    // Creates the database (DEFAULT CHARACTER SET WIN1252) and leaves this attachment
    // connected to it with the same user and password.
    void CreateDatabase(const QString &databaseName, const QString &user, const QString &password,
                        int pageSize = 8192);
    // Drops the connected database; fails while other attachments use it.
    void DropDatabase();

    // Database information.
    qint64 AttachmentId() const;
    // One entry per attachment to the database, this one included (isc_info_user_names).
    QStringList UserNames() const;
    QString ServerVersion() const;

    // Asks the engine to end the call this attachment is running on another thread (a long
    // select's execution or fetch): that call raises the engine's "cancelled" error
    // (IsCancelled). The one call that may be made from another thread while a call runs; does
    // nothing when not connected or when nothing runs.
    void CancelOperation();
    // A cancel that met no running call is kept by the engine for the attachment's next call:
    // spends it on a call of its own (the attachment's information).
    void TakePendingCancel();

    // The keeper that takes the connection up again after the server dropped it (see
    // FbConnectionKeeper); none by default.
    FbConnectionKeeper *Keeper() const;
    void SetKeeper(FbConnectionKeeper *keeper);

private:
    friend class FbStatement;
    friend class FbTransaction;
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace tarvix
