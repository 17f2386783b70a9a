/*
 * Runs one SQL text in a transaction through the FbStatement it owns and hands out the columns of
 * the current row as light views. An execution closes the old cursor, prepares if needed, matches
 * the parameters to the text, binds them by name, executes and fetches. The text is compared with
 * two remembered copies, one for the parsed parameters and one for the prepared statement, so
 * lines edited through SQL() are noticed at the next use.
 */
#include "framework/data/cm_ibsql.h"

#include "framework/data/orv_ib_database.h"
#include "framework/data/reconnect_once.h"
#include "framework/data/sql_values.h"
#include "framework/data/sql_text.h"
#include "platform/core/exceptions.h"
#include "platform/fb/fb_statement.h"

namespace tarvix {

// ---------------------------------------------------------------- columns

QString TCmIBSQLField::Name() const
{
    return st_->ColumnAlias(index_);
}

bool TCmIBSQLField::IsNull() const
{
    // hasRow_ is a copy taken when the view was made. Testing it first means the statement is not
    // asked for a value when there was no row; the value readers below come through here for their
    // empty results.
    return !hasRow_ || st_->IsNull(index_);
}

QVariant TCmIBSQLField::AsVariant() const
{
    return IsNull() ? QVariant() : st_->Value(index_);
}

QString TCmIBSQLField::AsString() const
{
    return IsNull() ? QString() : st_->AsString(index_);
}

int TCmIBSQLField::AsInteger() const
{
    // Narrows the 64-bit reading, so a column that can pass 2147483647 has to be read with
    // AsInt64.
    return int(AsInt64());
}

qint64 TCmIBSQLField::AsInt64() const
{
    return IsNull() ? 0 : st_->AsInt64(index_);
}

Currency TCmIBSQLField::AsCurrency() const
{
    return IsNull() ? Currency() : st_->AsCurrency(index_);
}

double TCmIBSQLField::AsDouble() const
{
    return IsNull() ? 0.0 : st_->AsDouble(index_);
}

QDate TCmIBSQLField::AsDate() const
{
    return IsNull() ? QDate() : st_->AsDate(index_);
}

QDateTime TCmIBSQLField::AsDateTime() const
{
    return IsNull() ? QDateTime() : st_->AsDateTime(index_);
}

bool TCmIBSQLField::AsBoolean() const
{
    return !IsNull() && st_->AsBool(index_);
}

// ---------------------------------------------------------------- statement

TCmIBSQL::TCmIBSQL(QObject *owner) : TComponent(owner), st_(std::make_unique<FbStatement>()) {}

TCmIBSQL::~TCmIBSQL()
{
    // The QPointer is null when the transaction was destroyed first. Otherwise the transaction
    // must drop this client, or it would keep a pointer to a destroyed object.
    if (transaction_)
        transaction_->RemoveClient(this);
}

TOrvIBDatabase *TCmIBSQL::Database() const
{
    if (database_)
        return database_;
    return transaction_ ? transaction_->DefaultDatabase() : nullptr;
}

void TCmIBSQL::SetDatabase(TOrvIBDatabase *database)
{
    if (database == database_)
        return;
    Close();
    database_ = database;
}

void TCmIBSQL::SetTransaction(TOrvIBTransaction *transaction)
{
    if (transaction == transaction_)
        return;
    // Closed while the statement still belongs to the old transaction; only then are the client
    // registration and the handle moved to the new one.
    Close();
    if (transaction_)
        transaction_->RemoveClient(this);
    transaction_ = transaction;
    if (transaction)
        transaction->AddClient(this);
    st_->SetTransaction(transaction ? &transaction->Handle() : nullptr);
}

void TCmIBSQL::SetSQL(const QString &text)
{
    Close();
    sql_ = text.split(QLatin1Char('\n'));
}

void TCmIBSQL::SyncParams()
{
    // Parses again only when the text differs from the last one parsed. Going from ":A, :B" to
    // ":B, :C" keeps the type and value of B, drops A and adds C with an unknown type.
    const QString text = SQLText();
    if (text == parsedText_)
        return;
    parsedText_ = text;
    const QStringList names = paramCheck_ ? SqlParamNames(text) : QStringList();
    TParams fresh;
    for (const QString &n : names) {
        TParam &p = fresh.CreateParam(ftUnknown, n);
        if (const TParam *old = params_.FindParam(n)) {
            p.SetDataType(old->DataType());
            p.SetValue(old->Value());
        }
    }
    params_.Clear();
    for (int i = 0; i < fresh.Count(); ++i) {
        TParam &p = params_.CreateParam(fresh[i].DataType(), fresh[i].Name());
        p.SetValue(fresh[i].Value());
    }
}

TParams &TCmIBSQL::Params()
{
    SyncParams();
    return params_;
}

TParam &TCmIBSQL::ParamByName(const QString &name)
{
    SyncParams();
    return params_.ParamByName(name);
}

FbStatement &TCmIBSQL::Statement()
{
    return *st_;
}

bool TCmIBSQL::Prepared() const
{
    return st_->Prepared() && preparedText_ == SQLText();
}

void TCmIBSQL::EnsurePrepared()
{
    if (!transaction_)
        throw EDatabaseError(QStringLiteral("Instrução sem transação."),
                             QStringLiteral("%1: transação não atribuída").arg(Name()));
    TOrvIBDatabase *db = Database();
    if (!db)
        throw EDatabaseError(QStringLiteral("Instrução sem banco de dados."),
                             QStringLiteral("%1: banco de dados não atribuído").arg(Name()));
    if (db->Lost())
        db->Open(); // the server dropped the connection earlier: connect again
    db->CheckActive();
    if (!transaction_->DefaultDatabase())
        transaction_->SetDefaultDatabase(db);
    // Comes before the Prepared() test because a statement kept from an earlier run still needs an
    // active transaction to execute in.
    if (!transaction_->InTransaction())
        transaction_->StartTransaction();
    if (Prepared())
        return;
    const QString text = SQLText();
    if (text.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Instrução SQL vazia."),
                             QStringLiteral("%1: comando SQL vazio").arg(Name()));
    st_->SetParamCheck(paramCheck_);
    st_->Prepare(&transaction_->Handle(), text);
    // Remembered only once Prepare has returned, so a new text whose prepare raises does not count
    // as prepared.
    preparedText_ = text;
}

void TCmIBSQL::Prepare()
{
    // A prepare is the first call to the server after a restart as often as an execution is.
    RunReconnectingOnce(Database(), transaction_, [this] { EnsurePrepared(); });
}

void TCmIBSQL::Unprepare()
{
    Close();
    st_->Unprepare();
    preparedText_.clear();
}

void TCmIBSQL::ExecQuery()
{
    // The first statement after the server restarted finds the old connection dead: it
    // connects again and runs once more, as a data set's save does.
    RunReconnectingOnce(Database(), transaction_, [this] { RunQuery(); });
}

void TCmIBSQL::RunQuery()
{
    // The whole sequence from here is what a reconnection repeats, so it closes, prepares and
    // binds afresh and relies on nothing left by the failed try.
    Close();
    EnsurePrepared();
    SyncParams();
    if (paramCheck_) {
        for (int i = 0; i < params_.Count(); ++i) {
            const int index = st_->ParamIndex(params_[i].Name());
            // A parameter the prepared statement does not know has a negative index and is passed
            // over.
            if (index >= 0)
                st_->SetVariant(index, params_[i].Value());
        }
    }
    st_->Execute();
    recordCount_ = 0;
    hasRow_ = false;
    // Stands for statements that give no rows; those that can give some clear it below.
    eof_ = true;
    bof_ = true;
    const FbStatementType type = st_->StatementType();
    // A procedure with output columns is fetched like a select, which makes its outputs readable
    // by name.
    const bool hasRows = type == FbStatementType::Select || type == FbStatementType::SelectForUpdate ||
                         (type == FbStatementType::ExecProcedure && st_->ColumnCount() > 0);
    if (hasRows) {
        eof_ = false;
        // With goToFirst_ off no row is current yet and Eof is false even for an empty result,
        // until the caller's first Next.
        if (goToFirst_)
            Next();
    }
}

void TCmIBSQL::Next()
{
    if (eof_)
        return;
    hasRow_ = st_->Fetch();
    if (hasRow_) {
        // Counts the rows fetched so far, not the size of the result. With two rows, Bof is true
        // at count 1 and false at count 2; the third call sets Eof and leaves the count at 2.
        ++recordCount_;
        bof_ = recordCount_ == 1;
    } else {
        eof_ = true;
    }
}

bool TCmIBSQL::Open() const
{
    return st_->CursorOpen() || hasRow_;
}

void TCmIBSQL::Close()
{
    hasRow_ = false;
    eof_ = true;
    bof_ = true;
    if (st_->CursorOpen())
        st_->Close();
}

qint64 TCmIBSQL::RowsAffected() const
{
    return st_->RowsAffected();
}

int TCmIBSQL::FieldCount() const
{
    return st_->Prepared() ? st_->ColumnCount() : 0;
}

int TCmIBSQL::FieldIndex(const QString &name) const
{
    return st_->Prepared() ? st_->ColumnIndex(name) : -1;
}

TCmIBSQLField TCmIBSQL::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError(QStringLiteral("Coluna %1 fora dos limites.").arg(index));
    // The view borrows the statement's pointer, so it must not outlive this component.
    return TCmIBSQLField(st_.get(), index, hasRow_);
}

TCmIBSQLField TCmIBSQL::FieldByName(const QString &name) const
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw EDatabaseError(QStringLiteral("Campo '%1' não encontrado").arg(name),
                             QStringLiteral("%1: Campo '%2' não encontrado").arg(Name(), name));
    return TCmIBSQLField(st_.get(), index, hasRow_);
}

void TCmIBSQL::ExecuteProcedure(const QString &name, const QVariantList &values)
{
    // The name is joined into the text, where it cannot be bound like a value, hence the check
    // before anything is closed or changed.
    CheckPlainIdentifier(name, QStringLiteral("procedimento"));
    QStringList markers;
    // Two values give ":P1, :P2", the same names the binding loop below looks up.
    for (int i = 0; i < values.size(); ++i)
        markers.append(QStringLiteral(":P%1").arg(i + 1));
    Close();
    // The values travel bound as text: the engine converts them exactly as it would convert
    // quoted literals, and an apostrophe in a value needs no escaping.
    SetSQL(QStringLiteral("Execute Procedure ") + name + QLatin1Char('\r') + QStringLiteral(" (") +
           markers.join(QStringLiteral(", ")) + QLatin1Char(')'));
    // Must be on before the first ParamByName, which parses the text and finds no names while the
    // check is off.
    SetParamCheck(true);
    for (int i = 0; i < values.size(); ++i)
        ParamByName(QStringLiteral("P%1").arg(i + 1)).SetAsString(VarToStr(values[i]));
    ExecQuery();
}

void TCmIBSQL::ExecuteProcedure(const QString &name, const QStringList &values)
{
    QVariantList list;
    for (const QString &v : values)
        list.append(v);
    ExecuteProcedure(name, list);
}

void TCmIBSQL::ExecuteText(const QString &text)
{
    Close();
    SetSQL(text);
    // ExecQuery then finds this text already prepared and goes on to bind and execute.
    Prepare();
    ExecQuery();
}

} // namespace tarvix
