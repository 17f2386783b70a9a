// The keep-alive of the main connection (MSG_KEEP_ALIVE set) when the Firebird server stops:
// one Portuguese message however many ticks follow, no crash, a start meanwhile told which
// server does not answer, and once the server is back the running program connects again and
// works on the same data without a restart.

#include <gtest/gtest.h>

#include "framework/config/orv_config.h"
#include "framework/data/cm_timer.h"
#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/schema/database_builder.h"
#include "platform/core/exception_message.h"
#include "startup/server/server_fixture.h"

namespace tarvix::test {
namespace {

class FirebirdServerKeepAliveTest : public FirebirdServerTest {
protected:
    void TearDown() override
    {
        // Whatever happened, the next case finds the server running.
        Server().Start();
        FirebirdServerTest::TearDown();
    }
    // The program's connection module as a start makes it, connected to the server.
    void StartProgram()
    {
        if (ClsDBDataModule)
            ClsDBDataModule->Free();
        TClsDataModule::Create<TClsDBDataModule>(nullptr);
        ClsDBDataModule->dbMain()->SetDatabaseName(dbName_);
        ClsDBDataModule->dbMain()->Open();
    }
};

TEST_F(FirebirdServerKeepAliveTest, TheServerStoppingIsToldOnceAndTheProgramWorksAgainOnceItIsBack)
{
    TOrvConfigTarvixSingleton::GetInstance()->GetMsgKeepAlive()->SetValue(1);
    StartProgram();
    TClsDBDataModule *module = ClsDBDataModule;
    ASSERT_TRUE(module->TimeKeepAlive()->Enabled());
    EXPECT_EQ(module->TimeKeepAlive()->Interval(), 60000);
    ASSERT_TRUE(module->SetParam(QStringLiteral("ANTES"), QStringLiteral("1")));

    QStringList shown;
    module->OnError = [&](const std::exception &e, const QList<TLogErrorDataBase> &) {
        shown << ExceptionMessage(e);
        module->KeepAliveTick(); // the box's modal loop lets the timer tick meanwhile
    };
    module->KeepAliveTick();
    EXPECT_TRUE(shown.isEmpty());

    Server().Crash();
    for (int tick = 0; tick < 5; ++tick)
        module->KeepAliveTick();
    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shown.first().startsWith(
        QStringLiteral("A comunicação com o servidor do banco de dados falhou: a conexão foi perdida ou o servidor "
                       "não responde.")))
        << shown.first().toStdString();
    EXPECT_EQ(module->DatabaseErrors().size(), 1);
    // A stored parameter read while the server is away gives the failure text, not a crash.
    EXPECT_EQ(module->GetParam(QStringLiteral("ANTES")), QString(QChar(255)));
    // A workstation starting meanwhile is told which server does not answer.
    const QString failure = DescribeConnectionFailure(dbName_);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("O servidor \"%1\" não foi encontrado ou não responde.")
                                       .arg(Server().Host())))
        << failure.toStdString();

    ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
    module->KeepAliveTick(); // connects again, silently
    EXPECT_EQ(shown.size(), 1);
    EXPECT_TRUE(module->dbMain()->Connected());

    // The running program finds everything it had saved and saves again.
    EXPECT_EQ(module->GetParam(QStringLiteral("ANTES")), QStringLiteral("1"));
    EXPECT_TRUE(module->SetParam(QStringLiteral("DEPOIS"), QStringLiteral("2")));
    EXPECT_EQ(Scalar(QStringLiteral("select VALOR from PARAMETROS where PARAMETRO = 'DEPOIS'")).toString(),
              QStringLiteral("2"));
    // Stopped again: told again once.
    Server().Crash();
    module->KeepAliveTick();
    module->KeepAliveTick();
    EXPECT_EQ(shown.size(), 2);
}

} // namespace
} // namespace tarvix::test
