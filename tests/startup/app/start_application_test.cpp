// Connecting at start-up: retries through the server dialog, the name kept in
// "connection.ini", the first start on the embedded default, and StartApplication ending
// without the main window when the connection or the login fails.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "startup/core/startup_db_fixture.h"
#include "controls/buttons/cm_button.h"
#include "framework/config/orv_config.h"
#include "framework/ui/orvmessage.h"
#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/startup/orv_db_connect_module.h"
#include "startup/app/orv_app_data_module.h"
#include "startup/app/orv_globals.h"
#include "controls/simple/cm_status_bar.h"
#include "startup/dbdialogs/db_dialogs.h"
#include "support/message_script.h"
#include "platform/core/formats.h"

namespace tarvix::test {
namespace {

// Tests steer dialogs through the modal hook, whose lambdas hold references to a test's local
// variables. TearDown therefore clears the hook first, then drops the application module, and only
// then lets the base fixture take its own things down.
class StartApplicationTest : public StartupDbTest {
protected:
    void TearDown() override
    {
        SetModalShownHook({});
        ResetAppDataModuleInstance();
        StartupDbTest::TearDown();
    }
    TOrvConfigBases &Config() { return *TOrvConfigBasesSingleton::GetInstance(); }
};

// The hook cancels any dialog so that an unexpected one is counted rather than left waiting for a
// user. The second call finds the connection open and must also succeed without a dialog.
TEST_F(StartApplicationTest, ConnectsToTheConfiguredDatabaseAndStopsWhenAlreadyConnected)
{
    AppDataModuleInstance();
    QString message;
    int dialogs = 0;
    SetModalShownHook([&](TForm *form) {
        ++dialogs;
        form->SetModalResult(mrCancel);
    });
    EXPECT_TRUE(DBConnectModuleInstance()->ConnectWithRetry(message));
    EXPECT_TRUE(ClsDBDataModule->dbMain()->Connected());
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    EXPECT_TRUE(DBConnectModuleInstance()->ConnectWithRetry(message));
    EXPECT_EQ(dialogs, 0);
}

// The configured folder does not exist, so the first attempt fails and the server dialog opens.
// The hook enters the path of the real database and accepts; the second attempt connects, and that
// name must then be both in the database object and in the ini file.
TEST_F(StartApplicationTest, ServerDialogGivesANewNameThatIsStoredInTheIniFile)
{
    Config().GetDatabaseName()->SetValue(dir_.File(QStringLiteral("nao-existe/x.fdb")));
    AppDataModuleInstance();
    ScriptedMessages boxes; // the first failure goes straight to the dialog: no question
    int shown = 0;
    SetModalShownHook([&](TForm *form) {
        auto *server = qobject_cast<TClsLoginServer *>(form);
        // Inside a lambda this returns from the lambda only. The counter then stays at 0, so the
        // check of shown after the call fails too.
        ASSERT_NE(server, nullptr);
        ++shown;
        EXPECT_TRUE(server->btCreateDB->isVisibleTo(server));
        server->edtServidor->setText(dbPath_);
        server->SetModalResult(mrOk);
    });
    QString message;
    EXPECT_TRUE(DBConnectModuleInstance()->ConnectWithRetry(message));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ClsDBDataModule->dbMain()->DatabaseName(), dbPath_);
    EXPECT_TRUE(IniText().contains(dbPath_)) << IniText().toStdString();
    EXPECT_EQ(AppDataModuleInstance()->ServerForm(), nullptr); // freed after the attempts
}

// Goes through StartApplication rather than the connect module, to see that a cancelled dialog
// ends the whole start: it returns false, the module is marked as stopped, and the login step is
// not reached. The name that failed must not get into the ini file.
TEST_F(StartApplicationTest, CancelOnTheFirstFailureEndsWithoutQuestionAndWithoutLogin)
{
    Config().GetDatabaseName()->SetValue(dir_.File(QStringLiteral("nao-existe/x.fdb")));
    TOrvAppDataModule *app = AppDataModuleInstance();
    bool loginAsked = false;
    // The assignment's value is also the step's result, so a login reached by mistake would be
    // recorded and would succeed.
    app->LoginStep = [&] { return loginAsked = true; };
    ScriptedMessages boxes;
    SetModalShownHook([](TForm *form) { form->SetModalResult(mrCancel); });
    EXPECT_FALSE(app->StartApplication());
    EXPECT_TRUE(app->Stopped());
    EXPECT_FALSE(loginAsked);
    EXPECT_FALSE(IniText().contains(QStringLiteral("nao-existe")));
}

// The dialog is accepted with another path that does not exist, so there are two failures: the
// first leads to the dialog, the second to the question. Answering No ends the attempts, and by
// then FirstAttempt must be false.
TEST_F(StartApplicationTest, SecondFailureAsksBeforeTheDialog)
{
    Config().GetDatabaseName()->SetValue(dir_.File(QStringLiteral("nao-existe/x.fdb")));
    TOrvAppDataModule *app = AppDataModuleInstance();
    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("deseja tentar novamente?"), BoxResult::No);
    SetModalShownHook([&](TForm *form) {
        static_cast<TClsLoginServer *>(form)->edtServidor->setText(dir_.File(QStringLiteral("outro/y.fdb")));
        form->SetModalResult(mrOk);
    });
    QString message;
    EXPECT_FALSE(DBConnectModuleInstance()->ConnectWithRetry(message));
    EXPECT_FALSE(app->FirstAttempt());
}

// Why the database cannot be used comes with the retry question and in the server dialog; a
// long location wraps inside the screen and the status bar shows the whole date.
TEST_F(StartApplicationTest, TheReasonComesWithTheQuestionAndTheDialogFitsTheScreen)
{
    // Each of the six levels adds 48 characters, the slash included, so 288 are added to the
    // temporary path. The single names stay at 47 characters, short enough for usual file systems,
    // while the whole is far too long for one line of the dialog.
    QString folder = dir_.Path();
    for (int i = 0; i < 6; ++i)
        folder += QStringLiteral("/pasta_de_rede_com_um_nome_bem_comprido_numero_%1").arg(i);
    ASSERT_TRUE(QDir().mkpath(folder));
    // A missing file has a reason of its own, while an empty file and one of 16384 meaningless
    // bytes share the same one. Only the cases with exists set are written to disk.
    struct Case {
        const char *file;
        QByteArray content;
        bool exists;
        const char *reason;
    } cases[] = {
        {"falta.fdb", {}, false, "não existe"},
        {"vazio.fdb", {}, true, "incompleto ou danificado"},
        {"lixo.fdb", QByteArray(16384, 'x'), true, "incompleto ou danificado"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(c.file);
        if (c.exists) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        Config().GetDatabaseName()->SetValue(path);
        // The module remembers that a first attempt was made. A fresh one for each case brings
        // back the same course: failure, dialog, the same location again, failure, question, No.
        ResetAppDataModuleInstance();
        AppDataModuleInstance();
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("deseja tentar novamente?"), BoxResult::No);
        int dialogs = 0;
        SetModalShownHook([&](TForm *form) {
            ++dialogs;
            auto *server = static_cast<TClsLoginServer *>(form);
            EXPECT_TRUE(server->lblMotivo->isVisible());
            EXPECT_TRUE(ReadableText(server->lblMotivo->text()).contains(QString::fromUtf8(c.reason)))
                << qPrintable(server->lblMotivo->text());
            const QRect screen = server->screen()->availableGeometry();
            // The frame's width is held against the screen's, while for the position it is enough
            // that the window's centre lies on the screen.
            EXPECT_LE(server->frameGeometry().width(), screen.width());
            EXPECT_TRUE(screen.contains(server->geometry().center()));
            QLabel *today = server->Info->Panel(0);
            EXPECT_TRUE(today->text().startsWith(QStringLiteral("Hoje: ")));
            // Two different faults are caught here: a label whose text was shortened, by comparing
            // it with the panel's full text, and a label that has the full text but is narrower
            // than the text needs.
            EXPECT_EQ(today->text(), server->Info->PanelText(0)) << "the day shows cut";
            EXPECT_GE(today->width(), today->fontMetrics().horizontalAdvance(today->text()));
            form->SetModalResult(mrOk); // the same location again
        });
        QString message;
        EXPECT_FALSE(DBConnectModuleInstance()->ConnectWithRetry(message));
        EXPECT_EQ(dialogs, 1);
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_TRUE(boxes.Shown().first().Text.contains(QString::fromUtf8(c.reason))) << qPrintable(boxes.Shown().first().Text);
        // The lambda refers to this round's counter and case, which are gone when the round ends.
        SetModalShownHook({});
    }
}

// LoginStep replaces the login, so no window is needed. The second half starts the same module
// again after it had stopped, and a successful login must then let it through.
TEST_F(StartApplicationTest, LoginFailureStopsTheApplication)
{
    TOrvAppDataModule *app = AppDataModuleInstance();
    app->LoginStep = [] { return false; };
    EXPECT_FALSE(app->StartApplication());
    EXPECT_TRUE(app->Stopped());
    app->LoginStep = [] { return true; };
    EXPECT_TRUE(app->StartApplication());
}

// The two names differ only in letter case, so a comparison that ignored case would take the
// second for the database already open and try nothing. The failing result shows that a real
// attempt was made.
TEST_F(StartApplicationTest, ChangingTheNameOnlyInLetterCaseReconnects)
{
    AppDataModuleInstance();
    QString message;
    ASSERT_TRUE(DBConnectModuleInstance()->ConnectDatabase(dbPath_, message));
    // Another letter case names another file here; the attempt fails and the old
    // connection is back.
    QString upper = dbPath_;
    upper.replace(QStringLiteral("office.fdb"), QStringLiteral("OFFICE.FDB"));
    EXPECT_FALSE(DBConnectModuleInstance()->ConnectDatabase(upper, message));
    EXPECT_TRUE(ClsDBDataModule->dbMain()->Connected());
    EXPECT_EQ(ClsDBDataModule->dbMain()->DatabaseName(), dbPath_);
}

TEST_F(StartApplicationTest, FirstStartCreatesTheEmbeddedDefaultDatabase)
{
    const QString fallback = TOrvConfigBases::DefaultDatabaseName();
    // If the file were there already, the test would show only that it can be opened, not that the
    // first start creates it.
    ASSERT_FALSE(QFileInfo::exists(fallback));
    Config().GetDatabaseName()->SetValue(fallback);
    AppDataModuleInstance();
    ScriptedMessages boxes;
    QString message;
    EXPECT_TRUE(DBConnectModuleInstance()->ConnectWithRetry(message));
    EXPECT_TRUE(QFileInfo::exists(fallback));
    EXPECT_EQ(ClsDBDataModule->dbMain()->DatabaseName(), fallback);
}

TEST_F(StartApplicationTest, GlobalsSetTheBrazilianLocale)
{
    InitOrvGlobals();
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("dd/mm/yyyy"));
    // The lists count from 0, so 2 is the third month, and day 6 is Saturday because the week
    // begins with Sunday at 0. Should a list be too short, value() gives an empty string and the
    // check fails without a crash.
    EXPECT_EQ(FormatSettings().ShortMonthNames.value(2), QStringLiteral("Mar"));
    EXPECT_EQ(FormatSettings().ShortDayNames.value(6), QStringLiteral("sáb"));
    EXPECT_EQ(HintHidePause(), 100000);
}

} // namespace
} // namespace tarvix::test
