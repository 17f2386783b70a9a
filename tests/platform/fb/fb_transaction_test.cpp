// Two transactions on one attachment behave as their words say.
#include <gtest/gtest.h>

#include "platform/fb/fb_error.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "support/fb_temp_database.h"

namespace tarvix {
namespace {

// With rec_version a reader gets the last committed version of a row that another transaction has
// changed but not yet committed; nowait turns a clash between writers into an immediate error
// instead of a wait.
const QStringList kReadCommitted{"read_committed", "rec_version", "nowait"};

// Every test gets its own database holding the single row (1, 'um'), so the expected counts below
// start from 1.
class FbTransactionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.Execute({"create table T (ID integer not null primary key, NOME varchar(20))",
                    "insert into T values (1, 'um')"});
    }

    // The count is what the given transaction can see, not what the table holds overall. The
    // statement is local, so each call prepares and executes afresh and leaves no cursor behind on
    // tr.
    qint64 Count(FbTransaction &tr)
    {
        FbStatement st(&tr);
        st.Prepare("select count(*) from T");
        st.Execute();
        EXPECT_TRUE(st.Fetch());
        return st.AsInt64(0);
    }

    void Exec(FbTransaction &tr, const QString &sql)
    {
        FbStatement st(&tr);
        st.Prepare(sql);
        st.Execute();
    }

    // As a fixture member, the database outlives the transactions and statements that a test body
    // declares as locals on its attachment.
    test::TempDatabase db;
};

TEST_F(FbTransactionTest, ReadCommittedSeesOthersCommitAndConcurrencyDoesNot)
{
    FbTransaction reader(&db.Attachment(), kReadCommitted);
    FbTransaction snapshot(&db.Attachment(), {"concurrency", "nowait"});
    FbTransaction writer(&db.Attachment(), kReadCommitted);
    // All three start before the insert is committed. The concurrency transaction fixes its view
    // of the data when it starts, so starting it after writer.Commit() would make it count 2 and
    // defeat the test.
    reader.Start();
    snapshot.Start();
    writer.Start();
    EXPECT_EQ(Count(reader), 1);
    EXPECT_EQ(Count(snapshot), 1);

    Exec(writer, "insert into T values (2, 'dois')");
    EXPECT_EQ(Count(reader), 1) << "uncommitted row must not show";
    writer.Commit();
    EXPECT_FALSE(writer.InTransaction());

    EXPECT_EQ(Count(reader), 2);
    EXPECT_EQ(Count(snapshot), 1);
    // Ending the snapshot and starting it again gives it a new view, which now includes the row
    // committed in between.
    snapshot.Commit();
    snapshot.Start();
    EXPECT_EQ(Count(snapshot), 2);
}

TEST_F(FbTransactionTest, NowaitReportsLockConflictAtOnce)
{
    FbTransaction first(&db.Attachment(), kReadCommitted);
    FbTransaction second(&db.Attachment(), kReadCommitted);
    first.Start();
    second.Start();
    // This update stays uncommitted to the end of the test, so the row is still held when the
    // second transaction tries to change it.
    Exec(first, "update T set NOME = 'primeiro' where ID = 1");
    try {
        Exec(second, "update T set NOME = 'segundo' where ID = 1");
        FAIL() << "expected a lock conflict";
    } catch (const EFbError &e) {
        EXPECT_TRUE(e.IsLockConflict());
        EXPECT_EQ(e.SqlCode(), -913);
        // The user reads why, in Portuguese alone; the engine's own lines go to the detail, for
        // the error window's "Detalhes" and the logs.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("O registro está sendo alterado por outro usuário"))) << e.what();
        EXPECT_FALSE(e.Message().contains("update conflicts", Qt::CaseInsensitive)) << e.what();
        EXPECT_FALSE(e.Message().contains("deadlock", Qt::CaseInsensitive)) << e.what();
        EXPECT_TRUE(e.Detail().contains("update conflicts", Qt::CaseInsensitive)) << e.Detail().toStdString();
    }
    // The failed statement leaves the transaction usable.
    EXPECT_TRUE(second.InTransaction());
    // The row is still being changed by first, yet it is counted, because rec_version reads its
    // committed version.
    EXPECT_EQ(Count(second), 1);
}

TEST_F(FbTransactionTest, LockTimeoutWaitsThenConflicts)
{
    FbTransaction first(&db.Attachment(), kReadCommitted);
    // Both transactions run on the same thread, so first can't commit while second waits. Without
    // the one-second limit, this wait would never end.
    FbTransaction second(&db.Attachment(), {"read_committed", "rec_version", "wait", "lock_timeout=1"});
    first.Start();
    second.Start();
    Exec(first, "update T set NOME = 'a' where ID = 1");
    try {
        Exec(second, "update T set NOME = 'b' where ID = 1");
        FAIL() << "expected a lock time-out";
    } catch (const EFbError &e) {
        EXPECT_TRUE(e.IsLockConflict()) << e.what();
    }
}

TEST_F(FbTransactionTest, CommitRetainingKeepsTransactionAndOpenCursor)
{
    // Together with the row from SetUp this gives IDs 1, 2 and 3, so the cursor still has rows to
    // deliver after the commit.
    db.Execute({"insert into T values (2, 'dois')", "insert into T values (3, 'tres')"});
    FbTransaction tr(&db.Attachment(), kReadCommitted);
    tr.Start();
    FbStatement cursor(&tr);
    cursor.Prepare("select ID from T order by ID");
    cursor.Execute();
    ASSERT_TRUE(cursor.Fetch());
    EXPECT_EQ(cursor.AsInt64(0), 1);

    // Exec uses a statement of its own, so the open cursor keeps its place on ID 1.
    Exec(tr, "insert into T values (10, 'dez')");
    tr.CommitRetaining();
    EXPECT_TRUE(tr.InTransaction());

    // These two are assertions because reading column 0 makes sense only if the cursor survived
    // the commit and moved on to ID 2.
    ASSERT_TRUE(cursor.CursorOpen());
    ASSERT_TRUE(cursor.Fetch());
    EXPECT_EQ(cursor.AsInt64(0), 2);

    // The retained work is committed: another transaction sees it even after a rollback here.
    tr.RollbackRetaining();
    // The count of 4 is IDs 1, 2 and 3 plus the retained insert of ID 10; had the rollback undone
    // that insert, it would be 3.
    FbTransaction other(&db.Attachment(), kReadCommitted);
    other.Start();
    EXPECT_EQ(Count(other), 4);
}

TEST_F(FbTransactionTest, HardCommitClosesCursorsAndStatementsRunAgain)
{
    FbTransaction tr(&db.Attachment(), kReadCommitted);
    tr.Start();
    FbStatement st(&tr);
    st.Prepare("select ID from T");
    st.Execute();
    ASSERT_TRUE(st.Fetch());
    tr.Commit();
    EXPECT_FALSE(st.CursorOpen());
    // The statement object survives the commit, but running it needs an active transaction on tr.
    EXPECT_THROW(st.Execute(), EDatabaseError) << "no active transaction";
    st.Prepare("select ID from T where ID = 1"); // preparing needs no active transaction
    tr.Start();
    st.Execute();
    EXPECT_TRUE(st.Fetch());
    EXPECT_FALSE(st.Fetch());
}

TEST_F(FbTransactionTest, DestroyingActiveTransactionRollsBack)
{
    {
        FbTransaction tr(&db.Attachment(), kReadCommitted);
        tr.Start();
        Exec(tr, "insert into T values (2, 'dois')");
    }
    // The inner scope has ended, so the destructor of tr has already run without a Commit, and
    // only the row from SetUp remains.
    FbTransaction check(&db.Attachment(), kReadCommitted);
    check.Start();
    EXPECT_EQ(Count(check), 1);
}

TEST_F(FbTransactionTest, MisuseIsReportedInPortuguese)
{
    // The option is misspelled, with a single t, and the constructor itself refuses it; the next
    // line does the same for a timeout that is not a number.
    EXPECT_THROW(FbTransaction(&db.Attachment(), {"read_commited"}), EDatabaseError);
    EXPECT_THROW(FbTransaction(&db.Attachment(), {"lock_timeout=x"}), EDatabaseError);
    FbTransaction tr(&db.Attachment());
    EXPECT_THROW(tr.Commit(), EDatabaseError);
    tr.Start();
    EXPECT_THROW(tr.Start(), EDatabaseError);
    // A default-constructed transaction has no attachment to start on.
    FbTransaction detached;
    EXPECT_THROW(detached.Start(), EDatabaseError);
}

TEST_F(FbTransactionTest, DisconnectRollsBackActiveTransactions)
{
    // A separate attachment to the same database lets the test disconnect it while db stays
    // connected for the check. It is declared before tr and st, so it is destroyed after both.
    FbAttachment second;
    second.Connect(db.Path(), db.Params());
    FbTransaction tr(&second, kReadCommitted);
    FbStatement st(&tr);
    tr.Start();
    st.Prepare("insert into T values (5, 'cinco')");
    st.Execute();
    // Disconnecting reaches the objects that hang on the attachment: the transaction is no longer
    // active and the statement is no longer prepared, though both C++ objects still exist.
    second.Disconnect();
    EXPECT_FALSE(tr.InTransaction());
    EXPECT_FALSE(st.Prepared());

    FbTransaction check(&db.Attachment(), kReadCommitted);
    check.Start();
    EXPECT_EQ(Count(check), 1);
}

} // namespace
} // namespace tarvix
