/*
 * Runs a select as an editable data set and writes each record back through its insert, modify and
 * delete statements. Opening goes through Prepare and ExecuteSelect, then FetchNextRow feeds the
 * rows one at a time. Saving and deleting go through PrepareAction, which ties parameters to field
 * slots, and BindAction, which fills them. Plain modify and delete statements also compare the
 * columns with the values first read, so another workstation's change is refused rather than
 * overwritten. Server work runs inside RunReconnecting, so an operation may run again from its
 * start and must not depend on a half-done first run.
 */
#include "framework/data/cm_dataset.h"

#include <algorithm>
#include <utility>

#include <QRegularExpression>

#include "framework/data/cm_sql_globals.h"
#include "framework/data/generator_floor.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/read_off_window.h"
#include "framework/data/record_rows.h"
#include "framework/data/reconnect_once.h"
#include "framework/data/sql_text.h"
#include "platform/core/exceptions.h"
#include "platform/fb/fb_error.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"

namespace tarvix {

namespace {

// Chooses the field type from the column's SQL type and scale; InternalOpen derives the size and
// precision from the same column.
TFieldType fieldTypeOf(const FbColumnInfo &c)
{
    switch (c.sqlType) {
    case FbSqlType::Varying: return ftString;
    case FbSqlType::Text: return ftFixedChar;
    case FbSqlType::Short:
    case FbSqlType::Long:
    case FbSqlType::Int64:
        // A negative scale means decimal places kept in an integer: scale -2 gives ftBCD, while -6
        // has more than the four places allowed here for ftBCD and becomes ftFloat.
        if (c.scale < 0)
            return c.scale >= -4 ? ftBCD : ftFloat;
        if (c.sqlType == FbSqlType::Int64)
            return ftLargeint;
        return c.sqlType == FbSqlType::Short ? ftSmallint : ftInteger;
    case FbSqlType::Float:
    case FbSqlType::Double: return ftFloat;
    case FbSqlType::Date: return ftDate;
    case FbSqlType::Time: return ftTime;
    case FbSqlType::Timestamp: return ftDateTime;
    case FbSqlType::Blob: return c.subType == 1 ? ftMemo : ftBlob;
    case FbSqlType::Boolean: return ftBoolean;
    default: return ftUnknown;
    }
}

bool startsWithPrefix(const QString &name, const char *prefix, QString &rest)
{
    const QLatin1StringView p(prefix);
    // The name must be longer than the prefix, so "OLD_" alone does not match and rest is never
    // empty on success. rest is left untouched when the answer is false.
    if (name.size() > p.size() && name.startsWith(p, Qt::CaseInsensitive)) {
        rest = name.mid(p.size());
        return true;
    }
    return false;
}

const RecordValues kNoValues;

// Whether a text is empty or only blanks (text.trimmed().isEmpty() without a copy).
bool cmStatementIsBlank(const QString &text)
{
    for (const QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Whether two values of one field are the same stored value.
bool sameStoredValue(const QVariant &a, const QVariant &b)
{
    // Two nulls count as the same value and a null never equals a real one, which matches the "is
    // not distinct from" test used in the SQL checks.
    if (isNullValue(a) || isNullValue(b))
        return isNullValue(a) && isNullValue(b);
    return a == b;
}

// The table of a plain "insert into TABLE (...) values (...)" that returns nothing; empty for
// any other shape.
QString PlainInsertTable(const QString &text)
{
    // "insert into CLIENTE (ID, NOME) values (:ID, :NOME)" gives CLIENTE. An insert from a select,
    // a quoted table name or a trailing semicolon does not match, and such a statement is then run
    // just as it was written.
    static const QRegularExpression plain(
        QStringLiteral("^\\s*insert\\s+into\\s+([A-Za-z_][A-Za-z0-9_$]*)\\s*\\(.*\\)\\s*values\\s*\\(.*\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression returning(QStringLiteral("\\breturning\\b"), QRegularExpression::CaseInsensitiveOption);
    // The word "returning" anywhere in the text, even inside a literal, rules the statement out,
    // so a second returning clause is never appended.
    const QRegularExpressionMatch match = plain.match(text);
    return match.hasMatch() && !returning.match(text).hasMatch() ? match.captured(1) : QString();
}

} // namespace

const QString &RecordChangedMessage()
{
    static const QString text = QStringLiteral(
        "O registro foi alterado por outra estação de trabalho depois que você o abriu. Nada foi gravado e as suas "
        "alterações continuam na tela: recarregue o registro para trazer o que a outra estação gravou (os campos "
        "que só você alterou são mantidos) e grave novamente.");
    return text;
}

const QString &RecordDeleteRefusedMessage()
{
    static const QString text = QStringLiteral(
        "O registro foi alterado por outra estação de trabalho depois que você o abriu. Nada foi excluído: "
        "recarregue o registro para ver o que a outra estação gravou e exclua novamente se ainda quiser.");
    return text;
}

const QString &RecordDeletedElsewhereMessage()
{
    static const QString text = QStringLiteral(
        "O registro foi excluído por outra estação de trabalho depois que você o abriu. Nada foi gravado: "
        "recarregue para ver o que está gravado agora.");
    return text;
}

TCmDataSet::TCmDataSet(QObject *owner) : TDataSet(owner), select_(std::make_unique<FbStatement>()) {}

// Closes the cursor first, then leaves the globals and the transaction, which were told of this
// data set by pointer and must not keep it after it is gone.
TCmDataSet::~TCmDataSet()
{
    try {
        Close();
    } catch (...) {
        // Closing a cursor of a lost attachment; the layer drops the handles.
    }
    if (sqlGlobals_)
        sqlGlobals_->UnregisterDataSet(this);
    if (transaction_)
        transaction_->RemoveClient(this);
}

// ---------------------------------------------------------------- connection

TOrvIBDatabase *TCmDataSet::Database() const
{
    // A database set directly wins over the transaction's default one. The result is nullptr when
    // neither is there, and ActivateConnection turns that into an error.
    if (database_)
        return database_;
    return transaction_ ? transaction_->DefaultDatabase() : nullptr;
}

void TCmDataSet::SetDatabase(TOrvIBDatabase *database)
{
    if (database == database_)
        return;
    // The statements were prepared on the old connection, so they are closed and unprepared while
    // it is still the current one.
    Close();
    Unprepare();
    database_ = database;
}

// Moves the data set from one transaction's client list to the other's. The cursor and prepared
// statements belong to the old transaction and are let go before the pointer changes.
void TCmDataSet::SetTransaction(TOrvIBTransaction *transaction)
{
    if (transaction == transaction_)
        return;
    Close();
    Unprepare();
    if (transaction_)
        transaction_->RemoveClient(this);
    transaction_ = transaction;
    if (transaction)
        transaction->AddClient(this);
}

void TCmDataSet::TransactionEnding()
{
    // A cursor cannot outlive its transaction, so the data set closes with it. The statement stays
    // prepared.
    Close();
}

// Brings the connection and transaction to a usable state before any statement is prepared. It
// opens and starts only what is not yet open or started, so calling it again inside a running
// transaction changes nothing, and nothing is committed here.
void TCmDataSet::ActivateConnection()
{
    TOrvIBDatabase *db = Database();
    if (!db)
        DatabaseError(QStringLiteral("O conjunto de dados não tem banco de dados."),
                      QStringLiteral("%1: banco de dados não atribuído").arg(Name()));
    if (!transaction_)
        DatabaseError(QStringLiteral("O conjunto de dados não tem transação."),
                      QStringLiteral("%1: transação não atribuída").arg(Name()));
    if (!db->Connected())
        db->Open();
    // The default database must be in place before StartTransaction, since the transaction starts
    // on it.
    if (!transaction_->DefaultDatabase())
        transaction_->SetDefaultDatabase(db);
    if (!transaction_->InTransaction())
        transaction_->StartTransaction();
}

// ---------------------------------------------------------------- statements

void TCmDataSet::SyncParams()
{
    // The names come from the effective text, after the ORDER BY and COUNT rewrites, so the
    // parameters match the statement that is really prepared.
    const QStringList names = SqlParamNames(EffectiveSelectSQL());
    TParams &params = Params();
    // Walked from the end because Remove shifts the later parameters down, and going forwards
    // would skip one after each removal.
    for (int i = params.Count() - 1; i >= 0; --i) {
        bool keep = false;
        for (const QString &n : names)
            keep = keep || n.compare(params[i].Name(), Qt::CaseInsensitive) == 0;
        if (!keep)
            params.Remove(params[i].Name());
    }
    for (const QString &n : names)
        params.CreateParam(ftUnknown, n);
}

// A new text closes the data set and drops every prepared statement, as the fields and slots may
// differ. The same text returns at once, leaving an open data set open.
void TCmDataSet::SetSelectSQL(const QString &text)
{
    if (text == selectSQL_)
        return;
    Close();
    Unprepare();
    selectSQL_ = text;
    SyncParams();
}

void TCmDataSet::SetRefreshSQL(const QString &text)
{
    refreshSQL_ = text;
}

void TCmDataSet::SetInsertSQL(const QString &text)
{
    insertSQL_ = text;
}

void TCmDataSet::SetModifySQL(const QString &text)
{
    modifySQL_ = text;
    // Makes ParsedModify read the new text again at its next use.
    modifyParsed_ = false;
}

void TCmDataSet::SetDeleteSQL(const QString &text)
{
    deleteSQL_ = text;
}

void TCmDataSet::SetGeneratorField(const QString &field, const QString &generator,
                                   TGeneratorApplyEvent applyEvent, int incrementBy)
{
    generator_ = TGeneratorField{field, generator, incrementBy, applyEvent};
}

QString TCmDataSet::EffectiveSelectSQL() const
{
    QString text = selectSQL_;
    // The order is added first and the COUNT rewrite then looks at the ordered text. With both
    // unused, the result is selectSQL_ as it stands.
    if (!orderByFields_.trimmed().isEmpty())
        text = OrderedSelectText(text, orderByFields_);
    if (NeedsCountRewrite(text))
        text = RewriteCount(text);
    return text;
}

bool TCmDataSet::CanModify() const
{
    // One statement of the three is enough to allow editing. An operation whose own statement is
    // blank is refused later, in PostValues or InternalDelete.
    return TDataSet::CanModify() &&
           (!insertSQL_.trimmed().isEmpty() || !modifySQL_.trimmed().isEmpty() || !deleteSQL_.trimmed().isEmpty());
}

// ---------------------------------------------------------------- names and context

void TCmDataSet::SetName(const QString &name)
{
    // The first name given also becomes the table name when none is set. Later renames leave the
    // table name alone, and ColumnLabel depends on it for fields without an origin.
    if (tableName_.isEmpty() || tableName_ == name)
        tableName_ = name;
    TDataSet::SetName(name);
}

TCmSQLGlobals *TCmDataSet::SQLGlobals() const
{
    return sqlGlobals_;
}

void TCmDataSet::SetSQLGlobals(TCmSQLGlobals *globals)
{
    if (globals == sqlGlobals_)
        return;
    // Leaves the old globals before joining the new ones, so the data set is registered with one
    // object at a time. Passing nullptr only unregisters.
    if (sqlGlobals_)
        sqlGlobals_->UnregisterDataSet(this);
    sqlGlobals_ = globals;
    if (globals)
        globals->RegisterDataSet(this);
}

// ---------------------------------------------------------------- preparing and sharing

bool TCmDataSet::Prepared() const
{
    return select_->Prepared() && !preparedSelect_.isEmpty();
}

void TCmDataSet::Prepare()
{
    ActivateConnection();
    const QString text = EffectiveSelectSQL();
    // The same text already prepared is reused, which makes repeated opens cheap. A changed order
    // gives a different effective text and so a new preparation.
    if (select_->Prepared() && preparedSelect_ == text)
        return;
    if (text.trimmed().isEmpty())
        DatabaseError(QStringLiteral("O conjunto de dados não tem instrução de seleção."),
                      QStringLiteral("%1: SelectSQL vazio").arg(Name()));
    select_->Prepare(&transaction_->Handle(), text);
    preparedSelect_ = text;
    // The ORDER BY and COUNT rewrites may change the text; the parameters keep their values
    // (and their types) by name.
    SyncParams();
}

// Unprepares the select and the seven action statements. Their bindings are cleared with them,
// because these hold parameter indexes of the old preparation.
void TCmDataSet::Unprepare()
{
    if (Active())
        Close();
    select_->Unprepare();
    preparedSelect_.clear();
    for (Action *a : {&refresh_, &insert_, &modify_, &delete_, &modifyChanged_, &reread_, &deleteChecked_}) {
        if (a->statement)
            a->statement->Unprepare();
        a->preparedText.clear();
        a->bindings.clear();
    }
}

// Counts users of one shared data set, paired with CloseShared. Prepare comes before the count, so
// a select that fails to prepare is not counted.
void TCmDataSet::OpenShared()
{
    if (!Prepared())
        Prepare();
    ++openCount_;
    Open();
}

void TCmDataSet::CloseShared()
{
    // Held at zero, so a surplus close does not make the count negative and swallow a later open.
    // With two openers, the first close brings 2 to 1 and returns, and the second really closes
    // and unprepares.
    openCount_ = std::max(openCount_ - 1, 0);
    if (openCount_ > 0)
        return;
    Close();
    if (Prepared())
        Unprepare();
}

// ---------------------------------------------------------------- IDs

bool TCmDataSet::LocateByID(int value)
{
    // A closed data set, or one without an ID field, answers false and keeps lastID_. Only a
    // successful locate changes it.
    if (!Active() || !FindField(QStringLiteral("ID")))
        return false;
    if (!Locate(QStringLiteral("ID"), value))
        return false;
    lastID_ = value;
    return true;
}

// While closed it gives the last ID remembered by DoBeforeClose or LocateByID. While open it reads
// the current record, with -1 when the select has no ID field.
int TCmDataSet::GetCurrentID() const
{
    if (!Active())
        return lastID_;
    TField *id = FindField(QStringLiteral("ID"));
    return id ? id->AsInteger() : -1;
}

bool TCmDataSet::HasColumn(const QString &name)
{
    // A closed data set is prepared to learn its columns, which opens the connection and starts
    // the transaction if needed, but no select is executed.
    if (!Active())
        Prepare();
    if (Active())
        return FieldDefs().IndexOf(name) >= 0;
    return select_->ColumnIndex(name) >= 0;
}

// ---------------------------------------------------------------- open, fetch, close

void TCmDataSet::InternalOpen()
{
    // Opening is often the first thing a window asks of the server after it restarted.
    RunReconnecting([this] { ExecuteSelect(); });
    FbStatement &st = *select_;
    // Marks a new opening. PrepareAction compares it with the serial its bindings were made for,
    // because the field definitions built below may give other slots.
    ++openSerial_;

    TFieldDefs &defs = FieldDefs();
    defs.Clear();
    // Kept as a member because FetchRecord and FetchNewRecord need the number of columns that come
    // from the server, apart from the record's other slots.
    columnCount_ = st.ColumnCount();
    const bool utf8 = Database() && Database()->Attachment().Charset().compare(QLatin1StringView("UTF8"), Qt::CaseInsensitive) == 0;
    for (int i = 0; i < columnCount_; ++i) {
        const FbColumnInfo &c = st.Column(i);
        QString name = c.alias.isEmpty() ? c.name : c.alias;
        // Two columns of one name (joins): the later ones get a suffix, the first keeps it.
        if (defs.IndexOf(name) >= 0) {
            // A join that reads ID three times gives ID, ID_1 and ID_2. The loop also steps over a
            // suffix already taken by a real column.
            int n = 1;
            while (defs.IndexOf(name + QStringLiteral("_%1").arg(n)) >= 0)
                ++n;
            name += QStringLiteral("_%1").arg(n);
        }
        const TFieldType type = fieldTypeOf(c);
        int size = 0;
        // The server gives lengths in bytes, and UTF8 reserves four for each character: a
        // varchar(40) arrives as 160 and gets size 40. In other character sets the length is used
        // as it is.
        if (type == ftString || type == ftFixedChar)
            size = utf8 ? c.length / 4 : c.length;
        else if (type == ftBCD)
            size = -c.scale;
        // The definition's index follows the column order, and the refresh code relies on that by
        // using the index as the record slot.
        TFieldDef &def = defs.Add(name, type, size, false);
        // The origin, such as CLIENTE.NOME, stays empty for computed columns. The change checks,
        // trigger keys and re-reading use it to tell a real table column from an alias or an
        // expression.
        if (!c.relation.isEmpty() && !c.name.isEmpty())
            def.Origin = c.relation + QLatin1Char('.') + c.name;
        // The digits follow the integer that stores the number: 18 for 64 bits, 9 for 32 bits and
        // 4 for 16 bits. A numeric(15,2) held in 64 bits thus gets precision 18 and size 2.
        if (type == ftBCD)
            def.Precision = c.sqlType == FbSqlType::Int64 ? 18 : (c.sqlType == FbSqlType::Long ? 9 : 4);
    }
}

// Prepares, binds and executes the select from the start. InternalOpen and the recovery in
// FetchNextRow both run it through RunReconnecting, so it must work after a half-done run, which
// is why it closes a cursor still open.
void TCmDataSet::ExecuteSelect()
{
    Prepare();
    FbStatement &st = *select_;
    if (st.CursorOpen())
        st.Close();
    const TParams &params = Params();
    // Values are bound by name, as the parameter list and the statement may order them
    // differently. A parameter the statement does not have is skipped.
    for (int i = 0; i < params.Count(); ++i) {
        const int index = st.ParamIndex(params[i].Name());
        if (index >= 0)
            st.SetVariant(index, params[i].Value());
    }
    // Forgets a first row read by an earlier execution, which would otherwise be handed out as
    // part of this one.
    firstFetched_.reset();
    if (readWaitText_.isEmpty()) {
        st.Execute();
    } else {
        // Inside a step of the transaction's own, the worker's calls leave the connection's keeper
        // alone: a connection found dead is let go here, on the window thread, and the whole
        // select runs again from its preparation (RunReconnecting).
        FbTransaction &transaction = transaction_->Handle();
        // With a wait text, the execution and the first fetch both run off the window thread,
        // since the server may do much of its work only when the first row is asked for.
        transaction.RunStatement(
            [&] {
                bool first = false;
                // The worker writes only the local flag. The member is set after the call has
                // returned, so an execution that raises leaves firstFetched_ empty.
                RunReadOffWindowThread(readWaitText_, &Database()->Attachment(), [&st, &first] {
                    st.Execute();
                    first = st.Fetch();
                });
                firstFetched_ = first;
            },
            false);
    }
    // Set only after the execution has succeeded. A failed select leaves reading_ as it was and
    // does not start a new count of rows.
    rowsRead_ = 0;
    reading_ = true;
}

// Moves the select to its next row and counts it; false means there are no more rows. After the
// end, reading_ stays false, so further calls return without touching the server.
bool TCmDataSet::FetchNextRow()
{
    if (!reading_)
        return false;
    // The first row may have been fetched already by ExecuteSelect. The exchange empties the flag,
    // so that row is reported once and the next call fetches for real.
    if (const std::optional<bool> first = std::exchange(firstFetched_, std::nullopt)) {
        if (!*first) {
            reading_ = false;
            return false;
        }
        ++rowsRead_;
        return true;
    }
    FbStatement &st = *select_;
    // Work the transaction holds goes with the connection: then the error tells it.
    const bool heldWork = transaction_ && transaction_->HasChanges();
    try {
        if (st.CursorOpen()) {
            if (st.Fetch()) {
                ++rowsRead_;
                return true;
            }
            reading_ = false;
            return false;
        }
    } catch (const std::exception &error) {
        // Errors other than a lost connection go to the caller unchanged. So does a lost
        // connection while the transaction held changes, because reading on would hide that those
        // changes are gone.
        if (heldWork || !IsConnectionLostError(error))
            throw;
    }
    // The cursor went with its connection (the server dropped it) before the last row: the
    // select runs again on a new connection and reading goes on past the rows already read.
    const qint64 read = rowsRead_;
    RunReconnecting([this] { ExecuteSelect(); });
    while (rowsRead_ < read) {
        if (!st.Fetch()) {
            reading_ = false;
            return false;
        }
        ++rowsRead_;
    }
    if (!st.Fetch()) {
        reading_ = false;
        return false;
    }
    ++rowsRead_;
    return true;
}

bool TCmDataSet::FetchRecord(RecordValues &out)
{
    if (!FetchNextRow())
        return false;
    // Reads no more values than the record has room for, and only the server's columns. Slots past
    // columnCount_ are left as they were.
    select_->ReadRow(out.data(), std::min(columnCount_, int(out.size())));
    return true;
}

bool TCmDataSet::FetchNewRecord(RecordValues &out, int size)
{
    if (!FetchNextRow())
        return false;
    select_->ReadNewRecord(out, NewRecordPool(), size, columnCount_);
    return true;
}

void TCmDataSet::InternalClose()
{
    // Clearing both marks makes a later FetchNextRow answer false rather than hand out a first row
    // fetched ahead from the closed cursor.
    reading_ = false;
    firstFetched_.reset();
    if (select_->CursorOpen())
        select_->Close();
}

void TCmDataSet::DoBeforeClose()
{
    // The ID must be read before the inherited close, while the current record is still there.
    // GetCurrentID gives it back while the data set is closed.
    if (TField *id = FindField(QStringLiteral("ID"))) {
        lastID_ = id->AsInteger();
        closedID_ = lastID_;
    }
    TDataSet::DoBeforeClose();
}

// ---------------------------------------------------------------- editing

void TCmDataSet::DoBeforeInsert()
{
    // Noted before the insert begins, since afterwards the pending record itself could make the
    // data set look non-empty.
    insertIntoEmpty_ = IsEmpty();
    // A new record has no rows read: its rows are compared with nothing.
    for (TRecordRows *rows : recordRows_)
        rows->ForgetRead();
    TDataSet::DoBeforeInsert();
}

void TCmDataSet::DoAfterPost()
{
    // The noted key and the replacement base belong to one edit only. Left behind, they would make
    // the next save raise a generator or compare values for the wrong record.
    generatedKey_ = {};
    insertIntoEmpty_ = false;
    reloaded_ = false;
    reloadedBase_.clear();
    TDataSet::DoAfterPost();
}

void TCmDataSet::DoAfterEdit()
{
    // Each edit starts from the record's own old values. ContinueInsertAsEdit sets its base after
    // calling Edit for this reason, as a base set earlier would be lost here.
    reloaded_ = false;
    reloadedBase_.clear();
    TDataSet::DoAfterEdit();
}

void TCmDataSet::DoAfterCancel()
{
    generatedKey_ = {};
    reloaded_ = false;
    reloadedBase_.clear();
    // Cancelling an insert into an empty data set leaves no record behind: the family keeps
    // the pending record apart from the fetched ones, so only the flag is left to clear.
    insertIntoEmpty_ = false;
    TDataSet::DoAfterCancel();
}

// Takes the next number from the generator through a statement kept for reuse. A generator step is
// not undone by a rollback, so a number taken for an abandoned record leaves a gap.
qint64 TCmDataSet::NextGeneratorValue()
{
    // The generator's name is written into the SQL text, where a parameter cannot stand, so it is
    // checked to be a plain identifier first.
    CheckPlainIdentifier(generator_.Generator, QStringLiteral("gerador"));
    ActivateConnection();
    if (!generatorStatement_)
        generatorStatement_ = std::make_unique<FbStatement>();
    FbStatement &st = *generatorStatement_;
    const QString text = QStringLiteral("select gen_id(%1, %2) from RDB$DATABASE")
                             .arg(generator_.Generator)
                             .arg(generator_.IncrementBy);
    // Prepared again when the generator, the step or the transaction has changed, and otherwise
    // executed as it is.
    if (!st.Prepared() || st.Sql() != text || st.Transaction() != &transaction_->Handle())
        st.Prepare(&transaction_->Handle(), text);
    st.Execute();
    const bool got = st.Fetch();
    const qint64 value = got && !st.IsNull(0) ? st.AsInt64(0) : 0;
    st.Close();
    // No row, a null, zero and a negative value all end here as an error, so callers always
    // receive a positive number.
    if (value <= 0)
        DatabaseError(QStringLiteral("Não foi possível obter um novo código do gerador %1.").arg(generator_.Generator),
                      QStringLiteral("%1: generator %2 gave %3").arg(Name(), generator_.Generator).arg(value));
    return value;
}

// Fills the generator's field only when it is empty and tells whether it did. PostValues uses the
// answer to know that the number came from here and may be replaced if it is taken.
bool TCmDataSet::ApplyGenerator(RecordValues &values)
{
    TField *field = FindField(generator_.Field);
    if (!field)
        DatabaseError(QStringLiteral("Campo '%1' não encontrado").arg(generator_.Field));
    const int slot = SlotOf(field);
    // A value already present is kept, including zero, which is not null. A slot outside the
    // record also gives false, before a number is used up.
    if (slot < 0 || slot >= int(values.size()) || (values[size_t(slot)].isValid() && !values[size_t(slot)].isNull()))
        return false;
    values[size_t(slot)] = field->Coerce(NextGeneratorValue());
    return true;
}

void TCmDataSet::NoteGeneratedKey(const QString &field, const QString &generator)
{
    TOrvIBDatabase *db = Database();
    // The connection count is stored with the key, so RaiseGeneratorOverKey can tell at saving
    // time whether the database has reconnected since. Without a database it is 0.
    generatedKey_ = {field, generator, db ? db->Connections() : 0};
}

void TCmDataSet::InternalInitRecord(RecordValues &values)
{
    // Runs only for a generator set to number new records as they begin; one set for posting is
    // applied in PostValues.
    if (generator_.IsComplete() && generator_.ApplyEvent == gaeOnNewRecord) {
        ApplyGenerator(values);
        NoteGeneratedKey(generator_.Field, generator_.Generator);
    }
}

// Returns the action's statement prepared for this text, with its parameters tied to fields.
// BindAction must follow before each execution, as only the places of the values are kept here,
// not the values.
FbStatement &TCmDataSet::PrepareAction(Action &action, const QString &text)
{
    ActivateConnection();
    if (!action.statement)
        action.statement = std::make_unique<FbStatement>();
    FbStatement &st = *action.statement;
    // The statement's own text is usually the same string as the one prepared: no comparison.
    const bool sameText = action.preparedText.size() == text.size() &&
                          (action.preparedText.constData() == text.constData() || action.preparedText == text);
    // A new text or transaction needs a new preparation, and the old bindings go with it because
    // parameter indexes may differ.
    if (!st.Prepared() || !sameText || st.Transaction() != &transaction_->Handle()) {
        st.Prepare(&transaction_->Handle(), text);
        action.preparedText = text;
        action.bindings.clear();
        action.bindingsOpen = 0;
    }
    // Bindings hold for one opening, since InternalOpen rebuilds the field definitions. Within it
    // they are reused, so saving many records looks each name up once.
    if (action.bindingsOpen != openSerial_) {
        // Parameters name fields (new value), OLD_ fields (stored value), NEW_ fields, or the
        // data set's own parameters; anything else is bound null.
        action.bindings.clear();
        const QStringList names = st.ParamNames();
        // With a field ID, the parameter OLD_ID is bound to the slot of ID and reads the old
        // values, while NEW_ID and ID read the new ones. If no data field matches, the whole name
        // is kept for the data set's own parameters.
        for (int i = 0; i < names.size(); ++i) {
            Binding b{i, -1, false, QString()};
            QString rest;
            TField *f = nullptr;
            if (startsWithPrefix(names[i], "OLD_", rest) && (f = FindField(rest)) && f->FieldKind() == fkData) {
                b.old = true;
            } else if (startsWithPrefix(names[i], "NEW_", rest) && (f = FindField(rest)) && f->FieldKind() == fkData) {
            } else {
                f = FindField(names[i]);
                if (f && f->FieldKind() != fkData)
                    f = nullptr;
            }
            if (f)
                b.slot = SlotOf(f);
            else
                b.paramName = names[i];
            action.bindings.push_back(b);
        }
        action.bindingsOpen = openSerial_;
    }
    return st;
}

// Fills the parameters by the bindings of PrepareAction, which must have run for this action. A
// slot past the end of the record is bound null, so a short or empty record such as kNoValues is
// accepted.
void TCmDataSet::BindAction(Action &action, const RecordValues &values, const RecordValues &oldValues)
{
    FbStatement &st = *action.statement;
    for (const Binding &b : action.bindings) {
        if (b.slot >= 0) {
            const RecordValues &from = b.old ? oldValues : values;
            if (b.slot < int(from.size()))
                st.SetVariant(b.param, from[size_t(b.slot)]);
            else
                st.SetNull(b.param);
        } else if (const TParam *p = Params().FindParam(b.paramName)) {
            st.SetVariant(b.param, p->Value());
        } else {
            st.SetNull(b.param);
        }
    }
}

void TCmDataSet::ExecuteAction(Action &action, const QString &text, const RecordValues &values,
                               const RecordValues &oldValues)
{
    FbStatement &st = PrepareAction(action, text);
    BindAction(action, values, oldValues);
    st.Execute();
    // Closes only an open cursor. PostValues fetches the returned keys of an insert after this
    // method has come back.
    if (st.CursorOpen())
        st.Close();
}

// Lists the empty fields that identify the record and belong to the inserted table, so that the
// insert can return what a trigger puts there. The order of the list is the order of the returned
// columns.
QList<TCmDataSet::TTriggerKey> TCmDataSet::TriggerGivenKeys(const QString &insertText, const RecordValues &values)
{
    QList<TTriggerKey> keys;
    const QString table = PlainInsertTable(insertText);
    if (table.isEmpty())
        return keys;
    // Collects the names the record is later found by: ID, the OLD_ parameters of modify and
    // delete, the refresh parameters and the key fields of attached rows. Names that match no
    // field are dropped in the loop below.
    QStringList findBy{QStringLiteral("ID")};
    for (const QString &statement : {modifySQL_, deleteSQL_})
        for (const QString &param : SqlParamNames(statement))
            if (QString rest; startsWithPrefix(param, "OLD_", rest))
                findBy << rest;
    findBy << SqlParamNames(refreshSQL_);
    for (const TRecordRows *rows : recordRows_)
        findBy << rows->KeyField();
    // The origin must equal the table plus the field's own name, because that name is written into
    // the returning clause. A column read under an alias is therefore left out, as is a field
    // already listed.
    for (const QString &name : findBy) {
        TField *field = FindField(name);
        const TFieldDef *def = field && field->FieldKind() == fkData ? FieldDefs().Find(field->FieldName()) : nullptr;
        const int slot = field ? SlotOf(field) : -1;
        const bool taken = std::any_of(keys.cbegin(), keys.cend(), [field](const TTriggerKey &k) { return k.Field == field; });
        // Only a column of the inserted table left empty: the trigger's to give.
        if (def && slot >= 0 && slot < int(values.size()) && isNullValue(values[size_t(slot)]) &&
            def->Origin.compare(table + QLatin1Char('.') + field->FieldName(), Qt::CaseInsensitive) == 0 && !taken)
            keys << TTriggerKey{field, slot};
    }
    return keys;
}

// Saves through PostValues. An engine error that names columns is thrown again with the labels
// from ColumnLabel, and every other error passes unchanged.
void TCmDataSet::InternalPost(bool inserting, RecordValues &values, const RecordValues &oldValues)
{
    try {
        PostValues(inserting, values, oldValues);
    } catch (const EFbError &error) {
        if (!error.NamesColumns())
            throw;
        // The user is told of the fields by the names the window shows them by.
        throw error.NamingColumns(
            [this](const QString &table, const QString &column) { return ColumnLabel(table, column); });
    }
}

// Gives the display label of the field that shows a column, or an empty text when no field does.
QString TCmDataSet::ColumnLabel(const QString &table, const QString &column) const
{
    // A unique index names no table: its column is then this data set's.
    const QString origin = (table.isEmpty() ? tableName_ : table) + QLatin1Char('.') + column;
    for (TField *field : Fields()) {
        if (field->FieldKind() != fkData)
            continue;
        const QString shown = field->Origin();
        // Three cases: a field without an origin is matched as a column of tableName_; with no
        // table given, only the last part of the origin is compared; otherwise the whole origin
        // must match, such as CLIENTE.NOME.
        const bool shows = shown.isEmpty()
                               ? origin.compare(tableName_ + QLatin1Char('.') + field->FieldName(), Qt::CaseInsensitive) == 0
                           : table.isEmpty() ? shown.section(QLatin1Char('.'), -1).compare(column, Qt::CaseInsensitive) == 0
                                             : shown.compare(origin, Qt::CaseInsensitive) == 0;
        if (shows)
            return field->DisplayLabel();
    }
    return {};
}

// Writes one record by insert or modify, with its attached rows and log line, and updates values
// to what was stored. The body may run twice after a lost connection, so its savepoint and
// generator steps lie inside it.
void TCmDataSet::PostValues(bool inserting, RecordValues &values, const RecordValues &oldValues)
{
    const QString &text = inserting ? insertSQL_ : modifySQL_;
    if (cmStatementIsBlank(text))
        DatabaseError(inserting ? QStringLiteral("Não é possível incluir: o conjunto de dados não tem instrução de inclusão.")
                                : QStringLiteral("Não é possível alterar: o conjunto de dados não tem instrução de alteração."));
    renumbered_.reset();
    RunReconnecting([&] {
        // The record's rows and its log line go in the record's commit: a savepoint undoes the
        // record's write when either fails, and the key goes back to the one the record was
        // begun with.
        const bool withRows = !recordRows_.empty() || bool(writtenWithRecord_);
        // Copied before a key is generated. If the rows or the log line fail, the record gets back
        // the key it began with rather than one whose insert was undone.
        const RecordValues begun = withRows ? values : RecordValues();
        if (withRows)
            RunTransactionStatement(QStringLiteral("savepoint TARVIX_RECORD_ROWS"));
        try {
            if (inserting) {
                bool numberedAtPost = false;
                // Numbers the record just before the insert, and only if its key is still empty.
                // numberedAtPost then allows a taken number to be replaced.
                if (generator_.IsComplete() && generator_.ApplyEvent == gaeOnPostRecord)
                    numberedAtPost = ApplyGenerator(values);
                // Done before the insert as well, so that a reconnection since the record was
                // begun does not leave the generator below its key.
                RaiseGeneratorOverKey(values);
                // A key the table's trigger gives comes back with the insert: the record is
                // changed, deleted, re-read and given its rows by it afterwards.
                const QList<TTriggerKey> keys = TriggerGivenKeys(text, values);
                QString insertText = text;
                if (!keys.isEmpty()) {
                    QStringList columns;
                    for (const TTriggerKey &key : keys)
                        columns << key.Field->FieldName();
                    // An insert into CLIENTE with an empty ID becomes the same text followed by
                    // "returning ID", so the trigger's key comes back in the same call.
                    insertText = text.trimmed() + QStringLiteral(" returning ") + columns.join(QStringLiteral(", "));
                }
                InsertTakingFreeNumber(insertText, values, numberedAtPost);
                // Each returned column goes to the slot of the same position in keys. Taking the
                // values now lets SaveRecordRows and later edits find the record by its real key.
                if (!keys.isEmpty() && insert_.statement && insert_.statement->Fetch())
                    for (int c = 0; c < keys.size() && c < insert_.statement->ColumnCount(); ++c)
                        values[size_t(keys[c].Slot)] =
                            insert_.statement->IsNull(c) ? QVariant() : keys[c].Field->Coerce(insert_.statement->Value(c));
                // The insert itself may have been the one to find the connection dead and
                // connect again: the generator is kept above the number it saved as well.
                RaiseGeneratorOverKey(values);
            } else {
                // After ContinueInsertAsEdit the comparison starts from the base built there; in
                // an ordinary edit it starts from the record's old values.
                const RecordValues &base = reloaded_ ? reloadedBase_ : oldValues;
                if (const std::optional<TModifyStatement> &statement = ParsedModify()) {
                    PostChangedColumns(*statement, values, base);
                    // The columns the save left alone may hold another workstation's change: they
                    // go on as stored.
                    RecordValues stored;
                    // Read back with the new values as both sets, because the key may have been
                    // changed by this very save. Only fields the modify statement assigns take the
                    // stored value; a record not found leaves values alone.
                    if (ReadStoredRecord(values, values, stored))
                        for (const TModifyAssignment &a : statement->Assignments) {
                            const TField *field = AssignedField(a);
                            const int slot = field ? SlotOf(field) : -1;
                            if (slot >= 0 && slot < int(values.size()) && slot < int(stored.size()))
                                values[size_t(slot)] = stored[size_t(slot)];
                        }
                } else
                    ExecuteAction(modify_, text, values, base);
            }
            if (withRows) {
                SaveRecordRows(values, inserting);
                if (writtenWithRecord_)
                    writtenWithRecord_(transaction_);
                // The word "only" releases this savepoint and no later one. The record's work
                // stays in the transaction and is not committed here.
                RunTransactionStatement(QStringLiteral("release savepoint TARVIX_RECORD_ROWS only"));
            }
        } catch (...) {
            if (withRows) {
                // A rollback to the savepoint makes sense only while the transaction still runs.
                // After a lost connection the savepoint has gone with it.
                if (transaction_ && transaction_->InTransaction() && !transaction_->Died()) {
                    try {
                        RunTransactionStatement(QStringLiteral("rollback to savepoint TARVIX_RECORD_ROWS"));
                    } catch (const std::exception &) {
                        // The first failure is the one to tell.
                    }
                }
                // Restored before the error goes on, so a second run by RunReconnecting, or a new
                // attempt by the user, starts from the record as it was.
                values = begun;
                renumbered_.reset();
            }
            throw;
        }
    });
    // Comes after the write and outside the retried part, so a failed refresh does not write the
    // record again.
    if (forcedRefresh_ && !refreshSQL_.trimmed().isEmpty())
        RefreshValues(values);
}

void TCmDataSet::AddRecordRows(TRecordRows *rows)
{
    // Null and repeated pointers are ignored. The rows are not owned: whoever frees them must call
    // RemoveRecordRows first, as inserts and saves go through this list.
    if (rows && std::find(recordRows_.begin(), recordRows_.end(), rows) == recordRows_.end())
        recordRows_.push_back(rows);
}

void TCmDataSet::RemoveRecordRows(TRecordRows *rows)
{
    recordRows_.erase(std::remove(recordRows_.begin(), recordRows_.end(), rows), recordRows_.end());
}

// Hands each set of rows the record's key from the saved values. It must run after the insert,
// when a generated, replaced or trigger-given key is already in its slot.
void TCmDataSet::SaveRecordRows(const RecordValues &values, bool inserted)
{
    for (TRecordRows *rows : recordRows_) {
        TField *key = FindField(rows->KeyField());
        const int slot = key ? SlotOf(key) : -1;
        if (slot < 0 || slot >= int(values.size()))
            DatabaseError(QStringLiteral("Campo '%1' não encontrado").arg(rows->KeyField()));
        rows->SaveRows(transaction_, values[size_t(slot)], inserted);
    }
}

// Runs a one-off text, such as a savepoint command, in the data set's transaction. The statement
// is local and released on return.
void TCmDataSet::RunTransactionStatement(const QString &text)
{
    ActivateConnection();
    FbStatement st(&transaction_->Handle());
    st.Prepare(&transaction_->Handle(), text);
    st.Execute();
}

// Keeps the generator from falling behind a key handed out before a reconnection. It does nothing
// for a record without a noted key.
void TCmDataSet::RaiseGeneratorOverKey(const RecordValues &values)
{
    if (generatedKey_.Field.isEmpty())
        return;
    ActivateConnection();
    // The same count means no reconnection. A key noted under connection 1 and saved under
    // connection 2 goes on to the check below.
    if (Database()->Connections() == generatedKey_.Connection)
        return;
    TField *field = FindField(generatedKey_.Field);
    const int slot = field ? SlotOf(field) : -1;
    if (slot < 0 || slot >= int(values.size()) || values[size_t(slot)].isNull())
        return;
    bool number = false;
    const qint64 key = values[size_t(slot)].toLongLong(&number);
    // With a noted key of 57, the generator is raised to 57. A key that does not read as a whole
    // number is left alone.
    if (number)
        RaiseGeneratorTo(transaction_, generatedKey_.Generator, key);
}

namespace {

// A few tries: each one follows another workstation that saved a number meanwhile.
constexpr int kFreeNumberTries = 5;

// Whether the engine refused `value` as the whole of a key on `field`'s column.
bool NumberTaken(const EFbError &error, const TField *field, const QVariant &value)
{
    if (!error.IsKeyTakenElsewhere() || !field || value.isNull())
        return false;
    // The refused key must have one column, this field, and hold this very value. A duplicate in
    // another unique index, or in a key of several columns, is not solved by a new number.
    const TDuplicateKey &key = error.DuplicateKey();
    return key.Columns.size() == 1 && !key.Table.isEmpty() &&
           key.Columns.first().first.compare(field->FieldName(), Qt::CaseInsensitive) == 0 &&
           key.Columns.first().second == value.toString();
}

} // namespace

// Runs the insert and, when the engine says that the generated key is already taken, puts a free
// number in its place and tries again. Any other error goes straight to the caller.
void TCmDataSet::InsertTakingFreeNumber(const QString &text, RecordValues &values, bool numberedAtPost)
{
    // The field comes from the key noted when the record was begun, or else from the one just
    // numbered at posting. With neither, the slot stays -1 and the first failure is thrown.
    const bool noted = !generatedKey_.Field.isEmpty();
    const QString fieldName = noted ? generatedKey_.Field : numberedAtPost ? generator_.Field : QString();
    const QString generator = noted ? generatedKey_.Generator : generator_.Generator;
    TField *field = fieldName.isEmpty() ? nullptr : FindField(fieldName);
    const int slot = field ? SlotOf(field) : -1;
    for (int tried = 1;; ++tried) {
        try {
            ExecuteAction(insert_, text, values, kNoValues);
            return;
        } catch (const EFbError &error) {
            // The fifth failure is thrown, so at most five inserts run and four new numbers are
            // taken.
            if (slot < 0 || slot >= int(values.size()) || tried >= kFreeNumberTries ||
                !NumberTaken(error, field, values[size_t(slot)]))
                throw;
            const qint64 was = values[size_t(slot)].toLongLong();
            const TDuplicateKey &key = error.DuplicateKey();
            values[size_t(slot)] =
                field->Coerce(NextFreeNumber(transaction_, generator, key.Table, key.Columns.first().first));
            // Keeps the first number and the latest one: if 57 and 58 are taken and 59 is free,
            // this ends as 57 and 59. It is noted only for a key given when the record was begun,
            // not for one taken at posting.
            if (noted)
                renumbered_ = {renumbered_ ? renumbered_->first : was, values[size_t(slot)].toLongLong()};
        }
    }
}

// A plain delete is run with a check that the record is unchanged; any other statement runs as
// written. deletedNothing_ tells afterwards that no record was removed.
void TCmDataSet::InternalDelete(const RecordValues &values)
{
    if (deleteSQL_.trimmed().isEmpty())
        DatabaseError(QStringLiteral("Não é possível excluir: o conjunto de dados não tem instrução de exclusão."));
    deletedNothing_ = false;
    RunReconnecting([&] {
        const std::optional<TDeleteStatement> statement = ParseDeleteStatement(deleteSQL_);
        if (statement) {
            deletedNothing_ = !DeleteUnchanged(*statement, values);
        } else {
            ExecuteAction(delete_, deleteSQL_, values, values);
            // The affected rows are looked at only for a real delete. A statement of another type,
            // such as a procedure call, leaves the flag false.
            deletedNothing_ = delete_.statement->StatementType() == FbStatementType::Delete &&
                              delete_.statement->RowsAffected() == 0;
        }
    });
}

// Deletes the record only if its columns still hold the values read. Returns false when it is
// already gone, and raises ERecordChanged when another transaction has altered it.
bool TCmDataSet::DeleteUnchanged(const TDeleteStatement &statement, const RecordValues &values)
{
    const auto valueAt = [](const RecordValues &record, int slot) {
        return slot >= 0 && slot < int(record.size()) ? record[size_t(slot)] : QVariant();
    };
    // A modify statement without assignments, made only so that UnchangedCondition can be shared
    // with the saving code, which reads just the table from it.
    const TModifyStatement table{statement.Table, {}, statement.Where};
    QStringList checks;
    QList<int> checkedSlots;
    for (TField *field : Fields()) {
        // Computed fields have no stored column to compare, and ftBlob fields are left out of the
        // check.
        if (field->FieldKind() != fkData || field->DataType() == ftBlob)
            continue;
        const TFieldDef *def = FieldDefs().Find(field->FieldName());
        const QString prefix = statement.Table + QLatin1Char('.');
        if (!def || !def->Origin.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const TModifyAssignment column{def->Origin.mid(prefix.size()), QString()};
        if (!IsPlainIdentifier(column.Column))
            continue;
        const QString check = UnchangedCondition(table, column, field);
        if (!check.isEmpty()) {
            checks << check;
            checkedSlots << SlotOf(field);
        }
    }
    const auto run = [&](const QStringList &conditions) {
        FbStatement &st = PrepareAction(deleteChecked_, statement.Text(conditions));
        BindAction(deleteChecked_, values, values);
        st.Execute();
        if (st.CursorOpen())
            st.Close();
        return st.RowsAffected();
    };
    // Any removed row means success. With no checks, zero rows already means that the record was
    // not found, so nothing is left to find out.
    if (const qint64 removed = run(checks); removed != 0 || checks.isEmpty())
        return removed != 0;
    RecordValues stored;
    if (!ReadStoredRecord(values, values, stored))
        return false; // gone already: another workstation deleted it
    // Zero rows with the record still there means some comparison missed. A difference in a
    // checked column is another workstation's change, and the delete is refused.
    for (int slot : checkedSlots)
        if (!sameStoredValue(valueAt(stored, slot), valueAt(values, slot)))
            throw ERecordChanged(RecordDeleteRefusedMessage(),
                                 QStringLiteral("%1: record changed by another transaction since it was read; not "
                                                "deleted")
                                     .arg(Name()));
    // Every column still reads as it did (a finer fraction the program cannot see): deleted
    // without the comparison.
    return run({}) != 0;
}

// Passes the operation on with the current database and transaction. The operation must be able to
// run again from its beginning, taking its statements anew through Prepare or PrepareAction.
void TCmDataSet::RunReconnecting(const std::function<void()> &operation)
{
    RunReconnectingOnce(Database(), transaction_, operation);
}

// ---------------------------------------------------------------- saving changed columns

const std::optional<TModifyStatement> &TCmDataSet::ParsedModify()
{
    // The parsed form is kept with the text it came from and rebuilt when either says it is out of
    // date. An empty result is remembered too, so a statement that is not plain is not parsed at
    // every save.
    if (!modifyParsed_ || parsedModifyText_ != modifySQL_) {
        parsedModify_ = ParseModifyStatement(modifySQL_);
        parsedModifyText_ = modifySQL_;
        modifyParsed_ = true;
    }
    return parsedModify_;
}

// Gives the field behind an assignment of the form NOME = :NOME or NOME = :NEW_NOME. Anything
// else, such as TOTAL = :A + :B or a parameter of another name, gives nullptr and is treated as an
// expression.
TField *TCmDataSet::AssignedField(const TModifyAssignment &assignment) const
{
    const QString &e = assignment.Expression;
    if (!e.startsWith(QLatin1Char(':')))
        return nullptr;
    QString name = e.mid(1);
    QString rest;
    if (startsWithPrefix(name, "NEW_", rest))
        name = rest;
    // The plain identifier test rejects a longer expression that merely starts with a colon.
    if (name.compare(assignment.Column, Qt::CaseInsensitive) != 0 || !IsPlainIdentifier(name))
        return nullptr;
    TField *field = FindField(name);
    return field && field->FieldKind() == fkData ? field : nullptr;
}

// Builds the condition that a column still holds the value read, or an empty text when the field
// does not come straight from that column and so cannot be compared.
QString TCmDataSet::UnchangedCondition(const TModifyStatement &statement, const TModifyAssignment &assignment,
                                       TField *field)
{
    const TFieldDef *def = FieldDefs().Find(field->FieldName());
    if (!def || def->Origin.compare(statement.Table + QLatin1Char('.') + assignment.Column, Qt::CaseInsensitive) != 0)
        return {};
    const QString column = assignment.Column;
    const QString old = QStringLiteral(":OLD_") + field->FieldName();
    if (field->DataType() == ftDateTime) {
        // A time of day is read to the millisecond; the database keeps tenths of one.
        const QString at = QStringLiteral("cast(%1 as timestamp)").arg(old);
        // A stored 10:00:00.1234 is read as 10:00:00.123 and still matches, as it lies between
        // .122 and .124. The first part covers null, for which the range test is never true.
        return QStringLiteral("(%1 is not distinct from %2 or %1 between dateadd(-1 millisecond to %3) and "
                              "dateadd(1 millisecond to %3))")
            .arg(column, old, at);
    }
    // Unlike "=", this is true when both sides are null, so an empty column that stayed empty
    // counts as unchanged.
    return QStringLiteral("%1 is not distinct from %2").arg(column, old);
}

// Writes only the columns whose value differs from base, on condition that those columns still
// hold base in the database. Two workstations can thus save different columns of one record
// without undoing each other.
void TCmDataSet::PostChangedColumns(const TModifyStatement &statement, RecordValues &values, const RecordValues &base)
{
    const auto valueAt = [](const RecordValues &record, int slot) {
        return slot >= 0 && slot < int(record.size()) ? record[size_t(slot)] : QVariant();
    };
    QList<TModifyAssignment> sets;
    QStringList checks;
    QList<int> checkedSlots;
    for (const TModifyAssignment &a : statement.Assignments) {
        TField *field = AssignedField(a);
        // An assignment that is not simply its own field cannot be judged as changed or not, so it
        // is always written and never checked.
        if (!field) {
            sets << a;
            continue;
        }
        const int slot = SlotOf(field);
        // If only NOME changed, the statement sets NOME alone and checks NOME alone. A change made
        // elsewhere to another column does not block this save.
        if (sameStoredValue(valueAt(values, slot), valueAt(base, slot)))
            continue;
        sets << a;
        const QString check = UnchangedCondition(statement, a, field);
        if (!check.isEmpty()) {
            checks << check;
            checkedSlots << slot;
        }
    }
    if (sets.isEmpty())
        return; // nothing changed: nothing to write
    const auto run = [&](const QStringList &conditions) {
        // The text depends on which columns changed, so PrepareAction prepares again when the next
        // save touches another set of columns.
        FbStatement &st = PrepareAction(modifyChanged_, statement.Text(sets, conditions));
        BindAction(modifyChanged_, values, base);
        st.Execute();
        if (st.CursorOpen())
            st.Close();
        return st.RowsAffected();
    };
    if (run(checks) != 0 || checks.isEmpty())
        return;
    RecordValues stored;
    if (!ReadStoredRecord(values, base, stored))
        DatabaseError(QStringLiteral("Registro não encontrado: pode ter sido excluído por outro usuário."));
    bool changedElsewhere = false;
    // Only the columns being written are compared. The stored record may differ from base
    // elsewhere without stopping the save.
    for (int slot : checkedSlots)
        changedElsewhere = changedElsewhere || !sameStoredValue(valueAt(stored, slot), valueAt(base, slot));
    if (changedElsewhere)
        throw ERecordChanged(RecordChangedMessage(),
                             QStringLiteral("%1: record changed by another transaction since it was read").arg(Name()));
    // Every column still reads as it did: the comparison missed on a difference the program
    // cannot see (a finer fraction of a number or time). Written without it.
    run({});
}

// Runs the refresh statement and copies its columns into out by alias. Columns it does not return
// keep what out held, and false means that no row was found.
bool TCmDataSet::ReadThroughRefresh(const RecordValues &values, const RecordValues &base, RecordValues &out)
{
    QString text = refreshSQL_;
    if (NeedsCountRewrite(text))
        text = RewriteCount(text);
    FbStatement &st = PrepareAction(refresh_, text);
    BindAction(refresh_, values, base);
    // Binding and execution finish before out is written, which lets RefreshValues pass one record
    // as all three arguments.
    st.Execute();
    const bool got = st.Fetch();
    if (got) {
        const TFieldDefs &defs = FieldDefs();
        for (int c = 0; c < st.ColumnCount(); ++c) {
            const int slot = defs.IndexOf(st.ColumnAlias(c));
            if (slot >= 0 && slot < int(out.size()))
                out[size_t(slot)] = st.Value(c);
        }
    }
    st.Close();
    return got;
}

// Reads the record as the database holds it now, by the refresh statement or else by a select
// built from the modify or delete statement. It returns false when the record is not there and
// raises when the data set has no way to read it.
bool TCmDataSet::ReadStoredRecord(const RecordValues &values, const RecordValues &base, RecordValues &out)
{
    // Starts from base, so fields that the reading does not cover, such as columns of joined
    // tables, keep their values and do not look changed.
    out = base;
    if (!refreshSQL_.trimmed().isEmpty())
        return ReadThroughRefresh(values, base, out);
    // Without a refresh statement the record is read from the table its plain modify (or
    // delete) statement writes, by that statement's own key.
    std::optional<TModifyStatement> statement = ParsedModify();
    if (!statement)
        if (const std::optional<TDeleteStatement> deletion = ParseDeleteStatement(deleteSQL_))
            statement = TModifyStatement{deletion->Table, {}, deletion->Where};
    if (!statement)
        DatabaseError(QStringLiteral("Não é possível recarregar o registro: o conjunto de dados não sabe lê-lo."),
                      QStringLiteral("%1: no refresh statement and no plain modify statement").arg(Name()));
    // The columns of the modify statement's table that the select reads as they are.
    QStringList columns;
    QList<int> columnSlots;
    const TFieldDefs &defs = FieldDefs();
    const QString prefix = statement->Table + QLatin1Char('.');
    // Takes the columns whose origin lies in the written table. For table CLIENTE, the origin
    // CLIENTE.NOME gives the column NOME, while CIDADE.NOME from a join is passed over.
    for (int i = 0; i < defs.Count(); ++i) {
        const QString &origin = defs[i].Origin;
        if (!origin.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString column = origin.mid(prefix.size());
        if (!IsPlainIdentifier(column))
            continue;
        columns << column;
        columnSlots << i;
    }
    if (columns.isEmpty())
        DatabaseError(QStringLiteral("Não é possível recarregar o registro: o conjunto de dados não sabe lê-lo."),
                      QStringLiteral("%1: no column of %2 in the select").arg(Name(), statement->Table));
    // The key condition is the statement's own, so parameters such as OLD_ID are bound from base
    // by the same rules as in a save.
    const QString text = QStringLiteral("select %1 from %2 where (%3)")
                             .arg(columns.join(QStringLiteral(", ")), statement->Table, statement->Where);
    FbStatement &st = PrepareAction(reread_, text);
    BindAction(reread_, values, base);
    st.Execute();
    const bool got = st.Fetch();
    if (got)
        for (int c = 0; c < columns.size(); ++c)
            if (columnSlots[c] < int(out.size()))
                out[size_t(columnSlots[c])] = st.Value(c);
    st.Close();
    return got;
}

// Brings in what another workstation saved during an edit and keeps the fields that only this user
// changed. It compares three records slot by slot: the edit, the values it started from and the
// stored ones.
void TCmDataSet::ReloadRecord()
{
    CheckActive();
    if (State() != dsEdit)
        DatabaseError(QStringLiteral("O registro só pode ser recarregado durante a alteração."));
    UpdateRecord();
    // The edit and the values it started from, slot by slot.
    RecordValues edit, base;
    for (TField *field : Fields()) {
        if (field->FieldKind() != fkData)
            continue;
        const int slot = SlotOf(field);
        if (slot < 0)
            continue;
        if (int(edit.size()) <= slot) {
            edit.resize(size_t(slot) + 1);
            base.resize(size_t(slot) + 1);
        }
        edit[size_t(slot)] = field->Value();
        // After ContinueInsertAsEdit the starting values are in reloadedBase_, not in the fields'
        // old values.
        base[size_t(slot)] = reloaded_ && slot < int(reloadedBase_.size()) ? reloadedBase_[size_t(slot)] : field->OldValue();
    }
    RecordValues stored;
    bool got = false;
    RunReconnecting([&] { got = ReadStoredRecord(edit, base, stored); });
    if (!got)
        DatabaseError(QStringLiteral("Registro não encontrado: pode ter sido excluído por outro usuário."));
    for (TField *field : Fields()) {
        if (field->FieldKind() != fkData)
            continue;
        const int slot = SlotOf(field);
        if (slot < 0 || slot >= int(stored.size()))
            continue;
        // Starting from 10: edit 15 and stored 10 keeps 15; edit 10 and stored 12 gives 12; edit
        // 15 and stored 12 also gives 12, since a change made elsewhere wins.
        const bool mine = !sameStoredValue(edit[size_t(slot)], base[size_t(slot)]);
        const bool theirs = !sameStoredValue(stored[size_t(slot)], base[size_t(slot)]);
        if (theirs || !mine) {
            if (!sameStoredValue(field->Value(), stored[size_t(slot)]))
                field->SetValue(stored[size_t(slot)]);
        }
    }
    // The edit now starts from what is stored: the next save, the checks of what the user
    // changed and the user log compare with it, so the other workstation's values are nobody's
    // change here.
    for (TField *field : Fields()) {
        const int slot = field->FieldKind() == fkData ? SlotOf(field) : -1;
        if (slot >= 0 && slot < int(stored.size()))
            SetOldFieldValue(slot, stored[size_t(slot)]);
    }
    // Must come after the loops: the old values now hold the stored record, so the separate base
    // is no longer needed, and kept it would make the next save compare with outdated values.
    reloadedBase_.clear();
    reloaded_ = false;
}

// Turns an insert into an edit of the stored record that has the same key, carrying over the
// fields the user filled in. It raises if that record is not found after reopening.
void TCmDataSet::ContinueInsertAsEdit(const QString &keyField)
{
    CheckActive();
    if (State() != dsInsert)
        DatabaseError(QStringLiteral("O registro só pode continuar como alteração durante a inclusão."));
    UpdateRecord();
    // Gathered before Cancel, which discards the pending record. The key is taken here for the
    // same reason.
    QList<QPair<QString, QVariant>> typed;
    for (TField *field : Fields())
        if (field->FieldKind() == fkData && !field->IsNull())
            typed.append({field->FieldName(), field->Value()});
    const QVariant key = FieldByName(keyField)->Value();
    Cancel();
    // Closing and opening runs the select again, so that the stored record is among the rows for
    // Locate.
    Close();
    Open();
    if (!Locate(keyField, key))
        DatabaseError(QStringLiteral("Registro não encontrado: pode ter sido excluído por outro usuário."));
    Edit();
    // The user started from an empty record with the same key: each field the user filled in
    // counts as changed from empty, the others as what is stored.
    RecordValues base;
    for (TField *field : Fields()) {
        if (field->FieldKind() != fkData)
            continue;
        const int slot = SlotOf(field);
        if (slot < 0)
            continue;
        if (int(base.size()) <= slot)
            base.resize(size_t(slot) + 1);
        bool filled = false;
        for (const auto &entry : typed)
            filled = filled || entry.first == field->FieldName();
        // Fields left empty by the user, and the key, start from the stored value and count as
        // unchanged. Filled fields keep an empty base, so if the database already holds something
        // in such a column, the save is refused as changed elsewhere.
        if (!filled || field->FieldName().compare(keyField, Qt::CaseInsensitive) == 0)
            base[size_t(slot)] = field->Value();
    }
    for (const auto &[name, value] : typed)
        FieldByName(name)->SetValue(value);
    // Set after Edit, because DoAfterEdit clears both members. From here PostValues and
    // ReloadRecord compare with this base.
    reloadedBase_ = std::move(base);
    reloaded_ = true;
}

void TCmDataSet::RefreshValues(RecordValues &values)
{
    // The same record gives the key and takes the result, so only the columns of the refresh
    // statement are replaced.
    if (!ReadThroughRefresh(values, values, values))
        DatabaseError(QStringLiteral("Registro não encontrado: pode ter sido excluído por outro usuário."));
}

void TCmDataSet::InternalRefreshRecord(RecordValues &values)
{
    if (!CanReadStoredRecord())
        return; // a data set that only reads has nothing to read the record by
    RecordValues stored;
    bool got = false;
    // Read into a separate record, so that values stays whole if the reading fails or finds
    // nothing.
    RunReconnecting([&] { got = ReadStoredRecord(values, values, stored); });
    if (!got)
        DatabaseError(QStringLiteral("Registro não encontrado: pode ter sido excluído por outro usuário."));
    values = std::move(stored);
}

bool TCmDataSet::CanReadStoredRecord()
{
    // Mirrors the sources ReadStoredRecord tries, in the same order. A new way of reading added
    // there must be added here too, or InternalRefreshRecord would return without using it.
    return !refreshSQL_.trimmed().isEmpty() || ParsedModify() || ParseDeleteStatement(deleteSQL_);
}

} // namespace tarvix
