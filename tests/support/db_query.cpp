/*
 * Each call opens its own attachment and a single transaction, so nothing is kept between calls.
 * The scalar query is built on the row query, and both entry points that connect choose their
 * login through the same helper.
 */
#include "support/db_query.h"

#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "support/office_database.h"

namespace tarvix::test {

namespace {

QStringList AttachParams(const QStringList &params)
{
    return params.isEmpty() ? OfficeDatabase::Params() : params;
}

} // namespace

void ExecuteOn(const QString &databasePath, const QStringList &statements, const QStringList &params)
{
    FbAttachment attachment;
    attachment.Connect(databasePath, AttachParams(params));
    FbTransaction tr(&attachment);
    tr.Start();
    for (const QString &sql : statements) {
        FbStatement st(&tr);
        // Set before Prepare, so the text is prepared with parameter checking already off.
        st.SetParamCheck(false);
        st.Prepare(sql);
        st.Execute();
    }
    // A statement that throws skips this commit for the whole list, including the statements
    // before it.
    tr.Commit();
}

QList<QVariantList> QueryRows(const QString &databasePath, const QString &sql, const QStringList &params)
{
    FbAttachment attachment;
    attachment.Connect(databasePath, AttachParams(params));
    FbTransaction tr(&attachment);
    tr.Start();
    FbStatement st(&tr);
    st.Prepare(sql);
    st.Execute();
    QList<QVariantList> rows;
    while (st.Fetch()) {
        QVariantList row;
        for (int i = 0; i < st.ColumnCount(); ++i)
            row.append(st.IsNull(i) ? QVariant() : st.Value(i));
        rows.append(row);
    }
    tr.Commit();
    return rows;
}

QVariant QueryScalar(const QString &databasePath, const QString &sql, const QStringList &params)
{
    const QList<QVariantList> rows = QueryRows(databasePath, sql, params);
    // Both emptiness tests must precede first(), which is not allowed on an empty list.
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

} // namespace tarvix::test
