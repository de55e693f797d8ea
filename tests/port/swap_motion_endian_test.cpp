// Conversion of the keys of a big-endian motion whose header and key pointers
// are already native: the kinds by tracks and type, the frame and count rule,
// and key arrays outside the image.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/vx_fixup.h"
#include "port/vx_motion.h"
#include "port/vx_swap.h"
#include "tests/support/low_object.h"
#include "tools/fixture/motion_writer.h"

namespace {

using fixture::KeyKind;
using fixture::MotionKey;
using fixture::MotionSpec;
using fixture::MotionTrack;

// An aligned copy of an image below 4 GiB, where loaded images live (the
// conversion writes 32-bit addresses).
struct SwapMotionEndianBuffer {
    explicit SwapMotionEndianBuffer(const std::vector<uint8_t>& bytes) : words((bytes.size() + 3) / 4 + 1, 0) {
        std::memcpy(words.data(), bytes.data(), bytes.size());
        size = uint32_t(bytes.size());
    }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(words.data()); }
    VxMotion* motion() { return reinterpret_cast<VxMotion*>(data()); }
    lowtest::LowVector<uint32_t> words;
    uint32_t size;
};

uint32_t SwapMotionEndianBits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// Key array and count of track i of node.
struct SwapMotionEndianTrack {
    const uint32_t* keys;
    uint32_t count;
};
SwapMotionEndianTrack TrackOf(VxMotion* m, uint32_t n, uint32_t node, uint32_t i) {
    const auto* record = static_cast<const uint32_t*>(m->nodeData) + node * n * 2;
    return {reinterpret_cast<const uint32_t*>(uintptr_t(record[i])), record[n + i]};
}

// Converts a big-endian image the way the motion lists do.
void Convert(SwapMotionEndianBuffer& b, uint32_t nodes) {
    vxBeginSwapPass();
    FixupMotionData(b.motion(), b.data(), nodes, b.size);
    SwapMotionEndian(b.motion(), b.data(), b.size);
    vxEndSwapPass();
}

TEST(SwapMotionEndian, ThreeTrackKeysBecomeNative) {
    MotionSpec spec;
    spec.frameCount = 70000;  // a frame beyond 0xFFFF still converts once
    spec.type = 0x0007;
    spec.trackInfo = 3;
    for (int node = 0; node < 2; ++node)
        spec.nodes.push_back(
            {MotionTrack{
                 KeyKind::Vector, false, {fixture::VectorKey(0, 1, 2, 3), fixture::VectorKey(65600, 4, 5, 6)}, {}},
             MotionTrack{KeyKind::Angle3, false, {fixture::Angle3Key(256, -1, 0x8000, 7)}, {}},
             MotionTrack{KeyKind::Vector, true, {}, {}}});
    SwapMotionEndianBuffer b(fixture::BuildMotionImage(spec, true).bytes());
    Convert(b, 2);
    VxMotion* m = b.motion();
    EXPECT_EQ(m->frameCount, 70000u);
    EXPECT_EQ(m->trackInfo, 3);  // the node count taken out of the track word
    for (uint32_t node = 0; node < 2; ++node) {
        const SwapMotionEndianTrack pos = TrackOf(m, 3, node, 0);
        ASSERT_EQ(pos.count, 2u);
        EXPECT_EQ(pos.keys[4], 65600u);
        EXPECT_EQ(pos.keys[1], SwapMotionEndianBits(1.0f));
        EXPECT_EQ(pos.keys[7], SwapMotionEndianBits(6.0f));
        const SwapMotionEndianTrack ang = TrackOf(m, 3, node, 1);
        ASSERT_EQ(ang.count, 1u);
        EXPECT_EQ(ang.keys[0], 256u);
        EXPECT_EQ(int32_t(ang.keys[1]), -1);
        EXPECT_EQ(ang.keys[2], 0x8000u);
        EXPECT_EQ(TrackOf(m, 3, node, 2).keys, nullptr);
    }
}

TEST(SwapMotionEndian, CameraKeysAndOtherPairings) {
    struct Case {
        uint16_t type;
        uint16_t tracks;
        std::vector<KeyKind> kinds;
        // Per track: whether the key value (word 1) is in host order afterwards.
        std::vector<bool> valueConverted;
    };
    const Case cases[] = {
        {0x01C1, 4, {KeyKind::Vector, KeyKind::Vector, KeyKind::Angle, KeyKind::Angle}, {true, true, true, true}},
        {0x0003, 3, {KeyKind::Vector, KeyKind::Angle3, KeyKind::Vector}, {false, false, false}},  // not a kind
    };
    for (const Case& c : cases) {
        MotionSpec spec;
        spec.frameCount = 30;
        spec.type = c.type;
        spec.trackInfo = c.tracks;
        std::vector<MotionTrack> node;
        for (KeyKind k : c.kinds) {
            MotionKey key = k == KeyKind::Angle ? fixture::AngleKey(5, 0x1234) : fixture::VectorKey(5, 9, 9, 9);
            node.push_back(MotionTrack{k, false, {key}, {}});
        }
        spec.nodes = {node};
        SwapMotionEndianBuffer b(fixture::BuildMotionImage(spec, true).bytes());
        Convert(b, 1);
        for (uint32_t i = 0; i < c.tracks; ++i) {
            const SwapMotionEndianTrack t = TrackOf(b.motion(), c.tracks, 0, i);
            ASSERT_NE(t.keys, nullptr);
            const uint32_t host = c.kinds[i] == KeyKind::Angle ? 0x1234u : SwapMotionEndianBits(9.0f);
            EXPECT_EQ(t.keys[1] == host, bool(c.valueConverted[i])) << std::hex << c.type << " track " << i;
        }
    }
}

TEST(SwapMotionEndian, KeyArraysOutsideTheImageAreDropped) {
    MotionSpec spec;
    spec.frameCount = 30;
    spec.type = 0x0003;
    spec.trackInfo = 2;
    // The angle track claims 1000 keys; its array would run past the image.
    spec.nodes = {{MotionTrack{KeyKind::Vector, false, {fixture::VectorKey(0, 1, 1, 1)}, {}},
                   MotionTrack{KeyKind::Angle3, false, {fixture::Angle3Key(0, 1, 1, 1)}, 1000u}}};
    SwapMotionEndianBuffer b(fixture::BuildMotionImage(spec, true).bytes());
    Convert(b, 1);
    EXPECT_EQ(TrackOf(b.motion(), 2, 0, 0).count, 1u);
    EXPECT_EQ(TrackOf(b.motion(), 2, 0, 1).keys, nullptr);
    EXPECT_EQ(TrackOf(b.motion(), 2, 0, 1).count, 0u);
    // A node count beyond the image drops the node table.
    SwapMotionEndianBuffer many(fixture::BuildMotionImage(spec, true).bytes());
    Convert(many, 400);
    EXPECT_EQ(many.motion()->nodeData, nullptr);
}

TEST(SwapMotionEndian, KeysConvertFramesByValueAndValuesOncePerPass) {
    // Frame 1 big-endian reads 0x01000000; frame 3 already native stays.
    uint32_t key16[4] = {0x01000000u, 0x0000803Fu, 0x00000040u, 0x00004040u};
    uint32_t key8[2] = {3u, 0x78563412u};
    vxBeginSwapPass();
    SwapKey16(key16);
    SwapKey16(key16);  // a second visit in the pass changes nothing
    SwapKey8(key8);
    vxEndSwapPass();
    EXPECT_EQ(key16[0], 1u);
    EXPECT_EQ(key16[1], SwapMotionEndianBits(1.0f));
    EXPECT_EQ(key16[2], SwapMotionEndianBits(2.0f));
    EXPECT_EQ(key16[3], SwapMotionEndianBits(3.0f));
    EXPECT_EQ(key8[0], 3u);
    EXPECT_EQ(key8[1], 0x12345678u);
}

}  // namespace
