#pragma once
// A plain modify statement, "update TABLE set COLUMN = expression, ... where condition", taken
// apart, so that a save can write only the columns the user changed and refuse when another
// workstation changed one of them since the record was read; a plain delete statement likewise.

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

namespace tarvix {

struct TModifyAssignment {
    QString Column;     // the column set, as written
    QString Expression; // what it is set to, trimmed (":NOME", "current_timestamp", ...)
};

struct TModifyStatement {
    QString Table;
    QList<TModifyAssignment> Assignments;
    QString Where; // the condition after WHERE, trimmed

    // "update TABLE set <assignments> where (<Where>)[ and <extra> ...]".
    QString Text(const QList<TModifyAssignment> &assignments, const QStringList &extraConditions) const;
};

// Nothing when the text has another shape (a table alias, no WHERE, RETURNING, a procedure, a
// column that is not a plain name).
std::optional<TModifyStatement> ParseModifyStatement(const QString &sql);

// A plain delete statement, "delete from TABLE where condition", so that a deletion can be
// refused when another workstation changed the record since it was read.
struct TDeleteStatement {
    QString Table;
    QString Where; // the condition after WHERE, trimmed

    // "delete from TABLE where (<Where>) and <extra> ...".
    QString Text(const QStringList &extraConditions) const;
};

// Nothing when the text has another shape (an alias, no WHERE, RETURNING, PLAN, ORDER, ROWS).
std::optional<TDeleteStatement> ParseDeleteStatement(const QString &sql);

} // namespace tarvix
