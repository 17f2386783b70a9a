#pragma once
// A transaction component over the access layer's transaction; its parameters are the words
// "read_committed", "rec_version", "nowait" and the like. The data sets and statements that
// run in it are its clients: a hard commit or rollback closes them first, as the engine closes
// their cursors anyway; the retaining forms keep them open.

#include <QList>
#include <QPointer>
#include <QStringList>

#include "platform/core/component.h"
#include "platform/fb/fb_transaction.h"

namespace tarvix {

class TOrvIBDatabase;

enum class TTransactionAction { TARollback, TACommit, TARollbackRetaining, TACommitRetaining };
using enum TTransactionAction;

// Something that runs in a transaction and must hear when it ends.
class TTransactionClient {
public:
    virtual ~TTransactionClient() = default;
    // Before a hard commit or rollback.
    virtual void TransactionEnding() = 0;
};

class TOrvIBTransaction : public TComponent {
    Q_OBJECT
public:
    explicit TOrvIBTransaction(QObject *owner = nullptr);
    ~TOrvIBTransaction() override; // an active transaction ends by DefaultAction (hard form)

    TOrvIBDatabase *DefaultDatabase() const;
    void SetDefaultDatabase(TOrvIBDatabase *database); // refused while active
    QStringList &Params() { return params_; }
    const QStringList &Params() const { return params_; }
    void SetParams(const QStringList &params) { params_ = params; }
    // How the transaction ends when it is freed or its database closes.
    TTransactionAction DefaultAction() const { return defaultAction_; }
    void SetDefaultAction(TTransactionAction action) { defaultAction_ = action; }
    // Kept for the components' settings; nothing stops a transaction automatically.
    TTransactionAction AutoStopAction() const { return autoStopAction_; }
    void SetAutoStopAction(TTransactionAction action) { autoStopAction_ = action; }

    bool InTransaction() const { return fb_.InTransaction(); }
    bool Active() const { return InTransaction(); }
    // Whether work not committed yet may be held (see FbTransaction::HasChanges).
    bool HasChanges() const { return fb_.HasChanges() || diedWithChanges_; }
    // Activating starts; deactivating rolls back what the transaction holds.
    void SetActive(bool active);
    // The default database must be connected (or have lost its connection: it connects again,
    // also when the start itself finds the connection dead).
    void StartTransaction();
    // A transaction whose connection the server dropped (Died) ends without the server: a
    // rollback has nothing left to undo, a commit of one that held nothing has nothing to
    // write, and their retaining forms go on in a new transaction on a new connection. Work
    // it held is gone: its commit raises the lost connection's error, once.
    void Commit();
    void CommitRetaining();
    void Rollback();
    void RollbackRetaining();
    // Ends by `action`; retaining forms become hard ones when `hard`.
    void EndTransaction(TTransactionAction action, bool hard = false);
    void CheckInTransaction() const;
    // Whether the transaction was active when its connection was lost, and not started since.
    bool Died() const { return died_; }
    // Called by the database when it lets a dead connection go: `heldChanges` is whether the
    // transaction held uncommitted work then. Until that loss is told (by the commit, by a new
    // start, or by whoever found it: LostWorkTold) the transaction counts as holding changes.
    void ConnectionLost(bool heldChanges);
    void LostWorkTold() { diedWithChanges_ = false; }

    FbTransaction &Handle() { return fb_; }
    void AddClient(TTransactionClient *client);
    void RemoveClient(TTransactionClient *client);

private:
    void NotifyEnding();
    void StartOnce();
    // Ends a transaction whose connection is gone (see Commit).
    void EndDead(TTransactionAction action);

    FbTransaction fb_;
    QPointer<TOrvIBDatabase> database_;
    QStringList params_;
    TTransactionAction defaultAction_ = TACommit;
    TTransactionAction autoStopAction_ = TARollback;
    bool died_ = false;
    bool diedWithChanges_ = false;
    QList<TTransactionClient *> clients_;
};

class TCmTransaction : public TOrvIBTransaction {
    Q_OBJECT
public:
    using TOrvIBTransaction::TOrvIBTransaction;
};

} // namespace tarvix
