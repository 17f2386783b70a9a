#include "startup/core/startup_db_fixture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "framework/config/orv_config.h"
#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/login/login_logic.h"
#include "framework/schema/orv_db_admin.h"
#include "framework/schema/orv_db_version.h"
#include "framework/startup/orv_db_connect_module.h"
#include "framework/system/orv_system.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "platform/registry/registry.h"

namespace tarvix::test {

namespace {

const QStringList kParams{QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")};

// Building the schema takes long, and ctest runs each case in a process of its own: the
// template is kept in the temp folder under the digest of the scripts, made once per change.
const QString &TemplateDatabase()
{
    static const QString path = [] {
        QCryptographicHash hash(QCryptographicHash::Md5);
        QDirIterator it(QStringLiteral(":/sql"), QDirIterator::Subdirectories);
        QStringList names;
        while (it.hasNext())
            names.append(it.next());
        names.sort();
        for (const QString &name : names) {
            QFile f(name);
            if (f.open(QIODevice::ReadOnly))
                hash.addData(f.readAll());
        }
        const QString file = QDir::tempPath() + QStringLiteral("/tarvix-startup-template-") +
                             QString::fromLatin1(hash.result().toHex()) + QStringLiteral(".fdb");
        if (QFileInfo::exists(file))
            return file;
        static TempDir *dir = new TempDir();
        const QString building = dir->File(QStringLiteral("template.fdb"));
        TOrvDBVersionCommonSingleton::Reset();
        RegisterDBVersionClass<TOrvDBVersionTarvix>();
        QString error;
        if (!CreateNewDatabase(building, &error))
            throw Exception(QStringLiteral("template database: ") + error);
        TOrvDBVersionCommonSingleton::Reset();
        const QString partial = file + QStringLiteral(".") + QString::number(QCoreApplication::applicationPid());
        QFile::copy(building, partial);
        if (!QFile::rename(partial, file))
            QFile::remove(partial); // another process was first
        return QFileInfo::exists(file) ? file : building;
    }();
    return path;
}

} // namespace

QString CopyFullSchemaDatabase(const QString &folder, const QString &name)
{
    const QString target = folder + QLatin1Char('/') + name;
    if (!QFile::copy(TemplateDatabase(), target))
        throw Exception(QStringLiteral("cannot copy the template database"));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

void StartupDbTest::SetUp()
{
    TOrvSystem::SetProgramFilePathForTesting(dir_.File(QStringLiteral("TarvixCore")));
    TRegistry::SetRootFolder(dir_.File(QStringLiteral("registry")));
    TOrvConfigSingleton::Reset();
    TOrvDBVersionCommonSingleton::Reset();
    dbPath_ = CopyFullSchemaDatabase(dir_.Path());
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

QVariant StartupDbTest::Scalar(const QString &sql)
{
    FbAttachment attachment;
    attachment.Connect(dbPath_, kParams);
    FbTransaction tr(&attachment);
    tr.Start();
    FbStatement st(&tr);
    st.Prepare(sql);
    st.Execute();
    QVariant value;
    if (st.Fetch() && !st.IsNull(0))
        value = st.Value(0);
    tr.Commit();
    return value;
}

int StartupDbTest::AddUser(const QString &name, const QString &password, bool deactivated, int supervisorId,
                           bool inModule8)
{
    static int next = 100;
    const int id = ++next;
    QString safeName = name;
    safeName.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString digest = password.isEmpty() ? QString() : PasswordDigest(password);
    QStringList sql{QStringLiteral("insert into USUARIO (ID, USUARIO, SENHA, PRIMEIRO_NOME, ULTIMO_NOME, SUPERVISOR, "
                                   "SUPERVISORID, DESATIVADO) values (%1, '%2', '%3', 'Nome', 'Sobrenome', 'F', %4, '%5')")
                        .arg(id)
                        .arg(safeName, digest)
                        .arg(supervisorId)
                        .arg(deactivated ? QStringLiteral("T") : QStringLiteral("F"))};
    if (inModule8)
        sql << QStringLiteral("insert into USUARIO_MODULO (USUARIOID, MODULOID, TUDO) values (%1, 8, 'N')").arg(id);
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
