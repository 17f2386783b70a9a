#pragma once
// The connection component of the office database (and of the Firebird source databases of
// the importers) over the access layer's attachment. One thread per connection: a worker
// thread makes its own (see the connection module's NewConnection).

#include <exception>
#include <functional>

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "platform/core/component.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_transaction.h"

namespace tarvix {

class TOrvIBTransaction;

// Keeps its attachment's statements going: every statement run on the connection, through a
// data set, a statement component or the access layer itself, that finds the connection dead
// lets it go and, when its transaction held no uncommitted work, connects again and runs once
// more (FbTransaction::RunStatement).
class TOrvIBDatabase : public TComponent, public FbConnectionKeeper {
    Q_OBJECT
public:
    explicit TOrvIBDatabase(QObject *owner = nullptr);
    ~TOrvIBDatabase() override; // ends its transactions by their default action, then detaches

    // "server:path", "host/port:path" or a local path (embedded engine).
    QString DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString &name);  // refused while connected
    // Lines "user_name=...", "password=...", "lc_ctype=..."; the password is never shown.
    QStringList &Params() { return params_; }
    const QStringList &Params() const { return params_; }
    void SetParams(const QStringList &params) { params_ = params; }
    // With a login prompt, OnLogin (when bound) may fill the lines before each connect.
    bool LoginPrompt() const { return loginPrompt_; }
    void SetLoginPrompt(bool value) { loginPrompt_ = value; }
    std::function<void(TOrvIBDatabase *, QStringList &params)> OnLogin;
    int SQLDialect() const { return sqlDialect_; }
    void SetSQLDialect(int dialect) { sqlDialect_ = dialect; }
    // Kept for the components' settings; no idle disconnection is done.
    int IdleTimer() const { return idleTimer_; }
    void SetIdleTimer(int ms) { idleTimer_ = ms; }
    TOrvIBTransaction *DefaultTransaction() const;
    void SetDefaultTransaction(TOrvIBTransaction *transaction);

    // Connecting raises the engine's error (server, path, user or password wrong).
    bool Connected() const { return attachment_.Connected(); }
    void SetConnected(bool connected) { connected ? Open() : Close(); }
    void Open();
    // Ends the active transactions by their default action (their data sets close), detaches.
    void Close();
    void CheckActive() const; // raises when not connected

    // ---- a connection the server dropped (server stopped or restarted, network gone)
    // Lets go of a dead attachment without asking the server: its transactions end (the
    // server has undone what they held; each active one is marked Died), its statements must
    // be prepared again, and the data sets keep their records and a pending edit. The next
    // action connects again (Open, a transaction start, a data set's statement). Not
    // connected afterwards.
    void MarkConnectionLost();
    // Set by MarkConnectionLost until the next Open or Close.
    bool Lost() const { return lost_; }
    // Connected, or let go after the server dropped it and taken up again by the next statement:
    // what a window asks before it reads.
    bool InUse() const { return Connected() || lost_; }
    // How many times this component has connected. A generator's value taken on one connection
    // and written on a later one may be a value the server gave back when it went down
    // (RaiseGeneratorTo).
    quint64 Connections() const { return connections_; }
    // Asks the server whether this attachment still lives; a dead one is let go
    // (MarkConnectionLost). True when connected and answering.
    bool ProbeConnection();

    // ---- FbConnectionKeeper
    // Connects again when the connection was let go.
    void Reconnect() override;
    // Reconnect, and a transaction of this connection that died with the old one is started
    // again (raising once, when it held work, that the work was lost).
    void Resume(FbTransaction &transaction) override;
    // MarkConnectionLost; the lost work of `transaction` counts as told by the error raised.
    void LetGo(FbTransaction &transaction, bool lostWork) override;

    // The transactions whose default database this is.
    QList<TOrvIBTransaction *> Transactions() const;
    FbAttachment &Attachment() { return attachment_; }

    std::function<void(TOrvIBDatabase *)> BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

private:
    friend class TOrvIBTransaction;
    void AddTransaction(TOrvIBTransaction *t);
    void RemoveTransaction(TOrvIBTransaction *t);

    FbAttachment attachment_;
    QString databaseName_;
    QStringList params_;
    bool loginPrompt_ = true;
    int sqlDialect_ = 3;
    int idleTimer_ = 0;
    bool lost_ = false;
    quint64 connections_ = 0;
    QPointer<TOrvIBTransaction> defaultTransaction_;
    QList<TOrvIBTransaction *> transactions_;
};

// Whether `error` says the connection to the server was lost (or could not be made).
bool IsConnectionLostError(const std::exception &error);

// The same component under the name the importer library's module uses.
class TCmDatabase : public TOrvIBDatabase {
    Q_OBJECT
public:
    using TOrvIBDatabase::TOrvIBDatabase;
};

} // namespace tarvix
