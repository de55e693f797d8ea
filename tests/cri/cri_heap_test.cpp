// The audio engine's heap over a 1 MiB arena. Addresses are worked out from the
// block layout: a 24-byte control record, 26-byte headers on 8-byte boundaries,
// data at header + 26 + pad (with 8-byte pointers: 40 and 38 bytes).
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cri/base/cri_heap.h"
#include "support/cri_report_capture.h"

namespace {

constexpr int32_t kCriHeapArena = 1 << 20;
constexpr bool kNarrow = sizeof(void*) == 4;
// The control record (an operations pointer, three counters, two block links) and
// a block's header with its back-offset word (two links, size, state, kind, pad,
// slack, name, the word).
constexpr uintptr_t kControl = kNarrow ? 24 : 40;
constexpr uintptr_t kCriHeapHeader = kNarrow ? 26 : 38;
// The word after an owned allocation's payload holds its heap.
constexpr int32_t kOwner = kNarrow ? 4 : 8;
// The first header sits at the first 8-byte boundary after the control record;
// its data at the next 8-byte boundary after the header: 56 (80).
constexpr uintptr_t kFirst = (kControl + 7) & ~uintptr_t{7};
constexpr uintptr_t kFirstData = (kFirst + kCriHeapHeader + 7) & ~uintptr_t{7};
static_assert(!kNarrow || (kFirst == 24 && kFirstData == 56));

struct HeapTest : ::testing::Test {
    void SetUp() override {
        criHeap_Initialize();
        arena = static_cast<uint8_t*>(std::aligned_alloc(4096, kCriHeapArena));
        heap = criHeap_Create(arena, kCriHeapArena);
        ASSERT_NE(heap, nullptr);
    }
    void TearDown() override {
        criHeap_Finalize();
        std::free(arena);
    }
    uintptr_t Off(void* p) const { return reinterpret_cast<uint8_t*>(p) - arena; }
    std::vector<std::string> Dump() {
        CriReportCapture capture;
        criHeap_DumpBlocks(heap);
        return capture.debug;
    }
    uint8_t* arena = nullptr;
    CriHeap heap = nullptr;
};

TEST_F(HeapTest, SmallArenasAreRefused) {
    alignas(8) uint8_t small[64];
    EXPECT_EQ(criHeap_Create(small, 24), nullptr);
    EXPECT_EQ(criHeap_Create(small, 0), nullptr);
    EXPECT_EQ(criHeap_CreateUnlocked(small, 24), nullptr);
}

TEST_F(HeapTest, FixedComeFromTheBottomAndTemporaryFromTheTop) {
    // First header at 24, pad 6 for alignment 8: data at 56.
    void* a = criHeap_AllocFix(heap, 100, "a", 8);
    EXPECT_EQ(Off(a), kFirstData);
    // Next header at the first 8-byte boundary after 56 + 100 = 156: 160; data 192.
    void* b = criHeap_AllocFix(heap, 100, "b", 8);
    const uintptr_t bHeader = (kFirstData + 100 + 7) & ~uintptr_t{7};
    EXPECT_EQ(Off(b), (bHeader + kCriHeapHeader + 7) & ~uintptr_t{7});
    if (kNarrow) {
        EXPECT_EQ(Off(b), 192u);
    }
    // Temporary: data at the highest multiple of 8 at or below the end - 100.
    void* t = criHeap_AllocTemp(heap, 100, "t", 8);
    EXPECT_EQ(Off(t), static_cast<uintptr_t>(kCriHeapArena - 104));
    void* t16 = criHeap_AllocTemp(heap, 10, "t16", 64);
    // Below t's header (t - 32, the 8-byte boundary at or below t - 26): the
    // highest multiple of 64 at or below that minus 10.
    const uintptr_t tHeader = (Off(t) - kCriHeapHeader) & ~uintptr_t{7};
    EXPECT_EQ(Off(t16), (tHeader - 10) / 64 * 64);
    // A size-0 allocation succeeds.
    EXPECT_NE(criHeap_AllocFix(heap, 0, "zero", 8), nullptr);
    EXPECT_EQ(criHeap_Free(heap, b), 100);
    EXPECT_EQ(criHeap_Free(heap, t), 100);
}

TEST_F(HeapTest, ExactFitOnTheGapIsRefused) {
    // The gap: header 24, data 56, room up to the arena end.
    const int32_t room = kCriHeapArena - static_cast<int32_t>(kFirstData);
    EXPECT_EQ(criHeap_AllocFix(heap, room, "all", 8), nullptr);
    EXPECT_EQ(criHeap_AllocTemp(heap, room, "all", 8), nullptr);
    // Room for the allocation and one more header: fits.
    EXPECT_NE(criHeap_AllocFix(heap, room - 64, "most", 8), nullptr);
}

TEST_F(HeapTest, FixedHoleIsReusedOnlyForTheSameSizeAndPad) {
    void* a = criHeap_AllocFix(heap, 100, "a", 8);
    void* b = criHeap_AllocFix(heap, 100, "b", 8);
    void* c = criHeap_AllocFix(heap, 64, "c", 8);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(criHeap_Free(heap, b), 100);
    // b's header sits at 160: alignment 128 needs pad 70 there, not 6.
    void* other = criHeap_AllocFix(heap, 96, "smaller", 8);
    EXPECT_GT(other, c);
    void* otherPad = criHeap_AllocFix(heap, 100, "aligned", 128);
    EXPECT_GT(otherPad, c);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(otherPad) % 128, 0u);
    void* temp = criHeap_AllocTemp(heap, 100, "temp", 8);
    EXPECT_GT(temp, c);
    void* same = criHeap_AllocFix(heap, 100, "same", 8);
    EXPECT_EQ(same, b);
    (void)a;
}

TEST_F(HeapTest, FreeingTheTopFixedBlockAbsorbsHolesBelowIntoTheGap) {
    void* a = criHeap_AllocFix(heap, 100, "a", 8);
    void* b = criHeap_AllocFix(heap, 100, "b", 8);
    void* c = criHeap_AllocFix(heap, 40, "c", 8);
    criHeap_Free(heap, b);
    criHeap_Free(heap, c);
    // The gap now starts where b was: a 40-byte fixed block lands at b's data.
    EXPECT_EQ(criHeap_AllocFix(heap, 40, "d", 8), b);
    EXPECT_EQ(Dump().size(), 4u);  // a, d, the gap, the totals line
    (void)a;
}

TEST_F(HeapTest, TemporaryBlocksMergeWithEachOtherAndTheGap) {
    void* t1 = criHeap_AllocTemp(heap, 100, "t1", 8);
    void* t2 = criHeap_AllocTemp(heap, 100, "t2", 8);
    void* t3 = criHeap_AllocTemp(heap, 100, "t3", 8);
    EXPECT_EQ(Dump().size(), 5u);  // gap, t3, t2, t1, totals
    criHeap_Free(heap, t1);
    criHeap_Free(heap, t2);  // merges with the free t1 above it
    EXPECT_EQ(Dump().size(), 4u);
    // The merged block holds a 200-byte temporary block at t1's old end.
    void* big = criHeap_AllocTemp(heap, 200, "big", 8);
    EXPECT_EQ(Off(big), static_cast<uintptr_t>(kCriHeapArena - 200));
    criHeap_Free(heap, big);
    criHeap_Free(heap, t3);  // merges with the gap below and the free block above
    const std::vector<std::string> dump = Dump();
    ASSERT_EQ(dump.size(), 2u);
    EXPECT_NE(dump[0].find("NONE FREE \"(no name)\""), std::string::npos) << dump[0];
}

TEST_F(HeapTest, FreeAllLeavesOneGapAndTheDumpTotalsTheArena) {
    criHeap_AllocFix(heap, 1000, "fixed", 16);
    criHeap_AllocTemp(heap, 2000, "temp", 8);
    criHeap_AllocFix(heap, 3, "small", 4);
    criHeap_FreeAll(heap);
    const std::vector<std::string> dump = Dump();
    ASSERT_EQ(dump.size(), 2u);
    char first[128];
    std::snprintf(first, sizeof first,
                  "00001: MBLK:%08" PRIxPTR "H(%08xH) PTR:%08" PRIxPTR "H(%08xH) NONE FREE \"(no name)\"\r\n",
                  reinterpret_cast<uintptr_t>(arena) + kFirst, static_cast<unsigned>(kFirstData - kFirst),
                  reinterpret_cast<uintptr_t>(arena) + kFirstData, static_cast<unsigned>(kCriHeapArena - kFirstData));
    EXPECT_EQ(dump[0], first);
    char totals[64];
    std::snprintf(totals, sizeof totals, "TotalMemory = 00100000H CurrentMemory = %08xH",
                  static_cast<unsigned>(kFirst));
    EXPECT_EQ(dump[1].rfind(totals, 0), 0u) << dump[1];
    if (kNarrow) {
        EXPECT_EQ(dump[1].rfind("TotalMemory = 00100000H CurrentMemory = 00000018H", 0), 0u) << dump[1];
    }
    // The heap is usable again.
    EXPECT_EQ(Off(criHeap_AllocFix(heap, 8, "again", 8)), kFirstData);
}

TEST_F(HeapTest, HugeTemporaryRequestFailsAndChangesNothing) {
    criHeap_AllocFix(heap, 100, "a", 8);
    criHeap_AllocTemp(heap, 100, "t", 8);
    const std::vector<std::string> before = Dump();
    for (int32_t size : {0x7FFFFFF0, 0x7FFFFFFF, 0x40000000, kCriHeapArena}) {
        EXPECT_EQ(criHeap_AllocTemp(heap, size, "huge", 8), nullptr) << size;
        EXPECT_EQ(criHeap_AllocFix(heap, size, "huge", 8), nullptr) << size;
    }
    EXPECT_EQ(criHeap_AllocTemp(heap, -1, "negative", 8), nullptr);
    EXPECT_EQ(Dump(), before);
}

TEST_F(HeapTest, BadFreesAreReported) {
    CriReportCapture capture;
    EXPECT_EQ(criHeap_Free(heap, nullptr), 0);
    EXPECT_TRUE(capture.Has("E08062600H:Pointer was NULL."));
    int outside = 0;
    EXPECT_EQ(criHeap_Free(heap, &outside), 0);
    EXPECT_TRUE(capture.Has("E08021402H:Bad pointer was appointed."));
    void* a = criHeap_AllocFix(heap, 100, "a", 8);
    criHeap_AllocFix(heap, 100, "b", 8);
    EXPECT_EQ(criHeap_Free(heap, a), 100);
    capture.reports.clear();
    EXPECT_EQ(criHeap_Free(heap, a), 0);  // a second free of the same block
    EXPECT_TRUE(capture.Has("E08021402H:Bad pointer was appointed."));
    EXPECT_EQ(criHeap_AllocDyna(heap, 16, "dyn", 8), nullptr);
    EXPECT_TRUE(capture.Has("E2009030950:Dynamic memory allocation is not supported yet."));
    EXPECT_EQ(criHeapIf_Alloc(heap, 16, "x", 8, 3), nullptr);
    EXPECT_TRUE(capture.Has("E08032601H:Invalid allocation type."));
}

TEST_F(HeapTest, OwnedAllocationsCarryTheirHeap) {
    uint8_t* p = static_cast<uint8_t*>(criHeapIf_AllocOwnedFix(40, heap, "owned", 8));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(p[i], 0);
    CriHeap stored;
    std::memcpy(&stored, p + 40, sizeof stored);
    EXPECT_EQ(stored, heap);
    EXPECT_EQ(criHeapIf_FreeOwned(p, 40), 40 + kOwner);
    // The header, 8 bytes of slack and the alignment (at least 8).
    constexpr int32_t header = static_cast<int32_t>(kCriHeapHeader);
    EXPECT_EQ(criHeap_CalcExtraSize(4), header + 8 + 8);
    EXPECT_EQ(criHeap_CalcExtraSize(32), header + 8 + 32);
    EXPECT_EQ(criHeapIf_CalcOwnedExtraSize(16), header + 8 + 16 + kOwner);
    if (kNarrow) {
        EXPECT_EQ(criHeap_CalcExtraSize(4), 42);
        EXPECT_EQ(criHeap_CalcExtraSize(32), 66);
        EXPECT_EQ(criHeapIf_CalcOwnedExtraSize(16), 54);
    }
}

TEST_F(HeapTest, NestedHeapLivesInABlockOfItsParent) {
    void* block = criHeap_AllocFix(heap, 4096, "child arena", 8);
    CriHeap child = criHeap_CreateUnlocked(block, 4096);
    ASSERT_NE(child, nullptr);
    void* p = criHeap_AllocFix(child, 100, "inner", 8);
    EXPECT_GE(p, block);
    EXPECT_LT(static_cast<uint8_t*>(p), static_cast<uint8_t*>(block) + 4096);
    EXPECT_EQ(criHeap_AllocFix(child, 5000, "too big", 8), nullptr);
    EXPECT_EQ(criHeap_Free(child, p), 100);
}

}  // namespace
