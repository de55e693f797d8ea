#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/layout.h"
#include "platform/low_memory.h"

namespace {

struct Node {
    int32_t value;
    Ref32<Node> next;
};
static_assert(sizeof(Node) == 8, "a record of a word and a reference is two words in both flavours");

struct Base {
    int32_t kind;
};
struct Derived : Base {
    int32_t extra;
};

TEST(Ref32, ReadsAndAssignsLikeAPointer) {
    Node* nodes = static_cast<Node*>(LowCalloc(3, sizeof(Node)));
    ASSERT_NE(nodes, nullptr);
    nodes[0] = {1, &nodes[1]};
    nodes[1] = {2, nullptr};
    nodes[1].next = &nodes[2];
    nodes[2] = {3, nullptr};
    int32_t sum = 0;
    for (Node* n = &nodes[0]; n; n = n->next) sum += n->value;
    EXPECT_EQ(sum, 6);
    EXPECT_TRUE(nodes[0].next);
    EXPECT_FALSE(nodes[2].next);
    EXPECT_EQ(nodes[2].next, nullptr);
    EXPECT_EQ(nodes[0].next.get(), &nodes[1]);
    EXPECT_EQ((*nodes[0].next).value, 2);

    // Steps over the element type, as a pointer's.
    Ref32<Node> r = nodes;
    ++r;
    EXPECT_EQ(r->value, 2);
    r += 1;
    EXPECT_EQ(r[0].value, 3);
    EXPECT_EQ(r - nodes, 2);
    LowFree(nodes);
}

TEST(Ref32, HoldsTheAddressInOneWordWithTheSameBitsAsTheAddress) {
    static int32_t word = 7;
    Ref32<int32_t> r = &word;
    uint32_t stored;
    std::memcpy(&stored, &r, 4);
    EXPECT_EQ(stored, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&word)));
    EXPECT_EQ(r.word(), stored);
    EXPECT_EQ(Ref32<int32_t>::FromWord(stored).get(), &word);
    // A record image written with the address word reads back as the reference.
    Node image{};
    std::memcpy(reinterpret_cast<uint8_t*>(&image) + 4, &stored, 4);
    EXPECT_EQ(static_cast<void*>(image.next.get()), static_cast<void*>(&word));
}

TEST(Ref32, ConvertsLikeAVoidPointerAndABasePointer) {
    static Derived d{{5}, 9};
    Ref32<void> untyped = &d;
    auto* back = static_cast<Derived*>(untyped);
    EXPECT_EQ(back->extra, 9);
    Ref32<Base> base = &d;
    EXPECT_EQ(static_cast<Derived*>(base)->extra, 9);
    Ref32<const Derived> constant = Ref32<Derived>(&d);
    EXPECT_EQ(constant->kind, 5);
}

#if !KORVALE_POINTERS_32
TEST(Ref32DeathTest, StoringAnAddressAbove4GiBStopsWithTheTypeNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Node* high = reinterpret_cast<Node*>(uintptr_t{0x1234} << 32);
    EXPECT_DEATH(
        {
            Node n{};
            n.next = high;
        },
        "T = .*Node.*does not fit in a 32-bit data reference");
    EXPECT_DEATH({ Ref32<const char> text(reinterpret_cast<const char*>(uintptr_t{1} << 32)); },
                 "T = const char.*does not fit");
}
#endif

}  // namespace
