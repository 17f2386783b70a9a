/*
 * Checks the order in which a data set tells its events and its links about changes, and how its
 * cursor and states behave. The Bound tests connect a memory table, a data source and a recording
 * link, and compare the shared journal after each call, clearing it between steps so that each
 * list holds one operation. The DataSetCursor tests use a table with no links and look at Bof,
 * Eof, deletion, implicit posts and refused calls.
 */
#include <gtest/gtest.h>

#include "tests/platform/data/data_fixture.h"

using namespace tarvix;
using namespace tarvix::testing;

namespace {

struct Bound : ::testing::Test {
    TOrvMemoryData table;
    TDataSource source;
    QStringList journal;
    // Takes the address of the journal, which is declared first so that it exists before the link
    // and is destroyed after it.
    RecordingLink link{&journal};

    void SetUp() override
    {
        FillClients(table);
        source.SetDataSet(&table);
        link.SetDataSource(&source);
        RecordEvents(table, &journal);
        // Drops the notices caused by linking, so each test starts with an empty journal on client
        // 1.
        journal.clear();
    }
};

} // namespace

TEST_F(Bound, PostNotifiesInTheClassicOrder)
{
    table.Edit();
    // The links hear of the new state first, then that the whole record may look different, and
    // only then does AfterEdit run.
    EXPECT_EQ(journal, QStringList({"BeforeEdit", "EditingChanged:1", "RecordChanged:-", "AfterEdit"}));
    journal.clear();
    table.FieldByName("NOME")->SetAsString("Novo");
    EXPECT_EQ(journal, QStringList({"RecordChanged:NOME"}));
    journal.clear();
    table.Post();
    // UpdateData comes first so that controls can hand over pending text before BeforePost sees
    // the record.
    EXPECT_EQ(journal, QStringList({"UpdateData", "CheckBrowseMode", "BeforePost", "EditingChanged:0",
                                    "DataSetChanged", "AfterPost"}));
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.FieldByName("NOME")->AsString(), "Novo");
}

TEST_F(Bound, CancelRestoresTheRecordInTheClassicOrder)
{
    table.Edit();
    table.FieldByName("NOME")->SetAsString("Descartado");
    journal.clear();
    table.Cancel();
    // There's no UpdateData here: text still pending in a control isn't collected for an edit that
    // is being dropped.
    EXPECT_EQ(journal, QStringList({"CheckBrowseMode", "BeforeCancel", "EditingChanged:0", "DataSetChanged",
                                    "AfterCancel"}));
    EXPECT_EQ(table.FieldByName("NOME")->AsString(), "Padaria Sol");

    // Cancelling an insert goes back to the record that was current.
    table.Next();
    table.Insert();
    // The new record takes index 1, the place of ID 2, and is counted as a sixth visible row until
    // Cancel removes it.
    EXPECT_EQ(table.CurrentRow(), 1);
    EXPECT_EQ(table.VisibleRowCount(), 6);
    table.Cancel();
    EXPECT_EQ(table.FieldByName("ID")->AsInteger(), 2);
    EXPECT_EQ(table.RecordCount(), 5);
}

TEST_F(Bound, InsertPlacesTheRecordBeforeTheCurrentOneAndAppendAtTheEnd)
{
    table.Next(); // ID 2
    table.Insert();
    table.FieldByName("ID")->SetAsInteger(10);
    table.Post();
    // The inserted record becomes number 2 and pushes ID 2 to number 3.
    EXPECT_EQ(table.RecNo(), 2);
    table.Append();
    table.FieldByName("ID")->SetAsInteger(11);
    table.Post();
    EXPECT_EQ(Ids(table), QList<int>({1, 10, 2, 3, 4, 5, 11}));
    // Ids walked the whole table, so this also shows that it returned to the appended record.
    EXPECT_EQ(table.FieldByName("ID")->AsInteger(), 11);
}

TEST_F(Bound, AbortInABeforeEventStopsSilentlyAndKeepsTheState)
{
    // Replaces the journal's handler. The abort reaches the caller as EAbort, with the edit, its
    // text and the modified flag untouched.
    table.BeforePost = [](TDataSet *) { Abort(); };
    table.Edit();
    table.FieldByName("NOME")->SetAsString("Pendente");
    EXPECT_THROW(table.Post(), EAbort);
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_EQ(table.FieldByName("NOME")->AsString(), "Pendente");
    EXPECT_TRUE(table.Modified());

    table.BeforePost = nullptr;
    // With the handler gone, the same pending edit posts without being typed again.
    table.Post();
    EXPECT_EQ(table.FieldByName("NOME")->AsString(), "Pendente");

    table.BeforeDelete = [](TDataSet *) { Abort(); };
    EXPECT_THROW(table.Delete(), EAbort);
    EXPECT_EQ(table.RecordCount(), 5);

    table.BeforeInsert = [](TDataSet *) { Abort(); };
    EXPECT_THROW(table.Append(), EAbort);
    EXPECT_EQ(table.State(), dsBrowse);

    table.BeforeScroll = [](TDataSet *) { Abort(); };
    EXPECT_THROW(table.Next(), EAbort);
    // The event runs before the cursor moves, so the abort leaves it on the first record.
    EXPECT_EQ(table.RecNo(), 1);
}

TEST_F(Bound, DisableControlsHoldsNotificationsUntilEnableControls)
{
    table.DisableControls();
    // The calls nest: two disables need two enables, and the first EnableControls below sends
    // nothing.
    table.DisableControls();
    EXPECT_TRUE(table.ControlsDisabled());
    table.Next();
    table.Edit();
    table.FieldByName("NOME")->SetAsString("X");
    table.Post();
    table.Last();
    table.EnableControls();
    // Dataset events still run; the link heard nothing yet.
    EXPECT_FALSE(journal.filter("Changed").size() + journal.filter("Scrolled").size());
    journal.clear();
    table.EnableControls();
    EXPECT_FALSE(table.ControlsDisabled());
    // The moves, the edit and the post are summed up in a single notice.
    EXPECT_EQ(journal, QStringList({"DataSetChanged"}));

    // Nothing happened: nothing is sent.
    journal.clear();
    table.DisableControls();
    table.EnableControls();
    EXPECT_TRUE(journal.isEmpty());

    // A close while disabled is a layout change; the link learns the new state.
    table.DisableControls();
    table.Close();
    table.Open();
    table.EnableControls();
    // The table is open again by the time notices resume, so the link gets a layout change and no
    // ActiveChanged pair.
    EXPECT_EQ(journal, QStringList({"LayoutChanged"}));
    EXPECT_TRUE(link.Active());

    table.DisableControls();
    table.Close();
    journal.clear();
    table.EnableControls();
    // Here the table stays closed, so the link has to learn that it's inactive.
    EXPECT_EQ(journal, QStringList({"ActiveChanged:0"}));
}

TEST_F(Bound, ScrollingReportsDistanceAndFiresScrollEvents)
{
    table.Next();
    EXPECT_EQ(journal, QStringList({"CheckBrowseMode", "BeforeScroll", "DataSetScrolled:1", "AfterScroll"}));
    journal.clear();
    table.MoveBy(10);
    // Only three records follow record 2, so the distance reported is the 3 actually moved and not
    // the 10 asked for.
    EXPECT_EQ(journal, QStringList({"CheckBrowseMode", "BeforeScroll", "DataSetScrolled:3", "AfterScroll"}));
    // ActiveRecord counts from zero, so 4 is the fifth record.
    EXPECT_EQ(link.ActiveRecord(), 4);
    EXPECT_EQ(link.RecordCount(), 5);
}

TEST_F(Bound, DataSourceEventsAndAutoEdit)
{
    QStringList seen;
    source.OnDataChange = [&](TDataSource *, TField *f) { seen << (f ? f->FieldName() : QStringLiteral("*")); };
    source.OnStateChange = [&](TDataSource *s) { seen << QStringLiteral("state %1").arg(int(s->State())); };
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(table.State(), dsEdit);
    table.FieldByName("ID")->SetAsInteger(7);
    table.Cancel();
    // State 2 is dsEdit and state 1 is dsBrowse. A star stands for a null field, meaning the whole
    // record, and follows each state change; setting the ID reports that field alone.
    EXPECT_EQ(seen, QStringList({"state 2", "*", "ID", "state 1", "*"}));

    source.SetAutoEdit(false);
    // With AutoEdit off, the link may not start an edit itself, so it returns false and the table
    // stays in browse.
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(table.State(), dsBrowse);

    link.SetReadOnly(true);
    EXPECT_FALSE(link.Edit());
}

TEST_F(Bound, UpdateDataWritesPendingEditWithoutEchoingIt)
{
    link.onUpdateData = [&] { table.FieldByName("NOME")->SetAsString("Digitado"); };
    table.Edit();
    journal.clear();
    table.Post();
    // The field is set while UpdateData runs, so the change isn't sent back to the link that is
    // just supplying it.
    EXPECT_FALSE(journal.contains("RecordChanged:NOME")) << qPrintable(journal.join(","));
    EXPECT_EQ(table.FieldByName("NOME")->AsString(), "Digitado");
}

TEST_F(Bound, OpenAndCloseReachTheLinks)
{
    table.Close();
    EXPECT_EQ(journal, QStringList({"ActiveChanged:0"}));
    EXPECT_FALSE(link.Active());
    journal.clear();
    table.Open();
    EXPECT_EQ(journal, QStringList({"ActiveChanged:1"}));

    // A destroyed data source leaves its links inactive, not dangling.
    {
        TDataSource temp;
        RecordingLink other(&journal);
        temp.SetDataSet(&table);
        other.SetDataSource(&temp);
        EXPECT_TRUE(other.Active());
    }
    // On the heap so that it can be destroyed while the source and link are still attached. The
    // source must then drop its pointer and the link turn inactive.
    auto *doomed = new TOrvMemoryData;
    FillClients(*doomed);
    TDataSource s2;
    s2.SetDataSet(doomed);
    RecordingLink l2(&journal);
    l2.SetDataSource(&s2);
    delete doomed;
    EXPECT_FALSE(l2.Active());
    EXPECT_EQ(s2.DataSet(), nullptr);
}

TEST(DataSetCursor, BofAndEofFollowTheCursor)
{
    TOrvMemoryData t;
    FillClients(t);
    EXPECT_TRUE(t.Bof());
    EXPECT_FALSE(t.Eof());
    t.Next();
    EXPECT_FALSE(t.Bof());
    t.Last();
    // Last sets Eof at once, although record 5 is still current.
    EXPECT_TRUE(t.Eof());
    EXPECT_FALSE(t.Bof());
    EXPECT_EQ(t.RecNo(), 5);
    t.Prior();
    EXPECT_FALSE(t.Eof());
    // Arriving on the last record by Next doesn't set Eof; only the attempt to go past it does.
    // The counting loop below relies on this to visit record 5.
    t.Next();
    EXPECT_FALSE(t.Eof()) << "on the last record, not past it";
    t.Next();
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.RecNo(), 5);
    t.First();
    EXPECT_TRUE(t.Bof());
    // On the first record Prior has nowhere to go: Bof stays set and the number remains 1.
    t.Prior();
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.RecNo(), 1);

    int seen = 0;
    for (t.First(); !t.Eof(); t.Next())
        ++seen;
    EXPECT_EQ(seen, 5);

    t.Close();
    t.Open();
    EXPECT_TRUE(t.Bof());
    EXPECT_TRUE(t.Eof());
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.RecordCount(), 0) << "closing empties the table";
}

TEST(DataSetCursor, DeleteWhileWalkingVisitsEveryRecord)
{
    TOrvMemoryData t;
    FillClients(t);
    t.First();
    while (!t.Eof()) {
        // A delete makes the following record current, so calling Next as well would skip one:
        // after 1 is deleted, 2 is already current.
        if (t.FieldByName("ID")->AsInteger() % 2 == 1)
            t.Delete();
        else
            t.Next();
    }
    EXPECT_EQ(Ids(t), QList<int>({2, 4}));
    t.Last();
    t.Delete();
    // Deleting the last record, 4, falls back to the one before it.
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 2);
    t.Delete();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.Bof() && t.Eof());
    EXPECT_THROW(t.Delete(), EDatabaseError);
}

TEST(DataSetCursor, EditOfAnEmptySetInsertsAndCheckBrowseModeDecides)
{
    TOrvMemoryData t;
    t.FieldDefs().Add("ID", ftInteger);
    t.Open();
    t.Edit();
    // With no record to edit, Edit starts an insert instead.
    EXPECT_EQ(t.State(), dsInsert);
    t.CheckBrowseMode(); // nothing typed: cancelled
    EXPECT_TRUE(t.IsEmpty());
    t.Append();
    t.FieldByName("ID")->SetAsInteger(1);
    t.Append(); // posts the modified record first
    t.FieldByName("ID")->SetAsInteger(2);
    t.Next();   // scrolling posts too
    // Record 1 was posted by the second Append and record 2 by Next, with no call of Post.
    EXPECT_EQ(Ids(t), QList<int>({1, 2}));
}

TEST(DataSetCursor, ClosedAndReadOnlySetsRefuseWork)
{
    TOrvMemoryData t;
    t.FieldDefs().Add("ID", ftInteger);
    EXPECT_THROW(t.Next(), EDatabaseError);
    EXPECT_THROW(t.Append(), EDatabaseError);
    t.Open();
    // Set on an open table, this makes Append throw before the state leaves browse.
    t.SetReadOnly(true);
    EXPECT_THROW(t.Append(), EDatabaseError);
    EXPECT_EQ(t.State(), dsBrowse);
}
