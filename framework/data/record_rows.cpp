/*
 * Saves a record's rows by difference: the set read for the owner is compared with the set the
 * window shows, and each difference becomes one insert, update or delete, followed by its log
 * line. Read keeps the base and its owner together, and a save for another owner ignores that
 * base. SaveRows leaves the base untouched, so a further save compares with the old rows unless
 * Read ran in between. Rows changed elsewhere are detected by the statements themselves and end in
 * RaiseRowChanged. Nothing here commits.
 */
#include "framework/data/record_rows.h"

#include <utility>

#include "framework/data/orv_ib_transaction.h"
#include "framework/data/sql_text.h"
#include "platform/core/exceptions.h"
#include "platform/fb/fb_error.h"
#include "platform/fb/fb_statement.h"

namespace tarvix {

namespace {

// Two values of a row's value column as stored: null only like null, others by their text.
bool SameRowValue(const QVariant &a, const QVariant &b)
{
    // Null needs its own test because its text is empty: null against an empty string would
    // otherwise pass as equal. Comparing by text lets a number 5 match the text "5".
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.toString() == b.toString();
}

QString QuotedRowValue(const QVariant &value) { return QLatin1Char('"') + value.toString() + QLatin1Char('"'); }

} // namespace

QString TickLogText(const QString &caption, const QString &line, bool ticked)
{
    return (ticked ? QStringLiteral("Marcado em \"") : QStringLiteral("Desmarcado em \"")) + caption +
           QStringLiteral("\": \"") + line + QStringLiteral("\".");
}

// A change from 5 to 8 on line Ana of the list Metas gives: Alterado em "Metas": "Ana": "5" >>
// "8".
QString ValueRowLogText(const QString &caption, const QString &line, const TRowChange &change)
{
    const QString head = QLatin1Char('"') + caption + QStringLiteral("\": \"") + line + QStringLiteral("\": ");
    if (!change.WasThere)
        return QStringLiteral("Incluído em ") + head + QuotedRowValue(change.Is) + QLatin1Char('.');
    if (!change.IsThere)
        return QStringLiteral("Removido em ") + head + QuotedRowValue(change.Was) + QLatin1Char('.');
    return QStringLiteral("Alterado em ") + head + QuotedRowValue(change.Was) + QStringLiteral(" >> ") +
           QuotedRowValue(change.Is) + QLatin1Char('.');
}

TLinkedRows::TLinkedRows(QString table, QString ownerColumn, QString itemColumn, QString valueColumn)
    : table_(std::move(table)), owner_(std::move(ownerColumn)), item_(std::move(itemColumn)),
      value_(std::move(valueColumn))
{
    // Names are spliced into the SQL text, since a parameter cannot stand for a table or column.
    // Checking them once here covers every statement built later.
    for (const QString *name : {&table_, &owner_, &item_})
        if (!IsPlainIdentifier(*name))
            throw EDatabaseError(QStringLiteral("Nome inválido de tabela ou coluna: %1.").arg(*name));
    if (!value_.isEmpty() && !IsPlainIdentifier(value_))
        throw EDatabaseError(QStringLiteral("Nome inválido de tabela ou coluna: %1.").arg(value_));
}

TRowSet TLinkedRows::Stored(TOrvIBTransaction *transaction, qint64 owner) const
{
    TRowSet rows;
    // A record without a positive key owns nothing stored yet, so no transaction is started for
    // it.
    if (owner <= 0 || !transaction)
        return rows;
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    FbStatement st(&transaction->Handle());
    st.Prepare(&transaction->Handle(),
               QStringLiteral("select %1%2 from %3 where %4 = :OWNER")
                   .arg(item_, value_.isEmpty() ? QString() : QStringLiteral(", ") + value_, table_, owner_));
    st.SetInt64(QStringLiteral("OWNER"), owner);
    st.Execute();
    // Rows the window cannot show are left out here, so they never enter the base and their
    // absence from the screen is not taken for a removal. A tick gets the value true, as its table
    // has no value to fetch.
    while (st.Fetch())
        if (!shows_ || shows_(st.AsInt64(0)))
            rows.insert(st.AsInt64(0), value_.isEmpty() ? QVariant(true) : st.Value(1));
    st.Close();
    return rows;
}

TRowSet TLinkedRows::Read(TOrvIBTransaction *transaction, qint64 owner)
{
    read_ = Stored(transaction, owner);
    // Zero marks "nothing read"; SaveRows refuses owners below 1, so it can never match a record
    // being saved.
    readOwner_ = owner > 0 ? owner : 0;
    return read_;
}

void TLinkedRows::ForgetRead()
{
    read_.clear();
    readOwner_ = 0;
}

void TLinkedRows::SaveRows(TOrvIBTransaction *transaction, const QVariant &key, bool inserted)
{
    // Without a callback nothing is written. A callback that returns an empty set is different: it
    // asks for the removal of the rows read for this owner.
    if (!shown_)
        return;
    bool number = false;
    const qint64 owner = key.toLongLong(&number);
    if (!number || owner <= 0)
        throw EDatabaseError(QStringLiteral("Não foi possível gravar os itens do registro: o registro não tem código."),
                             QStringLiteral("%1: no owner key").arg(table_));
    // Only what was read for this very record counts as there already.
    const TRowSet base = !inserted && readOwner_ == owner ? read_ : TRowSet();
    // For ticks read as {3, 5} and shown as {3, 7}, the changes are 5 removed and 7 added; 3
    // causes no statement.
    const QList<TRowChange> changes = ChangedRows(base, shown_());
    if (changes.isEmpty())
        return;
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    FbStatement st(&transaction->Handle());
    const QString where = QStringLiteral("%1 = :OWNER and %2 = :ITEM").arg(owner_, item_);
    // "is not distinct from" also matches null with null; with "=" a row read as null would never
    // match and would look changed by someone else.
    const QString asRead = value_.isEmpty() ? QString() : QStringLiteral(" and %1 is not distinct from :WAS").arg(value_);
    // A tick is its row's whole state: one another workstation gave alike meanwhile (stored, or
    // being stored right now) is kept once without a word, the table's key holding one row per
    // record and item.
    const bool ticks = value_.isEmpty();
    for (const TRowChange &c : changes) {
        QString text;
        if (c.IsThere && !c.WasThere) {
            // Written only while no other workstation wrote the same row meanwhile.
            text = QStringLiteral("select %1 from %2 where %3")
                       .arg(ticks ? QStringLiteral("1") : value_, table_, where);
            // If the user adds the value 5 and a row with 5 is already there, the change is
            // skipped without a log line; a row with 7 is a conflict and raises.
            st.Prepare(&transaction->Handle(), text);
            st.SetInt64(QStringLiteral("OWNER"), owner);
            st.SetInt64(QStringLiteral("ITEM"), c.Key);
            st.Execute();
            const bool there = st.Fetch();
            const bool alike = there && (ticks || SameRowValue(st.Value(0), c.Is));
            st.Close();
            if (alike)
                continue;
            if (there)
                RaiseRowChanged(QStringLiteral("%1: %2 %3 of %4 %5 written by another transaction since it was read")
                                    .arg(table_, item_)
                                    .arg(c.Key)
                                    .arg(owner_)
                                    .arg(owner));
            text = ticks ? QStringLiteral("insert into %1 (%2, %3) values (:OWNER, :ITEM)").arg(table_, owner_, item_)
                         : QStringLiteral("insert into %1 (%2, %3, %4) values (:OWNER, :ITEM, :VALUE)")
                               .arg(table_, owner_, item_, value_);
        } else if (!c.IsThere) {
            text = QStringLiteral("delete from %1 where %2%3").arg(table_, where, asRead);
        } else {
            // Reached only for a row present on both sides with a different value. Tick sets must
            // therefore hold true for each item, as Stored does, because there is no value column
            // to update.
            text = QStringLiteral("update %1 set %2 = :VALUE where %3%4").arg(table_, value_, where, asRead);
        }
        st.Prepare(&transaction->Handle(), text);
        st.SetInt64(QStringLiteral("OWNER"), owner);
        st.SetInt64(QStringLiteral("ITEM"), c.Key);
        if (!value_.isEmpty() && c.IsThere)
            st.SetVariant(QStringLiteral("VALUE"), c.Is);
        // WAS occurs only in the update and delete of a table with a value column, so the binding
        // follows the same conditions as the text built above.
        if (!asRead.isEmpty() && c.WasThere)
            st.SetVariant(QStringLiteral("WAS"), c.Was);
        try {
            st.Execute();
        } catch (const EFbError &error) {
            // The same tick being written by another workstation right now: it is there.
            if (ticks && c.IsThere && !c.WasThere && error.IsKeyTakenElsewhere())
                continue;
            // The select above could not see that uncommitted row, so its value cannot be compared
            // with the user's. Unlike a tick, it has to be refused.
            if (c.IsThere && !c.WasThere && error.IsKeyTakenElsewhere())
                RaiseRowChanged(QStringLiteral("%1: %2 %3 of %4 %5 being written by another transaction: %6")
                                    .arg(table_, item_)
                                    .arg(c.Key)
                                    .arg(owner_)
                                    .arg(owner)
                                    .arg(error.Message()));
            throw;
        }
        if (st.CursorOpen())
            st.Close();
        // The condition on the old value does the check: a row read as 5 that now holds 7 matches
        // nothing, and neither does a row already deleted, ticks included.
        if (st.RowsAffected() == 0)
            RaiseRowChanged(QStringLiteral("%1: %2 %3 of %4 %5 changed by another transaction since it was read")
                                .arg(table_, item_)
                                .arg(c.Key)
                                .arg(owner_)
                                .arg(owner));
        // Named only when this save wrote it: a row another workstation gave alike is its line.
        const QString line = lineText_ ? lineText_(c.Key) : QString::number(c.Key);
        // The line is written in the save's own transaction, so a rollback removes it together
        // with the row.
        LogRow(transaction, owner,
               ticks ? TickLogText(caption_, line, c.IsThere) : ValueRowLogText(caption_, line, c));
    }
}

void TLinkedRows::ReloadKeepingEdits(TOrvIBTransaction *transaction, const QVariant &key)
{
    const qint64 owner = key.toLongLong();
    // The old base must be taken before Read below replaces it, since the merge needs all three
    // sets: as read, as edited and as stored now.
    const TRowSet loaded = readOwner_ == owner ? read_ : TRowSet();
    const TRowSet edited = shown_ ? shown_() : TRowSet();
    const TRowSet stored = Read(transaction, owner);
    // The base is now the stored set, so the next save compares the merged rows with what the
    // other workstation left, not with the outdated read that caused the refusal.
    if (show_)
        show_(ReloadedRows(loaded, edited, stored));
}

} // namespace tarvix
