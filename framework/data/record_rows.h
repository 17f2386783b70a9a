#pragma once
// Rows in other tables that a record carries (links, ticks, rights, check-list items, work
// places): the record's data set saves them as the record's own rows. A window declares them
// (TClsTavinDBForm::DeclareRecordRows) and never writes them itself; the data set's save runs
// each declaration after the record's insert or change, with the record's final key (a number
// another workstation took meanwhile already replaced), in the record's transaction and before
// its commit. A failure undoes the record's write with the rows' (a savepoint), and the record
// stays being edited as typed; a refusal (ERecordChanged) offers the reload of the record and
// its rows together.
//
// What the rows are compared with is what was read for the same record: the data set forgets
// it when a record is begun (Novo), and a save under a key other than the one read compares
// with nothing.
//
// Each row the save writes gets a line of its own in the user log, beside the record's line,
// in the same save and under the record's final number (the window that declares the rows
// writes them, TClsTavinDBForm::DeclareRecordRows): a tick by the caption the window shows for
// its list and the line's own text. One line per row keeps every row named whole, however many
// a save ticks (a log line holds 2048 characters).

#include <functional>

#include <QString>
#include <QVariant>

#include "framework/data/row_set_changes.h"

namespace tarvix {

class TOrvIBTransaction;

// The user log's line of a tick given (`ticked`) or taken off a line of the list `caption`.
QString TickLogText(const QString &caption, const QString &line, bool ticked);
// The line of a row with a value added, changed or removed.
QString ValueRowLogText(const QString &caption, const QString &line, const TRowChange &change);

class TRecordRows {
public:
    // Writes one line of the user log for the record `owner` in the save's transaction.
    using TRowLog = std::function<void(TOrvIBTransaction *, qint64 owner, const QString &text)>;

    virtual ~TRecordRows() = default;
    // The record's field whose final value owns the rows ("ID").
    virtual QString KeyField() const { return QStringLiteral("ID"); }
    // Writes what the window shows for the record `key` (just inserted when `inserted`) in
    // `transaction`; raises ERecordChanged when another workstation changed a row the user
    // changed since it was read.
    virtual void SaveRows(TOrvIBTransaction *transaction, const QVariant &key, bool inserted) = 0;
    // A new record was begun: nothing was read for it.
    virtual void ForgetRead() = 0;
    // After a refused save: brings in what is stored for `key`, keeping the user's own changes
    // wherever the other workstation left the row as it was read.
    virtual void ReloadKeepingEdits(TOrvIBTransaction *transaction, const QVariant &key) = 0;

    // Set by the window that declares the rows: its screen and name.
    void SetRowLog(TRowLog log) { log_ = std::move(log); }
    // A row's line; nothing while no window writes the log.
    void LogRow(TOrvIBTransaction *transaction, qint64 owner, const QString &text) const
    {
        if (log_ && !text.isEmpty())
            log_(transaction, owner, text);
    }

private:
    TRowLog log_;
};

// Record rows that the window saves, forgets and reloads through functions of its own: rows
// that are more than one table's keyed set (a tree of rights with the copies it makes in other
// companies). Run by the data set as any record rows, with the record's final key.
class TRecordRowsCalls : public TRecordRows {
public:
    std::function<void(TOrvIBTransaction *, const QVariant &key, bool inserted)> Save;
    std::function<void()> Forget;
    std::function<void(TOrvIBTransaction *, const QVariant &key)> Reload;

    void SaveRows(TOrvIBTransaction *transaction, const QVariant &key, bool inserted) override
    {
        if (Save)
            Save(transaction, key, inserted);
    }
    void ForgetRead() override
    {
        if (Forget)
            Forget();
    }
    void ReloadKeepingEdits(TOrvIBTransaction *transaction, const QVariant &key) override
    {
        if (Reload)
            Reload(transaction, key);
    }
};

// Rows of one table keyed by the record's column and an item column, optionally with one
// value column: the ticks of a list (each ticked item with the value true) or items with a
// value. Table and column names are fixed by the caller's code and checked as plain names.
class TLinkedRows : public TRecordRows {
public:
    // `valueColumn` empty: the row's existence is the whole of it (a tick).
    TLinkedRows(QString table, QString ownerColumn, QString itemColumn, QString valueColumn = {});

    // What the window shows, and how a reload puts rows back on screen.
    void SetShown(std::function<TRowSet()> shown) { shown_ = std::move(shown); }
    void SetShow(std::function<void(const TRowSet &)> show) { show_ = std::move(show); }
    // The items the window can show at all; rows of others (a user this supervisor does not
    // see) are never read, so never written. Unset: every item.
    void SetItemsShown(std::function<bool(qint64 item)> shows) { shows_ = std::move(shows); }
    // How the log names the rows: the caption the window shows for the list, and the text of an
    // item's line (unset: its number).
    void SetLineTexts(QString caption, std::function<QString(qint64 item)> text)
    {
        caption_ = std::move(caption);
        lineText_ = std::move(text);
    }

    // Reads the rows of `owner`; they become what the next save compares with.
    TRowSet Read(TOrvIBTransaction *transaction, qint64 owner);
    // The rows as read, and for which record (0: none read).
    const TRowSet &ReadRows() const { return read_; }
    qint64 ReadOwner() const { return readOwner_; }

    void SaveRows(TOrvIBTransaction *transaction, const QVariant &key, bool inserted) override;
    void ForgetRead() override;
    void ReloadKeepingEdits(TOrvIBTransaction *transaction, const QVariant &key) override;

private:
    TRowSet Stored(TOrvIBTransaction *transaction, qint64 owner) const;

    QString table_, owner_, item_, value_;
    std::function<TRowSet()> shown_;
    std::function<void(const TRowSet &)> show_;
    std::function<bool(qint64)> shows_;
    QString caption_;
    std::function<QString(qint64)> lineText_;
    TRowSet read_;
    qint64 readOwner_ = 0;
};

} // namespace tarvix
