// The README's isql recipe for adding an office user, followed as written: its SQL run by
// isql-fb on a copy of the office database gives a user who logs in, is asked for a first
// password, and can be chosen as the responsible user of a process.

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "forms/core/form.h"
#include "forms/locate/lookup_picker.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/login/login_logic.h"
#include "platform/data/datasource.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "registry/processes/frm_cad_processo.h"
#include "startup/core/startup_db_fixture.h"
#include "startup/login/cls_login.h"

namespace tarvix::test {
namespace {

// The SQL block of the README's paragraph on office users, its lines as the reader copies them.
QString ReadmeOfficeUserSql()
{
    QFile readme(QStringLiteral(TARVIX_README));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype paragraph = text.indexOf(QStringLiteral("**Office users.**"));
    const qsizetype open = text.indexOf(QStringLiteral("```sql"), paragraph);
    const qsizetype close = text.indexOf(QStringLiteral("```"), open + 6);
    if (paragraph < 0 || open < 0 || close < 0)
        return {};
    QStringList lines = text.mid(open + 6, close - open - 6).split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.trimmed();
    return lines.join(QLatin1Char('\n'));
}

class OfficeUserRecipeTest : public StartupDbTest {};

TEST_F(OfficeUserRecipeTest, TheReadmeRecipeAddsAnOfficeUserWhoLogsInAndCanBeResponsibleForAProcess)
{
    const QString sql = ReadmeOfficeUserSql();
    ASSERT_TRUE(sql.contains(QStringLiteral("insert into USUARIO "))) << sql.toStdString();
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    ASSERT_FALSE(isql.isEmpty()) << "No isql-fb (package firebird3.0-utils): run scripts/setup.";
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(isql, {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                     dbPath_});
    run.write(sql.toUtf8() + "\nexit;\n");
    run.closeWriteChannel();
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAll().toStdString();
    ASSERT_EQ(Scalar(QStringLiteral("select count(*) from USUARIO where USUARIO = 'MARIA'")).toInt(), 1);

    // The login: the user, no password, the first password typed twice.
    TOrvIBDatabase *db = ClsDBDataModule->dbMain();
    db->SetDatabaseName(dbPath_);
    db->Open();
    int firstPassword = 0;
    SetModalShownHook([&](TForm *form) {
        if (auto *login = qobject_cast<TClsLogin *>(form)) {
            QTest::mouseClick(login->edtUser, Qt::LeftButton);
            QTest::keyClicks(login->edtUser, QStringLiteral("maria"));
            QTest::mouseClick(login->btnLogin, Qt::LeftButton);
        } else if (auto *confirm = qobject_cast<TClsLoginConfirmUser *>(form)) {
            ++firstPassword;
            QTest::mouseClick(confirm->edtPassword, Qt::LeftButton);
            QTest::keyClicks(confirm->edtPassword, QStringLiteral("Caixa2026"));
            QTest::mouseClick(confirm->edtConfirm, Qt::LeftButton);
            QTest::keyClicks(confirm->edtConfirm, QStringLiteral("Caixa2026"));
            QTest::mouseClick(confirm->btnOK, Qt::LeftButton);
        } else {
            ADD_FAILURE() << "unexpected window " << form->metaObject()->className();
            form->SetModalResult(mrCancel);
        }
    });
    const bool loggedIn = ExecuteLogin(QString());
    SetModalShownHook({});
    EXPECT_TRUE(loggedIn);
    EXPECT_EQ(firstPassword, 1);
    EXPECT_EQ(ClsDBDataModule->CmSQLGlobals()->Usuario(), QStringLiteral("MARIA"));
    EXPECT_EQ(Scalar(QStringLiteral("select SENHA from USUARIO where USUARIO = 'MARIA'")).toString(),
              PasswordDigest(QStringLiteral("Caixa2026")));

    // Chosen as "Usuário Responsável" of a new process by typing the user.
    auto *common = TClsDataModule::Create<TdmCommon>(nullptr);
    auto *tarvix = TClsDataModule::Create<TdmTarvix>(nullptr);
    {
        TFormPtr<TfrmCadProcesso> form(CreateForm<TfrmCadProcesso>(nullptr));
        form->SetProcess(true, 0, false);
        form->Show();
        form->WaitForLoader();
        form->StartEditing();
        QTest::mouseClick(form->edtUsuarioResp, Qt::LeftButton);
        QTest::keyClicks(form->edtUsuarioResp, QStringLiteral("maria"));
        QTest::keyClick(form->edtUsuarioResp, Qt::Key_Tab);
        EXPECT_EQ(form->pkUsuarioResp->Panel->text(), QStringLiteral("Maria Souza"));
        form->CancelRecord();
    }
    tarvix->Free();
    common->Free();
}

} // namespace
} // namespace tarvix::test
