// The database error window, the no-permission dialog, the backup question, the server and
// creation dialogs, and the menu form's modules and about box.

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "forms/menu/cls_menu_form.h"
#include "framework/config/connection_settings.h"
#include "framework/data/orv_ib_database.h"
#include "framework/system/orv_system.h"
#include "startup/dbdialogs/db_dialogs.h"
#include "startup/dialogs/error_dialogs.h"
#include "support/message_script.h"
#include "support/temp_dir.h"

namespace tarvix::test {
namespace {

// Entry i differs from the others in code, text, day and computer, so a test can tell which one is
// on screen. The list runs from oldest to newest: index 0 is -901 on 1 March, index 2 is -903 on 3
// March.
QList<TLogErrorDataBase> ThreeErrors()
{
    QList<TLogErrorDataBase> list;
    for (int i = 1; i <= 3; ++i) {
        TLogErrorDataBase e;
        e.SQLCODE = -900 - i;
        e.Message = QStringLiteral("erro %1").arg(i);
        e.Time = QDateTime(QDate(2026, 3, i), QTime(10, 20, 30));
        e.ServerName = QStringLiteral("servidor:/dados/x.fdb");
        e.ComputerName = QStringLiteral("CAIXA%1").arg(i);
        list.append(e);
    }
    return list;
}

// The form starts at the last index, so "next" is disabled there and "previous" at index 0. Two
// clicks lead from 2 to 0.
TEST(ErrorHandlerTest, OpensOnTheNewestAndWalksBack)
{
    TFormPtr<TClsErrorHandler> form(CreateForm<TClsErrorHandler>(nullptr, ThreeErrors()));
    form->Show();
    EXPECT_EQ(form->Index(), 2);
    EXPECT_EQ(form->memMensagem->toPlainText(), QStringLiteral("erro 3"));
    EXPECT_EQ(form->edtCodigo->text(), QStringLiteral("-903"));
    EXPECT_EQ(form->edtDataHora->text(), QStringLiteral("03/03/2026 10:20:30"));
    EXPECT_FALSE(form->bbtProximo->isEnabled());
    EXPECT_TRUE(form->bbtAnterior->isEnabled());
    form->bbtAnteriorClick();
    EXPECT_TRUE(form->bbtProximo->isEnabled());
    form->bbtAnteriorClick();
    EXPECT_EQ(form->Index(), 0);
    EXPECT_FALSE(form->bbtAnterior->isEnabled());
    form->bbtAnteriorClick(); // outside the list: nothing
    EXPECT_EQ(form->Index(), 0);
    EXPECT_EQ(form->edtComputerName->text(), QStringLiteral("CAIXA1"));

    EXPECT_FALSE(form->DetailsShown());
    // Heights are compared rather than fixed, since the real size depends on fonts and style.
    const int before = form->height();
    form->bbtDetailsClick();
    EXPECT_EQ(form->bbtDetails->text(), QStringLiteral("<< Detalhes"));
    EXPECT_GT(form->height(), before);
    form->bbtDetailsClick();
    EXPECT_EQ(form->bbtDetails->text(), QStringLiteral("Detalhes >>"));
}

TEST(ErrorHandlerTest, OneEntryDisablesBothButtons)
{
    // mid(0, 1) keeps just the first entry, which is then both the oldest and the newest.
    TFormPtr<TClsErrorHandler> form(CreateForm<TClsErrorHandler>(nullptr, ThreeErrors().mid(0, 1)));
    form->Show();
    EXPECT_FALSE(form->bbtAnterior->isEnabled());
    EXPECT_FALSE(form->bbtProximo->isEnabled());
}

TEST(NoPermissionTest, ShowsRoutineAndSupervisorWithOnlyOk)
{
    bool seen = false;
    // The hook runs while the dialog is modal, and its OK click is what lets
    // ShowNoPermissionDialog return. A failed ASSERT leaves only the lambda, not the test.
    auto previous = SetModalShownHook([&](TForm *f) {
        auto *form = qobject_cast<TClsCmUserNotPermission *>(f);
        ASSERT_NE(form, nullptr);
        seen = true;
        EXPECT_EQ(form->Caption(), QStringLiteral("Permissões de Usuários"));
        EXPECT_EQ(form->edtRotina->text(), QStringLiteral("Clientes"));
        EXPECT_EQ(form->edtSupervisor->text(), QStringLiteral("Administrador Sistema"));
        EXPECT_FALSE(form->btnCancel->isVisibleTo(form));
        form->btnOK->click();
    });
    ShowNoPermissionDialog(QStringLiteral("Clientes"), QStringLiteral("Administrador Sistema"));
    // The hook holds a reference to the local `seen`, so it must not outlive this test.
    SetModalShownHook(previous);
    EXPECT_TRUE(seen);
}

TEST(BackupAuthTest, HostedDatabaseIsNeverBackedUpFromHere)
{
    // A hosted database locks the checkbox and forces the skip; otherwise the box is free and the
    // backup is made by default.
    for (bool hosted : {false, true}) {
        TFormPtr<TClsBackupAuth> form(CreateForm<TClsBackupAuth>(nullptr));
        form->SetHosted(hosted);
        form->Show();
        EXPECT_EQ(form->chbMakeBackup->isEnabled(), !hosted);
        EXPECT_EQ(form->SkipBackup(), hosted);
        form->Close();
    }
    // A new form, not marked as hosted, shows that unticking the box is enough by itself to skip
    // the backup.
    TFormPtr<TClsBackupAuth> form(CreateForm<TClsBackupAuth>(nullptr));
    form->Show();
    form->chbMakeBackup->setChecked(false);
    EXPECT_TRUE(form->SkipBackup());
}

TEST(CreateDatabaseTest, MissingNamesKeepTheWindowOpen)
{
    ScriptedMessages boxes;
    // The boxes come in this order: the first OK finds no server name, the second finds the server
    // filled in but no file name. Neither click may close the form.
    boxes.Expect(QStringLiteral("Digite o nome do servidor."), BoxResult::Ok)
        .Expect(QStringLiteral("Digite o nome do arquivo"), BoxResult::Ok);
    TFormPtr<TClsCreateDataBase> form(CreateForm<TClsCreateDataBase>(nullptr));
    form->btnOKClick();
    form->edtServerName->setText(QStringLiteral("localhost"));
    form->btnOKClick();
    EXPECT_FALSE(form->Created());
    EXPECT_EQ(form->ModalResult(), mrNone);
}

TEST(MenuFormTest, ModulesHiddenWithoutSiblingsAndScalingByUser)
{
    TempDir dir;
    TOrvSystem::SetProgramFilePathForTesting(dir.File(QStringLiteral("TarvixCore")));
    // Only module 2 has a name here; other numbers give an empty pair. With no second module to
    // switch to, the menu stays hidden.
    ModuleRowHook() = [](int module) {
        return module == 2 ? QPair<QString, QString>(QStringLiteral("Fiscal"), QStringLiteral("Fiscal"))
                           : QPair<QString, QString>();
    };
    TFormPtr<TClsMenuForm> form(CreateForm<TClsMenuForm>(nullptr));
    form->BuildModulesMenu();
    EXPECT_FALSE(form->menuModules->menuAction()->isVisible());

    QFile ini(dir.File(QStringLiteral("connection.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[AJUSTE_ESCALA]\nMARIA=NAO\n");
    // Closing writes the buffered text to disk, so the lookups below can read it.
    ini.close();
    // MARIA is switched off by her own line; JOSE has no line and gets the default, which is on.
    EXPECT_FALSE(AjusteEscalaAtivo(QStringLiteral("MARIA")));
    EXPECT_TRUE(AjusteEscalaAtivo(QStringLiteral("JOSE")));
    // The hook and the program path are global, so both are cleared for the tests that follow.
    ModuleRowHook() = nullptr;
    TOrvSystem::SetProgramFilePathForTesting(QString());
}

TEST(MenuFormTest, FileVersionFallsBackToOneZero)
{
    auto saved = FileVersionHook();
    // With no hook and a path that doesn't exist there is no version to read, which leaves the
    // fallback text.
    FileVersionHook() = nullptr;
    EXPECT_EQ(GetFileVersionText(QStringLiteral("/nao/existe")), QStringLiteral("1.0.0.0"));
    FileVersionHook() = [](const QString &) { return QStringLiteral("2.3.4.5"); };
    EXPECT_EQ(GetProgramVersionText(), QStringLiteral("2.3.4.5"));
    // Puts back the hook found at the start, as other tests may count on it.
    FileVersionHook() = saved;
}

} // namespace
} // namespace tarvix::test
