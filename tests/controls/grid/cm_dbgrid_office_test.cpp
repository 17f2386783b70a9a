// The grid over a data set of a real embedded database table.
#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/common/widget_cover.h"
#include "controls/grid/cm_dbgrid.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/office_db_fixture.h"
#include "framework/log/orv_log.h"
#include "platform/data/datasource.h"
#include "support/message_script.h"

namespace tarvix {
namespace {

class GridOverOfficeTable : public test::OfficeDbTest {
protected:
    void SetUp() override
    {
        test::OfficeDbTest::SetUp();
        clientes.SetTransaction(&tr);
        clientes.SetSelectSQL("select ID, NOME, VALOR from CLIENTE order by ID");
        clientes.SetModifySQL("update CLIENTE set NOME = :NOME, VALOR = :VALOR where ID = :OLD_ID");
        tr.StartTransaction();
        clientes.Open();
        source.SetDataSet(&clientes);
        grid.SetDataSource(&source);
    }

    void TearDown() override
    {
        grid.SetDataSource(nullptr);
        clientes.Close();
        if (tr.Active())
            tr.Rollback();
    }

    QStringList Names()
    {
        QStringList names;
        for (int row = 0; row < grid.model()->rowCount(); ++row)
            names << grid.model()->index(row, 1).data().toString();
        return names;
    }

    TCmDataSet clientes;
    TDataSource source;
    TCmDBGrid grid;
};

TEST_F(GridOverOfficeTable, FollowsTheCursorSortsByOriginAndPostsEdits)
{
    EXPECT_EQ(Names(), (QStringList{"Ana", "Bruno D'Ávila", "Carla"}));
    EXPECT_EQ(grid.model()->index(0, 2).data().toString(), QStringLiteral("10,5"));
    clientes.Last();
    EXPECT_EQ(grid.currentIndex().row(), 2);
    grid.setCurrentIndex(grid.model()->index(1, 1));
    EXPECT_EQ(clientes.FieldByName("ID")->AsInteger(), 2);

    // The origin comes from the select itself: the title sorts with nothing set by hand.
    grid.SetActiveOrderBy(true);
    grid.TitleClick(1);
    grid.TitleClick(1);
    EXPECT_EQ(clientes.OrderByFields(), QStringLiteral("CLIENTE.NOME DESC"));
    EXPECT_EQ(Names(), (QStringList{"Carla", "Bruno D'Ávila", "Ana"}));

    grid.show();
    grid.setCurrentIndex(grid.model()->index(0, 2));
    grid.edit(grid.currentIndex());
    QLineEdit *editor = grid.InplaceEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "99,9");
    QTest::keyClick(editor, Qt::Key_Return);
    clientes.Post();
    tr.Commit();
    EXPECT_EQ(Scalar("select cast(VALOR as varchar(20)) from CLIENTE where ID = 3").toString(), QStringLiteral("99.90"));
}

TEST_F(GridOverOfficeTable, AFailedResortKeepsTheRowsInTheirOrderAndIsLoggedAndShown)
{
    QStringList logged;
    TOrvLogSingleton::GetInstance()->SetEventSink(
        [&](const QString &, TOrvEventType, const QString &text) { logged << text; });
    clientes.FieldByName("NOME")->SetOrigin("CLIENTE.NOME");
    grid.SetActiveOrderBy(true);
    grid.TitleClick(1);
    grid.TitleClick(1);
    ASSERT_EQ(Names(), (QStringList{"Carla", "Bruno D'Ávila", "Ana"}));

    // Reopening takes the origins from the select again: the bad one is set just before.
    clientes.FieldByName("VALOR")->SetOrigin("CLIENTE.SEM_COLUNA");
    test::ScriptedMessages boxes;
    boxes.Expect("SEM_COLUNA", 1);
    grid.TitleClick(2);
    boxes.VerifyAllShown();
    TOrvLogSingleton::GetInstance()->SetEventSink(nullptr);
    EXPECT_TRUE(clientes.Active());
    EXPECT_EQ(clientes.OrderByFields(), QStringLiteral("CLIENTE.NOME DESC"));
    EXPECT_EQ(Names(), (QStringList{"Carla", "Bruno D'Ávila", "Ana"}));
    EXPECT_EQ(logged.filter("TCmDBGrid.OrderBy").size(), 1);
    // The next click on the name column goes on from the order that stayed.
    grid.TitleClick(1);
    EXPECT_EQ(clientes.OrderByFields(), QStringLiteral("CLIENTE.NOME ASC"));
}

TEST_F(GridOverOfficeTable, TitleOfAJoinedAliasedColumnSortsByItsTable)
{
    grid.SetDataSource(nullptr);
    clientes.Close();
    clientes.SetSelectSQL("select i.ID, i.DESCRICAO as TRIBUTO, c.NOME as NOME_CLI "
                          "from IMPOSTO i join CLIENTE c on c.ID = i.CLIENTEID order by i.ID");
    clientes.Open();
    grid.SetDataSource(&source);
    auto column = [&](int col) {
        QStringList texts;
        for (int row = 0; row < grid.model()->rowCount(); ++row)
            texts << grid.model()->index(row, col).data().toString();
        return texts;
    };
    ASSERT_EQ(column(1), (QStringList{"IRPJ", "CSLL", "PIS"}));

    grid.SetActiveOrderBy(true);
    grid.TitleClick(2);
    EXPECT_EQ(clientes.OrderByFields(), QStringLiteral("CLIENTE.NOME ASC"));
    EXPECT_EQ(column(2), (QStringList{"Ana", "Ana", "Bruno D'Ávila"}));
    grid.TitleClick(1);
    grid.TitleClick(1);
    EXPECT_EQ(column(1), (QStringList{"PIS", "IRPJ", "CSLL"}));
}


// A cell typed into as a user types, then left as a user leaves it: Tab, Enter, a click on another
// cell, a click on Gravar, or a box that takes the window's activation. The typed text is in the
// record, closed, and Gravar stores it. Esc gives the old text back; the menu's "Colar" pastes into
// the cell still open under it, and Enter commits what it pasted.
TEST_F(GridOverOfficeTable, ACellTypedIntoIsStoredHoweverItIsLeftEscGivesItBackAndColarActsOnTheOpenCell)
{
    InstallWidgetCover(); // the program's edit menu on every line edit, the cell's editor too
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    row->addWidget(&grid);
    auto *gravar = new TCmButton(&window);
    gravar->setText(QStringLiteral("&Gravar"));
    row->addWidget(gravar);
    const auto unparent = qScopeGuard([this] { grid.setParent(nullptr); });
    QObject::connect(gravar, &QAbstractButton::clicked, [this] {
        if (clientes.State() == dsEdit)
            clientes.Post();
        tr.CommitRetaining();
    });
    window.resize(700, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const QModelIndex name = grid.model()->index(0, 1);
    const auto cellCenter = [&](const QModelIndex &cell) { return grid.visualRect(cell).center(); };
    // A closed editor goes later; the grid says at once which cell's editor is open (Tab and
    // Enter go on to the next cell's).
    const auto editing = [&](const QLineEdit *editor) { return editor && grid.InplaceEditor() == editor; };
    const auto stored = [&] { return Scalar("select NOME from CLIENTE where ID = 1").toString(); };
    // Opened by a double click, its text selected by the keys and typed over.
    const auto typeInto = [&](const QString &text) -> QPointer<QLineEdit> {
        grid.scrollTo(name);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(name));
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(name));
        QPointer<QLineEdit> editor = grid.InplaceEditor();
        if (!editor)
            return editor;
        QTest::keyClick(editor, Qt::Key_Home);
        QTest::keyClick(editor, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClicks(editor, text);
        return editor;
    };

    QWidget box; // what a message box or another program's window does to the activation
    box.resize(200, 80);
    const struct {
        const char *way;
        std::function<void(QLineEdit *)> leave;
    } ways[] = {
        {"Tab", [](QLineEdit *editor) { QTest::keyClick(editor, Qt::Key_Tab); }},
        {"Enter", [](QLineEdit *editor) { QTest::keyClick(editor, Qt::Key_Return); }},
        {"a click on another cell",
         [&](QLineEdit *) {
             const QModelIndex other = grid.model()->index(1, 2);
             QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(other));
         }},
        {"a click on Gravar", [&](QLineEdit *) { QTest::mouseClick(gravar, Qt::LeftButton); }},
        {"a box taking the window",
         [&](QLineEdit *) {
             box.show();
             QApplication::setActiveWindow(&box);
             QCoreApplication::processEvents();
             box.hide();
             QApplication::setActiveWindow(&window);
         }},
    };
    int n = 0;
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        // The name at its column's whole length, in its widest letters, one per way.
        const QString typed = QString(59, QLatin1Char('W')) + QChar(u'A' + n++);
        QPointer<QLineEdit> editor = typeInto(typed);
        ASSERT_TRUE(editor);
        way.leave(editor);
        QCoreApplication::processEvents();
        EXPECT_FALSE(editing(editor)) << "the cell stays in editing";
        EXPECT_EQ(grid.model()->data(name).toString(), typed);
        QTest::mouseClick(gravar, Qt::LeftButton);
        EXPECT_EQ(stored(), typed);
    }

    {
        SCOPED_TRACE("Esc");
        const QString before = stored();
        QPointer<QLineEdit> editor = typeInto(QStringLiteral("Outro nome"));
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_FALSE(editing(editor));
        EXPECT_EQ(grid.model()->data(name).toString(), before);
        EXPECT_FALSE(clientes.Modified());
        QTest::mouseClick(gravar, Qt::LeftButton);
        EXPECT_EQ(stored(), before);
    }

    {
        SCOPED_TRACE("Colar by the right click's menu, then Enter");
        const QString pasted = QStringLiteral("Colada Ávila Nogueira");
        QApplication::clipboard()->setText(pasted);
        QPointer<QLineEdit> editor = typeInto(QString());
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_Home);
        QTest::keyClick(editor, Qt::Key_End, Qt::ShiftModifier);
        const QPoint at = editor->rect().center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, editor->mapToGlobal(at));
        QApplication::sendEvent(editor, &click);
        QPointer<QMenu> menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QCoreApplication::processEvents();
        ASSERT_TRUE(editing(editor)) << "the cell closed when its menu opened";
        QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
        ASSERT_NE(paste, nullptr);
        ASSERT_TRUE(paste->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(paste).center());
        QCoreApplication::processEvents();
        ASSERT_TRUE(editing(editor)) << "the cell closed under its menu";
        EXPECT_EQ(editor->text(), pasted);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_FALSE(editing(editor));
        QTest::mouseClick(gravar, Qt::LeftButton);
        EXPECT_EQ(stored(), pasted);
    }
}


// Where a menu is a window of its own, it keeps the activation a while after it closes, until
// the window takes it back (the offscreen platform does so): the cell stays open meanwhile, so
// that its "Colar" acts on it, and Enter then stores what it pasted.
TEST_F(GridOverOfficeTable, ACellStaysOpenWhileItsOwnMenuHoldsTheActivationAndItsColarIsStored)
{
    InstallWidgetCover();
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    row->addWidget(&grid);
    const auto unparent = qScopeGuard([this] { grid.setParent(nullptr); });
    window.resize(700, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QModelIndex name = grid.model()->index(0, 1);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.visualRect(name).center());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.visualRect(name).center());
    QPointer<QLineEdit> editor = grid.InplaceEditor();
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_End, Qt::ShiftModifier);
    const QString pasted = QStringLiteral("Colada Ávila Nogueira");
    QApplication::clipboard()->setText(pasted);
    const QPoint at = editor->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, editor->mapToGlobal(at));
    QApplication::sendEvent(editor, &click);
    QPointer<QMenu> menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QPointer<QAction> paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
    ASSERT_TRUE(paste);
    // Closed as its item is chosen; the item acts once the window has the activation back.
    menu->setAttribute(Qt::WA_DeleteOnClose, false);
    const auto drop = qScopeGuard([&menu] { delete menu.data(); });
    menu->close();
    QCoreApplication::processEvents();
    ASSERT_EQ(grid.InplaceEditor(), editor.data()) << "the cell closed while its menu held the activation";
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
    ASSERT_EQ(grid.InplaceEditor(), editor.data());
    paste->trigger();
    EXPECT_EQ(editor->text(), pasted);
    QTest::keyClick(editor, Qt::Key_Return);
    clientes.Post();
    tr.CommitRetaining();
    EXPECT_EQ(Scalar("select NOME from CLIENTE where ID = 1").toString(), pasted);
}

} // namespace
} // namespace tarvix
