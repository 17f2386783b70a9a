/*
 * Loads a process type's check list and writes the user's edits back by comparing the items on
 * screen with a copy kept from the last read. Read fills that copy (read_, readType_), and
 * SaveRows works from it in three passes: removed items, changed items, then added ones. The
 * statements that delete or update repeat the values read in their conditions, so a row altered
 * meanwhile is not overwritten. After a refusal, ReloadKeepingEdits merges the old copy, the
 * screen and the stored rows, and the merged list goes back through Show.
 */
#include "registry/processes/check_list_rows.h"

#include <algorithm>

#include "framework/data/generator_floor.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/row_set_changes.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "registry/processes/process_store.h"
#include "platform/core/exceptions.h"
#include "platform/fb/fb_statement.h"

namespace tarvix {

namespace {

// The columns an item's save may change, as named in PROC_SCRIPT.
const char *const kCheckListColumns[] = {"TITULO", "PRIORIDADE", "DESCRICAO_AUTOMATICO", "DESCRICAO_ANDAMENTO",
                                         "DESCRICAO_TP_ANDAMENTO"};

// The number is a position in kCheckListColumns, so this switch, the one in SetCheckListColumn and
// the array must keep one order. Position 4 is served by the default branch.
QVariant CheckListColumn(const TCheckListItem &item, int column)
{
    switch (column) {
    case 0:
        return item.TITULO;
    case 1:
        return item.PRIORIDADE;
    case 2:
        return item.DESCRICAO_AUTOMATICO;
    case 3:
        return item.DESCRICAO_ANDAMENTO;
    default:
        return item.DESCRICAO_TP_ANDAMENTO;
    }
}

// TITULO is plain text and takes the value converted; the other four keep the QVariant, so a null
// in them survives the trip from row to item and back.
void SetCheckListColumn(TCheckListItem &item, int column, const QVariant &value)
{
    switch (column) {
    case 0:
        item.TITULO = value.toString();
        break;
    case 1:
        item.PRIORIDADE = value;
        break;
    case 2:
        item.DESCRICAO_AUTOMATICO = value;
        break;
    case 3:
        item.DESCRICAO_ANDAMENTO = value;
        break;
    default:
        item.DESCRICAO_TP_ANDAMENTO = value;
    }
}

// Values compared as stored: an empty text and a null are told apart, numbers by value.
bool SameCheckListValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    // Comparing as text makes the integer 2 and a stored "2" equal whatever types the variants
    // hold, which matters for PRIORIDADE, set from a loop index when saving.
    return a.toString() == b.toString();
}

// The result points into the list passed in, so that list must outlive it and stay unmodified
// while it is used.
const TCheckListItem *CheckListItemWithId(const QList<TCheckListItem> &items, int id)
{
    for (const TCheckListItem &item : items)
        if (item.ID == id)
            return &item;
    return nullptr;
}

QList<TCheckListItem> FetchCheckList(TOrvIBTransaction *transaction, int type)
{
    QList<TCheckListItem> items;
    // A type without a number yet has no stored items, so no query is run.
    if (type <= 0 || !transaction)
        return items;
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    FbStatement st(&transaction->Handle());
    st.Prepare(&transaction->Handle(),
               QStringLiteral("select ID, TITULO, PRIORIDADE, DESCRICAO_AUTOMATICO, DESCRICAO_ANDAMENTO, "
                              "DESCRICAO_TP_ANDAMENTO from PROC_SCRIPT where PROCID = :PROCID order by PRIORIDADE, ID"));
    st.SetInt64(QStringLiteral("PROCID"), type);
    st.Execute();
    while (st.Fetch()) {
        TCheckListItem item;
        item.ID = int(st.AsInt64(0));
        // The select names its columns in the order of kCheckListColumns after ID, hence the shift
        // by one: position 0 of the array is column 1 of the row.
        for (int c = 0; c < int(std::size(kCheckListColumns)); ++c)
            SetCheckListColumn(item, c, st.Value(c + 1));
        items << item;
    }
    st.Close();
    return items;
}

// The item's fields its window shows, by the window's captions (the place in the list is no
// field of the item's own).
struct CheckListShownField {
    int Column;
    const char *Label;
};
const CheckListShownField kCheckListShownFields[] = {{0, "Título"},
                                                     {2, "Aplicar andamento no processo quando este for checado"},
                                                     {4, "Tipo Andamento"},
                                                     {3, "Descrição Andamento"}};

// A field's value as its window shows it: the tick as Sim/Não, the kind by its line of the list.
QString CheckListShownText(const TCheckListItem &item, int column)
{
    const QVariant value = CheckListColumn(item, column);
    // Anything but "S", null included, reads as Não, so a change from null to "N" shows no
    // difference in the log.
    if (column == 2)
        return value.toString() == QLatin1String("S") ? QStringLiteral("Sim") : QStringLiteral("Não");
    if (value.isNull())
        return {};
    if (column == 4) {
        bool number = false;
        const int kind = value.toInt(&number);
        if (number && kind >= 1 && kind <= 5)
            return ProgressKindItems().value(kind - 1);
    }
    return value.toString();
}

// The item's line as a record's: a new or removed item with every field it holds, a changed one
// with each field that changed, before and after.
QString CheckListLog(const QString &what, const TCheckListItem *was, const TCheckListItem *is)
{
    // Which of the two pointers is given selects the form. With both, a title going from A to B
    // yields: Item Modificado: | "Título": "A" >> "B". With only the new item, each filled field
    // is added as |Título:>>A, and with only the old one as |Título:A.
    QString details;
    for (const CheckListShownField &field : kCheckListShownFields) {
        const QString label = QString::fromUtf8(field.Label);
        const QString before = was ? CheckListShownText(*was, field.Column) : QString();
        const QString now = is ? CheckListShownText(*is, field.Column) : QString();
        if (was && is) {
            if (before != now)
                details += QStringLiteral(" | \"%1\": \"%2\" >> \"%3\"").arg(label, before, now);
        } else if (is && !now.isEmpty()) {
            details += QStringLiteral("|%1:>>%2").arg(label, now);
        } else if (was && !before.isEmpty()) {
            details += QStringLiteral("|%1:%2").arg(label, before);
        }
    }
    if (details.isEmpty())
        return {};
    return QStringLiteral("Item %1:").arg(what) + details + QLatin1Char('.');
}

} // namespace

QList<TCheckListItem> ReadCheckList(TOrvIBTransaction *transaction, int type) { return FetchCheckList(transaction, type); }

QList<TCheckListItem> CheckListCopies(TOrvIBTransaction *transaction, int fromType)
{
    QList<TCheckListItem> copies = FetchCheckList(transaction, fromType);
    // With the number cleared, SaveRows takes each copy for an added item and inserts it, leaving
    // the source type's rows alone.
    for (TCheckListItem &item : copies)
        item.ID = 0;
    return copies;
}

QList<TCheckListItem> TCheckListRows::Read(TOrvIBTransaction *transaction, int type)
{
    read_ = FetchCheckList(transaction, type);
    // The type is kept with the rows so that SaveRows and ReloadKeepingEdits never compare one
    // type's list with rows read for another.
    readType_ = type > 0 ? type : 0;
    return read_;
}

// With readType_ at 0 no valid key matches, so a save before the next Read finds nothing to delete
// or update.
void TCheckListRows::ForgetRead()
{
    read_.clear();
    readType_ = 0;
}

void TCheckListRows::SaveRows(TOrvIBTransaction *transaction, const QVariant &key, bool inserted)
{
    // Without a Shown callback there is no list to compare, and the stored items are left
    // untouched.
    if (!Shown)
        return;
    bool number = false;
    const int type = key.toInt(&number);
    // The rows need their owner's number in PROCID, so a null, non-numeric or non-positive key
    // stops the save before any statement.
    if (!number || type <= 0)
        throw EDatabaseError(QStringLiteral("Não foi possível gravar o check list: o tipo de processo não tem código."),
                             QStringLiteral("PROC_SCRIPT: no owner key"));
    // For a type just inserted, or one other than the type read, the base of comparison is empty:
    // the first two passes do nothing and every item on screen is inserted under this type.
    const QList<TCheckListItem> read = !inserted && readType_ == type ? read_ : QList<TCheckListItem>();
    // Taken once, so that all three passes work on the same list.
    const QList<TCheckListItem> shown = Shown();
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    FbStatement st(&transaction->Handle());
    // Each item's line under the item's own number, as its window logs it.
    const auto log = [&](const QString &text, qint64 item) {
        if (ClsDBDataModule && !text.isEmpty())
            ClsDBDataModule->LogUserAction(transaction, Tela, FormName, text, int(item));
    };

    // Removed: only while the item holds what was read; one already gone stays so.
    for (const TCheckListItem &was : read) {
        if (CheckListItemWithId(shown, was.ID))
            continue;
        QString text = QStringLiteral("delete from PROC_SCRIPT where ID = :ID and PROCID = :PROCID");
        // All five columns are compared, so even a move made by another workstation stops the
        // deletion. "is not distinct from" is needed because a null equals a null there, while "="
        // would never match one.
        for (const char *column : kCheckListColumns)
            text += QStringLiteral(" and %1 is not distinct from :WAS_%1").arg(QLatin1String(column));
        st.Prepare(&transaction->Handle(), text);
        st.SetInt64(QStringLiteral("ID"), was.ID);
        st.SetInt64(QStringLiteral("PROCID"), type);
        for (int c = 0; c < int(std::size(kCheckListColumns)); ++c)
            st.SetVariant(QStringLiteral("WAS_") + QLatin1String(kCheckListColumns[c]), CheckListColumn(was, c));
        st.Execute();
        // No row deleted means either that the item is gone, which is what the user wanted, or
        // that it no longer matches. The count by ID tells the two apart.
        if (st.RowsAffected() == 0) {
            st.Prepare(&transaction->Handle(), QStringLiteral("select count(*) from PROC_SCRIPT where ID = :ID"));
            st.SetInt64(QStringLiteral("ID"), was.ID);
            st.Execute();
            const bool there = st.Fetch() && st.AsInt64(0) > 0;
            st.Close();
            if (there)
                RaiseRowChanged(QStringLiteral("PROC_SCRIPT %1: changed by another transaction; not deleted").arg(was.ID));
            continue;
        }
        log(CheckListLog(QStringLiteral("Excluído"), &was, nullptr), was.ID);
    }

    // Changed (the place in the list as well): each column the user changed, while it holds
    // what was read.
    for (int i = 0; i < shown.size(); ++i) {
        TCheckListItem is = shown[i];
        // The place on screen becomes PRIORIDADE. If A, B and C hold 0, 1 and 2 and A is removed,
        // B becomes 0 and C becomes 1, and each gets an update of that column alone.
        is.PRIORIDADE = i;
        // An item not found among those read is left to the insert pass below.
        const TCheckListItem *was = is.ID > 0 ? CheckListItemWithId(read, is.ID) : nullptr;
        if (!was)
            continue;
        QStringList sets, guards;
        QList<int> changed;
        for (int c = 0; c < int(std::size(kCheckListColumns)); ++c)
            if (!SameCheckListValue(CheckListColumn(*was, c), CheckListColumn(is, c))) {
                changed << c;
                sets << QStringLiteral("%1 = :NEW_%1").arg(QLatin1String(kCheckListColumns[c]));
                guards << QStringLiteral("%1 is not distinct from :WAS_%1").arg(QLatin1String(kCheckListColumns[c]));
            }
        if (changed.isEmpty())
            continue;
        st.Prepare(&transaction->Handle(), QStringLiteral("update PROC_SCRIPT set %1 where ID = :ID and PROCID = :PROCID "
                                                          "and %2")
                                               .arg(sets.join(QStringLiteral(", ")), guards.join(QStringLiteral(" and "))));
        st.SetInt64(QStringLiteral("ID"), is.ID);
        st.SetInt64(QStringLiteral("PROCID"), type);
        // The statement has NEW_ and WAS_ parameters only for the changed columns, so just those
        // are bound.
        for (int c : changed) {
            st.SetVariant(QStringLiteral("NEW_") + QLatin1String(kCheckListColumns[c]), CheckListColumn(is, c));
            st.SetVariant(QStringLiteral("WAS_") + QLatin1String(kCheckListColumns[c]), CheckListColumn(*was, c));
        }
        st.Execute();
        // Unlike the deletion, a missing row refuses here too, since the user's edit would have
        // nowhere to go.
        if (st.RowsAffected() == 0)
            RaiseRowChanged(QStringLiteral("PROC_SCRIPT %1: changed or deleted by another transaction since it was read")
                                .arg(is.ID));
        // The order alone is no change of the item's own: no line.
        if (const QString text = CheckListLog(QStringLiteral("Modificado"), was, &is); !text.isEmpty())
            log(text, is.ID);
    }

    // Added: numbers above every stored item (a generator a restart set back gives no taken one).
    for (int i = 0; i < shown.size(); ++i) {
        TCheckListItem is = shown[i];
        // The exact complement of the update pass, so no item is both updated and inserted.
        if (is.ID > 0 && CheckListItemWithId(read, is.ID))
            continue;
        is.PRIORIDADE = i;
        // The new number goes only into the row and its log line. The item on screen keeps its old
        // ID and read_ is not updated, so the list must be read and shown again before another
        // save, or the item would be inserted twice.
        const qint64 id = NextFreeNumber(transaction, QStringLiteral("GEN_PROC_SCRIPT_ID"), QStringLiteral("PROC_SCRIPT"),
                                         QStringLiteral("ID"));
        st.Prepare(&transaction->Handle(),
                   QStringLiteral("insert into PROC_SCRIPT (ID, PROCID, TITULO, PRIORIDADE, DESCRICAO_AUTOMATICO, "
                                  "DESCRICAO_ANDAMENTO, DESCRICAO_TP_ANDAMENTO) values (:ID, :PROCID, :TITULO, "
                                  ":PRIORIDADE, :DESCRICAO_AUTOMATICO, :DESCRICAO_ANDAMENTO, :DESCRICAO_TP_ANDAMENTO)"));
        st.SetInt64(QStringLiteral("ID"), id);
        st.SetInt64(QStringLiteral("PROCID"), type);
        for (int c = 0; c < int(std::size(kCheckListColumns)); ++c)
            st.SetVariant(QLatin1String(kCheckListColumns[c]), CheckListColumn(is, c));
        st.Execute();
        log(CheckListLog(QStringLiteral("Inserido"), nullptr, &is), id);
    }
}

void TCheckListRows::ReloadKeepingEdits(TOrvIBTransaction *transaction, const QVariant &key)
{
    const int type = key.toInt();
    // Copied before the Read below, which replaces read_ with the current rows and so makes them
    // the base of the next save.
    const QList<TCheckListItem> loaded = readType_ == type ? read_ : QList<TCheckListItem>();
    QList<TCheckListItem> edited = Shown ? Shown() : QList<TCheckListItem>();
    for (int i = 0; i < edited.size(); ++i)
        edited[i].PRIORIDADE = i;
    const QList<TCheckListItem> stored = Read(transaction, type);
    QList<TCheckListItem> items;
    for (const TCheckListItem &now : stored) {
        const TCheckListItem *was = CheckListItemWithId(loaded, now.ID);
        const TCheckListItem *is = CheckListItemWithId(edited, now.ID);
        // Had the other workstation changed any field of it, the item would come back on screen
        // for the user to decide again.
        if (was && !is && *was == now)
            continue; // removed by the user, left alone by the other
        TCheckListItem item = now;
        // A column the other left alone takes the user's value; one the other changed keeps the
        // stored value. If the user retitled A to B while the other moved the kind from 1 to 3,
        // the result has title B and kind 3.
        if (was && is)
            for (int c = 0; c < int(std::size(kCheckListColumns)); ++c)
                if (SameCheckListValue(CheckListColumn(*was, c), CheckListColumn(now, c)))
                    SetCheckListColumn(item, c, CheckListColumn(*is, c));
        items << item;
    }
    // Only unsaved items are added here. An edited item whose row the other deleted is in neither
    // loop and leaves the list.
    for (const TCheckListItem &is : edited)
        if (is.ID <= 0)
            items << is;
    // On equal places the earlier entry stays first, so a stored item at place 1 precedes an
    // unsaved one at place 1.
    std::stable_sort(items.begin(), items.end(), [](const TCheckListItem &a, const TCheckListItem &b) {
        return a.PRIORIDADE.toInt() < b.PRIORIDADE.toInt();
    });
    if (Show)
        Show(items);
}

} // namespace tarvix
