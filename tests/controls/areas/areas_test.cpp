/*
 * Tests how an area enables and disables its edits as the dataset behind it changes state. The
 * first test checks the bare decision function against a table; the AreaForm tests then drive a
 * real window through a small people table, where Append, Edit and Cancel on the dataset make the
 * area act. The last tests cover an area without controls and a paged area. The windows must be
 * active before focus can be checked, so the setup waits for that.
 */
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "controls/areas/cm_area.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/grid/cm_test_table.h"
#include "controls/labels/cm_label.h"
#include "controls/labels/cm_speed_button.h"

namespace tarvix {
namespace {

using test::PeopleTable;

// The rows follow one rule. The plain answer is yes when the area is active and the dataset is
// inserting, or editing with a control that is not insert-only; ocInverseBehave turns that answer
// round. For example active, dsEdit, insert-only and inverse: the plain answer is no, so the
// control is enabled. An inactive area gives no in any state, and yes for an inverse control.
TEST(ApplyAreaState, OwnerCommandsTable)
{
    struct Row {
        bool active;
        TDataSetState state;
        bool insertOnly;
        bool inverse;
        bool enabled;
    };
    // The columns are active, state, insertOnly, inverse and the expected result.
    const Row rows[] = {
        {false, dsBrowse, false, false, false}, {false, dsInsert, false, false, false},
        {false, dsEdit, true, false, false},    {false, dsBrowse, false, true, true},
        {false, dsInsert, true, true, true},    {true, dsInsert, false, false, true},
        {true, dsInsert, true, false, true},    {true, dsInsert, false, true, false},
        {true, dsInsert, true, true, false},    {true, dsEdit, false, false, true},
        {true, dsEdit, false, true, false},     {true, dsEdit, true, false, false},
        {true, dsEdit, true, true, true},       {true, dsBrowse, false, false, false},
        {true, dsInactive, true, false, false}, {true, dsBrowse, false, true, true},
        {true, dsBrowse, true, true, true},
    };
    for (const Row &r : rows) {
        // ocDoControl is in each combination, so the table says nothing about controls without it.
        TOrvOwnerCommands commands = ocDoControl;
        if (r.insertOnly)
            commands |= ocInsertOnly;
        if (r.inverse)
            commands |= ocInverseBehave;
        // The inputs are printed on failure because the loop would otherwise not show which row
        // went wrong.
        EXPECT_EQ(AreaControlEnabled(r.active, r.state, commands), r.enabled)
            << r.active << " " << int(r.state) << " " << r.insertOnly << " " << r.inverse;
    }
}

// A form with one area, its controls and a grid beside it, all on the same people table. Members
// are destroyed in reverse order, so the form and the child controls it owns go before the table
// whose data source they use.
struct AreaForm : ::testing::Test {
    PeopleTable people;
    QWidget form;
    TCmArea *area = new TCmArea(&form);
    TCmTavinEdit *name = new TCmTavinEdit(area);
    TCmTavinEdit *id = new TCmTavinEdit(area);
    TCmTavinEdit *lookup = new TCmTavinEdit(area);
    TCmLabel *caption = new TCmLabel(area);
    TCmSpeedButton *button = new TCmSpeedButton(area);
    TCmDBGrid *grid = new TCmDBGrid(&form);
    QStringList events;

    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&form);
        layout->addWidget(area);
        layout->addWidget(grid);
        auto *areaLayout = new QVBoxLayout(area);
        areaLayout->addWidget(caption);
        areaLayout->addWidget(name);
        areaLayout->addWidget(id);
        areaLayout->addWidget(lookup);
        areaLayout->addWidget(button);
        name->SetDataSource(people.source.get());
        name->SetDataField(QStringLiteral("NOME"));
        id->SetDataSource(people.source.get());
        id->SetDataField(QStringLiteral("ID"));
        // The only edit marked insert-only, so it is the one that tells inserting from editing in
        // the tests below.
        id->CommonProperties()->SetOwnerCommands(ocDoControl | ocInsertOnly);
        lookup->SetEditKind(ekLookup);
        grid->SetDataSource(people.source.get());
        // The navigation grid lives outside the area but follows the same rule when walked.
        grid->CommonProperties()->SetOwnerCommands(ocDoControl | ocInverseBehave);
        // The four handlers only log their name; tests read the order and number of activations
        // from events.
        area->BeforeActivate = [&](QObject *) { events << "before+"; };
        area->AfterActivate = [&](QObject *) { events << "after+"; };
        area->BeforeDeactivate = [&](QObject *) { events << "before-"; };
        area->AfterDeactivate = [&](QObject *) { events << "after-"; };
        // Bound after the handlers are set, so that nothing the area does in response goes
        // unlogged.
        area->SetDataSource(people.source.get());
        form.show();
        form.activateWindow();
        // Focus checks need an active window. A fatal failure here in SetUp keeps the test body
        // from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // Closing the table empties it: fill it again.
    void Reopen()
    {
        people.data->Close();
        people.data->Open();
        people.Add(1, QStringLiteral("Mariana"), 1, QStringLiteral("TTTT"));
        people.Add(2, QStringLiteral("Bruno"), 2, QStringLiteral("FFFF"));
        // Closing, opening and adding rows raise notifications of their own; clearing last lets a
        // test start from an empty log.
        events.clear();
    }
};

TEST_F(AreaForm, BrowsingDisablesAndGreysTheEdits)
{
    people.data->Close();
    people.data->Open();
    // The log was not cleared before this, so the exact match means that a single deactivation has
    // run since SetUp set the handlers, and in the order before, then after.
    EXPECT_EQ(events, (QStringList{"before-", "after-"}));
    Reopen();
    EXPECT_FALSE(area->Active());
    EXPECT_FALSE(name->isEnabled());
    EXPECT_FALSE(id->isEnabled());
    EXPECT_EQ(name->palette().color(QPalette::Disabled, QPalette::Text), AreaInactiveTextColor());
    // Labels and speed buttons are left alone.
    EXPECT_TRUE(caption->isEnabled());
    // The inverse rule, applied to a container holding the grid.
    ApplyAreaState(&form, false, dsBrowse, false, nullptr, nullptr);
    // The grid carries ocInverseBehave: an inactive area in dsBrowse enables it, and the active
    // one in dsEdit below disables it. This lets the user move between records only while none is
    // being edited.
    EXPECT_TRUE(grid->isEnabled());
    ApplyAreaState(&form, true, dsEdit, false, nullptr, nullptr);
    EXPECT_FALSE(grid->isEnabled());
}

// Walks through insert, cancel and edit on one form, to show that each state sets the controls
// afresh and leaves nothing over from the one before.
TEST_F(AreaForm, InsertEnablesEverythingAndFocusesTheFirstEdit)
{
    Reopen();
    // Puts the focus outside the area first, so that finding it in name later proves that the
    // activation moved it.
    grid->setFocus();
    people.data->Append();
    EXPECT_TRUE(area->Active());
    EXPECT_TRUE(name->isEnabled());
    // id is insert-only and enabled here; the Edit further down must leave it disabled.
    EXPECT_TRUE(id->isEnabled());
    EXPECT_TRUE(name->hasFocus());
    EXPECT_EQ(name->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
    // Each notification of the edit re-runs the activation.
    EXPECT_FALSE(events.isEmpty());
    // The number of activations is not fixed, so the test asks only that each "before" has its
    // "after".
    EXPECT_EQ(events.count(QStringLiteral("before+")), events.count(QStringLiteral("after+")));
    EXPECT_FALSE(events.contains(QStringLiteral("before-")));
    people.data->Cancel();
    EXPECT_FALSE(name->isEnabled());

    // Editing: the insert-only control stays disabled, on the button-face colour.
    people.data->Edit();
    EXPECT_TRUE(name->isEnabled());
    EXPECT_FALSE(id->isEnabled());
    EXPECT_EQ(id->palette().color(QPalette::Disabled, QPalette::Base),
              id->palette().color(QPalette::Active, QPalette::Button));
    people.data->Cancel();
}

// The lookup edit starts with a function of its own. Once the dataset goes into edit, the area's
// function and form class must have taken its place.
TEST_F(AreaForm, LookupEditsGetTheAreasFunction)
{
    int formCalls = 0, areaCalls = 0;
    // Both functions return true and differ only in the counter they raise, so the counters show
    // which one the edit ended up with.
    lookup->LookUpFunction = [&](TDataSet *, const QString &, const QString &, const QMetaObject *,
                                 const QMetaObject *) { return ++formCalls > 0; };
    area->LookUpFunction = [&](TDataSet *, const QString &, const QString &, const QMetaObject *,
                               const QMetaObject *) { return ++areaCalls > 0; };
    area->LookUpFormClass = &QWidget::staticMetaObject;
    people.data->Edit();
    // Fatal, because the next line calls the function.
    ASSERT_TRUE(lookup->LookUpFunction);
    lookup->LookUpFunction(nullptr, {}, {}, nullptr, nullptr);
    EXPECT_EQ(areaCalls, 1);
    EXPECT_EQ(formCalls, 0);
    EXPECT_EQ(lookup->LookUpFormClass, &QWidget::staticMetaObject);
    people.data->Cancel();
}

// An area with no controls ignores SetActive(false): it stays active, as it was created, and fires
// no event.
TEST(CmArea, WithoutControlsKeepsItsActiveValue)
{
    TCmArea empty;
    int runs = 0;
    empty.BeforeDeactivate = [&](QObject *) { ++runs; };
    empty.SetActive(false);
    EXPECT_TRUE(empty.Active());
    EXPECT_EQ(runs, 0);
}

// Two pages share one data source. Only the page in front gets its edits switched, so turning a
// page during an edit has to apply the state to the new page without any change in the dataset.
TEST(CmPageArea, TurningAPageWhileEditingEnablesItAndMovesFirstAndLast)
{
    PeopleTable people;
    QWidget form;
    auto *pages = new TCmPageArea(&form);
    auto *page1 = new QWidget;
    auto *page2 = new QWidget;
    auto *a = new TCmTavinEdit(page1);
    auto *b = new TCmTavinEdit(page1);
    // Edits are created in the same order as they are stacked from top to bottom, so the expected
    // first and last control are the same by either order.
    b->move(0, 30);
    auto *c = new TCmTavinEdit(page2);
    auto *d = new TCmTavinEdit(page2);
    d->move(0, 30);
    auto *e = new TCmTavinEdit(page2);
    e->move(0, 60);
    for (auto *edit : {a, b, c, d, e}) {
        edit->SetDataSource(people.source.get());
        edit->SetDataField(QStringLiteral("NOME"));
    }
    pages->addTab(page1, QStringLiteral("Geral"));
    pages->addTab(page2, QStringLiteral("Outros"));
    pages->resize(300, 200);
    form.resize(320, 220);
    pages->SetDataSource(people.source.get());
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    people.data->Close();
    people.data->Open();
    people.Add(1, QStringLiteral("Mariana"), 1, QStringLiteral("TTTT"));
    EXPECT_FALSE(a->isEnabled());
    EXPECT_EQ(pages->FirstControl(), a);
    EXPECT_EQ(pages->LastControl(), b);
    pages->setCurrentIndex(1);
    EXPECT_FALSE(c->isEnabled());
    // Back to the first page before editing, so that the second page is still untouched when it is
    // turned to.
    pages->setCurrentIndex(0);
    people.data->Edit();
    EXPECT_TRUE(a->isEnabled());
    EXPECT_FALSE(c->isEnabled()); // only the active page is walked
    pages->setCurrentIndex(1);
    EXPECT_TRUE(c->isEnabled());
    EXPECT_TRUE(e->isEnabled());
    // FirstControl and LastControl follow the page in front: a and b before, c and e now, with d
    // in between.
    EXPECT_EQ(pages->FirstControl(), c);
    EXPECT_EQ(pages->LastControl(), e);
    people.data->Cancel();
    // Cancelling returns the dataset to browsing, which disables the page that is now in front.
    EXPECT_FALSE(c->isEnabled());
}

} // namespace
} // namespace tarvix
