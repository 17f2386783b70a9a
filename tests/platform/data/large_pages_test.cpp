// Large-page blocks: aligned, writable end to end, and a list that grows through them (as a
// long read's record list does) keeps its elements; a data set gives back what it no longer uses.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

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

#if defined(__linux__) && defined(MADV_POPULATE_WRITE) && !defined(__SANITIZE_ADDRESS__)

namespace {

// Large pages of [start, start + bytes) the process has in memory, in 4 KiB pages.
std::size_t ResidentPages(const void *start, std::size_t bytes)
{
    std::vector<unsigned char> in(bytes / 4096);
    if (mincore(const_cast<void *>(start), bytes, in.data()) != 0)
        return std::size_t(-1);
    std::size_t count = 0;
    for (const unsigned char page : in)
        count += page & 1;
    return count;
}

} // namespace

// The worker faults a fresh run in after its first page, up to 8 MiB of it, without changing a
// byte; a run given back before the worker reaches it stays untouched, whatever is mapped there
// after it.
TEST(LargePagesTest, AFreshRunIsFaultedInAheadOfItsReaderOnlyWhileItIsHeld)
{
    constexpr std::size_t kPage = 4096, kPerLarge = kLargePageBytes / kPage;
    struct Case {
        std::size_t bytes, residentFrom, residentTo;
    };
    for (const Case c : {Case{kLargePageBytes, 0, 0}, Case{3 * kLargePageBytes, 1, 3}, Case{8 * kLargePageBytes, 1, 4}}) {
        auto *run = static_cast<unsigned char *>(AllocateLargePages(c.bytes));
        WaitForBackgroundReleases();
        const std::size_t large = c.bytes / kLargePageBytes;
        for (std::size_t i = 0; i < large; ++i) {
            const bool ahead = i >= c.residentFrom && i < c.residentTo;
            EXPECT_EQ(ResidentPages(run + i * kLargePageBytes, kLargePageBytes), ahead ? kPerLarge : 0u)
                << c.bytes << " bytes, large page " << i;
        }
        for (std::size_t at = 0; at < c.bytes; at += 4099)
            ASSERT_EQ(run[at], 0) << at;
        FreeLargePages(run, c.bytes);
    }

    // The worker held up until the run is gone and its place mapped again.
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();
    RunOnReleasingWorker([started] { started.wait(); });
    const std::size_t bytes = 3 * kLargePageBytes;
    void *run = AllocateLargePages(bytes);
    FreeLargePages(run, bytes);
    void *again = mmap(run, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    go.set_value();
    WaitForBackgroundReleases();
    ASSERT_EQ(again, run) << "the place was taken meanwhile";
    EXPECT_EQ(ResidentPages(again, bytes), 0u);
    munmap(again, bytes);
}

namespace {

std::atomic<bool> workerMayGo{false};
unsigned char *runLeftToTheWorker = nullptr;

// In a process of its own: the releasing worker made first and held, a fresh run's fault-in
// handed to it, then the program's end. The worker is let go once the statics made after it
// are destroyed, and joined by its own; the handler registered first runs last and tells by the
// exit code whether the worker still faulted the run in.
void EndWhileTheWorkerHoldsARunToFaultIn()
{
    std::atexit([] {
        const std::size_t resident = ResidentPages(runLeftToTheWorker + kLargePageBytes, kLargePageBytes);
        std::_Exit(resident == kLargePageBytes / 4096 ? 0 : 1);
    });
    RunOnReleasingWorker([] {
        while (!workerMayGo.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::atexit([] { workerMayGo.store(true); });
    runLeftToTheWorker = static_cast<unsigned char *>(AllocateLargePages(3 * kLargePageBytes));
    std::exit(0);
}

} // namespace

// The program's end joins the releasing worker after the statics made later than it are gone:
// the runs it faults in and forgets are still known to it then.
TEST(LargePagesTest, TheReleasingWorkerStillKnowsTheRunsWhileTheProgramEnds)
{
    // A fresh process, so that the worker is made before anything of the large pages.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EndWhileTheWorkerHoldsARunToFaultIn(), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

#endif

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
