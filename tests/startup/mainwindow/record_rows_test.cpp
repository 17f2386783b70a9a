// Every register window of the menu whose record carries rows in other tables, in the
// full-length office: Novo while another record with every row is on screen, the record typed,
// every line ticked, none or a mix, Gravar; then Alterar, the ticks changed, Gravar. After each
// save the rows read back from the database are exactly those the window showed, the record
// shown before Novo keeps its own, and the user log names the record's number.

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "forms/nav/master_detail_form.h"
#include "forms/nav/nav_db_form.h"
#include "forms/validation/errors_form.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "platform/data/fields.h"
#include "startup/support/office_menu_fixture.h"
#include "startup/support/record_rows_cases.h"
#include "support/db_query.h"
#include "support/full_length_office.h"

namespace tarvix::test {
namespace {

class RecordRowsOfEveryRegister : public OfficeMenuTest {
protected:
    void SetUp() override
    {
        OfficeMenuTest::SetUp();
        office_ = SeedFullLengthOffice(dbPath_);
        for (const auto &[name, window] : RecordRowsWindows()) {
            for (const QString &statement : window.seed)
                Exec(statement.arg(kRecordRowsShown));
            // New records are numbered above every stored one, as the program's own saves leave it.
            Exec(QStringLiteral("alter sequence %1 restart with %2").arg(window.generator).arg(kRecordRowsShown + 10));
        }
        // The authorisation groups' window is in use.
        ClsDBDataModule->SetParamFor(QStringLiteral("USA_GRUPO_AUT"), QStringLiteral("T"), QString(),
                                     QStringLiteral("8"));
        previousBoxes_ = SetMessageBoxResponder([this](const MessageBoxRequest &request) {
            shown_ << QStringLiteral("caixa \"%1: %2\"").arg(request.Caption, request.Text);
            // A question to give the typing up is answered No: the record goes on.
            if (request.Text.contains(QStringLiteral("cancelar")) || request.Text.contains(QStringLiteral("abandonar")))
                return BoxResult::No;
            return request.Buttons == BoxButtons::YesNo || request.Buttons == BoxButtons::YesNoCancel ? BoxResult::Yes
                                                                                                     : BoxResult::Ok;
        });
        previousModals_ = SetModalShownHook([this](TForm *form) {
            QString what = QStringLiteral("janela ") + form->objectName();
            if (auto *errors = qobject_cast<TClsErrorsForm *>(form))
                what += QStringLiteral(": ") + errors->Lines().join(QStringLiteral(" | "));
            shown_ << what;
            form->SetModalResult(mrCancel);
        });
        ShowMainMenu();
        window_->AjustarMenuGrupoAutorizacao();
    }
    void TearDown() override
    {
        SetModalShownHook(previousModals_);
        SetMessageBoxResponder(previousBoxes_);
        OfficeMenuTest::TearDown();
    }
    std::string TakeShown() { return std::exchange(shown_, {}).join(QLatin1Char('\n')).toStdString(); }

    QStringList Stored(const RecordRowsWindow &window, qint64 id)
    {
        QStringList rows;
        for (const QVariantList &row : QueryRows(dbPath_, window.stored.arg(id)))
            rows << row.value(0).toString();
        rows.sort();
        return rows;
    }
    static QStringList Sorted(QStringList rows)
    {
        rows.sort();
        return rows;
    }
    // Shows the record with every row, as the user finds it before Novo.
    static void ShowRecord(TClsNavDBForm *form, int id)
    {
        if (auto *md = qobject_cast<TClsAreaMasterDetailGridForm *>(form)) {
            ASSERT_TRUE(md->MasterDataSet()->Locate(QStringLiteral("ID"), FullLengthOffice::kClient));
        }
        ASSERT_TRUE(form->ActiveDataSet()->Locate(QStringLiteral("ID"), id));
        form->RecordChanged(); // the window's record timer, fired at once
    }
    static void Click(QWidget *button)
    {
        QApplication::setActiveWindow(button->window());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    FullLengthOffice office_;
    QStringList shown_;
    MessageBoxResponder previousBoxes_;
    TModalShownHook previousModals_;
};

TEST_F(RecordRowsOfEveryRegister, NovoAfterARecordWithRowsAndAlterarStoreTheRowsAsShown)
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
        const QStringList shownRecordRows = Stored(c, kRecordRowsShown);
        ASSERT_FALSE(shownRecordRows.isEmpty());
        EXPECT_EQ(TakeShown(), "") << "opening";

        int round = 0;
        for (TickMode mode : {TickMode::All, TickMode::None, TickMode::Mix}) {
            SCOPED_TRACE(TickModeName(mode));
            ++round;
            ASSERT_NO_FATAL_FAILURE(ShowRecord(form, kRecordRowsShown));
            ASSERT_EQ(Sorted(c.shown(form)), shownRecordRows) << "the record before Novo shows its rows";
            Click(form->bbtNew);
            ASSERT_EQ(ds->State(), dsInsert);
            EXPECT_EQ(TakeShown(), "") << "Novo";
            c.type(form, round);
            EXPECT_EQ(TakeShown(), "") << "typing the record";
            TickLines(form, mode);
            EXPECT_EQ(TakeShown(), "") << "ticking";
            const QStringList typed = Sorted(c.shown(form));
            Click(form->bbtOk);
            EXPECT_EQ(TakeShown(), "") << "Gravar";
            ASSERT_EQ(ds->State(), dsBrowse);
            const int id = ds->FieldByName(QStringLiteral("ID"))->AsInteger();
            EXPECT_EQ(Stored(c, id), typed) << "the new record's rows";
            EXPECT_EQ(Sorted(c.shown(form)), typed) << "shown after Gravar";
            EXPECT_EQ(Stored(c, kRecordRowsShown), shownRecordRows) << "the record shown before Novo";
            EXPECT_EQ(Scalar(QStringLiteral("select count(*) from USUARIO_LOG where TABLEID = %1 and FORMNAME = '%2'")
                                 .arg(id)
                                 .arg(form->Name()))
                          .toInt(),
                      1)
                << "the log of the insertion names the record";

            // Alterar: the next way of ticking, from what the record shows.
            const TickMode next = mode == TickMode::All ? TickMode::Mix : mode == TickMode::None ? TickMode::All : TickMode::None;
            Click(form->bbtModify);
            ASSERT_EQ(ds->State(), dsEdit);
            TickLines(form, next);
            EXPECT_EQ(TakeShown(), "") << "ticking after Alterar";
            const QStringList changed = Sorted(c.shown(form));
            EXPECT_NE(changed, typed);
            Click(form->bbtOk);
            EXPECT_EQ(TakeShown(), "") << "Gravar after Alterar";
            ASSERT_EQ(ds->State(), dsBrowse);
            EXPECT_EQ(Stored(c, id), changed) << "the changed rows";
            EXPECT_EQ(Stored(c, kRecordRowsShown), shownRecordRows);
        }
        QPointer<TForm> closing(form);
        form->Close();
        QCoreApplication::processEvents();
        EXPECT_EQ(TakeShown(), "") << "closing";
    }
    // Every window the table knows was reached through the menu.
    for (const auto &[name, window] : RecordRowsWindows())
        EXPECT_TRUE(judged.contains(name)) << name.toStdString() << " judged: " << judged.join(' ').toStdString();
}

} // namespace
} // namespace tarvix::test
