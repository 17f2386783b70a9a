/*
 * Drives the base data set through its public calls and checks what reaches the source behind it.
 * Most tests fill a FakeCursor before Open, because opening already fetches a row, and then
 * compare its counters and its list of writes with the calls made. The MasterDetail tests link two
 * memory tables through a TDataSource instead: each move or key change in the master opens the
 * detail again with a new ID parameter, and openedWith keeps the order of those openings.
 */
#include <gtest/gtest.h>

#include "tests/platform/data/data_fixture.h"

using namespace tarvix;
using namespace tarvix::testing;

TEST(Backend, FetchesOnDemandAndAllForLastAndRecordCount)
{
    FakeCursor c;
    FillCursor(c, 50);
    c.Open();
    // Opening reads just the row it has to stand on, so the count is 1 and not 50.
    EXPECT_EQ(c.fetched, 1);
    EXPECT_EQ(c.FieldByName("NOME")->AsString(), "R1");
    c.MoveBy(9);
    EXPECT_EQ(c.fetched, 10);
    // EnsureRows buffers rows up to the number asked and returns how many there are. With 30 of
    // the 50 still unread, the set can't yet call itself fully fetched.
    EXPECT_EQ(c.EnsureRows(20), 20);
    EXPECT_FALSE(c.AllRowsFetched());
    // Both indexes start at zero: row 19 is the twentieth record and column 1 is NOME.
    EXPECT_EQ(c.DisplayTextAt(19, 1), "R20");
    EXPECT_EQ(c.RecNo(), 10) << "grids read rows without moving";
    // The source tells its end only by a fetch that returns false, so Last has to read every
    // remaining row.
    c.Last();
    EXPECT_EQ(c.fetched, 50);
    EXPECT_EQ(c.RecordCount(), 50);
    EXPECT_TRUE(c.AllRowsFetched());

    FakeCursor empty;
    empty.Open();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.Bof() && empty.Eof());
}

TEST(Backend, PersistentFieldsKeepTheirOrderAndBindByName)
{
    FakeCursor c;
    FillCursor(c, 2);
    // Created in the opposite order to the source's columns, so binding by position would put the
    // ID into NOME.
    auto *nome = new TStringField(&c);
    nome->SetFieldName("NOME");
    nome->SetDataSet(&c);
    auto *id = new TIntegerField(&c);
    // The column is called ID, so this binds only if names are matched without regard to case.
    id->SetFieldName("id");
    id->SetDataSet(&c);
    c.Open();
    ASSERT_EQ(c.FieldCount(), 2);
    EXPECT_EQ(c.Fields().at(0), nome);
    EXPECT_EQ(c.Fields().at(1)->AsInteger(), 1);
    EXPECT_EQ(nome->AsString(), "R1");
    EXPECT_EQ(nome->Size(), 30) << "size comes from the column";
    c.Close();

    // A persistent field with no column refuses to open, and nothing stays half-open.
    auto *ghost = new TStringField(&c);
    ghost->SetFieldName("SUMIU");
    ghost->SetDataSet(&c);
    EXPECT_THROW(c.Open(), EDatabaseError);
    EXPECT_FALSE(c.Active());
    // Deleting the field also takes it out of the data set, which is why the next Open succeeds.
    delete ghost;
    c.Open();
    EXPECT_TRUE(c.Active());
}

TEST(Backend, DefaultFieldsSurviveReopening)
{
    FakeCursor c;
    FillCursor(c, 3);
    c.Open();
    TField *nome = c.FieldByName("NOME");
    nome->SetDisplayLabel("Nome");
    c.Close();
    // FakeCursor clears and rebuilds its field definitions at each open, yet the field object and
    // its label must stay the same.
    c.Open();
    EXPECT_EQ(c.FieldByName("NOME"), nome);
    EXPECT_EQ(nome->DisplayLabel(), "Nome");
    EXPECT_EQ(nome->DisplayLabel(), nome->DisplayName());
    EXPECT_EQ(c.FieldByName("ID")->DisplayLabel(), "ID");

    // Put in another order (as a window lays its columns out), they still survive a reopen:
    // the controls bound to them keep them.
    TField *id = c.FieldByName("ID");
    // NOME now stands before ID while the source still delivers ID first. Reading 1 from the ID
    // field below shows that it's still bound to its own column.
    nome->SetIndex(0);
    c.Close();
    c.Open();
    EXPECT_EQ(c.FieldByName("NOME"), nome);
    EXPECT_EQ(c.FieldByName("ID"), id);
    EXPECT_EQ(c.Fields().value(0), nome);
    c.First();
    EXPECT_EQ(id->AsInteger(), 1);
}

TEST(Backend, PostsAndDeletesReachTheSourceWithOldValues)
{
    FakeCursor c;
    FillCursor(c, 3);
    c.generatedId = 99;
    c.Open();
    c.Edit();
    c.FieldByName("NOME")->SetAsString("Novo");
    c.Post();
    c.Append();
    c.FieldByName("NOME")->SetAsString("Inserido");
    c.Post();
    // InternalPost put 99 into the values it was given by reference, and the data set keeps that
    // as the record's ID.
    EXPECT_EQ(c.FieldByName("ID")->AsInteger(), 99) << "values written back by the source are kept";
    c.First();
    c.Delete();
    // An insert has no old values, hence the dash. The delete names Novo because the first record
    // was already changed by the earlier post.
    EXPECT_EQ(c.writes, QStringList({"update Novo (antes R1)", "insert Inserido (antes -)", "delete Novo"}));
}

TEST(Backend, AFailedPostKeepsTheEditAndErrorEventsDecide)
{
    FakeCursor c;
    FillCursor(c, 2);
    c.Open();
    c.failPost = true;
    c.Edit();
    c.FieldByName("NOME")->SetAsString("Tentativa");
    EXPECT_THROW(c.Post(), EDatabaseError);
    // The failed post leaves the set in edit with the typed text, so the same Post can be tried
    // again.
    EXPECT_EQ(c.State(), dsEdit);
    EXPECT_EQ(c.FieldByName("NOME")->AsString(), "Tentativa");

    int calls = 0;
    c.OnPostError = [&](TDataSet *, const Exception &e, TDataAction &action) {
        EXPECT_EQ(e.Message(), "violação de chave");
        // The first call clears the failure and asks for a retry, so the second attempt succeeds
        // within the same Post and the handler isn't called again.
        if (++calls == 1) {
            c.failPost = false;
            action = daRetry;
        }
    };
    c.Post();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(c.State(), dsBrowse);
    EXPECT_EQ(c.FieldByName("NOME")->AsString(), "Tentativa");

    c.failPost = true;
    // With daAbort the caller gets EAbort in place of the database error, and the edit stays open.
    c.OnPostError = [](TDataSet *, const Exception &, TDataAction &action) { action = daAbort; };
    c.Edit();
    c.FieldByName("NOME")->SetAsString("Outra");
    EXPECT_THROW(c.Post(), EAbort);
    EXPECT_EQ(c.State(), dsEdit);
}

TEST(Backend, OneWayCursorKeepsOneRecord)
{
    FakeCursor c;
    FillCursor(c, 5);
    c.SetUniDirectional(true);
    c.Open();
    QStringList names;
    for (; !c.Eof(); c.Next())
        names << c.FieldByName("NOME")->AsString();
    EXPECT_EQ(names, QStringList({"R1", "R2", "R3", "R4", "R5"}));
    // One record is held at a time, while RecNo goes on counting and stays at 5 after the last
    // Next. Earlier rows are gone, so moving back has to throw.
    EXPECT_EQ(c.VisibleRowCount(), 1);
    EXPECT_EQ(c.RecNo(), 5);
    EXPECT_THROW(c.Prior(), EDatabaseError);
    EXPECT_THROW(c.First(), EDatabaseError);
}

TEST(Backend, RefreshReadsTheSourceAgain)
{
    FakeCursor c;
    FillCursor(c, 3);
    c.Open();
    c.Next();
    c.source[1][1] = QStringLiteral("Mudou");
    c.Refresh();
    // One opening came from Open and one from Refresh, which then returns to record 2.
    EXPECT_EQ(c.opens, 2);
    EXPECT_EQ(c.RecNo(), 2);
    EXPECT_EQ(c.FieldByName("NOME")->AsString(), "Mudou");
}

namespace {
// Detail rows per client, served by the detail's AfterOpen as a query would.
struct MasterDetail : ::testing::Test {
    TOrvMemoryData master, detail;
    TDataSource masterSource;
    // Clients 3 and 5 have no entry, so operator[] in AfterOpen gives them an empty list and their
    // detail has no rows.
    std::map<int, QStringList> orders = {{1, {"NF 10", "NF 11"}}, {2, {"NF 20"}}, {4, {"NF 40"}}};
    QList<QVariant> openedWith;

    void SetUp() override
    {
        FillClients(master);
        masterSource.SetDataSet(&master);
        detail.FieldDefs().Add("ID", ftInteger);
        detail.FieldDefs().Add("NOTA", ftString, 20);
        detail.Params().CreateParam(ftInteger, "ID");
        // Closing a memory table empties it, so every opening has to append the rows of the
        // current parameter again.
        detail.AfterOpen = [this](TDataSet *ds) {
            const TParam &p = ds->ParamByName("ID");
            openedWith << p.Value();
            for (const QString &n : orders[p.AsInteger()]) {
                ds->Append();
                ds->FieldByName("ID")->SetAsInteger(p.AsInteger());
                ds->FieldByName("NOTA")->SetAsString(n);
                ds->Post();
            }
            ds->First();
        };
        // Linked before the first Open, so the parameter already holds the master's ID 1 when
        // AfterOpen runs.
        detail.SetDataSource(&masterSource);
        detail.Open();
    }

    QStringList notes()
    {
        QStringList out;
        for (detail.First(); !detail.Eof(); detail.Next())
            out << detail.FieldByName("NOTA")->AsString();
        return out;
    }
};
} // namespace

TEST_F(MasterDetail, DetailFollowsTheMastersCurrentRecord)
{
    EXPECT_EQ(notes(), QStringList({"NF 10", "NF 11"}));
    master.Next();
    EXPECT_EQ(notes(), QStringList({"NF 20"}));
    master.Next();
    EXPECT_TRUE(detail.IsEmpty());
    master.Locate("ID", 4);
    EXPECT_EQ(notes(), QStringList({"NF 40"}));
    // Detail follows even while the master's controls are disabled (importers walk masters so).
    master.DisableControls();
    master.First();
    EXPECT_EQ(notes(), QStringList({"NF 10", "NF 11"}));
    master.EnableControls();
    // In order: the opening in SetUp, two calls of Next, the Locate to 4 and the First.
    // EnableControls adds no further opening.
    EXPECT_EQ(openedWith, QList<QVariant>({1, 2, 3, 4, 1}));

    // Editing the master's key re-opens; other fields do not.
    master.Edit();
    master.FieldByName("NOME")->SetAsString("x");
    EXPECT_EQ(openedWith.size(), 5);
    // The detail follows the value before it's posted, and Cancel brings back ID 1 and its rows.
    master.FieldByName("ID")->SetAsInteger(2);
    EXPECT_EQ(notes(), QStringList({"NF 20"}));
    master.Cancel();
    EXPECT_EQ(notes(), QStringList({"NF 10", "NF 11"}));

    master.Close();
    EXPECT_TRUE(detail.IsEmpty());
    EXPECT_FALSE(detail.ParamByName("ID").Value().isValid());
    TDataSource detailSource;
    detailSource.SetDataSet(&detail);
    EXPECT_THROW(master.SetDataSource(&detailSource), EDatabaseError) << "a master cannot follow its own detail";
}
