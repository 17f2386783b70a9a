#pragma once
// TCmIBSQLObj runs a whole SQL script in the interactive tool's dialect against one office
// database: data definition in the DDL transaction, committed statement by statement (with
// AutoDDL), everything else in the default transaction, which only a COMMIT of the script or
// the caller ends. The first failure stops the run with EISQLException carrying the statement.
//
// Scripts that come from outside run in restricted mode: every statement is checked before
// any of them runs, and only the caller's allowed forms (with their values bound), COMMIT,
// ROLLBACK and the harmless header lines (SET NAMES, SET SQL DIALECT 3, SET AUTODDL) pass.
// One refused statement refuses the whole script. The script runs in a transaction of its
// own, committed only when every statement succeeded and rolled back otherwise; the caller's
// transactions are never touched. Every refusal and every error is logged and reported.

#include <functional>

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "framework/schema/sql_statement_gate.h"
#include "platform/core/component.h"
#include "platform/core/exceptions.h"

namespace tarvix {

class TOrvIBDatabase;
class TOrvIBTransaction;

// A statement that restricted mode refused, with the reason (Portuguese).
struct TScriptRefusal {
    QString Statement;
    QString Reason;
};

class EISQLException : public EDatabaseError {
public:
    // Where the run stopped; Data() holds what the kind names.
    enum TKind {
        kSetup = 0,          // transactions or statements could not be set up (empty)
        kDialect = 1,        // SET SQL DIALECT refused (the dialect)
        kInputFile = 2,      // INPUT file unreadable, code 61 (the file name)
        kParse = 3,          // the script or a CREATE/CONNECT clause cannot be parsed (empty)
        kCreateDatabase = 4, // CREATE DATABASE or DROP DATABASE failed (the database name)
        kConnect = 5,        // CONNECT failed, or CREATE/CONNECT with work pending (the database name)
        kPrepare = 6,        // no connection, or the statement cannot be prepared (the statement)
        kCommit = 7,         // (the statement)
        kRollback = 8,       // (the statement)
        kDdl = 9,            // a DDL or SET GENERATOR statement failed (the statement)
        kDml = 10,           // an insert, update or delete failed (the statement)
        kSelect = 11,        // a select or procedure call failed (the statement)
        kStatistics = 12,    // (empty)
        kRefused = 13,       // restricted mode: a statement not among the allowed forms (the statement)
    };
    static constexpr int kCodeStatement = 48;
    static constexpr int kCodeFile = 61;

    EISQLException(QString message, int code, int kind, QString data, QString detail = {})
        : EDatabaseError(std::move(message), std::move(detail)), code_(code), kind_(kind), data_(std::move(data))
    {
    }
    int Code() const { return code_; }
    int Kind() const { return kind_; }
    const QString &Data() const { return data_; }
    QString ClassName() const override { return QStringLiteral("EISQLException"); }

private:
    int code_;
    int kind_;
    QString data_;
};

// Measures of the last measured statement (zero when Statistics is off). The access layer
// gives no plan nor memory and page counters, so those stay empty and zero.
struct TQueryStats {
    QString Plan;
    QString Sql;
    qint64 PrepareMs = 0;
    qint64 ExecuteMs = 0;
    qint64 RecordsFetched = 0;
    qint64 Buffers = 0, Reads = 0, Writes = 0;
    qint64 MaxMemory = 0, StartingMemory = 0, CurrentMemory = 0;
};

class TCmIBSQLObj : public TComponent {
    Q_OBJECT
public:
    explicit TCmIBSQLObj(QObject *owner = nullptr);
    ~TCmIBSQLObj() override;

    const QStringList &Query() const { return query_; }
    void SetQuery(const QStringList &lines) { query_ = lines; }
    TOrvIBDatabase *Database() const { return database_; }
    void SetDatabase(TOrvIBDatabase *database) { database_ = database; }
    // Positions in Database()->Transactions().
    int DefaultTransIDX() const { return defaultTransIdx_; }
    void SetDefaultTransIDX(int index) { defaultTransIdx_ = index; }
    int DDLTransIDX() const { return ddlTransIdx_; }
    void SetDDLTransIDX(int index) { ddlTransIdx_ = index; }
    bool AutoDDL() const { return autoDDL_; }
    void SetAutoDDL(bool on) { autoDDL_ = on; }
    bool Statistics() const { return statistics_; }
    void SetStatistics(bool on) { statistics_ = on; }
    // Statements found by the last split, minus one.
    int Statements() const { return statements_; }
    const QStringList &StatisticsList() const { return statisticsList_; }
    const TQueryStats &QueryStats() const { return stats_; }

    // Restricted mode (scripts from outside): only these forms, COMMIT, ROLLBACK and the
    // header lines run, in a transaction of the runner's own on Database (the positions
    // DefaultTransIDX and DDLTransIDX are not used). Within the script, COMMIT changes nothing
    // (the whole script commits at its end) and ROLLBACK discards what the script did so far.
    // A refused script raises kRefused and runs nothing; Refusals() then lists every refused
    // statement, and the log gets the first kLoggedRefusals of them and a count of the rest.
    // Any other failure raises as in the normal mode after the rollback.
    static constexpr qsizetype kLoggedRefusals = 10;
    bool Restricted() const { return restricted_; }
    void SetRestricted(bool on) { restricted_ = on; }
    const QList<TSqlAllowedForm> &AllowedForms() const { return gate_.Forms(); }
    void SetAllowedForms(const QList<TSqlAllowedForm> &forms)
    {
        gate_ = TSqlStatementGate(forms);
        restricted_ = true;
    }
    // The refusals of the last restricted run (empty when it passed the check).
    const QList<TScriptRefusal> &Refusals() const { return refusals_; }
    // The values the last restricted run stored otherwise than the script gave them: a line each,
    // "TABELA (ID 15), COLUNA: gravado sem o caractere de controle 9.", for the first
    // kLoggedRefusals of them, and how many there were. A text value is taken as typing takes it
    // (what cannot be typed left out); a character the database has no form for is stored as "?".
    const QStringList &ChangedValues() const { return changedValues_; }
    qsizetype ChangedValueCount() const { return changedValueCount_; }
    // Where a relative INPUT file name is looked for (the current folder when empty).
    QString InputFolder() const { return inputFolder_; }
    void SetInputFolder(const QString &folder) { inputFolder_ = folder; }

    // Raised before each statement.
    std::function<void()> OnQueryProgress;

    void ExecuteScript();
    // The script of a file. In restricted mode it is read statement by statement, twice (the
    // check, then the run), and never held whole, so memory stays flat whatever its size; an
    // exception raised by OnQueryProgress (a stop request) rolls the run back.
    void ExecuteScriptFile(const QString &fileName);

private:
    struct Run;
    void RunStatements(Run &run, const QStringList &statements);
    void RunStatement(Run &run, const QString &statement);
    void RunSql(Run &run, const QString &statement);
    void RunInput(Run &run, const QString &fileName);
    void RunCreateDatabase(Run &run, const QString &statement);
    void RunConnect(Run &run, const QString &statement);
    void AttachOwnTransactions(Run &run);
    enum class TStatementRead { Statement, End, Unreadable };
    // Statements come from `next` (Unreadable puts the reason in `why` and, in `statement`, the
    // statement it is about, empty when none); `rewind` goes back to the first one for the run
    // after the check.
    void ExecuteRestricted(const std::function<TStatementRead(QString *statement, QString *why)> &next,
                           const std::function<void()> &rewind);
    static constexpr qsizetype kPreparedStatements = 32;
    static void LogRefusal(const TScriptRefusal &refusal);
    // Values stored otherwise than the script gave them (characters that cannot be typed left
    // out, those the database (WIN1252) has no form for stored as "?"): the first kLoggedRefusals
    // statements' lines for the log, the first kLoggedRefusals values' lines for the user, the counts.
    struct TReplacedChars {
        QStringList Logged;
        qsizetype Statements = 0;
        QStringList Changed;
        qsizetype Values = 0;
    };
    static void NoteCharsOutsideWin1252(const QString &statement, const QVariantList &values, TReplacedChars *replaced);
    static void TakeValuesAsTyped(const QString &statement, TBoundSqlStatement &bound, TReplacedChars *replaced);
    static void LogReplacedChars(const TReplacedChars &replaced);
    void AppendStatistics();

    QStringList query_;
    QPointer<TOrvIBDatabase> database_;
    int defaultTransIdx_ = 0;
    int ddlTransIdx_ = 0;
    bool autoDDL_ = true;
    bool statistics_ = false;
    int statements_ = -1;
    QStringList statisticsList_;
    TQueryStats stats_;
    bool restricted_ = false;
    TSqlStatementGate gate_;
    QList<TScriptRefusal> refusals_;
    QStringList changedValues_;
    qsizetype changedValueCount_ = 0;
    QString inputFolder_;
};

} // namespace tarvix
