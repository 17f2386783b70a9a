// The start-up against a Firebird server, through "host/port:path": connecting and the first
// login, the stored parameters and the user log written on the server, a new database created
// there with the whole schema, a creation cut short recognised by the next start and rebuilt,
// and a wrong administrator password in "connection.ini" told in words.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "framework/config/orv_config.h"
#include "framework/ui/orvmessage.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/login/login_logic.h"
#include "framework/schema/database_builder.h"
#include "framework/schema/orv_db_admin.h"
#include "framework/startup/orv_db_connect_module.h"
#include "startup/app/orv_app_data_module.h"
#include "startup/dbdialogs/db_dialogs.h"
#include "startup/login/cls_login.h"
#include "startup/server/server_fixture.h"
#include "support/db_query.h"
#include "support/message_script.h"

namespace tarvix::test {
namespace {

class FirebirdServerStartTest : public FirebirdServerTest {
protected:
    void TearDown() override
    {
        SetModalShownHook({});
        ResetAppDataModuleInstance();
        FirebirdServerTest::TearDown();
    }
    // The start's connection with the server dialog answered by Cancel; counts the dialogs.
    bool Connect(QString &message, int *dialogs = nullptr)
    {
        AppDataModuleInstance();
        SetModalShownHook([dialogs](TForm *form) {
            if (dialogs)
                ++*dialogs;
            form->SetModalResult(mrCancel);
        });
        const bool ok = DBConnectModuleInstance()->ConnectWithRetry(message);
        SetModalShownHook({});
        return ok;
    }
};

TEST_F(FirebirdServerStartTest, StartsLogsInAndWritesThroughTheServer)
{
    QString message;
    int dialogs = 0;
    ASSERT_TRUE(Connect(message, &dialogs)) << message.toStdString();
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    TOrvIBDatabase *db = ClsDBDataModule->dbMain();
    EXPECT_EQ(db->DatabaseName(), dbName_);
    // The administrator password came from "connection.ini", where it is not in clear.
    EXPECT_TRUE(IniText().contains(QStringLiteral("ADMIN_PASSWORD="))) << IniText().toStdString();
    EXPECT_FALSE(IniText().contains(Server().Password()));
    EXPECT_TRUE(db->Attachment().ServerVersion().contains(QStringLiteral("Firebird 3")))
        << db->Attachment().ServerVersion().toStdString();

    // The first login of ADMIN registers its password.
    SetModalShownHook([](TForm *form) {
        if (auto *login = qobject_cast<TClsLogin *>(form)) {
            login->edtUser->setText(QStringLiteral("ADMIN"));
            login->btnLoginClick();
        } else if (auto *confirm = qobject_cast<TClsLoginConfirmUser *>(form)) {
            confirm->edtPassword->setText(QStringLiteral("João123"));
            confirm->edtConfirm->setText(QStringLiteral("João123"));
            confirm->btnOKClick();
        }
    });
    ASSERT_TRUE(ExecuteLogin(QString()));
    SetModalShownHook({});
    EXPECT_EQ(ClsDBDataModule->CmSQLGlobals()->UsuarioID(), 1);

    // Another workstation sees what this one committed, accents and all.
    EXPECT_EQ(Scalar(QStringLiteral("select SENHA from USUARIO where ID = 1")).toString(),
              PasswordDigest(QStringLiteral("João123")));
    EXPECT_TRUE(ClsDBDataModule->SetParam(QStringLiteral("Servidor"), QStringLiteral("Estação ç")));
    EXPECT_EQ(Scalar(QStringLiteral("select VALOR from PARAMETROS where PARAMETRO = 'SERVIDOR'")).toString(),
              QStringLiteral("Estação ç"));
    ClsDBDataModule->LogUserAction(nullptr, QStringLiteral("Servidor - teste"), QStringLiteral("TfrmTeste"),
                                   QStringLiteral("Gravado no servidor"), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select TELA from USUARIO_LOG where LOG = 'Gravado no servidor'")).toString(),
              QStringLiteral("Servidor"));
}

TEST_F(FirebirdServerStartTest, CreatesANewDatabaseOnTheServerWithTheWholeSchema)
{
    const QString path = ServerPath(QStringLiteral("-novo"));
    const QString name = Server().DatabaseName(path);
    // From the start's server dialog, as the user does after a failed connection: "Criar Banco de
    // Dados...", the server and the file typed, Criar. The dialog then offers the new database
    // without the old failure's reason.
    {
        AppDataModuleInstance();
        TFormPtr<TClsLoginServer> login(CreateForm<TClsLoginServer>(nullptr));
        login->Show();
        QApplication::setActiveWindow(login.get());
        login->SetFailureReason(QStringLiteral("O arquivo do banco de dados não foi encontrado."));
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Banco de Dados criado com sucesso."), BoxResult::Ok);
        SetModalShownHook([&](TForm *form) {
            auto *create = qobject_cast<TClsCreateDataBase *>(form);
            ASSERT_NE(create, nullptr);
            QTest::keyClicks(create->edtServerName, Server().Host());
            QTest::mouseClick(create->edtFile, Qt::LeftButton);
            QTest::keyClicks(create->edtFile, path);
            QTest::mouseClick(create->btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(login->btCreateDB, Qt::LeftButton);
        SetModalShownHook({});
        boxes.VerifyAllShown();
        EXPECT_EQ(login->edtServidor->text(), Server().Host() + QLatin1Char(':') + path);
        EXPECT_FALSE(login->lblMotivo->isVisibleTo(login.get())) << login->lblMotivo->text().toStdString();
        EXPECT_TRUE(login->btConectar->hasFocus());
    }
    QString message;
    EXPECT_EQ(ProbeDatabase(name).Condition, TDatabaseCondition::Complete);
    // The same scripts ran as in the template the embedded engine built.
    const QString versions = QStringLiteral("select SCRIPT, NUMERO from VERSAO order by ID");
    EXPECT_EQ(QueryRows(name, versions, Server().Params()), Rows(versions));

    // Asked again over it: refused, nothing touched.
    EXPECT_FALSE(TOrvCreateDatabaseLogic::Create(Server().Host(), path, &message));
    EXPECT_TRUE(message.contains(QStringLiteral("já existe"))) << message.toStdString();
    EXPECT_EQ(ProbeDatabase(name).Condition, TDatabaseCondition::Complete);
}

TEST_F(FirebirdServerStartTest, ACreationCutShortIsRecognisedAndRebuiltByTheNextStart)
{
    const QString name = Server().DatabaseName(ServerPath(QStringLiteral("-cortado")));
    // The creation dialog's work in a process of its own, killed half-way through the scripts.
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARVIX_PROBE_DATABASE"), name);
    env.insert(QStringLiteral("TARVIX_PROBE_ADMIN_PASSWORD"), Server().Password());
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral(TARVIX_START_PROBE),
                {QStringLiteral("build"), dir_.Path(), QStringLiteral("script"), QStringLiteral("20")});
    ASSERT_TRUE(probe.waitForFinished(300000));
    ASSERT_EQ(probe.exitStatus(), QProcess::CrashExit) << probe.readAll().toStdString();
    // On a server the file stays under its name; its mark tells it is half-made.
    EXPECT_EQ(ProbeDatabase(name).Condition, TDatabaseCondition::HalfMade);

    SetConnection(name, Server().Password());
    QString message;
    int dialogs = 0;
    ASSERT_TRUE(Connect(message, &dialogs)) << message.toStdString();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(ClsDBDataModule->dbMain()->DatabaseName(), name);
    EXPECT_EQ(ProbeDatabase(name).Condition, TDatabaseCondition::Complete);
    EXPECT_EQ(QueryScalar(name, QStringLiteral("select count(*) from USUARIO where USUARIO = 'ADMIN'"),
                          Server().Params())
                  .toInt(),
              1);
}

TEST_F(FirebirdServerStartTest, AWrongAdministratorPasswordIsToldInWords)
{
    SetConnection(dbName_, QStringLiteral("errada"));
    ClsDBDataModule->Free(); // the connection module reads the password when it is made
    TClsDataModule::Create<TClsDBDataModule>(nullptr);
    QString message;
    int dialogs = 0;
    EXPECT_FALSE(Connect(message, &dialogs));
    EXPECT_EQ(dialogs, 1); // the server dialog, cancelled
    const QString failure = DBConnectModuleInstance()->LastConnectFailure();
    EXPECT_TRUE(failure.startsWith(QStringLiteral("O servidor recusou o usuário ou a senha de administrador")))
        << failure.toStdString();
    EXPECT_FALSE(failure.contains(QStringLiteral("errada")));
    EXPECT_FALSE(ClsDBDataModule->dbMain()->Connected());
}

// A database file that is not on the server is said to be missing, by its name, in the server
// dialog: not sent to check rights the file does not have.
TEST_F(FirebirdServerStartTest, AFileMissingOnTheServerIsNamedInTheServerDialog)
{
    const QString missing = ServerPath(QStringLiteral("_NÃO_EXISTE"));
    SetConnection(Server().DatabaseName(missing), Server().Password());
    AppDataModuleInstance();
    int dialogs = 0;
    SetModalShownHook([&](TForm *form) {
        ++dialogs;
        auto *server = qobject_cast<TClsLoginServer *>(form);
        ASSERT_NE(server, nullptr);
        const QString reason = ReadableText(server->lblMotivo->text());
        EXPECT_TRUE(server->lblMotivo->isVisible());
        EXPECT_TRUE(reason.startsWith(QStringLiteral("O arquivo do banco de dados \"%1\" não existe no servidor \"%2\"")
                                          .arg(missing, Server().Host())))
            << reason.toStdString();
        EXPECT_FALSE(reason.contains(QStringLiteral("permiss"))) << reason.toStdString();
        // The hint of the field says how a server's database is named.
        EXPECT_EQ(server->edtServidor->toolTip(), QStringLiteral("<nome servidor>:<caminho do banco de dados>"));
        form->SetModalResult(mrCancel);
    });
    QString message;
    EXPECT_FALSE(DBConnectModuleInstance()->ConnectWithRetry(message));
    SetModalShownHook({});
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(ClsDBDataModule->dbMain()->Connected());
}

} // namespace
} // namespace tarvix::test
