/*
 * Gives each test its own office database file plus the global state around it: program path,
 * configuration singleton and an open connection module. SetUp fills the configuration before it
 * creates and opens the module, and TearDown frees the module before it resets the configuration.
 * Exec, Rows and Scalar work by dbPath_, while Store writes through module_.
 */
#include "support/office_fixture.h"

#include "framework/config/orv_config.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/system/orv_system.h"
#include "support/db_query.h"
#include "support/office_database.h"

namespace tarvix::test {

void OfficeFormTest::SetUp()
{
    TOrvSystem::SetProgramFilePathForTesting(dir_.File(QStringLiteral("TarvixCore")));
    TOrvConfigSingleton::Reset();
    TOrvConfigSingleton::RegisterConfigClass<TOrvConfigTarvix>();
    dbPath_ = OfficeDatabase::CopyTo(dir_.Path());
    TOrvConfigTarvixSingleton::GetInstance()->GetAdminPassword()->SetValue(QStringLiteral("masterkey"));
    TOrvConfigTarvixSingleton::GetInstance()->GetDatabaseName()->SetValue(dbPath_);
    module_ = TClsDataModule::Create<TClsDBDataModule>(nullptr);
    module_->dbMain()->SetDatabaseName(dbPath_);
    module_->dbMain()->Open();
    TCmSQLGlobals *g = module_->CmSQLGlobals();
    g->SetUsuario(QStringLiteral("ADMIN"));
    // Looked up in this copy rather than fixed, since the ID comes from the data in the template.
    g->SetUsuarioID(Scalar(QStringLiteral("select ID from USUARIO where upper(USUARIO) = 'ADMIN'")).toInt());
    g->SetModuloID(8);
    g->SetModulo(QStringLiteral("8"));
}

void OfficeFormTest::TearDown()
{
    // googletest runs TearDown even when SetUp threw, for instance from CopyTo, and module_ is
    // then still null. The error lists belong to the module, so they are printed before Free.
    if (module_ && qEnvironmentVariableIsSet("TARVIX_SHOW_ERRORS")) {
        for (const TLogError &e : module_->Errors())
            qWarning("error: %s", qPrintable(e.Message));
        for (const TLogErrorDataBase &e : module_->DatabaseErrors())
            qWarning("db error: %s", qPrintable(e.Message));
    }
    if (module_)
        module_->Free();
    module_ = nullptr;
    TOrvConfigSingleton::Reset();
    TOrvSystem::SetProgramFilePathForTesting(QString());
}

void OfficeFormTest::Exec(const QStringList &statements)
{
    ExecuteOn(dbPath_, statements);
}

QList<QVariantList> OfficeFormTest::Rows(const QString &sql)
{
    return QueryRows(dbPath_, sql);
}

QVariant OfficeFormTest::Scalar(const QString &sql)
{
    return QueryScalar(dbPath_, sql);
}

void OfficeFormTest::Store(const QString &name, const QString &value)
{
    // A failed ASSERT returns from Store only; the calling test goes on unless it checks
    // HasFatalFailure.
    ASSERT_TRUE(module_->SetParamFor(name, value, QString(), QStringLiteral("8")));
}

QString OfficeFormTest::Raw(const QString &name)
{
    // Reads the table directly, bypassing the module, with the same module "8" that Store writes.
    return Scalar(QStringLiteral("select VALOR from PARAMETROS where PARAMETRO = '%1' and MODULO = '8'").arg(name))
        .toString();
}

QStringList OfficeFormTest::LogTexts(const QString &formName)
{
    QStringList texts;
    for (const QVariantList &row : Rows(QStringLiteral("select LOG from USUARIO_LOG where FORMNAME = '") + formName +
                                        QStringLiteral("' order by ID")))
        texts << row.value(0).toString();
    return texts;
}

} // namespace tarvix::test
