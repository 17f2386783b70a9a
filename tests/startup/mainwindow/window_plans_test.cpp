// Every window the main menu, the toolbar and its drop-down menus open, opened through their items
// on an office that has rows in every table: no statement the opening runs reads a table that
// grows with the office whole where it wants part of it (support/whole_reads.h). The windows are
// those of the menu itself, so a window added to it is judged without being named here.

#include <QAction>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QToolButton>

#include <gtest/gtest.h>

#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "startup/support/office_menu_fixture.h"
#include "support/full_length_office.h"
#include "support/message_script.h"
#include "support/whole_reads.h"
#include "tests/importers/query_plans.h"

namespace tarvix::test {
namespace {

class WindowPlansTest : public OfficeMenuTest {
protected:
    void SetUp() override
    {
        OfficeMenuTest::SetUp();
        SeedFullLengthOffice(dbPath_);
        ShowMainMenu();
    }

    // The path of every item that opens a window: the menu bar's, then the toolbar's buttons and
    // their drop-down menus' items.
    QList<QPair<QString, QAction *>> WindowItems() const
    {
        QList<QPair<QString, QAction *>> items;
        for (const auto &item : MainMenuItems(window_))
            if (!OpensNoWindow(item.first))
                items << item;
        for (QToolButton *button : window_->findChildren<QToolButton *>()) {
            if (!button->objectName().startsWith(QLatin1String("tb")) || !button->isVisible())
                continue;
            items << qMakePair(QStringLiteral("ToolBar1/") + button->text(), button->defaultAction());
            if (button->menu())
                WalkMenuItems(button->menu(), button->menu()->objectName() + QLatin1Char('/'), items);
        }
        return items;
    }

    // Opens the item as the user does (a toolbar button clicked, a menu item chosen), cancels every
    // modal window shown on the way and closes the window it opened.
    void Open(const QString &path, QAction *action)
    {
        InspectWindowsOpenedBy(
            [&] {
                if (path.startsWith(QLatin1String("ToolBar1/")) && !action) {
                    QToolButton *target = nullptr;
                    for (QToolButton *button : window_->findChildren<QToolButton *>())
                        if (button->objectName().startsWith(QLatin1String("tb")) &&
                            QStringLiteral("ToolBar1/") + button->text() == path)
                            target = button;
                    ASSERT_NE(target, nullptr) << path.toStdString();
                    target->click();
                    return;
                }
                ShowMenusAbove(action);
                EXPECT_TRUE(action->isEnabled()) << path.toStdString();
                action->trigger();
            },
            [](QWidget *) {});
        if (TForm *child = window_->CurrentChild())
            child->close();
        QCoreApplication::processEvents();
    }
};

// The reads a run makes whole once on purpose, each with its reason: the e-Protocol generation
// finds the month's clients from the clients, each reaching its month's rows by its own index (an
// index by month alone would lead through every client's rows of that month), and reads the
// portal users who may sign once for the whole run instead of once for each client.
bool ReadWholeOnPurpose(const QString &read)
{
    static const QStringList onPurpose{
        QStringLiteral("CLIENTE read whole by\nselect C.ID, C.CODIGO, C.NOME from CLIENTE C where exists (select 1 from "
                       "IMPOSTO_DISPONIVEL IDP where IDP.CLIENTEID = C.ID and"),
        QStringLiteral("TARVIX_USUARIO read whole by\nselect U.CLIENTEID, U.ID, U.USUARIO, U.EMAIL from TARVIX_USUARIO U "
                       "where U.CLIENTEID is not null and coalesce(U.DESATIVADO, 'F') <> 'T'")};
    for (const QString &start : onPurpose)
        if (read.startsWith(start))
            return true;
    return false;
}

// A read of the whole log planted in "Log Usuário"'s opening (its screens listed by "select
// distinct TELA from USUARIO_LOG where TELA like '%-%' or MODULOID = :MODULO order by TELA", a
// SORT of USUARIO_LOG NATURAL) fails here naming the menu's item, the statement and its plan.
TEST_F(WindowPlansTest, EveryMenuWindowReadsTheOfficesGrowingTablesByAnIndex)
{
    const QList<QPair<QString, QAction *>> items = WindowItems();
    ASSERT_GT(items.size(), 30);
    QStringList found;
    for (const auto &[path, action] : items) {
        SCOPED_TRACE(path.toStdString());
        ScriptedMessages boxes;
        QStringList statements;
        {
            RepeatedQueries traced;
            Open(path, action);
            statements = traced.Executed();
        }
        for (const QString &read : WholeReads(ClsDBDataModule->dbMain(), statements))
            if (!ReadWholeOnPurpose(read))
                found << path + QStringLiteral(": ") + read;
    }
    EXPECT_EQ(found.join(QStringLiteral("\n\n")).toStdString(), "");
}

} // namespace
} // namespace tarvix::test
