#pragma once
// The statements a window runs, each prepared again for its plan: none may read a table that
// grows with the office whole (the month, the protocols, the portal users and their links, the
// clients, the clients' taxes, the log) where it wants part of it, however the statement names
// the table: neither in its stored order (NATURAL) nor walking its primary key with no index to
// pick the rows. A statement that reads the clients and nothing else lists the register (a client
// picker's list of every active client) and reads it whole on purpose.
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

// "<TABLE> read whole by\n<statement>\n<plan>" for each such read of the selects among
// `statements`.
inline QStringList WholeReads(TOrvIBDatabase *database, const QStringList &statements)
{
    static const QStringList growing{
        QStringLiteral("IMPOSTO_DISPONIVEL"), QStringLiteral("PROTOCOLO"), QStringLiteral("PROTOCOLO_USUARIO"),
        QStringLiteral("TARVIX_USUARIO"), QStringLiteral("CLIENTE"), QStringLiteral("CLIENTE_IMPOSTO"),
        QStringLiteral("USUARIO_LOG")};
    // "from T A", "join T A", "from T" (then the plan names the table)
    static const QRegularExpression named(
        QStringLiteral("\\b(?:from|join)\\s+(\\w+)(?:\\s+(?:as\\s+)?(?!where\\b|on\\b|left\\b|join\\b|inner\\b|"
                       "order\\b|group\\b|right\\b|full\\b)(\\w+))?"),
        QRegularExpression::CaseInsensitiveOption);
    // "P NATURAL", or "P ORDER PK_PROTOCOLO" with no "INDEX (...)" after it
    static const QRegularExpression whole(
        QStringLiteral("\\b(\\w+)\\s+(?:NATURAL\\b|ORDER\\s+PK_\\w+\\b(?!\\s+INDEX\\b))"));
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
        int reads = 0;
        for (auto it = named.globalMatch(sql); it.hasNext(); ++reads) {
            const QRegularExpressionMatch m = it.next();
            const QString table = m.captured(1).toUpper();
            tables.insert(m.captured(2).isEmpty() ? table : m.captured(2).toUpper(), table);
        }
        for (auto it = whole.globalMatch(plan); it.hasNext();) {
            const QString table = tables.value(it.next().captured(1).toUpper());
            const bool registerList = reads == 1 && table == QLatin1String("CLIENTE");
            if (growing.contains(table) && !registerList)
                found << table + QStringLiteral(" read whole by\n") + sql + QLatin1Char('\n') + plan;
        }
    }
    tr.Rollback();
    return found;
}

} // namespace tarvix::test
