// The schema upgrade of a database on a Firebird server: the backup question, the backup made
// by the server's services beside the database, the version-control window refusing while
// another workstation is attached, listing it with its address and ending it, then the
// upgrade itself. A backup the server refuses leaves the upgrade blocked.

#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "framework/config/orv_config.h"
#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/schema/database_builder.h"
#include "framework/schema/orv_db_admin.h"
#include "framework/schema/orv_db_version.h"
#include "framework/startup/orv_db_connect_module.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_error.h"
#include "platform/fb/fb_services.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "controls/labels/cm_panel.h"
#include "startup/app/orv_app_data_module.h"
#include "startup/dbdialogs/db_dialogs.h"
#include "startup/server/server_fixture.h"
#include "support/db_query.h"
#include "support/message_script.h"

namespace tarvix::test {
namespace {

// The product's scripts but the last: what a workstation finds after the program was updated.
class TOrvDBVersionOneBehind : public TOrvDBVersionTarvix {
public:
    using TOrvDBVersionTarvix::TOrvDBVersionTarvix;
    void LoadScriptLists() override
    {
        TOrvDBVersionTarvix::LoadScriptLists();
        TOrvSQLScriptVersionList all;
        all.Assign(Scripts->Versions());
        Scripts->Versions().Clear();
        for (int i = 0; i + 1 < all.Count(); ++i)
            Scripts->Versions().Add().Assign(all.Items(i));
    }
};

class FirebirdServerUpgradeTest : public FirebirdServerTest {
protected:
    void TearDown() override
    {
        SetModalShownHook({});
        ResetAppDataModuleInstance();
        FirebirdServerTest::TearDown();
    }

    // A database on the server built by every script but the last.
    QString OneScriptBehind()
    {
        const QString name = Server().DatabaseName(ServerPath(QStringLiteral("-anterior")));
        {
            FbAttachment attachment;
            attachment.CreateDatabase(name, Server().User(), Server().Password(), 4096);
        }
        auto *older = TClsDataModule::CreateModule<TOrvDBVersionOneBehind>(nullptr, true);
        older->SetCredentials(Server().User(), Server().Password());
        const bool built = older->RunAllScripts(name);
        older->Free();
        EXPECT_TRUE(built);
        return name;
    }
    QStringList Backups()
    {
        return QDir(Server().DataFolder())
            .entryList({QFileInfo(ServerPath(QStringLiteral("-anterior"))).fileName() + QStringLiteral("-*.gbk")});
    }
};

TEST_F(FirebirdServerUpgradeTest, BacksUpOnTheServerEndsTheOtherWorkstationAndUpgrades)
{
    const QString name = OneScriptBehind();
    EXPECT_EQ(ProbeDatabase(name).Condition, TDatabaseCondition::Incomplete);
    TOrvConfigTarvixSingleton::GetInstance()->GetDatabaseName()->SetValue(name);

    // Another workstation has the program open on the same database.
    FbAttachment other;
    other.Connect(name, Server().Params());

    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("Existe(m) 1 usuário(s) conectados."), BoxResult::Ok)
        .Expect(QStringLiteral("Deseja realmente encerrar a conexão"), BoxResult::Yes);
    int questions = 0;
    QStringList listed;
    bool panelAfterEnding = true;
    QString backupFile;
    AppDataModuleInstance();
    SetModalShownHook([&](TForm *form) {
        if (qobject_cast<TClsBackupAuth *>(form)) {
            ++questions;
            form->SetModalResult(mrOk); // the box stays ticked: back it up
        } else if (auto *control = qobject_cast<TClsControlVersion *>(form)) {
            backupFile = control->BackupFile(); // made as the window opened
            control->btnOKClick();
            QTreeWidget *view = control->CmListView;
            for (int i = 0; i < view->topLevelItemCount(); ++i)
                listed << view->topLevelItem(i)->text(1) + QLatin1Char('|') + view->topLevelItem(i)->text(2);
            if (view->topLevelItemCount() > 0)
                view->setCurrentItem(view->topLevelItem(0));
            control->EndSelectedAttachment();
            panelAfterEnding = control->pnlComputador->isVisible();
            control->btnOKClick();
            if (control->ModalResult() == mrNone)
                control->btnCancelClick();
        } else {
            form->SetModalResult(mrCancel);
        }
    });
    QString message;
    const bool connected = DBConnectModuleInstance()->ConnectWithRetry(message);
    SetModalShownHook({});
    boxes.VerifyAllShown();

    ASSERT_TRUE(connected) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Banco de Dados foi atualizado com sucesso."))) << message.toStdString();
    EXPECT_EQ(questions, 1);
    // The other workstation as the monitoring table gives it: its address and program.
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(listed.first().startsWith(QStringLiteral("127.0.0.1"))) << listed.first().toStdString();
    EXPECT_TRUE(listed.first().contains(QStringLiteral("startup_tests"))) << listed.first().toStdString();
    EXPECT_FALSE(panelAfterEnding);
    EXPECT_EQ(ProbeDatabase(name).Condition, TDatabaseCondition::Complete);

    // The ended workstation learns it on its next statement, in words.
    try {
        FbTransaction tr(&other);
        tr.Start();
        FbStatement st(&tr);
        st.Prepare(QStringLiteral("select count(*) from RDB$DATABASE"));
        st.Execute();
        ADD_FAILURE() << "the ended attachment still works";
    } catch (const EFbError &e) {
        EXPECT_TRUE(e.IsConnectionLost()) << e.what();
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("A comunicação com o servidor do banco de dados falhou")))
            << e.what();
    }

    // The backup was written by the server beside the database, and it restores.
    ASSERT_FALSE(backupFile.isEmpty());
    EXPECT_EQ(Backups(), QStringList{QFileInfo(backupFile).fileName()});
    EXPECT_TRUE(backupFile.startsWith(Server().DataFolder() + QLatin1Char('/'))) << backupFile.toStdString();
    const QString restored = Server().DatabaseName(ServerPath(QStringLiteral("-restaurado")));
    FbServices services(Server().User(), Server().Password());
    services.Restore(backupFile, restored, false);
    EXPECT_EQ(ProbeDatabase(restored).Condition, TDatabaseCondition::Incomplete); // as it was before
}

TEST_F(FirebirdServerUpgradeTest, ABackupTheServerRefusesBlocksTheUpgrade)
{
    TOrvIBDatabase *db = ClsDBDataModule->dbMain();
    db->SetDatabaseName(dbName_);
    db->Open();
    // The services log in with the administrator password of "connection.ini".
    TOrvConfigTarvixSingleton::GetInstance()->GetAdminPassword()->SetValue(QStringLiteral("errada"));
    TOrvControlVersionLogic logic(db, false);
    EXPECT_TRUE(logic.RunBackup().isEmpty());
    const TOrvReadyResult ready = logic.ReadyTest();
    EXPECT_FALSE(ready.Passed);
    EXPECT_EQ(ready.Message,
              QStringLiteral("Backup não efetuado. Não será possível efetuar a atualização do banco de dados."));
    EXPECT_TRUE(QDir(Server().DataFolder())
                    .entryList({QFileInfo(ServerPath({})).fileName() + QStringLiteral("-*.gbk")})
                    .isEmpty());
}

} // namespace
} // namespace tarvix::test
