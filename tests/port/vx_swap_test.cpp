// Byte-swap guard and the plain swap routines.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "platform/low_memory.h"
#include "port/vx_swap.h"

namespace {

// Every test leaves the guard with no pass open.
class SwapGuard : public ::testing::Test {
protected:
    void TearDown() override {
        while (vxSwapPassDepth() > 0) vxEndSwapPass();
    }
};

TEST_F(SwapGuard, EachAddressConvertsOncePerPass) {
    uint32_t words[4] = {};
    vxBeginSwapPass();
    EXPECT_FALSE(vxWasSwapped(&words[0]));
    EXPECT_TRUE(vxWasSwapped(&words[0]));
    EXPECT_FALSE(vxWasSwapped(&words[1]));
    // A 16-bit field inside a word is tracked by its own address.
    EXPECT_TRUE(vxWasSwapped(reinterpret_cast<uint8_t*>(&words[1])));
    EXPECT_FALSE(vxWasSwapped(reinterpret_cast<uint8_t*>(&words[1]) + 2));
    EXPECT_FALSE(vxWasSwapped(nullptr));
    EXPECT_TRUE(vxWasSwapped(nullptr));
    EXPECT_EQ(vxSwappedCount(), 4u);
    vxEndSwapPass();
    EXPECT_EQ(vxSwappedCount(), 0u);

    vxBeginSwapPass();
    EXPECT_FALSE(vxWasSwapped(&words[0]));  // a new pass forgets
    vxEndSwapPass();
}

TEST_F(SwapGuard, OutsideAPassNothingIsRecorded) {
    uint32_t w = 0;
    EXPECT_EQ(vxSwapPassDepth(), 0);
    EXPECT_FALSE(vxWasSwapped(&w));
    EXPECT_FALSE(vxWasSwapped(&w));
    EXPECT_EQ(vxSwappedCount(), 0u);
}

TEST_F(SwapGuard, NestedPassesCountDepthAndEachBeginForgets) {
    uint32_t a = 0, b = 0;
    vxBeginSwapPass();
    EXPECT_FALSE(vxWasSwapped(&a));
    vxBeginSwapPass();
    EXPECT_EQ(vxSwapPassDepth(), 2);
    EXPECT_FALSE(vxWasSwapped(&a));  // the inner begin emptied the set
    EXPECT_FALSE(vxWasSwapped(&b));
    vxEndSwapPass();
    EXPECT_EQ(vxSwapPassDepth(), 1);
    EXPECT_FALSE(vxWasSwapped(&b));  // and so did the inner end
    EXPECT_TRUE(vxWasSwapped(&b));
    vxEndSwapPass();
    EXPECT_EQ(vxSwapPassDepth(), 0);
    EXPECT_FALSE(vxWasSwapped(&b));
}

TEST_F(SwapGuard, SharedWordsReachedTwiceStayConverted) {
    // Big-endian 1, 2, 3 with a "shared" view of the middle word.
    uint8_t image[12] = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3};
    vxBeginSwapPass();
    vxSwapWordsOnce(image, 3);
    vxSwapWordOnce(image + 4);  // reached again along another path
    vxSwapWordsOnce(image + 4, 2);
    vxEndSwapPass();
    uint32_t w[3];
    std::memcpy(w, image, sizeof w);
    EXPECT_EQ(w[0], 1u);
    EXPECT_EQ(w[1], 2u);
    EXPECT_EQ(w[2], 3u);

    // Outside a pass every call converts.
    uint8_t half[2] = {0x12, 0x34};
    vxSwapHalfOnce(half);
    vxSwapHalfOnce(half);
    EXPECT_EQ(half[0], 0x12);
    vxSwapHalfOnce(half);
    EXPECT_EQ(half[0], 0x34);
}

TEST_F(SwapGuard, LargeSetsGrowAndEmpty) {
    std::vector<uint32_t> image(300000);
    vxBeginSwapPass();
    for (auto& w : image) EXPECT_FALSE(vxWasSwapped(&w)) << "first sight";
    size_t seenTwice = 0;
    for (size_t i = 0; i < image.size(); i += 7) seenTwice += vxWasSwapped(&image[i]) ? 1 : 0;
    EXPECT_EQ(seenTwice, (image.size() + 6) / 7);
    EXPECT_EQ(vxSwappedCount(), image.size());
    vxEndSwapPass();
    EXPECT_EQ(vxSwappedCount(), 0u);
    vxBeginSwapPass();
    EXPECT_FALSE(vxWasSwapped(&image[12345]));
    vxEndSwapPass();
}

TEST_F(SwapGuard, WordRunsConvertOnlyWordsNotSeenAcrossPagesAndAlignments) {
    // A run of 1500 words that starts 200 bytes before a page boundary (plus 0 to
    // 3 bytes), with scattered words and whole stretches of eight seen before.
    alignas(4096) static uint8_t area[3 * 4096 + 64];
    for (uintptr_t shift = 0; shift < 4; ++shift) {
        SCOPED_TRACE(shift);
        uint8_t* const first = area + 4096 - 200 + shift;
        const size_t words = 1500;
        std::vector<bool> seenBefore(words);
        for (size_t i = 0; i < words; ++i) {
            seenBefore[i] = i % 13 == 5 || (i >= 64 && i < 72) || (i >= 400 && i < 420) || i == words - 1;
            const uint32_t value = static_cast<uint32_t>(i) * 0x01020304u + 7;
            std::memcpy(first + 4 * i, &value, 4);
        }
        vxBeginSwapPass();
        for (size_t i = 0; i < words; ++i)
            if (seenBefore[i]) vxWasSwapped(first + 4 * i);
        vxSwapWordsOnce(first, words);
        vxSwapWordsOnce(first, words);  // a second run finds every word seen
        for (size_t i = 0; i < words; ++i) {
            const uint32_t value = static_cast<uint32_t>(i) * 0x01020304u + 7;
            const uint32_t expected =
                seenBefore[i] ? value : (value >> 24 | (value >> 8 & 0xFF00u) | (value << 8 & 0xFF0000u) | value << 24);
            uint32_t got;
            std::memcpy(&got, first + 4 * i, 4);
            ASSERT_EQ(got, expected) << "word " << i;
            ASSERT_TRUE(vxWasSwapped(first + 4 * i)) << "word " << i;
        }
        // Only the words' own addresses were recorded.
        EXPECT_FALSE(vxWasSwapped(first + 2));
        EXPECT_EQ(vxSwappedCount(), words + 1);
        vxEndSwapPass();
    }
}

// Single words in order that reach the end of a fresh page and go on into the
// next one, from each of the last addresses of the page (aligned or not), with
// the next page either fresh or holding words already seen: a word on the next
// page converts only if it was not seen, and a second visit converts nothing.
TEST_F(SwapGuard, WordsInOrderAcrossAPageEnd) {
    // Three pages in the low 4 GiB, where the guard keeps its page table (every
    // address of a 32-bit build is there; a 64-bit build maps them there).
    alignas(4096) static uint8_t lowArea[3 * 4096];
    uint8_t* area = lowArea;
    void* mapped = MAP_FAILED;
    if constexpr (sizeof(void*) > 4) {
        mapped = mmap(nullptr, sizeof lowArea, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        area = static_cast<uint8_t*>(mapped);
    }
    ASSERT_EQ(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(area)) >> 32, 0u);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(area) % 4096, 0u);
    const size_t starts[] = {4096 - 16, 4096 - 12, 4096 - 8, 4096 - 4, 4096 - 13, 4096 - 10, 4096 - 7, 4096 - 5};
    for (const bool nextSeen : {false, true}) {
        for (const size_t start : starts) {
            SCOPED_TRACE(::testing::Message() << "start " << start << " next page seen " << nextSeen);
            const size_t words = 8;
            for (size_t i = 0; i < sizeof lowArea; ++i) area[i] = static_cast<uint8_t>(i * 37 + 11);
            std::vector<uint8_t> expected(area, area + sizeof lowArea);
            vxBeginSwapPass();
            std::set<size_t> seenBefore;
            if (nextSeen) {
                // Two words of the stream that lie on the next page, and the
                // next page's first address.
                seenBefore = {start + 4 * (words - 1), start + 4 * (words - 3), 4096};
                for (size_t at : seenBefore) EXPECT_FALSE(vxWasSwapped(area + at));
            }
            for (int visit = 0; visit < 2; ++visit)
                for (size_t i = 0; i < words; ++i) vxSwapWordOnce(area + start + 4 * i);
            for (size_t i = 0; i < words; ++i) {
                const size_t at = start + 4 * i;
                if (seenBefore.count(at) == 0) std::reverse(expected.begin() + at, expected.begin() + at + 4);
            }
            EXPECT_EQ(std::memcmp(area, expected.data(), sizeof lowArea), 0);
            std::set<size_t> all = seenBefore;
            for (size_t i = 0; i < words; ++i) all.insert(start + 4 * i);
            EXPECT_EQ(vxSwappedCount(), all.size());
            for (size_t at : all) EXPECT_TRUE(vxWasSwapped(area + at)) << at;
            EXPECT_FALSE(vxWasSwapped(area + start + 4 * words));  // past the stream
            vxEndSwapPass();
        }
    }
    if (mapped != MAP_FAILED) munmap(mapped, sizeof lowArea);
}

// A page whose words were tested out of order in one pass keeps nothing of it
// in the next: there the page's words first stream in order (a run, which
// records nothing until another test ends it), then come again shuffled, and
// every one of them must be found seen, whether the earlier pass saw it or not.
TEST_F(SwapGuard, APageSeenOutOfOrderStartsTheNextPassEmpty) {
    constexpr size_t kWords = 4096 / 4;
    uint32_t* const page = static_cast<uint32_t*>(LowAllocPages(4096));
    ASSERT_NE(page, nullptr);
    std::vector<uint32_t> original(kWords);
    for (size_t i = 0; i < kWords; ++i) page[i] = original[i] = 0x01020300u + static_cast<uint32_t>(i);
    std::vector<size_t> order(kWords);
    for (size_t i = 0; i < kWords; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(99));

    // First pass: the odd words, shuffled, each twice.
    vxBeginSwapPass();
    for (int visit = 0; visit < 2; ++visit)
        for (size_t i : order)
            if (i % 2 == 1) vxSwapWordOnce(&page[i]);
    EXPECT_EQ(vxSwappedCount(), kWords / 2);
    vxEndSwapPass();

    // Second pass: every word in order, then every word shuffled, then tests.
    vxBeginSwapPass();
    for (size_t i = 0; i < kWords; ++i) vxSwapWordOnce(&page[i]);
    for (size_t i : order) vxSwapWordOnce(&page[i]);
    EXPECT_EQ(vxSwappedCount(), kWords);
    for (size_t i : order) EXPECT_TRUE(vxWasSwapped(&page[i])) << i;
    vxEndSwapPass();

    // Odd words were converted in both passes, even ones in the second only.
    for (size_t i = 0; i < kWords; ++i) {
        const uint32_t expected = i % 2 == 1 ? original[i] : __builtin_bswap32(original[i]);
        ASSERT_EQ(page[i], expected) << i;
    }
    // A third pass starts empty again: a shuffled visit converts every word.
    vxBeginSwapPass();
    for (size_t i : order) EXPECT_FALSE(vxWasSwapped(&page[i])) << i;
    EXPECT_EQ(vxSwappedCount(), kWords);
    vxEndSwapPass();
    LowFreePages(page, 4096);
}

// Every kind of call, mixed, against a model of the set kept here: streams of
// words in order (long ones across page boundaries, at every alignment), words
// in shuffled stretches, halves and bare tests inside and next to those
// streams, word runs over them, and nested begins that empty the set (so that
// streams often start on pages where nothing was seen yet).
TEST_F(SwapGuard, MixedCallsMatchASetOfAddresses) {
    alignas(4096) static uint8_t area[4 * 4096 + 16];
    std::vector<uint8_t> model(sizeof area);
    for (size_t i = 0; i < sizeof area; ++i) area[i] = model[i] = static_cast<uint8_t>(i * 131 + 7);
    std::set<uintptr_t> seen;
    auto modelTest = [&](size_t at) { return !seen.insert(at).second; };
    auto modelSwap = [&](size_t at, size_t n) {
        if (!modelTest(at))
            std::reverse(model.begin() + static_cast<std::ptrdiff_t>(at),
                         model.begin() + static_cast<std::ptrdiff_t>(at + n));
    };
    std::mt19937 rng(15);
    auto below = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    vxBeginSwapPass();
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        const size_t kind = below(10);
        const size_t at = below(sizeof area - 4 * 1600);
        if (kind < 4) {  // a stream of words in order
            const size_t n = 1 + below(kind == 0 ? 1500 : 12);
            for (size_t i = 0; i < n; ++i) {
                vxSwapWordOnce(area + at + 4 * i);
                modelSwap(at + 4 * i, 4);
            }
        } else if (kind == 4) {  // words of a stretch in shuffled order
            std::vector<size_t> order(1 + below(40));
            for (size_t i = 0; i < order.size(); ++i) order[i] = i;
            std::shuffle(order.begin(), order.end(), rng);
            for (size_t i : order) {
                vxSwapWordOnce(area + at + 4 * i);
                modelSwap(at + 4 * i, 4);
            }
        } else if (kind == 5) {
            vxSwapHalfOnce(area + at);
            modelSwap(at, 2);
        } else if (kind == 6) {
            ASSERT_EQ(vxWasSwapped(area + at), modelTest(at));
        } else if (kind == 7) {
            const size_t n = below(600);
            vxSwapWordsOnce(area + at, n);
            for (size_t i = 0; i < n; ++i) modelSwap(at + 4 * i, 4);
        } else if (kind == 8) {
            ASSERT_EQ(vxSwappedCount(), seen.size());
        } else if (below(3) == 0) {
            vxBeginSwapPass();
            vxEndSwapPass();
            seen.clear();
        }
        ASSERT_EQ(std::memcmp(area, model.data(), sizeof area), 0);
    }
    EXPECT_EQ(vxSwappedCount(), seen.size());
    vxEndSwapPass();
}

// The guard against its plain description, kept here: an ordered set of the
// addresses seen in the current pass, emptied at every begin and end, and no
// recording outside a pass. Random call sequences (fixed seeds) over three
// areas: pages in the low 4 GiB, where loaded files live, pages wherever the
// system maps them (past 4 GiB on a 64-bit host) and a single page. The calls
// are long word streams in order across many pages, records of words one
// call each (in order or not, of 0 to hundreds of words), shuffled words,
// 16-bit fields in order, bare tests, words at every alignment, streams that
// run backwards or revisit words, count queries, nested passes and calls
// outside any pass. Every byte of the area and every count must agree.
TEST_F(SwapGuard, RandomCallSequencesMatchAnOrderedSetOfAddresses) {
    constexpr size_t kPages = 12;
    struct Area {
        const char* name;
        uint8_t* bytes;
        size_t size;
    };
    uint8_t* low = static_cast<uint8_t*>(LowAllocPages(kPages * 4096));
    ASSERT_NE(low, nullptr);
    void* anywhere = mmap(nullptr, kPages * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(anywhere, MAP_FAILED);
    const Area areas[] = {{"low pages", low, kPages * 4096},
                          {"pages anywhere", static_cast<uint8_t*>(anywhere), kPages * 4096},
                          {"one page", low + 5 * 4096, 4096}};
    for (const uint32_t seed : {3u, 77u, 2024u}) {
        for (const Area& area : areas) {
            SCOPED_TRACE(::testing::Message() << area.name << ", seed " << seed);
            std::mt19937 rng(seed);
            auto below = [&](size_t n) { return n == 0 ? size_t(0) : static_cast<size_t>(rng() % n); };
            uint8_t* const bytes = area.bytes;
            const size_t size = area.size;
            std::vector<uint8_t> model(size);
            for (size_t i = 0; i < size; ++i) bytes[i] = model[i] = static_cast<uint8_t>(rng());
            std::set<uintptr_t> seen;
            int depth = 0;
            // One guarded conversion of n bytes at `at`, as the description has it.
            auto modelSwap = [&](size_t at, size_t n) {
                if (depth > 0 && !seen.insert(reinterpret_cast<uintptr_t>(bytes + at)).second) return;
                std::reverse(model.begin() + static_cast<std::ptrdiff_t>(at),
                             model.begin() + static_cast<std::ptrdiff_t>(at + n));
            };
            auto modelTest = [&](size_t at) {
                return depth > 0 && !seen.insert(reinterpret_cast<uintptr_t>(bytes + at)).second;
            };
            // A start for n words: aligned mostly, sometimes at any byte.
            auto startFor = [&](size_t words) {
                const size_t span = words * 4 + 1 < size ? size - words * 4 : 1;
                size_t at = below(span);
                if (below(4) != 0) at &= ~size_t(3);
                return at;
            };
            vxBeginSwapPass();
            depth = 1;
            for (int step = 0; step < 400; ++step) {
                SCOPED_TRACE(step);
                const size_t kind = below(16);
                if (kind < 3) {  // a stream of words in order, often across pages
                    const size_t n = 1 + below(kind == 0 ? size / 4 : 300);
                    const size_t at = startFor(n);
                    for (size_t i = 0; i < n && at + 4 * i + 4 <= size; ++i) {
                        vxSwapWordOnce(bytes + at + 4 * i);
                        modelSwap(at + 4 * i, 4);
                    }
                } else if (kind < 5) {  // records of words, one call each, in order
                    const size_t words = below(3) == 0 ? 1 + below(40) : 16;
                    const size_t records = 1 + below(kind == 3 ? size / 4 / words : 20);
                    const size_t at = startFor(words * records);
                    for (size_t r = 0; r < records && at + 4 * words * (r + 1) <= size; ++r) {
                        vxSwapWordsOnce(bytes + at + 4 * words * r, words);
                        for (size_t i = 0; i < words; ++i) modelSwap(at + 4 * (words * r + i), 4);
                    }
                } else if (kind == 5) {  // one record of 0 to 700 words anywhere
                    const size_t words = below(701);
                    const size_t at = startFor(words);
                    if (at + 4 * words <= size) {
                        vxSwapWordsOnce(bytes + at, words);
                        for (size_t i = 0; i < words; ++i) modelSwap(at + 4 * i, 4);
                    }
                } else if (kind == 6) {  // words of a stretch in shuffled order
                    std::vector<size_t> order(1 + below(200));
                    const size_t at = startFor(order.size());
                    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
                    std::shuffle(order.begin(), order.end(), rng);
                    for (size_t i : order) {
                        if (at + 4 * i + 4 > size) continue;
                        vxSwapWordOnce(bytes + at + 4 * i);
                        modelSwap(at + 4 * i, 4);
                    }
                } else if (kind == 7) {  // 16-bit fields in order
                    const size_t n = 1 + below(200);
                    const size_t at = startFor(n / 2 + 1);
                    for (size_t i = 0; i < n && at + 2 * i + 2 <= size; ++i) {
                        vxSwapHalfOnce(bytes + at + 2 * i);
                        modelSwap(at + 2 * i, 2);
                    }
                } else if (kind == 8) {  // bare tests, single or in a short row
                    const size_t n = 1 + below(8);
                    const size_t at = below(size - 8);
                    for (size_t i = 0; i < n && at + i < size; ++i) {
                        const size_t where = at + (below(2) ? i : 4 * i);
                        if (where >= size) continue;
                        ASSERT_EQ(vxWasSwapped(bytes + where), modelTest(where)) << "offset " << where;
                    }
                } else if (kind == 9) {  // words in order interrupted by other calls
                    const size_t n = 1 + below(400);
                    const size_t at = startFor(n);
                    for (size_t i = 0; i < n && at + 4 * i + 4 <= size; ++i) {
                        vxSwapWordOnce(bytes + at + 4 * i);
                        modelSwap(at + 4 * i, 4);
                        if (below(50) == 0) {
                            const size_t other = below(size - 4);
                            if (below(2)) {
                                vxSwapHalfOnce(bytes + other);
                                modelSwap(other, 2);
                            } else {
                                ASSERT_EQ(vxWasSwapped(bytes + other), modelTest(other)) << "offset " << other;
                            }
                        }
                    }
                } else if (kind == 10) {  // a stream backwards
                    const size_t n = 1 + below(300);
                    const size_t at = startFor(n);
                    for (size_t i = n; i-- > 0;) {
                        if (at + 4 * i + 4 > size) continue;
                        vxSwapWordOnce(bytes + at + 4 * i);
                        modelSwap(at + 4 * i, 4);
                    }
                } else if (kind == 11) {  // a stream that visits each word twice
                    const size_t n = 1 + below(100);
                    const size_t at = startFor(n);
                    for (size_t i = 0; i < 2 * n; ++i) {
                        const size_t where = at + 4 * (i / 2);
                        if (where + 4 > size) continue;
                        vxSwapWordOnce(bytes + where);
                        modelSwap(where, 4);
                    }
                } else if (kind == 12) {
                    ASSERT_EQ(vxSwappedCount(), seen.size());
                    ASSERT_EQ(vxSwapPassDepth(), depth);
                } else if (kind == 13) {  // an inner pass, which empties the set twice
                    vxBeginSwapPass();
                    seen.clear();
                    ++depth;
                    const size_t n = below(100);
                    const size_t at = startFor(n);
                    for (size_t i = 0; i < n && at + 4 * i + 4 <= size; ++i) {
                        vxSwapWordOnce(bytes + at + 4 * i);
                        modelSwap(at + 4 * i, 4);
                    }
                    vxEndSwapPass();
                    seen.clear();
                    --depth;
                } else if (kind == 14 && below(4) == 0) {  // calls outside any pass
                    vxEndSwapPass();
                    seen.clear();
                    depth = 0;
                    ASSERT_EQ(vxSwappedCount(), 0u);
                    const size_t at = startFor(64);
                    for (size_t i = 0; i < 64 && at + 4 * i + 4 <= size; ++i) {
                        vxSwapWordOnce(bytes + at + 4 * i);
                        modelSwap(at + 4 * i, 4);
                        ASSERT_FALSE(vxWasSwapped(bytes + at + 4 * i));
                    }
                    vxSwapWordsOnce(bytes + at, 16);
                    for (size_t i = 0; i < 16; ++i) modelSwap(at + 4 * i, 4);
                    ASSERT_EQ(vxSwappedCount(), 0u);
                    vxBeginSwapPass();
                    depth = 1;
                } else if (kind == 15) {  // a word at the very start or end of the area
                    const size_t at = below(2) ? 0 : size - 4;
                    vxSwapWordOnce(bytes + at);
                    modelSwap(at, 4);
                }
                ASSERT_EQ(std::memcmp(bytes, model.data(), size), 0);
            }
            EXPECT_EQ(vxSwappedCount(), seen.size());
            vxEndSwapPass();
            EXPECT_EQ(vxSwappedCount(), 0u);
        }
    }
    munmap(anywhere, kPages * 4096);
    LowFreePages(low, kPages * 4096);
}

TEST(SwapRoutines, PlainSwaps) {
    uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    uint32_t s = vxSwap32(v);
    uint8_t out[4];
    std::memcpy(out, &s, 4);
    EXPECT_EQ(out[0], 0x44);
    EXPECT_EQ(out[1], 0x33);
    EXPECT_EQ(out[2], 0x22);
    EXPECT_EQ(out[3], 0x11);
    EXPECT_EQ(vxSwap16(0xABCD), 0xCDAB);
}

TEST(SwapRoutines, FloatToShort) {
    // The float's bytes arrive reversed; the integer's low 16 bits go out reversed.
    const struct {
        uint32_t storedBits;  // bit pattern as read from the big-endian data
        uint16_t expected;
    } cases[] = {
        {0x00004842u, 0x3200},                         // 50.0f (0x42480000) -> 50 = 0x0032
        {0x0000C8C2u, 0x9CFF},                         // -100.0f -> -100 = 0xFF9C
        {0x66662641u, 0x0A00},                         // 10.4f (0x41266666) truncates to 10
        {0x00000000u, 0x0000}, {0x00208047u, 0x4000},  // 65600.0f (0x47802000) -> 0x10040, low 16 bits 0x0040
    };
    for (const auto& c : cases) {
        float f;
        std::memcpy(&f, &c.storedBits, 4);
        EXPECT_EQ(vxSwapFloatToShort(f), c.expected) << std::hex << c.storedBits;
    }
}

}  // namespace
