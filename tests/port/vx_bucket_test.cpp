// Bucket depth sort: bucket choice, order within and across buckets, the free
// list's last node, and the squared length.
#include <gtest/gtest.h>

#include <vector>

#include "port/vx_bucket.h"

namespace {

class BucketTest : public ::testing::Test {
protected:
    void SetUp() override {
        DepthBucketClear();
        nodes.assign(16, DepthBucketNode{});
        for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].next = &nodes[i + 1];
        DepthBucketFreeList = &nodes[0];
    }
    void TearDown() override {
        DepthBucketClear();
        DepthBucketFreeList = nullptr;
    }
    int IndexOf(const DepthBucketNode* n) const { return static_cast<int>(n - nodes.data()); }
    std::vector<DepthBucketNode> nodes;
};

TEST_F(BucketTest, DepthsFallIntoTheirBuckets) {
    struct Case {
        float depth;
        int bucket;
    } const cases[] = {{-1024.0f, 0}, {-1.0f, 63},    {0.0f, 64},   {15.0f, 64},  {16.0f, 65}, {1023.0f, 127},
                       {-5000.0f, 0}, {1024.0f, 127}, {-16.0f, 63}, {-17.0f, 62}, {15.9f, 64}, {-0.5f, 64}};
    for (const Case& c : cases) {
        EXPECT_EQ(DepthBucketIndex(c.depth), c.bucket) << c.depth;
        DepthBucketNode* n = DepthBucketInsert(c.depth);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(DepthBuckets[c.bucket].head, n) << c.depth;
    }
}

TEST_F(BucketTest, FlattenRunsFarthestFirstAndNewestFirstInABucket) {
    // Insertion order a (bucket 65), b (bucket 63), c (bucket 65), d (bucket 0).
    DepthBucketNode* a = DepthBucketInsert(20.0f);
    DepthBucketNode* b = DepthBucketInsert(-3.0f);
    DepthBucketNode* c = DepthBucketInsert(30.0f);
    DepthBucketNode* d = DepthBucketInsert(-2000.0f);
    DepthBucketList out{};
    ASSERT_EQ(DepthBucketFlatten(&out), d);
    const std::vector<DepthBucketNode*> want = {d, b, c, a};
    std::vector<DepthBucketNode*> got;
    for (DepthBucketNode* n = out.head; n; n = n->next) got.push_back(n);
    EXPECT_EQ(got, want);
    EXPECT_EQ(out.tail, a);
    // Backward links agree.
    got.clear();
    for (DepthBucketNode* n = out.tail; n; n = n->prev) got.insert(got.begin(), n);
    EXPECT_EQ(got, want);
}

TEST_F(BucketTest, EmptySetFlattensToNothing) {
    DepthBucketList out{&nodes[0], &nodes[1]};
    EXPECT_EQ(DepthBucketFlatten(&out), nullptr);
    EXPECT_EQ(out.head, nullptr);
    EXPECT_EQ(out.tail, nullptr);
}

TEST_F(BucketTest, TheLastFreeNodeIsNeverHandedOut) {
    for (int i = 0; i < 15; ++i) ASSERT_NE(DepthBucketInsert(static_cast<float>(i)), nullptr) << i;
    ASSERT_EQ(DepthBucketFreeList, &nodes[15]);
    EXPECT_EQ(DepthBucketInsert(0.0f), nullptr);
    EXPECT_EQ(DepthBucketFreeList, &nodes[15]);
}

TEST(VectorLengthSquaredTest, SumsTheSquares) {
    EXPECT_EQ(VectorLengthSquared(1.0f, 2.0f, 2.0f), 9.0f);
    EXPECT_EQ(VectorLengthSquared(-3.0f, 0.0f, 4.0f), 25.0f);
    EXPECT_EQ(VectorLengthSquared(0.0f, 0.0f, 0.0f), 0.0f);
}

}  // namespace
