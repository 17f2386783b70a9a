#include "attachment_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include "framework/config/orv_config.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/schema/orv_db_version.h"
#include "framework/system/orv_system.h"
#include "framework/util/orvutils.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"

namespace tarvix::test {

namespace {

const QStringList kParams{QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")};

// Built once per run; every test works on a copy.
const QString &TemplateDatabase()
{
    static TempDir *dir = new TempDir();
    static const QString path = [] {
        const QString file = dir->File(QStringLiteral("office.fdb"));
        {
            FbAttachment attachment;
            attachment.CreateDatabase(file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        }
        auto *version = TClsDataModule::CreateModule<TOrvDBVersionTarvix>(nullptr, true);
        version->SetCredentials(QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        version->RunAllScripts(file);
        version->Free();
        return file;
    }();
    return path;
}

} // namespace

void AttachmentStoreTest::SetUp()
{
    TOrvSystem::SetProgramFilePathForTesting(dir_.File(QStringLiteral("TarvixCore")));
    TOrvConfigSingleton::Reset();
    TOrvConfigSingleton::RegisterConfigClass<TOrvConfigTarvix>();
    dbPath_ = dir_.File(QStringLiteral("office.fdb"));
    ASSERT_TRUE(QFile::copy(TemplateDatabase(), dbPath_));
    QFile::setPermissions(dbPath_, QFile::ReadOwner | QFile::WriteOwner);
    TOrvConfigTarvixSingleton::GetInstance()->GetAdminPassword()->SetValue(QStringLiteral("masterkey"));
    TOrvConfigTarvixSingleton::GetInstance()->GetDatabaseName()->SetValue(dbPath_);
    module_ = TClsDataModule::Create<TClsDBDataModule>(nullptr);
    module_->dbMain()->SetDatabaseName(dbPath_);
    module_->dbMain()->Open();
    TCmSQLGlobals *g = module_->CmSQLGlobals();
    g->SetUsuario(QStringLiteral("ADMIN"));
    g->SetUsuarioID(Scalar(QStringLiteral("select ID from USUARIO where upper(USUARIO) = 'ADMIN'")).toInt());
    g->SetModuloID(8);
    g->SetModulo(QStringLiteral("8"));
    store_ = std::make_unique<TAttachmentStore>(&host_, module_);
}

void AttachmentStoreTest::TearDown()
{
    store_.reset();
    if (module_)
        module_->Free();
    module_ = nullptr;
    TOrvConfigSingleton::Reset();
    TOrvSystem::SetProgramFilePathForTesting(QString());
}

void AttachmentStoreTest::Exec(const QStringList &statements)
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

QList<QVariantList> AttachmentStoreTest::Rows(const QString &sql)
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

QVariant AttachmentStoreTest::Scalar(const QString &sql)
{
    const auto rows = Rows(sql);
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

QString AttachmentStoreTest::WriteFile(const QString &name, const QByteArray &bytes)
{
    const QString path = dir_.File(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TInfoAnexo AttachmentStoreTest::Store(const QString &path, bool isTax)
{
    TInfoAnexo info;
    store_->AddAttachment(UserId(), path, info, isTax, QDate(2025, 1, 31),
                          module_->trMain());
    module_->trMain()->Commit();
    return info;
}

int AttachmentStoreTest::UserId() const
{
    return module_->CmSQLGlobals()->UsuarioID();
}

QStringList AttachmentStoreTest::StrayTempFiles() const
{
    return QDir(GetTempFolder()).entryList({QStringLiteral("tvx*"), QStringLiteral("*.gz")}, QDir::Files);
}

QByteArray SampleBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i < 256 ? i : int(random.bounded(256)));
    return bytes;
}

QByteArray SystemGunzip(const QByteArray &gzip, int *exitCode)
{
    QProcess gunzip;
    gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc")});
    gunzip.waitForStarted();
    gunzip.write(gzip);
    gunzip.closeWriteChannel();
    gunzip.waitForFinished();
    if (exitCode)
        *exitCode = gunzip.exitCode();
    return gunzip.exitCode() == 0 ? gunzip.readAllStandardOutput() : QByteArray();
}

} // namespace tarvix::test
