// Large-page blocks: aligned, writable end to end, and a list that grows through them (as a
// long read's record list does) keeps its elements; a data set gives back what it no longer uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/core/background_release.h"
#include "platform/data/dataset.h"
#include "platform/data/fields.h"
#include "platform/data/large_pages.h"
#include "platform/data/record_values.h"

using namespace tarvix;

TEST(LargePagesTest, BlocksAreAlignedWritableAndAListGrowsThroughThem)
{
    for (const std::size_t bytes : {kLargePageBytes, 3 * kLargePageBytes}) {
        void *block = AllocateLargePages(bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargePageBytes, 0u) << bytes;
        std::memset(block, 0xAB, bytes);
        EXPECT_EQ(static_cast<unsigned char *>(block)[bytes - 1], 0xAB);
        FreeLargePages(block, bytes);
    }
    // Past 2 MiB the list's blocks come in large pages; a reserve far ahead and shrinking back
    // keep every element.
    std::vector<std::int64_t, LargePageAllocator<std::int64_t>> list;
    const std::int64_t count = 3 * std::int64_t(kLargePageBytes / sizeof(std::int64_t)) + 5;
    for (std::int64_t i = 0; i < count; ++i) {
        if (i == count / 2)
            list.reserve(list.capacity() * 8);
        list.push_back(i * 7);
    }
    for (std::int64_t i = 0; i < count; i += 4099)
        ASSERT_EQ(list[std::size_t(i)], i * 7);
    list.resize(100);
    list.shrink_to_fit();
    EXPECT_EQ(list.back(), 99 * 7);
}

namespace {

// A data set whose records are cut from its pool, as the database's data sets read them.
class PooledRows : public TDataSet {
public:
    using TDataSet::TDataSet;
    ~PooledRows() override { Close(); }
    int rows = 50;

protected:
    void InternalOpen() override
    {
        FieldDefs().Clear();
        FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        FieldDefs().Add(QStringLiteral("NOME"), ftString, 60);
        next_ = 0;
    }
    bool FetchNewRecord(RecordValues &out, int size) override
    {
        if (next_ >= rows)
            return false;
        out.Reset(std::size_t(size), &NewRecordPool());
        out[0] = next_;
        out[1] = QStringLiteral("Cliente %1").arg(next_);
        ++next_;
        return true;
    }

private:
    int next_ = 0;
};

} // namespace

// A small data set opened and closed many times never moves on to large pages, and a closed
// one gives back the large pages a long read took.
TEST(LargePagesTest, AClosedDataSetGivesItsLargePagesBack)
{
    const std::size_t before = LargePageBytesHeld();
    PooledRows data;
    for (int i = 0; i < 30; ++i) {
        data.Open();
        data.Last();
        ASSERT_EQ(data.RecordCount(), 50);
        EXPECT_EQ(LargePageBytesHeld(), before) << "open " << i + 1;
        data.Close();
    }
    data.rows = 200000;
    data.Open();
    data.Last();
    EXPECT_GT(LargePageBytesHeld(), before);
    EXPECT_EQ(data.FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("Cliente 199999"));
    data.Close();
    // A long read's records are freed on the releasing worker.
    WaitForBackgroundReleases();
    EXPECT_EQ(LargePageBytesHeld(), before);
    data.rows = 50;
    data.Open();
    data.Last();
    EXPECT_EQ(LargePageBytesHeld(), before);
}
