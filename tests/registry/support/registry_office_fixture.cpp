// Copied from tests/forms/flow/office_fixture.cpp until one shared office-database template serves
// every test program.
#include "registry/support/registry_office_fixture.h"

#include <QFile>

#include "framework/config/orv_config.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/schema/orv_db_version.h"
#include "framework/system/orv_system.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"

namespace tarvix::test {

namespace {

// Exec and Rows open their own attachments with these; the user is the one TemplateDatabase
// creates the file under.
const QStringList kParams{QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")};

// Built once per run; every test works on a copy.
const QString &TemplateDatabase()
{
    // Never deleted, so the folder object lives until the process ends, whichever test asks for
    // the template last. The path below is a function static, so its lambda runs on the first call
    // and later calls only return the finished file's path.
    static TempDir *dir = new TempDir();
    static const QString path = [] {
        const QString file = dir->File(QStringLiteral("office.fdb"));
        {
            // The inner block ends the attachment's life before RunAllScripts is given the same
            // file.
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

// The program path is set and the old configuration dropped before the first GetInstance, so the
// settings made here belong to this test's folder. The configuration holds the database name
// before the data module is created, and the module is opened before the globals are filled in.
void RegistryOfficeTest::SetUp()
{
    TOrvSystem::SetProgramFilePathForTesting(dir_.File(QStringLiteral("TarvixCore")));
    TOrvConfigSingleton::Reset();
    TOrvConfigSingleton::RegisterConfigClass<TOrvConfigTarvix>();
    dbPath_ = dir_.File(QStringLiteral("office.fdb"));
    ASSERT_TRUE(QFile::copy(TemplateDatabase(), dbPath_));
    // QFile::copy takes over the permissions of the source; the owner needs both reading and
    // writing on the copy, since the tests change it.
    QFile::setPermissions(dbPath_, QFile::ReadOwner | QFile::WriteOwner);
    TOrvConfigTarvixSingleton::GetInstance()->GetAdminPassword()->SetValue(QStringLiteral("masterkey"));
    TOrvConfigTarvixSingleton::GetInstance()->GetDatabaseName()->SetValue(dbPath_);
    module_ = TClsDataModule::Create<TClsDBDataModule>(nullptr);
    module_->dbMain()->SetDatabaseName(dbPath_);
    module_->dbMain()->Open();
    TCmSQLGlobals *g = module_->CmSQLGlobals();
    g->SetUsuario(QStringLiteral("ADMIN"));
    // Scalar reads through an attachment of its own, not through module_. If no ADMIN row existed,
    // the invalid QVariant would become the ID 0.
    g->SetUsuarioID(Scalar(QStringLiteral("select ID from USUARIO where upper(USUARIO) = 'ADMIN'")).toInt());
    // The module's number is kept twice, as a number and as text; change both together.
    g->SetModuloID(8);
    g->SetModulo(QStringLiteral("8"));
}

void RegistryOfficeTest::TearDown()
{
    // The errors the module collected are printed only when the environment variable is set, and
    // before Free, as they are read from the module itself. module_ is tested because a failed
    // copy in SetUp returns before the module is created, while TearDown still runs.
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

// Runs all the statements in one transaction on a separate attachment and commits once after the
// last, so other attachments see none of them before that. The commit also makes the result
// visible to transactions that Rows starts later.
void RegistryOfficeTest::Exec(const QStringList &statements)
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

// Each call connects anew and starts its own transaction, so it sees what is already committed and
// not the pending work of module_. That makes it fit to judge what a window has really stored.
QList<QVariantList> RegistryOfficeTest::Rows(const QString &sql)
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
        // A database null becomes an invalid QVariant, which keeps it apart from an empty string
        // or a zero.
        for (int i = 0; i < st.ColumnCount(); ++i)
            row.append(st.IsNull(i) ? QVariant() : st.Value(i));
        rows.append(row);
    }
    tr.Commit();
    return rows;
}

// Gives the first column of the first row. No row at all and a null in that column both come back
// as an invalid QVariant, so a caller that must tell them apart has to use Rows.
QVariant RegistryOfficeTest::Scalar(const QString &sql)
{
    const auto rows = Rows(sql);
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

QStringList RegistryOfficeTest::LogTexts(const QString &formName)
{
    QStringList texts;
    // Ordering by ID makes the list comparable entry by entry. A null LOG adds an empty string, so
    // the list still has one entry for each row.
    for (const QVariantList &row : Rows(QStringLiteral("select LOG from USUARIO_LOG where FORMNAME = '") + formName +
                                        QStringLiteral("' order by ID")))
        texts << row.value(0).toString();
    return texts;
}

} // namespace tarvix::test
