/*
 * Drives the in-memory data set through locating, filtering, bookmarks and sorting. Each test
 * fills its own table with FillClients, five records whose IDs run from 1 to 5 in storage order,
 * and judges the outcome mostly by those IDs: Ids(t) gives the visible records in their order, the
 * ID field tells where the cursor is. Searching, posting and sorting work on the same cursor and
 * the same visible set, so the checks look at where the cursor ends up as well as at what was
 * found.
 */
#include <gtest/gtest.h>

#include "tests/platform/data/data_fixture.h"

using namespace tarvix;
using namespace tarvix::testing;

TEST(Locate, ExactCaseInsensitivePartialAndSeveralFields)
{
    TOrvMemoryData t;
    FillClients(t);
    // expectedId 0 marks a search that must miss, as no record has that ID. The MERC case expects
    // 2 and not 4: without case both names match, and the first record in order wins.
    struct Case { const char *fields; QVariant values; TLocateOptions options; int expectedId; } cases[] = {
        {"NOME", "Mercado Central", 0, 4},
        {"NOME", "mercado central", 0, 0},
        {"NOME", "mercado central", loCaseInsensitive, 4},
        {"NOME", "Mercado", 0, 0},
        {"NOME", "Mercado", loPartialKey, 4},
        {"NOME", "mercado", loPartialKey, 2},
        {"NOME", "MERC", loPartialKey | loCaseInsensitive, 2},
        {"ID", 3, 0, 3},
        {"ID", "3", 0, 3},                               // the key takes the field's type
        {"ID", "abc", 0, 0},                             // no value of the field could match
        {"VALOR", QVariant::fromValue(Currency::FromScaled(2550, 2)), 0, 2},
        {"VALOR", 25.5, 0, 2},
        {"DATA", QDate(2024, 3, 5), 0, 4},
        {"DATA", QVariant(), 0, 5},                      // null finds null
        {"ID;NOME", QVariantList{4, "Mercado Central"}, 0, 4},
        {"ID;NOME", QVariantList{2, "Mercado Central"}, 0, 0},
    };
    for (const Case &c : cases) {
        // Starting from the first record makes a miss visible: the cursor must still be on ID 1
        // afterwards.
        t.First();
        const bool found = t.Locate(QString::fromLatin1(c.fields), c.values, c.options);
        EXPECT_EQ(found, c.expectedId != 0) << c.fields << " " << qPrintable(c.values.toString());
        EXPECT_EQ(t.FieldByName("ID")->AsInteger(), found ? c.expectedId : 1) << "a miss does not move";
    }
    // Two fields need a list of values, so a single value is an error and not a miss; an unknown
    // field is an error too.
    EXPECT_THROW(t.Locate("ID;NOME", 1), EDatabaseError);
    EXPECT_THROW(t.Locate("NADA", 1), EDatabaseError);

    // One result field gives its plain value, several give a list in the order asked for, and no
    // match gives an invalid variant.
    EXPECT_EQ(t.Lookup("ID", 4, "NOME").toString(), "Mercado Central");
    EXPECT_EQ(t.Lookup("ID", 4, "NOME;DATA").toList().at(1).toDate(), QDate(2024, 3, 5));
    EXPECT_FALSE(t.Lookup("ID", 99, "NOME").isValid());
    EXPECT_EQ(t.RecNo(), 1) << "Lookup does not move";
}

TEST(Locate, PostsAPendingEditBeforeSearching)
{
    TOrvMemoryData t;
    FillClients(t);
    t.Edit();
    t.FieldByName("NOME")->SetAsString("Renomeado");
    // The new name can be found only once the edit is posted; the search does that itself.
    EXPECT_TRUE(t.Locate("NOME", "Renomeado"));
    EXPECT_EQ(t.State(), dsBrowse);
}

TEST(Filters, FilterTextExpressions)
{
    TOrvMemoryData t;
    FillClients(t);
    // An asterisk at the end of a text matches whatever follows, unless foNoPartialCompare is set:
    // then no name equals the text and the result is empty.
    struct Case { const char *filter; TFilterOptions options; QList<int> ids; } cases[] = {
        {"ID = 3", 0, {3}},
        {"ID <> 3", 0, {1, 2, 4, 5}},
        {"ID >= 4", 0, {4, 5}},
        {"ID < 2 OR ID > 4", 0, {1, 5}},
        {"NOME = 'Mercado*'", 0, {4}},
        {"NOME = 'mercado*'", foCaseInsensitive, {2, 4}},
        {"NOME = 'Mercado*'", foNoPartialCompare, {}},
        {"NOME <> 'Mercado*'", 0, {1, 2, 3, 5}},
        {"DATA IS NULL", 0, {5}},
        {"DATA IS NOT NULL AND VALOR > 0", 0, {1, 2, 4}},
        {"DATA >= '01/01/2024' AND NOT (ID = 2)", 0, {1, 4}},
        {"(ID = 1 OR ID = 2) AND VALOR < 100", 0, {2}},
        {"VALOR = 25.5", 0, {2}},
        {"[NOME] = 'Padaria Sol'", 0, {1}},
        {"NOME = 'O''Brien'", 0, {}},
    };
    for (const Case &c : cases) {
        t.SetFilterOptions(c.options);
        t.SetFilter(QString::fromUtf8(c.filter));
        t.SetFiltered(true);
        EXPECT_EQ(Ids(t), c.ids) << c.filter;
        EXPECT_EQ(t.RecordCount(), c.ids.size()) << c.filter;
        t.SetFiltered(false);
    }
    // The last filter text is still set here; with filtering off it hides nothing.
    EXPECT_EQ(t.RecordCount(), 5);

    // Syntax is checked when the text is set. Field names and value types are checked when the
    // filter is turned on, so the two texts after this loop pass SetFilter and fail in
    // SetFiltered.
    for (const char *bad : {"ID =", "ID = 'x", "(ID = 1", "ID 3", "ID = 1 AND", "ID @ 1"})
        EXPECT_THROW(t.SetFilter(QString::fromLatin1(bad)), EDatabaseError) << bad;
    t.SetFilter("NADA = 1");
    EXPECT_THROW(t.SetFiltered(true), EDatabaseError);
    t.SetFilter("ID = 'abc'");
    EXPECT_THROW(t.SetFiltered(true), EDatabaseError);
}

TEST(Filters, OnFilterRecordAndEditsThatLeaveTheFilter)
{
    TOrvMemoryData t;
    FillClients(t);
    t.OnFilterRecord = [](TDataSet *ds, bool &accept) {
        accept = ds->FieldByName("VALOR")->AsCurrency() > Currency(0);
    };
    t.SetFiltered(true);
    EXPECT_EQ(Ids(t), QList<int>({1, 2, 4}));
    t.Locate("ID", 2);
    t.Edit();
    // 0 is not greater than 0, so posting takes the current record out of view.
    t.FieldByName("VALOR")->SetAsInteger(0);
    t.Post();
    EXPECT_EQ(Ids(t), QList<int>({1, 4}));
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 4) << "the cursor moves to the next visible record";
    EXPECT_FALSE(t.Locate("ID", 3)) << "Locate searches only visible records";
    t.Append();
    t.FieldByName("ID")->SetAsInteger(6);
    t.FieldByName("VALOR")->SetAsInteger(10);
    t.Post();
    EXPECT_EQ(Ids(t), QList<int>({1, 4, 6}));
    // RowValue counts visible rows from 0: with 1, 4 and 6 in view, row 2 is ID 6.
    EXPECT_EQ(t.RowValue(2, t.FieldByName("ID")->Index()).toInt(), 6);
}

TEST(Bookmarks, SurviveInsertsDeletesAndSorting)
{
    TOrvMemoryData t;
    FillClients(t);
    t.Locate("ID", 4);
    const TBookmark four = t.GetBookmark();
    t.First();
    const TBookmark one = t.GetBookmark();
    // The insertion, the deletion and the sort rearrange the rows, so a bookmark that merely held
    // a row number would land on another record.
    t.Insert();
    t.FieldByName("ID")->SetAsInteger(0);
    t.Post();
    t.Locate("ID", 2);
    t.Delete();
    t.SortOnFields("NOME");
    t.GotoBookmark(four);
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 4);
    EXPECT_TRUE(t.BookmarkValid(one));
    t.GotoBookmark(one);
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 1);
    t.Delete();
    EXPECT_FALSE(t.BookmarkValid(one));
    EXPECT_THROW(t.GotoBookmark(one), EDatabaseError);
    EXPECT_FALSE(t.BookmarkValid(0));

    // The bookmark of an empty data set goes back to no row: the walk over it and back is no
    // error.
    t.EmptyTable();
    const TBookmark none = t.GetBookmark();
    for (t.First(); !t.Eof(); t.Next())
        ADD_FAILURE() << "a row in an empty table";
    EXPECT_NO_THROW(t.GotoBookmark(none));
    EXPECT_TRUE(t.IsEmpty() && t.Eof() && t.Bof());
}

TEST(MemoryData, SortsIgnoringCaseAndAccents)
{
    TOrvMemoryData t;
    FillClients(t);
    t.Locate("ID", 2);
    t.SortOnFields("NOME");
    EXPECT_EQ(Ids(t), QList<int>({3, 2, 4, 5, 1})); // Álvaro sorts with the A's
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 2) << "the current record stays current";
    // Case-sensitive order moves the lower-case name of record 2 to the end, while Álvaro stays in
    // front: the flag governs case, not accents.
    t.SortOnFields("NOME", false);
    EXPECT_EQ(Ids(t), QList<int>({3, 4, 5, 1, 2})) << "case-sensitive: capitals first";
    // The third argument reverses the order: 3, 2, 4, 5, 1 becomes 1, 5, 4, 2, 3.
    t.SortOnFields("NOME", true, true);
    EXPECT_EQ(Ids(t), QList<int>({1, 5, 4, 2, 3}));
    t.SortOnFields("DATA;ID");
    EXPECT_EQ(Ids(t), QList<int>({5, 3, 1, 2, 4})) << "nulls first, then by date";
}
