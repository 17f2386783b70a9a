#include "dbmodule_fixture.h"

#include <QFile>

#include "framework/config/orv_config.h"
#include "framework/data/orv_ib_database.h"
#include "framework/schema/orv_db_version.h"
#include "framework/system/orv_system.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"

namespace tarvix::test {

namespace {

const QStringList kParams{QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")};

// Built once per run; every test gets a copy of the file.
const QString &TemplateDatabase()
{
    static TempDir *dir = new TempDir();
    static const QString path = [] {
        const QString file = dir->File(QStringLiteral("template.fdb"));
        {
            FbAttachment attachment;
            attachment.CreateDatabase(file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        }
        // The common set alone holds every table the connection module uses.
        auto *version = TClsDataModule::CreateModule<TOrvDBVersionCommon>(nullptr, true);
        version->SetCredentials(QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        version->RunAllScripts(file);
        version->Free();
        return file;
    }();
    return path;
}

} // namespace

QString CopyCommonSchemaDatabase(const QString &folder, const QString &name)
{
    const QString target = folder + QLatin1Char('/') + name;
    if (!QFile::copy(TemplateDatabase(), target))
        throw Exception(QStringLiteral("cannot copy the template database"));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

void DbModuleTest::SetUp()
{
    TOrvSystem::SetProgramFilePathForTesting(dir_.File(QStringLiteral("TarvixCore")));
    TOrvConfigSingleton::Reset();
    TOrvConfigSingleton::RegisterConfigClass<TOrvConfigTarvix>();
    dbPath_ = CopyCommonSchemaDatabase(dir_.Path());
    TOrvConfigTarvixSingleton::GetInstance()->GetAdminPassword()->SetValue(QStringLiteral("masterkey"));
    TOrvConfigTarvixSingleton::GetInstance()->GetDatabaseName()->SetValue(dbPath_);
}

void DbModuleTest::TearDown()
{
    DestroyModule();
    TOrvConfigSingleton::Reset();
    TOrvSystem::SetProgramFilePathForTesting(QString());
}

void DbModuleTest::CreateModule(bool connect)
{
    module_ = TClsDataModule::Create<TClsDBDataModule>(nullptr);
    module_->dbMain()->SetDatabaseName(dbPath_);
    if (connect)
        module_->dbMain()->Open();
}

void DbModuleTest::DestroyModule()
{
    if (module_)
        module_->Free();
    module_ = nullptr;
}

void DbModuleTest::Exec(const QStringList &statements)
{
    FbAttachment attachment;
    attachment.Connect(dbPath_, kParams);
    FbTransaction tr(&attachment);
    tr.Start();
    for (const QString &sql : statements) {
        FbStatement st(&tr);
        st.SetParamCheck(false);
        st.Prepare(sql);
        st.Execute();
    }
    tr.Commit();
}

QList<QVariantList> DbModuleTest::Rows(const QString &sql)
{
    FbAttachment attachment;
    attachment.Connect(dbPath_, kParams);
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

QVariant DbModuleTest::Scalar(const QString &sql)
{
    const auto rows = Rows(sql);
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

} // namespace tarvix::test
