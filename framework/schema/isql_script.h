#pragma once
// The interactive-tool dialect of our SQL scripts: splitting a script into statements under a
// changeable terminator ("SET TERM"), recognising the tool's own commands, and reading the
// CREATE DATABASE and CONNECT clauses. Pure text work; running is TCmIBSQLObj's.

#include <QString>
#include <QStringList>

namespace tarvix {

// Splits the lines into statements. The terminator starts as given (";") and changes with
// "SET TERM <new> <current>" at the start of a statement. A terminator counts only outside
// string literals, quoted names and comments, wherever it stands on its line. Comments
// between statements are dropped; comments inside a statement stay in its text. Lines of a
// statement are joined with CR LF, blank lines left out (except inside a literal). Returns
// false, with no statements, when the script ends inside a block comment or a literal, or a
// SET TERM gives no terminator; `why` then gets the reason (Portuguese).
bool SplitIsqlStatements(const QStringList &lines, QStringList *statements,
                         const QString &terminator = QStringLiteral(";"), QString *why = nullptr);

// The same split fed one line at a time, so that a script is never held whole: each complete
// statement is appended to `out` as soon as its terminator is read.
class TIsqlStatementSplitter {
public:
    explicit TIsqlStatementSplitter(QString terminator = QStringLiteral(";"));
    // One line, without its line break; false (and every later call) after a failure.
    bool AddLine(QString line, QStringList *out);
    // The end of the script: the last statement without a terminator, or the failure.
    bool Finish(QStringList *out);
    const QString &Why() const { return why_; }
    // Characters of the statement being read (not yet terminated).
    qsizetype Pending() const { return cur_.size(); }
    // Inside a quoted literal, where even a blank line is part of the statement.
    bool InLiteral() const { return state_ == kLiteral; }

private:
    enum TState { kNormal, kLiteral, kComment };
    bool Fail(const QString &reason);
    void FinishStatement(QStringList *out);

    QString term_;
    QString cur_;
    bool started_ = false; // cur_ holds more than blanks
    TState state_ = kNormal;
    QChar quote_;
    bool keepComment_ = false; // the open comment belongs to a statement
    bool failed_ = false;
    QString why_;
};

enum class TIsqlCommandKind {
    Ignored,    // BLOBDUMP, EDIT, EXIT, HELP, QUIT, SHOW; SET COUNT/ECHO/LIST/PLAN/STATS/TIME
    Input,      // IN / INPUT <file>: Argument is the file name as written
    SetNames,   // Argument: the character set
    SetDialect, // Argument: the dialect text
    SetAutoDDL, // On: the new AutoDDL
    Sql,        // anything else goes to the server
};

struct TIsqlCommand {
    TIsqlCommandKind Kind = TIsqlCommandKind::Sql;
    QString Argument;
    bool On = true;
};

TIsqlCommand ClassifyIsqlCommand(const QString &statement);

// "CREATE DATABASE 'name' USER 'x' ..." (or CREATE SCHEMA): the quoted name and the clauses
// after it, double quotes turned into single ones. False when the name is not quoted or closed.
bool ParseIsqlCreateDatabase(const QString &statement, QString *name, QString *params);

// "CONNECT name [USER u] [PASSWORD p] [ROLE r] [CACHE n]": the name and the parameter lines
// ("USER_NAME=u", "PASSWORD=p", "SQL_ROLE_NAME=r", "NUM_BUFFERS=n"). False for an unclosed quote.
bool ParseIsqlConnect(const QString &statement, QString *name, QStringList *params);

} // namespace tarvix
