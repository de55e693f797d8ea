// Conversion of big-endian model trees and motions in place.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_fixup.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_swap.h"
#include "tests/support/low_object.h"
#include "tools/fixture/chunk_writer.h"
#include "tools/fixture/motion_writer.h"

namespace {

uint32_t VxFixupBits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// An aligned copy of an image below 4 GiB, where loaded images live (the
// conversion writes 32-bit addresses).
struct VxFixupBuffer {
    explicit VxFixupBuffer(const std::vector<uint8_t>& bytes) : words((bytes.size() + 3) / 4 + 1, 0) {
        std::memcpy(words.data(), bytes.data(), bytes.size());
        size = uint32_t(bytes.size());
    }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(words.data()); }
    uint32_t base() { return uint32_t(reinterpret_cast<uintptr_t>(data())); }
    lowtest::LowVector<uint32_t> words;
    uint32_t size;
};

// The host-order image with its pointers relocated to base: what a conversion must produce.
std::vector<uint8_t> Expected(const fixture::BinaryImage& host, uint32_t base) {
    std::vector<uint8_t> out = host.bytes();
    for (uint32_t at : host.pointers()) {
        uint32_t v;
        std::memcpy(&v, out.data() + at, 4);
        v += base;
        std::memcpy(out.data() + at, &v, 4);
    }
    return out;
}

// A vertex list of one chunk of type 41 with two vertices, and a polygon list
// with a texture, a material and a strip chunk.
fixture::ChunkModelSpec SampleModel(float seed) {
    fixture::ChunkModelSpec m;
    m.vertexWords = {41u | (13u << 16), 0u | (2u << 16)};
    for (int i = 0; i < 12; ++i) m.vertexWords.push_back(VxFixupBits(seed + float(i)));
    m.vertexWords.push_back(0xFFu);
    m.polygonWords = {0x0008, 0x1234, 0x0110, 2, 0xAABB, 0xCCDD, 0x0040, 3, 0x0001, 0x0203, 0x0405, 0x00FF};
    m.center[0] = seed;
    m.radius = 2.5f;
    return m;
}

std::vector<fixture::ObjectNodeSpec> SharedTree() {
    // 0 -> child 1; 1 -> child 3, sibling 2; 2 -> child 3 (shared); 3 -> sibling 4 (quaternion node).
    std::vector<fixture::ObjectNodeSpec> nodes(5);
    for (int i = 0; i < 5; ++i) {
        nodes[i].flags = 0x100u * uint32_t(i) + 1;
        nodes[i].pos[0] = float(i);
        nodes[i].pos[2] = -float(i);
        nodes[i].ang[1] = 0x1000 * i;
        nodes[i].scl[1] = 1.5f;
    }
    nodes[0].model = 0;
    nodes[0].child = 1;
    nodes[1].child = 3;
    nodes[1].sibling = 2;
    nodes[2].child = 3;
    nodes[2].model = 1;
    nodes[3].model = 0;  // a model shared by two nodes
    nodes[3].sibling = 4;
    nodes[4].flags = 0x400;
    nodes[4].quat[0] = 0.5f;
    nodes[4].quatW = 0.25f;
    return nodes;
}

class Fixup : public ::testing::Test {
protected:
    void TearDown() override {
        while (vxSwapPassDepth() > 0) vxEndSwapPass();
    }
};

TEST_F(Fixup, SharedSubtreeConvertsEveryWordOnce) {
    const auto nodes = SharedTree();
    const std::vector<fixture::ChunkModelSpec> models = {SampleModel(1.0f), SampleModel(20.0f)};
    const auto be = fixture::BuildModelTreeImage(nodes, models, true);
    const auto host = fixture::BuildModelTreeImage(nodes, models, false);
    VxFixupBuffer buf(be.image.bytes());
    vxBeginSwapPass();
    FixupChunkObjectTree(reinterpret_cast<VxObject*>(buf.data()), buf.data(), buf.size);
    const std::vector<uint8_t> want = Expected(host.image, buf.base());
    EXPECT_EQ(0, std::memcmp(buf.data(), want.data(), want.size()));
    // Converting again in the same pass changes nothing.
    FixupChunkObjectTree(reinterpret_cast<VxObject*>(buf.data()), buf.data(), buf.size);
    EXPECT_EQ(0, std::memcmp(buf.data(), want.data(), want.size()));
    vxEndSwapPass();

    auto* root = reinterpret_cast<VxObject*>(buf.data());
    ASSERT_NE(root->child, nullptr);
    EXPECT_EQ(root->child->child, root->child->sibling->child);
    EXPECT_FLOAT_EQ(root->child->child->sibling->quatW(), 0.25f);
    EXPECT_EQ(root->chunkModel()->plist[1], 0x1234);
}

// The conversions write 32-bit addresses: an image above 4 GiB is a fault of
// the program (not of the data) and stops it, naming the image, rather than
// being converted to addresses that point elsewhere.
TEST_F(Fixup, ImageAbove4GiBStopsTheProgram) {
    if (sizeof(void*) == 4) GTEST_SKIP() << "every address fits in 32 bits";
    std::vector<fixture::ObjectNodeSpec> nodes(1);
    const auto be = fixture::BuildModelTreeImage(nodes, {}, true);
    // A block of this size is mapped on its own, above 4 GiB on this host.
    std::vector<uint32_t> high(1 << 20, 0);
    ASSERT_FALSE(FitsRef32(high.data()));
    std::memcpy(high.data(), be.image.bytes().data(), be.image.bytes().size());
    auto* object = reinterpret_cast<VxObject*>(high.data());
    const uint32_t length = uint32_t(be.image.bytes().size());
    EXPECT_DEATH(FixupChunkObjectTree(object, high.data(), length), "model or motion image.*does not fit in a 32-bit");
    EXPECT_DEATH(FixupMotionData(reinterpret_cast<VxMotion*>(high.data()), high.data(), 1, length),
                 "model or motion image.*does not fit in a 32-bit");
    // The image is as it was.
    EXPECT_EQ(0, std::memcmp(high.data(), be.image.bytes().data(), length));
}

TEST_F(Fixup, NodeWithoutModelConvertsOnlyItsOwnWords) {
    std::vector<fixture::ObjectNodeSpec> nodes(1);
    nodes[0].flags = 0x8;
    nodes[0].pos[1] = 3.0f;
    const auto be = fixture::BuildModelTreeImage(nodes, {}, true);
    const auto host = fixture::BuildModelTreeImage(nodes, {}, false);
    VxFixupBuffer buf(be.image.bytes());
    vxBeginSwapPass();
    FixupChunkObjectTree(reinterpret_cast<VxObject*>(buf.data()), buf.data(), buf.size);
    vxEndSwapPass();
    EXPECT_EQ(0, std::memcmp(buf.data(), host.image.bytes().data(), 52));
    FixupChunkObjectTree(nullptr, buf.data(), buf.size);  // nothing to do
}

TEST_F(Fixup, OffsetsOutsideTheImageBecomeNull) {
    std::vector<fixture::ObjectNodeSpec> nodes(2);
    nodes[0].child = 1;
    nodes[0].sibling = 1;
    nodes[0].model = 0;
    const auto be = fixture::BuildModelTreeImage(nodes, {SampleModel(0.0f)}, true);
    // Cut the image right after node 0 and model 0's record: the child lies outside.
    fixture::BinaryImage img = be.image;
    VxFixupBuffer buf(img.bytes());
    const uint32_t cutAt = 52 * 2 + 24;  // nodes, then the model record; lists lie beyond
    // Point the child at node 1 (inside) and the sibling far outside.
    img.Put32(48, 0x00100000);
    VxFixupBuffer cut(img.bytes());
    vxBeginSwapPass();
    FixupChunkObjectTree(reinterpret_cast<VxObject*>(cut.data()), cut.data(), cutAt);
    vxEndSwapPass();
    auto* root = reinterpret_cast<VxObject*>(cut.data());
    EXPECT_EQ(root->sibling, nullptr);
    EXPECT_EQ(uint32_t(reinterpret_cast<uintptr_t>(root->child.get())), cut.base() + 52);
    ASSERT_NE(root->model, nullptr);
    // The lists lie outside the cut image: dropped, not converted.
    EXPECT_EQ(root->chunkModel()->vlist, nullptr);
    EXPECT_EQ(root->chunkModel()->plist, nullptr);
    (void)buf;
}

TEST_F(Fixup, ListWithoutEndInsideTheImageIsDropped) {
    fixture::ChunkModelSpec m = SampleModel(0.0f);
    m.vertexWords.back() = 0x29;  // no end marker
    m.vertexWords.push_back(0);
    m.polygonWords.clear();
    std::vector<fixture::ObjectNodeSpec> nodes(1);
    nodes[0].model = 0;
    const auto be = fixture::BuildModelTreeImage(nodes, {m}, true);
    VxFixupBuffer buf(be.image.bytes());
    vxBeginSwapPass();
    FixupChunkObjectTree(reinterpret_cast<VxObject*>(buf.data()), buf.data(), buf.size);
    vxEndSwapPass();
    auto* root = reinterpret_cast<VxObject*>(buf.data());
    ASSERT_NE(root->model, nullptr);
    EXPECT_EQ(root->chunkModel()->vlist, nullptr);
}

TEST_F(Fixup, ChunkListsConvertOncePerPass) {
    const auto m = SampleModel(7.0f);
    fixture::BinaryImage be(true), host(false);
    for (auto* img : {&be, &host}) {
        img->Alloc(uint32_t(m.vertexWords.size()) * 4);
        for (size_t i = 0; i < m.vertexWords.size(); ++i) img->Put32(uint32_t(i) * 4, m.vertexWords[i]);
    }
    VxFixupBuffer buf(be.bytes());
    vxBeginSwapPass();
    EXPECT_TRUE(SwapVertexChunkList(buf.data(), buf.size));
    EXPECT_TRUE(SwapVertexChunkList(buf.data(), buf.size));
    vxEndSwapPass();
    EXPECT_EQ(0, std::memcmp(buf.data(), host.bytes().data(), host.bytes().size()));
    // A limit short of the end marker converts nothing.
    VxFixupBuffer fresh(be.bytes());
    vxBeginSwapPass();
    EXPECT_FALSE(SwapVertexChunkList(fresh.data(), fresh.size - 4));
    vxEndSwapPass();
    EXPECT_EQ(0, std::memcmp(fresh.data(), be.bytes().data(), be.bytes().size()));

    fixture::BinaryImage pbe(true), phost(false);
    for (auto* img : {&pbe, &phost}) {
        img->Alloc(uint32_t(m.polygonWords.size()) * 2);
        for (size_t i = 0; i < m.polygonWords.size(); ++i) img->Put16(uint32_t(i) * 2, m.polygonWords[i]);
    }
    VxFixupBuffer pbuf(pbe.bytes());
    vxBeginSwapPass();
    EXPECT_TRUE(SwapPolygonChunkList(pbuf.data(), pbuf.size));
    EXPECT_TRUE(SwapPolygonChunkList(pbuf.data(), pbuf.size));
    vxEndSwapPass();
    EXPECT_EQ(0, std::memcmp(pbuf.data(), phost.bytes().data(), phost.bytes().size()));
    VxFixupBuffer pcut(pbe.bytes());
    EXPECT_FALSE(SwapPolygonChunkList(pcut.data(), pcut.size - 2));
}

// A list refused because it does not end within its limit stays refused when a
// second model reaches it in the same pass, and stays big-endian: a model that
// took it would walk past the image.
TEST_F(Fixup, ListRefusedOnceIsRefusedAgainInThePass) {
    const auto m = SampleModel(3.0f);
    fixture::BinaryImage vbe(true), pbe(true);
    vbe.Alloc(uint32_t(m.vertexWords.size()) * 4);
    for (size_t i = 0; i < m.vertexWords.size(); ++i) vbe.Put32(uint32_t(i) * 4, m.vertexWords[i]);
    pbe.Alloc(uint32_t(m.polygonWords.size()) * 2);
    for (size_t i = 0; i < m.polygonWords.size(); ++i) pbe.Put16(uint32_t(i) * 2, m.polygonWords[i]);
    VxFixupBuffer v(vbe.bytes()), p(pbe.bytes());
    vxBeginSwapPass();
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        EXPECT_FALSE(SwapVertexChunkList(v.data(), v.size - 4));
        EXPECT_FALSE(SwapPolygonChunkList(p.data(), p.size - 2));
    }
    vxEndSwapPass();
    EXPECT_EQ(0, std::memcmp(v.data(), vbe.bytes().data(), v.size));
    EXPECT_EQ(0, std::memcmp(p.data(), pbe.bytes().data(), p.size));
}

fixture::MotionSpec ShapeMotionSpec(uint16_t trackInfo) {
    // Position track (0x1) and vertex-shape keys (0x10): the shape track is index 1 of 2.
    fixture::MotionSpec spec;
    spec.frameCount = 20;
    spec.type = 0x1 | 0x10;
    spec.trackInfo = trackInfo;
    for (int node = 0; node < 2; ++node) {
        fixture::MotionTrack pos;
        pos.kind = fixture::KeyKind::Vector;
        pos.keys = {fixture::VectorKey(0, 1, 2, 3)};
        fixture::MotionTrack shape;
        shape.kind = fixture::KeyKind::Shape;
        shape.keys = {fixture::ShapeKey(0, {1, 2, 3}), fixture::ShapeKey(10, {4, 5, 6})};
        spec.nodes.push_back({pos, shape});
    }
    return spec;
}

TEST_F(Fixup, MotionHeaderNodesAndShapeKeys) {
    const auto spec = ShapeMotionSpec(2);
    const auto be = fixture::BuildMotionImage(spec, true);
    VxFixupBuffer buf(be.bytes());
    vxBeginSwapPass();
    FixupMotionData(reinterpret_cast<VxMotion*>(buf.data()), buf.data(), 2, buf.size);
    vxEndSwapPass();
    const auto* motion = reinterpret_cast<VxMotion*>(buf.data());
    EXPECT_EQ(motion->frameCount, 20u);
    EXPECT_EQ(motion->type, 0x11);
    EXPECT_EQ(motion->trackInfo, 2 | (2 << 4));  // node count in bits 4-15
    auto* record = static_cast<uint32_t*>(motion->nodeData);
    ASSERT_NE(record, nullptr);
    for (int node = 0; node < 2; ++node, record += 4) {
        EXPECT_EQ(record[3], 2u);  // shape key count converted
        const auto* keys = reinterpret_cast<const VxShapeKey*>(uintptr_t(record[1]));
        ASSERT_NE(keys, nullptr);
        EXPECT_EQ(keys[1].frame, 10u);
        // The vertex array's address; the floats themselves stay big-endian.
        uint32_t raw;
        std::memcpy(&raw, keys[1].vertices, 4);
        EXPECT_EQ(raw, vxSwap32(VxFixupBits(4.0f)));
        // Vector keys are not converted here.
        const auto* pos = reinterpret_cast<const uint32_t*>(uintptr_t(record[0]));
        EXPECT_EQ(pos[1], vxSwap32(VxFixupBits(1.0f)));
    }
}

TEST_F(Fixup, MotionTrackWordWithHighByteIsKept) {
    const auto spec = ShapeMotionSpec(0x0102);
    const auto be = fixture::BuildMotionImage(spec, true);
    VxFixupBuffer buf(be.bytes());
    vxBeginSwapPass();
    FixupMotionData(reinterpret_cast<VxMotion*>(buf.data()), buf.data(), 2, buf.size);
    vxEndSwapPass();
    EXPECT_EQ(reinterpret_cast<VxMotion*>(buf.data())->trackInfo, 0x0102);
}

TEST_F(Fixup, MotionKeyCountBeyondTheImageIsRefused) {
    auto spec = ShapeMotionSpec(2);
    spec.nodes[0][1].countWord = 0x10000000;
    const auto be = fixture::BuildMotionImage(spec, true);
    VxFixupBuffer buf(be.bytes());
    vxBeginSwapPass();
    // A key count far past the image end.
    FixupMotionData(reinterpret_cast<VxMotion*>(buf.data()), buf.data(), 2, buf.size);
    vxEndSwapPass();
    auto* record = static_cast<uint32_t*>(reinterpret_cast<VxMotion*>(buf.data())->nodeData.get());
    ASSERT_NE(record, nullptr);
    // The track is left without keys: no reader can follow the count.
    EXPECT_EQ(record[1], 0u);
    EXPECT_EQ(record[3], 0u);
    // The second node's keys are still converted.
    const auto* keys = reinterpret_cast<const VxShapeKey*>(uintptr_t(record[5]));
    EXPECT_EQ(keys[1].frame, 10u);
}

TEST_F(Fixup, MotionNodesBeyondTheImageAreNotRead) {
    const auto spec = ShapeMotionSpec(2);
    const auto be = fixture::BuildMotionImage(spec, true);
    VxFixupBuffer buf(be.bytes());
    // The image ends after the header and the two node records: the key arrays
    // lie outside and the node count asks for far more records.
    const uint32_t length = 12 + 2 * 16;
    vxBeginSwapPass();
    FixupMotionData(reinterpret_cast<VxMotion*>(buf.data()), buf.data(), 1000, length);
    vxEndSwapPass();
    auto* record = static_cast<uint32_t*>(reinterpret_cast<VxMotion*>(buf.data())->nodeData.get());
    ASSERT_NE(record, nullptr);
    for (int i : {0, 1, 4, 5}) EXPECT_EQ(record[i], 0u) << i;
    // Counts of other kinds are not this converter's: the position count stays as stored.
    EXPECT_EQ(record[2], vxSwap32(1u));
    // The words past the image are as they were.
    EXPECT_EQ(0, std::memcmp(buf.data() + length, be.bytes().data() + length, be.bytes().size() - length));
}

TEST_F(Fixup, KeyKindsFindTheirTracksByTheLowerKindBits) {
    struct Case {
        uint16_t type;
        uint16_t n;
        uint32_t track;     // index of the 8-byte key track
        bool offsetSecond;  // kinds 0x10 and 0x20 hold offsets, 0x40 values
    };
    const Case cases[] = {
        {0x1 | 0x2 | 0x20, 3, 2, true},
        {0x1 | 0x10 | 0x20, 3, 2, true},
        {0x80 | 0x40, 2, 1, false},
        {0x2 | 0x40, 2, 0, false},  // 0x2 does not count for kind 0x40
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        fixture::MotionSpec spec;
        spec.type = c.type;
        spec.trackInfo = c.n;
        std::vector<fixture::MotionTrack> tracks(c.n, fixture::NullTrack());
        fixture::MotionTrack keyed;
        keyed.kind = c.offsetSecond ? fixture::KeyKind::Shape : fixture::KeyKind::Angle;
        keyed.keys = c.offsetSecond ? std::vector<fixture::MotionKey>{fixture::ShapeKey(3, {1, 2, 3})}
                                    : std::vector<fixture::MotionKey>{fixture::AngleKey(3, 5)};
        tracks[c.track] = keyed;
        // The other tracks are null.
        spec.nodes.push_back(tracks);
        const auto be = fixture::BuildMotionImage(spec, true);
        VxFixupBuffer buf(be.bytes());
        vxBeginSwapPass();
        FixupMotionData(reinterpret_cast<VxMotion*>(buf.data()), buf.data(), 1, buf.size);
        vxEndSwapPass();
        auto* record = static_cast<uint32_t*>(reinterpret_cast<VxMotion*>(buf.data())->nodeData.get());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record[c.n + c.track], 1u);  // its count converted
        const auto* key = reinterpret_cast<const uint32_t*>(uintptr_t(record[c.track]));
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key[0], 3u);
        if (c.offsetSecond) {
            EXPECT_GT(key[1], buf.base());
            EXPECT_EQ(*reinterpret_cast<const uint32_t*>(uintptr_t(key[1])), vxSwap32(VxFixupBits(1.0f)));
        } else {
            EXPECT_EQ(key[1], 5u);
        }
    }
}

}  // namespace
