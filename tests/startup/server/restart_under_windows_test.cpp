// The program's windows on an office database of a Firebird server that restarts under them, as
// the main window opens them: a register window with a change or a new record open saves at
// the first Gravar after the restart, cancels and closes; Impostos Manuais likewise; and an
// idle main window opens every window of its menu after a restart. No box tells the user of
// the restart: the next action connects again.

#include <algorithm>
#include <functional>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QHash>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "controls/edits/tavin_float.h"
#include "controls/labels/cm_modal.h"
#include "controls/simple/cm_list_view.h"
#include "controls/simple/cm_radio_group.h"
#include "controls/simple/orv_date_edit.h"
#include "forms/core/form.h"
#include "forms/locate/lookup_picker.h"
#include "forms/nav/master_detail_form.h"
#include "forms/nav/nav_db_form.h"
#include "forms/reports/userlog/cm_report_user_log.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "importers/importers_windows.h"
#include "payroll/payroll_windows.h"
#include "platform/data/fields.h"
#include "platform/report/qr_preview.h"
#include "platform/report/qr_prepared.h"
#include "registry/holidays/frm_cad_feriado.h"
#include "registry/processes/frm_cad_proc_script.h"
#include "registry/processes/frm_cad_tipo_processo.h"
#include "registry/processes/frm_processos.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/portal_sync_seam.h"
#include "portal/portal_windows.h"
#include "portal/sync/dm_sincronizar.h"
#include "registry/registry_windows.h"
#include "startup/app/orv_app_data_module.h"
#include "startup/app/orv_globals.h"
#include "startup/app/tarvix_core.h"
#include "startup/dialogs/error_dialogs.h"
#include "startup/mainwindow/main_menu.h"
#include "startup/server/server_menu_fixture.h"
#include "startup/support/office_menu_fixture.h"
#include "support/local_http_server.h"
#include "support/typing.h"
#include "taxes/common/client_picker.h"
#include "taxes/imported/frm_autorizar_impostos_importados.h"
#include "taxes/manual/frm_lancar_impostos.h"
#include "taxes/search/frm_pesquisa_protocolo.h"
#include "taxes/taxes_windows.h"

namespace tarvix::test {
namespace {

class FirebirdServerRestartTest : public FirebirdServerMenuTest {
protected:
    void SetUp() override
    {
        FirebirdServerTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS, UF, CIDADE) values "
                             "(801, 'BETA', 'Beta Comércio de Materiais de Construção Ltda', '11222333000181', '1', "
                             "'SP', 'São José do Rio Preto')"),
              QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (801, 4)"),
              QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                             "VENCIMENTO, PERIODO_APURACAO, ORIGEM, AUTORIZADO) values (801, 4, 10, 2024, 321.5, "
                             "'2024-11-25', '2024-10-31', 'D', '1')"),
              QStringLiteral("insert into PROC (ID, NOME) values (901, 'Abertura de empresa')"),
              QStringLiteral("insert into FERIADO (DATA, DESCRICAO) values ('2024-11-20', 'Consciência Negra')")});
        LogInOnServer();
        // Impostos Manuais opens on the client and month of the row above.
        ClsDBDataModule->SetParamFor(QStringLiteral("DATA_REFERENCIA"), QStringLiteral("15/10/2024"),
                                     QStringLiteral("ADMIN"), QStringLiteral("8"));
        ClsDBDataModule->SetParamFor(QStringLiteral("APELIDO"), QStringLiteral("801"), QStringLiteral("ADMIN"),
                                     QStringLiteral("8"));
        // What the user would see: the program's handler of errors no window handles, every
        // box (answered with its default button) and every modal window (cancelled).
        AppDataModuleInstance();
        previousBoxes_ = SetMessageBoxResponder([this](const MessageBoxRequest &request) {
            shown_ << QStringLiteral("caixa \"%1: %2\"").arg(request.Caption, request.Text);
            return request.Buttons == BoxButtons::YesNo || request.Buttons == BoxButtons::YesNoCancel ? BoxResult::Yes
                                                                                                     : BoxResult::Ok;
        });
        SetModalShownHook([this](TForm *form) {
            if (auto *errors = qobject_cast<TClsErrorHandler *>(form))
                shown_ << QStringLiteral("erro \"%1\"").arg(errors->memMensagem->toPlainText());
            else
                modals_ << form->objectName();
            form->SetModalResult(mrCancel);
        });
        previousCmModal_ = CmModalShownHook();
        CmModalShownHook() = [this](QWidget *w) {
            modals_ << w->objectName();
            SetCmModalResult(w, mrCancel);
        };
        ShowMainMenu();
    }
    void TearDown() override
    {
        Server().Start(); // whatever happened, the windows close on a running server
        if (window_)
            FreeForm(window_);
        window_ = nullptr;
        modules_.reset();
        CmModalShownHook() = previousCmModal_;
        SetModalShownHook({});
        SetMessageBoxResponder(previousBoxes_);
        FirebirdServerMenuTest::TearDown();
    }

    // An orderly stop and start; `crash`: the server killed instead. Either way the server may
    // come back with a generator below the numbers it gave before.
    void Restart(bool crash = false)
    {
        if (crash)
            Server().Crash();
        else
            Server().ShutDown();
        ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
    }
    // The boxes and error windows shown since the last call.
    std::string TakeShown() { return std::exchange(shown_, {}).join(QLatin1Char('\n')).toStdString(); }

    // Opens the window of a menu item as the user does; the window the main window keeps.
    TForm *Open(const QString &path, QAction *item)
    {
        ShowMenusAbove(item);
        item->trigger();
        QCoreApplication::processEvents();
        TForm *child = window_->CurrentChild();
        return child && child->isVisible() ? child : nullptr;
    }

    // The first edit of the record's own text columns with room for one more letter.
    static TCmTavinCustom *EditWithRoom(TClsNavDBForm *form, TDataSet *dataSet)
    {
        // A name or a description first: one more letter there breaks no rule of the record.
        QList<TCmTavinCustom *> edits = form->findChildren<TCmTavinCustom *>();
        std::stable_partition(edits.begin(), edits.end(), [](TCmTavinCustom *edit) {
            const QString name = edit->DataField().toUpper();
            return name.contains(QLatin1String("NOME")) || name.contains(QLatin1String("DESCRICAO")) ||
                   name.contains(QLatin1String("TITULO"));
        });
        for (TCmTavinCustom *edit : edits) {
            TField *field = edit->Field();
            if (!edit->isVisible() || !edit->isEnabled() || !qobject_cast<QLineEdit *>(edit) || !field ||
                field->DataSet() != dataSet || field->FieldKind() != fkData || field->DataType() != ftString ||
                field->ReadOnly() || field->AsString().trimmed().isEmpty() || field->AsString().size() >= field->Size())
                continue;
            return edit;
        }
        return nullptr;
    }

    QStringList shown_;
    QStringList modals_;
    MessageBoxResponder previousBoxes_;
    TCmModalHook previousCmModal_;
};

// Every register window of the menu: a change typed before the restart is saved by the first
// Gravar after it, a new record open across a restart is cancelled and the window closes; the
// next window then opens. One server for the whole sweep.
TEST_F(FirebirdServerRestartTest, EveryRegisterWindowSavesCancelsAndClosesAfterTheServerRestarted)
{
    QStringList swept;
    for (const auto &[path, item] : MainMenuItems(window_)) {
        if (OpensNoWindow(path) || !item->isEnabled())
            continue;
        SCOPED_TRACE(path.toStdString());
        TForm *opened = Open(path, item);
        auto *form = qobject_cast<TClsNavDBForm *>(opened);
        if (!form) {
            // Any other window is opened and closed on the way.
            if (!opened || qobject_cast<TfrmLancarImpostos *>(opened))
                continue;
            EXPECT_EQ(TakeShown(), "");
            QPointer<TForm> closing(opened);
            opened->Close();
            QCoreApplication::processEvents();
            EXPECT_TRUE(!closing || !closing->isVisible()) << "the window stays open";
            EXPECT_EQ(TakeShown(), "") << "closing";
            continue;
        }
        swept << QString::fromLatin1(form->metaObject()->className()).section(QStringLiteral("::"), -1);
        form->WaitForLoader();
        TDataSet *ds = form->ActiveDataSet();
        ASSERT_NE(ds, nullptr);
        EXPECT_EQ(TakeShown(), "");

        bool checkStored = true;
        // A change: Alterar, one letter typed at the end of a text, the server restarts, Gravar.
        if (form->bbtModify->isEnabled()) {
            QTest::mouseClick(form->bbtModify, Qt::LeftButton);
            if (TCmTavinCustom *edit = EditWithRoom(form, ds)) {
                QTest::mouseClick(edit, Qt::LeftButton);
                QTest::keyClick(edit, Qt::Key_End);
                QTest::keyClicks(edit, QStringLiteral("s"));
                TField *field = edit->Field();
                auto *cm = qobject_cast<TCmDataSet *>(ds);
                TField *id = ds->FindField(QStringLiteral("ID"));
                Restart();
                const int modalsBefore = int(modals_.size());
                QTest::mouseClick(form->bbtOk, Qt::LeftButton);
                EXPECT_EQ(TakeShown(), "") << "Gravar";
                if (modals_.mid(modalsBefore).contains(QStringLiteral("ClsErrorsForm"))) {
                    // The record breaks a rule of the window (not the restart's doing): dropped.
                    QTest::mouseClick(form->bbtCancel, Qt::LeftButton);
                    TakeShown();
                    checkStored = false;
                } else {
                    EXPECT_EQ(ds->State(), dsBrowse);
                }
                if (checkStored && cm && id && !cm->TableName().isEmpty()) {
                    const QString typed = field->AsString().trimmed();
                    EXPECT_TRUE(typed.endsWith(QLatin1Char('s'))) << typed.toStdString();
                    EXPECT_EQ(Scalar(QStringLiteral("select %1 from %2 where ID = %3")
                                         .arg(field->FieldName(), cm->TableName())
                                         .arg(id->AsInteger()))
                                  .toString()
                                  .trimmed()
                                  .toStdString(),
                              typed.toStdString());
                }
            } else {
                QTest::mouseClick(form->bbtCancel, Qt::LeftButton);
                TakeShown(); // "Deseja realmente cancelar as alterações?"
            }
        }
        // A new record open across a restart: Cancelar.
        if (form->bbtNew->isEnabled()) {
            QTest::mouseClick(form->bbtNew, Qt::LeftButton);
            EXPECT_EQ(TakeShown(), "") << "Incluir";
            Restart();
            QTest::mouseClick(form->bbtCancel, Qt::LeftButton);
            EXPECT_EQ(QString::fromStdString(TakeShown())
                          .remove(QStringLiteral("caixa \"Confirmar: Deseja realmente cancelar as alterações?\""))
                          .trimmed()
                          .toStdString(),
                      "")
                << "Cancelar";
            if (ds->State() == dsInsert) {
                // The list windows' own Cancelar keeps the list being edited (their way before
                // any restart): the record is dropped here so that the window closes unasked.
                ds->Cancel();
            }
        }
        // And closed.
        QPointer<TForm> closing(form);
        try {
            form->Close();
        } catch (const std::exception &error) {
            ADD_FAILURE() << "closing: " << error.what();
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(!closing || !closing->isVisible()) << "the window stays open";
        EXPECT_EQ(TakeShown(), "") << "closing";
    }
    EXPECT_GE(swept.size(), 10) << swept.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(swept.contains(QStringLiteral("TfrmCadCliente"))) << swept.join(QLatin1Char(' ')).toStdString();
}

// Every window the menu opens, the server restarted under it while another workstation commits a
// change meanwhile, then the window's own actions: what it shows afterwards is what is stored,
// never another record's data, and every edit it opens can be saved.
// - A register: Excluir of the record the other changed is refused and "Sim" shows it as the
//   other stored it; ▶ goes on to the next record; F5 after the next restart shows the other's
//   next change, and Alterar + Gravar stores this user's typing over it.
// - Impostos Manuais: another client typed shows that client's name and its taxes, the one the
//   other workstation added included, and Alterar + Gravar stores the change.
// - Gerenciador de Processos: the next filter lists the process the other committed, and
//   Alterar opens it.
TEST_F(FirebirdServerRestartTest, EveryWindowOfTheMenuShowsWhatIsStoredAfterARestart)
{
    // The client's name at its declared length.
    const QString gama = QStringLiteral("Gama Indústria e Comércio de Embalagens Plásticas.");
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS, UF, CIDADE) values (802, "
                         "'GAMA', '%1', '11444777000161', '1', 'SP', 'Campinas')")
              .arg(gama),
          QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (802, 5)"),
          QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                         "VENCIMENTO, PERIODO_APURACAO, ORIGEM, AUTORIZADO) values (802, 5, 10, 2024, 555.55, "
                         "'2024-11-20', '2024-10-31', 'D', '1')"),
          QStringLiteral("insert into FERIADO (DATA, DESCRICAO) values ('2024-12-25', 'Natal')"),
          QStringLiteral("insert into PROC (ID, NOME) values (902, 'Alteração contratual')")});
    const auto stored = [&](const QString &table, const QString &column, int id) {
        return Scalar(QStringLiteral("select %1 from %2 where ID = %3").arg(column, table).arg(id)).toString().trimmed();
    };
    // The other workstation's value: the last letter changed, so the user still has room to type.
    const auto theirs = [](const QString &value, QChar letter) {
        QString v = value.trimmed();
        return v.chopped(1) + (v.endsWith(letter) ? QChar(u'Q') : letter);
    };
    const auto clickNext = [&](TClsNavDBForm *form, TDataSet *ds) {
        const int before = ds->RecNo();
        QTest::mouseClick(form->bbtNext, Qt::LeftButton);
        EXPECT_EQ(TakeShown(), "") << "▶";
        const int after = ds->RecNo();
        const int total = ds->RecordCount();
        EXPECT_TRUE(after == before + 1 || before == total) << before << " -> " << after << " of " << total;
        if (after < total) {
            EXPECT_TRUE(form->bbtNext->isEnabled()) << "▶ after it";
        }
    };
    const auto registerWindow = [&](TClsNavDBForm *form) {
        TDataSet *ds = form->ActiveDataSet();
        auto *cm = qobject_cast<TCmDataSet *>(ds);
        TCmTavinCustom *edit = ds && !ds->IsEmpty() ? EditWithRoom(form, ds) : nullptr;
        if (!cm || !edit || cm->TableName().isEmpty() || !ds->FindField(QStringLiteral("ID"))) {
            // Nothing of its own to change here: ▶ after a restart still goes on.
            if (ds && form->bbtNext->isEnabled()) {
                Restart(true);
                clickNext(form, ds);
            }
            return;
        }
        const int id = ds->FieldByName(QStringLiteral("ID"))->AsInteger();
        TField *field = edit->Field();
        const QString column = field->FieldName(), table = cm->TableName();
        const QString value = field->AsString();

        // Excluir of the record the other workstation changed meanwhile: refused, and "Sim" shows
        // the record as the other stored it.
        const QString first = theirs(value, u'Z');
        Exec(QStringLiteral("update %1 set %2 = '%3' where ID = %4").arg(table, column, first).arg(id));
        Restart(true);
        if (form->bbtDelete->isEnabled()) {
            QTest::mouseClick(form->bbtDelete, Qt::LeftButton);
            const QString shown = QString::fromStdString(TakeShown());
            EXPECT_EQ(stored(table, column, id), first) << "the other's record is kept: " << shown.toStdString();
            if (shown.contains(QStringLiteral("Deseja recarregar o registro agora?"))) {
                EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), id);
                EXPECT_EQ(field->AsString().trimmed(), first) << "Sim";
                EXPECT_EQ(qobject_cast<QLineEdit *>(edit)->text().trimmed(), first) << "Sim, on screen";
            }
        }
        if (form->bbtNext->isEnabled()) {
            clickNext(form, ds);
            ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), id));
        }

        // F5 after the next restart shows the other's next change; Alterar + Gravar keeps it and
        // stores this user's letter after it.
        const QString second = theirs(value, u'Y');
        Exec(QStringLiteral("update %1 set %2 = '%3' where ID = %4").arg(table, column, second).arg(id));
        Restart(false);
        QApplication::setActiveWindow(form);
        QTest::keyClick(form, Qt::Key_F5);
        EXPECT_EQ(TakeShown(), "") << "F5";
        ASSERT_TRUE(ds->Active());
        EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), id) << "F5 stays on the record";
        EXPECT_EQ(field->AsString().trimmed(), second) << "F5";
        if (!form->bbtModify->isEnabled())
            return;
        QTest::mouseClick(form->bbtModify, Qt::LeftButton);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, QStringLiteral("s"));
        const int modalsBefore = int(modals_.size());
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        EXPECT_EQ(TakeShown(), "") << "Gravar";
        if (modals_.mid(modalsBefore).contains(QStringLiteral("ClsErrorsForm"))) {
            // A rule of the window the record breaks (not the restart's doing).
            QTest::mouseClick(form->bbtCancel, Qt::LeftButton);
            TakeShown();
            return;
        }
        EXPECT_EQ(ds->State(), dsBrowse);
        EXPECT_EQ(stored(table, column, id).toUpper(), (second + QLatin1Char('s')).toUpper());
    };

    const auto manualTaxes = [&](TForm *window) {
        auto *form = qobject_cast<TfrmLancarImpostos *>(window);
        ASSERT_EQ(form->ClienteID(), 801);
        Exec(QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                            "VENCIMENTO, PERIODO_APURACAO, ORIGEM, AUTORIZADO) values (802, 4, 10, 2024, 666.66, "
                            "'2024-11-25', '2024-10-31', 'D', '1')"));
        Restart(true);
        QApplication::setActiveWindow(form);
        QTest::mouseClick(form->edtCliente->Edit, Qt::LeftButton);
        QTest::keyClick(form->edtCliente->Edit, Qt::Key_End);
        QTest::keyClick(form->edtCliente->Edit, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClicks(form->edtCliente->Edit, QStringLiteral("GAMA"));
        QTest::keyClick(form->edtCliente->Edit, Qt::Key_Return);
        EXPECT_EQ(TakeShown(), "") << "another client";
        EXPECT_EQ(form->ClienteID(), 802);
        EXPECT_EQ(form->edtCliente->Panel->text().trimmed().toStdString(), gama.toStdString());
        QStringList values;
        for (int i = 0; i < form->Grid->topLevelItemCount(); ++i)
            values << form->Grid->topLevelItem(i)->text(3);
        values.sort();
        EXPECT_EQ(values.join(QLatin1Char(' ')).toStdString(), "555,55 666,66");

        // Alterar on the first row, a new value, Gravar.
        form->Grid->setCurrentItem(form->Grid->topLevelItem(0));
        const QString tax = form->Grid->topLevelItem(0)->text(0);
        QTest::mouseClick(form->bbtModify, Qt::LeftButton);
        ASSERT_TRUE(form->Editando());
        EXPECT_EQ(form->edtImposto->Edit->text().trimmed(), tax);
        QTest::mouseClick(form->edtValor, Qt::LeftButton);
        QTest::keyClick(form->edtValor, Qt::Key_End);
        QTest::keyClick(form->edtValor, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClicks(form->edtValor, QStringLiteral("777,77"));
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
        EXPECT_EQ(TakeShown(), "") << "Gravar";
        EXPECT_FALSE(form->Editando());
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL where CLIENTEID = 802 and IMPOSTOID = %1 "
                                        "and VALOR = 777.77")
                             .arg(tax))
                      .toInt(),
                  1);
    };

    const auto processManager = [&](TForm *window) {
        auto *form = qobject_cast<TfrmProcessos *>(window);
        Exec(QStringLiteral("insert into PROCESSO (ID, PROCID, CLIENTEID, CRIADOID, RESPONSAVELID, INICIO) values (7001, "
                            "902, 802, 1, 1, current_date)"));
        Restart(true);
        QRadioButton *all = form->rdgProcesso->Button(0);
        QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(6, all->height() / 2)); // on its circle
        ASSERT_EQ(form->rdgProcesso->ItemIndex(), 0);
        EXPECT_EQ(TakeShown(), "") << "Todos";
        TCmDataSet *process = dmTarvix->PROCESSO;
        ASSERT_TRUE(process->Active());
        ASSERT_TRUE(process->LocateByID(7001)) << "the process committed meanwhile is listed";
        const int modalsBefore = int(modals_.size());
        QTest::mouseClick(form->bbtModify, Qt::LeftButton);
        EXPECT_EQ(TakeShown(), "") << "Alterar";
        EXPECT_GT(modals_.size(), modalsBefore) << "Alterar opens the process";
    };
    const QHash<QString, std::function<void(TForm *)>> ownActions{
        {QStringLiteral("TfrmLancarImpostos"), manualTaxes},
        {QStringLiteral("TfrmProcessos"), processManager},
    };

    QStringList registers, others;
    for (const auto &[path, item] : MainMenuItems(window_)) {
        if (OpensNoWindow(path) || !item->isEnabled())
            continue;
        SCOPED_TRACE(path.toStdString());
        TForm *opened = Open(path, item);
        if (!opened)
            continue;
        QApplication::setActiveWindow(opened);
        EXPECT_EQ(TakeShown(), "") << "opening";
        const QString name = QString::fromLatin1(opened->metaObject()->className()).section(QStringLiteral("::"), -1);
        if (auto *form = qobject_cast<TClsNavDBForm *>(opened)) {
            form->WaitForLoader();
            registers << name;
            registerWindow(form);
        } else if (ownActions.contains(name)) {
            others << name;
            ownActions.value(name)(opened);
        }
        QPointer<TForm> closing(opened);
        try {
            if (auto *form = qobject_cast<TClsNavDBForm *>(opened); form && form->ActiveDataSet() &&
                                                                   form->ActiveDataSet()->State() != dsBrowse)
                QTest::mouseClick(form->bbtCancel, Qt::LeftButton);
            TakeShown();
            opened->Close();
        } catch (const std::exception &error) {
            ADD_FAILURE() << "closing: " << error.what();
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(!closing || !closing->isVisible()) << "the window stays open";
        EXPECT_EQ(TakeShown(), "") << "closing";
    }
    EXPECT_TRUE(registers.contains(QStringLiteral("TfrmCadFeriado"))) << registers.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(registers.contains(QStringLiteral("TfrmCadImpostoCliente"))) << registers.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(others.size(), ownActions.size()) << others.join(QLatin1Char(' ')).toStdString();
}

// Tipo Processo: a new type with its check-list items typed, the server restarted under the
// window. The first Gravar after it stores the type with its items as typed on screen (under the
// next free numbers when the other workstation took theirs); Cancelar after a restart drops
// them; and the close box closes the window after one more.
TEST_F(FirebirdServerRestartTest, ANewProcessTypeTypedAcrossARestartIsSavedByTheFirstGravar)
{
    QAction *item = window_->Item(QStringLiteral("Processos/Tipo Processo..."));
    ASSERT_NE(item, nullptr);
    auto *form = qobject_cast<TfrmCadTipoProcesso *>(Open(QString(), item));
    ASSERT_NE(form, nullptr);
    form->WaitForLoader();
    QApplication::setActiveWindow(form);
    const auto type = [](QWidget *edit, const QString &text) {
        QTest::mouseClick(edit, Qt::LeftButton);
        for (QChar c : text) {
            if (c.unicode() < 128) {
                QTest::keyClick(edit, c.toLatin1());
            } else {
                QTest::sendKeyEvent(QTest::Press, edit, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, edit, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
            }
        }
    };
    // Novo, the name, and each item through "Adicionar..." and the item window's Gravar.
    const auto typeNew = [&](const QString &name, const QStringList &items) {
        QTest::mouseClick(form->bbtNew, Qt::LeftButton);
        EXPECT_EQ(TakeShown(), "") << "Incluir";
        type(form->edtNome, name);
        for (const QString &title : items) {
            const TModalShownHook fixtureHook = SetModalShownHook([&](TForm *w) {
                auto *itemForm = qobject_cast<TfrmCadProcScript *>(w);
                ASSERT_NE(itemForm, nullptr) << w->metaObject()->className();
                itemForm->WaitForLoader();
                itemForm->StartEditing();
                type(itemForm->edtTitulo, title);
                QTest::mouseClick(itemForm->bbtOk, Qt::LeftButton);
            });
            QTest::mouseClick(form->CmButton1, Qt::LeftButton);
            SetModalShownHook(fixtureHook);
            EXPECT_EQ(TakeShown(), "") << "Adicionar...";
        }
    };
    const auto storedItems = [&](const QString &name) {
        QStringList titles;
        for (const QVariantList &row :
             Rows(QStringLiteral("select S.TITULO, S.PRIORIDADE from PROC_SCRIPT S join PROC P on P.ID = S.PROCID "
                                 "where upper(P.NOME) = upper('%1') order by S.PRIORIDADE")
                      .arg(name)))
            titles << row[0].toString().trimmed() + QLatin1Char(':') + row[1].toString();
        return titles;
    };
    const auto storedTypes = [&](const QString &name) {
        return Scalar(QStringLiteral("select count(*) from PROC where upper(NOME) = upper('%1')").arg(name)).toInt();
    };
    const QString longName =
        QStringLiteral("Alteração Contratual de Sociedade Empresária Limitada com Cessão de Quotas e Ç").left(80);
    struct Case {
        const char *what;
        QString name;
        QStringList items;
        bool save;  // Gravar; else Cancelar
        bool crash; // the server killed, not stopped
        // Meanwhile another workstation saves a type with an item under the numbers this type and
        // its item were given: this one is saved under the next free numbers, and says so.
        bool othersTake = false;
    };
    // After a restart the type and its items are written again with the numbers they had: the
    // next Novo and its items must not be given those numbers again.
    const Case cases[] = {
        {"the name alone, Gravar", longName, {}, true, false},
        {"the name and one check-list item, Gravar after a crash", QStringLiteral("Baixa de Empresa"),
         {QStringLiteral("Distrato registrado na Junta Comercial")}, true, true},
        {"the name and two items, Gravar after the next crash", QStringLiteral("Incorporação"),
         {QStringLiteral("Protocolo e justificação"), QStringLiteral("Laudo de avaliação")}, true, true},
        {"the name and one check-list item, Cancelar", QStringLiteral("Transformação"), {QStringLiteral("Ata")},
         false, false},
        {"the name and two items, their numbers taken by the other workstation after a crash",
         QStringLiteral("Fusão"), {QStringLiteral("Protocolo de fusão"), QStringLiteral("Laudo de fusão")}, true, true,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        typeNew(c.name, c.items);
        const int typeNumber = form->ActiveDataSet()->FieldByName(QStringLiteral("ID"))->AsInteger();
        Restart(c.crash);
        // The number the next item would be given.
        const int itemNumber = Scalar(QStringLiteral("select gen_id(GEN_PROC_SCRIPT_ID, 0) + 1 from RDB$DATABASE")).toInt();
        int free = 0;
        if (c.othersTake) {
            Exec({QStringLiteral("insert into PROC (ID, NOME) values (%1, 'Tipo da outra estação')").arg(typeNumber),
                  QStringLiteral("insert into PROC_SCRIPT (ID, PROCID, TITULO, PRIORIDADE) values (%1, %2, 'Item da "
                                 "outra estação', 0)")
                      .arg(itemNumber)
                      .arg(typeNumber)});
            free = Scalar(QStringLiteral("select max(ID) from PROC")).toInt() + 1;
        }
        if (c.save) {
            QTest::mouseClick(form->bbtOk, Qt::LeftButton);
            if (c.othersTake) {
                EXPECT_EQ(TakeShown(), QStringLiteral("caixa \"%1: O número %2, dado a este registro ao incluí-lo, foi "
                                                      "usado por outro registro enquanto este era digitado. O registro "
                                                      "foi gravado com o número %3.\"")
                                           .arg(form->Caption())
                                           .arg(typeNumber)
                                           .arg(free)
                                           .toStdString())
                    << "Gravar";
            } else {
                EXPECT_EQ(TakeShown(), "") << "Gravar";
            }
            if (c.othersTake) {
                EXPECT_EQ(form->ActiveDataSet()->FieldByName(QStringLiteral("ID"))->AsInteger(), free);
                EXPECT_EQ(storedItems(QStringLiteral("Tipo da outra estação")), QStringList{"Item da outra estação:0"})
                    << "the other workstation's type keeps its own item";
                EXPECT_EQ(Scalar(QStringLiteral("select upper(NOME) from PROC where ID = %1").arg(free)).toString(),
                          c.name.toUpper());
            }
        } else {
            QTest::mouseClick(form->bbtCancel, Qt::LeftButton);
            EXPECT_EQ(TakeShown(), "caixa \"Confirmar: Deseja realmente cancelar as alterações?\"") << "Cancelar";
        }
        EXPECT_EQ(form->ActiveDataSet()->State(), dsBrowse);
        EXPECT_EQ(storedTypes(c.name), c.save ? 1 : 0);
        QStringList expected;
        for (int i = 0; c.save && i < c.items.size(); ++i)
            expected << c.items[i] + QLatin1Char(':') + QString::number(i);
        EXPECT_EQ(storedItems(c.name), expected);
        // Each stored item is in the user log once, the ones written again after a crash too.
        for (const QString &title : c.save ? c.items : QStringList()) {
            int logged = 0;
            for (const QVariantList &row : Rows(QStringLiteral("select LOG from USUARIO_LOG")))
                logged += row[0].toString().startsWith(QStringLiteral("Item Inserido:")) &&
                          row[0].toString().contains(title);
            EXPECT_EQ(logged, 1) << qPrintable(title);
        }
    }

    // A new type with an item, the server restarts, and the close box.
    typeNew(QStringLiteral("Cisão"), {QStringLiteral("Protocolo de cisão")});
    Restart();
    QPointer<TForm> closing(form);
    form->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(!closing || !closing->isVisible()) << "the window stays open";
    EXPECT_EQ(TakeShown(), "caixa \"Confirmar: Deseja realmente abandonar as alterações?\"") << "closing";
    EXPECT_EQ(storedTypes(QStringLiteral("Cisão")), 0);
}

// A record numbered at Novo and saved by the first Gravar after the server went down: the server
// may come back giving that number again, and the next new record must still get one of its own.
TEST_F(FirebirdServerRestartTest, ARecordNumberedBeforeTheServerWentDownLeavesTheNextNumberFree)
{
    auto *form = qobject_cast<TfrmCadFeriado *>(Open(QString(), window_->Item(QStringLiteral("Cadastros/Feriado..."))));
    ASSERT_NE(form, nullptr);
    form->WaitForLoader();
    QApplication::setActiveWindow(form);
    const auto typeHoliday = [&](const QString &date, const QString &name) {
        QTest::mouseClick(form->bbtNew, Qt::LeftButton);
        EXPECT_EQ(TakeShown(), "") << "Incluir";
        QTest::mouseClick(form->edtData, Qt::LeftButton);
        QTest::keyClick(form->edtData, Qt::Key_Home);
        QTest::keyClicks(form->edtData, date);
        QTest::mouseClick(form->edtDescricao, Qt::LeftButton);
        QTest::keyClicks(form->edtDescricao, name);
        QTest::mouseClick(form->edtTipo, Qt::LeftButton);
        QTest::keyClicks(form->edtTipo, QStringLiteral("3"));
    };
    const QString names[] = {QStringLiteral("CONFRATERNIZAÇÃO UNIVERSAL"), QStringLiteral("TIRADENTES"),
                             QStringLiteral("PROCLAMAÇÃO DA REPÚBLICA")};
    for (bool crash : {true, false}) {
        SCOPED_TRACE(crash ? "the server killed" : "the server stopped");
        Exec({QStringLiteral("delete from FERIADO")});
        typeHoliday(QStringLiteral("0101"), names[0]);
        Restart(crash);
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        EXPECT_EQ(TakeShown(), "") << "the first Gravar after the restart";
        typeHoliday(QStringLiteral("2104"), names[1]);
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        EXPECT_EQ(TakeShown(), "") << "the next record's Gravar";
        typeHoliday(QStringLiteral("1511"), names[2]);
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        EXPECT_EQ(TakeShown(), "") << "and the one after it";
        QStringList stored;
        for (const QVariantList &row : Rows(QStringLiteral("select DESCRICAO from FERIADO order by ID")))
            stored << row[0].toString().trimmed();
        EXPECT_EQ(stored, QStringList(std::begin(names), std::end(names)));
    }
}

// Every window that numbers a record at Novo, with the number taken meanwhile by another
// workstation (the generator left below the stored numbers, as a killed server leaves it): Gravar
// stores the record under the next free number and says which one; the next Novo and Gravar
// then go as usual. A window that writes its record at Novo takes the free number there.
TEST_F(FirebirdServerRestartTest, ANumberTakenMeanwhileGivesTheRecordTheNextFreeNumber)
{
    struct Typed {
        const char *column;
        QString text; // "#": the round
    };
    struct Case {
        const char *item;
        const char *table;
        const char *generator;
        QString otherRecord; // the other workstation's insert, "%1": the number
        QList<Typed> typed;
        const char *checked; // the column that tells this window's record
        bool writtenAtNovo;
    };
    const Case cases[] = {
        {"Cadastros/Feriado...", "FERIADO", "GEN_FERIADO_ID",
         QStringLiteral("insert into FERIADO (ID, DATA, DESCRICAO, TIPO) values (%1, '2031-09-07', "
                        "'INDEPENDÊNCIA DO BRASIL', 1)"),
         {{"DATA", QStringLiteral("0#05")}, {"DESCRICAO", QStringLiteral("ANIVERSÁRIO DA CIDADE #")}, {"TIPO", QStringLiteral("3")}},
         "DESCRICAO", false},
        {"Ferramentas/Definir Grupos para Autorização de Impostos...", "GRUPO_AUT", "GEN_GRUPO_AUT_ID",
         QStringLiteral("insert into GRUPO_AUT (ID, CODIGO, NOME) values (%1, 'OUTRA', 'Grupo da outra estação')"),
         {{"CODIGO", QStringLiteral("FISCAL#")}, {"NOME", QStringLiteral("Departamento Fiscal e Tributário #")}},
         "NOME", false},
        {"Cadastros/Eventos Folha...", "EVENTO_FOLHA", "GEN_EVENTO_FOLHA_ID",
         QStringLiteral("insert into EVENTO_FOLHA (ID, CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) values (%1, "
                        "'9999', 'OUTRA ESTAÇÃO', 'P', 1)"),
         {{"CODIGO", QStringLiteral("77#")},
          {"DESCRICAO", QStringLiteral("HORAS EXTRAS NOTURNAS #")},
          {"TIPO_PARAMETRO", QStringLiteral("2")},
          {"TIPO_LANCAMENTO", QStringLiteral("P")}},
         "DESCRICAO", false},
        {"Processos/Tipo Processo...", "PROC", "GEN_PROC_ID",
         QStringLiteral("insert into PROC (ID, NOME) values (%1, 'Tipo da outra estação')"),
         {{"NOME", QStringLiteral("Alteração Contratual com Cessão de Quotas #")}}, "NOME", false},
    };
    // The authorisation groups' window is in use.
    ClsDBDataModule->SetParamFor(QStringLiteral("USA_GRUPO_AUT"), QStringLiteral("T"), QString(), QStringLiteral("8"));
    window_->AjustarMenuGrupoAutorizacao();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        QAction *item = window_->Item(QString::fromUtf8(c.item));
        ASSERT_NE(item, nullptr);
        auto *form = qobject_cast<TClsNavDBForm *>(Open(QString(), item));
        ASSERT_NE(form, nullptr);
        form->WaitForLoader();
        QApplication::setActiveWindow(form);
        TDataSet *ds = form->ActiveDataSet();
        const auto generator = [&] {
            return Scalar(QStringLiteral("select gen_id(%1, 0) from RDB$DATABASE").arg(QLatin1String(c.generator))).toLongLong();
        };
        const auto typeRecord = [&](int round) {
            QTest::mouseClick(form->bbtNew, Qt::LeftButton);
            EXPECT_EQ(TakeShown(), "") << "Incluir";
            for (const Typed &t : c.typed) {
                TCmTavinCustom *edit = nullptr;
                for (TCmTavinCustom *e : form->findChildren<TCmTavinCustom *>())
                    if (e->isVisible() && e->DataField().compare(QLatin1String(t.column), Qt::CaseInsensitive) == 0)
                        edit = e;
                ASSERT_NE(edit, nullptr) << t.column;
                QTest::mouseClick(edit, Qt::LeftButton);
                QTest::keyClick(edit, Qt::Key_Home);
                TypeText(edit, QString(t.text).replace(QLatin1Char('#'), QString::number(round)));
            }
        };
        const auto storedAt = [&](qint64 id) {
            return Scalar(QStringLiteral("select %1 from %2 where ID = %3")
                              .arg(QLatin1String(c.checked), QLatin1String(c.table))
                              .arg(id))
                .toString()
                .trimmed();
        };
        const auto mine = [&](int round) {
            for (const Typed &t : c.typed)
                if (qstrcmp(t.column, c.checked) == 0)
                    return QString(t.text).replace(QLatin1Char('#'), QString::number(round));
            return QString();
        };

        // The other workstation saves the number this one holds (or will be given at Novo). The
        // record then gets the first number above every stored one.
        const auto firstFree = [&] {
            return Scalar(QStringLiteral("select max(ID) from %1").arg(QLatin1String(c.table))).toLongLong() + 1;
        };
        qint64 taken = generator() + 1;
        qint64 free = 0;
        if (c.writtenAtNovo) {
            Exec(c.otherRecord.arg(taken));
            free = firstFree();
        }
        typeRecord(1);
        if (!c.writtenAtNovo) {
            taken = ds->FieldByName(QStringLiteral("ID"))->AsInteger();
            Exec(c.otherRecord.arg(taken));
            free = firstFree();
        }
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        const QString shown = QString::fromStdString(TakeShown());
        if (c.writtenAtNovo)
            EXPECT_EQ(shown, "") << "Gravar " << shown.toStdString();
        else
            EXPECT_TRUE(shown.contains(QStringLiteral("O número %1, dado a este registro ao incluí-lo, foi usado por outro "
                                                      "registro enquanto este era digitado. O registro foi gravado com o "
                                                      "número %2.")
                                           .arg(taken)
                                           .arg(free)))
                << shown.toStdString();
        EXPECT_EQ(ds->State(), dsBrowse);
        EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), free);
        EXPECT_EQ(storedAt(free), mine(1));
        EXPECT_NE(storedAt(taken), mine(1)) << "the other workstation's record stays";
        // The user log of the insertion is the record's under the number it got, and names no other.
        const QList<QVariantList> logs =
            Rows(QStringLiteral("select TABLEID, LOG from USUARIO_LOG where FORMNAME = '%1' and LOG starting with "
                                "'Registro Inserido'")
                     .arg(form->Name()));
        ASSERT_EQ(logs.size(), 1);
        EXPECT_EQ(logs[0][0].toLongLong(), free);
        const QString logText = logs[0][1].toString();
        EXPECT_FALSE(logText.contains(QStringLiteral(">>%1|").arg(taken)) || logText.contains(QStringLiteral(">>%1.").arg(taken)))
            << logText.toStdString();
        if (ds->FieldByName(QStringLiteral("ID"))->Visible()) {
            EXPECT_TRUE(logText.contains(QStringLiteral(">>%1").arg(free))) << logText.toStdString();
        }

        // The next new record gets a number of its own, without a word.
        typeRecord(2);
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        EXPECT_EQ(TakeShown(), "") << "the next Gravar";
        EXPECT_EQ(ds->State(), dsBrowse);
        EXPECT_EQ(storedAt(ds->FieldByName(QStringLiteral("ID"))->AsInteger()), mine(2));
        QPointer<TForm> closing(form);
        form->Close();
        QCoreApplication::processEvents();
        EXPECT_EQ(TakeShown(), "") << "closing";
    }
}

// The reading windows that read on a transaction of their own: after a server restart the next
// filter reads again on a new connection, without a box, and shows what another workstation
// committed meanwhile.
TEST_F(FirebirdServerRestartTest, AReadingWindowShowsAfterARestartWhatWasCommittedMeanwhile)
{
    struct Case {
        const char *item;
        QStringList other;                           // the other workstation's rows
        std::function<void(TForm *)> filter;         // the user's next filter
        std::function<int(TForm *)> shown;           // the rows the window shows
    };
    // A protocol waiting for its signature, with its authorised tax.
    const QStringList protocol = {
        QStringLiteral("insert into PROTOCOLO (ID, IDMD5, MESREFERENCIA, ANOREFERENCIA, TIPO, EMISSAO, USUARIOID, "
                       "CLIENTEID, TUDO, ASSINADO) values (9001, 'md5', 10, 2024, 1, current_date, 1, 801, 'N', '0')"),
        QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                       "VENCIMENTO, PERIODO_APURACAO, ORIGEM, AUTORIZADO, PROTOCOLOID) values (801, 6, 10, 2024, 987.65, "
                       "'2024-11-20', '2024-10-31', 'D', '1', 9001)")};
    const QStringList imported = {
        QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                       "VENCIMENTO, PERIODO_APURACAO, ORIGEM, AUTORIZADO) values (801, 5, 10, 2024, 1234.56, "
                       "'2024-11-20', '2024-10-31', 'I', '0')")};
    const auto searchAllMonths = [](TForm *form) {
        auto *search = qobject_cast<TfrmPesquisaProtocolo *>(form);
        QTest::mouseClick(search->rgPeriodo->button(3), Qt::LeftButton);
    };
    const auto monthAndBack = [](TForm *form) {
        auto *authorise = qobject_cast<TfrmAutorizarImpostosImportados *>(form);
        // The date is picked in its calendar, by keys: a week on, and back.
        QTest::mouseClick(authorise->edtDataRef, Qt::LeftButton);
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
            QTest::keyClick(authorise->edtDataRef, Qt::Key_F4);
            QWidget *days = QApplication::focusWidget();
            ASSERT_TRUE(days && authorise->edtDataRef->calendarWidget()->isAncestorOf(days));
            QTest::keyClick(days, key);
            QTest::keyClick(days, Qt::Key_Return);
            QApplication::setActiveWindow(authorise);
        }
    };
    const Case cases[] = {
        {"ToolBar1/Pesquisar", protocol, searchAllMonths,
         [](TForm *form) { return qobject_cast<TfrmPesquisaProtocolo *>(form)->Grid->topLevelItemCount(); }},
        {"Impostos/Impostos Importados ( Autorizar Publicação Web )...", imported, monthAndBack,
         [](TForm *form) { return qobject_cast<TfrmAutorizarImpostosImportados *>(form)->ListImposto->ItemCount(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        QAction *item = window_->Item(QString::fromUtf8(c.item));
        ASSERT_NE(item, nullptr);
        TForm *form = Open(QString(), item);
        ASSERT_NE(form, nullptr);
        QApplication::setActiveWindow(form);
        c.filter(form);
        EXPECT_EQ(TakeShown(), "") << "the first filter";
        const int before = c.shown(form);
        for (bool crash : {true, false}) {
            SCOPED_TRACE(crash ? "the server killed" : "the server stopped");
            Exec(c.other);
            const int expected = c.shown(form) + 1;
            Restart(crash);
            c.filter(form);
            EXPECT_EQ(TakeShown(), "") << "the filter after the restart";
            EXPECT_EQ(c.shown(form), expected);
            // And again, on the connection taken up.
            c.filter(form);
            EXPECT_EQ(TakeShown(), "");
            EXPECT_EQ(c.shown(form), expected);
            Exec({QStringLiteral("delete from IMPOSTO_DISPONIVEL where ORIGEM = 'I' or PROTOCOLOID = 9001"),
                  QStringLiteral("delete from PROTOCOLO where ID = 9001")});
            c.filter(form);
            EXPECT_EQ(c.shown(form), before);
        }
        QPointer<TForm> closing(form);
        form->Close();
        QCoreApplication::processEvents();
        EXPECT_TRUE(!closing || !closing->isVisible()) << "the window stays open";
        EXPECT_EQ(TakeShown(), "") << "closing";
    }
}

// Impostos Clientes: the first ▶ of the client selector after a restart goes on to the next
// client, showing its ticks, and leaves ▶ and ▶▶ on where a client follows. The office has 300
// clients, so that the list of clients is still being read when the server restarts.
TEST_F(FirebirdServerRestartTest, TheClientSelectorGoesOnAfterARestart)
{
    Exec(QStringLiteral("execute block as declare variable I integer = 0; begin while (I < 300) do begin "
                        "insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS, UF, CIDADE) values (:I + 2000, "
                        "'C' || lpad(:I, 4, '0'), 'Cliente ' || lpad(:I, 4, '0') || ' Comércio de Peças Ltda', "
                        "lpad(:I + 2000, 14, '0'), '1', 'SP', 'Campinas'); I = I + 1; end end"));
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS, UF, CIDADE) values (802, "
                         "'GAMA', 'Gama Indústria e Comércio de Embalagens Plásticas.', '11444777000161', '1', 'SP', "
                         "'Campinas')"),
          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS, UF, CIDADE) values (803, "
                         "'DELTA', 'Delta Serviços Contábeis Ltda', '11555888000142', '1', 'SP', 'Santos')"),
          QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (802, 5)"),
          QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (803, 6)")});
    QAction *item = window_->Item(QStringLiteral("Cadastros/Configuração Clientes/Impostos..."));
    ASSERT_NE(item, nullptr);
    for (bool crash : {true, false}) {
        SCOPED_TRACE(crash ? "the server killed" : "the server stopped");
        auto *form = qobject_cast<TClsNavMasterDetailForm *>(Open(QString(), item));
        ASSERT_NE(form, nullptr);
        form->WaitForLoader();
        QApplication::setActiveWindow(form);
        TDataSet *clients = form->MasterDataSet();
        ASSERT_TRUE(clients && clients->Active());
        QTest::mouseClick(form->bbtFirstSelector, Qt::LeftButton);
        // Not counted: a count would read every client before the restart.
        const int before = clients->RecNo();
        const QString code = form->edtKeySelector->text();
        auto *list = form->findChild<TCmListView *>();
        ASSERT_NE(list, nullptr);
        // The client after it, read apart: moving there would read it before the restart.
        const QList<QVariantList> order =
            Rows(QStringLiteral("select ID, CODIGO from CLIENTE where DESATIVACAO_DATA is null order by NOME"));
        int at = 0;
        while (at < order.size() && order[at][1].toString() != code)
            ++at;
        ASSERT_LT(at + 1, order.size());
        const int nextId = order[at + 1][0].toInt();
        const QString nextCode = order[at + 1][1].toString();
        Restart(crash);
        QTest::mouseClick(form->bbtNextSelector, Qt::LeftButton);
        EXPECT_EQ(TakeShown(), "") << "▶";
        EXPECT_EQ(clients->RecNo(), before + 1);
        EXPECT_NE(form->edtKeySelector->text(), code);
        EXPECT_EQ(form->edtKeySelector->text(), nextCode);
        EXPECT_TRUE(form->bbtNextSelector->isEnabled()) << "▶";
        EXPECT_TRUE(form->bbtLastSelector->isEnabled()) << "▶▶";
        QStringList ticked, expected;
        for (int i = 0; i < list->ItemCount(); ++i)
            if (list->Checked(list->Item(i)))
                ticked << list->Item(i)->text(1);
        for (const QVariantList &row : Rows(
                 QStringLiteral("select IMPOSTOID from CLIENTE_IMPOSTO where CLIENTEID = %1 order by IMPOSTOID").arg(nextId)))
            expected << row[0].toString();
        ticked.sort();
        expected.sort();
        EXPECT_EQ(ticked, expected);
        // And on, on the connection taken up, through the clients not read before the restart.
        for (int moves = 2; form->bbtNextSelector->isEnabled(); ++moves) {
            QTest::mouseClick(form->bbtNextSelector, Qt::LeftButton);
            const std::string shown = TakeShown();
            ASSERT_EQ(shown, "") << "▶ to the client " << before + moves;
            // ▶ on the last client finds the end: it stays there, and ▶ goes off.
            if (clients->RecNo() == before + moves - 1) {
                EXPECT_FALSE(form->bbtNextSelector->isEnabled());
                break;
            }
            ASSERT_EQ(clients->RecNo(), before + moves);
        }
        EXPECT_GT(clients->RecNo(), 300);
        form->Close();
        QCoreApplication::processEvents();
    }
}

// A synchronisation with the portal that failed says why once the program and the server have
// started again: the reason is stored beside the run's start, not kept only in the memory of the
// program that ran it; the window opened anew, on the connection taken up, shows it.
TEST_F(FirebirdServerRestartTest, AFailedSynchronisationSaysWhyAfterTheProgramAndTheServerRestarted)
{
    QString closedPort;
    {
        LocalHttpServer closed;
        closedPort = QString::fromLatin1(closed.BaseUrl());
    }
    TSyncSettings settings;
    settings.Option.Exportacao.CHAVE_EXP = closedPort;
    settings.Option.Exportacao.SENHA_EXP = QStringLiteral("senha");
    {
        TdmSincronizarProtocolo run(settings);
        run.Forcar = true;
        run.PostMessage = [](const QString &, int, qintptr) {};
        EXPECT_THROW(run.Sincronizar(), std::exception);
    }
    const QList<QVariantList> start = Rows(QStringLiteral("select LAST_SINC_DATE, LAST_SINC_TIME from SINC where TYPE_SINC = 1"));
    ASSERT_EQ(start.size(), 1);
    const QString expected = QStringLiteral("Falha na sincronização de ") +
                             start[0][0].toDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") +
                             start[0][1].toTime().toString(QStringLiteral("HH:mm:ss")) +
                             QStringLiteral(": não foi possível conectar ao portal.\nNenhuma sincronização realizada");
    QAction *item = window_->Item(QStringLiteral("Impostos/Pesquisar e-Protocolos..."));
    ASSERT_NE(item, nullptr);
    for (bool crash : {true, false}) {
        SCOPED_TRACE(crash ? "the server killed" : "the server stopped");
        SetSyncFailure(1, QString()); // the program started again
        Restart(crash);
        auto *search = qobject_cast<TfrmPesquisaProtocolo *>(Open(QString(), item));
        ASSERT_NE(search, nullptr);
        // Once the run the window starts as it opens has ended (no portal here: at once).
        EXPECT_TRUE(QTest::qWaitFor([&] { return search->lblUltimaSincronizacao->text() == expected; }, 20000))
            << search->lblUltimaSincronizacao->text().toStdString() << "\n" << expected.toStdString();
        EXPECT_EQ(TakeShown(), "");
        search->Close();
        QCoreApplication::processEvents();
    }
}

// Log Usuário lists the module's screens through a procedure that only reads (a walk of the log's
// index) in the dialog's own transaction, which stays open while the dialog is shown: after the
// server restarted under it, "Imprimir" shows the log with what was written meanwhile, and
// closing the dialog ends that transaction, with no box either way: a read is no work the
// restart could take.
TEST_F(FirebirdServerRestartTest, TheUserLogPrintsAndClosesAfterARestartUnderItsScreensList)
{
    Exec({QStringLiteral("insert into USUARIO_LOG (USUARIOID, MODULOID, FORMNAME, TELA, LOG) values (1, 8, 'frmCadCliente', "
                         "'Cadastro de Clientes', 'Registro Inserido|Nome:>>BETA.')"),
          QStringLiteral("insert into USUARIO_LOG (USUARIOID, MODULOID, FORMNAME, TELA, LOG) values (1, 8, 'frmCadFeriado', "
                         "'Cadastro de Feriados', 'Registro Inserido|Descrição:>>Consciência Negra.')")});
    QAction *item = window_->Item(QStringLiteral("Ferramentas/Log Usuário..."));
    ASSERT_NE(item, nullptr);
    for (bool crash : {false, true}) {
        SCOPED_TRACE(crash ? "the server killed" : "the server stopped");
        const QString meanwhile = crash ? QStringLiteral("Escrito com o servidor morto")
                                        : QStringLiteral("Escrito com o servidor parado");
        bool shown = false;
        QStringList printed;
        // The dialog as the menu shows it: the restart under it, "Imprimir" on the screen, Esc.
        const auto use = [&](TClsReportUserLog *dialog) {
            shown = true;
            EXPECT_GE(dialog->TELA->RecordCount(), 2) << "the screens' list";
            EXPECT_FALSE(dialog->OrvTransaction->HasChanges()) << "reading the screens is no work";
            Exec(QStringLiteral("insert into USUARIO_LOG (USUARIOID, MODULOID, FORMNAME, TELA, LOG) values (1, 8, "
                                "'frmCadFeriado', 'Cadastro de Feriados', '%1')")
                     .arg(meanwhile));
            Restart(crash);
            QApplication::setActiveWindow(dialog);
            dialog->rgSaida->SetItemIndex(0); // on the screen
            QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
            // Taken first: closing a preview may take other windows of the list with it.
            QList<QPointer<TQRPreviewWindow>> previews;
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *preview = qobject_cast<TQRPreviewWindow *>(window); preview && preview->isVisible())
                    previews << preview;
            for (const QPointer<TQRPreviewWindow> &preview : previews) {
                if (!preview)
                    continue;
                for (const TQRPreparedPage &page : preview->Report().Pages)
                    for (const TQRPageItem &text : page.Items)
                        printed << text.Text;
                delete preview.data();
            }
            // Esc: the dialog's Cancelar.
            QApplication::setActiveWindow(dialog);
            QTest::keyClick(dialog, Qt::Key_Escape);
        };
        const TModalShownHook previous = SetModalShownHook([&](TForm *form) {
            if (auto *dialog = qobject_cast<TClsReportUserLog *>(form))
                use(dialog);
            else
                modals_ << form->objectName();
            form->SetModalResult(mrCancel);
        });
        TForm *opened = Open(QString(), item);
        if (auto *dialog = qobject_cast<TClsReportUserLog *>(opened); dialog && !shown) {
            use(dialog);
            QCoreApplication::processEvents();
        }
        SetModalShownHook(previous);
        if (opened && opened->isVisible())
            opened->Close();
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(printed.join(QLatin1Char('\n')).contains(meanwhile)) << printed.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(TakeShown(), "") << "printing and closing after the restart";
    }
}

// Impostos Manuais, its own transaction over the access layer: a new tax typed before the
// restart is saved by the first Gravar after it; one open across a restart is cancelled; the
// window closes after one more restart.
TEST_F(FirebirdServerRestartTest, ManualTaxesSaveCancelAndCloseAfterTheServerRestarted)
{
    QAction *item = window_->Item(QStringLiteral("Impostos/Lançar Impostos para Publicação Web ( Manualmente )..."));
    ASSERT_NE(item, nullptr);
    auto *form = qobject_cast<TfrmLancarImpostos *>(Open(QString(), item));
    ASSERT_NE(form, nullptr);
    QApplication::setActiveWindow(form);
    ASSERT_EQ(form->ClienteID(), 801);
    const auto typeNew = [&](const char *value) {
        QTest::mouseClick(form->bbtNew, Qt::LeftButton);
        ASSERT_TRUE(form->Editando());
        QTest::keyClicks(form->edtImposto->Edit, QLatin1String("4"));
        QTest::keyClick(form->edtImposto->Edit, Qt::Key_Tab);
        QTest::mouseClick(form->edtValor, Qt::LeftButton);
        QTest::keyClicks(form->edtValor, QLatin1String(value));
    };
    const auto stored = [&] {
        return Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL where CLIENTEID = 801 and VALOR = 1234.56"))
            .toInt();
    };

    typeNew("1234,56");
    Restart();
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_EQ(TakeShown(), "") << "Gravar";
    EXPECT_FALSE(form->Editando());
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(form->Grid->topLevelItemCount(), 2);

    typeNew("99");
    Restart();
    QTest::mouseClick(form->btnCancel, Qt::LeftButton);
    EXPECT_EQ(TakeShown(), "caixa \"Confirmar: Deseja realmente cancelar as alterações?\"") << "Cancelar";
    EXPECT_FALSE(form->Editando());
    EXPECT_EQ(form->Grid->topLevelItemCount(), 2);

    // A tax typed, the server restarts, and the close box: the edit is dropped and it closes.
    typeNew("77");
    Restart();
    QPointer<TForm> closing(form);
    form->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(!closing || !closing->isVisible()) << "the window stays open";
    EXPECT_EQ(TakeShown(), "caixa \"Confirmar: Deseja realmente abandonar as alterações?\"") << "closing";
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL where VALOR in (99, 77)")).toInt(), 0);
}

// The main window left idle while the server restarts: every item of its menu opens its window
// (each checks the user's right on the server first) with no box.
TEST_F(FirebirdServerRestartTest, AnIdleMainWindowOpensEveryWindowOfItsMenuAfterTheServerRestarted)
{
    Restart();
    QStringList opened, nothing;
    for (const auto &[path, item] : MainMenuItems(window_)) {
        if (OpensNoWindow(path) || !item->isEnabled())
            continue;
        SCOPED_TRACE(path.toStdString());
        const int modalsBefore = int(modals_.size());
        if (TForm *child = Open(path, item))
            opened << QString::fromLatin1(child->metaObject()->className()).section(QStringLiteral("::"), -1);
        else if (modals_.size() == modalsBefore)
            nothing << path;
        EXPECT_EQ(TakeShown(), "");
    }
    EXPECT_EQ(nothing.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_TRUE(opened.contains(QStringLiteral("TfrmCadCliente"))) << opened.join(QLatin1Char(' ')).toStdString();

    // With the server away, the item says why it opens nothing.
    Server().Crash();
    Open(QString(), window_->Item(QStringLiteral("Cadastros/Clientes...")));
    const QString shown = QString::fromStdString(TakeShown());
    EXPECT_TRUE(shown.contains(QStringLiteral("Não foi possível verificar a permissão de acesso a esta rotina.")) &&
                shown.contains(QStringLiteral("A comunicação com o servidor do banco de dados falhou")))
        << shown.toStdString();
}

} // namespace
} // namespace tarvix::test
