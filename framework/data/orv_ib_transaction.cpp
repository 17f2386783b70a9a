#include "framework/data/orv_ib_transaction.h"

#include "framework/data/orv_ib_database.h"
#include "platform/core/exceptions.h"
#include "platform/fb/fb_error.h"

namespace tarvix {

TOrvIBTransaction::TOrvIBTransaction(QObject *owner) : TComponent(owner) {}

TOrvIBTransaction::~TOrvIBTransaction()
{
    if (InTransaction()) {
        try {
            EndTransaction(defaultAction_, true);
        } catch (...) {
            // The layer rolls back what could not be ended.
        }
    }
    clients_.clear();
    if (database_)
        database_->RemoveTransaction(this);
}

TOrvIBDatabase *TOrvIBTransaction::DefaultDatabase() const
{
    return database_;
}

void TOrvIBTransaction::SetDefaultDatabase(TOrvIBDatabase *database)
{
    if (database == database_)
        return;
    if (InTransaction())
        throw EDatabaseError(QStringLiteral("Não é possível trocar o banco de dados de uma transação ativa."));
    if (database_)
        database_->RemoveTransaction(this);
    database_ = database;
    if (database)
        database->AddTransaction(this);
    fb_.SetAttachment(database ? &database->Attachment() : nullptr);
}

void TOrvIBTransaction::SetActive(bool active)
{
    if (active && !InTransaction())
        StartTransaction();
    else if (!active && InTransaction())
        Rollback();
}

void TOrvIBTransaction::StartTransaction()
{
    if (InTransaction())
        throw EDatabaseError(QStringLiteral("A transação já está ativa."),
                             QStringLiteral("%1: a transação já está ativa").arg(Name()));
    if (!database_)
        throw EDatabaseError(QStringLiteral("A transação não tem banco de dados."),
                             QStringLiteral("%1: no default database").arg(Name()));
    if (died_ && diedWithChanges_) {
        // Starting afresh would let the next commit save part of the work: told once, then a
        // start goes on.
        diedWithChanges_ = false;
        throw EFbError::ConnectionLost(QStringLiteral("As alterações ainda não gravadas foram perdidas."),
                                       QStringLiteral("%1: início após transação perdida com a conexão").arg(Name()));
    }
    try {
        StartOnce();
    } catch (const std::exception &error) {
        // The server restarted since the connection's last statement: a start holds nothing,
        // so it connects again and starts once more.
        if (!IsConnectionLostError(error))
            throw;
        database_->MarkConnectionLost();
        StartOnce();
    }
    died_ = false;
    diedWithChanges_ = false;
}

void TOrvIBTransaction::StartOnce()
{
    if (database_->Lost())
        database_->Open(); // the server dropped the connection earlier: connect again
    database_->CheckActive();
    fb_.SetAttachment(&database_->Attachment());
    fb_.SetParams(params_);
    fb_.Start();
}

void TOrvIBTransaction::ConnectionLost(bool heldChanges)
{
    died_ = true;
    diedWithChanges_ = diedWithChanges_ || heldChanges;
}

void TOrvIBTransaction::CheckInTransaction() const
{
    if (!InTransaction())
        throw EDatabaseError(QStringLiteral("A transação não está ativa."),
                             QStringLiteral("%1: a transação não está ativa").arg(Name()));
}

void TOrvIBTransaction::NotifyEnding()
{
    for (TTransactionClient *c : QList<TTransactionClient *>(clients_))
        if (clients_.contains(c))
            c->TransactionEnding();
}

void TOrvIBTransaction::EndTransaction(TTransactionAction action, bool hard)
{
    if (hard && action == TACommitRetaining)
        action = TACommit;
    if (hard && action == TARollbackRetaining)
        action = TARollback;
    if (!InTransaction() && died_) {
        if (action == TACommit || action == TARollback)
            NotifyEnding();
        EndDead(action);
        return;
    }
    CheckInTransaction();
    try {
        switch (action) {
        case TACommit:
            NotifyEnding();
            fb_.Commit();
            break;
        case TARollback:
            NotifyEnding();
            fb_.Rollback();
            break;
        case TACommitRetaining: fb_.CommitRetaining(); break;
        case TARollbackRetaining: fb_.RollbackRetaining(); break;
        }
    } catch (const std::exception &error) {
        if (!database_ || !IsConnectionLostError(error))
            throw;
        // The connection died under the transaction: the database lets it go (this one
        // included, with whether it held work) and it ends as a dead one does.
        database_->MarkConnectionLost();
        ConnectionLost(false);
        EndDead(action);
    }
}

void TOrvIBTransaction::EndDead(TTransactionAction action)
{
    const bool lostWork = diedWithChanges_;
    died_ = false;
    diedWithChanges_ = false;
    const bool commit = action == TACommit || action == TACommitRetaining;
    if (commit && lostWork) {
        // Running again what is left would save part of the work: the user is told instead.
        // A retaining form leaves the transaction dead, so that the next action starts anew.
        if (action == TACommitRetaining)
            died_ = true;
        throw EFbError::ConnectionLost(QStringLiteral("As alterações ainda não gravadas foram perdidas."),
                                       QStringLiteral("%1: commit de transação perdida com a conexão").arg(Name()));
    }
    if (action == TACommitRetaining || action == TARollbackRetaining) {
        // A retaining form goes on in a transaction: started now, on a new connection. While
        // the server is still away this raises, and the transaction stays dead for the next try.
        died_ = true;
        StartTransaction();
    }
}

void TOrvIBTransaction::Commit() { EndTransaction(TACommit); }
void TOrvIBTransaction::CommitRetaining() { EndTransaction(TACommitRetaining); }
void TOrvIBTransaction::Rollback() { EndTransaction(TARollback); }
void TOrvIBTransaction::RollbackRetaining() { EndTransaction(TARollbackRetaining); }

void TOrvIBTransaction::AddClient(TTransactionClient *client)
{
    if (client && !clients_.contains(client))
        clients_.append(client);
}

void TOrvIBTransaction::RemoveClient(TTransactionClient *client)
{
    clients_.removeAll(client);
}

} // namespace tarvix
