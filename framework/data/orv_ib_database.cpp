/*
 * Opens and closes one database attachment and tracks the transactions that use it. Open prepares
 * the parameters and connects; Close ends the active transactions and then detaches. When the
 * server drops the connection, MarkConnectionLost lets go of it and sets lost_, which lets
 * Reconnect open it again. The attachment's keeper calls, Resume and LetGo, build on these two and
 * find the transaction component by its handle.
 */
#include "framework/data/orv_ib_database.h"

#include "framework/data/orv_ib_transaction.h"
#include "platform/core/exceptions.h"
#include "platform/fb/fb_error.h"

namespace tarvix {

TOrvIBDatabase::TOrvIBDatabase(QObject *owner) : TComponent(owner)
{
    attachment_.SetKeeper(this);
}

TOrvIBDatabase::~TOrvIBDatabase()
{
    attachment_.SetKeeper(nullptr); // going away: nothing is taken up again from here
    try {
        Close();
    } catch (...) {
        // The attachment goes with the object; the engine drops what is left.
    }
    // Goes through a copy, since RemoveTransaction can shrink transactions_ during the loop.
    for (TOrvIBTransaction *t : QList<TOrvIBTransaction *>(transactions_))
        t->SetDefaultDatabase(nullptr);
}

void TOrvIBDatabase::SetDatabaseName(const QString &name)
{
    if (name == databaseName_)
        return;
    if (Connected())
        throw EDatabaseError(QStringLiteral("Não é possível mudar o nome do banco de dados conectado."));
    databaseName_ = name;
}

TOrvIBTransaction *TOrvIBDatabase::DefaultTransaction() const
{
    return defaultTransaction_;
}

void TOrvIBDatabase::SetDefaultTransaction(TOrvIBTransaction *transaction)
{
    defaultTransaction_ = transaction;
    // A transaction that already has a default database keeps it, even when that is another one.
    if (transaction && !transaction->DefaultDatabase())
        transaction->SetDefaultDatabase(this);
}

void TOrvIBDatabase::Open()
{
    if (Connected())
        return;
    if (databaseName_.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Nome do banco de dados não informado."));
    if (BeforeConnect)
        BeforeConnect(this);
    // Works on a copy, so lines that OnLogin adds, such as a password, last for this connect only
    // and do not stay in params_.
    QStringList params = params_;
    if (loginPrompt_ && OnLogin)
        OnLogin(this, params);
    bool hasDialect = false;
    // A dialect line already among the parameters wins; otherwise sqlDialect_ supplies one,
    // "sql_dialect=3" by default.
    for (const QString &line : params)
        hasDialect = hasDialect || line.trimmed().startsWith(QStringLiteral("sql_dialect"), Qt::CaseInsensitive);
    if (!hasDialect)
        params.append(QStringLiteral("sql_dialect=%1").arg(sqlDialect_));
    attachment_.Connect(databaseName_, params);
    // Reached only when Connect did not throw: after a failed attempt the count is unchanged and a
    // lost connection stays marked, so Reconnect can try again.
    ++connections_;
    lost_ = false;
    if (AfterConnect)
        AfterConnect(this);
}

void TOrvIBDatabase::Close()
{
    // Cleared even when nothing is connected: closing a lost connection on purpose stops Reconnect
    // from opening it again.
    lost_ = false;
    if (!Connected())
        return;
    if (BeforeDisconnect)
        BeforeDisconnect(this);
    for (TOrvIBTransaction *t : QList<TOrvIBTransaction *>(transactions_))
        if (t->InTransaction())
            t->EndTransaction(t->DefaultAction(), true);
    attachment_.Disconnect();
    lost_ = false; // also when ending a transaction found the connection dead
    if (AfterDisconnect)
        AfterDisconnect(this);
}

void TOrvIBDatabase::MarkConnectionLost()
{
    if (!Connected())
        return;
    // Must come before the detach, which rolls the transactions back: afterwards InTransaction
    // could no longer pick out the active ones.
    for (TOrvIBTransaction *t : QList<TOrvIBTransaction *>(transactions_))
        if (t->InTransaction())
            t->ConnectionLost(t->HasChanges());
    try {
        // Rolls the transactions back and detaches; on a dead attachment both fail, and the
        // layer lets go of the handles anyway.
        attachment_.Disconnect();
    } catch (const std::exception &) {
    }
    lost_ = true;
}

bool TOrvIBDatabase::ProbeConnection()
{
    if (!Connected())
        return false;
    try {
        attachment_.AttachmentId();
        return true;
    } catch (const std::exception &error) {
        // Any other error also gives false but leaves the connection as it is.
        if (IsConnectionLostError(error))
            MarkConnectionLost();
        return false;
    }
}

void TOrvIBDatabase::Reconnect()
{
    // A connection that was never opened, or was closed on purpose, is not opened here.
    if (lost_)
        Open();
}

namespace {

TOrvIBTransaction *componentOf(const QList<TOrvIBTransaction *> &transactions, const FbTransaction &handle)
{
    // Compares addresses, as the caller passes the component's own handle object and not a copy.
    for (TOrvIBTransaction *t : transactions)
        if (&t->Handle() == &handle)
            return t;
    return nullptr;
}

} // namespace

void TOrvIBDatabase::Resume(FbTransaction &transaction)
{
    // Connecting comes first, since a transaction can start only on a live attachment. A handle
    // with no component in the list is not restarted here.
    Reconnect();
    TOrvIBTransaction *component = componentOf(transactions_, transaction);
    if (component && !component->InTransaction() && component->Died())
        component->StartTransaction();
}

void TOrvIBDatabase::LetGo(FbTransaction &transaction, bool lostWork)
{
    // Does nothing when the connection was already let go. It comes before LostWorkTold because it
    // is what reports the loss to the component.
    MarkConnectionLost();
    if (TOrvIBTransaction *component = lostWork ? componentOf(transactions_, transaction) : nullptr)
        component->LostWorkTold(); // the error raised now tells it
}

bool IsConnectionLostError(const std::exception &error)
{
    // An exception of another type gives a null pointer and so false.
    const auto *fb = dynamic_cast<const EFbError *>(&error);
    return fb && fb->IsConnectionLost();
}

void TOrvIBDatabase::CheckActive() const
{
    if (!Connected())
        throw EDatabaseError(QStringLiteral("O banco de dados não está conectado."),
                             QStringLiteral("%1: banco de dados não conectado").arg(Name()));
}

QList<TOrvIBTransaction *> TOrvIBDatabase::Transactions() const
{
    return transactions_;
}

void TOrvIBDatabase::AddTransaction(TOrvIBTransaction *t)
{
    if (!transactions_.contains(t))
        transactions_.append(t);
}

void TOrvIBDatabase::RemoveTransaction(TOrvIBTransaction *t)
{
    transactions_.removeAll(t);
    // The QPointer clears itself only when the transaction is destroyed; this covers one that
    // lives on but leaves this database.
    if (defaultTransaction_ == t)
        defaultTransaction_ = nullptr;
}

} // namespace tarvix
