/*
 * Gives a test its own program folder, registry root, configuration and database copy, and puts
 * the process-wide settings back afterwards. SetUp moves the paths into the temporary folder
 * first, then fills the configuration, and creates the data module last, when the database name is
 * already set. TearDown takes the module down before it resets the singletons. The SQL helpers
 * work on dbPath_, so they need SetUp to have run.
 */
#include "startup/core/startup_db_fixture.h"

#include <QFile>

#include "framework/config/orv_config.h"
#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/login/login_logic.h"
#include "framework/schema/orv_db_version.h"
#include "framework/startup/orv_db_connect_module.h"
#include "framework/system/orv_system.h"
#include "platform/registry/registry.h"
#include "support/db_query.h"
#include "support/office_database.h"

namespace tarvix::test {

void StartupDbTest::SetUp()
{
    TOrvSystem::SetProgramFilePathForTesting(dir_.File(QStringLiteral("TarvixCore")));
    TRegistry::SetRootFolder(dir_.File(QStringLiteral("registry")));
    TOrvConfigSingleton::Reset();
    TOrvDBVersionCommonSingleton::Reset();
    dbPath_ = OfficeDatabase::CopyTo(dir_.Path());
    TOrvConfigSingleton::RegisterConfigClass<TOrvConfigTarvix>();
    auto config = TOrvConfigTarvixSingleton::GetInstance();
    config->SetFileName(QStringLiteral("connection.ini"));
    config->Initialize();
    config->GetAdminPassword()->SetValue(QStringLiteral("masterkey"));
    config->GetDatabaseName()->SetValue(dbPath_);
    RegisterDBVersionClass<TOrvDBVersionTarvix>();
    TClsDataModule::Create<TClsDBDataModule>(nullptr);
}

void StartupDbTest::TearDown()
{
    ResetDBConnectModuleInstance();
    if (ClsDBDataModule)
        ClsDBDataModule->Free();
    TOrvDBVersionCommonSingleton::Reset();
    TOrvConfigSingleton::Reset();
    TOrvSystem::SetProgramFilePathForTesting(QString());
}

void StartupDbTest::Exec(const QStringList &statements)
{
    ExecuteOn(dbPath_, statements);
}

QVariant StartupDbTest::Scalar(const QString &sql)
{
    return QueryScalar(dbPath_, sql);
}

int StartupDbTest::AddUser(const QString &name, const QString &password, bool deactivated, int supervisorId,
                           bool inModule8)
{
    // Static, so ids rise across all tests of the process: the first user added gets 101, the next
    // 102.
    static int next = 100;
    const int id = ++next;
    QString safeName = name;
    // Doubles the quote for the SQL literal: D'AVILA is sent as D''AVILA.
    safeName.replace(QLatin1Char('\''), QStringLiteral("''"));
    // No password is stored as empty text, not as the digest of an empty string.
    const QString digest = password.isEmpty() ? QString() : PasswordDigest(password);
    QStringList sql{QStringLiteral("insert into USUARIO (ID, USUARIO, SENHA, PRIMEIRO_NOME, ULTIMO_NOME, SUPERVISOR, "
                                   "SUPERVISORID, DESATIVADO) values (%1, '%2', '%3', 'Nome', 'Sobrenome', 'F', %4, '%5')")
                        .arg(id)
                        .arg(safeName, digest)
                        .arg(supervisorId)
                        .arg(deactivated ? QStringLiteral("T") : QStringLiteral("F"))};
    if (inModule8)
        sql << QStringLiteral("insert into USUARIO_MODULO (USUARIOID, MODULOID, TUDO) values (%1, 8, 'N')").arg(id);
    // Added even when inModule8 is false, so such a user still has a module, just not 8.
    sql << QStringLiteral("insert into USUARIO_MODULO (USUARIOID, MODULOID) values (%1, 3)").arg(id);
    Exec(sql);
    return id;
}

QString StartupDbTest::IniText() const
{
    QFile f(dir_.File(QStringLiteral("connection.ini")));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

} // namespace tarvix::test
