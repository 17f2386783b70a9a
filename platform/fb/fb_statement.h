#pragma once
// A prepared DSQL statement with ":NAME" parameters. Values are bound, never spliced into
// the text, and travel in their columns' own types wherever they fit them. Statements run
// through the client's object interface with one message buffer per direction, laid out once
// per Prepare, so fetching costs nothing beyond the values a caller asks for.

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <memory>

#include "platform/core/currency.h"

namespace tarvix {

class RecordPool;
class RecordValues;

class FbAttachment;
class FbTransaction;

enum class FbStatementType {
    Unknown,
    Select,
    SelectForUpdate,
    Insert,
    Update,
    Delete,
    Ddl,
    ExecProcedure,
    StartTransaction,
    Commit,
    Rollback,
    SetGenerator,
    Savepoint,
    Other,
};

// Firebird's SQL type codes (without the nullable bit), as FbColumnInfo::sqlType carries them.
namespace FbSqlType {
constexpr int Text = 452, Varying = 448, Short = 500, Long = 496, Int64 = 580, Float = 482,
              Double = 480, Timestamp = 510, Blob = 520, Date = 570, Time = 560,
              Boolean = 32764, Null = 32766;
}

struct FbColumnInfo {
    QString name;      // the column's own name (empty for an expression)
    QString alias;     // the output name, what callers look columns up by
    QString relation;  // the table or view
    QString owner;
    int sqlType = 0;   // FbSqlType, nullable bit removed
    int subType = 0;   // blob sub-type (1 text) or character set of a text column
    int scale = 0;     // decimals of NUMERIC/DECIMAL as a negative number; charset of a text blob
    int length = 0;    // bytes in the fetch buffer (characters times bytes per character for text)
    bool nullable = false;
};

class FbStatement {
public:
    explicit FbStatement(FbTransaction *transaction = nullptr);
    ~FbStatement();
    FbStatement(const FbStatement &) = delete;
    FbStatement &operator=(const FbStatement &) = delete;

    FbTransaction *Transaction() const;
    void SetTransaction(FbTransaction *transaction); // closes an open cursor

    // When off, the text goes to the engine untouched (PSQL bodies use ":var" themselves)
    // and parameters are only positional. On by default.
    bool ParamCheck() const;
    void SetParamCheck(bool on);

    // The transaction need not be active yet; Execute needs it active.
    void Prepare(FbTransaction *transaction, const QString &sql);
    void Prepare(const QString &sql); // on the current transaction
    void Unprepare();
    bool Prepared() const;
    QString Sql() const;
    FbStatementType StatementType() const;
    // The engine's access plan of the prepared statement, as the plan information item gives
    // it ("PLAN (T INDEX (IDX))", "PLAN SORT (T NATURAL)", ...); empty when not prepared or
    // when the statement has none.
    QString Plan() const;

    // Runs the statement in its transaction, which must be active. A select opens its cursor;
    // an EXECUTE PROCEDURE with outputs makes its single row available to one Fetch.
    void Execute();
    // Moves to the next row; false at the end.
    bool Fetch();
    bool CursorOpen() const;
    bool Eof() const;
    void Close();
    // Rows inserted, updated or deleted by the last Execute (all three for a procedure),
    // rows fetched for a select; -1 for statements that touch no rows.
    qint64 RowsAffected() const;

    // Parameters: distinct names in order of first appearance (a bare "?" counts as one
    // nameless parameter). Names match without regard to case. Unset parameters are null, and
    // so is an invalid QDate/QTime/QDateTime. Values stay set across executions; preparing
    // another text clears them.
    int ParamCount() const;
    QStringList ParamNames() const;
    int ParamIndex(const QString &name) const; // -1 when absent
    void ClearParams();

    void SetNull(int index);
    void SetVariant(int index, const QVariant &value); // null or invalid QVariant sets null
    void SetString(int index, const QString &value);
    void SetInt64(int index, qint64 value);
    void SetDouble(int index, double value);
    void SetCurrency(int index, Currency value);
    void SetBool(int index, bool value);
    void SetDate(int index, const QDate &value);
    void SetTime(int index, const QTime &value);
    void SetDateTime(int index, const QDateTime &value); // the wall-clock date and time as given
    void SetBlob(int index, const QByteArray &value);

    void SetNull(const QString &name);
    void SetVariant(const QString &name, const QVariant &value);
    void SetString(const QString &name, const QString &value);
    void SetInt64(const QString &name, qint64 value);
    void SetDouble(const QString &name, double value);
    void SetCurrency(const QString &name, Currency value);
    void SetBool(const QString &name, bool value);
    void SetDate(const QString &name, const QDate &value);
    void SetTime(const QString &name, const QTime &value);
    void SetDateTime(const QString &name, const QDateTime &value);
    void SetBlob(const QString &name, const QByteArray &value);

    // Columns of the current row.
    int ColumnCount() const;
    const FbColumnInfo &Column(int index) const;
    QString ColumnName(int index) const;
    QString ColumnAlias(int index) const;
    QString ColumnRelation(int index) const;
    int ColumnIndex(const QString &aliasOrName) const; // -1 when absent

    bool IsNull(int index) const;
    qint64 AsInt64(int index) const;      // scaled numbers are rounded
    double AsDouble(int index) const;
    Currency AsCurrency(int index) const;
    bool AsBool(int index) const;
    // Text as stored (CHAR keeps its trailing blanks); numbers and dates in the process's
    // formats; blobs read whole.
    QString AsString(int index) const;
    QDate AsDate(int index) const;
    QTime AsTime(int index) const;
    // TIMESTAMP carries no zone: the value comes in UTC spec holding the stored wall-clock date
    // and time, so that no daylight-saving gap of the local zone can move it.
    QDateTime AsDateTime(int index) const;
    // Text as the engine's bytes, blobs read whole.
    QByteArray AsBytes(int index) const;
    // The text bytes in the fetch buffer, valid until the next Fetch; empty for other types.
    QByteArrayView RawText(int index) const;
    // NUMERIC/DECIMAL with up to 4 decimals -> Currency, more -> double; SMALLINT/INTEGER ->
    // int; BIGINT -> qlonglong; DATE -> QDate; TIME -> QTime; TIMESTAMP -> QDateTime;
    // text and text blobs -> QString; binary blobs -> QByteArray; BOOLEAN -> bool; null -> QVariant().
    QVariant Value(int index) const;
    // Value(index) written into `value`, reusing the text buffer it already holds where it can:
    // reading many rows this way makes no new string per row.
    void ReadValue(int index, QVariant &value) const;
    // ReadValue of the first `count` columns into values[0..count).
    void ReadRow(QVariant *values, int count) const;
    // Makes `record` a new record of `size` values holding the first `count` columns, cut from
    // `pool` with its texts beside it.
    void ReadNewRecord(RecordValues &record, RecordPool &pool, int size, int count) const;

    // Rows read on another thread: RowBytes is the current row as the engine wrote it (valid
    // until the next Fetch; empty when not prepared); a row reader, laid out as this
    // statement's result, takes such a copy with SetRowBytes (RowBytes().size() bytes) and
    // answers the column accessors from it. A reader belongs to no connection: it reads no
    // blob, and it may live on another thread than its statement.
    QByteArrayView RowBytes() const;
    std::unique_ptr<FbStatement> RowReader() const;
    void SetRowBytes(const char *bytes);

private:
    friend class FbAttachment;
    friend class FbTransaction;
    // The attachment is going away: drop the handle while it still can be dropped.
    void DetachFromAttachment();
    // The transaction is about to end: close the cursor the engine would close anyway.
    void CloseForTransactionEnd();
    // The transaction object is being destroyed.
    void ForgetTransaction();
    void ExecuteOnce();
    bool FetchOnce();
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace tarvix
