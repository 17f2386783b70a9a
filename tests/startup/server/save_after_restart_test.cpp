// A register window of the program on the office database of a Firebird server that restarts
// while the window is open: its next Gravar connects again and saves, with no box; what the
// window's transaction held before the restart is not saved half, and the user is told so in
// Portuguese.

#include <functional>
#include <memory>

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
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "registry/processes/frm_cad_tipo_processo.h"
#include "startup/app/orv_app_data_module.h"
#include "startup/dialogs/error_dialogs.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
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
    ASSERT_EQ(tarvix_->PROC->State(), dsInsert) << qPrintable(errorsShown_.join(QLatin1Char('\n')));
    const int id = tarvix_->PROC->FieldByName(QStringLiteral("ID"))->AsInteger();
    QTest::mouseClick(form->edtNome, Qt::LeftButton);
    QTest::keyClicks(form->edtNome, QStringLiteral("Encerramento"));
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    EXPECT_TRUE(errorsShown_.isEmpty()) << qPrintable(errorsShown_.join(QLatin1Char('\n')));
    EXPECT_EQ(Scalar(QStringLiteral("select NOME from PROC where ID = %1").arg(id)).toString().trimmed(),
              QStringLiteral("Encerramento"));
}

// Every way the program runs a statement on the main connection, the server restarted before it
// (stopped, or killed): the statement connects again and runs, whoever runs it, when its
// transaction held no uncommitted work; work a transaction held is said lost once, never saved
// half, and the next save goes.
TEST_F(FirebirdServerSaveTest, EveryStatementAfterARestartConnectsAgainTheSameWay)
{
    TOrvIBDatabase *db = ClsDBDataModule->dbMain();
    QStringList rows{QStringLiteral("delete from FERIADO")};
    for (int id = 1; id <= 60; ++id)
        rows << QStringLiteral("insert into FERIADO (ID, DATA, DESCRICAO) values (%1, dateadd(%1 day to date "
                               "'2025-01-01'), 'FERIADO MUNICIPAL DE NÚMERO %1')")
                    .arg(id);
    Exec(rows);
    const auto named = [](int id) { return QStringLiteral("FERIADO MUNICIPAL DE NÚMERO %1").arg(id); };
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(db);
    tr.SetParams(ReadCommittedParams());
    tr.StartTransaction();
    const QString select = QStringLiteral("select DESCRICAO from FERIADO where ID = :ID");

    std::unique_ptr<FbStatement> prepared;
    std::unique_ptr<TCmDataSet> dataSet;
    struct Way {
        const char *what;
        std::function<void()> before; // on the connection before the restart
        std::function<QString()> read;
    };
    const Way ways[] = {
        {"the access layer's statement on the transaction's handle", {},
         [&] {
             FbStatement st(&tr.Handle());
             st.Prepare(select);
             st.SetInt64(QStringLiteral("ID"), 7);
             st.Execute();
             return st.Fetch() ? st.AsString(0).trimmed() : QString();
         }},
        {"a statement prepared before the restart",
         [&] {
             prepared = std::make_unique<FbStatement>(&tr.Handle());
             prepared->Prepare(select);
             prepared->SetInt64(QStringLiteral("ID"), 7);
         },
         [&] {
             prepared->Execute();
             return prepared->Fetch() ? prepared->AsString(0).trimmed() : QString();
         }},
        {"the statement component", {},
         [&] {
             TCmIBSQL q;
             q.SetDatabase(db);
             q.SetTransaction(&tr);
             q.SetSQL(select);
             q.ParamByName(QStringLiteral("ID")).SetAsInteger(7);
             q.ExecQuery();
             return q.Fields(0).AsString().trimmed();
         }},
        {"a data set's rows past those it read before the restart",
         [&] {
             dataSet = std::make_unique<TCmDataSet>();
             dataSet->SetDatabase(db);
             dataSet->SetTransaction(&tr);
             dataSet->SetSelectSQL(QStringLiteral("select ID, DESCRICAO from FERIADO order by ID"));
             dataSet->Open();
             dataSet->Next();
         },
         [&] {
             // ▶ to the next record, then the last: every row once, in order.
             dataSet->Next();
             QStringList seen;
             for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
                 seen << dataSet->FieldByName(QStringLiteral("ID"))->AsString();
             QStringList all;
             for (int id = 1; id <= 60; ++id)
                 all << QString::number(id);
             EXPECT_EQ(seen, all);
             return dataSet->Locate(QStringLiteral("ID"), 7) ? dataSet->FieldByName(QStringLiteral("DESCRICAO"))->AsString().trimmed()
                                                            : QString();
         }},
        {"a transaction of its own on the main connection (a printout's)", {},
         [&] {
             FbTransaction own(&db->Attachment(), ReadCommittedParams());
             own.Start();
             FbStatement st(&own);
             st.Prepare(select);
             st.SetInt64(QStringLiteral("ID"), 7);
             st.Execute();
             return st.Fetch() ? st.AsString(0).trimmed() : QString();
         }},
    };
    for (bool crash : {false, true}) {
        for (const Way &way : ways) {
            SCOPED_TRACE(std::string(way.what) + (crash ? ", the server killed" : ", the server stopped"));
            if (way.before)
                way.before();
            if (crash)
                Server().Crash();
            else
                Server().ShutDown();
            ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
            QString read;
            try {
                read = way.read();
            } catch (const std::exception &error) {
                ADD_FAILURE() << error.what();
            }
            EXPECT_EQ(read, named(7));
        }
    }

    // Work the transaction held when the server went down: the next statement says it is lost,
    // nothing of it is stored, the commit says nothing more, and the work done again is saved.
    const auto insert = [&](int id) {
        FbStatement st(&tr.Handle());
        st.Prepare(QStringLiteral("insert into FERIADO (ID, DATA, DESCRICAO) values (:ID, date '2026-01-01', 'NOVO')"));
        st.SetInt64(QStringLiteral("ID"), id);
        st.Execute();
    };
    insert(101);
    Restart();
    try {
        insert(102);
        ADD_FAILURE() << "the work held was not said lost";
    } catch (const std::exception &error) {
        EXPECT_TRUE(IsConnectionLostError(error)) << error.what();
    }
    EXPECT_NO_THROW(tr.Commit());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from FERIADO where ID in (101, 102)")).toInt(), 0);
    tr.StartTransaction();
    insert(101);
    insert(102);
    tr.Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from FERIADO where ID in (101, 102)")).toInt(), 2);
    dataSet.reset();
    prepared.reset();
}

// What the transaction ran before the server went down decides the first statement after it:
// reads (a select from a procedure that only reads, a call of one, a block that only calls it),
// savepoints and an update that met no row leave nothing to lose, so the next write connects
// again and is stored; a write, a call of a procedure that writes and a block that writes are
// work the restart took, which the next statement tells and nothing of it is stored.
TEST_F(FirebirdServerSaveTest, OnlyWorkThatChangedDataKeepsTheFirstStatementAfterARestartFromRunningAgain)
{
    struct Case {
        const char *before;
        bool lost;
    };
    const Case cases[] = {
        {"select TELA from USUARIO_LOG_TELAS(8)", false},
        {"execute procedure GETPARAMS('', '', '8', 'PROXY_SERVER', 0, 0)", false},
        {"execute block returns (V varchar(100)) as begin execute procedure GETPARAMS('', '', '8', 'PROXY_SERVER', 0, 0) "
         "returning_values :V; suspend; end",
         false},
        {"savepoint TESTE_RESTART", false},
        {"update FERIADO set DESCRICAO = 'NENHUM' where ID = -1", false},
        {"select ID from PROC where ID = 901 for update", false},
        {"execute procedure SETPARAMS('', '', '8', 'TESTE_RESTART', 0, 0, 'valor')", true},
        {"execute block as begin insert into FERIADO (ID, DATA, DESCRICAO) values (-7, date '2026-02-02', 'BLOCO'); end",
         true},
        {"insert into FERIADO (ID, DATA, DESCRICAO) values (-8, date '2026-02-03', 'ANTES')", true},
    };
    TOrvIBDatabase *db = ClsDBDataModule->dbMain();
    for (bool crash : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.before) + (crash ? ", the server killed" : ", the server stopped"));
            Exec({QStringLiteral("delete from FERIADO where ID < 0"),
                  QStringLiteral("delete from PARAMETROS where PARAMETRO = 'TESTE_RESTART'")});
            TOrvIBTransaction tr;
            tr.SetDefaultDatabase(db);
            tr.SetParams(ReadCommittedParams());
            tr.StartTransaction();
            {
                FbStatement st(&tr.Handle());
                st.Prepare(QString::fromUtf8(c.before));
                st.Execute();
                if (st.CursorOpen())
                    while (st.Fetch()) {
                    }
            }
            EXPECT_EQ(tr.HasChanges(), c.lost);
            if (crash)
                Server().Crash();
            else
                Server().ShutDown();
            ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
            bool told = false;
            try {
                FbStatement st(&tr.Handle());
                st.Prepare(QStringLiteral("insert into FERIADO (ID, DATA, DESCRICAO) values (-1, date '2026-02-01', 'DEPOIS')"));
                st.Execute();
            } catch (const std::exception &error) {
                told = true;
                EXPECT_TRUE(IsConnectionLostError(error)) << error.what();
            }
            EXPECT_EQ(told, c.lost);
            EXPECT_NO_THROW(tr.Commit());
            EXPECT_EQ(Scalar(QStringLiteral("select count(*) from FERIADO where ID = -1")).toInt(), c.lost ? 0 : 1);
            EXPECT_EQ(Scalar(QStringLiteral("select count(*) from FERIADO where ID in (-7, -8)")).toInt(), 0);
            EXPECT_EQ(Scalar(QStringLiteral("select count(*) from PARAMETROS where PARAMETRO = 'TESTE_RESTART'")).toInt(), 0);
        }
    }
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
