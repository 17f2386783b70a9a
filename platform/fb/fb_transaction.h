#pragma once
// A transaction on one attachment, its parameter block given as words: "read_committed",
// "rec_version", "no_rec_version", "nowait", "wait", "read", "write", "consistency",
// "concurrency", "lock_timeout=N", "no_auto_undo", "ignore_limbo", "autocommit",
// "lock_read=TABLE", "lock_write=TABLE", "shared", "protected", "exclusive".
// No words means the engine's default (concurrency, wait, write).

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tarvix {

class FbAttachment;
class FbStatement;
class FbTransaction;

// Who takes a connection up again when the server dropped it: the connection component that
// owns the attachment. Every statement of every transaction on that attachment runs through
// it (FbTransaction::RunStatement), whoever prepares or runs it.
class FbConnectionKeeper {
public:
    virtual ~FbConnectionKeeper() = default;
    // A connection let go is made again (one closed on purpose stays closed).
    virtual void Reconnect() = 0;
    // Before a statement of `transaction` runs: a connection let go is made again, and a
    // transaction the keeper knows that was active when it was let go is started again
    // (telling once, by raising, of work it lost).
    virtual void Resume(FbTransaction &transaction) = 0;
    // A statement of `transaction` found the connection dead: it is let go. `lostWork`: the
    // transaction held uncommitted work, which the error raised now tells of.
    virtual void LetGo(FbTransaction &transaction, bool lostWork) = 0;
};

class FbTransaction {
public:
    explicit FbTransaction(FbAttachment *attachment = nullptr, const QStringList &params = {});
    ~FbTransaction(); // an active transaction is rolled back
    FbTransaction(const FbTransaction &) = delete;
    FbTransaction &operator=(const FbTransaction &) = delete;

    FbAttachment *Attachment() const;
    void SetAttachment(FbAttachment *attachment); // only while inactive
    QStringList Params() const;
    void SetParams(const QStringList &params);    // checked now, used at the next Start

    // A connection its keeper let go is made again first; a start that finds the connection
    // dead lets it go and starts once more on a new one (a start holds nothing to lose).
    void Start();
    // Hard commit and rollback close the cursors of this transaction's statements first.
    void Commit();
    void CommitRetaining();
    void Rollback();
    void RollbackRetaining();
    bool InTransaction() const;
    bool Active() const { return InTransaction(); }
    // Whether work not committed yet may be held: a statement that may change data ran since
    // the start or the last commit or rollback (retaining forms included); reads, calls of
    // procedures known to only read and savepoints hold none (platform/fb/statement_work.h).
    bool HasChanges() const;
    qint64 TransactionId() const;

    // Runs `step` (one statement's prepare, execution or fetch in this transaction) through the
    // attachment's keeper: a dead connection is let go and, when the transaction held no
    // uncommitted work and `mayRunAgain`, connected again and the step run once more, in the
    // transaction started again. Work the transaction held is gone with the connection: the
    // error is raised then, as running the step alone would save part of it. Without a keeper
    // (or inside another step) the step just runs.
    void RunStatement(const std::function<void()> &step, bool mayRunAgain = true);

private:
    friend class FbAttachment;
    friend class FbStatement;
    void StartOnce();
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace tarvix
