// The rows a register saves with its record, on a Firebird server killed under the window: a
// new record with its rows typed on workstation A (another record with rows on screen before
// Novo), the server killed and started again, workstation B saving a record with rows of its
// own under the number A's record was given at Novo; A's Gravar stores A's record under the
// next free number with A's rows under it, B's record keeps its own rows, and the user log
// names A's final number. Every register window of the menu that declares record rows.

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_modal.h"
#include "forms/core/form.h"
#include "forms/nav/master_detail_form.h"
#include "forms/nav/nav_db_form.h"
#include "forms/validation/errors_form.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "platform/data/fields.h"
#include "startup/app/orv_app_data_module.h"
#include "startup/app/orv_globals.h"
#include "startup/mainwindow/main_menu.h"
#include "startup/server/server_fixture.h"
#include "startup/support/office_menu_fixture.h"
#include "startup/support/record_rows_cases.h"
#include "support/full_length_office.h"

namespace tarvix::test {
namespace {

class FirebirdServerRecordRowsTest : public FirebirdServerTest {
protected:
    void SetUp() override
    {
        FirebirdServerTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        Exec(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS, UF, CIDADE) values "
                            "(%1, 'BETA', 'Beta Comércio de Materiais de Construção Ltda', '11222333000181', '1', "
                            "'SP', 'São José do Rio Preto')")
                 .arg(FullLengthOffice::kClient));
        for (const auto &[name, window] : RecordRowsWindows())
            for (const QString &statement : window.seed)
                Exec(statement.arg(kRecordRowsShown));
        TOrvIBDatabase *db = ClsDBDataModule->dbMain();
        db->SetDatabaseName(dbName_);
        db->Open();
        TCmSQLGlobals *ctx = ClsDBDataModule->CmSQLGlobals();
        ctx->SetUsuarioID(1);
        ctx->SetUsuario(QStringLiteral("ADMIN"));
        ctx->SetModuloID(8);
        ctx->SetModulo(QStringLiteral("8"));
        ctx->SetIsSupervisor(true);
        ClsDBDataModule->SetParamFor(QStringLiteral("USA_GRUPO_AUT"), QStringLiteral("T"), QString(),
                                     QStringLiteral("8"));
        AppDataModuleInstance();
        previousBoxes_ = SetMessageBoxResponder([this](const MessageBoxRequest &request) {
            shown_ << QStringLiteral("caixa \"%1: %2\"").arg(request.Caption, request.Text);
            return request.Buttons == BoxButtons::YesNo || request.Buttons == BoxButtons::YesNoCancel ? BoxResult::Yes
                                                                                                     : BoxResult::Ok;
        });
        SetModalShownHook([this](TForm *form) {
            QString what = QStringLiteral("janela ") + form->objectName();
            if (auto *errors = qobject_cast<TClsErrorsForm *>(form))
                what += QStringLiteral(": ") + errors->Lines().join(QStringLiteral(" | "));
            shown_ << what;
            form->SetModalResult(mrCancel);
        });
        modules_ = StartFeatureLibraries();
        window_ = CreateForm<TfrmMainMenu>(nullptr);
        MainWindowReference() = window_;
        window_->Show();
        window_->AjustarMenuGrupoAutorizacao();
    }
    void TearDown() override
    {
        Server().Start();
        if (window_)
            FreeForm(window_);
        window_ = nullptr;
        modules_.reset();
        SetModalShownHook({});
        SetMessageBoxResponder(previousBoxes_);
        ResetAppDataModuleInstance();
        FirebirdServerTest::TearDown();
    }
    std::string TakeShown() { return std::exchange(shown_, {}).join(QLatin1Char('\n')).toStdString(); }
    QStringList Stored(const RecordRowsWindow &window, qint64 id)
    {
        QStringList rows;
        for (const QVariantList &row : Rows(window.stored.arg(id)))
            rows << row.value(0).toString();
        rows.sort();
        return rows;
    }
    static void Click(QWidget *button)
    {
        QApplication::setActiveWindow(button->window());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    std::unique_ptr<QObject> modules_;
    TfrmMainMenu *window_ = nullptr;
    QStringList shown_;
    MessageBoxResponder previousBoxes_;
};

TEST_F(FirebirdServerRecordRowsTest, ANewRecordsRowsGoUnderItsFinalNumberAfterTheServerWasKilled)
{
    QStringList judged;
    for (const auto &[path, item] : MainMenuItems(window_)) {
        if (OpensNoWindow(path) || !item->isEnabled())
            continue;
        ShowMenusAbove(item);
        item->trigger();
        QCoreApplication::processEvents();
        TForm *opened = window_->CurrentChild();
        auto *form = qobject_cast<TClsNavDBForm *>(opened);
        if (!form || !form->isVisible() || form->DeclaredRecordRows().isEmpty()) {
            TakeShown();
            if (opened && opened->isVisible())
                opened->Close();
            QCoreApplication::processEvents();
            TakeShown();
            continue;
        }
        const QString name = QString::fromLatin1(form->metaObject()->className()).section(QStringLiteral("::"), -1);
        SCOPED_TRACE(name.toStdString());
        const auto found = RecordRowsWindows().find(name);
        if (found == RecordRowsWindows().end()) {
            ADD_FAILURE() << "a window with record rows the table does not know: " << name.toStdString();
            form->Close();
            continue;
        }
        judged << name;
        const RecordRowsWindow &c = found->second;
        form->WaitForLoader();
        TDataSet *ds = form->ActiveDataSet();
        EXPECT_EQ(TakeShown(), "") << "opening";
        if (auto *md = qobject_cast<TClsAreaMasterDetailGridForm *>(form)) {
            ASSERT_TRUE(md->MasterDataSet()->Locate(QStringLiteral("ID"), FullLengthOffice::kClient));
        }
        ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), kRecordRowsShown));
        form->RecordChanged(); // the window's record timer, fired at once

        // A: Novo with its rows.
        Click(form->bbtNew);
        ASSERT_EQ(ds->State(), dsInsert);
        c.type(form, 1);
        TickLines(form, TickMode::Mix);
        const QStringList typed = [&] {
            QStringList rows = c.shown(form);
            rows.sort();
            return rows;
        }();
        ASSERT_FALSE(typed.isEmpty());
        const int taken = ds->FieldByName(QStringLiteral("ID"))->AsInteger();

        // The server killed; B saves its own record with its rows under A's number.
        Server().Crash();
        ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
        for (const QString &statement : c.seed)
            Exec(statement.arg(taken));
        const QStringList theirs = Stored(c, taken);
        ASSERT_FALSE(theirs.isEmpty());
        const int free = Scalar(QStringLiteral("select max(ID) from %1")
                                    .arg(qobject_cast<TCmDataSet *>(ds)->TableName()))
                             .toInt() +
                         1;

        // A's Gravar.
        Click(form->bbtOk);
        const QString said = QString::fromStdString(TakeShown());
        EXPECT_TRUE(said.contains(QStringLiteral("O número %1, dado a este registro ao incluí-lo, foi usado por outro "
                                                 "registro enquanto este era digitado. O registro foi gravado com o "
                                                 "número %2.")
                                      .arg(taken)
                                      .arg(free)))
            << said.toStdString();
        ASSERT_EQ(ds->State(), dsBrowse);
        EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), free);
        EXPECT_EQ(Stored(c, free), typed) << "A's rows under A's final number";
        EXPECT_EQ(Stored(c, taken), theirs) << "B's rows untouched";
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from USUARIO_LOG where FORMNAME = '%1' and TABLEID = %2")
                             .arg(form->Name())
                             .arg(free))
                      .toInt(),
                  1)
            << "the log of the insertion names the final number";
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from USUARIO_LOG where FORMNAME = '%1' and TABLEID = %2")
                             .arg(form->Name())
                             .arg(taken))
                      .toInt(),
                  0);
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from USUARIO_LOG where FORMNAME = '%1' and LOG containing "
                                        "'>>%2|' ")
                             .arg(form->Name())
                             .arg(taken))
                      .toInt(),
                  0)
            << "no log line names the number the record did not get";
        QPointer<TForm> closing(form);
        form->Close();
        QCoreApplication::processEvents();
        EXPECT_EQ(TakeShown(), "") << "closing";
    }
    for (const auto &[name, window] : RecordRowsWindows())
        EXPECT_TRUE(judged.contains(name)) << name.toStdString() << " judged: " << judged.join(' ').toStdString();
}

} // namespace
} // namespace tarvix::test
