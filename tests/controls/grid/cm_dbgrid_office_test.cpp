// The grid over a data set of a real embedded database table.
#include <QTest>
#include <gtest/gtest.h>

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

} // namespace
} // namespace tarvix
