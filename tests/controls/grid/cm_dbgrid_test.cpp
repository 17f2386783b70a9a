#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <utility>

#include "controls/grid/cm_dbgrid.h"
#include "controls/grid/cm_test_table.h"
#include "controls/grid/grid_dialogs.h"
#include "controls/grid/grid_layout.h"
#include "controls/grid/header_titles.h"
#include "controls/labels/cm_speed_button.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "support/grid_titles.h"
#include "support/message_script.h"
#include "support/painted_texts.h"
#include "support/temp_dir.h"

namespace tarvix {
namespace {

using test::PeopleTable;

struct GridFixture : ::testing::Test {
    PeopleTable people;
    QWidget form;
    TCmDBGrid *grid = new TCmDBGrid(&form);

    void SetUp() override
    {
        form.setObjectName(QStringLiteral("frmPessoas"));
        grid->setObjectName(QStringLiteral("grdPessoas"));
        grid->resize(500, 300);
        grid->SetDataSource(people.source.get());
        form.resize(520, 320);
    }

    void Show()
    {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        grid->setFocus();
    }

    // Drags the right border of the grid's first column `by` pixels to the left with the mouse.
    void DragFirstBorderLeft(int by)
    {
        QHeaderView *title = grid->horizontalHeader();
        QWidget *handles = title->viewport();
        const int border = title->sectionViewportPosition(0) + title->sectionSize(0) - 1;
        const int y = title->height() / 2;
        QTest::mousePress(handles, Qt::LeftButton, {}, QPoint(border, y));
        QTest::mouseMove(handles, QPoint(border - by, y));
        QTest::mouseRelease(handles, Qt::LeftButton, {}, QPoint(border - by, y));
    }

    QStringList Names()
    {
        QStringList names;
        people.data->First();
        while (!people.data->Eof()) {
            names << people.Name();
            people.data->Next();
        }
        people.data->First();
        return names;
    }
};

TEST_F(GridFixture, FollowsTheCursorBothWays)
{
    Show();
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->Columns().Count(), 4);
    EXPECT_EQ(grid->currentIndex().row(), 0);

    people.data->Next();
    people.data->Next();
    EXPECT_EQ(grid->currentIndex().row(), 2);

    grid->setCurrentIndex(grid->model()->index(3, 1));
    EXPECT_EQ(people.data->RecNo(), 4);
    EXPECT_EQ(people.Name(), QStringLiteral("Anabela"));

    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(people.data->RecNo(), 3);
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(people.data->RecNo(), 1);
}

TEST_F(GridFixture, PaintingNeverMovesTheCursor)
{
    int scrolls = 0;
    people.data->AfterScroll = [&](TDataSet *) { ++scrolls; };
    people.data->Next();
    scrolls = 0;
    Show();
    grid->grab();
    grid->viewport()->repaint();
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(people.data->RecNo(), 2);
    // Each row shows its own record.
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("Mariana"));
    EXPECT_EQ(grid->model()->index(3, 1).data().toString(), QStringLiteral("Anabela"));
    EXPECT_EQ(grid->model()->index(0, 2).data().toString(), QStringLiteral("10,5"));
    EXPECT_EQ(grid->RowDisplayText(2, QStringLiteral("nome")), QStringLiteral("Bruno"));
}

TEST_F(GridFixture, FollowsInsertsDeletesAndRecordChanges)
{
    Show();
    people.Add(5, QStringLiteral("Zé"), 2, QStringLiteral("FFFF"));
    EXPECT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(grid->currentIndex().row(), people.data->CurrentRow());
    people.data->Edit();
    people.data->FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("José"));
    EXPECT_EQ(grid->model()->index(people.data->CurrentRow(), 1).data().toString(), QStringLiteral("José"));
    people.data->Post();
    people.data->First();
    people.data->Delete();
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("ana Paula"));
}

TEST_F(GridFixture, TitleClicksSortAscendingThenDescending)
{
    grid->SetActiveOrderBy(true);
    int afterOrderBy = 0, titleClicks = 0;
    grid->OnAfterOrderBy = [&](QObject *) { ++afterOrderBy; };
    grid->OnTitleClick = [&](TCmColumn *) { ++titleClicks; };

    grid->TitleClick(1);
    EXPECT_TRUE(grid->OrderByAsc());
    EXPECT_EQ(Names(), (QStringList{"ana Paula", "Anabela", "Bruno", "Mariana"}));
    grid->TitleClick(1);
    EXPECT_FALSE(grid->OrderByAsc());
    EXPECT_EQ(Names(), (QStringList{"Mariana", "Bruno", "Anabela", "ana Paula"}));
    // Another column always starts ascending.
    grid->TitleClick(2);
    EXPECT_TRUE(grid->OrderByAsc());
    EXPECT_EQ(grid->CurrentSortField(), QStringLiteral("VALOR"));
    EXPECT_EQ(Names(), (QStringList{"Anabela", "ana Paula", "Bruno", "Mariana"}));
    EXPECT_EQ(afterOrderBy, 3);
    EXPECT_EQ(titleClicks, 3);
    // The grid shows the new order.
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("Anabela"));
}

TEST_F(GridFixture, TitleClickWithoutOrderingOnlySelectsTheTitle)
{
    int titleClicks = 0;
    grid->OnTitleClick = [&](TCmColumn *) { ++titleClicks; };
    grid->Columns(); // default columns
    grid->Columns()[1]->SetCanSelectTitle(true);
    grid->TitleClick(1);
    EXPECT_EQ(grid->SelCols(), QStringList{"NOME"});
    grid->TitleClick(1);
    EXPECT_TRUE(grid->SelCols().isEmpty());
    EXPECT_EQ(titleClicks, 0);
    EXPECT_EQ(Names().first(), QStringLiteral("Mariana"));
}

// A data set of another back end: only the office-database hook can sort it.
class ListDataSet : public TDataSet {
public:
    ListDataSet()
    {
        FieldDefs().Add(QStringLiteral("NOME"), ftString, 20);
        FieldDefs().Add(QStringLiteral("CALC"), ftString, 20);
    }
    int next = 0;

protected:
    void InternalOpen() override { next = 0; }
    bool FetchRecord(RecordValues &out) override
    {
        if (next >= 2)
            return false;
        out[0] = next++ == 0 ? QStringLiteral("b") : QStringLiteral("a");
        return true;
    }
};

TEST(CmDBGridSort, OfficeDataSetsReopenByOriginAndCalculatedFieldsDoNot)
{
    ListDataSet ds;
    ds.Open();
    ds.FieldByName(QStringLiteral("NOME"))->SetOrigin(QStringLiteral("CLIENTE.NOME"));
    ds.FieldByName(QStringLiteral("CALC"))->SetFieldKind(fkCalculated);
    TDataSource source;
    source.SetDataSet(&ds);
    TCmDBGrid grid;
    grid.SetDataSource(&source);
    grid.SetActiveOrderBy(true);
    QStringList orders;
    GridReopenOrderedHook() = [&](TDataSet *d, const QString &order) {
        EXPECT_EQ(d, &ds);
        orders << order;
        return true;
    };
    int afterOrderBy = 0, titleClicks = 0;
    grid.OnAfterOrderBy = [&](QObject *) { ++afterOrderBy; };
    grid.OnTitleClick = [&](TCmColumn *) { ++titleClicks; };

    grid.TitleClick(0);
    grid.TitleClick(0);
    grid.TitleClick(1);
    GridReopenOrderedHook() = nullptr;
    EXPECT_EQ(orders, (QStringList{"CLIENTE.NOME ASC", "CLIENTE.NOME DESC"}));
    EXPECT_EQ(afterOrderBy, 2);
    EXPECT_EQ(titleClicks, 3); // the calculated column's click still reaches the form
    EXPECT_EQ(grid.CurrentSortField(), QStringLiteral("CALC"));
}

TEST_F(GridFixture, EnterMovesThroughCellsAndAppendsAtTheEnd)
{
    Show();
    people.data->Last();
    grid->SetSelectedIndex(0);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    grid->SetSelectedIndex(3);
    // In the editor: Enter writes the cell and moves on, appending at the end.
    grid->edit(grid->currentIndex());
    auto *editor = grid->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("FTFT"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(people.data->State(), dsInsert);
    EXPECT_EQ(people.data->RecordCount(), 4); // the pending record is not posted yet
    EXPECT_EQ(grid->SelectedIndex(), 0);
    EXPECT_EQ(grid->currentIndex().row(), 4);
    EXPECT_TRUE(grid->EditorMode());

    // The edited record was posted on the way out; leaving the empty new one drops it.
    people.data->Prior();
    EXPECT_EQ(people.data->RecordCount(), 4);
    people.data->Last();
    EXPECT_EQ(people.data->FieldByName(QStringLiteral("FLAGS"))->AsString(), QStringLiteral("FTFT"));
}

TEST_F(GridFixture, TypedValuesArePostedInBrazilianFormat)
{
    Show();
    grid->setCurrentIndex(grid->model()->index(1, 2));
    grid->edit(grid->currentIndex());
    auto *editor = grid->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("1234.5")); // the point becomes the decimal comma
    EXPECT_EQ(editor->text(), QStringLiteral("1234,5"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(people.data->State(), dsEdit);
    people.data->Post();
    EXPECT_DOUBLE_EQ(people.data->FieldByName(QStringLiteral("VALOR"))->AsFloat(), 1234.5);

    grid->setCurrentIndex(grid->model()->index(1, 1));
    grid->edit(grid->currentIndex());
    editor = grid->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    test::TypeText(editor, QStringLiteral("João Conceição"));
    QTest::keyClick(editor, Qt::Key_Return);
    people.data->Post();
    EXPECT_EQ(people.Name(), QStringLiteral("João Conceição"));
}

TEST_F(GridFixture, AlternateRowsAreGreyOnOddRecords)
{
    for (int i = 5; i <= 6; ++i)
        people.Add(i, QStringLiteral("X"), 0, QStringLiteral("TTTT"));
    grid->SetRowAlternate(true);
    grid->SetColor(Qt::white);
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(grid->CellColor(row, 1), row % 2 == 0 ? QColor(234, 234, 234) : QColor(Qt::white)) << row;
    grid->SetRowAlternate(false);
    EXPECT_EQ(grid->CellColor(0, 1), QColor(Qt::white));
}

TEST_F(GridFixture, ExportWritesTitlesAndRecordsWithHiddenColumnsLeftEmpty)
{
    test::TempDir dir;
    PeopleTable small(false);
    small.Add(1, QStringLiteral("Ação"), 1.5, QStringLiteral("T"));
    small.Add(2, QStringLiteral("Zé"), 2, QStringLiteral("F"));
    small.data->Next(); // somewhere else than the first record
    grid->SetDataSource(small.source.get());
    grid->Columns()[0]->SetVisible(false);
    grid->Columns()[3]->SetVisible(false);
    const QString name = dir.File(QStringLiteral("x.xls"));
    ASSERT_TRUE(grid->ExportToExcel(name));
    EXPECT_EQ(small.data->RecNo(), 2);
    EXPECT_FALSE(small.data->ControlsDisabled());

    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    auto label = [](int row, int col, const QByteArray &text) {
        QByteArray r = QByteArray::fromHex("0402");
        auto word = [&](int v) { r.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
        word(text.size() + 8);
        word(row);
        word(col);
        word(0);
        word(text.size());
        return r + text;
    };
    QByteArray expected = QByteArray::fromHex("090808000000100000000000");
    expected += label(0, 1, "Nome") + label(0, 2, "VALOR");
    expected += label(1, 1, "A\xe7\xe3o") + label(1, 2, "1,5");
    expected += label(2, 1, "Z\xe9") + label(2, 2, "2");
    expected += QByteArray::fromHex("0a000000");
    EXPECT_EQ(f.readAll().toHex(), expected.toHex());
}

TEST_F(GridFixture, AFailedExportLeavesNoFileAndSaysSo)
{
    test::TempDir dir;
    // A folder where the file should be: the export cannot create it.
    const QString blocked = dir.File(QStringLiteral("pasta.xls"));
    QDir().mkpath(blocked);
    EXPECT_FALSE(grid->ExportToExcel(blocked + QStringLiteral("/nao/existe.xls")));

    const QString existing = dir.File(QStringLiteral("lista.xls"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    GridDialogs().SaveFileName = [&](QWidget *, const QString &filter) {
        EXPECT_EQ(filter, QStringLiteral("*.xls"));
        return dir.File(QStringLiteral("lista"));
    };
    {
        test::ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("lista.xls já existe.\nDeseja substituí-lo?"), BoxResult::No);
        EXPECT_FALSE(grid->ExportWithDialog());
    }
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    {
        test::ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("já existe"), BoxResult::Yes);
        EXPECT_TRUE(grid->ExportWithDialog());
    }
    EXPECT_GT(QFileInfo(existing).size(), 20);

    GridDialogs().SaveFileName = [&](QWidget *, const QString &) { return blocked + QStringLiteral("/nao/existe"); };
    {
        test::ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Não foi possível exportar"), BoxResult::Ok);
        EXPECT_FALSE(grid->ExportWithDialog());
    }
    EXPECT_FALSE(QFile::exists(blocked + QStringLiteral("/nao/existe.xls")));
    GridDialogs().SaveFileName = nullptr;
}

TEST_F(GridFixture, InternalMenuListsColumnsAndExport)
{
    grid->RebuildInternalMenu();
    QStringList captions;
    for (QAction *a : grid->InternalPopupMenu()->actions())
        if (!a->isSeparator())
            captions << a->text();
    EXPECT_EQ(captions, (QStringList{"Alterar Fonte", "Alterar Cor", "ID", "Nome", "VALOR", "FLAGS",
                                     "Exportar Excel (*.xls)..."}));
    EXPECT_EQ(grid->InternalPopupMenu()->objectName(), QStringLiteral("InternalPopUpgrdPessoas"));
    // Unticking a column hides it.
    grid->InternalPopupMenu()->actions()[4]->trigger();
    EXPECT_FALSE(grid->Columns()[1]->Visible());
    EXPECT_TRUE(grid->isColumnHidden(1));

    // A form's own menu gets the export item once, after loading.
    QMenu own;
    own.addAction(QStringLiteral("Detalhes"));
    grid->SetPopupMenu(&own);
    grid->Loaded();
    grid->Loaded();
    EXPECT_EQ(own.actions().size(), 3);
    EXPECT_EQ(own.actions().last()->text(), QStringLiteral("Exportar Excel (*.xls)..."));
}

TEST_F(GridFixture, ColumnLayoutRoundTripsAndABadFileChangesNothing)
{
    test::TempDir dir;
    GridConfigFolder() = dir.File(QStringLiteral("Config"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarvix"));
    EXPECT_EQ(grid->LayoutFileName(), dir.File(QStringLiteral("Config/TarvixfrmPessoasgrdPessoas.grd")));

    grid->SetSaveColumnSettings(true);
    grid->Columns()[1]->SetWidth(150);
    grid->Columns()[1]->SetTitleCaption(QStringLiteral("Nome completo"));
    grid->Columns()[1]->SetHasEditButton(true);
    grid->Columns()[0]->SetVisible(false);
    ASSERT_TRUE(grid->StoreColumnLayout());

    TCmDBGrid other(&form);
    other.setObjectName(QStringLiteral("grdPessoas"));
    other.SetDataSource(people.source.get());
    other.SetSaveColumnSettings(true);
    other.Loaded();
    ASSERT_EQ(other.Columns().Count(), 4);
    EXPECT_EQ(other.Columns()[1]->Width(), 150);
    EXPECT_EQ(other.Columns()[1]->TitleCaption(), QStringLiteral("Nome completo"));
    EXPECT_TRUE(other.Columns()[1]->HasEditButton());
    EXPECT_FALSE(other.Columns()[0]->Visible());
    EXPECT_EQ(other.Columns()[1]->Field(), people.data->FieldByName(QStringLiteral("NOME")));

    QFile bad(grid->LayoutFileName());
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("object TCmColsWrapper\n  Columns = <>\nend");
    bad.close();
    TCmDBGrid third(&form);
    third.setObjectName(QStringLiteral("grdPessoas"));
    third.SetDataSource(people.source.get());
    third.Columns().Add()->SetFieldName(QStringLiteral("NOME"));
    third.SetSaveColumnSettings(false);
    EXPECT_FALSE(third.LoadColumnLayout());
    EXPECT_EQ(third.Columns().Count(), 1);
    GridConfigFolder().clear();
}

TEST_F(GridFixture, CtrlEnterClicksTheEditButtonOfItsColumn)
{
    Show();
    int clicks = 0;
    grid->OnEditButtonClick = [&](QObject *sender) {
        EXPECT_EQ(sender, grid);
        ++clicks;
    };
    grid->Columns()[1]->SetHasEditButton(true);
    grid->SetSelectedIndex(0);
    QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 0);
    grid->SetSelectedIndex(1);
    QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 1);
    // While editing the button shows beside the editor.
    grid->edit(grid->currentIndex());
    QApplication::processEvents();
    EXPECT_TRUE(grid->EditButton()->isVisible());
    auto *editor = grid->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_LE(editor->geometry().right(), grid->EditButton()->geometry().left());
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 2);
}

// A title longer than its column wraps at its spaces and the title row grows for it; a column
// keeps its width unless a single word of its title would be cut, and the mouse cannot narrow
// it past that word. Titles that fit leave both the widths and the one-line row as they were.
TEST_F(GridFixture, TitlesWrapAtSpacesAndWidenOnlyForAWordThatWouldBeCut)
{
    const QFontMetrics fm(grid->font());
    const int roomy = fm.horizontalAdvance(QStringLiteral("Código")) + 30;
    const int wordWide = fm.horizontalAdvance(QStringLiteral("contribuinte")) + 10;
    SetGridColumns(grid, {{QStringLiteral("ID"), QStringLiteral("Código"), roomy},
                          {QStringLiteral("NOME"), QStringLiteral("Nome do contribuinte principal"), wordWide},
                          {QStringLiteral("VALOR"), QStringLiteral("Valor"), 60},
                          {QStringLiteral("FLAGS"), QStringLiteral("Expiração"), 12}});
    TCmDBGrid fitting(&form);
    fitting.SetDataSource(people.source.get());
    const int valor = fm.horizontalAdvance(QStringLiteral("Valor")) + 6;
    SetGridColumns(&fitting, {{QStringLiteral("ID"), QStringLiteral("Código"), roomy},
                              {QStringLiteral("VALOR"), QStringLiteral("Valor"), valor}});
    form.resize(520, 560);
    fitting.setGeometry(0, 320, 500, 200);
    Show();
    QHeaderView *title = grid->horizontalHeader();
    EXPECT_EQ(title->sectionSize(0), roomy);
    EXPECT_EQ(title->sectionSize(1), wordWide);
    EXPECT_EQ(title->sectionSize(2), 60);
    const int expiracao = fm.horizontalAdvance(QStringLiteral("Expiração"));
    EXPECT_GE(title->sectionSize(3), expiracao);
    EXPECT_LE(title->sectionSize(3), expiracao + 8);
    // "Nome do" / "contribuinte" / "principal"
    EXPECT_GE(title->height(), 3 * fm.height());
    EXPECT_LT(fitting.horizontalHeader()->height(), 2 * fm.height());

    // Dragging the border of "Código" far to the left stops at the word.
    DragFirstBorderLeft(roomy - 5);
    EXPECT_GE(title->sectionSize(0), fm.horizontalAdvance(QStringLiteral("Código")));
    EXPECT_LT(title->sectionSize(0), roomy);
    EXPECT_EQ(grid->Columns()[0]->Width(), title->sectionSize(0));

    // A column whose title fills it: once sorted by it, the sort mark takes a line of its own.
    fitting.SetActiveOrderBy(true);
    QHeaderView *fittingTitle = fitting.horizontalHeader();
    QTest::mouseClick(fittingTitle->viewport(), Qt::LeftButton, {},
                      QPoint(fittingTitle->sectionViewportPosition(1) + 4, fittingTitle->height() / 2));
    EXPECT_EQ(fitting.CurrentSortField(), QStringLiteral("VALOR"));
    EXPECT_EQ(fittingTitle->sectionSize(1), valor);
    EXPECT_GE(fittingTitle->height(), 2 * fm.height());
}

// The word the mouse cannot narrow a column past follows its title and font as they change after
// the grid was shown: a new caption, a font of the column's own, the grid's font.
TEST_F(GridFixture, TheTitlesLongestWordFollowsItsCaptionAndFontChangedAfterShowing)
{
    struct Case {
        const char *name;
        std::function<void(TCmDBGrid *)> change;
        QString word; // the longest word of the title after the change
    };
    const std::vector<Case> cases{
        {"caption", [](TCmDBGrid *g) { g->Columns()[0]->SetTitleCaption(QStringLiteral("Código de responsabilidade")); },
         QStringLiteral("responsabilidade")},
        {"column's font",
         [](TCmDBGrid *g) {
             QFont big = g->font();
             big.setPointSizeF(big.pointSizeF() * 2);
             g->Columns()[0]->SetFont(big);
         },
         QStringLiteral("Código")},
        {"grid's font",
         [](TCmDBGrid *g) {
             QFont big = g->font();
             big.setPointSizeF(big.pointSizeF() * 2);
             g->setFont(big);
         },
         QStringLiteral("Código")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid->setFont(form.font());
        const int roomy = 400;
        SetGridColumns(grid, {{QStringLiteral("ID"), QStringLiteral("Código"), roomy},
                              {QStringLiteral("NOME"), QStringLiteral("Nome"), 80}});
        form.resize(700, 400);
        Show();
        QHeaderView *title = grid->horizontalHeader();
        // Measured once before the change.
        DragFirstBorderLeft(roomy - 5);
        ASSERT_LT(title->sectionSize(0), roomy);
        c.change(grid);
        grid->Columns()[0]->SetWidth(roomy);
        QApplication::processEvents();
        DragFirstBorderLeft(roomy - 5);
        const QFontMetrics fm(grid->Columns()[0]->EffectiveFont());
        EXPECT_GE(title->sectionSize(0), fm.horizontalAdvance(c.word));
        form.hide();
    }
}

// A cell whose column cuts its text (columns sharing a grid too narrow for the names) offers the
// whole text where the mouse rests on it; a cell that shows its text whole leaves the grid's own
// hint.
TEST_F(GridFixture, ACutCellOffersItsWholeTextAsTooltip)
{
    const QFontMetrics fm(grid->font());
    SetGridColumns(grid, {{QStringLiteral("ID"), QStringLiteral("Código"), 40},
                          {QStringLiteral("NOME"), QStringLiteral("Nome"), 20}});
    grid->SetColumnsShareWidth(true);
    grid->resize(60 + fm.horizontalAdvance(QStringLiteral("ana")) + 6 + 2 * grid->frameWidth(), 300);
    grid->setToolTip(QStringLiteral("Grade de pessoas"));
    Show();
    const auto tipAt = [this](int row, int column) {
        const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid->viewport(), &help);
        const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return text;
    };
    EXPECT_EQ(tipAt(1, 1), QStringLiteral("ana Paula"));
    EXPECT_EQ(tipAt(1, 0), QStringLiteral("Grade de pessoas"));
}

// Columns sharing the grid's width: a name at its field's full length keeps the column after it
// in view (elided, whole in its tooltip) and shows whole once the grid is wide enough for it.
TEST_F(GridFixture, SharedWidthKeepsEveryColumnInViewAndCutTextsInTheirTooltip)
{
    const QString longName = QStringLiteral("JOSÉ MARIA DA CONCEIÇÃO ÁVILA");
    people.Add(5, longName + QStringLiteral("S"), 2, QStringLiteral("TTTT"));
    SetGridColumns(grid, {{QStringLiteral("NOME"), QStringLiteral("Nome"), 40},
                          {QStringLiteral("FLAGS"), QStringLiteral("Situação"), 40}});
    grid->SetColumnsShareWidth(true);
    grid->resize(200, 300);
    Show();
    QHeaderView *title = grid->horizontalHeader();
    const QString whole = longName + QStringLiteral("S");
    const int need = QFontMetrics(grid->font()).horizontalAdvance(whole) + 4;
    ASSERT_GT(need, grid->viewport()->width());
    EXPECT_LE(title->sectionViewportPosition(1) + title->sectionSize(1), grid->viewport()->width());
    EXPECT_GE(title->sectionSize(1), 40);
    const QPoint at = grid->visualRect(grid->model()->index(4, 0)).center();
    QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(grid->viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), whole);
    QToolTip::hideText();

    // Room enough: the name shows whole, and the grid never narrows it below its text.
    form.resize(need + 200, 320);
    grid->resize(need + 150, 300);
    EXPECT_GE(title->sectionSize(0), need);
}

// A description of 255 characters, wider than any column may grow, beside a code, whether the
// columns share the grid's width or not: it ends in "…" as the grid paints it (never cut in the
// middle of a letter) and reads whole in its tooltip; without shared width its column takes the
// room the code leaves, up to the grid's edge, not its own narrow width.
TEST(GridCutTexts, ATextNoColumnCanHoldEndsInAnEllipsisInTheRoomTheOthersLeave)
{
    QString description;
    while (description.size() < 255)
        description += QStringLiteral("COMÉRCIO VAREJISTA DE MÁQUINAS E EQUIPAMENTOS ");
    description.truncate(255);
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared width" : "own widths");
        TOrvMemoryData data;
        data.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        data.FieldDefs().Add(QStringLiteral("DESCRICAO"), ftString, 255);
        data.Open();
        for (const auto &[id, text] : {std::pair{1, description}, std::pair{2, QStringLiteral("Curta")}}) {
            data.Append();
            data.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
            data.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(text);
            data.Post();
        }
        data.First();
        TDataSource source;
        source.SetDataSet(&data);
        QWidget form;
        auto *grid = new TCmDBGrid(&form);
        grid->setObjectName(QStringLiteral("grid"));
        SetGridColumns(grid, {{QStringLiteral("ID"), QStringLiteral("Código"), 60},
                              {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 120}});
        grid->SetColumnsShareWidth(shared);
        grid->SetDataSource(&source);
        grid->resize(600, 200);
        form.resize(620, 220);
        form.show();
        QCoreApplication::processEvents();
        const QHeaderView *title = grid->horizontalHeader();
        // Up to the grid's edge, less the room of a scroll bar still to come.
        const int bar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
        EXPECT_LE(title->sectionViewportPosition(1) + title->sectionSize(1), grid->viewport()->width());
        EXPECT_GE(title->sectionViewportPosition(1) + title->sectionSize(1), grid->viewport()->width() - bar);
        EXPECT_EQ(test::CutCellTexts(grid, QStringLiteral("grid")).join(QLatin1Char('\n')).toStdString(), "");
        bool ellipsis = false;
        for (const test::PaintedText &painted : test::PaintedTexts(grid->viewport()))
            ellipsis = ellipsis || (painted.Text.endsWith(QChar(0x2026)) && description.startsWith(painted.Text.chopped(1)));
        EXPECT_TRUE(ellipsis);
    }
}

// Columns narrower than their texts widen to them, whether the columns share the grid's width or
// not, with grid lines or without: each text is painted whole, never ending in "…" (the cell a
// grid paints is its section less the grid line at its right).
TEST(GridCutTexts, AColumnWidenedToItsTextsPaintsThemWhole)
{
    const QStringList codes{QStringLiteral("00012345678900"), QStringLiteral("17/12/2026"), QStringLiteral("W")};
    const QStringList names{QStringLiteral("ANA MARIA APARECIDA DA CONCEIÇÃO GONÇALVES"), QStringLiteral("Íris Müller"),
                            QStringLiteral("JOSÉ")};
    for (const bool shared : {false, true})
        for (const bool lines : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(shared ? "shared width" : "own widths",
                                                      lines ? "grid lines" : "no grid lines").toStdString());
            TOrvMemoryData data;
            data.FieldDefs().Add(QStringLiteral("CODIGO"), ftString, 20);
            data.FieldDefs().Add(QStringLiteral("NOME"), ftString, 70);
            data.Open();
            for (int row = 0; row < codes.size(); ++row) {
                data.Append();
                data.FieldByName(QStringLiteral("CODIGO"))->SetAsString(codes[row]);
                data.FieldByName(QStringLiteral("NOME"))->SetAsString(names[row]);
                data.Post();
            }
            data.First();
            TDataSource source;
            source.SetDataSet(&data);
            QWidget form;
            auto *grid = new TCmDBGrid(&form);
            grid->setObjectName(QStringLiteral("grid"));
            SetGridColumns(grid, {{QStringLiteral("CODIGO"), QStringLiteral("Cód."), 20},
                                  {QStringLiteral("NOME"), QStringLiteral("Nome"), 20}});
            grid->SetColumnsShareWidth(shared);
            grid->SetDataSource(&source);
            // Set once the columns are laid out, as a window sets its grid's options after its data.
            TDBGridOptions options = grid->Options();
            options.setFlag(dgColLines, lines);
            options.setFlag(dgRowLines, lines);
            grid->SetOptions(options);
            grid->resize(700, 200);
            form.resize(720, 220);
            form.show();
            QCoreApplication::processEvents();
            EXPECT_EQ(test::CutCellTexts(grid, QStringLiteral("grid")).join(QLatin1Char('\n')).toStdString(), "");
            QStringList painted;
            for (const test::PaintedText &text : test::PaintedTexts(grid->viewport()))
                painted << text.Text;
            for (const QString &text : codes + names)
                EXPECT_TRUE(painted.contains(text)) << text.toStdString() << " in " << painted.join(QStringLiteral(" | ")).toStdString();

            // A record saved afterwards with longer texts (Novo, then Alterar of another row), as a
            // register's Gravar leaves it: its column widens to it with no reload of the grid.
            const QString longCode = QStringLiteral("12345678901234567890");
            const QString longName = QStringLiteral("MARIA APARECIDA DA CONCEIÇÃO GONÇALVES MAGALHÃES BRÁS");
            data.Append();
            data.FieldByName(QStringLiteral("CODIGO"))->SetAsString(longCode);
            data.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("NOVO"));
            data.Post();
            data.First();
            data.Edit();
            data.FieldByName(QStringLiteral("NOME"))->SetAsString(longName);
            data.Post();
            QCoreApplication::processEvents();
            EXPECT_EQ(test::CutCellTexts(grid, QStringLiteral("grid")).join(QLatin1Char('\n')).toStdString(), "");
            painted.clear();
            for (const test::PaintedText &text : test::PaintedTexts(grid->viewport()))
                painted << text.Text;
            for (const QString &text : {longCode, longName})
                EXPECT_TRUE(painted.contains(text)) << text.toStdString() << " in " << painted.join(QStringLiteral(" | ")).toStdString();
        }
}

// The windows' plain lists: a title wider than its column widens the column, when the list is
// laid out, when a window sets a narrower width later or renames the title, and when the mouse
// narrows it; a column that holds its title keeps its width.
TEST(ListHeaderTitles, AColumnNarrowerThanItsTitleWidensToIt)
{
    QTreeWidget list;
    list.setHeaderLabels({QStringLiteral("Código"), QStringLiteral("Data Expiração"), QStringLiteral("Nome")});
    list.setColumnWidth(0, 100);
    list.setColumnWidth(1, 40);
    list.resize(400, 200);
    KeepHeaderTitlesWhole(list.header());
    list.show();
    QHeaderView *header = list.header();
    const QFontMetrics fm(header->font());
    EXPECT_EQ(header->sectionSize(0), 100);
    EXPECT_GT(header->sectionSize(1), fm.horizontalAdvance(QStringLiteral("Data Expiração")));

    list.setColumnWidth(1, 30);
    EXPECT_GT(header->sectionSize(1), fm.horizontalAdvance(QStringLiteral("Data Expiração")));
    list.headerItem()->setText(0, QStringLiteral("Código do cliente no escritório"));
    EXPECT_GT(header->sectionSize(0), fm.horizontalAdvance(QStringLiteral("Código do cliente no escritório")));

    const int least = header->sectionSize(1);
    const int border = header->sectionViewportPosition(1) + least - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(border, y));
    QTest::mouseMove(header->viewport(), QPoint(border - 50, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(border - 50, y));
    EXPECT_EQ(header->sectionSize(1), least);
}

} // namespace
} // namespace tarvix
