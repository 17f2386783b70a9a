// The login: the query's rules on a database built by the program's scripts, the dialog's
// tries and first-password path, the remembered user and the command-line login switch.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "startup/core/startup_db_fixture.h"
#include "framework/config/orv_config.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/log/orv_log.h"
#include "framework/login/login_logic.h"
#include "framework/util/orvutils.h"
#include "controls/buttons/cm_button.h"
#include "controls/simple/cm_status_bar.h"
#include "startup/login/cls_login.h"
#include "startup/app/orv_globals.h"
#include "framework/ui/message_box_hook.h"
#include "support/message_script.h"
#include "support/window_title.h"

namespace tarvix::test {
namespace {

// Adds an open main connection to the fixture, since the login reads its users through the data
// module. The fixture's own SQL helpers take the database path instead, so what they read is what
// the login has really committed.
class LoginTest : public StartupDbTest {
protected:
    void SetUp() override
    {
        StartupDbTest::SetUp();
        ClsDBDataModule->dbMain()->SetDatabaseName(dbPath_);
        ClsDBDataModule->dbMain()->Open();
    }
    void TearDown() override
    {
        // The hook's lambdas refer to locals of the test body, which are gone by now, so it is
        // dropped before anything else is taken down.
        SetModalShownHook({});
        StartupDbTest::TearDown();
    }

    // Each lookup has a transaction of its own, ended before the return, so users added between
    // two calls are seen by the second one.
    TLoginUser Find(const QString &name)
    {
        TOrvIBTransaction tr;
        tr.SetDefaultDatabase(ClsDBDataModule->dbMain());
        const TLoginUser user = FindLoginUser(ClsDBDataModule->dbMain(), &tr, name);
        tr.Commit();
        return user;
    }

    // Runs the dialog; `typing` answers each showing of a modal form (login or confirmation).
    bool RunDialog(std::function<void(TForm *)> typing)
    {
        // The hook stays installed after the return, until the next RunDialog replaces it or
        // TearDown clears it. It is entered again while still running when the login opens the
        // confirmation, so a lambda has to tell the two forms apart.
        SetModalShownHook(std::move(typing));
        return ExecuteLogin(QString());
    }
};

TEST_F(LoginTest, QueryFindsUsersOfTheModuleWhoseSupervisorQualifies)
{
    // FORA has no row for module 8. It serves twice: as a user who can't be found, and as the
    // supervisor who makes CHEFEFORA impossible to find.
    const int outsider = AddUser(QStringLiteral("FORA"), QStringLiteral("x1x"), false, 1, false);
    const int boss = AddUser(QStringLiteral("CHEFE"), QStringLiteral("x1x"));
    AddUser(QStringLiteral("COMCHEFE"), QStringLiteral("x1x"), false, boss);
    AddUser(QStringLiteral("CHEFEFORA"), QStringLiteral("x1x"), false, outsider);
    AddUser(QStringLiteral("D'AVILA"), QStringLiteral("x1x"));
    AddUser(QStringLiteral("INATIVO"), QStringLiteral("x1x"), true);

    struct Case {
        const char *name;
        bool found;
    } cases[] = {{"ADMIN", true},     {"FORA", false},     {"COMCHEFE", true}, {"CHEFEFORA", false},
                 {"D'AVILA", true},   {"NINGUEM", false},  {"admin", false}};
    // COMCHEFE passes because CHEFE belongs to module 8, though CHEFE is no administrator. D'AVILA
    // checks the quote inside the query, and "admin" shows that the lookup is case-sensitive.
    for (const Case &c : cases)
        EXPECT_EQ(Find(QString::fromUtf8(c.name)).Found(), c.found) << c.name;
    // The query does return a deactivated user, with the flag set; turning the user away is left
    // to the login itself.
    const TLoginUser inactive = Find(QStringLiteral("INATIVO"));
    EXPECT_TRUE(inactive.Found());
    EXPECT_TRUE(inactive.Deactivated);
    const TLoginUser admin = Find(QStringLiteral("ADMIN"));
    EXPECT_EQ(admin.Modulo, QStringLiteral("TARVIX"));
    EXPECT_TRUE(admin.Supervisor);
    // The empty password is what sends ADMIN to the first-password dialog in the tests below.
    EXPECT_TRUE(admin.Senha.isEmpty());
}

TEST_F(LoginTest, FirstPasswordIsRegisteredAndLogsTheAdministratorIn)
{
    int shown = 0;
    // btnLoginClick opens the confirmation before it returns, so the second call of this lambda
    // runs inside the first. That makes two showings: the login, then the confirmation.
    const bool ok = RunDialog([&](TForm *form) {
        ++shown;
        if (auto *login = qobject_cast<TClsLogin *>(form)) {
            login->edtUser->setText(QStringLiteral("ADMIN"));
            login->btnLoginClick();
        } else if (auto *confirm = qobject_cast<TClsLoginConfirmUser *>(form)) {
            EXPECT_EQ(confirm->edtUsuario->text(), QStringLiteral("ADMIN"));
            confirm->edtPassword->setText(QStringLiteral("João123"));
            confirm->edtConfirm->setText(QStringLiteral("João123"));
            confirm->btnOKClick();
        }
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(shown, 2);
    // The digest of the Windows-1252 bytes, upper case.
    EXPECT_EQ(Scalar(QStringLiteral("select SENHA from USUARIO where ID = 1")).toString(),
              PasswordDigest(QStringLiteral("João123")));
    // A fixed text is checked too, because the comparison above uses PasswordDigest on both sides
    // and would still hold if the digest changed and stored passwords stopped matching.
    EXPECT_EQ(PasswordDigest(QStringLiteral("abc")), QStringLiteral("90DAD17FCFF9DC007EECF3757E79146E"));
    TCmSQLGlobals *ctx = ClsDBDataModule->CmSQLGlobals();
    EXPECT_EQ(ctx->Usuario(), QStringLiteral("ADMIN"));
    EXPECT_EQ(ctx->UsuarioID(), 1);
    EXPECT_EQ(ctx->ModuloID(), 8);
    EXPECT_TRUE(ctx->IsSupervisor());
    // The login through the dialog is expected to leave module 3 out, while the command-line login
    // at the end keeps it.
    EXPECT_FALSE(ctx->UserModules().contains(QStringLiteral("3")));
    EXPECT_TRUE(ctx->UserModules().contains(QStringLiteral("8")));
    // The test never touches the "remember" box, so the name is stored because the box starts
    // ticked.
    EXPECT_EQ(ReadRememberedUser().User, QStringLiteral("ADMIN"));
}

// The dialog as drawn: "Login" without title-bar buttons, today's date at the bottom, the user
// typed in upper case and cut at 25 characters, the password shown as stars, "Lembrar Usuário"
// ticked, "Login" the default button and "Cancelar" the Esc button. The user clicks into the
// user edit, types, and reaches the password by Tab.
TEST_F(LoginTest, DialogAsDrawn)
{
    bool seen = false;
    RunDialog([&](TForm *form) {
        auto *login = qobject_cast<TClsLogin *>(form);
        ASSERT_TRUE(login);
        seen = true;
        EXPECT_EQ(login->Caption(), QStringLiteral("Login"));
        EXPECT_FALSE(login->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint |
                                             Qt::WindowSystemMenuHint));
        EXPECT_TRUE(login->windowFlags() & Qt::WindowTitleHint);
        EXPECT_TRUE(login->Info->PanelText(0).startsWith(QStringLiteral("Hoje: "))) << login->Info->PanelText(0).toStdString();
        // The day shows whole in its panel, not cut to "Hoje: 18/12/…".
        EXPECT_EQ(login->Info->Panel(0)->text(), login->Info->PanelText(0));
        EXPECT_EQ(login->chbRemember->text(), QStringLiteral("Lembrar Usuário"));
        EXPECT_TRUE(login->chbRemember->isChecked());
        EXPECT_EQ(login->btnLogin->text(), QStringLiteral("&Login"));
        EXPECT_TRUE(login->btnLogin->Default());
        EXPECT_EQ(login->btnCancel->text(), QStringLiteral("&Cancelar"));
        EXPECT_TRUE(login->btnCancel->Cancel());

        QTest::mouseClick(login->edtUser, Qt::LeftButton);
        // Keys are sent instead of calling setText, so that the upper-casing and the length limit
        // are tried the way a user meets them.
        QTest::keyClicks(login->edtUser, QStringLiteral("maria da silva"));
        EXPECT_EQ(login->edtUser->text(), QStringLiteral("MARIA DA SILVA"));
        QTest::keyClicks(login->edtUser, QStringLiteral(" e souza de oliveira"));
        // "MARIA DA SILVA" takes 14 characters and " E SOUZA DE" another 11, which makes 25; the
        // remaining " oliveira" is dropped.
        EXPECT_EQ(login->edtUser->text(), QStringLiteral("MARIA DA SILVA E SOUZA DE"));
        QTest::keyClick(login->edtUser, Qt::Key_Tab);
        ASSERT_EQ(login->focusWidget(), login->edtPass);
        QTest::keyClicks(login->edtPass, QStringLiteral("abc1"));
        EXPECT_EQ(login->edtPass->text(), QStringLiteral("abc1"));
        // text() still gives the real password; only the displayed text is masked.
        EXPECT_EQ(login->edtPass->displayText(), QStringLiteral("****"));
        // Aims at the tick mark near the left edge, because the middle of the widget, the default
        // point, may lie beyond the label.
        QTest::mouseClick(login->chbRemember, Qt::LeftButton, {}, QPoint(8, login->chbRemember->height() / 2));
        EXPECT_FALSE(login->chbRemember->isChecked());
        // Ends the modal form; without it RunDialog would not return.
        login->btnCancelClick();
    });
    // The ASSERT in the lambda leaves only the lambda, and the lambda might not run at all, so
    // this proves that the checks were reached.
    EXPECT_TRUE(seen);
    // The first-password dialog shows its passwords as stars too.
    TFormPtr<TClsLoginConfirmUser> confirm(CreateForm<TClsLoginConfirmUser>(nullptr));
    QTest::keyClicks(confirm->edtPassword, QStringLiteral("xyz"));
    // One character fewer than the password above, so a mask copied from the other edit would
    // show.
    QTest::keyClicks(confirm->edtConfirm, QStringLiteral("xy"));
    EXPECT_EQ(confirm->edtPassword->displayText(), QStringLiteral("***"));
    EXPECT_EQ(confirm->edtConfirm->displayText(), QStringLiteral("**"));
}

// The first-password dialog opens with the focus in "Senha", wide enough for the window
// manager to show its title whole: the user types the password, Tab, the confirmation and
// Enter, and is logged in with that password.
TEST_F(LoginTest, FirstPasswordIsTypedStraightIntoSenha)
{
    const ProgramNameInTitles program(ApplicationTitle());
    // Keeps this text if the confirmation never opens or opens without focus, so the comparison at
    // the end fails with a readable value.
    QString focusAtOpen = QStringLiteral("(nenhum)");
    const bool ok = RunDialog([&](TForm *form) {
        // Runs for both forms; an empty result means that nothing of the title was cut. Comparing
        // as std::string lets a failure print the text.
        EXPECT_EQ(CutWindowTitle(form).toStdString(), "");
        if (auto *login = qobject_cast<TClsLogin *>(form)) {
            login->edtUser->setText(QStringLiteral("ADMIN"));
            login->btnLoginClick();
        } else if (auto *confirm = qobject_cast<TClsLoginConfirmUser *>(form)) {
            // With no focused edit there is nowhere to type; cancelling closes the dialog so that
            // the test fails instead of waiting or using a null pointer.
            if (!confirm->focusWidget()) {
                confirm->SetModalResult(mrCancel);
                return;
            }
            focusAtOpen = confirm->focusWidget()->objectName();
            // focusWidget() is asked again for every key because Tab changes the answer: the first
            // text goes into the password, the second into the confirmation.
            QTest::keyClicks(confirm->focusWidget(), QStringLiteral("Senha123"));
            QTest::keyClick(confirm->focusWidget(), Qt::Key_Tab);
            QTest::keyClicks(confirm->focusWidget(), QStringLiteral("Senha123"));
            QTest::keyClick(confirm->focusWidget(), Qt::Key_Return);
            // Shows that the second text landed in the confirmation edit and was not added to the
            // first one.
            EXPECT_EQ(confirm->edtConfirm->text(), QStringLiteral("Senha123"));
        }
    });
    EXPECT_EQ(focusAtOpen, QStringLiteral("edtPassword"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(Scalar(QStringLiteral("select SENHA from USUARIO where ID = 1")).toString(),
              PasswordDigest(QStringLiteral("Senha123")));
}

// Enter moves from a field to the next, as everywhere: Enter in "Usuário" goes to "Senha" (no
// attempt is spent on an empty password), Enter in the new "Senha" goes to "Confirmar Senha";
// the last field's Enter confirms.
TEST_F(LoginTest, EnterMovesToTheNextFieldAndTheLastFieldsEnterConfirms)
{
    // JOSE has a password and is logged in from the first form; ADMIN has none and goes on to the
    // confirmation, so the loop covers both chains of fields.
    AddUser(QStringLiteral("JOSE"), QStringLiteral("senha1"));
    ScriptedMessages boxes; // no "Login Incorreto." nor a refused confirmation
    const auto typeAndEnter = [](TForm *form, const QString &text) {
        QTest::keyClicks(form->focusWidget(), text);
        QTest::keyClick(form->focusWidget(), Qt::Key_Return);
    };
    for (const char *name : {"JOSE", "ADMIN"}) {
        SCOPED_TRACE(name);
        QStringList steps;
        const bool ok = RunDialog([&](TForm *form) {
            if (auto *login = qobject_cast<TClsLogin *>(form)) {
                // JOSE's login leaves his name remembered, so on the second pass the edit opens
                // filled. Without clear() ADMIN would be typed onto it, and without setFocus() the
                // keys would go to the password.
                login->edtUser->clear();
                login->edtUser->setFocus();
                typeAndEnter(login, QLatin1String(name));
                steps << login->focusWidget()->objectName();
                EXPECT_EQ(login->ModalResult(), mrNone);
                // The count starts at 1, so it still being 1 means that Enter in the user edit did
                // not try a login.
                EXPECT_EQ(login->Attempts(), 1);
                // For ADMIN this text matches nothing stored; since no password is registered yet,
                // the confirmation opens and the one typed there is the one that counts.
                typeAndEnter(login, QStringLiteral("senha1"));
                if (login->ModalResult() == mrNone && !login->Result())
                    login->SetModalResult(mrCancel); // never left waiting
            } else if (auto *confirm = qobject_cast<TClsLoginConfirmUser *>(form)) {
                ASSERT_NE(confirm->focusWidget(), nullptr);
                typeAndEnter(confirm, QStringLiteral("Senha123"));
                // Recorded between the two entries, when Enter should have moved the focus but not
                // yet confirmed.
                steps << confirm->focusWidget()->objectName();
                EXPECT_EQ(confirm->ModalResult(), mrNone);
                typeAndEnter(confirm, QStringLiteral("Senha123"));
                if (confirm->ModalResult() == mrNone)
                    confirm->SetModalResult(mrCancel);
            }
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(ClsDBDataModule->CmSQLGlobals()->Usuario(), QLatin1String(name));
        // ADMIN passes through two forms and so records two steps; JOSE never sees the
        // confirmation and records one.
        if (QLatin1String(name) == QLatin1String("ADMIN")) {
            EXPECT_EQ(steps, (QStringList{"edtPass", "edtConfirm"}));
            EXPECT_EQ(Scalar(QStringLiteral("select SENHA from USUARIO where ID = 1")).toString(),
                      PasswordDigest(QStringLiteral("Senha123")));
        } else {
            EXPECT_EQ(steps, (QStringList{"edtPass"}));
        }
    }
}

TEST_F(LoginTest, ThreeWrongPasswordsEndTheLogin)
{
    AddUser(QStringLiteral("MARIA"), QStringLiteral("certa"));
    ScriptedMessages boxes;
    // One box for each wrong try; a fourth would have no answer in the script.
    boxes.Expect(QStringLiteral("Login Incorreto."), BoxResult::Ok)
        .Expect(QStringLiteral("Login Incorreto."), BoxResult::Ok)
        .Expect(QStringLiteral("Login Incorreto."), BoxResult::Ok);
    int attempts = 0;
    const bool ok = RunDialog([&](TForm *form) {
        auto *login = qobject_cast<TClsLogin *>(form);
        ASSERT_NE(login, nullptr);
        login->edtUser->setText(QStringLiteral("MARIA"));
        // Runs until the dialog gives up by itself, so `attempts` counts the tries it allowed: the
        // third refusal sets the modal result and the loop stops.
        while (login->ModalResult() == mrNone) {
            login->edtPass->setText(QStringLiteral("errada"));
            login->btnLoginClick();
            ++attempts;
        }
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(attempts, 3);
    // Zero means that no user was entered in the session: a failed login leaves the globals
    // untouched.
    EXPECT_EQ(ClsDBDataModule->CmSQLGlobals()->UsuarioID(), 0);
}

TEST_F(LoginTest, RightPasswordAfterAWrongOneAndDeactivatedUserRefused)
{
    AddUser(QStringLiteral("JOSE"), QStringLiteral("senha1"));
    AddUser(QStringLiteral("VELHO"), QStringLiteral("senha1"), true);
    ScriptedMessages boxes;
    // Two refusals are expected: VELHO with the right password, because the user is deactivated,
    // and JOSE with the wrong one. The message is the same, so it doesn't give away the reason.
    boxes.Expect(QStringLiteral("Login Incorreto."), BoxResult::Ok).Expect(QStringLiteral("Login Incorreto."), BoxResult::Ok);
    const bool ok = RunDialog([&](TForm *form) {
        auto *login = qobject_cast<TClsLogin *>(form);
        login->edtUser->setText(QStringLiteral("VELHO"));
        login->edtPass->setText(QStringLiteral("senha1"));
        login->btnLoginClick();
        login->edtUser->setText(QStringLiteral("JOSE"));
        login->edtPass->setText(QStringLiteral("senha2"));
        login->btnLoginClick();
        // This is the third and last try allowed. It must still succeed, which also shows that
        // refusals of different users add up in one count without ending the login early.
        login->edtPass->setText(QStringLiteral("senha1"));
        login->btnLoginClick();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(ClsDBDataModule->CmSQLGlobals()->Usuario(), QStringLiteral("JOSE"));
}

// Blanks around the name are not part of it; a password longer than the table takes is refused
// aloud (no try is spent); every refusal reaches the trace log with the name, never the password.
TEST_F(LoginTest, NameTrimmedLongPasswordRefusedAndRefusalsLoggedWithoutPassword)
{
    AddUser(QStringLiteral("MARIA"), QStringLiteral("certa"));
    QStringList logged;
    // The sink writes into the local `logged`, so it has to be removed before this test ends.
    TOrvLogSingleton::GetInstance()->SetEventSink(
        [&](const QString &, TOrvEventType, const QString &text) { logged << text; });
    // The script holds one box for the length and one for the wrong password; the right password
    // afterwards must show none.
    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("no máximo 10 caracteres"), BoxResult::Ok)
        .Expect(QStringLiteral("Login Incorreto."), BoxResult::Ok);
    const bool ok = RunDialog([&](TForm *form) {
        auto *login = qobject_cast<TClsLogin *>(form);
        ASSERT_NE(login, nullptr);
        login->edtUser->setText(QStringLiteral("  MARIA   "));
        login->edtPass->setText(QStringLiteral("certa-longa"));
        // "certa-longa" has 11 characters, one over the limit. The edit must keep them all: cut
        // silently, the password would be refused as wrong and the user would not learn why.
        EXPECT_EQ(login->edtPass->text(), QStringLiteral("certa-longa"));
        login->btnLoginClick();
        // Still 1 after the click, so the length is refused before a try is counted.
        EXPECT_EQ(login->Attempts(), 1);
        login->edtPass->setText(QStringLiteral("errada"));
        login->btnLoginClick();
        login->edtPass->setText(QStringLiteral("certa"));
        login->btnLoginClick();
    });
    TOrvLogSingleton::GetInstance()->SetEventSink({});
    EXPECT_TRUE(ok);
    EXPECT_EQ(ClsDBDataModule->CmSQLGlobals()->Usuario(), QStringLiteral("MARIA"));
    EXPECT_EQ(ReadRememberedUser().User, QStringLiteral("MARIA"));
    const QString log = logged.join(QLatin1Char('\n'));
    // Expected once, with the name already trimmed inside the quotes: the wrong password writes
    // this line, the over-long one does not.
    EXPECT_EQ(log.count(QStringLiteral("Login recusado: usuário \"MARIA\" em ")), 1) << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("errada")));
    // This covers "certa-longa" as well, since that text begins with "certa".
    EXPECT_FALSE(log.contains(QStringLiteral("certa")));
    // Eleven equal digits: both entries match, so the length is the only rule that can refuse
    // them.
    EXPECT_EQ(ConfirmPasswordError(QStringLiteral("12345678901"), QStringLiteral("12345678901")),
              QStringLiteral("A senha deve ter no máximo 10 caracteres."));
}

TEST_F(LoginTest, ConfirmationRulesAndCancelledConfirmation)
{
    // The entries match, so only the minimum length can fail; the next pair is long enough and
    // differs in its last letter.
    EXPECT_EQ(ConfirmPasswordError(QStringLiteral("ab"), QStringLiteral("ab")),
              QStringLiteral("A senha deve ter no mínimo 3 caracteres."));
    EXPECT_EQ(ConfirmPasswordError(QStringLiteral("abc"), QStringLiteral("abd")),
              QStringLiteral("A senha de confirmação está incorreta."));
    EXPECT_TRUE(ConfirmPasswordError(QStringLiteral("abc"), QStringLiteral("abc")).isEmpty());

    ScriptedMessages boxes;
    // "ab" brings the first box and leaves the confirmation open. Cancelling it returns to the
    // login, which reports the try as incorrect with the second box.
    boxes.Expect(QStringLiteral("mínimo 3"), BoxResult::Ok).Expect(QStringLiteral("Login Incorreto."), BoxResult::Ok);
    const bool ok = RunDialog([&](TForm *form) {
        if (auto *login = qobject_cast<TClsLogin *>(form)) {
            login->edtUser->setText(QStringLiteral("ADMIN"));
            login->btnLoginClick();
            // Runs after the confirmation has closed, because btnLoginClick does not return before
            // that.
            login->btnCancelClick();
        } else if (auto *confirm = qobject_cast<TClsLoginConfirmUser *>(form)) {
            confirm->edtPassword->setText(QStringLiteral("ab"));
            confirm->edtConfirm->setText(QStringLiteral("ab"));
            confirm->btnOKClick();
            EXPECT_EQ(confirm->ModalResult(), mrNone);
            confirm->SetModalResult(mrCancel);
        }
    });
    EXPECT_FALSE(ok);
    // coalesce turns null into empty text and trimmed() drops any padding, so each way of holding
    // no password passes. The refused "ab" must not have been stored.
    EXPECT_TRUE(Scalar(QStringLiteral("select coalesce(SENHA, '') from USUARIO where ID = 1")).toString().trimmed().isEmpty());
}

// Esc answers "Cancelar" in the login and in the first-password dialog.
TEST_F(LoginTest, EscCancelsTheLoginAndTheFirstPasswordDialog)
{
    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("Login Incorreto."), BoxResult::Ok);
    int logins = 0;
    bool confirmCancelled = false;
    const bool ok = RunDialog([&](TForm *form) {
        if (auto *login = qobject_cast<TClsLogin *>(form)) {
            // Types the name on the first showing only. If the login were shown again it would
            // just get Esc, and the count checked below would reveal it.
            if (++logins == 1) {
                login->edtUser->setFocus();
                login->edtUser->selectAll();
                QTest::keyClicks(login->edtUser, QStringLiteral("ADMIN"));
                QTest::mouseClick(login->btnLogin, Qt::LeftButton);  // the first password is asked
            }
            // Reached once the confirmation opened by the click has closed, so this Esc belongs to
            // the login form.
            QTest::keyClick(login->edtPass, Qt::Key_Escape);
            EXPECT_EQ(login->ModalResult(), mrCancel);
        } else if (auto *confirm = qobject_cast<TClsLoginConfirmUser *>(form)) {
            QTest::keyClicks(confirm->edtPassword, QStringLiteral("abc"));
            QTest::keyClick(confirm->edtPassword, Qt::Key_Escape);
            // The answer is kept before the fallback below sets mrCancel itself; otherwise the
            // check at the end would pass even if Esc did nothing.
            confirmCancelled = confirm->ModalResult() == mrCancel;
            if (!confirmCancelled)
                confirm->SetModalResult(mrCancel);
        }
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(confirmCancelled);
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(Scalar(QStringLiteral("select coalesce(SENHA, '') from USUARIO where ID = 1")).toString().trimmed().isEmpty());
    // Makes sure that the "Login Incorreto." box really appeared, not just that no other box did.
    boxes.VerifyAllShown();
}

// The remembered user is shown and the keys go into Senha, at the start and again after "Login
// Incorreto.": once the box is answered the window manager may activate another window of the
// program (the splash under the login), yet the keys typed next still go into Senha, its wrong
// password selected to be typed over, never onto the remembered name.
TEST_F(LoginTest, TheKeysGoIntoSenhaAtTheStartAndAgainAfterLoginIncorreto)
{
    AddUser(QStringLiteral("MARIA"), QStringLiteral("certa"));
    WriteRememberedUser(QStringLiteral("MARIA"), true);
    // A second top-level window of the same program, there to take the activation away from the
    // login.
    QWidget splash;
    splash.setGeometry(400, 250, 450, 310);
    splash.show();
    // Clears the responder so that a real message box opens and reaches the hook below; the old
    // one is kept to be put back.
    const MessageBoxResponder responder = SetMessageBoxResponder({});
    QStringList boxes;
    const MessageBoxShownHook boxHook = SetMessageBoxShownHook([&](QMessageBox *box) {
        // The box is answered first and the splash activated afterwards, so the login has to win
        // the activation back after the box is gone.
        boxes << box->text();
        box->defaultButton()->click();
        // What the window manager did when the box went away.
        splash.activateWindow();
        QApplication::setActiveWindow(&splash);
    });
    const auto typeAndEnter = [](const QString &text) {
        // Asks the application, not the form: a form remembers its own focused edit even while
        // another window is active, which would hide the very loss of focus this test looks for.
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return QStringLiteral("(nenhum)");
        // Taken before typing, because Enter may move the focus or close the form.
        const QString name = focus->objectName();
        QTest::keyClicks(focus, text);
        QTest::keyClick(focus, Qt::Key_Return);
        return name;
    };
    QStringList typedInto, shown;
    const bool ok = RunDialog([&](TForm *form) {
        auto *login = qobject_cast<TClsLogin *>(form);
        ASSERT_NE(login, nullptr);
        // Until the window is active no edit has the application's focus and the first text would
        // go nowhere.
        ASSERT_TRUE(QTest::qWaitForWindowActive(login));
        shown << login->edtUser->text();
        typedInto << typeAndEnter(QStringLiteral("errada"));
        shown << login->edtUser->text();
        EXPECT_EQ(QApplication::activeWindow(), login);
        // Equal sizes mean that the whole password is selected. With less selected, "certa" would
        // be mixed with what is left of "errada" and the second try would fail.
        EXPECT_EQ(login->edtPass->selectedText().size(), login->edtPass->text().size());
        typedInto << typeAndEnter(QStringLiteral("certa"));
        if (login->ModalResult() == mrNone)
            login->SetModalResult(mrCancel);
    });
    // Both hooks are global and this one refers to locals, so they are restored before the checks.
    SetMessageBoxShownHook(boxHook);
    SetMessageBoxResponder(responder);
    EXPECT_TRUE(ok);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Login Incorreto.")});
    EXPECT_EQ(typedInto, (QStringList{"edtPass", "edtPass"}));
    EXPECT_EQ(shown, (QStringList{"MARIA", "MARIA"}));
    EXPECT_EQ(ClsDBDataModule->CmSQLGlobals()->Usuario(), QStringLiteral("MARIA"));
}

TEST_F(LoginTest, RememberedUserFillsTheEditOnlyWhenTicked)
{
    WriteRememberedUser(QStringLiteral("MARIA"), true);
    QString seen;
    RunDialog([&](TForm *form) {
        auto *login = qobject_cast<TClsLogin *>(form);
        seen = login->edtUser->text();
        EXPECT_TRUE(login->chbRemember->isChecked());
        login->btnCancelClick();
    });
    EXPECT_EQ(seen, QStringLiteral("MARIA"));

    // False only unticks the box: the name stays stored, as the last check shows, but the dialog
    // no longer offers it.
    WriteRememberedUser(QStringLiteral("MARIA"), false);
    RunDialog([&](TForm *form) {
        auto *login = qobject_cast<TClsLogin *>(form);
        seen = login->edtUser->text();
        EXPECT_FALSE(login->chbRemember->isChecked());
        login->btnCancelClick();
    });
    // `seen` still held MARIA from the first run, so an empty value proves that the second dialog
    // opened and was read.
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(ReadRememberedUser().User, QStringLiteral("MARIA"));
}

TEST_F(LoginTest, CommandLineLoginOnlyWhenTheInstallationEnablesIt)
{
    const int id = AddUser(QStringLiteral("PEDRO"), QStringLiteral("x1x"));
    AddUser(QStringLiteral("PARADO"), QStringLiteral("x1x"), true);
    const QString argument = EncodeUserParam(QStringLiteral("PEDRO"));

    // Off by default: the dialog follows, no message.
    EXPECT_FALSE(CommandLineLogin(argument));
    // With the switch off even a valid argument leaves the session without a user.
    EXPECT_EQ(ClsDBDataModule->CmSQLGlobals()->UsuarioID(), 0);

    TOrvConfigTarvixSingleton::GetInstance()->GetEnableCommandLineLogin()->SetValue(true);
    // The switch doesn't loosen the user's own rules: a deactivated user and an unknown one are
    // still refused.
    EXPECT_FALSE(CommandLineLogin(EncodeUserParam(QStringLiteral("PARADO"))));
    EXPECT_FALSE(CommandLineLogin(EncodeUserParam(QStringLiteral("NINGUEM"))));
    EXPECT_TRUE(CommandLineLogin(argument));
    TCmSQLGlobals *ctx = ClsDBDataModule->CmSQLGlobals();
    EXPECT_EQ(ctx->UsuarioID(), id);
    // This path keeps module 3.
    EXPECT_TRUE(ctx->UserModules().contains(QStringLiteral("3")));
    // One row for two calls with this user's argument: the call made while the switch was off
    // logged nothing.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from USUARIO_LOG where USUARIOID = %1").arg(id)).toInt(), 1);
}

} // namespace
} // namespace tarvix::test
