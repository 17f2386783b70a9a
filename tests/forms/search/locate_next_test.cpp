// Searching forward and backward from the current record with one wrap-around.
#include <gtest/gtest.h>

#include "framework/util/locate_next.h"
#include "platform/data/memorydata.h"

namespace tarvix {
namespace {

// Runs LocateNext and LocatePrior over a four-row table in memory and checks the return value, the
// record the cursor stops on and, where it matters, whether the search went round the end. The
// cursor carries over from one call to the next inside a test, so the order of the calls is part
// of each case. SetUp fills a fresh table for every test.
class LocateNextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.FieldDefs().Add("CODIGO", ftInteger);
        t.FieldDefs().Add("NOME", ftString, 30);
        t.Open();
        for (auto [c, n] : {std::pair{1, "Banana"}, {2, "Maçã"}, {3, "Abacaxi"}, {4, "Pera"}}) {
            t.Append();
            t.FieldByName("CODIGO")->SetAsInteger(c);
            t.FieldByName("NOME")->SetAsString(QString::fromUtf8(n));
            t.Post();
        }
    }
    int Code() const { return t.FieldByName("CODIGO")->AsInteger(); }
    TOrvMemoryData t;
    const TLocateOptions opts = loCaseInsensitive | loPartialKey;
};

TEST_F(LocateNextTest, ForwardFromTheCurrentRecordWrappingOnce)
{
    // Starts as true so that the first EXPECT_FALSE proves the call clears the flag and does not
    // merely leave it alone.
    bool wrapped = true;
    t.First();
    // All four names contain "a", Banana included, so landing on 2 shows that the search begins
    // after the current record.
    EXPECT_TRUE(LocateNext(&t, "NOME", "a", opts, wrapped));
    EXPECT_EQ(Code(), 2);
    EXPECT_FALSE(wrapped);
    t.Last();
    EXPECT_TRUE(LocateNext(&t, "NOME", "BAN", opts, wrapped));
    EXPECT_EQ(Code(), 1);
    EXPECT_TRUE(wrapped);
    // The only match is the current record: found after going round, still on it.
    EXPECT_TRUE(LocateNext(&t, "NOME", "banana", opts, wrapped));
    EXPECT_EQ(Code(), 1);
    EXPECT_TRUE(wrapped);
}

TEST_F(LocateNextTest, BackwardAndSeveralFields)
{
    bool wrapped = false;
    t.First();
    EXPECT_TRUE(LocatePrior(&t, "NOME", "a", opts, wrapped));
    EXPECT_EQ(Code(), 4);
    EXPECT_TRUE(wrapped);
    EXPECT_TRUE(LocatePrior(&t, "CODIGO;NOME", QVariantList{"2", "MA"}, opts, wrapped));
    EXPECT_EQ(Code(), 2);
    EXPECT_FALSE(LocateNext(&t, "CODIGO;NOME", QVariantList{"3", "MA"}, opts, wrapped));
    EXPECT_EQ(Code(), 2); // back where it started
    // No row has code 9, yet Pera is found: with the trailing true, a match in one of the fields
    // is enough.
    EXPECT_TRUE(LocateNext(&t, "CODIGO;NOME", QVariantList{"9", "PERA"}, opts, wrapped, true));
    EXPECT_EQ(Code(), 4);
}

TEST_F(LocateNextTest, NothingFoundStaysOnTheStartingRecord)
{
    bool wrapped = false;
    t.First();
    t.Next();
    EXPECT_FALSE(LocateNext(&t, "NOME", "kiwi", opts, wrapped));
    EXPECT_EQ(Code(), 2);
    // Without partial key the whole text must match.
    EXPECT_FALSE(LocateNext(&t, "NOME", "PER", loCaseInsensitive, wrapped));
    EXPECT_TRUE(LocateNext(&t, "NOME", "PERA", loCaseInsensitive, wrapped));
}

} // namespace
} // namespace tarvix
