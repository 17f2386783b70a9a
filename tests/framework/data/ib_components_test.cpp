// Connection and transaction components: connecting, the default action when a transaction
// is freed or its database closes, deactivation, and the timer component.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "framework/data/cm_dataset.h"
#include "framework/data/cm_timer.h"
#include "office_db_fixture.h"
#include "platform/core/exceptions.h"

namespace tarvix {
namespace {

// Checks what becomes of pending work when a transaction is freed, deactivated or loses its
// connection. Insert leaves a row uncommitted in the given transaction, and Stored counts that row
// from a separate transaction, so 1 means committed and 0 means rolled back. The timer test at the
// end needs no database and runs the event loop by hand.
class IBComponentsTest : public test::OfficeDbTest {
protected:
    void Insert(TOrvIBTransaction &t, int id)
    {
        TCmIBSQL q;
        // Only the transaction is set; the statement reaches the database through the
        // transaction's default database.
        q.SetTransaction(&t);
        q.SetSQL("insert into IMPOSTO (ID, CLIENTEID, DESCRICAO) values (:ID, 1, 'X')");
        q.ParamByName("ID").SetAsInteger(id);
        q.ExecQuery();
    }
    int Stored(int id) { return Scalar(QStringLiteral("select count(*) from IMPOSTO where ID = %1").arg(id)).toInt(); }
};

TEST_F(IBComponentsTest, AFreedTransactionEndsByItsDefaultAction)
{
    struct Case {
        TTransactionAction action;
        int id;
        int stored;
    } cases[] = {{TACommit, 50, 1}, {TACommitRetaining, 51, 1}, {TARollback, 52, 0}, {TARollbackRetaining, 53, 0}};
    // Each case has its own ID, so rows committed by earlier cases neither break the primary key
    // nor affect the count.
    for (const Case &c : cases) {
        {
            // The inner block destroys `t` with its insert still pending, before Stored looks.
            TOrvIBTransaction t;
            t.SetDefaultDatabase(&database);
            t.SetDefaultAction(c.action);
            Insert(t, c.id);
        }
        EXPECT_EQ(Stored(c.id), c.stored) << int(c.action);
    }
}

TEST_F(IBComponentsTest, DeactivatingRollsBackAndClosingTheDatabaseEndsItsTransactions)
{
    Insert(tr, 60);
    tr.SetActive(false);
    EXPECT_FALSE(tr.InTransaction());
    EXPECT_EQ(Stored(60), 0);

    tr.SetDefaultAction(TACommitRetaining);
    TCmDataSet ds;
    ds.SetDatabase(&database);
    ds.SetTransaction(&tr);
    ds.SetSelectSQL("select * from IMPOSTO");
    ds.Open();
    Insert(tr, 61);
    database.Close();
    EXPECT_FALSE(database.Connected());
    // A retaining commit normally keeps the transaction open, but closing the database ends it all
    // the same.
    EXPECT_FALSE(tr.InTransaction());
    EXPECT_FALSE(ds.Active());
    EXPECT_THROW(tr.StartTransaction(), EDatabaseError); // the database is closed
    ds.Open(); // a data set connects its database itself
    EXPECT_TRUE(database.Connected());
    // Row 61 was pending at Close, so finding it after the reconnect shows that the default action
    // committed it.
    EXPECT_EQ(Stored(61), 1);
}

TEST_F(IBComponentsTest, ConnectingToAMissingDatabaseRaisesTheEngineError)
{
    TOrvIBDatabase other;
    // The working connection's parameters are reused, so the missing file is what makes Open fail.
    other.SetParams(db.Params());
    other.SetLoginPrompt(false);
    other.SetDatabaseName(db.Folder() + "/nao_existe.fdb");
    EXPECT_THROW(other.Open(), EDatabaseError);
    EXPECT_FALSE(other.Connected());
    EXPECT_THROW(database.SetDatabaseName("outro.fdb"), EDatabaseError); // connected: refused
}

TEST(CmTimer, TicksWhileEnabledWithAnInterval)
{
    TCmTimer timer;
    int ticks = 0;
    timer.OnTimer = [&](TCmTimer *) { ++ticks; };
    // There is no SetEnabled(true): the timer starts enabled and ticks once it has an interval.
    timer.SetInterval(5);
    QElapsedTimer clock;
    clock.start();
    // Ticks arrive through the event loop, so it must be pumped here; the 5000 ms limit keeps a
    // dead timer from hanging the test.
    while (ticks < 2 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GE(ticks, 2);
    timer.SetEnabled(false);
    const int stopped = ticks;
    clock.restart();
    // 50 ms would hold about ten intervals of 5 ms, enough for a timer still running to show.
    while (clock.elapsed() < 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(ticks, stopped);
}

} // namespace
} // namespace tarvix
