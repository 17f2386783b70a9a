#pragma once
// The gate for scripts that come from outside (the portal's synchronisation scripts): a
// statement passes only when it is one of the forms the caller allows, with literal values,
// and it is then rebuilt with those values as bound parameters. Nothing of the received text
// reaches the engine except names checked against the allowed forms.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tarvix {

enum class TSqlVerb { Insert, Update, Delete };

// One allowed form: the verb on one table. Update sets and Insert fills only Columns (Insert
// may also fill KeyColumns); Update and Delete must pick their row by equality on every one of
// KeyColumns, each given once with a literal value, joined with AND. Names are compared
// upper-cased; quoted names are never taken.
struct TSqlAllowedForm {
    TSqlVerb Verb = TSqlVerb::Update;
    QString Table;
    QStringList Columns;
    QStringList KeyColumns;
};

struct TBoundSqlStatement {
    TSqlVerb Verb = TSqlVerb::Update;
    QString Table;
    QString Sql;          // with :P1, :P2 ... in place of the values
    QVariantList Values;  // QString or qlonglong, in parameter order
};

class TSqlStatementGate {
public:
    enum class TVerdict { Refused, Commit, Rollback, Bound, Ignored };

    explicit TSqlStatementGate(QList<TSqlAllowedForm> forms = {}) : forms_(std::move(forms)) {}
    const QList<TSqlAllowedForm> &Forms() const { return forms_; }

    // COMMIT [WORK] and ROLLBACK [WORK] pass as such; "SET NAMES <charset>", "SET SQL DIALECT 3"
    // and "SET AUTODDL [ON|OFF]" pass as Ignored; an allowed form comes back bound; anything else
    // (an unclosed comment or literal, a comment holding another statement, quoted names,
    // RETURNING, other dialects...) is refused with the reason (Portuguese, for the log).
    TVerdict Check(const QString &statement, TBoundSqlStatement *bound, QString *reason) const;

private:
    QList<TSqlAllowedForm> forms_;
};

} // namespace tarvix
