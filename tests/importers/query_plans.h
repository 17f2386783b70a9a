#pragma once
// The statements a run repeats (executed more than once: once per client or per item) and the
// check of their plans: none may walk a whole table (NATURAL) or a whole primary-key index in
// its order. A statement executed once per run may read a table whole.
//
//     test::RepeatedQueries traced;
//     RunTheImport();
//     const QStringList plans = test::ExpectIndexedPlans(database, traced.Repeated());

#include <cstdio>

#include <QHash>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_trace.h"

namespace tarvix::test {

// Counts every statement executed while it lives (this process's, not a loaded library's).
class RepeatedQueries {
public:
    RepeatedQueries()
    {
        SetFbTraceHook([this](const QString &sql, const QStringList &) { ++executed_[sql]; });
    }
    ~RepeatedQueries() { SetFbTraceHook({}); }
    RepeatedQueries(const RepeatedQueries &) = delete;
    RepeatedQueries &operator=(const RepeatedQueries &) = delete;

    void Clear() { executed_.clear(); }
    int Count(const QString &sql) const { return executed_.value(sql); }
    bool Empty() const { return executed_.isEmpty(); }
    // The texts executed so far.
    QStringList Executed() const { return executed_.keys(); }
    // The texts executed more than once so far.
    QStringList Repeated() const
    {
        QStringList out;
        for (auto it = executed_.cbegin(); it != executed_.cend(); ++it)
            if (it.value() > 1)
                out << it.key();
        return out;
    }

private:
    QHash<QString, int> executed_;
};

// Prepares each of `queries` on `database` and fails the test for a plan that walks a table in
// natural order or a primary-key index in its order. Returns the plans, in the order given.
// TARVIX_SHOW_PLANS prints them.
inline QStringList ExpectIndexedPlans(TOrvIBDatabase *database, const QStringList &queries)
{
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(database);
    tr.SetParams(ReadCommittedParams());
    tr.StartTransaction();
    QStringList primaryKeys;
    {
        FbStatement pk(&tr.Handle());
        pk.Prepare(QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$RELATION_CONSTRAINTS "
                                  "where RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"));
        pk.Execute();
        while (pk.Fetch())
            primaryKeys << pk.AsString(0);
    }
    EXPECT_TRUE(primaryKeys.contains(QStringLiteral("PK_IMPOSTO_DISPONIVEL")));
    QStringList plans;
    for (const QString &sql : queries) {
        FbStatement st(&tr.Handle());
        st.Prepare(sql);
        // (the one-row RDB$DATABASE of a generator or date read has nothing else to read by)
        const QString plan = st.Plan().remove(QStringLiteral("RDB$DATABASE NATURAL"));
        if (qEnvironmentVariableIsSet("TARVIX_SHOW_PLANS"))
            printf("%s\n  %s\n", qPrintable(sql), qPrintable(plan));
        EXPECT_FALSE(plan.contains(QStringLiteral("NATURAL"))) << sql.toStdString() << "\n" << plan.toStdString();
        for (const QString &pk : primaryKeys)
            EXPECT_FALSE(plan.contains(QStringLiteral("ORDER ") + pk)) << sql.toStdString() << "\n" << plan.toStdString();
        plans << plan;
    }
    tr.Rollback();
    return plans;
}

} // namespace tarvix::test
