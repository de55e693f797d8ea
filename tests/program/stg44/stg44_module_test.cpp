// Stages 44 and 50 over the sample tree: the "stg44" and "stg50" rows select
// their modules; the inits run the modules' frame in its order (stage 50
// without its stage motions and the players' restoration), the land goes to
// the sorted queue (44) or the land manager beside a queue of its own (50);
// 600 frames run (stage 50 in split screen with both players) and the free
// gives back every block, motion slot 86 and the hunt's tables. The "_uv"
// land scrolls by (speed x a) & 0x1FF with a = (8 f) & 0xFFFF and glows from
// dark grey to white, both by pixels; without rows, or with a row outside the
// data module, nothing (or that row) is animated, said once. The fog follows
// the view's pitch from the neutral record toward fog A (up) or B (down); a
// missing fog file leaves its side neutral. The depth drone plays while
// player 0 is below height 500 and is silent above it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/object/ef_fog.h"
#include "src/object/o_gemstone.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg44/gravity_fields.h"
#include "src/stg44/stg44.h"
#include "src/stg44/stg50.h"
#include "platform/win_debug.h"
#include "tests/support/debug_lines.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/sample_scene.h"
#include "tests/support/scroll_quadrant_check.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage44.h"

namespace stg44_module_test {

struct Rgb {
    int r, g, b;
};
Rgb Channels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

constexpr double kTurn = 2.0 * 3.14159265358979;

// The glow's grey at stage frame f: 0x10 to 0xFF by 0.5 + 0.5 sin(512 f).
double GlowGrey(uint32_t f) {
    const double t = 0.5 + 0.5 * std::sin(double(512u * f % 65536u) * kTurn / 65536.0);
    return 16.0 + (255.0 - 16.0) * t;
}

// The scroll offset at frame f: a = (8 f) & 0xFFFF, the product speed x a
// kept to 16 bits, & 0x1FF.
int32_t Offset(int32_t speed, uint32_t f) {
    const int64_t a = int64_t((8u * f) & 0xFFFFu);
    return int32_t((uint64_t(int64_t(speed) * a) & 0xFFFFu) & 0x1FFu);
}

// Where a texture coordinate falls within its repeat (255 a repeat), 0..1.
double Within(int32_t coordinate) {
    const double t = std::fmod(double(coordinate) / 255.0, 1.0);
    return t < 0 ? t + 1.0 : t;
}

int CountOf(const std::vector<std::string>& calls, const char* name) {
    int n = 0;
    for (const std::string& c : calls) n += c == name ? 1 : 0;
    return n;
}

class Stg44ModuleTest : public sampletest::SampleTreeScene {
protected:
    std::vector<uint8_t> Shoot(const VxVector& eye, const VxVector& look) {
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        FadeColour = 0;
        std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        CameraCountInUse = cameras;
        return frame;
    }
    // The glow pad's colour after the background's step at frame f.
    Rgb GlowAt(uint32_t f) {
        StageFrameCounter = f;
        SpaceHuntBgExec(SpaceHuntBgTask);
        const float* q = fixture::kStage44GlowPad;
        const VxVector eye{q[0], q[1] + 150.0f, q[2] - 150.0f};
        const VxVector look{0.0f, -150.0f, 150.0f};
        const std::vector<uint8_t> picture = Shoot(eye, look);
        return Channels(PixelOfWorldPoint(picture, eye, look, {q[0], q[1], q[2]}));
    }
};

TEST_F(Stg44ModuleTest, BothModulesRunTheirFrameInOrderAndStandDown) {
    struct Case {
        const char* row;
        int32_t stage;
        ModeDescriptor* mode;
        const char* name;
        bool twoPlayer;
        std::vector<int> initSteps;
        int freeSteps;
    };
    const Case cases[] = {
        {"stg44",
         44,
         &Stg44Mode,
         "STG44   ",
         false,
         {1, 2, 3, 4, 5, 6, 7, 17, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19},
         10},
        {"stg50", 50, &Stg50Mode, "STG50   ", true, {1, 2, 3, 4, 5, 6, 7, 17, 8, 9, 10, 12, 13, 14, 15, 16, 18, 19}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const ModeTableRow* row = FindModeRow(c.row);
        ASSERT_NE(row, nullptr);
        CurrentMode = nullptr;
        row->prolog();
        ASSERT_EQ(CurrentMode, c.mode);
        EXPECT_EQ(std::string(c.mode->name, 8), c.name);
        EXPECT_EQ(c.mode->kind, 0);
        CurrentMode = nullptr;

        CrashDebrisSettings = {0.5f, 0.5f, 5, 5.0f};
        StageStepLog().clear();
        ASSERT_TRUE(StartStageAsSession(c.stage, c.mode, c.twoPlayer));
        std::vector<std::string> want;
        for (int n : c.initSteps) want.push_back("init " + std::to_string(n));
        EXPECT_EQ(StageStepLog(), want);
        EXPECT_NE(SetObjectTask, nullptr);
        ASSERT_NE(SpaceHuntBgTask, nullptr);
        // The land: stage 44's in the sorted queue (the land manager keeps
        // what the queue does not take), stage 50's with the land manager and
        // a depth-sort queue of 128 of its own; both lit by the point lights.
        EXPECT_NE(EpTask, nullptr);
        EXPECT_EQ(SortQueueCapacity, 128);
        EXPECT_NE(LandManagerTask, nullptr);
        EXPECT_EQ(LandPointLightMode, 1);
        // Low-gravity debris: damping 0.99, gravity 0.03, 60 + 0-30 frames.
        EXPECT_FLOAT_EQ(CrashDebrisSettings.damping, 0.99f);
        EXPECT_FLOAT_EQ(CrashDebrisSettings.gravity, 0.03f);
        EXPECT_EQ(CrashDebrisSettings.lifeBase, 60);
        EXPECT_FLOAT_EQ(CrashDebrisSettings.lifeRange, 30.0f);
        // The rows taken once: the scroll row and the glow row.
        ASSERT_EQ(SpaceHuntDataNow.uvcCount, 2);
        EXPECT_EQ(SpaceHuntDataNow.uvc[0].uSpeed, fixture::kStage44ScrollUSpeed);
        EXPECT_EQ(SpaceHuntDataNow.uvc[0].vSpeed, fixture::kStage44ScrollVSpeed);
        EXPECT_EQ(SpaceHuntDataNow.uvc[1].source, nullptr);
        // The hunt points at the stage's hint keys and piece paths.
        EXPECT_NE(HuntHintRows, nullptr);
        EXPECT_EQ(HuntHintRowCount, fixture::kStage44HuntPieces);
        EXPECT_NE(HuntPiecePaths, nullptr);
        // The hunt's hooks: the piece (slot 3) and its get sign (slot 4).
        EXPECT_NE(CommonObjectHooks[3], nullptr);
        EXPECT_NE(CommonObjectHooks[kHookHuntPieceFound], nullptr);
        if (c.stage == 44) {
            ASSERT_NE(CharacterMotionTable[86].motion, nullptr);
            EXPECT_EQ(CharacterMotionTable[86].nodeCount, 62);
        } else {
            EXPECT_EQ(CharacterMotionTable[86].motion, nullptr) << "stage 50 registers no stage motions";
        }
        // The descriptor's exec makes the mover manager when there is none.
        c.mode->exec();
        EXPECT_NE(SpaceHuntMoverTask, nullptr) << "the mover manager";
        {
            stagetest::UndrawnFrames undrawn;
            stagetest::StageFrames(600);
        }
        ASSERT_NE(PlayerObjectWorks[0], nullptr);
        if (c.twoPlayer) {
            EXPECT_NE(PlayerObjectWorks[1], nullptr);
        }
        EXPECT_NE(SpaceHuntMoverTask, nullptr) << "the mover manager lasts";
        StageStepLog().clear();
        UnloadStage();
        int frees = 0;
        for (const std::string& s : StageStepLog()) frees += s.rfind("free ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(frees, c.freeSteps);
        EXPECT_EQ(SpaceHuntBgTask, nullptr);
        EXPECT_EQ(SpaceHuntMoverTask, nullptr);
        EXPECT_EQ(GameBlocksHeld(), 0u);
        EXPECT_EQ(CharacterMotionTable[86].motion, nullptr);
        // The hunt's tables restored.
        EXPECT_EQ(HuntHintRows, nullptr);
        EXPECT_EQ(HuntHintRowCount, -1);
        EXPECT_EQ(HuntPiecePaths, nullptr);
        EXPECT_EQ(CommonObjectHooks[3], nullptr);
        EXPECT_EQ(CommonObjectHooks[kHookHuntPieceFound], nullptr);
    }
}

TEST_F(Stg44ModuleTest, TheGlowRowRunsFromDarkToWhiteAndTheScrollRowShowsItsQuadrant) {
    ASSERT_NO_FATAL_FAILURE(PlayStage("stg44", 44, &Stg44Mode, 20));
    ASSERT_NE(SpaceHuntBgTask, nullptr);
    for (uint32_t f : {32u, 96u, 64u}) {
        SCOPED_TRACE(f);
        const Rgb c = GlowAt(f);
        EXPECT_NEAR(c.r, c.g, 10);
        EXPECT_NEAR(c.g, c.b, 10) << "grey";
        EXPECT_NEAR(c.r, GlowGrey(f), 30);
    }
    // The scroll: a frame for each quadrant, its coordinates well inside it.
    const float* s = fixture::kStage44ScrollPad;
    const VxVector eye{s[0], s[1] + 150.0f, s[2] - 150.0f};
    const VxVector look{0.0f, -150.0f, 150.0f};
    scrollcheck::ExpectEachQuadrantShown(
        8000, [](uint32_t f) { return Within(fixture::kStage44ScrollKeyU + Offset(fixture::kStage44ScrollUSpeed, f)); },
        [](uint32_t f) { return Within(fixture::kStage44ScrollKeyV + Offset(fixture::kStage44ScrollVSpeed, f)); },
        fixture::kStage44ScrollQuadrants,
        [&](uint32_t f) {
            StageFrameCounter = f;
            SpaceHuntBgExec(SpaceHuntBgTask);
            return PixelOfWorldPoint(Shoot(eye, look), eye, look, {s[0], s[1], s[2]});
        });
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// With a count of 0 nothing is animated: the glow pad keeps its black; a
// glow row whose node lies outside the data module is left out (said once)
// while the module's own rows still run.
TEST_F(Stg44ModuleTest, WithoutRowsOrWithARowOutsideTheModuleThatRowDoesNothing) {
    auto* count = static_cast<int32_t*>(QTX_GetDataDllSymbol("uvcCount_stg44"));
    auto* rows = static_cast<uint32_t*>(QTX_GetDataDllSymbol("uvcinfo_stg44"));
    ASSERT_NE(count, nullptr);
    ASSERT_NE(rows, nullptr);
    const int32_t savedCount = *count;
    {
        *count = 0;
        ASSERT_NO_FATAL_FAILURE(PlayStage("stg44", 44, &Stg44Mode, 5));
        EXPECT_EQ(SpaceHuntDataNow.uvcCount, 0);
        // White at f 32 and dark at f 96 when animated: here the pad keeps
        // whatever colour it had.
        const Rgb a = GlowAt(32), b = GlowAt(96);
        EXPECT_NEAR(a.r, b.r, 4);
        EXPECT_NEAR(a.g, b.g, 4);
        EXPECT_NEAR(a.b, b.b, 4);
        UnloadStage();
        *count = savedCount;
    }
    {
        // The glow row's node pointed at a record of the test's own.
        static uint8_t outside[64] = {};
        const uint32_t savedNode = rows[4];
        rows[4] = uint32_t(reinterpret_cast<uintptr_t>(outside));
        stagetest::DebugLines.clear();
        win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
        ASSERT_NO_FATAL_FAILURE(PlayStage("stg44", 44, &Stg44Mode, 5));
        EXPECT_EQ(SpaceHuntDataNow.uvcCount, 2);
        EXPECT_EQ(SpaceHuntDataNow.uvc[1].node, nullptr) << "the glow row is left out";
        EXPECT_NE(SpaceHuntDataNow.uvc[0].node, nullptr) << "the scroll row stays";
        const Rgb a = GlowAt(32), b = GlowAt(96);
        EXPECT_NEAR(a.r, b.r, 4);
        EXPECT_NEAR(a.g, b.g, 4);
        EXPECT_NEAR(a.b, b.b, 4);
        EXPECT_EQ(stagetest::SaidContaining("a row of uvcinfo_stg44 does not fit the data module"), 1);
        UnloadStage();
        win::SetDebugOutputSink(nullptr, nullptr);
        rows[4] = savedNode;
    }
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// The fog by the view's pitch: s = sin(x angle); the neutral record blended
// toward fog A (s > 0) or fog B by |s|, as the fog task applies it.
TEST_F(Stg44ModuleTest, TheFogFollowsThePitchAndAMissingFileLeavesItNeutral) {
    ASSERT_TRUE(StartStageAsSession(44, &Stg44Mode));
    struct Case {
        int32_t pitch;
        uint32_t towards;  // 0: neutral alone
    };
    const Case cases[] = {{0, 0},
                          {0x4000, fixture::kStage44FogAColour},
                          {-0x4000, fixture::kStage44FogBColour},
                          {0x1000, fixture::kStage44FogAColour},
                          {-0x1000, fixture::kStage44FogBColour}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        LandViewCameras[0].ang.x = c.pitch;
        SpaceHuntBgExec(SpaceHuntBgTask);
        BlendFogData();
        const double s = std::fabs(std::sin(double(c.pitch) * kTurn / 65536.0));
        const double far = 100000.0 + s * (double(fixture::kStage44FogFar) - 100000.0);
        EXPECT_NEAR(vxFogSettings.end, far, 20.0);
        const Rgb want = Channels(c.towards);
        const uint32_t got = vxFogSettings.color;  // red in the low byte
        EXPECT_NEAR(int(got & 0xFF), want.r * s, 3);
        EXPECT_NEAR(int((got >> 8) & 0xFF), want.g * s, 3);
        EXPECT_NEAR(int((got >> 16) & 0xFF), want.b * s, 3);
    }
    // By pixels: with the view looking straight up or down, the pad 4,000
    // away (beyond the fog's far distance) takes fog A's or fog B's colour.
    for (const Case& c : {cases[1], cases[2]}) {
        SCOPED_TRACE(c.pitch);
        LandViewCameras[0].ang.x = c.pitch;
        SpaceHuntBgExec(SpaceHuntBgTask);
        BlendFogData();
        vxApplyFog();
        const float* q = fixture::kStage44ScrollPad;
        const VxVector eye{q[0], q[1] + 150.0f, q[2] - 4000.0f};
        const VxVector look{0.0f, -150.0f, 4000.0f};
        const std::vector<uint8_t> picture = Shoot(eye, look);
        const Rgb got = Channels(PixelOfWorldPoint(picture, eye, look, {q[0], q[1], q[2]}));
        const Rgb want = Channels(c.towards);
        EXPECT_NEAR(got.r, want.r, 30);
        EXPECT_NEAR(got.g, want.g, 30);
        EXPECT_NEAR(got.b, want.b, 30);
    }
    LandViewCameras[0].ang.x = 0;
    UnloadStage();
    // Without fog A's file, looking up stays neutral (no fog); fog B still
    // comes down.
    std::filesystem::remove(tree_->Root() + "/resource/gd_PC/stg44_fogA.bin");
    ASSERT_TRUE(StartStageAsSession(44, &Stg44Mode));
    LandViewCameras[0].ang.x = 0x4000;
    SpaceHuntBgExec(SpaceHuntBgTask);
    BlendFogData();
    EXPECT_GE(vxFogSettings.end, 100000.0f);
    EXPECT_EQ(vxFogSettings.color & 0xFFFFFFu, 0u);
    LandViewCameras[0].ang.x = -0x4000;
    SpaceHuntBgExec(SpaceHuntBgTask);
    BlendFogData();
    EXPECT_NEAR(vxFogSettings.end, fixture::kStage44FogFar, 20.0);
    LandViewCameras[0].ang.x = 0;
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// The sky's planets turn about their models' centres at their nodes' places:
// at F = 0 planets A and C are not turned and B is turned about X only, so
// each shows its colour at its node's place from the viewer (stage 44's mesh
// planets and stage 50's chunk planets). The fog's state before the sky comes
// back after it, and the fog override's is left alone.
TEST_F(Stg44ModuleTest, ThePlanetsShowAtTheirNodesAndTheFogComesBackAsItWas) {
    struct Case {
        int32_t stage;
        const ModeDescriptor* mode;
    };
    for (const Case& c : {Case{44, &Stg44Mode}, Case{50, &Stg50Mode}}) {
        SCOPED_TRACE(c.stage);
        ASSERT_TRUE(StartStageAsSession(c.stage, c.mode));
        const VxVector eye{0.0f, 3000.0f, -3000.0f};
        const VxVector look{0.0f, 0.0f, 1.0f};
        for (uint32_t f : {0u, 4u}) {
            SCOPED_TRACE(f);
            StageFrameCounter = f;
            const std::vector<uint8_t> sky = Shoot(eye, look);
            for (int i = 0; i < 3; ++i) {
                const float* p = fixture::kStage44PlanetPlaces[i];
                const Rgb got = Channels(PixelOfWorldPoint(sky, eye, look, {eye.x + p[0], eye.y + p[1], eye.z + p[2]}));
                const uint8_t* want = fixture::kStage44PlanetColours[i];
                EXPECT_NEAR(got.r, want[0], 45) << "planet " << i;
                EXPECT_NEAR(got.g, want[1], 45) << "planet " << i;
                EXPECT_NEAR(got.b, want[2], 45) << "planet " << i;
            }
        }
        const VxFogSettings saved = vxFogSettings;
        struct Fog {
            uint8_t enable, lock;
        };
        for (const Fog& g : {Fog{0, 0}, Fog{1, 0}, Fog{0, 1}, Fog{1, 1}}) {
            SCOPED_TRACE(::testing::Message() << "enable " << int(g.enable) << " lock " << int(g.lock));
            vxFogSettings.enable = g.enable;
            vxFogSettings.lock = g.lock;
            Stage44SkyDisplay(SpaceHuntBgTask);
            EXPECT_EQ(vxFogSettings.enable, g.enable);
        }
        vxFogSettings = saved;
        vxApplyFog();
        UnloadStage();
        EXPECT_EQ(GameBlocksHeld(), 0u);
    }
}

// The drone (stage effect 12, 30 frames) each step while player 0 is below
// 500; none at 500 or above.
TEST_F(Stg44ModuleTest, TheDepthDroneIsSilentAbove500) {
    ASSERT_TRUE(StartStageAsSession(44, &Stg44Mode));
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    // Plain tables of the stage's slot, the listener where the drone sounds
    // (below the viewer at the drone's height), so that it takes a channel.
    soundtest::PlainSoundTables sound;
    sound.Start({0});
    SoundListeners[0] = {LandViewCameras[0].pos.x, kStg44DroneY, LandViewCameras[0].pos.z};
    struct Case {
        float y;
        int plays;
    };
    for (const Case& c : {Case{0.0f, 3}, Case{499.0f, 3}, Case{500.0f, 0}, Case{2000.0f, 0}}) {
        SCOPED_TRACE(c.y);
        PlayerObjectWorks[0]->pos.y = c.y;
        ResetSoundCallRecord();
        for (int i = 0; i < 3; ++i) Stage44Exec();
        EXPECT_EQ(CountOf(SoundCallSequence(), "PlaySoundEffectTimedAt"), c.plays);
        if (c.plays != 0) {
            // What plays is stage effect 12.
            bool drone = false;
            for (const SoundChannel& ch : SoundChannels)
                drone = drone || ((ch.state & kChannelUsed) != 0 && ch.effect == 12);
            EXPECT_TRUE(drone);
        }
    }
    sound.Stop();
    UnloadStage();
}

TEST_F(Stg44ModuleTest, TheListsKeepTheirRowsAndStage50sMoleDiffers) {
    const ObjectList* list44 = Stg44ObjectList();
    const ObjectList* list50 = Stg50ObjectList();
    ASSERT_EQ(list44->count, 93u);
    ASSERT_EQ(list50->count, 93u);
    struct Case {
        int row;
        const char* name;
        uint8_t workFlags;
        uint16_t flags;
        float rangeSquared;
    };
    const Case cases[] = {
        {15, "GEMSTONE", 2, 0x84, 0},
        {36, "BRAKDAI", 6, 0x0001, 19360000},
        {59, "BOLL THE MOLE", 2, 0x0005, 416260},
        {61, "E PATH", 2, 0x0005, 1000000},
        {63, "SG_ITEMBOX", 2, 0x31, 90000},
        {64, "SG_RING", 2, 0x11, 90000},
        {67, "SG_SEARCHBOX", 2, 0, 0},
        {68, "GRAV_SW", 0x02, 1, 9000000},
        {69, "AIRCONT", 0x06, 1, 4000000},
        {70, "IRON3", 0x02, 1, 640000},
        {71, "SOLID3", 0x02, 1, 640000},
        {72, "SHUT", 0x06, 1, 3240000},
        {73, "FIREBALL", 0x02, 1, 160000},
        {74, "DMK", 0x06, 1, 640000},
        {75, "ORE", 0x02, 1, 640000},
        {76, "SL", 0x02, 1, 640000},
        {77, "ASHIBA", 0x06, 1, 640000},
        {78, "STAGE", 0x06, 1, 640000},
        {79, "PIC", 0x03, 1, 640000},
        {80, "FB2", 0x02, 1, 640000},
        {81, "LIGHT SW", 0x02, 0, 0},
        {82, "POLE", 0x02, 1, 640000},
        {83, "PLANTER", 0x06, 1, 3240000},
        {84, "LIGHT SW F", 0x02, 1, 810000},
        {85, "O HAZ BOMB", 0x02, 0, 0},
        {86, "LINE", 0x02, 1, 3240000},
        {87, "MDCONTWOOD", 0x02, 0, 0},
        {88, "FENCE", 0x02, 0, 0},
        {89, "E GLOMM", 0x02, 4, 0},
        {90, "E PELA", 0x02, 4, 0},
        {92, "STAGE_F", 0x06, 1, 3240000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const ObjectListRow& r = list44->rows[c.row];
        EXPECT_STREQ(r.name, c.name);
        EXPECT_EQ(r.workFlags, c.workFlags);
        EXPECT_EQ(r.level, 2);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_FLOAT_EQ(r.rangeSquared, c.rangeSquared);
        EXPECT_NE(r.load, nullptr);
    }
    EXPECT_EQ(list44->rows[68].load, &stg44::ObjectGravitySwitch) << "the stage's own field";
    EXPECT_EQ(list44->rows[92].load, list44->rows[78].load) << "STAGE_F loads as STAGE";
    // Stage 50 differs only in the mole's row: flags 4, range squared 1,000,000.
    for (int i = 0; i < 93; ++i) {
        SCOPED_TRACE(i);
        const ObjectListRow& a = list44->rows[i];
        const ObjectListRow& b = list50->rows[i];
        EXPECT_STREQ(a.name, b.name);
        EXPECT_EQ(a.load, b.load);
        EXPECT_EQ(a.workFlags, b.workFlags);
        if (i == 59) {
            EXPECT_EQ(b.flags, 0x0004);
            EXPECT_FLOAT_EQ(b.rangeSquared, 1000000.0f);
        } else {
            EXPECT_EQ(a.flags, b.flags);
            EXPECT_EQ(a.rangeSquared, b.rangeSquared);
        }
    }
}

// The 13 rows of "se_ac_mp.mlt": cues 0, 1, 5, then 10-16 of slot 5, then
// 0-2 of slot 6 at priority 2 in group B; row 1 heard to 2,000.
TEST_F(Stg44ModuleTest, TheEffectTableHasItsThirteenRows) {
    const SeTable* t = Stg44SeTable();
    ASSERT_EQ(t->count, 13u);
    const int16_t cues[13] = {0, 1, 5, 10, 11, 12, 13, 14, 15, 16, 0, 1, 2};
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        const SeEntry& e = t->rows[i];
        EXPECT_EQ(e.cue, cues[i]);
        EXPECT_EQ(e.slot, i < 10 ? 5 : 6);
        EXPECT_EQ(e.flags, i < 10 ? 0 : 2);
        if (i >= 10) {
            EXPECT_EQ(e.priority, 2);
        }
        EXPECT_EQ(e.range, i == 1 ? 2000 : 0);
    }
    EXPECT_EQ(Stg50Frame().seTable, t);
}

}  // namespace stg44_module_test
