#pragma once
// The statement component of the office database: one SQL text with ":NAME" parameters run in
// a transaction. ExecQuery leaves a select on its first row; columns are read by name, and read
// as null when no row came back.

#include <memory>

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "framework/data/orv_ib_transaction.h"
#include "platform/core/component.h"
#include "platform/core/currency.h"
#include "platform/data/params.h"

namespace tarvix {

class FbStatement;
class TOrvIBDatabase;

// One output column of a statement's current row (a view: valid while the statement stays on
// that row). Without a current row every value reads as null.
class TCmIBSQLField {
public:
    TCmIBSQLField(const FbStatement *statement, int index, bool hasRow)
        : st_(statement), index_(index), hasRow_(hasRow) {}
    QString Name() const;
    bool IsNull() const;
    QVariant AsVariant() const;
    QString AsString() const;   // empty when null
    int AsInteger() const;      // 0 when null
    qint64 AsInt64() const;
    Currency AsCurrency() const;
    double AsDouble() const;
    QDate AsDate() const;       // invalid when null
    QDateTime AsDateTime() const;
    bool AsBoolean() const;

private:
    const FbStatement *st_;
    int index_;
    bool hasRow_;
};

class TCmIBSQL : public TComponent, public TTransactionClient {
    Q_OBJECT
public:
    explicit TCmIBSQL(QObject *owner = nullptr);
    ~TCmIBSQL() override;

    TOrvIBDatabase *Database() const;
    void SetDatabase(TOrvIBDatabase *database);
    TOrvIBTransaction *Transaction() const { return transaction_; }
    void SetTransaction(TOrvIBTransaction *transaction);

    // The text; a change takes effect at the next ExecQuery (closing and preparing again).
    QStringList &SQL() { return sql_; }
    QString SQLText() const { return sql_.join(QLatin1Char('\n')); }
    void SetSQL(const QString &text);
    // When off the text goes to the engine untouched and parameters are not parsed.
    bool ParamCheck() const { return paramCheck_; }
    void SetParamCheck(bool on) { paramCheck_ = on; }
    bool GoToFirstRecordOnExecute() const { return goToFirst_; }
    void SetGoToFirstRecordOnExecute(bool on) { goToFirst_ = on; }

    // The text's parameters (kept with their values while the names stay).
    TParams &Params();
    TParam &ParamByName(const QString &name);

    void Prepare();
    void Unprepare();
    bool Prepared() const;
    // Runs the statement (the transaction is started when inactive); a select is left on its
    // first row, Eof when it returned none.
    void ExecQuery();
    void Next();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool Open() const;
    void Close();
    qint64 RowsAffected() const;
    int RecordCount() const { return recordCount_; }

    int FieldCount() const;
    int FieldIndex(const QString &name) const; // -1 when absent
    TCmIBSQLField Fields(int index) const;
    TCmIBSQLField FieldByName(const QString &name) const; // raises when the column does not exist

    // "Execute Procedure NAME (:P1, :P2, ...)" with each value bound as text (numbers as
    // their text, null as an empty text); NAME must be a plain identifier. The outputs are then
    // readable by name.
    void ExecuteProcedure(const QString &name, const QVariantList &values);
    void ExecuteProcedure(const QString &name, const QStringList &values);
    // Closes, takes the text, prepares and runs it.
    void ExecuteText(const QString &text);

    FbStatement &Statement();

protected:
    void TransactionEnding() override { Close(); }

private:
    void SyncParams();
    void EnsurePrepared();
    void RunQuery();

    QPointer<TOrvIBDatabase> database_;
    QPointer<TOrvIBTransaction> transaction_;
    QStringList sql_;
    QString parsedText_;
    QString preparedText_;
    TParams params_;
    std::unique_ptr<FbStatement> st_;
    bool paramCheck_ = true;
    bool goToFirst_ = true;
    bool eof_ = true;
    bool bof_ = true;
    bool hasRow_ = false;
    int recordCount_ = 0;
};

} // namespace tarvix
