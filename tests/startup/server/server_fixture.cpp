/*
 * Gives each test its own copy of the office database on the shared Firebird server, and undoes
 * the process-wide state afterwards. SetUp moves the program folder and registry into the test's
 * private folder, writes the connection settings there, registers the schema class and creates the
 * connection module last. Exec, Scalar and Rows go to the same database with the server's own
 * parameters, apart from the program's main connection.
 */
#include "startup/server/server_fixture.h"

#include <QFile>

#include "framework/config/orv_config.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/schema/orv_db_version.h"
#include "framework/startup/orv_db_connect_module.h"
#include "framework/system/orv_system.h"
#include "platform/registry/registry.h"
#include "support/db_query.h"

namespace tarvix::test {

void FirebirdServerTest::SetUp()
{
    // Not skipped: without the server these cases fail and say what is missing.
    ASSERT_TRUE(Server().Running()) << Server().Error().toStdString();
    TOrvSystem::SetProgramFilePathForTesting(dir_.File(QStringLiteral("TarvixCore")));
    TRegistry::SetRootFolder(dir_.File(QStringLiteral("registry")));
    TOrvConfigSingleton::Reset();
    TOrvDBVersionCommonSingleton::Reset();
    dbName_ = NewOfficeDatabase();
    TOrvConfigSingleton::RegisterConfigClass<TOrvConfigTarvix>();
    auto config = TOrvConfigTarvixSingleton::GetInstance();
    config->SetFileName(QStringLiteral("connection.ini"));
    config->Initialize();
    SetConnection(dbName_, Server().Password());
    RegisterDBVersionClass<TOrvDBVersionTarvix>();
    // Comes after SetConnection because the module reads the administrator password when it is
    // made; a test that changes the password must free and create it again.
    TClsDataModule::Create<TClsDBDataModule>(nullptr);
}

void FirebirdServerTest::SetConnection(const QString &databaseName, const QString &adminPassword)
{
    auto config = TOrvConfigTarvixSingleton::GetInstance();
    config->GetDatabaseName()->SetValue(databaseName);
    config->GetAdminPassword()->SetValue(adminPassword);
    config->Save();
    // Emptied in memory so that the value Load leaves can only have come from the file.
    config->GetAdminPassword()->SetValue(QString());
    config->Load();
}

QString FirebirdServerTest::IniText() const
{
    QFile f(dir_.File(QStringLiteral("connection.ini")));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

void FirebirdServerTest::TearDown()
{
    ResetDBConnectModuleInstance();
    // Null when SetUp stopped at its assertion, since GoogleTest still runs TearDown then.
    if (ClsDBDataModule)
        ClsDBDataModule->Free();
    TOrvDBVersionCommonSingleton::Reset();
    TOrvConfigSingleton::Reset();
    TOrvSystem::SetProgramFilePathForTesting(QString());
}

QString FirebirdServerTest::ServerPath(const QString &suffix) const
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    // With suffix "-novo" the name ends as Suite.Test-novo.fdb, so tests and their extra databases
    // don't collide.
    return FirebirdServer::Shared().DataFolder() + QLatin1Char('/') + QString::fromLatin1(test->test_suite_name()) +
           QLatin1Char('.') + QString::fromLatin1(test->name()) + suffix + QStringLiteral(".fdb");
}

QString FirebirdServerTest::NewOfficeDatabase(const QString &suffix)
{
    // Only the part after the last slash, the file name, is passed on.
    const QString path = ServerPath(suffix);
    return Server().CopyOfficeDatabase(path.section(QLatin1Char('/'), -1));
}

void FirebirdServerTest::Exec(const QStringList &statements)
{
    ExecuteOn(dbName_, statements, Server().Params());
}

QVariant FirebirdServerTest::Scalar(const QString &sql)
{
    return QueryScalar(dbName_, sql, Server().Params());
}

QList<QVariantList> FirebirdServerTest::Rows(const QString &sql)
{
    return QueryRows(dbName_, sql, Server().Params());
}

} // namespace tarvix::test
