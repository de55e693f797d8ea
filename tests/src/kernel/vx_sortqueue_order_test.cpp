// The translucency queue's sort against the bidirectional bubble sort it
// replaces: the same order for every kind of input.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/vx_sortqueue.h"

namespace {

// The bidirectional bubble sort, farthest (most negative depth) first; it only
// swaps neighbours that are strictly out of order, so equal depths keep their
// queueing order.
void BubbleSort(SortedDrawItem** order, int32_t count) {
    int32_t lo = 0, hi = count - 1;
    while (lo < hi) {
        int32_t last = lo;
        for (int32_t i = lo; i < hi; ++i)
            if (order[i + 1]->depth < order[i]->depth) {
                std::swap(order[i], order[i + 1]);
                last = i;
            }
        hi = last;
        last = hi;
        for (int32_t i = hi; i > lo; --i)
            if (order[i - 1]->depth > order[i]->depth) {
                std::swap(order[i], order[i - 1]);
                last = i;
            }
        lo = last;
    }
}

enum class Input { kEqual, kReversed, kNearlySorted, kSorted, kFewKeys, kRandom, kSawtooth };

std::vector<float> Depths(Input kind, int n) {
    std::vector<float> d(static_cast<size_t>(n));
    crt::srand(static_cast<uint32_t>(n) * 7u + static_cast<uint32_t>(kind));
    for (int i = 0; i < n; ++i) {
        float& v = d[static_cast<size_t>(i)];
        switch (kind) {
            case Input::kEqual: v = -5.0f; break;
            case Input::kReversed: v = -static_cast<float>(i); break;
            case Input::kSorted: v = static_cast<float>(i) - 1000.0f; break;
            case Input::kNearlySorted: v = static_cast<float>(i) - 1000.0f; break;
            case Input::kFewKeys: v = -static_cast<float>(crt::rand() % 4); break;
            case Input::kRandom: v = -static_cast<float>(crt::rand() % 1000) / 8.0f; break;
            case Input::kSawtooth: v = -static_cast<float>(i % 37); break;
        }
    }
    if (kind == Input::kNearlySorted)  // every 16th neighbour pair swapped, and one far item
        for (int i = 0; i + 1 < n; i += 16) std::swap(d[static_cast<size_t>(i)], d[static_cast<size_t>(i) + 1]);
    if (kind == Input::kNearlySorted && n > 2) d[static_cast<size_t>(n / 2)] = -2000.0f;
    return d;
}

TEST(SortDrawItemsOrder, SameOrderAsTheBubbleSortOnEveryKindOfInput) {
    const struct {
        const char* name;
        Input kind;
    } inputs[] = {
        {"equal keys", Input::kEqual},  {"reversed", Input::kReversed}, {"nearly sorted", Input::kNearlySorted},
        {"sorted", Input::kSorted},     {"four keys", Input::kFewKeys}, {"random", Input::kRandom},
        {"sawtooth", Input::kSawtooth},
    };
    // Sizes around the insertion-sorted runs and the merge passes, a full
    // queue of 512 and one past the sort's on-stack scratch.
    const int sizes[] = {0, 1, 2, 3, 15, 16, 17, 31, 33, 100, 512, 1025, 1500};
    for (const auto& in : inputs) {
        for (int n : sizes) {
            SCOPED_TRACE(std::string(in.name) + ", " + std::to_string(n) + " items");
            const std::vector<float> depths = Depths(in.kind, n);
            std::vector<SortedDrawItem> items(static_cast<size_t>(n));
            std::vector<SortedDrawItem*> order, expected;
            for (int i = 0; i < n; ++i) {
                items[static_cast<size_t>(i)].depth = depths[static_cast<size_t>(i)];
                order.push_back(&items[static_cast<size_t>(i)]);
            }
            expected = order;
            BubbleSort(expected.data(), n);
            SortDrawItems(order.data(), n);
            ASSERT_EQ(order, expected);
        }
    }
}

}  // namespace
