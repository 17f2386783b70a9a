#include "framework/data/orv_ib_transaction.h"

#include "framework/data/orv_ib_database.h"
#include "platform/core/exceptions.h"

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
    if (database_->Lost())
        database_->Open(); // the server dropped the connection earlier: connect again
    database_->CheckActive();
    fb_.SetAttachment(&database_->Attachment());
    fb_.SetParams(params_);
    fb_.Start();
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
    CheckInTransaction();
    if (hard && action == TACommitRetaining)
        action = TACommit;
    if (hard && action == TARollbackRetaining)
        action = TARollback;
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
