#pragma once
// A transaction on one attachment, its parameter block given as words: "read_committed",
// "rec_version", "no_rec_version", "nowait", "wait", "read", "write", "consistency",
// "concurrency", "lock_timeout=N", "no_auto_undo", "ignore_limbo", "autocommit",
// "lock_read=TABLE", "lock_write=TABLE", "shared", "protected", "exclusive".
// No words means the engine's default (concurrency, wait, write).

#include <QString>
#include <QStringList>
#include <memory>

namespace tarvix {

class FbAttachment;
class FbStatement;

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

    void Start();
    // Hard commit and rollback close the cursors of this transaction's statements first.
    void Commit();
    void CommitRetaining();
    void Rollback();
    void RollbackRetaining();
    bool InTransaction() const;
    bool Active() const { return InTransaction(); }
    // Whether work not committed yet may be held: a statement other than a select ran since
    // the start or the last commit or rollback (retaining forms included).
    bool HasChanges() const;
    qint64 TransactionId() const;

private:
    friend class FbAttachment;
    friend class FbStatement;
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace tarvix
