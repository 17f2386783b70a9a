/*
 * Turns transaction words into a parameter block and drives a Firebird transaction from start to
 * commit or rollback. A nonzero handle is what counts as active; the interface pointer and the
 * change flag are set and cleared along with it. Start and RunStatement wrap the bare work with
 * the attachment's keeper, which reconnects after a lost connection and allows one more try.
 * Statements and the attachment hold plain pointers to the transaction, so hard ends close the
 * cursors first and the destructor unhooks both sides.
 */
#include "platform/fb/fb_transaction.h"

#include <algorithm>

#include "platform/fb/fb_internal_p.h"

namespace tarvix {
namespace {

struct Word {
    const char *name;
    char tag;
};

constexpr Word kWords[] = {
    {"consistency", isc_tpb_consistency},   {"concurrency", isc_tpb_concurrency},
    {"shared", isc_tpb_shared},             {"protected", isc_tpb_protected},
    {"exclusive", isc_tpb_exclusive},       {"wait", isc_tpb_wait},
    {"nowait", isc_tpb_nowait},             {"read", isc_tpb_read},
    {"write", isc_tpb_write},               {"ignore_limbo", isc_tpb_ignore_limbo},
    {"read_committed", isc_tpb_read_committed}, {"autocommit", isc_tpb_autocommit},
    {"rec_version", isc_tpb_rec_version},   {"no_rec_version", isc_tpb_no_rec_version},
    {"restart_requests", isc_tpb_restart_requests}, {"no_auto_undo", isc_tpb_no_auto_undo},
};

// Translates one word per list entry, in the order given, into the bytes the engine expects. Blank
// entries are skipped; an unknown word raises an error that quotes the entry as written.
QByteArray buildTpb(const QStringList &params)
{
    QByteArray tpb;
    for (const QString &line : params) {
        QString word = line.trimmed().toLower();
        if (word.isEmpty())
            continue;
        if (word.startsWith(QLatin1String("isc_tpb_")))
            word = word.mid(8);
        const qsizetype eq = word.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? word : word.left(eq).trimmed();
        // The value is cut from the original line, not from the lowercased word, so a table name
        // keeps its case: "LOCK_READ=Cliente" gives key "lock_read" and value "Cliente".
        const QString value = eq < 0 ? QString() : line.trimmed().mid(line.trimmed().indexOf(QLatin1Char('=')) + 1).trimmed();

        const auto known = std::find_if(std::begin(kWords), std::end(kWords),
                                        [&](const Word &w) { return key == QLatin1String(w.name); });
        // A plain word must stand without a value: "wait=5" matches the name but fails this test
        // and ends as an unknown parameter.
        if (known != std::end(kWords) && eq < 0) {
            tpb.append(known->tag);
        } else if (key == QLatin1String("lock_timeout") && eq >= 0) {
            bool ok = false;
            const int seconds = value.toInt(&ok);
            if (!ok || seconds < 0)
                throw EDatabaseError(QStringLiteral("Tempo de espera inválido: %1").arg(line));
            tpb.append(char(isc_tpb_lock_timeout));
            // A length byte of 4 comes first, then the seconds with the lowest byte first: 300 is
            // 0x12C and goes out as 2C 01 00 00.
            tpb.append(char(4));
            for (int i = 0; i < 4; ++i)
                tpb.append(char((seconds >> (8 * i)) & 0xFF));
        } else if ((key == QLatin1String("lock_read") || key == QLatin1String("lock_write")) &&
                   !value.isEmpty()) {
            const QByteArray table = value.toLatin1();
            tpb.append(char(key == QLatin1String("lock_read") ? isc_tpb_lock_read : isc_tpb_lock_write));
            tpb.append(char(table.size()));
            tpb.append(table);
        } else {
            throw EDatabaseError(QStringLiteral("Parâmetro de transação desconhecido: %1").arg(line));
        }
    }
    // The version byte must lead the block, but only when there is something to lead: an empty
    // block makes StartOnce pass a null pointer, which selects the engine's defaults.
    if (!tpb.isEmpty())
        tpb.prepend(char(isc_tpb_version3));
    return tpb;
}

void unregister(std::vector<FbTransaction *> &list, FbTransaction *t)
{
    list.erase(std::remove(list.begin(), list.end(), t), list.end());
}

EDatabaseError notActive()
{
    return EDatabaseError(QStringLiteral("A transação não está ativa."));
}

} // namespace

FbTransaction::FbTransaction(FbAttachment *attachment, const QStringList &params)
    : d_(std::make_unique<Impl>())
{
    SetParams(params);
    SetAttachment(attachment);
}

FbTransaction::~FbTransaction()
{
    if (InTransaction()) {
        try {
            Rollback();
        } catch (...) {
            // Nothing to report to from a destructor; the engine rolls back lost transactions.
        }
    }
    // Walks a copy of the list, so a statement that takes itself off it during the call cannot
    // upset the loop.
    for (FbStatement *s : std::vector<FbStatement *>(d_->statements))
        s->ForgetTransaction();
    if (d_->attachment)
        unregister(d_->attachment->d_->transactions, this);
}

FbAttachment *FbTransaction::Attachment() const
{
    return d_->attachment;
}

void FbTransaction::SetAttachment(FbAttachment *attachment)
{
    if (attachment == d_->attachment)
        return;
    if (InTransaction())
        throw EDatabaseError(QStringLiteral("Não é possível trocar o banco de dados de uma transação ativa."));
    if (d_->attachment)
        unregister(d_->attachment->d_->transactions, this);
    d_->attachment = attachment;
    if (attachment)
        attachment->d_->transactions.push_back(this);
}

QStringList FbTransaction::Params() const
{
    return d_->params;
}

void FbTransaction::SetParams(const QStringList &params)
{
    // Building comes first because it may throw; the earlier words and block then both stay in
    // force.
    d_->tpb = buildTpb(params);
    d_->params = params;
}

void FbTransaction::Start()
{
    if (InTransaction())
        throw EDatabaseError(QStringLiteral("A transação já está ativa."));
    FbConnectionKeeper *keeper = d_->attachment ? d_->attachment->d_->keeper : nullptr;
    if (!keeper) {
        StartOnce();
        return;
    }
    if (!d_->attachment->Connected())
        keeper->Reconnect();
    try {
        StartOnce();
    } catch (const EFbError &error) {
        // Other engine errors, such as a refused parameter block, go straight to the caller. Only
        // a lost connection earns the second start, and if that fails too its error is passed on.
        if (!error.IsConnectionLost())
            throw;
        keeper->LetGo(*this, false);
        keeper->Reconnect();
        StartOnce();
    }
}

void FbTransaction::RunStatement(const std::function<void()> &step, bool mayRunAgain)
{
    FbConnectionKeeper *keeper = d_->attachment ? d_->attachment->d_->keeper : nullptr;
    // A step may itself start another step. The inner one runs bare, so recovery happens once, in
    // the outermost call.
    if (!keeper || d_->runningStatement) {
        step();
        return;
    }
    d_->runningStatement = true;
    // Resets the flag on every way out, thrown errors included; left set, it would make later
    // statements skip the keeper.
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{d_->runningStatement};
    keeper->Resume(*this);
    // Both facts are noted after Resume, which may have started the transaction again, and before
    // the step, since a lost connection can leave the transaction inactive and HasChanges would
    // then answer false.
    const bool wasActive = InTransaction();
    const bool heldWork = HasChanges();
    try {
        step();
        return;
    } catch (const EFbError &error) {
        if (!error.IsConnectionLost())
            throw;
        keeper->LetGo(*this, heldWork);
        if (heldWork || !mayRunAgain)
            throw;
    }
    keeper->Resume(*this);
    if (wasActive && !InTransaction())
        Start(); // a transaction the keeper does not know goes on as it was
    step();
}

void FbTransaction::StartOnce()
{
    if (!d_->attachment || !d_->attachment->Connected())
        throw EDatabaseError(QStringLiteral("Banco de dados não conectado."));
    // Started through the object interface (statements run in it) and given a handle for the
    // calls that take one; ending it through the handle releases the interface.
    fb::Status status;
    Firebird::ITransaction *api = d_->attachment->d_->api->startTransaction(
        status.Get(), unsigned(d_->tpb.size()),
        d_->tpb.isEmpty() ? nullptr : reinterpret_cast<const unsigned char *>(d_->tpb.constData()));
    status.Check();
    ISC_STATUS_ARRAY handleStatus = {};
    isc_tr_handle handle = 0;
    fb_get_transaction_handle(handleStatus, &handle, api);
    if (!handle) {
        // Without a handle the transaction could not be ended later, so it is ended here. A
        // successful rollback frees the interface; after a failed one it still has to be released
        // by hand.
        api->rollback(status.Get());
        if (status.Failed())
            api->release();
        // Raises the engine's own reason if there is one; the general message below covers a
        // missing handle without an error.
        EFbError::Check(handleStatus);
        throw EDatabaseError(QStringLiteral("Não foi possível iniciar a transação."));
    }
    // Members are set only once everything has worked, so a failed start leaves the object
    // inactive.
    d_->handle = handle;
    d_->api = api;
    d_->changed = false;
}

void FbTransaction::Commit()
{
    if (!InTransaction())
        throw notActive();
    for (FbStatement *s : std::vector<FbStatement *>(d_->statements))
        s->CloseForTransactionEnd();
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, &d_->handle);
    // The client zeroes the handle when the commit succeeds. When it fails, this throws before the
    // interface and the change flag are cleared, so the object still counts as active and can be
    // rolled back.
    EFbError::Check(status);
    d_->api = nullptr;
    d_->changed = false;
}

void FbTransaction::CommitRetaining()
{
    if (!InTransaction())
        throw notActive();
    ISC_STATUS_ARRAY status;
    // The handle and interface stay valid because the transaction goes on, so no cursor is closed
    // here; only the change flag starts afresh.
    isc_commit_retaining(status, &d_->handle);
    EFbError::Check(status);
    d_->changed = false;
}

void FbTransaction::Rollback()
{
    if (!InTransaction())
        throw notActive();
    for (FbStatement *s : std::vector<FbStatement *>(d_->statements))
        s->CloseForTransactionEnd();
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &d_->handle);
    if (status[0] == isc_arg_gds && status[1] != 0) {
        // A rollback that the engine cannot finish (lost connection) still ends it for us.
        const EFbError error = EFbError::FromStatus(status);
        d_->handle = 0;
        d_->api = nullptr;
        d_->changed = false;
        throw error;
    }
    d_->api = nullptr;
    d_->changed = false;
}

void FbTransaction::RollbackRetaining()
{
    if (!InTransaction())
        throw notActive();
    ISC_STATUS_ARRAY status;
    isc_rollback_retaining(status, &d_->handle);
    EFbError::Check(status);
    d_->changed = false;
}

bool FbTransaction::HasChanges() const
{
    return InTransaction() && d_->changed;
}

bool FbTransaction::InTransaction() const
{
    return d_->handle != 0;
}

qint64 FbTransaction::TransactionId() const
{
    if (!InTransaction())
        return 0;
    ISC_STATUS_ARRAY status;
    char item = isc_info_tra_id;
    char buffer[32] = {};
    isc_tr_handle h = d_->handle;
    isc_transaction_info(status, &h, 1, &item, sizeof buffer, buffer);
    EFbError::Check(status);
    if (buffer[0] != isc_info_tra_id)
        return 0;
    // The reply is the item byte, a two-byte length with the low byte first, then the number. With
    // a length of 4, the number fills buffer[3] to buffer[6].
    const short len = short(isc_vax_integer(buffer + 1, 2));
    return isc_portable_integer(reinterpret_cast<const ISC_UCHAR *>(buffer + 3), len);
}

} // namespace tarvix
