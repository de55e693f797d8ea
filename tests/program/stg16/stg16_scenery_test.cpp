// Stage 16's scenery and its objects' shared functions: the floor test in one-
// and two-player play and the objects it frees (an object at 600 is on the
// upper floor); the flags' frames (start + frame) mod 24 of their own sets,
// by pixels; the flare registry (a seventh registered flare gets no entry)
// and the nearest-flare rule; the fan's whir (the ordered sound channels:
// effect 8, offset 90, 15 frames, renewed while a player is within 200);
// the bone carried (its turn, its kept byte, the freed animal); the rocks'
// screen test; and, by pixels, the board's look and lying flat, the fan's
// blades turning, the pole scaled.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "platform/layout.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/boss/common/boss_land_object.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/minimal.h"
#include "src/object/o_lens_flare.h"
#include "src/object/o_carry.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg16/box_rock.h"
#include "src/stg16/scenery.h"
#include "src/stg16/stg16_data.h"
#include "src/stg16/stg16_level.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/debug_lines.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/resource_tree.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_scenery_rigs.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage16_scenery.h"

namespace {

// A chunk-model rectangle (x0..x1, y0..y1) of one colour at z = 0, on a node;
// below 4 GiB, neither copied nor moved.
struct ChunkRect16 {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    lowtest::LowObject<VxObject> nodeRecord;
    VxChunkModel& model = *modelRecord;
    VxObject& node = *nodeRecord;
    ChunkRect16(float x0, float x1, float y0, float y1, uint32_t rgb) {
        const std::vector<fixture::ChunkVertex> v = {
            {{x0, y1, 0}, {0, 0, 1}}, {{x0, y0, 0}, {0, 0, 1}}, {{x1, y1, 0}, {0, 0, 1}}, {{x1, y0, 0}, {0, 0, 1}}};
        vwords = lowtest::ToLow(
            fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, rgb << 8 | 0xFFu)).Finish());
        pwords =
            lowtest::ToLow(fixture::PolygonChunkList().Blend(4, 5).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.center[0] = (x0 + x1) / 2;
        model.center[1] = (y0 + y1) / 2;
        model.r = std::fabs(x1 - x0) + std::fabs(y1 - y0);
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

// A flag set: 48 frame references.
struct FlagTable16 {
    Ref32<VxObject> frames[2 * kFlagFrames];
};

class Scenery16Test : public stagetest::StageSceneryRig<Stg16DataOverride> {
protected:
    void SetUp() override {
        StageSceneryRig::SetUp();
        if (HasFatalFailure()) return;
        savedTwo_ = TwoPlayerMode;
        TwoPlayerMode = 0;
        for (Task*& t : Stg16FlareRegistry) t = nullptr;
        ResetSoundCallRecord();
    }
    void TearDown() override {
        for (Task*& t : Stg16FlareRegistry) t = nullptr;
        TwoPlayerMode = savedTwo_;
        StageSceneryRig::TearDown();
    }
    uint8_t savedTwo_ = 0;
};

// ---- The two floors

// One player: a point is on the other floor when it and player 0 are on
// different sides of 600 (600 itself is the upper floor). Two players: only
// when both are on the other side.
TEST_F(Scenery16Test, APointIsOnTheOtherFloorOnlyWhenEveryPlayerIsAcross) {
    struct Case {
        int players;
        float p0, p1, point;
        bool other;
    } const cases[] = {
        {1, 0.0f, 0.0f, 599.9f, false},    {1, 0.0f, 0.0f, 600.0f, true},      {1, 600.0f, 0.0f, 600.0f, false},
        {1, 600.0f, 0.0f, 599.0f, true},   {1, 599.0f, 5000.0f, 0.0f, false},  {1, 700.0f, 0.0f, 1000.0f, false},
        {2, 0.0f, 0.0f, 700.0f, true},     {2, 0.0f, 650.0f, 700.0f, false},   {2, 650.0f, 0.0f, 700.0f, false},
        {2, 650.0f, 700.0f, 100.0f, true}, {2, 650.0f, 599.0f, 100.0f, false}, {2, 0.0f, 600.0f, 599.9f, false},
    };
    MakePlayer(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.players << " players " << c.p0 << " " << c.p1 << " point " << c.point);
        TwoPlayerMode = c.players == 2 ? 1 : 0;
        SetPlayer(0, 0, {0.0f, c.p0, 0.0f}, 0);
        SetPlayer(0, 0, {0.0f, c.p1, 0.0f}, 1);
        EXPECT_EQ(IsOnOtherLevel(VxVector{50.0f, c.point, -20.0f}), c.other);
    }
}

// The floor objects placed at 600 with the player just below free themselves
// at load, and those placed just below stay; in two-player play player 1
// above keeps them. The flags (no floor test) stay.
TEST_F(Scenery16Test, FloorObjectsOfTheOtherFloorAreFreed) {
    struct Case {
        const char* name;
        TaskCallback load;
        bool tested;
    } const cases[] = {{"FAN", &ObjectFan16, true},        {"BOARD", &ObjectBoard16, true},
                       {"BOARD2", &ObjectBoard2_16, true}, {"POLE", &ObjectPole16, true},
                       {"BONE", &ObjectBone16, true},      {"FLAG", &ObjectFlag16, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        TwoPlayerMode = 0;
        SetPlayer(0, 0, {0.0f, 599.0f, 0.0f});
        Task* above = Loaded(c.load, {10.0f, 600.0f, 0.0f});
        EXPECT_EQ(TaskAlive(above), !c.tested);
        Task* below = Loaded(c.load, {10.0f, 599.5f, 0.0f});
        EXPECT_TRUE(TaskAlive(below));
        // Player 0 climbs: the object below goes at its next step.
        SetPlayer(0, 0, {0.0f, 601.0f, 0.0f});
        below->exec(below);
        EXPECT_EQ(TaskAlive(below), !c.tested);
        // Two players, player 1 above with the object: it stays.
        MakePlayer(1);
        TwoPlayerMode = 1;
        SetPlayer(0, 0, {0.0f, 0.0f, 0.0f}, 0);
        SetPlayer(0, 0, {0.0f, 650.0f, 20.0f}, 1);
        Task* kept = Loaded(c.load, {10.0f, 600.0f, 0.0f});
        EXPECT_TRUE(TaskAlive(kept));
    }
}

// ---- Flags

class Scenery16DrawTest : public stagetest::StageDrawScene<Stg16DataOverride> {
protected:
    void SetUp() override {
        StageDrawScene::SetUp();
        if (HasFatalFailure()) return;
        savedFrame_ = StageFrameCounter;
    }
    void TearDown() override {
        StageFrameCounter = savedFrame_;
        StageDrawScene::TearDown();
    }
    Task* Object(VxVector at, VxAngle3 ang = {0, 0, 0}, VxVector scale = {0, 0, 0}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "stage 16 scenery");
        t->setEntry = &keep_;
        t->objectWork->pos = at;
        t->objectWork->ang = ang;
        t->objectWork->scale = scale;
        return t;
    }
    uint32_t savedFrame_ = 0;
    SetObjectSlot keep_{.flags = kSetSlotKeepLoaded};
};

// A flag shows frame (start + frame counter) mod 24 of the animation its Z
// angle's bit 0 picks, from its own set: FLAG's frame 5 of animation 1 red
// and of animation 0 blue, every other frame green; FLAGLOW's frame 5 of
// animation 0 white, the rest dark grey.
TEST_F(Scenery16DrawTest, FlagsShowTheirFrameOfTheirOwnSet) {
    modeltest::ColourChunkSquare green(0.4f, 0x00FF00u), red(0.4f, 0xFF0000u), blue(0.4f, 0x0000FFu);
    modeltest::ColourChunkSquare white(0.4f, 0xFFFFFFu), grey(0.4f, 0x404040u);
    lowtest::LowObject<FlagTable16> flag, low;
    for (int i = 0; i < 2 * kFlagFrames; ++i) {
        flag->frames[i] = &green.node;
        low->frames[i] = &grey.node;
    }
    flag->frames[kFlagFrames + 5] = &red.node;
    flag->frames[5] = &blue.node;
    low->frames[5] = &white.node;
    Stg16DataOverride[int(Stg16Data::FlagFrames)] = flag.get();
    Stg16DataOverride[int(Stg16Data::FlagLowFrames)] = low.get();
    Task* f1 = Object({0.0f, 0.0f, 0.0f}, {0, 0, 1});
    Task* f0 = Object({0.0f, 0.0f, 0.0f}, {0, 0, 2});
    Task* fl = Object({0.0f, 0.0f, 0.0f}, {0, 0, 0});
    ObjectFlag16(f1);
    ObjectFlag16(f0);
    ObjectFlagLow16(fl);
    ASSERT_NE(f1->display3, nullptr);
    ASSERT_NE(fl->display3, nullptr);
    EXPECT_EQ(f1->display, nullptr);
    for (Task* t : {f1, f0, fl}) TaskSpareWord32(t, 1) = 20;  // start frame 20
    // (20 + 9) mod 24 = 5, and so are 33 and 9 + 24 k; 10 and 32 are not.
    for (const uint32_t F : {9u, 33u, 9u + 24u * 1000u}) {
        SCOPED_TRACE(F);
        StageFrameCounter = F;
        EXPECT_TRUE(modeltest::Near(At(Draw(f1->display3, f1), 0.0f, 0.0f), 0xFF0000u, 8));
        EXPECT_TRUE(modeltest::Near(At(Draw(f0->display3, f0), 0.0f, 0.0f), 0x0000FFu, 8));
        EXPECT_TRUE(modeltest::Near(At(Draw(fl->display3, fl), 0.0f, 0.0f), 0xFFFFFFu, 8));
    }
    for (const uint32_t F : {10u, 32u}) {
        SCOPED_TRACE(F);
        StageFrameCounter = F;
        EXPECT_TRUE(modeltest::Near(At(Draw(f1->display3, f1), 0.0f, 0.0f), 0x00FF00u, 8));
        EXPECT_TRUE(modeltest::Near(At(Draw(fl->display3, fl), 0.0f, 0.0f), 0x404040u, 8));
    }
}

// Flags take a random start frame in 0..23 at load; seeds differ.
TEST_F(Scenery16Test, FlagsStartAtARandomFrame) {
    std::vector<uint32_t> starts;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        crt::srand(seed * 7919u);
        Task* f = Loaded(&ObjectFlag16, {10.0f, 0.0f, 0.0f});
        ASSERT_EQ(f->exec, CheckRangeOutExec);
        starts.push_back(TaskSpareWord32(f, 1));
        EXPECT_LT(starts.back(), 24u);
        FreeTask(f);
    }
    int distinct = 0;
    for (uint32_t v = 0; v < 24; ++v) distinct += std::count(starts.begin(), starts.end(), v) > 0 ? 1 : 0;
    EXPECT_GE(distinct, 8);
}

// ---- Flares

// Six flares with X-angle bit 0 take the six entries in order; a seventh
// gets none, nor does a flare without the bit. A freed flare's entry is
// cleared and the next registered flare takes it.
TEST_F(Scenery16Test, ASeventhRegisteredFlareGetsNoEntry) {
    std::vector<Task*> flares;
    for (int i = 0; i < 7; ++i) flares.push_back(Loaded(&ObjectLensFlare16, {float(i), 900.0f, 0.0f}, {1, 0, 0}));
    Task* plain = Loaded(&ObjectLensFlare16, {50.0f, 900.0f, 0.0f}, {0, 0, 0});
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Stg16FlareRegistry[i], flares[size_t(i)]) << i;
    for (Task* t : Stg16FlareRegistry) {
        EXPECT_NE(t, flares[6]);
        EXPECT_NE(t, plain);
    }
    EXPECT_EQ(flares[0]->exec, &EmptyFunction);
    EXPECT_NE(flares[0]->display3, nullptr);
    FreeTask(flares[2]);
    EXPECT_EQ(Stg16FlareRegistry[2], nullptr);
    Task* late = Loaded(&ObjectLensFlare16, {60.0f, 900.0f, 0.0f}, {3, 0, 0});
    EXPECT_EQ(Stg16FlareRegistry[2], late);
}

// The nearest-flare rule against the current camera: a flare is nearest
// unless a registered one is strictly nearer; the seventh (unregistered)
// flare is judged the same way.
TEST_F(Scenery16Test, TheNearestFlareRuleCountsOnlyRegisteredFlares) {
    CameraState camera{};
    camera.eye = {0.0f, 0.0f, 0.0f};
    CameraState* saved = CameraStates[0];
    CameraStates[0] = &camera;
    const int32_t savedView = CurrentViewportIndex;
    CurrentViewportIndex = 0;
    std::vector<Task*> flares;
    for (int i = 0; i < 6; ++i)
        flares.push_back(Loaded(&ObjectLensFlare16, {100.0f + 10.0f * float(i), 0, 0}, {1, 0, 0}));
    Task* seventh = Loaded(&ObjectLensFlare16, {50.0f, 0.0f, 0.0f}, {1, 0, 0});
    EXPECT_EQ(IsNearestFlare(seventh), 1);
    EXPECT_EQ(IsNearestFlare(flares[0]), 1);  // the seventh is not registered: it does not count
    EXPECT_EQ(IsNearestFlare(flares[1]), 0);  // flare 0 is nearer
    seventh->objectWork->pos = {0.0f, 0.0f, 150.0f};
    EXPECT_EQ(IsNearestFlare(seventh), 0);
    // A tie is not nearer.
    seventh->objectWork->pos = {0.0f, 100.0f, 0.0f};
    EXPECT_EQ(IsNearestFlare(seventh), 1);
    EXPECT_EQ(IsNearestFlare(flares[0]), 1);
    CameraStates[0] = saved;
    CurrentViewportIndex = savedView;
}

// ---- Fans

// While player 0 is within 200 the fan renews effect 8 on its task (offset
// 90, 15 frames) every step; at 200 or more it does not. Player 1 counts only
// in two-player play.
TEST_F(Scenery16Test, TheFanWhirsWhileAPlayerIsNear) {
    Task* fan = Loaded(&ObjectFan16, {0.0f, 0.0f, 0.0f});
    ASSERT_EQ(fan->display != nullptr && fan->display3 != nullptr, true);
    const uint32_t owner = SoundOwnerKey(fan);
    SetPlayer(0, 0, {0.0f, 0.0f, 199.0f});
    for (int f = 0; f < 5; ++f) {
        fan->exec(fan);
        int32_t life = 0;
        ASSERT_EQ(Playing(kFanSound, owner, &life), 1) << f;
        EXPECT_EQ(life, 15) << f;
        UpdateSound();
    }
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.owner == owner) EXPECT_EQ(c.volumeOffset, 90);
    StopAllSoundEffects();
    SetPlayer(0, 0, {0.0f, 0.0f, 200.0f});
    fan->exec(fan);
    EXPECT_EQ(Playing(kFanSound, owner), 0);
    MakePlayer(1);
    SetPlayer(0, 0, {0.0f, 0.0f, 150.0f}, 1);
    fan->exec(fan);
    EXPECT_EQ(Playing(kFanSound, owner), 0);
    TwoPlayerMode = 1;
    fan->exec(fan);
    EXPECT_EQ(Playing(kFanSound, owner), 1);
}

// ---- The bone

// Carried by player 0 (facing 0x1000), the bone faces 0x4000 - 0x1000; the
// first carry keeps byte 1 and, with code 0xF2 (chance 1.55), frees an animal
// 3 above it; code 15 frees none. Uncarried, nothing is kept.
TEST_F(Scenery16Test, TheBoneFreesItsAnimalTheFirstTimeItIsCarried) {
    for (const auto& [code, animal] : {std::pair<int16_t, bool>{0xF2, true}, {0x0F, false}}) {
        SCOPED_TRACE(code);
        ResetWorld();
        LastSpawnedMinimal = nullptr;
        Task* bone = Place(&ObjectBone16, {30.0f, 50.0f, 0.0f}, {0, 0, code}, kTaskWorkObject | kTaskWorkVelocity);
        bone->exec(bone);
        ASSERT_NE(GetObjectMoveWork(bone), nullptr);
        EXPECT_EQ(bone->objectWork->character, uint8_t(code));
        bone->exec(bone);
        EXPECT_EQ(bone->setEntry->savedByte, 0);
        works_[0].carriedObject = bone;
        players_[0]->objectWork->ang.y = 0x1000;
        bone->objectWork->flags |= kObjectFlagHeld;
        const float y = bone->objectWork->pos.y;
        bone->exec(bone);
        EXPECT_EQ(bone->objectWork->ang.y, 0x3000);
        EXPECT_EQ(bone->setEntry->savedByte, 1);
        ASSERT_EQ(LastSpawnedMinimal != nullptr, animal);
        if (animal) {
            EXPECT_NEAR(LastSpawnedMinimal->objectWork->pos.y, y + 3.0f, 0.5f);
            // Carried again: no second animal.
            Task* first = LastSpawnedMinimal;
            LastSpawnedMinimal = nullptr;
            bone->exec(bone);
            EXPECT_EQ(LastSpawnedMinimal, nullptr);
            (void)first;
        }
        works_[0].carriedObject = nullptr;
    }
}

// ---- The rocks' screen test

// With camera 0's field of view a quarter turn (k = 320) and the identity as
// the current matrix: in front between depth 15 and 450, |x| below 280 and y
// from -200 up to 160 on the screen.
TEST_F(Scenery16Test, TheRocksScreenTestKeepsToItsBox) {
    const int32_t savedFov = CameraBlocks[0].fieldOfView;
    CameraBlocks[0].fieldOfView = 0x4000;
    ASSERT_NE(vxPushMatrix(), 0);
    vxIdentityMatrix(vxCurrentMatrix());
    struct Case {
        VxVector p;
        int32_t on;
    } const cases[] = {
        {{0, 0, -100}, 1},     {{0, 0, -15}, 0},   {{0, 0, -16}, 1},       {{0, 0, -449}, 1},
        {{0, 0, -450}, 0},     {{0, 0, 100}, 0},   {{87, 0, -100}, 1},     {{-87.6f, 0, -100}, 0},
        {{0, 49.9f, -100}, 1}, {{0, 50, -100}, 0}, {{0, -62.5f, -100}, 1}, {{0, -62.6f, -100}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IsOnScreenForRocks(&c.p), c.on) << c.p.x << " " << c.p.y << " " << c.p.z;
    vxPopMatrix();
    CameraBlocks[0].fieldOfView = savedFov;
}

// ---- Pictures

// The board draws the look |scale z| mod 3 (red, green, blue), scaled by
// scale x + 1 across; with an odd integer part of scale y it lies flat
// (turned -0x4000 about X), and the upright model is then gone from view.
TEST_F(Scenery16DrawTest, TheBoardDrawsItsLookAndLiesFlat) {
    ChunkRect16 r(-0.2f, 0.2f, 0.0f, 0.4f, 0xFF0000u), g(-0.2f, 0.2f, 0.0f, 0.4f, 0x00FF00u),
        b(-0.2f, 0.2f, 0.0f, 0.4f, 0x0000FFu);
    Stg16DataOverride[int(Stg16Data::Board0)] = &r.node;
    Stg16DataOverride[int(Stg16Data::Board1)] = &g.node;
    Stg16DataOverride[int(Stg16Data::Board2)] = &b.node;
    struct Case {
        float z;
        uint32_t colour;
    } const cases[] = {{0.0f, 0xFF0000u}, {1.0f, 0x00FF00u}, {-2.0f, 0x0000FFu}, {4.5f, 0x00FF00u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        Task* t = Object({0.0f, 0.0f, 0.0f}, {0, 0, 0}, {0.0f, 0.0f, c.z});
        ObjectBoard16(t);
        ASSERT_NE(t->display, nullptr);
        const auto frame = Draw(t->display, t);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.2f), c.colour, 8)) << std::hex << At(frame, 0.0f, 0.2f);
        EXPECT_EQ(At(frame, 0.3f, 0.2f), 0u);
        FreeTask(t);
    }
    // Scale x 1: twice as wide.
    Task* wide = Object({0.0f, 0.0f, 0.0f}, {0, 0, 0}, {1.0f, 0.0f, 0.0f});
    ObjectBoard16(wide);
    EXPECT_TRUE(modeltest::Near(At(Draw(wide->display, wide), 0.3f, 0.2f), 0xFF0000u, 8));
    // Scale y 1 (odd): flat, seen edge-on, the upright face gone.
    Task* flat = Object({0.0f, 0.0f, 0.0f}, {0, 0, 0}, {0.0f, 1.0f, 0.0f});
    ObjectBoard16(flat);
    EXPECT_EQ(At(Draw(flat->display, flat), 0.0f, 0.2f), 0u);
    // Scale y 2 (even): upright.
    flat->objectWork->scale.y = 2.0f;
    EXPECT_TRUE(modeltest::Near(At(Draw(flat->display, flat), 0.0f, 0.2f), 0xFF0000u, 8));
}

// The sample tree's records, written by the fixture builder into a data
// module of their own: every object finds its models through the checked
// look-ups (nothing is said missing but the land nodes this scene lacks) and
// draws its own colour where it
// stands, 100 away (20 world units show as 1 at the probes' depth).
TEST_F(Scenery16DrawTest, TheSampleTreesModelsAreFoundAndDrawn) {
    using namespace fixture;
    auto tree = std::make_unique<testtree::ResourceTree>();
    PeDataModuleBuilder b;
    AddStage16SceneryData(b);
    tree->WriteData("DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    stagetest::DebugLines.clear();
    win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    auto rgb = [](uint32_t argb) { return argb & 0xFFFFFFu; };
    struct Case {
        const char* what;
        TaskCallback load;
        VxVector at;
        VxAngle3 ang;
        VxVector scale;
        uint8_t action;
        bool third;  // drawn in the third pass
        float x, y;
        uint32_t colour;
    } const cases[] = {
        {"BOX", &ObjectBox16, {0, -15, -95}, {}, {}, 0, false, 0.0f, 0.0f, rgb(kStage16BoxColour)},
        {"BOX broken", &ObjectBox16, {0, -15, -95}, {}, {}, 1, false, 0.0f, -0.65f, rgb(kStage16BoxBrokenColour)},
        {"ROCK", &ObjectRock16, {0, 0, -95}, {0, 0xFF, 0}, {}, 0, false, 0.0f, 0.0f, rgb(kStage16RockColour)},
        {"BONE", &ObjectBone16, {0, -2, -95}, {}, {}, 0, false, 0.0f, 0.0f, rgb(kStage16BoneColour)},
        {"POLE", &ObjectPole16, {0, -50, -95}, {}, {}, 0, false, 0.0f, 0.0f, rgb(kStage16PoleColour)},
        {"BOARD", &ObjectBoard16, {0, -27, -95}, {}, {}, 0, false, 0.0f, 0.0f, rgb(kStage16BoardColour)},
        {"BOARD2", &ObjectBoard2_16, {0, -15, -95}, {}, {}, 0, false, 0.0f, 0.0f, rgb(kStage16BoardColour)},
        {"FAN blades", &ObjectFan16, {0, 0, -95}, {}, {}, 0, true, 0.0f, 0.0f, rgb(kStage16BladeColour)},
        {"FLAG", &ObjectFlag16, {-10, -25, -95}, {}, {}, 0, true, 0.0f, 0.0f, rgb(kStage16FlagColour)},
        {"FLAGLOW", &ObjectFlagLow16, {-10, -25, -95}, {}, {}, 0, true, 0.0f, 0.0f, rgb(kStage16FlagLowColour)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* t = Object(c.at, c.ang, c.scale);
        c.load(t);
        t->objectWork->action = c.action;
        TaskCallback display = c.third ? t->display3 : t->display;
        ASSERT_NE(display, nullptr);
        const uint32_t seen = At(Draw(display, t), c.x, c.y);
        EXPECT_TRUE(modeltest::Near(seen, c.colour, 12)) << std::hex << seen;
        // Nothing far beside it.
        EXPECT_EQ(At(Draw(display, t), 2.5f, 0.0f), 0u);
        FreeTask(t);
    }
    win::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_EQ(stagetest::SaidContaining("stage 16") - stagetest::SaidContaining("no free land node"), 0);
    ReleaseDataModule();
}

// The fan's blades (a bar to the right) turn about Z by the Z angle summed
// each step: after one step of 0x4000 the bar points up, after two left. The
// frame is drawn in the main display, not turned.
TEST_F(Scenery16DrawTest, TheFansBladesTurnByTheSummedAngle) {
    ChunkRect16 bar(0.1f, 0.6f, -0.05f, 0.05f, 0xFFFFFFu);
    ChunkRect16 frame(-0.05f, 0.05f, -0.6f, -0.3f, 0xFF00FFu);
    Stg16DataOverride[int(Stg16Data::FanBlades0)] = &bar.node;
    Stg16DataOverride[int(Stg16Data::FanFrame0)] = &frame.node;
    Task* fan = Object({0.0f, 0.0f, 0.0f}, {0, 0, 0x4000});
    ObjectFan16(fan);
    ASSERT_EQ(fan->display3 != nullptr, true);
    EXPECT_TRUE(modeltest::Near(At(Draw(fan->display3, fan), 0.4f, 0.0f), 0xFFFFFFu, 8));
    fan->exec(fan);
    const auto up = Draw(fan->display3, fan);
    EXPECT_TRUE(modeltest::Near(At(up, 0.0f, 0.4f), 0xFFFFFFu, 8)) << std::hex << At(up, 0.0f, 0.4f);
    EXPECT_EQ(At(up, 0.4f, 0.0f), 0u);
    fan->exec(fan);
    EXPECT_TRUE(modeltest::Near(At(Draw(fan->display3, fan), -0.4f, 0.0f), 0xFFFFFFu, 8));
    EXPECT_TRUE(modeltest::Near(At(Draw(fan->display, fan), 0.0f, -0.45f), 0xFF00FFu, 8));
    EXPECT_EQ(At(Draw(fan->display, fan), 0.4f, 0.0f), 0u);
}

// The pole stands scaled (scale x + 1 across, scale y + 1 up), turned by Y.
TEST_F(Scenery16DrawTest, ThePoleIsDrawnScaled) {
    ChunkRect16 pole(-0.05f, 0.05f, 0.0f, 0.2f, 0xFFFF00u);
    Stg16DataOverride[int(Stg16Data::Pole)] = &pole.node;
    Task* t = Object({0.0f, -0.5f, 0.0f}, {0, 0, 0}, {1.0f, 2.0f, 0.0f});
    ObjectPole16(t);
    ASSERT_NE(t->display, nullptr);
    const auto frame = Draw(t->display, t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.08f, -0.5f + 0.55f), 0xFFFF00u, 8));
    EXPECT_EQ(At(frame, 0.0f, -0.5f + 0.65f), 0u);
    EXPECT_EQ(At(frame, 0.12f, -0.3f), 0u);
}

// ---- The flares' pictures

class Flare16DrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        std::vector<effecttest::SolidTexture> lens;
        for (int i = 0; i < kLensFlareFrames; ++i) lens.push_back({kLensFlareTextureNames[i], 0xFFC03010u});
        LoadEffectPack("flare16_lens", lens, 97600);
        if (HasFatalFailure()) return;
        AssignLensFlareTextures(&list_);
        savedCamera_ = CameraStates[0];
        savedCount_ = CameraCountInUse;
        savedView_ = CurrentViewportIndex;
        CurrentViewportIndex = 0;
        CameraStates[0] = &camera_;
        CameraCountInUse = 1;
        camera_.eye = {0.0f, 0.0f, 5.0f};
        savedPlayer_ = PlayerObjectWorks[0];
        PlayerObjectWorks[0] = &player_;
        for (Task*& t : Stg16FlareRegistry) t = nullptr;
    }
    void TearDown() override {
        for (Task*& t : Stg16FlareRegistry) t = nullptr;
        PlayerObjectWorks[0] = savedPlayer_;
        CameraStates[0] = savedCamera_;
        CameraCountInUse = savedCount_;
        CurrentViewportIndex = savedView_;
        ClearLensFlareTextures();
        EffectDrawScene::TearDown();
    }
    Task* Flare(VxVector at, int32_t angX) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectLensFlare16, "stage 16 flare");
        t->objectWork->pos = at;
        t->objectWork->ang.x = angX;
        t->exec(t);
        return t;
    }
    bool Drawn(Task* t) {
        ClearFrame();
        t->display3(t);
        const auto frame = Frame();
        for (int y = 0; y < 480; y += 2)
            for (int x = 0; x < 640; x += 2)
                if ((Pixel(frame, x, y) & 0x00FFFFFFu) != 0) return true;
        return false;
    }
    CameraState camera_{};
    CameraState* savedCamera_ = nullptr;
    int32_t savedCount_ = 0, savedView_ = 0;
    ObjectWork player_{};
    ObjectWork* savedPlayer_ = nullptr;
};

// On the lower floor a flare shows only while player 0 is within 70 of
// (200, 0) across; on the upper floor (600 and up) always.
TEST_F(Flare16DrawTest, OnTheLowerFloorFlaresShowOnlyNearTheColumn) {
    Task* flare = Flare({0.0f, 0.5f, 0.0f}, 0);
    struct Case {
        VxVector player;
        bool drawn;
    } const cases[] = {{{0.0f, 0.0f, 0.0f}, false},    {{200.0f, 0.0f, 69.0f}, true}, {{200.0f, 0.0f, 71.0f}, false},
                       {{250.0f, 599.0f, 0.0f}, true}, {{0.0f, 599.0f, 0.0f}, false}, {{0.0f, 600.0f, 0.0f}, true}};
    for (const Case& c : cases) {
        player_.pos = c.player;
        EXPECT_EQ(Drawn(flare), c.drawn) << c.player.x << " " << c.player.y << " " << c.player.z;
    }
}

// A registered flare (X bit 0) draws only while no registered flare is
// nearer to the camera; so does a seventh with the bit (no entry); a flare
// without the bit always draws.
TEST_F(Flare16DrawTest, ARegisteredFlareDrawsOnlyWhenNearest) {
    player_.pos = {0.0f, 700.0f, 0.0f};
    std::vector<Task*> six;
    for (int i = 0; i < 6; ++i) six.push_back(Flare({0.0f, 0.5f, -1.0f - float(i)}, 1));
    Task* seventh = Flare({0.0f, 0.5f, -20.0f}, 1);
    Task* plain = Flare({0.0f, 0.5f, -30.0f}, 0);
    EXPECT_TRUE(Drawn(six[0]));
    EXPECT_FALSE(Drawn(six[3]));
    EXPECT_FALSE(Drawn(seventh));
    EXPECT_TRUE(Drawn(plain));
    // The seventh moved nearest: it draws, and flare 0 does not count it.
    seventh->objectWork->pos = {0.0f, 0.5f, 0.5f};
    EXPECT_TRUE(Drawn(seventh));
    EXPECT_TRUE(Drawn(six[0]));
}

}  // namespace
