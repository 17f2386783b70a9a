/*
 * Moves a database generator forward to at least a given number, or past the highest number in a
 * table column. Both public functions check the names first, start the transaction if needed and
 * work through StepGenerator, which adds a step and returns the result.
 */
#include "framework/data/generator_floor.h"

#include "framework/data/orv_ib_transaction.h"
#include "framework/data/sql_text.h"
#include "platform/fb/fb_statement.h"

namespace tarvix {

namespace {

qint64 StepGenerator(TOrvIBTransaction *transaction, const QString &generator, qint64 step)
{
    FbStatement st(&transaction->Handle());
    // Names cannot be statement parameters, so they go into the text, and callers must check them
    // first. RDB$DATABASE holds exactly one row, so gen_id runs once; step 0 reads the value
    // without changing it.
    st.Prepare(QStringLiteral("select gen_id(%1, %2) from RDB$DATABASE").arg(generator).arg(step));
    st.Execute();
    const qint64 value = st.Fetch() && !st.IsNull(0) ? st.AsInt64(0) : 0;
    st.Close();
    return value;
}

} // namespace

void RaiseGeneratorTo(TOrvIBTransaction *transaction, const QString &generator, qint64 value)
{
    CheckPlainIdentifier(generator, QStringLiteral("gerador"));
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    // Another workstation may take values between the two steps: the generator then passes
    // `value` by those, which only skips them.
    const qint64 current = StepGenerator(transaction, generator, 0);
    // With the generator at 100 and `value` 120 the step is 20; a generator already at 120 or more
    // is left alone, as a negative step would hand out used numbers again.
    if (current < value)
        StepGenerator(transaction, generator, value - current);
}

qint64 NextFreeNumber(TOrvIBTransaction *transaction, const QString &generator, const QString &table,
                      const QString &column)
{
    CheckPlainIdentifier(generator, QStringLiteral("gerador"));
    CheckPlainIdentifier(table, QStringLiteral("tabela"));
    CheckPlainIdentifier(column, QStringLiteral("coluna"));
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    FbStatement st(&transaction->Handle());
    st.Prepare(QStringLiteral("select max(%1) from %2").arg(column, table));
    st.Execute();
    const qint64 highest = st.Fetch() && !st.IsNull(0) ? st.AsInt64(0) : 0;
    st.Close();
    // An empty table gives a null maximum, taken as 0. With 57 stored and the generator at 50 it
    // rises by 7 and the result is 58; with the generator at 60 the result is 61.
    RaiseGeneratorTo(transaction, generator, highest);
    return StepGenerator(transaction, generator, 1);
}

} // namespace tarvix
