// Event motion files converted as the event loader converts them: the motion
// file's pass (pair table, headers, node tables, keys of the kinds converted
// with the motion), then the scenes' pass, which converts the remaining keys.
// Key arrays that lie over records of the file are refused, no word is
// converted twice, and a motion without tracks is not walked node by node.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "port/byte_order.h"
#include "port/vx_fixup.h"
#include "port/vx_motion.h"
#include "port/vx_swap.h"
#include "src/event/event_convert.h"
#include "tests/support/low_object.h"
#include "tools/fixture/event_file_writer.h"
#include "tools/fixture/fuzz_corpus_event.h"

namespace {

using fixture::KeyKind;
using fixture::MotionSpec;
using fixture::MotionTrack;

// The motion file in word-aligned storage below 4 GiB, and one scene record
// whose locator list names motions 1 to `motions` (host order, as the scene
// pass leaves it).
struct Loaded {
    Loaded(const std::vector<uint8_t>& bytes, uint32_t motions)
        : words((bytes.size() + 3) / 4 + 1, 0), scene(8 + motions, 0) {
        std::memcpy(words.data(), bytes.data(), bytes.size());
        file.data = data();
        file.length = uint32_t(bytes.size());
        uint32_t* record = scene.data();
        const uint32_t list = uint32_t(reinterpret_cast<uintptr_t>(record + 8));
        record[4] = list;     // locator motions
        record[5] = motions;  // their count
        for (uint32_t k = 1; k <= motions; ++k) record[7 + k] = k;
    }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(words.data()); }
    uint32_t U32(uint32_t at) {
        uint32_t v;
        std::memcpy(&v, data() + at, 4);
        return v;
    }
    // Both passes, each a swap pass of its own, as the loader runs them.
    bool Convert() {
        vxBeginSwapPass();
        const bool converted = ConvertEventMotionFile(file);
        vxEndSwapPass();
        if (!converted) return false;
        return ResolveEventMotionNumbers(file, reinterpret_cast<uint8_t*>(scene.data()), 0);
    }
    // Motion k as the scene's locator list holds it.
    const VxMotion* Motion(uint32_t k) { return reinterpret_cast<const VxMotion*>(uintptr_t(scene[7 + k])); }
    lowtest::LowVector<uint32_t> words;
    lowtest::LowVector<uint32_t> scene;
    EventMotionFile file;
};

uint32_t Base(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

TEST(EventMotionFixup, KeyArrayOverItsNodeRecordsIsRefusedAndTheOtherTrackConverts) {
    const std::vector<uint8_t> bytes = fixture::ReproEventMotionKeysOverNodes();
    const uint32_t at = byte_order::ReadBe32(bytes.data() + 8);
    const uint32_t table = byte_order::ReadBe32(bytes.data() + at);
    Loaded loaded(bytes, 1);
    ASSERT_TRUE(loaded.Convert());
    const VxMotion* m = loaded.Motion(1);
    ASSERT_EQ(reinterpret_cast<const uint8_t*>(m), loaded.data() + at);
    ASSERT_EQ(m->nodeData.get(), loaded.data() + table);
    EXPECT_EQ(m->trackInfo, 2u);
    // The position track is left without keys; the node record is not
    // converted a second time as its keys.
    EXPECT_EQ(loaded.U32(table + 0), 0u);
    EXPECT_EQ(loaded.U32(table + 8), 0u);
    // The angle track: two keys, frames 0 and 30, values in host order.
    const uint32_t angles = loaded.U32(table + 4);
    ASSERT_GE(angles, Base(loaded.data()));
    ASSERT_LE(angles - Base(loaded.data()) + 32, bytes.size());
    EXPECT_EQ(loaded.U32(table + 12), 2u);
    const uint32_t keys = angles - Base(loaded.data());
    EXPECT_EQ(loaded.U32(keys + 0), 0u);
    EXPECT_EQ(loaded.U32(keys + 4), 0x100u);
    EXPECT_EQ(int32_t(loaded.U32(keys + 12)), -0x4000);
    EXPECT_EQ(loaded.U32(keys + 16), 30u);
    EXPECT_EQ(loaded.U32(keys + 28), 0x4000u);
}

// Motion k of the file reads as the writer's host-order image of its spec,
// its pointers at the file's address.
void ExpectHostImage(Loaded& loaded, const MotionSpec& spec, uint32_t offset) {
    const fixture::BinaryImage host = fixture::BuildMotionImage(spec, false);
    std::vector<uint8_t> expected = host.bytes();
    const uint32_t base = Base(loaded.data()) + offset;
    for (uint32_t word : host.pointers())
        byte_order::WriteLe32(expected.data() + word, byte_order::ReadLe32(expected.data() + word) + base);
    EXPECT_EQ(0, std::memcmp(loaded.data() + offset, expected.data(), expected.size()));
}

MotionSpec ThreeTracks() {
    MotionSpec three;
    three.frameCount = 30;
    three.type = 0x0007;
    three.trackInfo = 3;
    for (int node = 0; node < 2; ++node) {
        MotionTrack pos{KeyKind::Vector, false, {fixture::VectorKey(0, 1, 2, 3), fixture::VectorKey(29, 1, 1, 1)}, {}};
        MotionTrack ang{KeyKind::Angle3, false, {fixture::Angle3Key(0, 4, 5, 6)}, {}};
        MotionTrack scl{KeyKind::Vector, false, {fixture::VectorKey(0, 7, 8, 9)}, {}};
        three.nodes.push_back({pos, ang, scl});
    }
    return three;
}

TEST(EventMotionFixup, KeyArraysOverThePairTableOrAnotherMotionAreRefused) {
    // Motion 1 (two nodes of three tracks) and motion 2 (one node of two);
    // motion 2's position key array is moved over another record of the file.
    const MotionSpec three = ThreeTracks();
    MotionSpec two;
    two.frameCount = 10;
    two.type = 0x0003;
    two.trackInfo = 2;
    two.nodes = {{MotionTrack{KeyKind::Vector, false, {fixture::VectorKey(2, 10, 11, 12)}, {}},
                  MotionTrack{KeyKind::Angle3, false, {fixture::Angle3Key(3, 13, 14, 15)}, {}}}};
    std::vector<uint32_t> offsets;
    const std::vector<uint8_t> valid = fixture::BuildEventMotionFile({three, two}, &offsets);
    const uint32_t table1 = byte_order::ReadBe32(valid.data() + offsets[0]);
    const uint32_t keys1 = byte_order::ReadBe32(valid.data() + table1);
    const uint32_t table2 = byte_order::ReadBe32(valid.data() + offsets[1]);
    struct Case {
        const char* what;
        uint32_t target;  // where motion 2's position keys now lie
    };
    const Case cases[] = {
        {"the pair table", 8},
        {"motion 1's header", offsets[0]},
        {"motion 1's second node record", table1 + 24},
        {"the middle of motion 1's position keys", keys1 + 8},
        {"motion 2's own node record", table2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = valid;
        byte_order::WriteBe32(bytes.data() + table2, c.target);
        Loaded loaded(bytes, 2);
        ASSERT_TRUE(loaded.Convert());
        const uint32_t base = Base(loaded.data());
        // The pair table and motion 1 are as a valid file leaves them.
        EXPECT_EQ(loaded.U32(8), base + offsets[0]);
        EXPECT_EQ(loaded.U32(12), 2u);
        EXPECT_EQ(loaded.U32(16), base + offsets[1]);
        EXPECT_EQ(loaded.U32(20), 1u);
        EXPECT_EQ(loaded.U32(24), 0u);
        ASSERT_EQ(loaded.Motion(1), reinterpret_cast<const VxMotion*>(loaded.data() + offsets[0]));
        ExpectHostImage(loaded, three, offsets[0]);
        // Motion 2's moved track is refused; its angle track converts.
        ASSERT_EQ(loaded.Motion(2), reinterpret_cast<const VxMotion*>(loaded.data() + offsets[1]));
        EXPECT_EQ(loaded.U32(offsets[1]), base + table2);
        EXPECT_EQ(loaded.U32(offsets[1] + 4), 10u);
        EXPECT_EQ(loaded.U32(table2), 0u);
        EXPECT_EQ(loaded.U32(table2 + 8), 0u);
        EXPECT_EQ(loaded.U32(table2 + 12), 1u);
        const uint32_t ang2 = loaded.U32(table2 + 4) - base;
        ASSERT_LE(ang2 + 16, bytes.size());
        EXPECT_EQ(loaded.U32(ang2), 3u);
        EXPECT_EQ(loaded.U32(ang2 + 4), 13u);
        EXPECT_EQ(loaded.U32(ang2 + 12), 15u);
    }
}

TEST(EventMotionFixup, MotionWithoutTracksAndAHugeNodeCountIsNotWalked) {
    const std::vector<uint8_t> bytes = fixture::ReproEventMotionWithoutTracks();
    Loaded loaded(bytes, 1);
    const auto start = std::chrono::steady_clock::now();
    const bool converted = loaded.Convert();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0);
    ASSERT_TRUE(converted);
    // No track, and a node count too large to keep in the track word.
    EXPECT_EQ(loaded.Motion(1)->trackInfo, 0u);
    EXPECT_EQ(loaded.Motion(1)->type, 0x0003u);
}

TEST(EventMotionFixup, KeysTheScenesPassCannotReachAreRefusedNotLeftInFileOrder) {
    // The node count goes to the scenes' pass through the track word: a count
    // above 4,095, or a track word with its high byte set, cannot be kept there.
    struct Case {
        const char* what;
        uint32_t nodeCount;
        uint16_t trackWord;
    };
    const Case cases[] = {{"node count 5,000", 5000, 2}, {"track word 0x0102", 1, 0x0102}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MotionSpec spec;
        spec.frameCount = 10;
        spec.type = 0x0003;
        spec.trackInfo = 2;
        spec.nodes = {{MotionTrack{KeyKind::Vector, false, {fixture::VectorKey(0, 1, 2, 3)}, {}},
                       MotionTrack{KeyKind::Angle3, false, {fixture::Angle3Key(0, 4, 5, 6)}, {}}}};
        std::vector<uint32_t> offsets;
        std::vector<uint8_t> bytes = fixture::BuildEventMotionFile({spec}, &offsets);
        byte_order::WriteBe32(bytes.data() + 12, c.nodeCount);
        byte_order::WriteBe16(bytes.data() + offsets[0] + 10, c.trackWord);
        const uint32_t table = byte_order::ReadBe32(bytes.data() + offsets[0]);
        Loaded loaded(bytes, 1);
        ASSERT_TRUE(loaded.Convert());
        // Both tracks are without keys: no count is left as the file holds it.
        for (uint32_t at : {0u, 4u, 8u, 12u}) EXPECT_EQ(loaded.U32(table + at), 0u) << at;
    }
}

TEST(EventMotionFixup, ValidMotionsConvertToTheirHostOrderImages) {
    // Every pairing whose keys the scenes' pass converts: each motion must read
    // as the writer's host-order image, its pointers at the file's address.
    std::vector<MotionSpec> specs;
    MotionSpec two;
    two.frameCount = 70000;
    two.type = 0x0003;
    two.trackInfo = 2;
    two.nodes = {
        {MotionTrack{KeyKind::Vector, false, {fixture::VectorKey(0, 1, 2, 3), fixture::VectorKey(65600, 4, 5, 6)}, {}},
         MotionTrack{KeyKind::Angle3, false, {fixture::Angle3Key(7, -1, 0x8000, 9)}, {}}}};
    specs.push_back(two);
    MotionSpec three;
    three.frameCount = 20;
    three.type = 0x0007;
    three.trackInfo = 3;
    for (int node = 0; node < 2; ++node)
        three.nodes.push_back({MotionTrack{KeyKind::Vector, false, {fixture::VectorKey(0, float(node), 0, 1)}, {}},
                               MotionTrack{KeyKind::Angle3, true, {}, {}},
                               MotionTrack{KeyKind::Vector, false, {fixture::VectorKey(19, 2, 2, 2)}, {}}});
    specs.push_back(three);
    MotionSpec camera;
    camera.frameCount = 90;
    camera.type = 0x01C1;
    camera.trackInfo = 4;
    camera.nodes = {
        {MotionTrack{KeyKind::Vector, false, {fixture::VectorKey(0, 1, 1, 1), fixture::VectorKey(89, 0, 5, 0)}, {}},
         MotionTrack{KeyKind::Vector, false, {fixture::VectorKey(0, 0, 0, -1)}, {}},
         MotionTrack{KeyKind::Angle, false, {fixture::AngleKey(0, 0x1234), fixture::AngleKey(45, -8)}, {}},
         MotionTrack{KeyKind::Angle, false, {fixture::AngleKey(0, 0x2000)}, {}}}};
    specs.push_back(camera);
    std::vector<uint32_t> offsets;
    const std::vector<uint8_t> bytes = fixture::BuildEventMotionFile(specs, &offsets);
    Loaded loaded(bytes, uint32_t(specs.size()));
    ASSERT_TRUE(loaded.Convert());
    for (size_t k = 0; k < specs.size(); ++k) {
        SCOPED_TRACE(k);
        ExpectHostImage(loaded, specs[k], offsets[k]);
        EXPECT_EQ(loaded.Motion(uint32_t(k + 1)), reinterpret_cast<const VxMotion*>(loaded.data() + offsets[k]));
        EXPECT_EQ(loaded.U32(8 * uint32_t(k + 1) + 4), uint32_t(specs[k].nodes.size()));
    }
}

}  // namespace
