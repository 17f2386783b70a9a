// Large-page blocks: aligned, writable end to end, and a list that grows through them (as a
// long read's record list does) keeps its elements.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/data/large_pages.h"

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
