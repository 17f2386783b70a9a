// A register window of the program on the office database of a Firebird server that restarts
// while the window is open: its next Gravar connects again and saves, with no box; what the
// window's transaction held before the restart is not saved half, and the user is told so in
// Portuguese.

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "forms/core/form.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "registry/processes/frm_cad_tipo_processo.h"
#include "startup/app/orv_app_data_module.h"
#include "startup/dialogs/error_dialogs.h"
#include "startup/server/server_fixture.h"
#include "support/message_script.h"
#include "tests/taxes/support/due_date_window.h"

namespace tarvix::test {
namespace {

class FirebirdServerSaveTest : public FirebirdServerTest {
protected:
    void SetUp() override
    {
        FirebirdServerTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        Exec({"delete from PROC",
              "insert into PROC (ID, NOME) values (901, 'Abertura de empresa')",
              "insert into PROC_SCRIPT (ID, PROCID, TITULO, PRIORIDADE, DESCRICAO_AUTOMATICO) values (9011, 901, "
              "'Contrato assinado', 0, 'F')"});
        TOrvIBDatabase *db = ClsDBDataModule->dbMain();
        db->SetDatabaseName(dbName_);
        db->Open();
        TCmSQLGlobals *g = ClsDBDataModule->CmSQLGlobals();
        g->SetUsuario(QStringLiteral("ADMIN"));
        g->SetUsuarioID(1);
        g->SetModuloID(8);
        g->SetModulo(QStringLiteral("8"));
        // The program's handler of errors no window handles: what the user would see.
        AppDataModuleInstance();
        SetModalShownHook([this](TForm *form) {
            if (auto *errors = qobject_cast<TClsErrorHandler *>(form))
                errorsShown_ << errors->memMensagem->toPlainText();
            form->SetModalResult(mrOk);
        });
        common_ = TClsDataModule::Create<TdmCommon>(nullptr);
        tarvix_ = TClsDataModule::Create<TdmTarvix>(nullptr);
    }
    void TearDown() override
    {
        if (tarvix_)
            tarvix_->Free();
        if (common_)
            common_->Free();
        SetModalShownHook({});
        ResetAppDataModuleInstance();
        Server().Start(); // whatever happened, the next case finds it running
        FirebirdServerTest::TearDown();
    }
    void Restart()
    {
        Server().ShutDown();
        ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
    }
    // Changes the type's name as a user does: Alterar, the name typed over (Alterar puts the focus
    // in it, its whole text selected), Gravar.
    void Rename(TfrmCadTipoProcesso *form, const QString &name)
    {
        QApplication::setActiveWindow(form);
        QTest::mouseClick(form->bbtModify, Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), form->edtNome);
        QTest::keyClicks(form->edtNome, name);
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    }
    QString Stored() { return Scalar(QStringLiteral("select NOME from PROC where ID = 901")).toString().trimmed(); }

    TdmCommon *common_ = nullptr;
    TdmTarvix *tarvix_ = nullptr;
    QStringList errorsShown_;
};

TEST_F(FirebirdServerSaveTest, TheFirstSaveAfterTheServerRestartedConnectsAgainAndSaves)
{
    TFormPtr<TfrmCadTipoProcesso> form(CreateForm<TfrmCadTipoProcesso>(nullptr));
    form->Show();
    form->WaitForLoader();
    ASSERT_TRUE(tarvix_->PROC->LocateByID(901));
    form->RecordChanged();
    ScriptedMessages boxes; // any box fails the case
    Rename(form.get(), QStringLiteral("Abertura"));
    ASSERT_EQ(Stored(), QStringLiteral("Abertura"));

    Restart();
    Rename(form.get(), QStringLiteral("Abertura de filial"));
    EXPECT_TRUE(errorsShown_.isEmpty()) << qPrintable(errorsShown_.join(QLatin1Char('\n')));
    EXPECT_EQ(Stored(), QStringLiteral("Abertura de filial"));
    EXPECT_EQ(tarvix_->PROC->State(), dsBrowse);

    // A new record takes its code from the server first: after a restart as well.
    Restart();
    QTest::mouseClick(form->bbtNew, Qt::LeftButton);
    ASSERT_EQ(tarvix_->PROC->State(), dsEdit) << qPrintable(errorsShown_.join(QLatin1Char('\n')));
    const int id = tarvix_->PROC->FieldByName(QStringLiteral("ID"))->AsInteger();
    QTest::mouseClick(form->edtNome, Qt::LeftButton);
    QTest::keyClicks(form->edtNome, QStringLiteral("Encerramento"));
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    EXPECT_TRUE(errorsShown_.isEmpty()) << qPrintable(errorsShown_.join(QLatin1Char('\n')));
    EXPECT_EQ(Scalar(QStringLiteral("select NOME from PROC where ID = %1").arg(id)).toString().trimmed(),
              QStringLiteral("Encerramento"));
}

// A save refused because another workstation changed the record, the record reloaded ("Sim"),
// then the server restarts: the refused save wrote nothing, so the first Gravar after the
// restart connects again and saves, whether it has a column to write (the name typed again) or
// only the change log (the reload took the other workstation's name).
TEST_F(FirebirdServerSaveTest, AReloadedRecordIsSavedAtTheFirstGravarAfterTheServerRestarted)
{
    TFormPtr<TfrmCadTipoProcesso> form(CreateForm<TfrmCadTipoProcesso>(nullptr));
    form->Show();
    form->WaitForLoader();
    ASSERT_TRUE(tarvix_->PROC->LocateByID(901));
    form->RecordChanged();
    const auto refusedAndReloaded = [&](const QString &theirs) {
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Deseja recarregar o registro agora?"), BoxResult::Yes);
        QTest::mouseClick(form->bbtModify, Qt::LeftButton);
        QTest::mouseClick(form->edtNome, Qt::LeftButton);
        QTest::keyClicks(form->edtNome, QStringLiteral("Abertura de filial"));
        Exec(QStringLiteral("update PROC set NOME = '%1' where ID = 901").arg(theirs));
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        boxes.VerifyAllShown();
        ASSERT_EQ(tarvix_->PROC->State(), dsEdit);
    };

    refusedAndReloaded(QStringLiteral("Abertura de empresa individual"));
    {
        ScriptedMessages boxes; // any box fails the case
        Restart();
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        EXPECT_TRUE(std::exchange(errorsShown_, {}).isEmpty()) << "Gravar of the reloaded record";
        EXPECT_EQ(tarvix_->PROC->State(), dsBrowse);
        EXPECT_EQ(Stored(), QStringLiteral("Abertura de empresa individual"));
    }

    refusedAndReloaded(QStringLiteral("Abertura de empresa limitada"));
    ScriptedMessages boxes;
    Restart();
    QTest::mouseClick(form->edtNome, Qt::LeftButton);
    QTest::keyClicks(form->edtNome, QStringLiteral("Abertura de filial"));
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    EXPECT_TRUE(errorsShown_.isEmpty()) << qPrintable(errorsShown_.join(QLatin1Char('\n')));
    EXPECT_EQ(tarvix_->PROC->State(), dsBrowse);
    EXPECT_EQ(Stored(), QStringLiteral("Abertura de filial"));
}

// Vencimento CAE on two workstations while the server restarts under them: a date typed before
// the restart is saved by the first Gravar after it, the other workstation's date of another
// group stays, and each window then shows both.
TEST_F(FirebirdServerSaveTest, DueDatesTypedAcrossARestartAreSavedBesideTheOtherWorkstations)
{
    Exec({"insert into GRUPO_CAE (CODIGO_GRUPO_CAE, DESCRICAO) values (1, 'CAPITAL E REGIÃO METROPOLITANA')",
          "insert into GRUPO_CAE (CODIGO_GRUPO_CAE, DESCRICAO) values (2, 'INTERIOR')"});
    const QDate month(2026, 12, 1);
    const auto stored = [this] {
        QMap<int, QDate> rows;
        for (const QVariantList &row : Rows(QStringLiteral("select CODIGO_GRUPO_CAE, VENCIMENTO from VENCIMENTO_CAE "
                                                           "where MESREFERENCIA = 12 and ANOREFERENCIA = 2026")))
            rows.insert(row.value(0).toInt(), row.value(1).toDate());
        return DueDates(rows);
    };
    ScriptedMessages boxes; // any box fails the case
    const DueDateKind &cae = kDueDateKinds[0];
    DueDateWindow first(cae), second(cae);
    first.TypeMonth(month);
    second.TypeMonth(month);
    first.Type(1, QDate(2027, 1, 20));
    Restart();
    first.Gravar();
    EXPECT_TRUE(std::exchange(errorsShown_, {}).isEmpty()) << "the first Gravar after the restart";
    EXPECT_EQ(stored(), DueDates({{1, QDate(2027, 1, 20)}}));

    second.Type(2, QDate(2027, 1, 25), DueDateWindow::ByTab);
    Restart();
    second.Gravar();
    EXPECT_TRUE(std::exchange(errorsShown_, {}).isEmpty()) << "the other workstation's Gravar";
    EXPECT_EQ(stored(), DueDates({{1, QDate(2027, 1, 20)}, {2, QDate(2027, 1, 25)}}));
    EXPECT_EQ(second.Shown(), stored());
    EXPECT_FALSE(second->bbtOk->isEnabled());

    // Another month read after a restart.
    Restart();
    first.TypeMonth(month.addMonths(-1));
    EXPECT_TRUE(errorsShown_.isEmpty()) << errorsShown_.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(first->Linhas().size(), 2);
    first->Close();
    second->Close();
}

} // namespace
} // namespace tarvix::test
