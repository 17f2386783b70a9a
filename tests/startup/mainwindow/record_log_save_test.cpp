// A register's record and its line in the user log are one save, in every register the main menu
// opens: while the database refuses the line (a trigger of the test database, as a rule of the
// office's database would), Gravar stores nothing and leaves the window editing what was typed,
// a second Gravar is refused the same way, Cancelar and closing the window leave nothing stored;
// once the refusal is lifted, Gravar stores the record with exactly one line, naming only what
// the user changed. A record another workstation deleted meanwhile is deleted with no line of
// this window's. Each register is driven as the user edits there, on the full-length office.

#include <functional>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "forms/core/form.h"
#include "forms/nav/master_detail_form.h"
#include "forms/nav/nav_db_form.h"
#include "forms/validation/errors_form.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/modify_statement.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exception_message.h"
#include "platform/data/dataset.h"
#include "platform/data/fields.h"
#include "startup/support/office_menu_fixture.h"
#include "support/db_query.h"
#include "support/full_length_office.h"
#include "support/typing.h"

namespace tarvix::test {
namespace {

const QString kRules = QStringLiteral("Regras: ");

class RecordLogSave : public OfficeMenuTest {
protected:
    void SetUp() override
    {
        OfficeMenuTest::SetUp();
        SeedFullLengthOffice(dbPath_);
        ExecuteOn(dbPath_, {QStringLiteral("create table TESTE_RECUSA (TABELA varchar(31))"),
                            QStringLiteral("create exception E_TESTE_RECUSA 'recusado pela regra do escritório'"),
                            QStringLiteral("create trigger TR_TESTE_RECUSA_LOG for USUARIO_LOG before insert as begin "
                                           "if (exists(select 1 from TESTE_RECUSA where TABELA = 'USUARIO_LOG')) then "
                                           "exception E_TESTE_RECUSA; end")});
    }

    void RefuseLog(bool refuse)
    {
        ExecuteOn(dbPath_, {refuse ? QStringLiteral("insert into TESTE_RECUSA values ('USUARIO_LOG')")
                                   : QStringLiteral("delete from TESTE_RECUSA")});
    }
    int Count(const QString &sql) { return QueryScalar(dbPath_, sql).toInt(); }
    int LastLogId() { return Count(QStringLiteral("select coalesce(max(ID), 0) from USUARIO_LOG")); }
    QStringList LogsAfter(int id)
    {
        QStringList texts;
        for (const QVariantList &row :
             QueryRows(dbPath_, QStringLiteral("select LOG from USUARIO_LOG where ID > %1 order by ID").arg(id)))
            texts << row.value(0).toString();
        return texts;
    }

    // Runs what the user does, "Sim" to every question; what the user was told meanwhile (a box
    // or the program's error window).
    QStringList Told(const std::function<void()> &act)
    {
        QStringList told;
        const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest &box) {
            if (box.Buttons == BoxButtons::YesNo || box.Buttons == BoxButtons::YesNoCancel)
                return int(BoxResult::Yes);
            told << box.Text;
            return int(BoxResult::Ok);
        });
        auto previousOnError = ClsDBDataModule->OnError;
        ClsDBDataModule->OnError = [&told](const std::exception &error, const auto &) { told << ExceptionMessage(error); };
        // The rules' list, as the user is shown it, closed.
        const TModalShownHook previousModal = SetModalShownHook([&told](TForm *form) {
            if (auto *list = qobject_cast<TClsErrorsForm *>(form))
                told << kRules + list->Lines().join(QLatin1Char(' '));
            form->SetModalResult(mrCancel);
        });
        act();
        QCoreApplication::processEvents();
        SetModalShownHook(previousModal);
        ClsDBDataModule->OnError = previousOnError;
        SetMessageBoxResponder(previous);
        return told;
    }
    static void Click(QWidget *button)
    {
        QApplication::setActiveWindow(button->window());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The whole text of an edit replaced by what the keyboard types.
    static void Retype(QWidget *edit, const QString &text)
    {
        QApplication::setActiveWindow(edit->window());
        QTest::mouseClick(edit, Qt::LeftButton);
        if (auto *line = qobject_cast<QLineEdit *>(edit))
            line->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        TypeText(edit, text);
    }

    // Opens every register of the menu in turn, showing a record of its own (a client's register
    // the first client with rows in it), and hands it over; closes it after.
    void WalkRegisters(const std::function<void(TClsNavDBForm *, TCmDataSet *, const QString &table)> &judge)
    {
        WalkRegisterWindows([&](TClsNavDBForm *form, const QString &) {
            auto *ds = qobject_cast<TCmDataSet *>(form->ActiveDataSet());
            const std::optional<TModifyStatement> modify = ds ? ParseModifyStatement(ds->ModifySQL()) : std::nullopt;
            if (!modify)
                return;
            auto *md = qobject_cast<TClsNavMasterDetailForm *>(form);
            if (md && !Count(QStringLiteral("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = '%1' "
                                            "and RDB$FIELD_NAME = 'CLIENTEID'")
                                 .arg(modify->Table.toUpper()))) {
                form->Close(); // its rows are the master's own (the client's settings)
                return;
            }
            if (md) {
                const QVariant client =
                    QueryScalar(dbPath_, QStringLiteral("select first 1 CLIENTEID from %1").arg(modify->Table));
                TDataSet *master = md->MasterDataSet();
                ASSERT_TRUE(!client.isNull() && master && master->Locate(QStringLiteral("ID"), client, 0));
                ChooseShownMaster(md);
            }
            if (ds->Active() && !ds->IsEmpty())
                judge(form, ds, modify->Table.toUpper());
            if (form->isVisible())
                Told([form] { form->Close(); });
        });
    }
};

// A text field of the record the window edits, typed in a plain edit of the window (no list, no
// mask), wide enough for the test's text and under no uniqueness rule.
TCmTavinCustom *PlainTextEdit(TClsNavDBForm *form, TCmDataSet *ds)
{
    for (TCmTavinCustom *edit : form->findChildren<TCmTavinCustom *>()) {
        TField *field = edit->Field();
        if (!field || field->DataSet() != ds || field->DataType() != ftString || field->Size() < 20 ||
            field->ReadOnly() || !edit->isVisible() || !field->Visible() ||
            ds->UniqueKeys().join(QLatin1Char(';')).split(QLatin1Char(';')).contains(field->FieldName(),
                                                                                      Qt::CaseInsensitive))
            continue;
        if (auto *line = qobject_cast<QLineEdit *>(edit); !line || !line->inputMask().isEmpty())
            continue;
        if (edit->metaObject()->className() != QByteArray("tarvix::TCmTavinEdit"))
            continue;
        return edit;
    }
    return nullptr;
}

TEST_F(RecordLogSave, EveryRegisterStoresAChangeWithItsLogLineOrNeitherAndKeepsTheTyping)
{
    ShowMainMenu();
    QStringList changed;
    WalkRegisters([&](TClsNavDBForm *form, TCmDataSet *ds, const QString &table) {
        TField *id = ds->FindField(QStringLiteral("ID"));
        if (!id || id->IsNull() || !form->bbtModify->isEnabled() || !form->bbtModify->isVisible())
            return;
        const int record = id->AsInteger();
        Told([&] { Click(form->bbtModify); });
        if (ds->State() != dsEdit)
            return; // the window keeps this record as it is (a tax of the system's own)
        TCmTavinCustom *edit = PlainTextEdit(form, ds);
        if (!edit) {
            Told([form] { Click(form->bbtCancel); });
            return;
        }
        TField *field = edit->Field();
        const QString column = field->FieldName();
        const QString storedSql = QStringLiteral("select %1 from %2 where ID = %3").arg(column, table).arg(record);
        QString stored = QueryScalar(dbPath_, storedSql).toString();
        const auto typeChange = [&](const QString &text) {
            if (ds->State() != dsEdit)
                Click(form->bbtModify);
            ASSERT_EQ(ds->State(), dsEdit);
            Retype(edit, text);
            ASSERT_EQ(qobject_cast<QLineEdit *>(edit)->text(), text);
        };
        // The window after a refusal: still editing what was typed, the field open to typing,
        // Gravar and Cancelar there, nothing stored.
        const auto stillEditing = [&](const QStringList &told, const QString &text) {
            EXPECT_EQ(told.size(), 1) << told.join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(ds->State(), dsEdit);
            EXPECT_TRUE(form->AreaActive());
            EXPECT_EQ(field->AsString(), text);
            EXPECT_EQ(qobject_cast<QLineEdit *>(edit)->text(), text);
            EXPECT_TRUE(edit->isEnabled() && !qobject_cast<QLineEdit *>(edit)->isReadOnly());
            EXPECT_TRUE(form->bbtOk->isEnabled() && form->bbtCancel->isEnabled());
            EXPECT_EQ(QueryScalar(dbPath_, storedSql).toString(), stored) << "stored with its line refused";
        };
        changed << table;
        int log = LastLogId();
        const QString typed = QStringLiteral("ALTERADO NA TELA");

        RefuseLog(true);
        typeChange(typed);
        if (const QStringList told = Told([&] { Click(form->bbtOk); }); !told.isEmpty() && told[0].startsWith(kRules)) {
            // The window's rules refuse the test's text in that field (an e-mail, a user name):
            // nothing of the save was reached.
            RefuseLog(false);
            Told([&] { Click(form->bbtCancel); });
            changed.removeLast();
            return;
        } else {
            stillEditing(told, typed);
        }
        stillEditing(Told([&] { Click(form->bbtOk); }), typed);
        // Cancelar gives the record back as stored.
        EXPECT_TRUE(Told([&] { Click(form->bbtCancel); }).isEmpty());
        EXPECT_EQ(ds->State(), dsBrowse);
        EXPECT_EQ(field->AsString(), stored);
        EXPECT_EQ(QueryScalar(dbPath_, storedSql).toString(), stored);
        EXPECT_TRUE(LogsAfter(log).isEmpty());

        // Refused again, and now lifted: the next Gravar stores the change with one line that
        // names only the field typed (a long text of the record is no change of the user's).
        typeChange(typed);
        stillEditing(Told([&] { Click(form->bbtOk); }), typed);
        RefuseLog(false);
        EXPECT_TRUE(Told([&] { Click(form->bbtOk); }).isEmpty());
        EXPECT_EQ(ds->State(), dsBrowse);
        EXPECT_EQ(QueryScalar(dbPath_, storedSql).toString(), typed);
        const QStringList lines = LogsAfter(log);
        ASSERT_EQ(lines.size(), 1) << lines.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(lines[0].count(QStringLiteral("\" >> \"")), 1) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("\"%1\" >> \"%2\"").arg(stored, typed))) << lines[0].toStdString();
        stored = typed;

        // Closing the window while the line is refused stores nothing.
        log = LastLogId();
        RefuseLog(true);
        const QString closing = QStringLiteral("FECHADO NA TELA");
        typeChange(closing);
        stillEditing(Told([&] { Click(form->bbtOk); }), closing);
        Told([form] { form->Close(); });
        RefuseLog(false);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(QueryScalar(dbPath_, storedSql).toString(), stored);
        EXPECT_TRUE(LogsAfter(log).isEmpty());
    });
    // The registers the issue was seen in are among those judged.
    for (const char *expected : {"FUNCIONARIO", "FERIADO", "CLIENTE"})
        EXPECT_TRUE(changed.contains(QLatin1String(expected))) << changed.join(QLatin1Char(' ')).toStdString();
}

// The registers the line was seen refused in, as the user begins a record there.
struct NewRecordCase {
    const char *window, *table, *where;
    // Each edit by name and what the user types in it, in order.
    QList<QPair<const char *, QString>> typing;
};

const NewRecordCase kNewRecords[] = {
    {"TfrmCadFeriado", "FERIADO", "DESCRICAO = 'FERIADO RECUSADO'",
     {{"edtData", QStringLiteral("1408")},
      {"edtDescricao", QStringLiteral("FERIADO RECUSADO")},
      {"edtTipo", QStringLiteral("1")},
      {"edtUF", QStringLiteral("SP")}}},
    {"TfrmCadGrupoCAE", "GRUPO_CAE", "CODIGO_GRUPO_CAE = 777",
     {{"edtGrupo", QStringLiteral("777")},
      {"edtDescricao", QStringLiteral("GRUPO RECUSADO")},
      {"edtDiaVencimento", QStringLiteral("15")}}},
};

TEST_F(RecordLogSave, ANewRecordWhoseLineIsRefusedIsStoredOnlyWithItsLine)
{
    ShowMainMenu();
    for (const NewRecordCase &c : kNewRecords) {
        SCOPED_TRACE(c.window);
        const auto open = [&]() -> TClsNavDBForm * {
            for (const auto &[path, action] : MainMenuItems(window_))
                if (const TfrmMainMenu::TMenuEntry *entry = window_->Entry(action);
                    entry && entry->Window == QLatin1String(c.window)) {
                    ChooseItem(action, [](QWidget *) {});
                    auto *form = qobject_cast<TClsNavDBForm *>(window_->CurrentChild());
                    if (form)
                        form->WaitForLoader();
                    return form;
                }
            return nullptr;
        };
        const QString count = QStringLiteral("select count(*) from %1 where %2").arg(QLatin1String(c.table), QLatin1String(c.where));
        TClsNavDBForm *form = open();
        ASSERT_TRUE(form && form->isVisible());
        const auto typeRecord = [&] {
            Click(form->bbtNew);
            ASSERT_EQ(form->State(), dsInsert);
            for (const auto &[name, text] : c.typing) {
                auto *edit = form->findChild<QLineEdit *>(QLatin1String(name));
                ASSERT_TRUE(edit && edit->isVisible()) << name;
                QApplication::setActiveWindow(form);
                QTest::mouseClick(edit, Qt::LeftButton);
                QTest::keyClick(edit, Qt::Key_Home);
                TypeText(edit, text);
            }
        };
        const QString description = c.typing[1].second;
        auto *descriptionEdit = form->findChild<QLineEdit *>(QLatin1String(c.typing[1].first));
        const auto stillEditing = [&](const QStringList &told) {
            EXPECT_EQ(told.size(), 1) << told.join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(form->State(), dsInsert);
            EXPECT_TRUE(form->AreaActive());
            EXPECT_EQ(descriptionEdit->text(), description);
            EXPECT_TRUE(descriptionEdit->isEnabled() && !descriptionEdit->isReadOnly());
            EXPECT_TRUE(form->bbtOk->isEnabled() && form->bbtCancel->isEnabled());
            EXPECT_EQ(Count(count), 0) << "stored with its line refused";
        };
        const int log = LastLogId();
        RefuseLog(true);

        typeRecord();
        stillEditing(Told([&] { Click(form->bbtOk); }));
        stillEditing(Told([&] { Click(form->bbtOk); }));
        EXPECT_TRUE(Told([&] { Click(form->bbtCancel); }).isEmpty());
        EXPECT_EQ(form->State(), dsBrowse);
        EXPECT_EQ(Count(count), 0);

        typeRecord();
        stillEditing(Told([&] { Click(form->bbtOk); }));
        Told([&] { form->Close(); });
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(Count(count), 0) << "closing stored the record unlogged";
        EXPECT_TRUE(LogsAfter(log).isEmpty());

        form = open();
        ASSERT_TRUE(form && form->isVisible());
        descriptionEdit = form->findChild<QLineEdit *>(QLatin1String(c.typing[1].first));
        typeRecord();
        stillEditing(Told([&] { Click(form->bbtOk); }));
        RefuseLog(false);
        EXPECT_TRUE(Told([&] { Click(form->bbtOk); }).isEmpty());
        EXPECT_EQ(form->State(), dsBrowse);
        EXPECT_EQ(Count(count), 1);
        const QStringList lines = LogsAfter(log);
        ASSERT_EQ(lines.size(), 1) << lines.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Registro Inserido"))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(description)) << lines[0].toStdString();
        Told([&] { form->Close(); });
    }
}

// A record another workstation deleted while this window showed it: Excluir tells the user it is
// gone, and no second "Excluído" line is written (the other workstation's deletion is its own).
TEST_F(RecordLogSave, EveryRegisterDeletesARecordGoneElsewhereWithNoLineOfItsOwn)
{
    ShowMainMenu();
    QStringList judged;
    WalkRegisters([&](TClsNavDBForm *form, TCmDataSet *ds, const QString &table) {
        TField *id = ds->FindField(QStringLiteral("ID"));
        if (!id || id->IsNull() || !form->bbtDelete->isEnabled() || !form->bbtDelete->isVisible())
            return;
        const int record = id->AsInteger();
        try {
            // The other workstation: its own attachment, its own deletion.
            ExecuteOn(dbPath_, {QStringLiteral("delete from %1 where ID = %2").arg(table).arg(record)});
        } catch (const std::exception &) {
            return; // rows of the office use it: nobody deletes it
        }
        const int log = LastLogId();
        const QStringList told = Told([&] { Click(form->bbtDelete); });
        ASSERT_EQ(told.size(), 1) << told.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(LogsAfter(log).isEmpty()) << LogsAfter(log).join(QStringLiteral(" | ")).toStdString();
        // A window that refuses the deletion itself (a user who signed, a tax of the system's
        // own) says so before anything is deleted.
        if (!told[0].startsWith(QStringLiteral("Registro não encontrado")))
            return;
        judged << table;
        EXPECT_FALSE(ds->Locate(QStringLiteral("ID"), record, 0)) << "the window still shows the record gone";
    });
    for (const char *expected : {"FERIADO", "FUNCIONARIO"})
        EXPECT_TRUE(judged.contains(QLatin1String(expected))) << judged.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace tarvix::test
