/*
 * Checks a set of form controls by working them through code, clicks and keys and reading back
 * what they hold, show or write. Tests of data-bound controls build a small table of people and
 * follow both directions: a change in the control puts the data set into edit state and reaches
 * the record, and a move to another record reaches the control. The remaining tests read the
 * control's own state or the files it wrote. State shared by the whole process, such as the
 * default locale, is put back by the test that changes it.
 */
#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "controls/common/focus_controller.h"
#include "controls/grid/cm_test_table.h"
#include "controls/simple/cm_check_box.h"
#include "controls/simple/cm_list_view.h"
#include "controls/simple/cm_radio_group.h"
#include "controls/simple/cm_status_bar.h"
#include "controls/simple/cm_thin_controls.h"
#include "controls/simple/orv_date_edit.h"
#include "controls/simple/orv_storage.h"
#include "support/temp_dir.h"

namespace tarvix {
namespace {

using test::PeopleTable;

// Reads the current record, edits not yet posted included, so the result depends on where the data
// set stands.
QString flags(PeopleTable &p) { return p.data->FieldByName(QStringLiteral("FLAGS"))->AsString(); }

// One check box setup and the state it must show. The offset counts from 1 and the length is in
// characters: on "TTFT", offset 3 and length 1 read "F", while offset 2 and length 2 read "TF".
struct CheckCase {
    int offSet;
    int dataLength;
    QString valueForTrue;
    bool allowGrayed;
    int record; // 1-based
    Qt::CheckState expected;
};

TEST(CmCheckBox, ReadsItsFlagInsideTheText)
{
    // FLAGS of the records: TTFT, FFFF, TTTT, T?TT
    const CheckCase cases[] = {
        {3, 1, "T", false, 1, Qt::Unchecked},
        {1, 1, "T", false, 1, Qt::Checked},
        {1, 2, "TT", false, 1, Qt::Checked},
        {2, 2, "TF", false, 1, Qt::Checked},
        {2, 1, "T", true, 4, Qt::PartiallyChecked},
        {2, 1, "T", false, 4, Qt::Unchecked},
        {1, 1, "t", false, 3, Qt::Checked},          // case-insensitive by default
        {1, 1, "TRUE", false, 3, Qt::Checked},       // cut to DataLength
    };
    // Table and box are new for each case, so no setting carries over.
    for (const CheckCase &c : cases) {
        PeopleTable people;
        TCmCheckBox box;
        box.SetAllowGrayed(c.allowGrayed);
        box.SetOffSet(c.offSet);
        box.SetDataLength(c.dataLength);
        box.SetValueForTrue(c.valueForTrue);
        // The false value gets the same length as the part read, "FF" for two characters. The "?"
        // of record 4 is then neither value, and shows as grayed if that is allowed and as
        // unchecked if not.
        box.SetValueForFalse(QString(c.dataLength, QLatin1Char('F')));
        box.SetDataSource(people.source.get());
        // In small letters on purpose: the field is called FLAGS and has to be found all the same.
        box.SetDataField(QStringLiteral("flags"));
        // The move comes after the binding, so the box has to follow the data set to another
        // record.
        people.data->SetRecNo(c.record);
        EXPECT_EQ(box.checkState(), c.expected) << c.offSet << " " << c.valueForTrue.toStdString();
    }
}

TEST(CmCheckBox, ClickingWritesOnlyItsOwnCharacters)
{
    PeopleTable people;
    QWidget form;
    auto *box = new TCmCheckBox(&form);
    box->SetOffSet(3);
    box->SetDataSource(people.source.get());
    box->SetDataField(QStringLiteral("FLAGS"));
    // With no caption set, the box shows the name of its field.
    EXPECT_EQ(box->Caption(), QStringLiteral("FLAGS"));
    EXPECT_FALSE(box->Checked());
    form.show();
    // The first click puts the data set into edit state and rewrites the third character alone,
    // TTFT to TTTT; the next one turns it back.
    box->click();
    EXPECT_EQ(people.data->State(), dsEdit);
    EXPECT_EQ(flags(people), QStringLiteral("TTTT"));
    box->click();
    EXPECT_EQ(flags(people), QStringLiteral("TTFT"));
    // Ends the edit before the move to another record.
    people.data->Post();

    // Grayed becomes checked on a click; grayed left alone stores a blank.
    people.data->SetRecNo(4);
    // Record 4 holds "T?TT", so the second character is the one that is neither true nor false.
    box->SetOffSet(2);
    box->SetAllowGrayed(true);
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    box->click();
    EXPECT_EQ(flags(people), QStringLiteral("TTTT"));
    // Dropping the edit brings the "?" back, and the box has to turn grayed again with it.
    people.data->Cancel();
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    people.data->Edit();
    // Marks the box as changed without a click, so that Post asks it for its value; grayed is
    // stored as a blank, which gives "T TT".
    box->DataLink()->SetModified(true);
    people.data->Post();
    EXPECT_EQ(flags(people), QStringLiteral("T TT"));
}

TEST(CmCheckBox, RefusesFieldsThatCannotHoldTheFlag)
{
    PeopleTable people;
    TCmCheckBox box;
    box.setObjectName(QStringLiteral("chkAtivo"));
    box.SetDataSource(people.source.get());
    // Caught by hand instead of with EXPECT_THROW because the whole message is compared; it names
    // the object, hence the object name set above.
    try {
        box.SetDataField(QStringLiteral("VALOR"));
        FAIL() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid Field Type. DataSet: mdPessoas - Field: VALOR - Object: chkAtivo"));
    }
    TCmCheckBox sized;
    sized.setObjectName(QStringLiteral("chkFlag"));
    // Two characters from the fourth on would need a fifth, which the field does not have. Offset
    // and length are set before the field, as the check is made when the field is bound.
    sized.SetOffSet(4);
    sized.SetDataLength(2);
    sized.SetDataSource(people.source.get());
    EXPECT_THROW(sized.SetDataField(QStringLiteral("FLAGS")), EDatabaseError);
}

TEST(CmCheckBox, StateSetByCodeRunsTheClickHandler)
{
    TCmCheckBox free;
    int clicks = 0;
    free.OnClick = [&](QObject *) { ++clicks; };
    free.SetChecked(true);
    free.SetChecked(true);
    free.SetChecked(false);
    // Three calls but two runs: the second SetChecked(true) changes nothing and so does not run
    // the handler.
    EXPECT_EQ(clicks, 2);

    // Bound to a source whose data set is closed: code cannot change it.
    PeopleTable people;
    people.data->Close();
    TCmCheckBox bound;
    bound.SetDataSource(people.source.get());
    bound.SetChecked(true);
    EXPECT_FALSE(bound.Checked());
}

TEST(CmListView, ExportsVisibleColumnsAndEmptyMissingSubItems)
{
    test::TempDir dir;
    TCmListView list;
    list.AddColumn(QStringLiteral("Código"), 50);
    // A width of 0 hides the column. Its title and the "x" under it must stay out of the file,
    // while "Nome" keeps column number 2.
    list.AddColumn(QStringLiteral("Oculta"), 0);
    list.AddColumn(QStringLiteral("Nome"), 100);
    list.AddItem(QStringLiteral("1"), {QStringLiteral("x"), QStringLiteral("Ação")});
    list.AddItem(QStringLiteral("2")); // fewer sub-items than columns
    const QString name = dir.File(QStringLiteral("l.xls"));
    ASSERT_TRUE(list.ExportToExcel(name));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // fromHex skips the spaces, which only set the texts apart for reading. The missing sub-item
    // of the last row is still written as an empty cell, unlike the hidden column, which has no
    // cell at all.
    const QByteArray expected = QByteArray::fromHex(
        "090808000000100000000000"
        "04020e000000000000000600" "43f36469676f"   // row 0 col 0 "Código"
        "04020c0000000200000004004e6f6d65"           // row 0 col 2 "Nome"
        "04020900010000000000010031"                 // row 1 col 0 "1"
        "04020c000100020000000400 41e7e36f"          // row 1 col 2 "Ação"
        "04020900020000000000010032"                 // row 2 col 0 "2"
        "040208000200020000000000"                   // row 2 col 2 ""
        "0a000000");
    // Compared as hex text, so a failure prints readable bytes.
    EXPECT_EQ(f.readAll().toHex().toStdString(), expected.toHex().toStdString());

    // The folder "nao" does not exist: the export reports failure and leaves nothing behind.
    EXPECT_FALSE(list.ExportToExcel(dir.File(QStringLiteral("nao/existe.xls"))));
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("nao/existe.xls"))));
}

TEST(CmListView, ChangingCanRefuseACheckAndSortingFollowsCompare)
{
    TCmListView list;
    list.AddColumn(QStringLiteral("Nome"), 100);
    list.SetCheckboxes(true);
    TListItem *a = list.AddItem(QStringLiteral("b"));
    TListItem *b = list.AddItem(QStringLiteral("a"));
    int changes = 0;
    // Refuses the change for the first item only, through the allow argument.
    list.OnChanging = [&](QObject *, TListItem *item, bool &allow) { allow = item != a; };
    list.OnChange = [&](QObject *, TListItem *) { ++changes; };
    // Checks through the item itself, the path a user's click takes, not through a method of the
    // list.
    a->setCheckState(0, Qt::Checked);
    b->setCheckState(0, Qt::Checked);
    EXPECT_FALSE(list.Checked(a));
    EXPECT_TRUE(list.Checked(b));
    // The refused check must not be reported, neither when it is tried nor when it is undone.
    EXPECT_EQ(changes, 1);

    list.AlphaSort();
    EXPECT_EQ(list.Item(0)->text(0), QStringLiteral("a"));
    // Turns the text comparison round, so "b" comes before "a" and a sort that ignored the handler
    // would show.
    list.OnCompare = [](QObject *, TListItem *x, TListItem *y, int, int &compare) {
        compare = -QString::compare(x->text(0), y->text(0));
    };
    list.CustomSort();
    EXPECT_EQ(list.Item(0)->text(0), QStringLiteral("b"));
    // The checked item "a" is now second: the mark moves with its item and does not stay on the
    // row.
    EXPECT_TRUE(list.Checked(list.Item(1)));

    // The export item joins the window's own menu once.
    QMenu own;
    list.SetPopupMenu(&own);
    list.Loaded();
    // The second call must add nothing, so the menu still has two entries, the export being the
    // last.
    list.Loaded();
    ASSERT_EQ(own.actions().size(), 2);
    EXPECT_EQ(own.actions()[1]->text(), QStringLiteral("Exportar Excel (*.xls)..."));
}

TEST(CmStatusBar, ShowsTheFocusedControlsLongHintInItsPanel)
{
    QWidget form;
    auto *edit = new QLineEdit(&form);
    // The part before "|" is the short hint and the part after it the long one. The bar shows the
    // long part, or the whole text when there is no "|".
    SetControlHint(edit, QStringLiteral("Nome|Nome completo do cliente"));
    auto *plain = new QLineEdit(&form);
    SetControlHint(plain, QStringLiteral("Só curto"));
    auto *bar = new TCmStatusBar(&form);
    bar->AddPanel(92, QStringLiteral("Hoje"));
    bar->AddPanel(0);

    // A second window with its own bar: a control that gets the focus in the first window must not
    // write into it.
    QWidget otherForm;
    auto *otherBar = new TCmStatusBar(&otherForm);
    otherBar->AddPanel(50);
    otherBar->AddPanel(0, QStringLiteral("intacto"));

    auto &controller = TCmFocusController::Instance();
    // The controller is told of the focus directly, so this part works with no window shown or
    // active.
    controller.ActiveControlChanged(edit);
    EXPECT_EQ(bar->PanelText(1), QStringLiteral("Nome completo do cliente"));
    EXPECT_EQ(bar->PanelText(0), QStringLiteral("Hoje"));
    EXPECT_EQ(otherBar->PanelText(1), QStringLiteral("intacto"));
    controller.ActiveControlChanged(plain);
    EXPECT_EQ(bar->PanelText(1), QStringLiteral("Só curto"));

    // With -1 the bar takes no hints, so the panel keeps the text of the control before.
    bar->SetHintPanelIndex(-1);
    controller.ActiveControlChanged(edit);
    EXPECT_EQ(bar->PanelText(1), QStringLiteral("Só curto"));
    bar->SetHintPanelIndex(0);
    // In this mode the hint goes to the bar's single text and not to panel 0.
    bar->SetSimplePanel(true);
    controller.ActiveControlChanged(edit);
    EXPECT_EQ(bar->SimpleText(), QStringLiteral("Nome completo do cliente"));

    // A hint of several lines keeps the bar one line high.
    bar->SetSimplePanel(false);
    bar->SetHintPanelIndex(1);
    auto *listed = new QLineEdit(&form);
    // Has both kinds of line end, "\n" and "\r\n"; each must become one "; " with no stray
    // character left.
    listed->setToolTip(QStringLiteral("1 - FEDERAL\n2 - ESTADUAL\r\n3 - MUNICIPAL"));
    form.show();
    // Measured before the hint arrives, for comparison with the height after it.
    const int height = bar->sizeHint().height();
    controller.ActiveControlChanged(listed);
    EXPECT_EQ(bar->PanelText(1), QStringLiteral("1 - FEDERAL; 2 - ESTADUAL; 3 - MUNICIPAL"));
    EXPECT_EQ(bar->sizeHint().height(), height);
}

// A panel of fixed width shows its text whole, or its start with "…" and the whole on hovering,
// for every length of text (those a few pixels short of the panel among them: a framed label
// indents its text), and again once its width or the bar's letters change after the text was set.
TEST(CmStatusBar, AFixedPanelShowsItsTextWholeOrItsStartWithTheWholeOnHovering)
{
    QWidget form;
    auto *bar = new TCmStatusBar(&form);
    const int path = bar->AddPanel(350);
    const int user = bar->AddPanel(130);
    bar->AddPanel(0);
    form.resize(900, 60);
    form.show();
    const QString longest = QStringLiteral("/dev/shm/tarvix-tests-KFt4jP/tarvix-test-ZkaciO/Escritório Contábil "
                                           "Ação e Gestão/Dados/office.fdb");
    int whole = 0, cut = 0;
    // Checks one panel against the text it was given. The label must fit its width, and PanelText
    // must return the whole text even when the label holds only its start. A tool tip is expected
    // just when the text was cut. It also counts both outcomes for the checks after the loop.
    const auto judge = [&](int index, const QString &text, const char *when) {
        QLabel *panel = bar->Panel(index);
        const QString shown = panel->text();
        SCOPED_TRACE(std::string(when) + ": \"" + text.toStdString() + "\" in " + std::to_string(panel->width()));
        EXPECT_LE(panel->sizeHint().width(), panel->width()) << shown.toStdString();
        EXPECT_EQ(bar->PanelText(index), text);
        if (shown == text) {
            ++whole;
            EXPECT_TRUE(panel->toolTip().isEmpty());
        } else {
            ++cut;
            // The last character must be the single "…" sign, and what stands before it must be
            // the start of the text: "/dev/s…" passes for "/dev/shm".
            EXPECT_TRUE(shown.endsWith(QChar(0x2026)) && text.startsWith(shown.chopped(1))) << shown.toStdString();
            EXPECT_EQ(panel->toolTip(), text);
        }
    };
    // Growing by one character at a time makes sure that the lengths just below and just above the
    // panel's width are tried in both panels.
    for (int length = 1; length <= longest.size(); ++length) {
        const QString text = longest.left(length);
        bar->SetPanelText(path, text);
        judge(path, text, "set");
        bar->SetPanelText(user, text);
        judge(user, text, "set");
    }
    // If the text fitted every time, or never, one half of the checks in judge would not have run
    // at all.
    EXPECT_GT(whole, 0);
    EXPECT_GT(cut, 0);

    // Set, then the bar's letters grow, then the panel narrows: fitted again each time.
    QFont larger = bar->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.3);
    for (int length = 30; length <= longest.size(); length += 7) {
        const QString text = longest.left(length);
        // The pass before left larger letters and a width of 200, so both are put back before the
        // text is set.
        bar->setFont(QFont());
        bar->Panel(path)->setFixedWidth(350);
        bar->SetPanelText(path, text);
        // The text is not set again after this or after the narrowing, so the bar has to fit it
        // anew on its own.
        bar->setFont(larger);
        judge(path, text, "letters grown");
        bar->Panel(path)->setFixedWidth(200);
        judge(path, text, "narrowed");
    }

    // A text put straight into the label stays what the panel shows and reads.
    bar->Panel(user)->setText(QStringLiteral("Upload: 3/7"));
    // A change of letters makes the bar fit its panels again; it must not bring back the text last
    // given to SetPanelText.
    bar->setFont(QFont());
    EXPECT_EQ(bar->Panel(user)->text(), QStringLiteral("Upload: 3/7"));
    EXPECT_EQ(bar->PanelText(user), QStringLiteral("Upload: 3/7"));
}

TEST(CmRadioGroup, KeepsOneChosenItem)
{
    TCmRadioGroup group;
    int clicks = 0;
    group.OnClick = [&](QObject *) { ++clicks; };
    group.SetItems({QStringLiteral("Video"), QStringLiteral("Impressora")});
    // -1 stands for nothing chosen, which is how a group starts after its items are set.
    EXPECT_EQ(group.ItemIndex(), -1);
    group.SetItemIndex(1);
    EXPECT_EQ(group.ItemIndex(), 1);
    group.Button(0)->click();
    EXPECT_EQ(group.ItemIndex(), 0);
    // The choice made by code does not run the handler and the click does; the check box above
    // differs, as its SetChecked runs OnClick.
    EXPECT_EQ(clicks, 1);
    group.SetItemIndex(-1);
    EXPECT_EQ(group.ItemIndex(), -1);
}

TEST(CmDBMemo, TypingEditsTheRecordAndPostingStoresTheText)
{
    PeopleTable people;
    QWidget form;
    auto *memo = new TCmDBMemo(&form);
    memo->SetDataSource(people.source.get());
    memo->SetDataField(QStringLiteral("NOME"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Mariana"));
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    memo->setFocus();
    // Puts the typed text behind "Mariana" instead of at the cursor's first place.
    memo->moveCursor(QTextCursor::End);
    test::TypeText(memo, QStringLiteral(" Conceição"));
    // Typing alone has to start the edit; the test never calls Edit.
    EXPECT_EQ(people.data->State(), dsEdit);
    people.data->Post();
    EXPECT_EQ(people.Name(), QStringLiteral("Mariana Conceição"));
    // Moving on must replace the memo's text with that of the next record.
    people.data->Next();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("ana Paula"));
}

TEST(OrvDateEdit, CanBeEmptyAndTakesBrazilianText)
{
    TOrvDateEdit edit;
    EXPECT_FALSE(edit.Date().isValid());
    EXPECT_EQ(edit.Text(), QString());
    int changes = 0;
    edit.OnChange = [&](QObject *) { ++changes; };
    edit.SetText(QStringLiteral("31/01/2024"));
    EXPECT_EQ(edit.Date(), QDate(2024, 1, 31));
    EXPECT_EQ(edit.Text(), QStringLiteral("31/01/2024"));
    edit.SetText(QStringLiteral("31/02/2024"));
    // A day that does not exist empties the date instead of keeping the old one or moving into
    // March, and counts as a second change.
    EXPECT_FALSE(edit.Date().isValid());
    EXPECT_EQ(changes, 2);
}

TEST(OrvDateEdit, CalendarNamesMonthsInPortugueseWhateverTheDefaultLocale)
{
    const QLocale before;
    // The default locale belongs to the whole process. It is set to English before the control is
    // made, so Portuguese names cannot come from the surroundings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TOrvDateEdit edit;
    edit.SetDate(QDate(2026, 12, 15));
    edit.show();
    // The drop-down button at the right end opens the calendar.
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(edit.width() - 5, edit.height() / 2));
    QCalendarWidget *calendar = edit.calendarWidget();
    // Put back before the first fatal check, which could leave the test and pass English on to the
    // tests after it.
    QLocale::setDefault(before);
    ASSERT_TRUE(calendar->isVisible());
    // Qt's own internal object names: if a Qt version changed them, findChild would return null
    // here and in the lookup below.
    EXPECT_EQ(calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"))->text(),
              QStringLiteral("dezembro"));
    const QAbstractItemModel *model = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"))->model();
    // Row 0 of the calendar's model holds the day names, with Monday in column 1.
    EXPECT_EQ(model->index(0, 1).data().toString(),
              QLocale(QLocale::Portuguese, QLocale::Brazil).dayName(Qt::Monday, QLocale::ShortFormat));
}

TEST(OrvFormStorage, RestoresNamedPropertiesAndPlacement)
{
    test::TempDir dir;
    // Outlives the first form, so the second one can read what the first one saved under the same
    // path.
    TOrvAppIniFileStorage storage;
    storage.SetFileName(dir.File(QStringLiteral("TarvixCore.ini")));
    {
        QWidget form;
        form.setObjectName(QStringLiteral("frmEventos"));
        auto *panel = new QWidget(&form);
        panel->setObjectName(QStringLiteral("pnlObs"));
        panel->resize(100, 77);
        form.resize(300, 200);
        TOrvFormStorage fs(&form);
        fs.SetAppStorage(&storage);
        fs.SetAppStoragePath(QStringLiteral("admin-Eventos"));
        // The object name of a child, a dot and the property to keep.
        fs.StoredProps() << QStringLiteral("pnlObs.Height");
        fs.SaveFormPlacement(); // inactive: nothing
        // The default of -1 coming back proves that the inactive save wrote no width.
        EXPECT_EQ(storage.ReadInteger(QStringLiteral("admin-Eventos"), QStringLiteral("Width"), -1), -1);
        fs.SetActive(true);
        fs.SaveFormPlacement();
    }
    QWidget form;
    auto *panel = new QWidget(&form);
    panel->setObjectName(QStringLiteral("pnlObs"));
    // A height other than the saved 77, so the check below can pass only if the value was really
    // restored.
    panel->resize(100, 20);
    TOrvFormStorage fs(&form);
    fs.SetAppStorage(&storage);
    fs.SetAppStoragePath(QStringLiteral("admin-Eventos"));
    fs.StoredProps() << QStringLiteral("pnlObs.Height");
    fs.SetActive(true);
    fs.RestoreFormPlacement();
    EXPECT_EQ(panel->height(), 77);
    // The window's own size is saved along with the listed properties, without being named among
    // them.
    EXPECT_EQ(form.size(), QSize(300, 200));
}

TEST(OrvPicClip, CutsThePictureIntoCells)
{
    QImage image(30, 21, QImage::Format_RGB32);
    image.fill(Qt::red);
    // Paints the right half, x from 15 to 29, so the two cells differ in colour.
    for (int y = 0; y < 21; ++y)
        for (int x = 15; x < 30; ++x)
            image.setPixelColor(x, y, Qt::gray);
    TOrvPicClip clip;
    clip.SetPicture(QPixmap::fromImage(image));
    clip.SetCols(2);
    // 30 pixels over 2 columns.
    EXPECT_EQ(clip.CellWidth(), 15);
    // Cells count from 0, so the first pixel of cell 1 is x = 15 in the picture, the first grey
    // column.
    EXPECT_EQ(clip.GraphicCell(1).toImage().pixelColor(0, 0).rgb(), QColor(Qt::gray).rgb());
    // Two columns in a single row give cells 0 and 1; an index past them gives a null picture.
    EXPECT_TRUE(clip.GraphicCell(2).isNull());
}

} // namespace
} // namespace tarvix
