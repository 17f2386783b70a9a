#include "dbmodule_fixture.h"

#include <QFile>
#include <QRegularExpression>

#include "framework/config/orv_config.h"
#include "framework/data/orv_ib_database.h"
#include "framework/schema/isql_script.h"
#include "framework/system/orv_system.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"

namespace tarvix::test {

namespace {

const QStringList kParams{QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")};

void RunCommonScripts(FbAttachment &attachment)
{
    for (int n = 0; n <= 10; ++n) {
        QFile file(QStringLiteral(":/sql/ORV_SCRIPT_COMMON_01_%1.sql").arg(n, 4, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("missing script ") + file.fileName());
        QStringList statements;
        if (!SplitIsqlStatements(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')), &statements))
            throw Exception(QStringLiteral("unparsable script ") + file.fileName());
        static const QRegularExpression skip(QStringLiteral(R"(^\s*(set\s+term|commit\b))"),
                                             QRegularExpression::CaseInsensitiveOption);
        for (const QString &sql : statements) {
            if (skip.match(sql).hasMatch())
                continue;
            FbTransaction tr(&attachment);
            tr.Start();
            FbStatement st(&tr);
            st.SetParamCheck(false);
            st.Prepare(sql);
            st.Execute();
            tr.Commit();
        }
    }
}

// Built once per run; every test gets a copy of the file.
const QString &TemplateDatabase()
{
    static TempDir *dir = new TempDir();
    static const QString path = [] {
        const QString file = dir->File(QStringLiteral("template.fdb"));
        FbAttachment attachment;
        attachment.CreateDatabase(file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        RunCommonScripts(attachment);
        attachment.Disconnect();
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
