// Conversion of event scenes, captions and motions from the console images the
// fixture writes: expected values are the writer's inputs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/byte_order.h"
#include "port/vx_motion.h"
#include "port/vx_swap.h"
#include "src/event/event_convert.h"
#include "tests/support/low_object.h"
#include "tools/fixture/event_file_writer.h"

namespace {

using fixture::kEventSceneBase;

// A copy of an image in word-aligned storage below 4 GiB (its pointer words
// are 32-bit once converted), with its console image.
struct Loaded {
    explicit Loaded(const std::vector<uint8_t>& bytes, uint32_t console = kEventSceneBase)
        : words((bytes.size() + 3) / 4 + 1, 0) {
        std::memcpy(words.data(), bytes.data(), bytes.size());
        image.data = data();
        image.console = console;
        image.length = uint32_t(bytes.size());
    }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(words.data()); }
    uint32_t U32(uint32_t at) {
        uint32_t v;
        std::memcpy(&v, data() + at, 4);
        return v;
    }
    float F32(uint32_t at) {
        float v;
        std::memcpy(&v, data() + at, 4);
        return v;
    }
    uint8_t* Ptr(uint32_t at) { return reinterpret_cast<uint8_t*>(uintptr_t(U32(at))); }
    bool Scene() {
        vxBeginSwapPass();
        const bool ok = SwapEventScene(image, data());
        vxEndSwapPass();
        return ok;
    }
    lowtest::LowVector<uint32_t> words;
    ConsoleImage image;
};

// Vertex list {type 0x29 with two data words, end}; polygon list {type 1, end}.
fixture::ChunkModelSpec Model(float radius) {
    fixture::ChunkModelSpec m;
    m.vertexWords = {0x00020029u, 0x3F800000u, 0x40000000u, 0x000000FFu};
    m.polygonWords = {0x0001u, 0x00FFu};
    m.center[0] = 1.5f;
    m.center[1] = -2.0f;
    m.center[2] = 3.25f;
    m.radius = radius;
    return m;
}

// Two sibling nodes sharing one chunk model.
fixture::EventTreeSpec SharedModelTree() {
    fixture::EventTreeSpec tree;
    tree.models = {Model(7.0f)};
    fixture::ObjectNodeSpec a, b;
    a.model = 0;
    a.pos[0] = 10.0f;
    a.ang[1] = 0x4000;
    a.sibling = 1;
    b.model = 0;
    b.pos[2] = -4.0f;
    tree.nodes = {a, b};
    return tree;
}

fixture::EventSceneSpec FullScene() {
    fixture::EventSceneSpec spec;
    spec.trees = {SharedModelTree(), SharedModelTree()};
    fixture::EventSceneRecordSpec scene0, cut1;
    fixture::EventEntitySpec floor;
    floor.tree = 0;
    floor.shade = 0;
    floor.drawFlags = 0x41;
    floor.layer = 2;
    floor.reference[1] = 12.5f;
    scene0.entities = {floor};
    scene0.frames = 300;
    cut1.entities = {floor, floor};
    cut1.entities[1].tree = 1;
    cut1.cameras = {1, 2};
    cut1.locators = {3};
    cut1.steps = true;
    cut1.stepTree = 1;
    cut1.stepPairs = {{1, 2}, {3, 4}};
    cut1.frames = 100;
    spec.scenes = {scene0, cut1};
    spec.textures = {"ev_floor", "ev_sky"};
    spec.textureSizes = {{64, 32}, {256, 128}};
    spec.planes = {{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                   {{-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12}},
                   {{0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 9.5f, 10.5f, 11.5f}}};
    for (int i = 0; i < 32; ++i) spec.opacities[size_t(i)] = 100 - i;
    spec.texturePairs = {{5, 3}, {12, 4}};
    spec.animatedTree = 0;
    spec.upgradeTrees = {1, -1, 0};
    spec.deformableTree = 1;
    spec.shadeSwitch = 1;
    return spec;
}

TEST(EventConvert, TwoNodesSharingAChunkModelConvertItOnce) {
    fixture::EventSceneImage built = fixture::BuildEventScene(FullScene());
    Loaded scene(built.image.bytes());
    ASSERT_TRUE(scene.Scene());
    const uint32_t node0 = built.nodes[0][0], node1 = built.nodes[0][1], model = built.models[0][0];
    uint8_t* const modelAt = scene.data() + model;
    EXPECT_EQ(scene.Ptr(node0 + 4), modelAt);
    EXPECT_EQ(scene.Ptr(node1 + 4), modelAt);
    EXPECT_EQ(scene.Ptr(node0 + 0x30), scene.data() + node1);
    EXPECT_EQ(scene.Ptr(node1 + 0x30), nullptr);
    EXPECT_FLOAT_EQ(scene.F32(node0 + 8), 10.0f);
    EXPECT_EQ(scene.U32(node0 + 0x18), 0x4000u);
    EXPECT_FLOAT_EQ(scene.F32(node1 + 0x10), -4.0f);
    EXPECT_FLOAT_EQ(scene.F32(node1 + 0x20), 1.0f);
    // Converted once: a second conversion would have put the bytes back.
    EXPECT_FLOAT_EQ(scene.F32(model + 8), 1.5f);
    EXPECT_FLOAT_EQ(scene.F32(model + 12), -2.0f);
    EXPECT_FLOAT_EQ(scene.F32(model + 20), 7.0f);
    const auto* vertices = reinterpret_cast<const uint32_t*>(scene.Ptr(model));
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(vertices[0], 0x00020029u);
    EXPECT_EQ(vertices[1], 0x3F800000u);
    EXPECT_EQ(vertices[3], 0x000000FFu);
    const auto* polygons = reinterpret_cast<const uint16_t*>(scene.Ptr(model + 4));
    ASSERT_NE(polygons, nullptr);
    EXPECT_EQ(polygons[0], 0x0001u);
    EXPECT_EQ(polygons[1], 0x00FFu);
}

TEST(EventConvert, SceneConvertedTwiceInOnePassIsUnchangedTheSecondTime) {
    fixture::EventSceneImage built = fixture::BuildEventScene(FullScene());
    Loaded scene(built.image.bytes());
    vxBeginSwapPass();
    ASSERT_TRUE(SwapEventScene(scene.image, scene.data()));
    const lowtest::LowVector<uint32_t> once = scene.words;
    ASSERT_TRUE(SwapEventScene(scene.image, scene.data()));
    EXPECT_EQ(scene.words, once);
    vxEndSwapPass();
    // Records of the scene read in host order.
    uint8_t* const list = scene.Ptr(0);
    ASSERT_EQ(list, scene.data() + built.sceneList);
    EXPECT_EQ(scene.U32(8), 1u);
    EXPECT_EQ(scene.U32(built.sceneList + 0x1C), 300u);
    EXPECT_EQ(scene.U32(built.sceneList + 32 + 0x1C), 100u);
    EXPECT_EQ(scene.U32(built.sceneList + 32 + 0x0C), 2u);
    const uint32_t cameras = built.cameras[1];
    EXPECT_EQ(scene.U32(cameras), 1u);
    EXPECT_EQ(scene.U32(cameras + 4), 2u);
    const uint32_t entity = built.entities[0];
    EXPECT_EQ(scene.Ptr(entity), scene.data() + built.trees[0]);
    EXPECT_EQ(scene.Ptr(entity + 0x10), scene.data() + built.trees[0]);
    EXPECT_FLOAT_EQ(scene.F32(entity + 0x1C), 12.5f);
    EXPECT_EQ(scene.U32(entity + 0x24), 0x41u);
    EXPECT_EQ(scene.U32(entity + 0x28), 2u);
    EXPECT_EQ(scene.U32(0x28), 1u);
    // Texture list names and sizes.
    uint8_t* texlist = scene.Ptr(4);
    ASSERT_NE(texlist, nullptr);
    uint32_t count;
    std::memcpy(&count, texlist + 4, 4);
    ASSERT_EQ(count, 2u);
    uint32_t entries;
    std::memcpy(&entries, texlist, 4);
    uint32_t nameWord;
    std::memcpy(&nameWord, reinterpret_cast<uint8_t*>(uintptr_t(entries)) + 12, 4);
    const char* name = reinterpret_cast<const char*>(uintptr_t(nameWord));
    EXPECT_STREQ(name, "ev_sky");
    int16_t size[2];
    std::memcpy(size, scene.data() + built.sizes + 4, 4);
    EXPECT_EQ(size[0], 256);
    EXPECT_EQ(size[1], 128);
    // The upgrade table and the deformable tree.
    EXPECT_EQ(scene.Ptr(built.upgrades), scene.data() + built.trees[1]);
    EXPECT_EQ(scene.Ptr(built.upgrades + 4), nullptr);
    EXPECT_EQ(scene.Ptr(built.upgrades + 8), scene.data() + built.trees[0]);
    uint8_t* deformable = scene.Ptr(0x1C);
    ASSERT_NE(deformable, nullptr);
    uint32_t tree;
    std::memcpy(&tree, deformable, 4);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(uintptr_t(tree)), scene.data() + built.trees[1]);
    // In a new pass the same words convert again.
    vxBeginSwapPass();
    SwapEventScene(scene.image, scene.data());
    vxEndSwapPass();
    EXPECT_NE(scene.words, once);
}

TEST(EventConvert, ThreeReflectionPlanesAndTwoTexturePairsReadNative) {
    const fixture::EventSceneSpec spec = FullScene();
    fixture::EventSceneImage built = fixture::BuildEventScene(spec);
    Loaded scene(built.image.bytes());
    ASSERT_TRUE(scene.Scene());
    uint8_t* planes = scene.Ptr(0x10);
    ASSERT_EQ(planes, scene.data() + built.planes);
    EXPECT_EQ(scene.U32(built.planes), 3u);
    EXPECT_EQ(scene.U32(built.planes + 4), 100u);
    EXPECT_EQ(scene.U32(built.planes + 4 + 4 * 31), 69u);
    ASSERT_EQ(scene.Ptr(built.planes + 0x84), scene.data() + built.planeRecords);
    for (int p = 0; p < 3; ++p)
        for (int c = 0; c < 12; ++c)
            EXPECT_FLOAT_EQ(scene.F32(built.planeRecords + 48 * p + 4 * c), spec.planes[size_t(p)][size_t(c)])
                << "plane " << p << " word " << c;
    ASSERT_EQ(scene.Ptr(built.animated + 4), scene.data() + built.pairs);
    EXPECT_EQ(scene.U32(built.animated + 8), 2u);
    EXPECT_EQ(scene.U32(built.pairs), 5u);
    EXPECT_EQ(scene.U32(built.pairs + 4), 3u);
    EXPECT_EQ(scene.U32(built.pairs + 8), 12u);
    EXPECT_EQ(scene.U32(built.pairs + 12), 4u);
    // The animated-texture model record and its animation entry.
    EXPECT_EQ(scene.Ptr(built.animatedRecords), scene.data() + built.trees[0]);
    EXPECT_EQ(scene.U32(built.animatedRecords + 4), 1u);
}

// Refusals: every case is a valid scene with one word spoilt.
TEST(EventConvert, PointersCountsAndWalksOutsideTheImageRefuseTheScene) {
    struct Case {
        const char* what;
        void (*spoil)(fixture::EventSceneImage&);
    };
    const Case cases[] = {
        {"entity tree past the end",
         [](fixture::EventSceneImage& b) { b.image.PutRaw(b.entities[0], kEventSceneBase + b.image.size() + 64); }},
        {"entity tree below the image",
         [](fixture::EventSceneImage& b) { b.image.PutRaw(b.entities[0], 0x00001234u); }},
        {"model record running over the end",
         [](fixture::EventSceneImage& b) { b.image.PutRaw(b.nodes[0][0] + 4, kEventSceneBase + b.image.size() - 8); }},
        {"misaligned scene list", [](fixture::EventSceneImage& b) { b.image.PutRaw(0, kEventSceneBase + 2); }},
        {"endless vertex list",
         [](fixture::EventSceneImage& b) {
             const uint32_t list = b.image.Get32(b.models[0][0]) - kEventSceneBase;
             b.image.Put32(list, 0x7FFF0029u);
         }},
        {"last scene index 64", [](fixture::EventSceneImage& b) { b.image.Put32(8, 64); }},
        {"33 reflection planes", [](fixture::EventSceneImage& b) { b.image.Put32(b.planes, 33); }},
        {"negative entity count", [](fixture::EventSceneImage& b) { b.image.Put32(b.sceneList + 4, 0xFFFFFFFFu); }},
        {"camera list past the end",
         [](fixture::EventSceneImage& b) { b.image.Put32(b.sceneList + 32 + 12, 0x100000u); }},
        {"texture pairs past the end", [](fixture::EventSceneImage& b) { b.image.Put32(b.animated + 8, 0x1000000u); }},
    };
    for (const Case& c : cases) {
        fixture::EventSceneImage built = fixture::BuildEventScene(FullScene());
        c.spoil(built);
        Loaded scene(built.image.bytes());
        EXPECT_FALSE(scene.Scene()) << c.what;
        EXPECT_TRUE(scene.image.refused) << c.what;
    }
    // The unspoilt scene converts.
    fixture::EventSceneImage built = fixture::BuildEventScene(FullScene());
    Loaded scene(built.image.bytes());
    EXPECT_TRUE(scene.Scene());
}

// A mesh tree: node, model, two vertex sets (32-bit and 16-bit data), the
// material and one mesh with a parameter; the display list stays as it is.
TEST(EventConvert, MeshTreeConvertsEachFieldByItsWidth) {
    fixture::ConsoleImageWriter w(kEventSceneBase);
    const uint32_t node = w.Alloc(56);
    const uint32_t model = w.Alloc(36);
    const uint32_t sets = w.Alloc(48);
    const uint32_t floats = w.Alloc(24);
    const uint32_t halves = w.Alloc(8);
    const uint32_t material = w.Alloc(16);
    const uint32_t mesh = w.Alloc(16);
    const uint32_t param = w.Alloc(8);
    const uint32_t dlist = w.Alloc(8);
    w.Put32(node, 0x5u);
    w.PutPointer(node + 4, model);
    w.PutFloat(node + 8, 2.5f);
    w.PutFloat(node + 32, 1.0f);
    w.Put32(node + 52, 0x1234u);
    w.PutPointer(model, sets);
    w.PutPointer(model + 4, material);
    w.PutPointer(model + 8, mesh);
    w.Put16(model + 16, 1);
    w.PutFloat(model + 32, 9.0f);
    // Set 0: kind 1, 12-byte elements, two of them; set 1: kind 5, 4-byte elements.
    w.bytes()[sets] = 1;
    w.bytes()[sets + 1] = 12;
    w.Put16(sets + 2, 2);
    w.Put32(sets + 4, 0x77u);
    w.PutPointer(sets + 8, floats);
    w.bytes()[sets + 16] = 5;
    w.bytes()[sets + 17] = 4;
    w.Put16(sets + 18, 2);
    w.PutPointer(sets + 24, halves);
    w.bytes()[sets + 32] = 0xFF;
    for (int i = 0; i < 6; ++i) w.PutFloat(floats + 4 * uint32_t(i), float(i) + 0.5f);
    for (int i = 0; i < 4; ++i) w.Put16(halves + 2 * uint32_t(i), uint16_t(0x0102 * (i + 1)));
    for (int i = 0; i < 4; ++i) w.Put16(material + 2 * uint32_t(i), uint16_t(0x1000 + i));
    w.PutPointer(mesh, param);
    w.Put32(mesh + 4, 1);
    w.PutPointer(mesh + 8, dlist);
    w.Put32(mesh + 12, 8);
    w.bytes()[param] = 0x90;
    w.Put16(param + 2, 0xABCD);
    w.Put32(param + 4, 0x01020304u);
    w.Put32(dlist, 0xDEADBEEFu);
    Loaded image(w.bytes());
    vxBeginSwapPass();
    SwapConsoleMeshTree(image.image, image.data() + node);
    const lowtest::LowVector<uint32_t> once = image.words;
    SwapConsoleMeshTree(image.image, image.data() + node);
    EXPECT_EQ(image.words, once);
    vxEndSwapPass();
    EXPECT_FALSE(image.image.refused);
    EXPECT_EQ(image.U32(node), 0x5u);
    EXPECT_EQ(image.Ptr(node + 4), image.data() + model);
    EXPECT_FLOAT_EQ(image.F32(node + 8), 2.5f);
    EXPECT_EQ(image.U32(node + 52), 0x1234u);
    EXPECT_EQ(image.Ptr(model + 8), image.data() + mesh);
    EXPECT_FLOAT_EQ(image.F32(model + 32), 9.0f);
    uint16_t count;
    std::memcpy(&count, image.data() + model + 16, 2);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(image.U32(sets + 4), 0x77u);
    EXPECT_EQ(image.Ptr(sets + 8), image.data() + floats);
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(image.F32(floats + 4 * uint32_t(i)), float(i) + 0.5f);
    for (int i = 0; i < 4; ++i) {
        uint16_t v;
        std::memcpy(&v, image.data() + halves + 2 * i, 2);
        EXPECT_EQ(v, 0x0102 * (i + 1));
        std::memcpy(&v, image.data() + material + 2 * i, 2);
        EXPECT_EQ(v, 0x1000 + i);
    }
    uint16_t p16;
    std::memcpy(&p16, image.data() + param + 2, 2);
    EXPECT_EQ(p16, 0xABCDu);
    EXPECT_EQ(image.U32(param + 4), 0x01020304u);
    EXPECT_EQ(image.data()[param], 0x90u);
    EXPECT_EQ(image.Ptr(mesh + 8), image.data() + dlist);
    EXPECT_EQ(byte_order::ReadBe32(image.data() + dlist), 0xDEADBEEFu);

    // A vertex set whose data runs past the image refuses it.
    w.Put16(sets + 2, 0x4000);
    Loaded spoilt(w.bytes());
    vxBeginSwapPass();
    SwapConsoleMeshTree(spoilt.image, spoilt.data() + node);
    vxEndSwapPass();
    EXPECT_TRUE(spoilt.image.refused);
}

// The timeline's tables convert by field width; bytes and names stay.
TEST(EventConvert, TimelineFieldsConvertByTheirWidths) {
    fixture::EventTimelineWriter w;
    w.CaptionTiming(255, 1200, 90);
    w.SoundCue(511, 600, 7, 3, 61, "bgm_a", "jingle_b");
    w.ScreenCue(63, 850, 1, 0xFF000000u);
    w.LightCue(3, 255, 200, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0x3F800000u});
    std::vector<uint8_t> bytes = w.bytes();
    // Particle cue 2047: kind 16, locator 3, size 2.5; model effect cue 0:
    // angle Y 90 and frame 40; movie cue 1: kind 4, slot 2, name.
    uint8_t* particle = bytes.data() + 0x0A800 + 56 * 2047;
    byte_order::WriteBe32(particle, 30);
    particle[4] = 16;
    particle[5] = 3;
    byte_order::WriteBe32(particle + 8, 0x40200000u);
    uint8_t* effect = bytes.data() + 0x38800;
    byte_order::WriteBe16(effect + 26, 90);
    byte_order::WriteBe32(effect + 32, 40);
    uint8_t* movie = bytes.data() + 0x39800 + 64;
    byte_order::WriteBe32(movie, 12);
    movie[12] = 4;
    movie[13] = 2;
    std::memcpy(movie + 16, "op360jp.m1v", 12);
    Loaded t(bytes, 0);
    SwapEventTimeline(t.data());
    EXPECT_EQ(int32_t(t.U32(8 * 255)), 1200);
    EXPECT_EQ(int32_t(t.U32(8 * 255 + 4)), 90);
    const uint32_t sound = 0x800 + 72 * 511;
    EXPECT_EQ(t.U32(sound), 600u);
    EXPECT_EQ(t.data()[sound + 4], 7);
    EXPECT_EQ(t.data()[sound + 5], 3);
    int16_t voice;
    std::memcpy(&voice, t.data() + sound + 6, 2);
    EXPECT_EQ(voice, 61);
    EXPECT_STREQ(reinterpret_cast<const char*>(t.data() + sound + 8), "bgm_a");
    EXPECT_STREQ(reinterpret_cast<const char*>(t.data() + sound + 24), "jingle_b");
    const uint32_t screen = 0x9800 + 64 * 63;
    EXPECT_EQ(t.U32(screen), 850u);
    EXPECT_EQ(t.data()[screen + 4], 1);
    EXPECT_EQ(t.U32(screen + 8), 0xFF000000u);
    const uint32_t light = 0x26800 + 68 * (256 * 3 + 255);
    EXPECT_EQ(t.U32(light), 200u);
    EXPECT_EQ(t.U32(light + 4), 2u);
    EXPECT_EQ(t.U32(light + 8), 1u);
    EXPECT_FLOAT_EQ(t.F32(light + 44), 1.0f);
    const uint32_t p = 0x0A800 + 56 * 2047;
    EXPECT_EQ(t.U32(p), 30u);
    EXPECT_EQ(t.data()[p + 4], 16);
    EXPECT_EQ(t.data()[p + 5], 3);
    EXPECT_FLOAT_EQ(t.F32(p + 8), 2.5f);
    int16_t angle;
    std::memcpy(&angle, t.data() + 0x38800 + 26, 2);
    EXPECT_EQ(angle, 90);
    EXPECT_EQ(t.U32(0x38800 + 32), 40u);
    EXPECT_EQ(t.U32(0x39800 + 64), 12u);
    EXPECT_EQ(t.data()[0x39800 + 64 + 12], 4);
    EXPECT_EQ(t.data()[0x39800 + 64 + 13], 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(t.data() + 0x39800 + 64 + 16), "op360jp.m1v");
}

TEST(EventConvert, CueNamesAreCopiedWithinTheirFieldAndOnlyAsPlainFileNames) {
    struct Case {
        const char field[16];
        bool ok;
        const char* copied;
    };
    const Case cases[] = {
        {"bgm_stage", true, "bgm_stage"},
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'}, true, "abcdefghijklmnop"},
        {"-", true, "-"},
        {"", false, ""},
        {"../save", false, ""},
        {"snd/bgm", false, ""},
        {"snd\\bgm", false, ""},
        {"c:bgm", false, ""},
        {"a..b", false, ""},
    };
    for (const Case& c : cases) {
        char out[17];
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(CopyPlainCueName(c.field, sizeof c.field, out, sizeof out), c.ok) << c.copied;
        EXPECT_STREQ(out, c.copied);
    }
    // A 16-byte name does not fit a 16-byte destination with its terminator.
    char small[16];
    EXPECT_FALSE(CopyPlainCueName(cases[1].field, 16, small, sizeof small));
    EXPECT_STREQ(small, "");
}

fixture::MotionSpec PositionAngleMotion(uint16_t trackInfo) {
    fixture::MotionSpec m;
    m.frameCount = 60;
    m.type = 0x0003;
    m.trackInfo = trackInfo;
    std::vector<fixture::MotionTrack> node(trackInfo);
    node[0].kind = fixture::KeyKind::Vector;
    node[0].keys = {fixture::VectorKey(0, 1.5f, 2.5f, -3.0f), fixture::VectorKey(59, 4.0f, 5.0f, 6.0f)};
    node[1].kind = fixture::KeyKind::Angle3;
    node[1].keys = {fixture::Angle3Key(0, 0x100, 0x2000, -0x4000)};
    if (trackInfo == 3) {
        node[2].kind = fixture::KeyKind::Vector;
        node[2].keys = {fixture::VectorKey(0, 1.0f, 1.0f, 1.0f)};
    }
    m.nodes = {node};
    return m;
}

bool ConvertWithMotions(Loaded& scene, Loaded& motions, const fixture::EventSceneImage& built) {
    if (!scene.Scene()) return false;
    EventMotionFile file{motions.data(), motions.image.length};
    vxBeginSwapPass();
    const bool converted = ConvertEventMotionFile(file);
    vxEndSwapPass();
    if (!converted) return false;
    return ResolveEventMotionNumbers(file, scene.data() + built.sceneList, int32_t(scene.U32(8)));
}

TEST(EventConvert, MotionNumbersBecomeMotionsAndUnlistedPairingsKeepTheirKeys) {
    fixture::EventSceneSpec spec = FullScene();
    spec.scenes[0].entities[0].motion = 1;  // (2, 0x0003): converted
    spec.scenes[1].entities[0].motion = 2;  // (3, 0x0003): keys kept
    spec.scenes[1].entities[1].motion = 0;  // none
    spec.scenes[1].cameras = {1, 2};
    spec.scenes[1].locators = {0};
    spec.scenes[1].stepPairs = {{1, 2}};
    fixture::EventSceneImage built = fixture::BuildEventScene(spec);
    std::vector<uint32_t> offsets;
    const std::vector<uint8_t> file =
        fixture::BuildEventMotionFile({PositionAngleMotion(2), PositionAngleMotion(3)}, &offsets);
    Loaded scene(built.image.bytes());
    Loaded motions(file, 0);
    ASSERT_TRUE(ConvertWithMotions(scene, motions, built));

    auto* m1 = reinterpret_cast<VxMotion*>(scene.Ptr(built.entities[0] + 4));
    ASSERT_EQ(reinterpret_cast<uint8_t*>(m1), motions.data() + offsets[0]);
    EXPECT_EQ(m1->frameCount, 60u);
    EXPECT_EQ(m1->type, 0x0003u);
    EXPECT_EQ(m1->trackInfo, 2u);
    const auto* nodes = static_cast<const uint32_t*>(m1->nodeData);
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(nodes[2], 2u);  // key counts
    EXPECT_EQ(nodes[3], 1u);
    const auto* key = reinterpret_cast<const uint8_t*>(uintptr_t(nodes[0]));
    uint32_t frame;
    float x, z;
    std::memcpy(&frame, key + 16, 4);
    std::memcpy(&x, key + 4, 4);
    std::memcpy(&z, key + 12, 4);
    EXPECT_EQ(frame, 59u);
    EXPECT_FLOAT_EQ(x, 1.5f);
    EXPECT_FLOAT_EQ(z, -3.0f);
    const auto* angle = reinterpret_cast<const uint8_t*>(uintptr_t(nodes[1]));
    int32_t az;
    std::memcpy(&az, angle + 12, 4);
    EXPECT_EQ(az, -0x4000);

    // Three tracks of type 0x0003 is not a converted pairing: keys stay big-endian.
    auto* m2 = reinterpret_cast<VxMotion*>(scene.Ptr(built.entities[1] + 4));
    ASSERT_EQ(reinterpret_cast<uint8_t*>(m2), motions.data() + offsets[1]);
    EXPECT_EQ(m2->trackInfo, 3u);
    const auto* nodes2 = static_cast<const uint32_t*>(m2->nodeData);
    ASSERT_NE(nodes2, nullptr);
    const auto* key2 = reinterpret_cast<const uint8_t*>(uintptr_t(nodes2[0]));
    ASSERT_NE(key2, nullptr);
    EXPECT_FLOAT_EQ(byte_order::ReadBeFloat(key2 + 4), 1.5f);
    EXPECT_FLOAT_EQ(byte_order::ReadBeFloat(key2 + 16 + 8), 5.0f);
    EXPECT_EQ(byte_order::ReadBe32(key2 + 16), 59u);

    // Motion 0 stays null; lists and step pairs hold the motions.
    EXPECT_EQ(scene.U32(built.entities[1] + 44 + 4), 0u);
    EXPECT_EQ(scene.Ptr(built.cameras[1]), reinterpret_cast<uint8_t*>(m1));
    EXPECT_EQ(scene.Ptr(built.cameras[1] + 4), reinterpret_cast<uint8_t*>(m2));
}

TEST(EventConvert, MotionNumberPastTheTableOrABrokenMotionFileRefusesTheEvent) {
    {
        fixture::EventSceneSpec spec = FullScene();
        spec.scenes[1].cameras = {1, 3};  // the file has motions 1 and 2
        fixture::EventSceneImage built = fixture::BuildEventScene(spec);
        Loaded scene(built.image.bytes());
        Loaded motions(fixture::BuildEventMotionFile({PositionAngleMotion(2), PositionAngleMotion(2)}), 0);
        EXPECT_FALSE(ConvertWithMotions(scene, motions, built));
    }
    {
        // A motion offset past the file.
        fixture::EventSceneImage built = fixture::BuildEventScene(FullScene());
        std::vector<uint8_t> file = fixture::BuildEventMotionFile({PositionAngleMotion(2)});
        byte_order::WriteBe32(file.data() + 8, uint32_t(file.size()) + 16);
        Loaded scene(built.image.bytes());
        Loaded motions(file, 0);
        EXPECT_FALSE(ConvertWithMotions(scene, motions, built));
    }
    {
        // A pair table without its end pair.
        std::vector<uint8_t> file(64, 0);
        for (size_t at = 8; at < file.size(); at += 8) byte_order::WriteBe32(file.data() + at, 4000);
        Loaded motions(file, 0);
        EventMotionFile f{motions.data(), motions.image.length};
        vxBeginSwapPass();
        EXPECT_FALSE(ConvertEventMotionFile(f));
        vxEndSwapPass();
    }
}

TEST(EventConvert, CaptionEntriesAreFoundAndConverted) {
    const std::vector<uint8_t> bytes =
        fixture::BuildCaptionFile({{3, {"first"}}, {5, {"row one", "row two"}}, {9, {"other"}}});
    Loaded file(bytes, fixture::kEventCaptionBase);
    vxBeginSwapPass();
    uint8_t* entry = FindCaptionEntry(file.image, 5);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry, file.data() + 12);
    int32_t rows;
    std::memcpy(&rows, entry + 8, 4);
    ASSERT_EQ(rows, 2);
    uint32_t rowTable;
    std::memcpy(&rowTable, entry + 4, 4);
    uint32_t textWord;
    std::memcpy(&textWord, reinterpret_cast<uint8_t*>(uintptr_t(rowTable)) + 12, 4);
    const char* text = reinterpret_cast<const char*>(uintptr_t(textWord));
    EXPECT_STREQ(text, "row two");
    EXPECT_EQ(FindCaptionEntry(file.image, 7), nullptr);  // not in the file: the end entry
    EXPECT_FALSE(file.image.refused);
    vxEndSwapPass();

    // A text pointer past the file refuses it.
    std::vector<uint8_t> bad = bytes;
    const uint32_t rowsAt = byte_order::ReadBe32(bad.data() + 4) - fixture::kEventCaptionBase;
    byte_order::WriteBe32(bad.data() + rowsAt + 4, fixture::kEventCaptionBase + uint32_t(bad.size()) + 4);
    Loaded spoilt(bad, fixture::kEventCaptionBase);
    vxBeginSwapPass();
    EXPECT_EQ(FindCaptionEntry(spoilt.image, 3), nullptr);
    EXPECT_TRUE(spoilt.image.refused);
    vxEndSwapPass();
}

}  // namespace
