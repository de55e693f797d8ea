// Stages 43 and 53 over the sample tree: the "stg43" and "stg53" rows select
// them; their inits run the module frame's steps in its order (stage 43's
// music right after the lights), each stage runs 600 frames (53 in split
// screen) and stands down leaving no block. Stage 43's "BgExec" rewrites the
// "_uv" land from the 20-byte rows: by pixels the scroll pad shows the
// quadrant of its texture that the offsets (speed x a) & 0x1FF, a = (35 f) &
// 0xFFFF, reach, and the glow pad goes from dark grey (16, 16, 16) at
// sin(512 f) = -1 to white at +1; with "uvcCount_stg43" 0 or without a data
// module it does no UV work. The sky draws its planets about their centres
// (X 0x3000, no Y turn at F = 0) without fog. A motion already in slot 86 is
// neither replaced at the init nor cleared at the free; stage 53's "MINIMAL"
// only keeps to its range; its "BgmStart" asks for the music at the
// countdown's phase 0, step 14. The visibility picture's regions give their
// masks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/object/ef_fog.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg43/path_carts.h"
#include "src/stg43/stg43.h"
#include "src/stg43/stg53.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"
#include "tests/support/scroll_quadrant_check.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage43.h"
#include "tools/fixture/sample_stage53.h"

namespace stg43_module_test {

struct Rgb {
    int r, g, b;
};
Rgb Channels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

// The glow's grey at stage frame f: 0x10 to 0xFF by 0.5 + 0.5 sin(512 f),
// 65536 angle units a turn.
double GlowGrey(uint32_t f) {
    const double t = 0.5 + 0.5 * std::sin(double(512u * f % 65536u) * 2.0 * 3.14159265358979 / 65536.0);
    return 16.0 + (255.0 - 16.0) * t;
}

// The scroll offset at frame f: a = (35 f) & 0xFFFF, the product speed x a
// in 16 bits, then & 0x1FF.
int32_t Offset(int32_t speed, uint32_t f) {
    const uint32_t a = (35u * f) & 0xFFFFu;
    return int32_t((uint32_t(int64_t(speed) * int64_t(a)) & 0xFFFFu) & 0x1FFu);
}

// Where a texture coordinate falls within its repeat (255 a repeat), 0..1.
double Within(int32_t coordinate) {
    const double t = std::fmod(double(coordinate) / 255.0, 1.0);
    return t < 0 ? t + 1.0 : t;
}

class Stg43ModuleTest : public sampletest::SampleTreeScene {
protected:
    std::vector<uint8_t> Shoot(const VxVector& eye, const VxVector& look) {
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        FadeColour = 0;
        std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        CameraCountInUse = cameras;
        return frame;
    }
};

TEST_F(Stg43ModuleTest, TheInitRunsTheModuleStepsInOrderAndTheStageRunsAndStandsDown) {
    for (const char* name : {"stg43", "stg53"}) {
        const ModeTableRow* row = FindModeRow(name);
        ASSERT_NE(row, nullptr) << name;
        CurrentMode = nullptr;
        row->prolog();
        ASSERT_EQ(CurrentMode, std::string(name) == "stg43" ? &Stage43Mode : &Stage53Mode) << name;
        CurrentMode = nullptr;
    }
    EXPECT_EQ(std::string(Stage43Mode.name, 8), "STG43   ");
    EXPECT_EQ(std::string(Stage53Mode.name, 8), "STG53   ");

    CrashDebrisSettings = {0.5f, 0.5f, 5, 5.0f};
    StageStepLog().clear();
    ASSERT_TRUE(StartStageAsSession(43, &Stage43Mode));
    // The module order, the music step said right after the lights.
    const std::vector<std::string> want = {"init 1",  "init 2",  "init 3",  "init 4",  "init 5",  "init 6",  "init 7",
                                           "init 17", "init 8",  "init 9",  "init 10", "init 11", "init 12", "init 13",
                                           "init 14", "init 15", "init 16", "init 18", "init 19"};
    EXPECT_EQ(StageStepLog(), want);
    EXPECT_NE(LandManagerTask, nullptr);
    EXPECT_NE(SetObjectTask, nullptr);
    EXPECT_NE(Stage43BgTask, nullptr);
    EXPECT_TRUE(StageFrameNow.visibilityLoaded) << "the visibility picture";
    ASSERT_NE(CharacterMotionTable[86].motion, nullptr);
    EXPECT_EQ(CharacterMotionTable[86].nodeCount, 33);
    EXPECT_FLOAT_EQ(CrashDebrisSettings.damping, 0.99f);
    EXPECT_FLOAT_EQ(CrashDebrisSettings.gravity, 0.03f);
    EXPECT_EQ(CrashDebrisSettings.lifeBase, 90);
    EXPECT_FLOAT_EQ(CrashDebrisSettings.lifeRange, 30.0f);
    EXPECT_NE(FogTask, nullptr);
    EXPECT_EQ(vxFogSettings.enable, 1);
    ASSERT_EQ(Stage43DataNow.uvcCount, 2);
    EXPECT_EQ(Stage43DataNow.uvc[0].mode, 0u);
    EXPECT_NE(Stage43DataNow.uvc[1].mode, 0u);
    ASSERT_NE(stg43::CartPaths[0], nullptr);
    ASSERT_NE(stg43::CartPaths[1], nullptr);
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(600);
    }
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    // The mode's exec made the cart manager and it the two carts.
    ASSERT_NE(stg43::CartManagerTask, nullptr);
    EXPECT_NE(stg43::FindCart(0), nullptr);
    EXPECT_NE(stg43::FindCart(1), nullptr);
    EXPECT_GE(Stage43UvPasses, 590);
    UnloadStage();
    EXPECT_EQ(Stage43BgTask, nullptr);
    EXPECT_EQ(stg43::CartManagerTask, nullptr);
    EXPECT_EQ(GameBlocksHeld(), 0u);
    EXPECT_EQ(CharacterMotionTable[86].motion, nullptr);

    // Stage 53 in split screen.
    StageStepLog().clear();
    ASSERT_TRUE(StartStageAsSession(53, &Stage53Mode, true));
    ASSERT_FALSE(StageStepLog().empty());
    EXPECT_EQ(StageStepLog().front(), "init 1");
    EXPECT_EQ(StageStepLog().back(), "init 19");
    EXPECT_NE(ObjLightManagerTask, nullptr);
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(600);
    }
    EXPECT_NE(PlayerObjectWorks[0], nullptr);
    EXPECT_NE(PlayerObjectWorks[1], nullptr);
    EXPECT_EQ(stg43::CartManagerTask, nullptr) << "stage 53 has no carts";
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// The glow: white at f 32 (sin 1), dark grey at f 96 (sin -1), between at
// 64; the scroll: a frame for each quadrant, its coordinates well inside it.
TEST_F(Stg43ModuleTest, TheGlowRowGoesFromDarkGreyToWhiteAndTheScrollRowShowsItsQuadrant) {
    ASSERT_NO_FATAL_FAILURE(PlayStage("stg43", 43, &Stage43Mode, 20));
    Task* bg = Stage43BgTask;
    ASSERT_NE(bg, nullptr);
    const float* q = fixture::kStage43GlowPad;
    const VxVector padEye{q[0], q[1] + 150.0f, q[2] - 150.0f};
    const VxVector padLook{0.0f, -150.0f, 150.0f};
    for (uint32_t f : {32u, 96u, 64u}) {
        SCOPED_TRACE(f);
        StageFrameCounter = f;
        stg43::BgExec(bg);
        const std::vector<uint8_t> picture = Shoot(padEye, padLook);
        const Rgb c = Channels(PixelOfWorldPoint(picture, padEye, padLook, {q[0], q[1], q[2]}));
        EXPECT_NEAR(c.r, c.g, 10);
        EXPECT_NEAR(c.g, c.b, 10) << "grey";
        EXPECT_NEAR(c.r, GlowGrey(f), 30);
    }
    const float* s = fixture::kStage43ScrollPad;
    const VxVector eye{s[0], s[1] + 150.0f, s[2] - 150.0f};
    const VxVector look{0.0f, -150.0f, 150.0f};
    scrollcheck::ExpectEachQuadrantShown(
        4000, [](uint32_t f) { return Within(fixture::kStage43ScrollKeyU + Offset(fixture::kStage43ScrollUSpeed, f)); },
        [](uint32_t f) { return Within(fixture::kStage43ScrollKeyV + Offset(fixture::kStage43ScrollVSpeed, f)); },
        fixture::kStage43ScrollQuadrants,
        [&](uint32_t f) {
            StageFrameCounter = f;
            stg43::BgExec(bg);
            return PixelOfWorldPoint(Shoot(eye, look), eye, look, {s[0], s[1], s[2]});
        });
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// With the count 0, or without a data module, the pads keep the colours and
// coordinates they were written with and no pass runs.
TEST_F(Stg43ModuleTest, NoUvWorkWithACountOf0OrWithoutADataModule) {
    const float* q = fixture::kStage43GlowPad;
    const VxVector padEye{q[0], q[1] + 150.0f, q[2] - 150.0f};
    const VxVector padLook{0.0f, -150.0f, 150.0f};
    // The glow pad's colour at the white frame and at the dark one.
    auto glowAt32And96 = [&](Rgb seen[2]) {
        for (int i = 0; i < 2; ++i) {
            StageFrameCounter = i == 0 ? 32u : 96u;
            stg43::BgExec(Stage43BgTask);
            seen[i] = Channels(PixelOfWorldPoint(Shoot(padEye, padLook), padEye, padLook, {q[0], q[1], q[2]}));
        }
    };
    // The glow row's node pointing outside the module: that row is not
    // animated (the scroll row still is), and the pad keeps its colour.
    auto* rows = static_cast<uint32_t*>(QTX_GetDataDllSymbol("uvcinfo_stg43"));
    ASSERT_NE(rows, nullptr);
    const uint32_t node = rows[6];
    rows[6] = 0x10u;
    ASSERT_TRUE(StartStageAsSession(43, &Stage43Mode));
    ASSERT_EQ(Stage43DataNow.uvcCount, 2);
    EXPECT_NE(Stage43DataNow.uvc[0].node, nullptr);
    EXPECT_EQ(Stage43DataNow.uvc[1].node, nullptr);
    {
        Rgb seen[2] = {};
        glowAt32And96(seen);
        EXPECT_NEAR(seen[0].r, seen[1].r, 4);
        EXPECT_NEAR(seen[0].g, seen[1].g, 4);
        EXPECT_NEAR(seen[0].b, seen[1].b, 4);
    }
    UnloadStage();
    rows[6] = node;
    EXPECT_EQ(GameBlocksHeld(), 0u);

    auto* count = static_cast<int32_t*>(QTX_GetDataDllSymbol("uvcCount_stg43"));
    ASSERT_NE(count, nullptr);
    *count = 0;
    ASSERT_TRUE(StartStageAsSession(43, &Stage43Mode));
    EXPECT_EQ(Stage43DataNow.uvcCount, 0);
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(100);
    }
    EXPECT_EQ(Stage43UvPasses, 0);
    // The glow pad keeps its colour from the white frame to the dark one.
    Rgb seen[2] = {};
    glowAt32And96(seen);
    EXPECT_NEAR(seen[0].r, seen[1].r, 4);
    EXPECT_NEAR(seen[0].g, seen[1].g, 4);
    EXPECT_NEAR(seen[0].b, seen[1].b, 4);
    UnloadStage();
    *count = 2;
    EXPECT_EQ(GameBlocksHeld(), 0u);

    ReleaseDataModule();
    ASSERT_TRUE(StartStageAsSession(43, &Stage43Mode));
    EXPECT_EQ(Stage43DataNow.uvc, nullptr);
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(100);
    }
    EXPECT_EQ(Stage43UvPasses, 0);
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
    LoadDataModule();
}

// The turns of the planets: A (F + 0x3000, 2F), B (2F + 0x3000, 4F) in 16
// bits; at F = 0 both are tilted 0x3000 about X and not turned about Y. The
// planets turn about their centres, so each stays where it stands: by
// pixels, at F = 0 and later, in a thick fog the sky keeps its colours.
TEST_F(Stg43ModuleTest, ThePlanetsTurnAboutTheirCentresFrom0x3000WithoutFog) {
    struct Turn {
        uint32_t f;
        int32_t ax, ay, bx, by;
    };
    const Turn turns[] = {
        {0, 0x3000, 0, 0x3000, 0}, {100, 0x3064, 200, 0x30C8, 400}, {40000, 0xCC40, 0x3880, 0x6880, 0x7100}};
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.f);
        const SkyPlanetTurn a = Stage43PlanetTurn(0, t.f), b = Stage43PlanetTurn(1, t.f);
        EXPECT_EQ(a.x, t.ax);
        EXPECT_EQ(a.y, t.ay);
        EXPECT_EQ(b.x, t.bx);
        EXPECT_EQ(b.y, t.by);
    }
    ASSERT_NO_FATAL_FAILURE(PlayStage("stg43", 43, &Stage43Mode, 20));
    const VxFogSettings saved = vxFogSettings;
    vxFogSettings.mode = 1;
    vxFogSettings.start = 0.0f;
    vxFogSettings.end = 1.0f;
    vxFogSettings.color = 0xFFFF00FFu;
    vxFogSettings.enable = 1;
    vxFogSettings.lock = 0;
    vxApplyFog();
    const VxVector eye{0.0f, 0.0f, 0.0f};
    const VxVector look{0.0f, 0.0f, 1.0f};
    for (uint32_t f : {0u, 5000u}) {
        SCOPED_TRACE(f);
        StageFrameCounter = f;
        const std::vector<uint8_t> sky = Shoot(eye, look);
        for (int i = 0; i < 2; ++i) {
            const float* p = fixture::kStage43PlanetAt[i];
            const Rgb c = Channels(PixelOfWorldPoint(sky, eye, look, {p[0], p[1], p[2]}));
            const uint8_t* want = fixture::kStage43PlanetColours[i];
            EXPECT_NEAR(c.r, want[0], 45) << "planet " << i;
            EXPECT_NEAR(c.g, want[1], 45) << "planet " << i;
            EXPECT_NEAR(c.b, want[2], 45) << "planet " << i;
        }
    }
    vxFogSettings = saved;
    vxApplyFog();
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// The session's start empties the motion table, so the module's init and
// free run here on their own after another motion has taken slot 86.
TEST_F(Stg43ModuleTest, AMotionAlreadyInSlot86IsKeptAtTheInitAndTheFree) {
    CharacterMotionEntry& slot = CharacterMotionTable[86];
    static VxMotion other{};
    // Its own motion goes in an empty slot and out again.
    ASSERT_TRUE(StartStageAsSession(43, &Stage43Mode));
    ASSERT_NE(slot.motion, nullptr);
    const VxMotion* own = slot.motion;
    // Taken over while the stage runs: the free leaves it.
    slot.motion = &other;
    slot.nodeCount = 5;
    UnloadStage();
    EXPECT_EQ(slot.motion, &other);
    EXPECT_EQ(slot.nodeCount, 5);
    // Held before the init: the init does not replace it.
    InitStage43();
    EXPECT_EQ(slot.motion, &other);
    EXPECT_NE(slot.motion, own);
    EXPECT_EQ(slot.nodeCount, 5);
    FreeStage43();
    EXPECT_EQ(slot.motion, &other);
    slot = {86, 0, nullptr};
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// The visibility picture's bands give their groups through the stage's
// colour table (red 1, green 2, blue 4, white all three, black none); beyond
// the picture the caller's default holds.
TEST_F(Stg43ModuleTest, TheVisibilityPicturesRegionsGiveTheirMasks) {
    ASSERT_TRUE(StartStageAsSession(43, &Stage43Mode));
    ASSERT_TRUE(LandVisibilityMapLoaded());
    const VxVector& origin = kStage43VisibilityOrigin;
    const float cell = kStage43VisibilityCell;
    auto at = [&](int column, int row) {
        return LandVisibilityAt(0xABCDu, origin.x + (float(column) + 0.5f) * cell,
                                origin.z - (float(row) + 0.5f) * cell);
    };
    const int band = fixture::kStage43PictureBand, below = fixture::kStage43PictureBlackRows;
    struct Case {
        int column, row;
        uint32_t mask;
    };
    const Case cases[] = {
        {3, below + 12, 0x1u},
        {band + 3, below + 12, 0x2u},
        {2 * band + 9, below + 40, 0x4u},
        {3 * band + 15, below + 40, 0x7u},
        {band - 1, below, 0x1u},
        {band, below, 0x2u},
        {20, below - 1, 0x0u},
        {50, 0, 0x0u},
    };
    for (const Case& c : cases) EXPECT_EQ(at(c.column, c.row), c.mask) << c.column << " " << c.row;
    // The ride lies beyond the picture.
    EXPECT_EQ(LandVisibilityAt(0xABCDu, fixture::kStage43Start[0], fixture::kStage43Start[2]), 0xABCDu);
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// Rows 31, 56 and 57 of stage 53 only keep to their range; its row 77 is
// "ITEMBOXBAL GEN". The sample's "MINIMAL" of stage 53 is loaded as the
// range keeper: no animal comes of it.
TEST_F(Stg43ModuleTest, Stage53sMinimalIsInert) {
    const ObjectList* a = Stage43ObjectList();
    const ObjectList* b = Stage53ObjectList();
    ASSERT_EQ(a->count, 77u);
    ASSERT_EQ(b->count, 78u);
    for (int row : {31, 56, 57}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(b->rows[row].load, &PlaceholderObjectExec);
        EXPECT_NE(a->rows[row].load, &PlaceholderObjectExec);
        EXPECT_STREQ(a->rows[row].name, b->rows[row].name);
    }
    EXPECT_STREQ(b->rows[77].name, "ITEMBOXBAL GEN");
    EXPECT_EQ(b->rows[77].load, FindObjectLoadFunction("ITEMBOXBAL GEN"));
    struct Own {
        int row;
        const char* name;
        uint8_t workFlags;
        uint16_t flags;
        float rangeSquared;
    };
    const Own own[] = {{64, "ARROW", 2, 0, 0},
                       {65, "STAGE", 6, 1, 640000},
                       {66, "DRILLCOL", 2, 0, 0},
                       {67, "SIGNEND", 2, 0, 0},
                       {68, "GATE", 6, 0, 0},
                       {69, "INDCTR", 2, 0, 0},
                       {70, "VULCAN", 6, 0, 0},
                       {71, "LOCKON", 2, 0, 0},
                       {72, "LAZER", 2, 0, 0},
                       {73, "STOPLOCKON", 2, 1, 640000},
                       {74, "METEOBULLET", 2, 1, 640000},
                       {75, "METEOBULLET2", 2, 1, 640000},
                       {76, "LOCKON_FAR", 2, 1, 640000},
                       {14, "GOALRING", 2, 1, 1210000},
                       {17, "ORI", 2, 1, 1000000},
                       {18, "DYNAMITE", 2, 5, 160000},
                       {57, "E PATH", 2, 5, 490000}};
    for (const Own& o : own) {
        SCOPED_TRACE(o.row);
        const ObjectListRow& r = a->rows[o.row];
        EXPECT_STREQ(r.name, o.name);
        EXPECT_EQ(r.workFlags, o.workFlags);
        EXPECT_EQ(r.flags, o.flags);
        EXPECT_FLOAT_EQ(r.rangeSquared, o.rangeSquared);
        EXPECT_EQ(r.level, 2);
    }
    EXPECT_EQ(a->rows[66].load, &stg43::ObjectDrillCol);
    EXPECT_EQ(a->rows[71].load, a->rows[76].load) << "the far lock-on loads as the near one";

    ASSERT_TRUE(StartStageAsSession(53, &Stage53Mode, true));
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(30);
    }
    int minimal = 0;
    for (Task* t = TaskLevelHeads[2]; t != nullptr;) {
        const ObjectWork* o = t->objectWork;
        if (o != nullptr && std::fabs(o->pos.x - fixture::kSampleStage53Minimal[0]) < 0.5f &&
            std::fabs(o->pos.z - fixture::kSampleStage53Minimal[2]) < 0.5f) {
            ++minimal;
            EXPECT_EQ(t->exec, &PlaceholderObjectExec);
            EXPECT_EQ(t->child, nullptr);
        }
        t = t->next;
        if (t == TaskLevelHeads[2]) break;
    }
    EXPECT_EQ(minimal, 1);
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// Stage 53's "BgmStart" in play while both players hold the start pose:
// before phase 0, step 14 the music is stopped; at it the music fades in and
// the stage's stream is asked for; after it, or out of the pose, nothing.
// Stage 48's step (12) is back after the free.
TEST_F(Stg43ModuleTest, Stage53sMusicStartsAtPhase0Step14) {
    ASSERT_TRUE(StartStageAsSession(53, &Stage53Mode, true));
    Task* music = stagetest::FindTask(0, "BgmStart");
    ASSERT_NE(music, nullptr);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    const int16_t savedState = SequenceState;
    SequenceState = 16;
    struct Case {
        int32_t phase, step;
        bool posed;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {-1, 40, true, {"StopBgm"}}, {0, 12, true, {"StopBgm"}},
        {0, 13, true, {"StopBgm"}},  {0, 14, true, {"FadeInBgm", "RequestBgm"}},
        {0, 15, true, {}},           {1, 0, true, {}},
        {0, 14, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.phase << ", " << c.step << (c.posed ? " posed" : " free"));
        for (int p = 0; p < 2; ++p) PlayerObjectWorks[p]->action = c.posed ? kPlayerActionScriptedPose : 1;
        PoseEffect2PPhase = c.phase;
        PoseEffect2PFrame = c.step;
        ResetSoundCallRecord();
        music->exec(music);
        std::vector<std::string> calls;
        for (const std::string& call : SoundCallSequence())
            if (call == "FadeInBgm" || call == "RequestBgm" || call == "StopBgm") calls.push_back(call);
        EXPECT_EQ(calls, c.calls);
    }
    SequenceState = savedState;
    UnloadStage();
    EXPECT_EQ(stagecommon::BattleMusicStep, 12);
    EXPECT_EQ(stagecommon::BattleStreamName, nullptr);
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

}  // namespace stg43_module_test
