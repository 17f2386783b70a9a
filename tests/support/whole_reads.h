#pragma once
// The statements a window runs, each prepared again for its plan: none may read a table that
// grows with the office whole (the month, the protocols, the portal users with their links and
// rights, the clients with their taxes, events and work places, the cancelled taxes, the files
// and their attachments, the processes and their entries, the employees and the payroll
// movement, the log) where it wants part of it, however the statement names
// the table: neither in its stored order (NATURAL) nor walking its primary key with no index to
// pick the rows. A statement that lists a register (the register is the table it reads from first,
// with no other statement in its condition: every active client, every portal user, every file
// sent to many clients, every open process, every employee) reads that table whole on purpose; a "select first n" walking an
// index in its order stops after n rows.
//
//     test::RepeatedQueries traced;   // tests/importers/query_plans.h
//     OpenTheWindow();
//     EXPECT_EQ(test::WholeReads(database, traced.Executed()).join("\n\n").toStdString(), "");

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "platform/fb/fb_statement.h"

namespace tarvix::test {

// The outer statement's tables (from its first "from" outside parentheses) and its condition (its
// "where" outside parentheses, up to its "order by" or "group by").
struct TOuterStatement {
    QString tables;
    QString condition;
};

inline TOuterStatement OuterStatement(const QString &sql)
{
    const QString lower = sql.toLower();
    const auto keywordAt = [&lower](qsizetype at, const QString &word) {
        return lower.mid(at, word.size()) == word && (at == 0 || !lower.at(at - 1).isLetterOrNumber()) &&
               (at + word.size() >= lower.size() || !lower.at(at + word.size()).isLetterOrNumber());
    };
    qsizetype from = -1, where = -1, end = lower.size();
    int depth = 0;
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const QChar c = lower.at(i);
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (depth == 0 && from < 0 && keywordAt(i, QStringLiteral("from")))
            from = i;
        else if (depth == 0 && from >= 0 && where < 0 && keywordAt(i, QStringLiteral("where")))
            where = i;
        else if (depth == 0 && from >= 0 && (keywordAt(i, QStringLiteral("order")) || keywordAt(i, QStringLiteral("group")))) {
            end = i;
            break;
        }
    }
    if (from < 0)
        return {};
    return {sql.mid(from, (where >= 0 ? where : end) - from), where >= 0 ? sql.mid(where, end - where) : QString()};
}

// "<TABLE> read whole by\n<statement>\n<plan>" for each such read of the selects among
// `statements`.
inline QStringList WholeReads(TOrvIBDatabase *database, const QStringList &statements)
{
    static const QStringList growing{
        QStringLiteral("IMPOSTO_DISPONIVEL"), QStringLiteral("IMPOSTO_CANCELADO"),   QStringLiteral("PROTOCOLO"),
        QStringLiteral("PROTOCOLO_USUARIO"),  QStringLiteral("TARVIX_USUARIO"),      QStringLiteral("TARVIX_USUARIO_ROTINA"),
        QStringLiteral("CLIENTE"),            QStringLiteral("CLIENTE_IMPOSTO"),     QStringLiteral("CLIENTE_EVENTO"),
        QStringLiteral("LOCAL"),              QStringLiteral("ARQUIVO"),             QStringLiteral("ARQUIVO_EMP"),
        QStringLiteral("ARQUIVO_USUARIO"),    QStringLiteral("ANEXO"),               QStringLiteral("PROCESSO"),
        QStringLiteral("PROCESSO_EVE"),       QStringLiteral("FUNCIONARIO"),         QStringLiteral("MOV_FOL"),
        QStringLiteral("MOV_FOL_CLIENTE"),    QStringLiteral("USUARIO_LOG")};
    // The registers a window lists whole: the clients, the portal users, the files sent to many
    // clients, the processes, the employees (never the month, the protocols or the log).
    static const QStringList registers{QStringLiteral("CLIENTE"), QStringLiteral("TARVIX_USUARIO"),
                                       QStringLiteral("ARQUIVO_EMP"), QStringLiteral("PROCESSO"),
                                       QStringLiteral("FUNCIONARIO")};
    // "from T A", "join T A", "from T" (then the plan names the table)
    static const QRegularExpression named(
        QStringLiteral("\\b(?:from|join)\\s+(\\w+)(?:\\s+(?:as\\s+)?(?!where\\b|on\\b|left\\b|join\\b|inner\\b|"
                       "order\\b|group\\b|right\\b|full\\b)(\\w+))?"),
        QRegularExpression::CaseInsensitiveOption);
    // "P NATURAL", or "P ORDER PK_PROTOCOLO" with no "INDEX (...)" after it
    static const QRegularExpression whole(
        QStringLiteral("\\b(\\w+)\\s+(?:NATURAL\\b|ORDER\\s+PK_\\w+\\b(?!\\s+INDEX\\b))"));
    static const QRegularExpression firstRows(QStringLiteral("^\\s*select\\s+first\\s+\\d+\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(database);
    tr.SetParams(ReadCommittedParams());
    tr.StartTransaction();
    for (const QString &sql : statements) {
        if (!sql.trimmed().startsWith(QStringLiteral("select"), Qt::CaseInsensitive))
            continue;
        FbStatement st(&tr.Handle());
        st.Prepare(sql);
        const QString plan = st.Plan();
        QHash<QString, QString> tables; // alias or name -> table
        QString listed; // the alias or name of the table read first (the outer statement's)
        const TOuterStatement top = OuterStatement(sql);
        if (const QRegularExpressionMatch m = named.match(top.tables); m.hasMatch())
            listed = m.captured(2).isEmpty() ? m.captured(1).toUpper() : m.captured(2).toUpper();
        for (auto it = named.globalMatch(sql); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString table = m.captured(1).toUpper();
            tables.insert(m.captured(2).isEmpty() ? table : m.captured(2).toUpper(), table);
        }
        const QString &condition = top.condition;
        const bool bounded = firstRows.match(sql).hasMatch();
        for (auto it = whole.globalMatch(plan); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString alias = m.captured(1).toUpper();
            const QString table = tables.value(alias);
            const bool registerList = alias == listed && registers.contains(table) &&
                                      !condition.contains(QStringLiteral("select"), Qt::CaseInsensitive);
            const bool firstOnly = bounded && !m.captured(0).contains(QStringLiteral("NATURAL"));
            if (growing.contains(table) && !registerList && !firstOnly)
                found << table + QStringLiteral(" read whole by\n") + sql + QLatin1Char('\n') + plan;
        }
    }
    tr.Rollback();
    return found;
}

} // namespace tarvix::test
