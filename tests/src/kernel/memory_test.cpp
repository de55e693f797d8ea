// The game's memory manager: tags, deferred frees over ten frame sweeps, the
// final flush, refused second frees and reallocation.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/kernel/memory.h"

namespace {

const char kFile[] = "..\\..\\src\\memory_test";

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        SetAllocationFailureAfter(-1);
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
    }
    void TearDown() override {
        SetAllocationFailureAfter(-1);
        SweepDeferredFree(1);
    }
    size_t Held() const { return GameBlocksHeld() - baseHeld_; }

    static uint32_t TagOf(const void* data) {
        uint32_t tag;
        std::memcpy(&tag, static_cast<const uint8_t*>(data) - 4, 4);
        return tag;
    }

    size_t baseHeld_ = 0;
};

TEST_F(MemoryTest, GuardWordsMarkLiveAndFreedBlocks) {
    auto* data = static_cast<uint8_t*>(AllocTagged(32, kFile, 1));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(TagOf(data), 0x12345678u);
    EXPECT_TRUE(IsLiveGameBlock(data - 4));
    EXPECT_EQ(Held(), 1u);

    ASSERT_TRUE(FreeTagged(data, kFile, 2));
    EXPECT_EQ(TagOf(data), 0x89ABCDEFu);
    EXPECT_FALSE(IsLiveGameBlock(data - 4));
    // Queued, not yet released.
    EXPECT_EQ(Held(), 1u);
    EXPECT_EQ(GameBlocksQueued(), 1u);

    // The table itself: slot 0 hands out plain blocks, slot 1 queues them.
    ASSERT_NE(CurrentAllocatorTable, nullptr);
    void* plain = CurrentAllocatorTable->allocate(8, kFile, 3);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(CurrentAllocatorTable->free(plain, kFile, 4), nullptr);
}

// A block freed in frame F keeps its contents (apart from its tag) through the
// next nine sweeps and is released by the tenth.
TEST_F(MemoryTest, FreedBlockStaysReadableForNineSweeps) {
    auto* data = static_cast<uint8_t*>(AllocTagged(64, kFile, 10));
    ASSERT_NE(data, nullptr);
    for (int i = 0; i < 64; ++i) data[i] = static_cast<uint8_t>(i * 3 + 1);
    ASSERT_TRUE(FreeTagged(data, kFile, 11));

    for (int sweep = 1; sweep <= 9; ++sweep) {
        SweepDeferredFree(0);
        ASSERT_EQ(GameBlocksQueued(), 1u) << "after sweep " << sweep;
        for (int i = 0; i < 64; ++i) ASSERT_EQ(data[i], static_cast<uint8_t>(i * 3 + 1)) << "sweep " << sweep;
        ASSERT_EQ(TagOf(data), 0x89ABCDEFu);
    }
    SweepDeferredFree(0);
    EXPECT_EQ(GameBlocksQueued(), 0u);
    EXPECT_EQ(Held(), 0u);
    EXPECT_EQ(DeferredFreeHead(), nullptr);
}

// Frees at different frames: each block is released exactly by the tenth sweep
// after its own free; newer nodes are never released early with older ones.
TEST_F(MemoryTest, EachBlockIsReleasedByTheTenthSweepAfterItsFree) {
    struct Case {
        const char* name;
        std::vector<int> freeBeforeSweep;  // sweeps already run when each block is freed
    };
    const Case cases[] = {
        {"one block", {0}},
        {"same frame", {0, 0, 0}},
        {"older then newer", {0, 3}},
        {"far apart", {0, 9, 15}},
        {"consecutive frames", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t*> blocks;
        for (size_t i = 0; i < c.freeBeforeSweep.size(); ++i) {
            blocks.push_back(static_cast<uint8_t*>(AllocTagged(16, kFile, 20)));
            ASSERT_NE(blocks.back(), nullptr);
        }
        int last = 0;
        for (int f : c.freeBeforeSweep) last = f > last ? f : last;
        int sweeps = 0;
        size_t freedSoFar = 0;
        for (int step = 0; step <= last + 10; ++step) {
            // Free the blocks due before this sweep.
            for (size_t i = 0; i < blocks.size(); ++i) {
                if (c.freeBeforeSweep[i] == sweeps) {
                    ASSERT_TRUE(FreeTagged(blocks[i], kFile, 21));
                    ++freedSoFar;
                }
            }
            SweepDeferredFree(0);
            ++sweeps;
            // Independent expectation: a block freed after s sweeps is gone
            // once s + 10 sweeps have run.
            size_t expectedQueued = 0;
            for (size_t i = 0; i < blocks.size(); ++i) {
                int f = c.freeBeforeSweep[i];
                if (f < sweeps && sweeps < f + 10) ++expectedQueued;
            }
            ASSERT_EQ(GameBlocksQueued(), expectedQueued) << "after sweep " << sweeps;
        }
        EXPECT_EQ(freedSoFar, blocks.size());
        EXPECT_EQ(Held(), 0u);
    }
}

TEST_F(MemoryTest, SweepOfAnEmptyListDoesNothing) {
    void* live = AllocTagged(4, kFile, 30);
    ASSERT_NE(live, nullptr);
    for (int i = 0; i < 12; ++i) SweepDeferredFree(0);
    EXPECT_EQ(DeferredFreeHead(), nullptr);
    EXPECT_TRUE(IsLiveGameBlock(static_cast<uint8_t*>(live) - 4));
    EXPECT_EQ(Held(), 1u);
    EXPECT_TRUE(FreeTagged(live, kFile, 31));
}

TEST_F(MemoryTest, ListRunsFromNewestToOldest) {
    void* a = AllocTagged(4, kFile, 40);
    void* b = AllocTagged(4, kFile, 41);
    ASSERT_TRUE(FreeTagged(a, kFile, 42));
    SweepDeferredFree(0);
    ASSERT_TRUE(FreeTagged(b, kFile, 43));
    DeferredFreeNode* head = DeferredFreeHead();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->block, static_cast<uint8_t*>(b) - 4);
    EXPECT_EQ(head->framesLeft, 10);
    ASSERT_NE(head->next, nullptr);
    EXPECT_EQ(head->next->block, static_cast<uint8_t*>(a) - 4);
    EXPECT_EQ(head->next->framesLeft, 9);
    EXPECT_EQ(head->next->next, nullptr);
}

TEST_F(MemoryTest, FinalFlushReleasesEverythingRegardlessOfCount) {
    for (int frame = 0; frame < 5; ++frame) {
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(FreeTagged(AllocTagged(24, kFile, 50), kFile, 51));
        SweepDeferredFree(0);
    }
    EXPECT_EQ(GameBlocksQueued(), 15u);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksQueued(), 0u);
    EXPECT_EQ(DeferredFreeHead(), nullptr);
    EXPECT_EQ(Held(), 0u);
}

TEST_F(MemoryTest, SecondFreeIsRefused) {
    auto* data = static_cast<uint8_t*>(AllocTagged(8, kFile, 60));
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(FreeTagged(data, kFile, 61));
    // While queued.
    EXPECT_FALSE(FreeTagged(data, kFile, 62));
    EXPECT_EQ(DeferredFree(data - 4, kFile, 63), nullptr);
    EXPECT_EQ(GameBlocksQueued(), 1u);
    // After release: refused without touching the memory (the sanitizer build
    // would report a write to a released block).
    for (int i = 0; i < 10; ++i) SweepDeferredFree(0);
    EXPECT_EQ(Held(), 0u);
    EXPECT_FALSE(FreeTagged(data, kFile, 64));
    EXPECT_EQ(GameBlocksQueued(), 0u);
}

TEST_F(MemoryTest, ForeignAndNullBlocksAreRefused) {
    uint32_t local[4] = {kLiveBlockTag, 1, 2, 3};
    EXPECT_FALSE(FreeTagged(&local[1], kFile, 70));
    EXPECT_EQ(local[0], kLiveBlockTag);  // the tag was not touched
    EXPECT_FALSE(FreeTagged(nullptr, kFile, 71));
    EXPECT_EQ(DeferredFree(nullptr, kFile, 72), nullptr);
    EXPECT_EQ(DeferredFree(local, kFile, 73), nullptr);
    EXPECT_EQ(GameBlocksQueued(), 0u);
}

TEST_F(MemoryTest, ExhaustedHeapReturnsNullAndWritesNoTag) {
    SetAllocationFailureAfter(0);
    EXPECT_EQ(AllocTagged(16, kFile, 80), nullptr);
    EXPECT_EQ(CallocTagged(4, 4, kFile, 81), nullptr);
    EXPECT_EQ(CurrentAllocatorTable->allocateZeroed(2, 2), nullptr);
    EXPECT_EQ(Held(), 0u);
    SetAllocationFailureAfter(1);
    void* one = AllocTagged(16, kFile, 82);
    EXPECT_NE(one, nullptr);
    EXPECT_EQ(AllocTagged(16, kFile, 83), nullptr);
    SetAllocationFailureAfter(-1);
    EXPECT_TRUE(FreeTagged(one, kFile, 84));
}

TEST_F(MemoryTest, ZeroedAllocationsAndOverflow) {
    auto* data = static_cast<uint8_t*>(CallocTagged(7, 9, kFile, 90));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(TagOf(data), 0x12345678u);
    for (int i = 0; i < 63; ++i) EXPECT_EQ(data[i], 0) << i;
    EXPECT_TRUE(FreeTagged(data, kFile, 91));

    auto* slot2 = static_cast<uint8_t*>(CurrentAllocatorTable->allocateZeroed(5, 3));
    ASSERT_NE(slot2, nullptr);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(slot2[i], 0) << i;
    EXPECT_NE(CurrentAllocatorTable->free(slot2, kFile, 92), nullptr);

    // count x size beyond 32 bits, and a size whose tag would overflow.
    EXPECT_EQ(CallocTagged(0x10000, 0x10001, kFile, 93), nullptr);
    EXPECT_EQ(CurrentAllocatorTable->allocateZeroed(0x10000, 0x10001), nullptr);
    EXPECT_EQ(AllocTagged(0xFFFFFFFDu, kFile, 94), nullptr);
}

// Reallocation copies the smaller of the two sizes and queues the old block.
TEST_F(MemoryTest, ReallocateCopiesTheSmallerSize) {
    struct Case {
        uint32_t oldSize, newSize;
    };
    const Case cases[] = {{16, 64}, {64, 16}, {32, 32}, {0, 8}, {8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.oldSize << " -> " << c.newSize);
        auto* old = static_cast<uint8_t*>(CurrentAllocatorTable->allocate(c.oldSize, kFile, 100));
        ASSERT_NE(old, nullptr);
        for (uint32_t i = 0; i < c.oldSize; ++i) old[i] = static_cast<uint8_t>(0xA0 + i);
        auto* grown = static_cast<uint8_t*>(CurrentAllocatorTable->reallocate(old, c.newSize));
        ASSERT_NE(grown, nullptr);
        uint32_t copied = c.oldSize < c.newSize ? c.oldSize : c.newSize;
        for (uint32_t i = 0; i < copied; ++i) ASSERT_EQ(grown[i], static_cast<uint8_t>(0xA0 + i)) << i;
        EXPECT_FALSE(IsLiveGameBlock(old));
        EXPECT_TRUE(IsLiveGameBlock(grown));
        EXPECT_EQ(DeferredFreeHead()->block, old);
        EXPECT_NE(CurrentAllocatorTable->free(grown, kFile, 101), nullptr);
    }
    // A block the manager does not hold has no size to copy from: refused.
    uint8_t local[8] = {};
    EXPECT_EQ(CurrentAllocatorTable->reallocate(local, 4), nullptr);
    // A null old block is a plain allocation.
    void* fresh = CurrentAllocatorTable->reallocate(nullptr, 4);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(CurrentAllocatorTable->free(fresh, kFile, 102), nullptr);
}

// Game blocks hold records that data refers to by 32-bit addresses and records
// of pointers: every tagged block lies below 4 GiB with its data 16-aligned.
TEST_F(MemoryTest, TaggedDataIsLowAndSixteenAligned) {
    std::vector<void*> blocks;
    for (uint32_t size : {0u, 1u, 3u, 12u, 80u, 1000u, 200000u}) {
        void* data = AllocTagged(size, kFile, 110);
        ASSERT_NE(data, nullptr) << size;
        const uintptr_t a = reinterpret_cast<uintptr_t>(data);
        EXPECT_EQ(a % 16, 0u) << size;
        EXPECT_LE(a + size, uintptr_t{0xFFFFFFFFu}) << size;
        blocks.push_back(data);
    }
    for (void* data : blocks) EXPECT_TRUE(FreeTagged(data, kFile, 111));
}

}  // namespace
