#pragma once
// The data set of the office database: select, refresh, insert, modify and delete statements
// with ":NAME" parameters (":OLD_NAME" for a field's stored value in modify and delete), run in
// its transaction; records are fetched as the cursor needs them. Adds a shared open counter,
// relocation by the "ID" field, the ORDER BY taken from OrderByFields, the COUNT rewrite and a
// generator that gives new records their ID.
//
// A modify statement of the plain shape "update TABLE set COLUMN = :COLUMN, ... where ..." writes
// only the columns whose value the edit changed, and only while the database still holds, in
// each of them, the value the record was read with: a save that would overwrite another
// workstation's committed change raises ERecordChanged and the edit stays; ReloadRecord then
// brings in what the other saved, keeping the user's changes elsewhere. Other modify
// statements run as they are.
//
// A statement that fails because the server dropped the connection lets the connection go;
// when the transaction held no uncommitted change the data set connects again and runs the
// statement once more, so an edit kept on screen while the server was away is saved.
//
// Persistent fields (created on the data set before it opens) keep their order whatever the
// column order of the select. A detail follows its master through SetDataSource: its
// parameters take the master's fields of the same name (":ID").

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QPointer>
#include <QString>
#include <QStringList>

#include "framework/data/modify_statement.h"
#include "framework/data/orv_ib_transaction.h"
#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"

namespace tarvix {

class FbStatement;
class TCmSQLGlobals;
class TRecordRows;
class TOrvIBDatabase;

enum class TGeneratorApplyEvent { gaeOnNewRecord, gaeOnPostRecord };
using enum TGeneratorApplyEvent;

// Which field takes its value from which generator, and when. The value is taken only when the
// field is still null; a generator that gives no value above 0 raises.
struct TGeneratorField {
    QString Field;
    QString Generator;
    int IncrementBy = 1;
    TGeneratorApplyEvent ApplyEvent = gaeOnPostRecord;
    bool IsComplete() const { return !Field.isEmpty() && !Generator.isEmpty(); }
};

// A save refused because another workstation changed, after this record was read, a column
// the save changes. Nothing was written; the edit stays. A deletion of a record another
// workstation changed since it was read is refused the same way: nothing is deleted.
class ERecordChanged : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
    QString ClassName() const override { return QStringLiteral("ERecordChanged"); }
};
// The message of that refusal (the same wherever a save meets another workstation's change).
const QString &RecordChangedMessage();
// The message of a deletion refused so.
const QString &RecordDeleteRefusedMessage();
// The message of a save refused because another workstation deleted the record meanwhile.
const QString &RecordDeletedElsewhereMessage();

class TCmDataSet : public TDataSet, public TTransactionClient {
    Q_OBJECT
public:
    explicit TCmDataSet(QObject *owner = nullptr);
    ~TCmDataSet() override;

    // ---- connection
    TOrvIBDatabase *Database() const;
    void SetDatabase(TOrvIBDatabase *database);      // closes the data set
    TOrvIBTransaction *Transaction() const { return transaction_; }
    void SetTransaction(TOrvIBTransaction *transaction); // closes the data set

    // ---- statements (text; a change of the select closes the data set and re-reads its
    // parameters, keeping the values of those whose names stay)
    QString SelectSQL() const { return selectSQL_; }
    void SetSelectSQL(const QString &text);
    void SetSelectSQL(const QStringList &lines) { SetSelectSQL(lines.join(QLatin1Char('\n'))); }
    QString RefreshSQL() const { return refreshSQL_; }
    void SetRefreshSQL(const QString &text);
    QString InsertSQL() const { return insertSQL_; }
    void SetInsertSQL(const QString &text);
    QString ModifySQL() const { return modifySQL_; }
    void SetModifySQL(const QString &text);
    QString DeleteSQL() const { return deleteSQL_; }
    void SetDeleteSQL(const QString &text);
    // Re-read each record through RefreshSQL after it is posted.
    bool ForcedRefresh() const { return forcedRefresh_; }
    void SetForcedRefresh(bool value) { forcedRefresh_ = value; }

    TGeneratorField &GeneratorField() { return generator_; }
    const TGeneratorField &GeneratorField() const { return generator_; }
    void SetGeneratorField(const QString &field, const QString &generator,
                           TGeneratorApplyEvent applyEvent = gaeOnPostRecord, int incrementBy = 1);
    // The new record's `field` holds a value `generator` gave when the record was begun. Posted
    // on a later connection (the server went down meanwhile), the generator is first raised to
    // it (RaiseGeneratorTo). Forgotten when the record is posted or cancelled.
    void NoteGeneratedKey(const QString &field, const QString &generator);
    // A new record whose generated number another record took meanwhile (a generator set back
    // below the stored numbers, as a server that went down may leave it, and another
    // workstation saved that number) is saved under the next free number. After a Post: the
    // number it was begun with and the one it was saved with, for the window to tell the user;
    // read once. Empty when the record kept its number or was numbered only at the save.
    std::optional<std::pair<qint64, qint64>> TakeRenumberedKey() { return std::exchange(renumbered_, {}); }
    // The same, without taking it (the user log of the save names the final number).
    const std::optional<std::pair<qint64, qint64>> &RenumberedKey() const { return renumbered_; }

    // ---- rows saved with the record (framework/data/record_rows.h; not owned): each is saved
    // by Post after the record's insert or change, with the record's final key, behind a
    // savepoint that undoes the record's write with them when either fails. Begun records
    // (Insert, Append) forget what each had read.
    void AddRecordRows(TRecordRows *rows);
    void RemoveRecordRows(TRecordRows *rows);
    const std::vector<TRecordRows *> &RecordRows() const { return recordRows_; }
    // Written by Post after the record and its rows, in the record's transaction and behind the
    // same savepoint (the record's line in the user log): when it fails, the record's write is
    // undone with it and the record stays being edited as typed. Empty: none.
    using TWrittenWithRecord = std::function<void(TOrvIBTransaction *)>;
    const TWrittenWithRecord &WrittenWithRecord() const { return writtenWithRecord_; }
    void SetWrittenWithRecord(TWrittenWithRecord write) { writtenWithRecord_ = std::move(write); }
    // Whether the last Delete found the record gone already (another workstation deleted it):
    // nothing was removed from the table.
    bool DeletedNothing() const { return deletedNothing_; }

    // ---- properties of the office's data sets
    TCmSQLGlobals *SQLGlobals() const;
    // Unregisters from the old context and registers with the new one.
    void SetSQLGlobals(TCmSQLGlobals *globals);
    QString TableName() const { return tableName_; }
    void SetTableName(const QString &name) { tableName_ = name; }
    // One line per unique key of the table, its fields joined by ";".
    QStringList UniqueKeys() const { return uniqueKeys_; }
    void SetUniqueKeys(const QStringList &keys) { uniqueKeys_ = keys; }
    // Entries separated by ";" that replace the select's ORDER BY at every open.
    QString OrderByFields() const { return orderByFields_; }
    void SetOrderByFields(const QString &fields) { orderByFields_ = fields; }
    // A data set whose TableName is empty takes its name as TableName.
    void SetName(const QString &name) override;

    // ---- preparing and sharing
    void Prepare();
    void Unprepare();
    bool Prepared() const;
    // Opens for one more user (preparing first when needed).
    void OpenShared();
    // One user less; the last one out closes and unprepares. Never counts below 0, so an
    // extra call cannot make a later user's OpenShared go uncounted.
    void CloseShared();
    int OpenCount() const { return openCount_; }

    // ---- IDs
    // Moves to the record whose "ID" is `value` (open data sets with an ID field); true when found.
    bool LocateByID(int value);
    // The last ID while closed; -1 without a field "ID"; else the current record's ID.
    int GetCurrentID() const;
    // The "ID" at the last close or the last successful LocateByID (-1 at first).
    int LastID() const { return lastID_; }
    // The "ID" at the last close (-1 at first).
    int ClosedID() const { return closedID_; }
    // Whether `name` (any case) is one of the select's output columns.
    bool HasColumn(const QString &name);
    // Set while a record is being inserted into an empty data set.
    bool InsertingIntoEmpty() const { return insertIntoEmpty_; }

    // While editing: reads the record as the database holds it now. A field the user changed
    // keeps the user's value where the database still holds the value it was read with; every
    // other field takes the database's value, and the fields' old values become what was read,
    // so the next save, the rules that ask whether a field changed and the user log compare with
    // it. Raises
    // when the record is gone or the data set has no way to read one record.
    void ReloadRecord();
    // While inserting a record that another workstation stored meanwhile under the same
    // `keyField` value: goes on as an edit of the stored record that starts from an empty one,
    // keeping what the user typed. The save then writes the fields the user filled in and,
    // as any save, refuses (ERecordChanged) those the other workstation filled as well.
    // Raises when the stored record cannot be found.
    void ContinueInsertAsEdit(const QString &keyField);

    // ---- a long read (a printout's select over an office's whole log or register)
    // Non-empty: each open runs the select's execution and first fetch on a worker thread while
    // the window thread shows this text in a box with "Cancelar" (framework/data/read_off_window.h);
    // the statement is prepared and the fields made on the window thread. A cancelled open
    // raises EAbort and leaves the data set closed.
    QString ReadWaitText() const { return readWaitText_; }
    void SetReadWaitText(const QString &text) { readWaitText_ = text; }

    // The select text as it is run (ORDER BY and COUNT rewrites applied).
    QString EffectiveSelectSQL() const;
    bool CanModify() const override;

protected:
    void InternalOpen() override;
    bool FetchRecord(RecordValues &out) override;
    bool FetchNewRecord(RecordValues &out, int size) override;
    bool FetchWritesEveryColumn() const override { return true; }
    void InternalPost(bool inserting, RecordValues &values, const RecordValues &oldValues) override;
    void InternalDelete(const RecordValues &values) override;
    void InternalRefreshRecord(RecordValues &values) override;
    void InternalClose() override;
    void InternalInitRecord(RecordValues &values) override;
    void DoBeforeClose() override;
    void DoBeforeInsert() override;
    void DoAfterPost() override;
    void DoAfterCancel() override;
    void DoAfterEdit() override;
    void TransactionEnding() override;

private:
    struct Binding {
        int param;         // index in the statement
        int slot;          // record slot, -1 for a data-set parameter or null
        bool old;          // the stored value
        QString paramName; // the data set's own parameter when slot is -1
    };
    struct Action {
        std::unique_ptr<FbStatement> statement;
        QString preparedText;
        std::vector<Binding> bindings;
        quint64 bindingsOpen = 0;
    };
    void ActivateConnection();
    void SyncParams();
    // Runs the select with the data set's parameters (the cursor the records are fetched from).
    void ExecuteSelect();
    // Moves the cursor to its next row; false at the end. A cursor closed before its end (its
    // connection dropped by the server, its transaction ended under it) is opened again on a
    // new connection and read on past the rows already fetched.
    bool FetchNextRow();
    FbStatement &PrepareAction(Action &action, const QString &text);
    void BindAction(Action &action, const RecordValues &values, const RecordValues &oldValues);
    void ExecuteAction(Action &action, const QString &text, const RecordValues &values,
                       const RecordValues &oldValues);
    qint64 NextGeneratorValue();
    // Gives the generator field its value when still null; true when it did.
    bool ApplyGenerator(RecordValues &values);
    void RaiseGeneratorOverKey(const RecordValues &values);
    // The keys a plain insert leaves to its table's trigger: every field the record is found by
    // later (ID, the modify and delete statements' OLD_ parameters, the refresh statement's, the
    // record rows' key) that is a column of the inserted table still empty in `values`. None for
    // any other insert.
    struct TTriggerKey {
        TField *Field = nullptr;
        int Slot = -1;
    };
    QList<TTriggerKey> TriggerGivenKeys(const QString &insertText, const RecordValues &values);
    // Runs the insert; a generated number found taken is replaced by the next free one.
    void InsertTakingFreeNumber(const QString &text, RecordValues &values, bool numberedAtPost);
    void RefreshValues(RecordValues &values);
    // Saves the declared record rows under the key `values` holds now.
    void SaveRecordRows(const RecordValues &values, bool inserted);
    // Runs a statement of the transaction's own (a savepoint) with no parameters.
    void RunTransactionStatement(const QString &text);
    // Runs RefreshSQL (fields bound from `values`, OLD_ ones from `base`) into the slots of
    // `out` it names; false when it gives no row.
    bool ReadThroughRefresh(const RecordValues &values, const RecordValues &base, RecordValues &out);
    // Runs `operation`, once more on a new connection when the server dropped the old one
    // (RunReconnectingOnce).
    void RunReconnecting(const std::function<void()> &operation);
    const std::optional<TModifyStatement> &ParsedModify();
    // Deletes the record only while every column it read still holds the value read; false when
    // it was gone already.
    bool DeleteUnchanged(const TDeleteStatement &statement, const RecordValues &values);
    // InternalPost's work; InternalPost names the refused columns by this data set's labels.
    void PostValues(bool inserting, RecordValues &values, const RecordValues &oldValues);
    // The label of the field that shows `table`'s `column`, empty when none does.
    QString ColumnLabel(const QString &table, const QString &column) const;
    void PostChangedColumns(const TModifyStatement &statement, RecordValues &values, const RecordValues &base);
    // The data field a managed assignment ("COLUMN = :COLUMN") writes, or null.
    TField *AssignedField(const TModifyAssignment &assignment) const;
    // The condition that the column still holds the field's read value; empty when the field
    // does not come straight from that column of the table.
    QString UnchangedCondition(const TModifyStatement &statement, const TModifyAssignment &assignment,
                               TField *field);
    // The record as the database holds it now (slots the statement does not read keep
    // `base`'s values); false when it is gone.
    bool ReadStoredRecord(const RecordValues &values, const RecordValues &base, RecordValues &out);
    // Whether the data set has a way to read one record as stored (a refresh statement, or a
    // plain modify or delete statement giving the table and the key).
    bool CanReadStoredRecord();

    QPointer<TOrvIBDatabase> database_;
    QPointer<TOrvIBTransaction> transaction_;
    QPointer<TCmSQLGlobals> sqlGlobals_;
    QString selectSQL_, refreshSQL_, insertSQL_, modifySQL_, deleteSQL_;
    QString tableName_, orderByFields_;
    QStringList uniqueKeys_;
    TGeneratorField generator_;
    struct GeneratedKey {
        QString Field, Generator;
        quint64 Connection = 0;
    } generatedKey_;
    std::optional<std::pair<qint64, qint64>> renumbered_;
    std::vector<TRecordRows *> recordRows_;
    TWrittenWithRecord writtenWithRecord_;
    bool deletedNothing_ = false;
    bool forcedRefresh_ = false;

    std::unique_ptr<FbStatement> select_;
    QString preparedSelect_;
    int columnCount_ = 0;
    Action refresh_, insert_, modify_, delete_, modifyChanged_, reread_, deleteChecked_;
    QString parsedModifyText_;
    std::optional<TModifyStatement> parsedModify_;
    bool modifyParsed_ = false;
    // The stored values a reload brought in during the current edit.
    RecordValues reloadedBase_;
    bool reloaded_ = false;
    std::unique_ptr<FbStatement> generatorStatement_;
    quint64 openSerial_ = 0;
    // Rows fetched from the select's cursor since it ran, and whether it has more to give.
    qint64 rowsRead_ = 0;
    bool reading_ = false;
    QString readWaitText_;
    // The first row, fetched with the execution on a worker: whether there was one, until the
    // first fetch takes it.
    std::optional<bool> firstFetched_;

    int openCount_ = 0;
    int lastID_ = -1;
    int closedID_ = -1;
    bool insertIntoEmpty_ = false;
};

} // namespace tarvix
