#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/low_memory.h"

namespace {

bool Below4GiB(const void* p, size_t size) { return reinterpret_cast<uintptr_t>(p) + size - 1 <= 0xFFFFFFFFu; }

TEST(LowMemory, BlocksOfEverySizeLieBelow4GiBAlignedAndWritable) {
    const size_t sizes[] = {0, 1, 15, 16, 17, 100, 4096, 65535, 131072, 131073, 300000, 5u << 20};
    std::vector<void*> blocks;
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        void* p = LowAlloc(size);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Below4GiB(p, size ? size : 1));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_TRUE(IsLowBlock(p));
        std::memset(p, 0xA5, size);
        for (void* other : blocks) EXPECT_NE(other, p);
        blocks.push_back(p);
    }
    for (void* p : blocks) LowFree(p);
    for (void* p : blocks) EXPECT_FALSE(IsLowBlock(p));
}

TEST(LowMemory, CallocZeroesAndRefusesOverflow) {
    auto* p = static_cast<uint8_t*>(LowAlloc(256));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xFF, 256);
    LowFree(p);
    // The freed block of the same size is handed out again: it must come back zeroed.
    auto* z = static_cast<uint8_t*>(LowCalloc(64, 4));
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(z[i], 0) << i;
    LowFree(z);
    EXPECT_EQ(LowCalloc(SIZE_MAX / 2, 4), nullptr);
    EXPECT_EQ(LowAlloc(SIZE_MAX), nullptr);
}

TEST(LowMemory, ReallocKeepsTheSmallerOfTheTwoSizes) {
    auto* p = static_cast<uint8_t*>(LowAlloc(40));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 40; ++i) p[i] = static_cast<uint8_t>(i + 1);
    auto* grown = static_cast<uint8_t*>(LowRealloc(p, 400000));
    ASSERT_NE(grown, nullptr);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(grown[i], i + 1);
    EXPECT_FALSE(IsLowBlock(p));
    auto* shrunk = static_cast<uint8_t*>(LowRealloc(grown, 10));
    ASSERT_NE(shrunk, nullptr);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(shrunk[i], i + 1);
    LowFree(shrunk);
    // Null reallocates as a fresh allocation; a block the allocator never gave is refused.
    void* fresh = LowRealloc(nullptr, 8);
    EXPECT_TRUE(IsLowBlock(fresh));
    LowFree(fresh);
    int outside = 0;
    EXPECT_EQ(LowRealloc(&outside, 8), nullptr);
    LowFree(&outside);  // ignored
}

TEST(LowMemory, PagesArePageAlignedZeroedAndLow) {
    const size_t size = 3 * 4096 + 17;
    auto* p = static_cast<uint8_t*>(LowAllocPages(size));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u);
    EXPECT_TRUE(Below4GiB(p, size));
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << i;
    p[size - 1] = 1;
    LowFreePages(p, size);
}

TEST(LowMemory, ContainersAndObjectsOverTheAllocator) {
    LowBytes bytes(100000, 7);
    EXPECT_TRUE(Below4GiB(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes[99999], 7);
    struct Pair {
        int32_t a, b;
        Pair(int32_t x, int32_t y) : a(x), b(y) {}
    };
    Pair* pair = LowNew<Pair>(3, 4);
    EXPECT_TRUE(IsLowBlock(pair));
    EXPECT_EQ(pair->a + pair->b, 7);
    LowDelete(pair);
    EXPECT_FALSE(IsLowBlock(pair));
}

TEST(LowMemory, ThreadsAllocateAndFreeAtTheSameTime) {
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            std::vector<uint8_t*> held;
            for (int i = 0; i < 2000; ++i) {
                const size_t size = 1 + static_cast<size_t>((i * 37 + t * 11) % 3000);
                auto* p = static_cast<uint8_t*>(LowAlloc(size));
                if (!p) {
                    ++failures[t];
                    continue;
                }
                std::memset(p, t, size);
                if (p[0] != t || p[size - 1] != t) ++failures[t];
                held.push_back(p);
                if (held.size() > 50) {
                    LowFree(held.front());
                    held.erase(held.begin());
                }
            }
            for (uint8_t* p : held) LowFree(p);
        });
    }
    for (auto& th : threads) th.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(LowMemoryDeathTest, ReadingPastABlockIsCaughtByTheAddressSanitizer) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* p = static_cast<volatile uint8_t*>(LowAlloc(20));
            (void)p[20];
        },
        "AddressSanitizer");
    EXPECT_DEATH(
        {
            auto* p = static_cast<volatile uint8_t*>(LowAlloc(20));
            LowFree(const_cast<uint8_t*>(p));
            (void)p[0];
        },
        "AddressSanitizer");
}
#endif

}  // namespace
