/*
 * Gives each test a private program folder, a fresh configuration and its own copy of the office
 * database. The configuration is written in SetUp, the module is made later on request, and the
 * query helpers go through the database path instead of the module's connection.
 */
#include "dbmodule_fixture.h"

#include "framework/config/orv_config.h"
#include "framework/data/orv_ib_database.h"
#include "framework/system/orv_system.h"
#include "support/db_query.h"
#include "support/office_database.h"

namespace tarvix::test {

void DbModuleTest::SetUp()
{
    // Set before the configuration is rebuilt, so that the configuration starts out with the
    // private folder as program folder.
    TOrvSystem::SetProgramFilePathForTesting(dir_.File(QStringLiteral("TarvixCore")));
    TOrvConfigSingleton::Reset();
    TOrvConfigSingleton::RegisterConfigClass<TOrvConfigTarvix>();
    dbPath_ = OfficeDatabase::CopyTo(dir_.Path());
    TOrvConfigTarvixSingleton::GetInstance()->GetAdminPassword()->SetValue(QStringLiteral("masterkey"));
    TOrvConfigTarvixSingleton::GetInstance()->GetDatabaseName()->SetValue(dbPath_);
}

void DbModuleTest::TearDown()
{
    // The module goes first, because its destruction can still write pending log entries and needs
    // the folder and the configuration.
    DestroyModule();
    TOrvConfigSingleton::Reset();
    TOrvSystem::SetProgramFilePathForTesting(QString());
}

void DbModuleTest::CreateModule(bool connect)
{
    module_ = TClsDataModule::Create<TClsDBDataModule>(nullptr);
    // Takes the path stored by SetUp, which therefore has to run earlier.
    module_->dbMain()->SetDatabaseName(dbPath_);
    if (connect)
        module_->dbMain()->Open();
}

void DbModuleTest::DestroyModule()
{
    if (module_)
        module_->Free();
    // Cleared so that TearDown can call this again after a test has destroyed the module itself.
    module_ = nullptr;
}

void DbModuleTest::Exec(const QStringList &statements)
{
    ExecuteOn(dbPath_, statements);
}

QList<QVariantList> DbModuleTest::Rows(const QString &sql)
{
    return QueryRows(dbPath_, sql);
}

QVariant DbModuleTest::Scalar(const QString &sql)
{
    return QueryScalar(dbPath_, sql);
}

} // namespace tarvix::test
