/*
 * Exercises the connections that a module clones from its main one, and how data sets, statements
 * and whole data modules get tied to a connection. NewConnection hands out a numbered clone with
 * its own running transaction, and FreeConnection ends that transaction with a commit or a
 * rollback. Results are read back through a separate attachment, so only committed rows count. The
 * threaded tests let workers record what they saw and check it after the join. Modules built on a
 * worker bind to that worker's clone, and those built on the interface thread to the main
 * connection.
 */
#include <cstdio>
#include <QString>
#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dbmodule_fixture.h"
#include "framework/data/cls_data_module.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"

namespace tarvix::test {
namespace {

// The base SetUp must run first because it copies the database and stores the path that
// CreateModule connects to. The user and module IDs are set afterwards, since the globals object
// belongs to the created module.
class DbModuleConnectionsTest : public DbModuleTest {
protected:
    void SetUp() override
    {
        DbModuleTest::SetUp();
        CreateModule();
        module_->CmSQLGlobals()->SetUsuarioID(1);
        module_->CmSQLGlobals()->SetModuloID(8);
    }
};

// The number comes from a counter that only goes up, not from the clones still open. Freeing
// Clone_1 therefore leads to Clone_3 and not to a second Clone_1, while the open count is 2, for
// Clone_2 and Clone_3.
TEST_F(DbModuleConnectionsTest, ClonesAreNumberedInOrderWhateverWasFreed)
{
    TOrvIBDatabase *first = module_->NewConnection();
    TOrvIBDatabase *second = module_->NewConnection();
    EXPECT_EQ(first->Name(), QStringLiteral("Clone_1"));
    EXPECT_EQ(second->Name(), QStringLiteral("Clone_2"));
    EXPECT_TRUE(first->Connected());
    ASSERT_NE(first->DefaultTransaction(), nullptr);
    // The transaction is already started, so a caller can write through the clone at once.
    EXPECT_TRUE(first->DefaultTransaction()->InTransaction());
    EXPECT_EQ(first->DefaultTransaction()->Params(), module_->trMain()->Params());
    EXPECT_EQ(first->Params(), module_->dbMain()->Params());
    EXPECT_EQ(first->DatabaseName(), module_->dbMain()->DatabaseName());
    EXPECT_FALSE(first->LoginPrompt());
    EXPECT_EQ(first->SQLDialect(), 3);

    module_->FreeConnection(first, true);
    TOrvIBDatabase *third = module_->NewConnection();
    EXPECT_EQ(third->Name(), QStringLiteral("Clone_3"));
    EXPECT_EQ(module_->OpenConnectionCount(), 2);
    module_->FreeConnection(second, false);
    module_->FreeConnection(third, false);
    EXPECT_EQ(module_->OpenConnectionCount(), 0);
}

TEST_F(DbModuleConnectionsTest, FreeConnectionCommitsOrRollsBack)
{
    // The first round writes "some" and rolls back, the second writes "fica" and commits, so a
    // single row must remain.
    for (bool commit : {false, true}) {
        TOrvIBDatabase *clone = module_->NewConnection();
        module_->LogUserAction(clone->DefaultTransaction(), QStringLiteral("Tela"), QStringLiteral("frm"),
                               commit ? QStringLiteral("fica") : QStringLiteral("some"), 0);
        module_->FreeConnection(clone, commit);
    }
    const auto rows = Rows(QStringLiteral("select LOG from USUARIO_LOG"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("fica"));
}

TEST_F(DbModuleConnectionsTest, RefusedConnectionRaisesAndLeavesNothingBehind)
{
    module_->dbMain()->Close();
    // Pointing the main connection at a file that does not exist makes the clone fail, because a
    // clone copies the main database name.
    module_->dbMain()->SetDatabaseName(dir_.File(QStringLiteral("nao-existe.fdb")));
    EXPECT_THROW(module_->NewConnection(), std::exception);
    EXPECT_EQ(module_->OpenConnectionCount(), 0);
    // The failed attempt still used up its number, though no clone stays in the open list.
    EXPECT_EQ(module_->ConnectionCounter(), 1);
}

TEST_F(DbModuleConnectionsTest, WorkerThreadsConnectAndLogAtTheSameTime)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 3;
    std::atomic<int> failures{0};
    // Sized before the threads start, so each round writes its own element without a lock: thread
    // 2, round 1 uses index 2 * 3 + 1 = 7. Growing the vector from several threads would be a data
    // race.
    std::vector<QString> names(kThreads * kRounds);
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop goes on changing it while the
    // workers run.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                // An exception leaving a std::thread function ends the whole process, so failures
                // are caught and counted here.
                try {
                    TOrvIBDatabase *clone = module_->NewConnection();
                    names[t * kRounds + r] = clone->Name();
                    module_->LogUserAction(clone->DefaultTransaction(), QStringLiteral("Envio"),
                                           QStringLiteral("thread"), QStringLiteral("t%1 r%2").arg(t).arg(r), t + 1);
                    module_->FreeConnection(clone, true);
                } catch (const std::exception &e) {
                    ++failures;
                    std::fprintf(stderr, "thread %d round %d: %s\n", t, r, e.what());
                } catch (...) {
                    ++failures;
                }
            }
        });
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(module_->OpenConnectionCount(), 0);
    QStringList sorted(names.begin(), names.end());
    // The order in which threads get their numbers is not fixed, so only uniqueness is checked: 4
    // * 3 = 12 different names.
    sorted.removeDuplicates();
    EXPECT_EQ(sorted.size(), kThreads * kRounds);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from USUARIO_LOG")).toInt(), kThreads * kRounds);
    // The shared statement is back on the module's own connection.
    module_->LogUserAction(nullptr, QStringLiteral("Tela"), QStringLiteral("frm"), QStringLiteral("depois"), 0);
    // The separate attachment sees the thirteenth row, so logging with a null transaction commits
    // on its own.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from USUARIO_LOG")).toInt(), kThreads * kRounds + 1);
}

// A module of the kind the sending threads build: a query and a statement in its definition.
class TdmEnvioTeste : public TClsDataModule {
public:
    // The components take the module as their owner, as in the BindDataSets test below, where they
    // are found through that owner.
    TdmEnvioTeste(QObject *owner, bool autoSetup) : TClsDataModule(owner, autoSetup)
    {
        CONSULTA = new TCmDataSet(this);
        CONSULTA->SetSelectSQL(QStringLiteral("select count(*) as QTD from USUARIO"));
        SQL = new TCmIBSQL(this);
    }
    TCmDataSet *CONSULTA;
    TCmIBSQL *SQL;
};

TEST_F(DbModuleConnectionsTest, ModulesBuiltOnWorkerThreadsUseTheirThreadsConnection)
{
    // Filled in by the workers, one element each, and checked on the test thread once both have
    // ended.
    struct Seen {
        bool boundToOwn = false, noContext = false, read = false;
        QString error;
    };
    Seen seen[2];
    // Holds both workers until two clones are open at the same time. Without it one worker could
    // finish before the other began, and a module bound to the wrong thread's clone might go
    // unnoticed.
    std::latch bothConnected(2);
    auto worker = [&](int t) {
        try {
            TOrvIBDatabase *clone = module_->NewConnection();
            bothConnected.arrive_and_wait();
            // One takes the thread's connection by itself, the other is given it.
            TdmEnvioTeste *dm = t == 0 ? TClsDataModule::Create<TdmEnvioTeste>(nullptr)
                                       : TClsDataModule::CreateOnConnection<TdmEnvioTeste>(clone);
            // Both the data set and the statement must have the clone and its transaction; a mix
            // of two connections fails the check.
            seen[t].boundToOwn = dm->CONSULTA->Database() == clone &&
                                 dm->CONSULTA->Transaction() == clone->DefaultTransaction() &&
                                 dm->SQL->Database() == clone && dm->SQL->Transaction() == clone->DefaultTransaction();
            // On a worker the data set stays out of the shared globals, which is why their count
            // is still 0 after both threads.
            seen[t].noContext = dm->CONSULTA->SQLGlobals() == nullptr;
            dm->CONSULTA->Open();
            seen[t].read = dm->CONSULTA->FieldByName(QStringLiteral("QTD"))->AsInteger() > 0;
            // The module goes before the clone, because its components still point to that
            // connection.
            delete dm;
            module_->FreeConnection(clone, false);
        } catch (const std::exception &e) {
            seen[t].error = QString::fromUtf8(e.what());
        }
    };
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    for (const Seen &s : seen) {
        EXPECT_TRUE(s.error.isEmpty()) << s.error.toStdString();
        EXPECT_TRUE(s.boundToOwn);
        EXPECT_TRUE(s.noContext);
        EXPECT_TRUE(s.read);
    }
    EXPECT_EQ(module_->CmSQLGlobals()->DataSetCount(), 0);
    EXPECT_EQ(module_->OpenConnectionCount(), 0);

    // A worker that took no connection binds nothing, and never the main one.
    TdmEnvioTeste *unbound = nullptr;
    // Joining at once makes sure the pointer is set before it is read.
    std::thread([&] { unbound = TClsDataModule::Create<TdmEnvioTeste>(nullptr); }).join();
    EXPECT_EQ(unbound->CONSULTA->Database(), nullptr);
    EXPECT_EQ(unbound->SQL->Transaction(), nullptr);
    delete unbound;

    // On the interface thread a module keeps binding to the main connection and the context.
    TdmEnvioTeste *main = TClsDataModule::Create<TdmEnvioTeste>(nullptr);
    EXPECT_EQ(main->CONSULTA->Database(), module_->dbMain());
    EXPECT_EQ(main->CONSULTA->SQLGlobals(), module_->CmSQLGlobals());
    // Binding on the interface thread registers the data set with the globals, and deleting the
    // module takes it out again.
    EXPECT_EQ(module_->CmSQLGlobals()->DataSetCount(), 1);
    delete main;
    EXPECT_EQ(module_->CmSQLGlobals()->DataSetCount(), 0);
}

// Each missing link is filled separately. A data set that has its own database keeps it and still
// receives the main transaction, and a transaction without a database gets the main one.
TEST_F(DbModuleConnectionsTest, BindDataSetsFillsOnlyWhatIsMissing)
{
    QObject owner;
    auto *bare = new TCmDataSet(&owner);
    auto *ownDb = new TOrvIBDatabase(&owner);
    auto *withDb = new TCmDataSet(&owner);
    withDb->SetDatabase(ownDb);
    auto *kept = new TCmDataSet(&owner);
    // The tag value is 33; a data set carrying it is passed over entirely, database and globals
    // alike.
    kept->SetTag(32 | 1);
    auto *sql = new TCmIBSQL(&owner);
    auto *tr = new TOrvIBTransaction(&owner);

    module_->BindDataSets(&owner, true);
    EXPECT_EQ(bare->Database(), module_->dbMain());
    EXPECT_EQ(bare->Transaction(), module_->trMain());
    EXPECT_EQ(bare->SQLGlobals(), module_->CmSQLGlobals());
    EXPECT_EQ(withDb->Database(), ownDb);
    EXPECT_EQ(withDb->Transaction(), module_->trMain());
    EXPECT_EQ(kept->Database(), nullptr);
    EXPECT_EQ(kept->SQLGlobals(), nullptr);
    EXPECT_EQ(sql->Database(), module_->dbMain());
    EXPECT_EQ(sql->Transaction(), module_->trMain());
    EXPECT_EQ(tr->DefaultDatabase(), module_->dbMain());
}

} // namespace
} // namespace tarvix::test
