// Stage 40's module over the sample tree: the "stg40" row selects it; its
// init is stage 30's with its own values (no bounds pass, the ground drawn to
// 3500 or 3000 in two-player play, the 17-colour visibility table at cell
// 39.40887, the 84-row list, 11 rails, the fog task with "stg40_fog.bin" and
// no blend, debris damped 0.99 and pulled 0.03 for 90 + 0-30 frames); 3,000
// frames run with one and with two players and the unload leaves no block.
// Its "BgExec" draws a streak on a chance of 0.1 a frame (stage 30's 0.05),
// none while frozen; by pixels, the row without a source pulses from dark to
// white over 128 frames and the scroll row's pad shows the quadrant of its
// texture its offsets (speed x (35 f mod 65536)) mod 512 reach; in a thick
// fog the backdrop keeps its colours while the animated land is fogged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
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
#include "src/player/player_miss.h"
#include "src/player/playersub.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg30/stg30.h"
#include "src/stg30/stg30_bg.h"
#include "src/stg30/stg40.h"
#include "src/stg30/wind_ring.h"
#include "tests/support/sample_scene.h"
#include "tests/support/scroll_quadrant_check.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage40.h"
#include "tools/fixture/sample_stage_files.h"

namespace stg40_module_test {

struct Rgb {
    int r, g, b;
};
Rgb Channels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

// The pulse's grey at stage frame f: 0x10 to 0xFF by 0.5 + 0.5 sin(512 f),
// 65536 angle units a turn.
double PulseGrey(uint32_t f) {
    const double t = 0.5 + 0.5 * std::sin(double(512u * f % 65536u) * 2.0 * 3.14159265358979 / 65536.0);
    return 16.0 + (255.0 - 16.0) * t;
}

// The scroll offset at frame f: a = (35 f) mod 65536, the product speed x a
// kept to 16 bits (signed), its remainder by 512 (sign of the product).
int32_t Offset(int32_t speed, uint32_t f) {
    const int32_t a = int32_t((35u * f) % 65536u);
    const int16_t product = int16_t(uint16_t(uint32_t(int64_t(speed) * a) & 0xFFFFu));
    return int32_t(product) % 512;
}

// Where a texture coordinate falls within its repeat (255 a repeat), 0..1.
double Within(int32_t coordinate) {
    const double t = std::fmod(double(coordinate) / 255.0, 1.0);
    return t < 0 ? t + 1.0 : t;
}

class Stg40ModuleTest : public sampletest::SampleTreeScene {
protected:
    void TearDown() override {
        FreezeByte = 0;
        SampleTreeScene::TearDown();
    }
    std::vector<uint8_t> Shoot(const VxVector& eye, const VxVector& look) {
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        FadeColour = 0;
        std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        CameraCountInUse = cameras;
        return frame;
    }
};

TEST_F(Stg40ModuleTest, TheInitIsStage30sWithStage40sValuesAndTheStageRunsAndStandsDown) {
    const ModeTableRow* row = FindModeRow("stg40");
    ASSERT_NE(row, nullptr);
    CurrentMode = nullptr;
    row->prolog();
    ASSERT_EQ(CurrentMode, &Stage40Mode);
    EXPECT_EQ(std::string(Stage40Mode.name, 8), "STG40   ");
    CurrentMode = nullptr;

    CrashDebrisSettings = {0.5f, 0.5f, 5, 5.0f};
    FogBlend = {nullptr, nullptr, 0.5f, 7};
    StageStepLog().clear();
    ASSERT_TRUE(StartStageAsSession(40, &Stage40Mode));
    EXPECT_EQ(StageStepLog().size(), 21u);
    EXPECT_NE(LandManagerTask, nullptr);
    EXPECT_NE(SetObjectTask, nullptr);
    ASSERT_NE(Stage40BgTask, nullptr);
    auto* ground = static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTable0040"));
    ASSERT_NE(ground, nullptr);
    EXPECT_FLOAT_EQ(ground->drawDistance, 3500.0f);
    EXPECT_EQ(Stage40RailCount(), 11);
    ASSERT_NE(CharacterMotionTable[86].motion, nullptr);
    EXPECT_EQ(CharacterMotionTable[86].nodeCount, 62);
    // Low-gravity debris of its own.
    EXPECT_FLOAT_EQ(CrashDebrisSettings.damping, 0.99f);
    EXPECT_FLOAT_EQ(CrashDebrisSettings.gravity, 0.03f);
    EXPECT_EQ(CrashDebrisSettings.lifeBase, 90);
    EXPECT_FLOAT_EQ(CrashDebrisSettings.lifeRange, 30.0f);
    // The fog task with the stage's one fog file; no blend is set up.
    EXPECT_NE(FogTask, nullptr);
    EXPECT_EQ(FogBlend.a, nullptr);
    EXPECT_FLOAT_EQ(FogBlend.factor, 0.5f);
    // No bounds pass: the pulsing pad's model keeps the sphere it was written with.
    ASSERT_NE(Stage40DataNow.landUv, nullptr);
    const VxChunkModel* pad = Stage40DataNow.landUv->entries[1].object->chunkModel();
    EXPECT_FLOAT_EQ(pad->r, fixture::kStage40PulseWrongRadius);
    EXPECT_FLOAT_EQ(pad->center[0], 0.0f);
    // The 16-byte rows: the scroll row (mode 0) and the row without a source.
    ASSERT_EQ(Stage40DataNow.uvcCount, 2);
    EXPECT_EQ(Stage40DataNow.uvc[0].mode, 0u);
    EXPECT_EQ(Stage40DataNow.uvc[0].uSpeed, fixture::kStage40ScrollUSpeed);
    EXPECT_EQ(Stage40DataNow.uvc[0].vSpeed, fixture::kStage40ScrollVSpeed);
    EXPECT_NE(Stage40DataNow.uvc[1].mode, 0u);
    // The visibility map: the 17 colours and groups, the cell and the origin.
    const StageFrame& frame = Stage40Frame();
    int32_t rows = 0;
    const LandVisibilityColour* colours = frame.visibilityColours(false, &rows);
    const uint32_t table[17][2] = {
        {0xFF000000u, 0x0u},    {0xFFFFFF00u, 0x602u},  {0xFFFF00FFu, 0x404u},  {0xFF00FFFFu, 0xC0Cu},
        {0xFFFF7D00u, 0x808u},  {0xFF0000FFu, 0x1818u}, {0xFF007D00u, 0x1010u}, {0xFF00007Du, 0x3030u},
        {0xFF7D007Du, 0x2020u}, {0xFF7D0000u, 0x6060u}, {0xFFFF7DFFu, 0x4040u}, {0xFF007D7Du, 0xC0C0u},
        {0xFFFF0000u, 0x86u},   {0xFF00FF00u, 0x180u},  {0xFF7D7D00u, 0x100u},  {0xFF7D7D7Du, 0xC300u},
        {0xFFFFFFFFu, 0x4200u},
    };
    ASSERT_EQ(rows, 17);
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(colours[i].colour, table[i][0]) << i;
        EXPECT_EQ(colours[i].mask, table[i][1]) << i;
    }
    EXPECT_FLOAT_EQ(frame.visibilityCell.x, 39.40887f);
    EXPECT_FLOAT_EQ(frame.visibilityCell.z, 39.40887f);
    EXPECT_FLOAT_EQ(frame.visibilityOrigin.x, -1850.0f);
    EXPECT_FLOAT_EQ(frame.visibilityOrigin.z, 20210.525f);

    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(3000);
    }
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    EXPECT_NE(Stage40BgTask, nullptr);
    UnloadStage();
    EXPECT_EQ(Stage40BgTask, nullptr);
    EXPECT_EQ(GameBlocksHeld(), 0u);
    EXPECT_EQ(CharacterMotionTable[86].motion, nullptr);
}

// The fog task reads "stg40_fog.bin" (rewritten here with values of the
// test's own, no other fog file holds them) as fog A with no fog B; the
// fall watcher takes the stage's 6 death zones, each with a model.
TEST_F(Stg40ModuleTest, ItReadsItsOwnFogFileAndWatchesItsSixDeathZones) {
    tree_->WriteData("stg40_fog.bin", fixture::PlainFogFile(2, 0x00563412u, 4321.0f, 1234.0f));
    ASSERT_TRUE(StartStageAsSession(40, &Stage40Mode));
    ASSERT_NE(FogTask, nullptr);
    ASSERT_NE(FogControl.a, nullptr);
    EXPECT_EQ(FogControl.b, nullptr);
    EXPECT_EQ(FogControl.a->colour & 0xFFFFFFu, 0x00563412u);
    EXPECT_FLOAT_EQ(FogControl.a->farDistance, 4321.0f);
    EXPECT_FLOAT_EQ(FogControl.a->nearDistance, 1234.0f);
    ASSERT_NE(CurrentDeathZoneList, nullptr);
    int zones = 0;
    for (; zones < 16 && CurrentDeathZoneList[zones].model != nullptr; ++zones) {}
    EXPECT_EQ(zones, 6);
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

TEST_F(Stg40ModuleTest, TwoPlayersDrawTheGroundTo3000AndPlay3000Frames) {
    ASSERT_TRUE(StartStageAsSession(40, &Stage40Mode, true));
    auto* ground = static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTable0040"));
    ASSERT_NE(ground, nullptr);
    EXPECT_FLOAT_EQ(ground->drawDistance, 3000.0f);
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(3000);
    }
    EXPECT_NE(PlayerObjectWorks[0], nullptr);
    EXPECT_NE(PlayerObjectWorks[1], nullptr);
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

TEST_F(Stg40ModuleTest, TheObjectListKeepsItsRows) {
    const ObjectList* list = Stage40ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 84u);
    struct Case {
        int row;
        const char* name;
        uint8_t workFlags;
        uint16_t flags;
        float range;
    };
    const Case cases[] = {
        {65, "ARROW", 0x02, 0x0001, 600},
        {66, "GLINDRB", 0x02, 0x0001, 1600},
        {67, "FRSTAGE", 0x06, 0x0001, 1600},
        {68, "METEO_MOVE", 0x02, 0, 0},
        {69, "METEO_SET", 0x02, 0, 0},
        {70, "FCG_CYL1", 0x02, 0x0001, 1600},
        {71, "RINGKAZ", 0x02, 0x0001, 1500},
        {72, "LIGHTBAR", 0x02, 0x0001, 800},
        {73, "SIGNEND", 0x02, 0x0001, 1000},
        {74, "SIGNENDE", 0x02, 0x0001, 800},
        {75, "FIREBALL", 0x02, 0x0001, 1000},
        {76, "FCG_CYL0", 0x02, 0x0001, 1600},
        {77, "FCG_CYL_PARTS", 0x02, 0x0001, 1600},
        {78, "FCG_CYL_SPARK", 0x02, 0x0001, 1600},
        {79, "PIC", 0x03, 0, 0},
        {80, "PIC", 0x02, 0x0001, 1000},
        {82, "METEO_MOVE_F", 0x02, 0x0001, 1000},
        {83, "SE_TUNNEL", 0x02, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const ObjectListRow& r = list->rows[c.row];
        EXPECT_STREQ(r.name, c.name);
        EXPECT_EQ(r.workFlags, c.workFlags);
        EXPECT_EQ(r.level, 2);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_FLOAT_EQ(r.rangeSquared, c.range * c.range);
        EXPECT_NE(r.load, nullptr);
    }
    // Rows 0 to 64 are stage 30's, but for row 64's range of 0.
    const ObjectList* stage30 = Stage30ObjectList();
    for (int i = 0; i < 65; ++i) {
        SCOPED_TRACE(i);
        const ObjectListRow& a = list->rows[i];
        const ObjectListRow& b = stage30->rows[i];
        EXPECT_STREQ(a.name, b.name);
        EXPECT_EQ(a.load, b.load);
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(a.workFlags, b.workFlags);
        if (i != 64) {
            EXPECT_EQ(a.rangeSquared, b.rangeSquared);
        }
    }
    EXPECT_EQ(list->rows[64].rangeSquared, 0.0f);
    // Both stages' wind rings and tunnel points load as such.
    EXPECT_EQ(list->rows[71].load, &LoadWindRing);
    EXPECT_EQ(list->rows[83].load, &LoadTunnelSound);
    EXPECT_EQ(stage30->rows[74].load, &LoadWindRing);
    EXPECT_EQ(stage30->rows[85].load, &LoadTunnelSound);
}

// The streaks drawn on the stage's chance: the draws replayed from the seed
// (the chance; on a streak its point, its turn and two velocities), the
// streaks counted against the replay; frozen, the chance is still drawn but
// nothing is made.
TEST_F(Stg40ModuleTest, StreaksComeOnAChanceOfOneTenthAndStage30sOneTwentieth) {
    struct Case {
        int32_t stage;
        const ModeDescriptor* mode;
        float chance;
    };
    for (const Case& c : {Case{40, &Stage40Mode, 0.1f}, Case{30, &Stage30Mode, 0.05f}}) {
        SCOPED_TRACE(c.stage);
        ASSERT_TRUE(StartStageAsSession(c.stage, c.mode));
        Task* bg = StageFrameNow.backgroundTask;
        ASSERT_NE(bg, nullptr);
        ASSERT_NE(CameraStates[0], nullptr);
        ASSERT_EQ(CameraStates[1], nullptr);
        auto made = [&] { return c.stage == 40 ? Stage40StreaksMade : Stage30CountsNow.meteors; };
        for (bool frozen : {false, true}) {
            FreezeByte = frozen ? 1 : 0;
            crt::srand(1234);
            int expected = 0;
            std::vector<int> draws;
            {
                // The replay.
                for (int f = 0; f < 2000; ++f) {
                    const float r = float(crt::rand()) / 32768.0f;
                    if (r < c.chance && !frozen) {
                        ++expected;
                        for (int k = 0; k < 4; ++k) crt::rand();
                    }
                }
                draws.push_back(crt::rand());
            }
            crt::srand(1234);
            const int before = made();
            for (int f = 0; f < 2000; ++f) {
                StageFrameCounter = uint32_t(f);
                if (c.stage == 40) stg40::BgExec(bg);
                else stg30::BgExec(bg);
            }
            EXPECT_EQ(made() - before, expected) << (frozen ? "frozen" : "");
            EXPECT_EQ(crt::rand(), draws[0]) << "the same draws as the replay";
            if (!frozen) {
                EXPECT_NEAR(double(expected) / 2000.0, double(c.chance), double(c.chance) * 0.3);
            } else {
                EXPECT_EQ(expected, 0);
            }
        }
        FreezeByte = 0;
        UnloadStage();
        EXPECT_EQ(GameBlocksHeld(), 0u);
    }
}

TEST_F(Stg40ModuleTest, TheRowWithoutASourcePulsesAndTheScrollRowShowsItsQuadrant) {
    ASSERT_NO_FATAL_FAILURE(PlayStage("stg40", 40, &Stage40Mode, 20));
    Task* bg = Stage40BgTask;
    ASSERT_NE(bg, nullptr);
    // The pulse: white at f 32 (sin 1), dark at f 96 (sin -1), between at 64.
    const float* q = fixture::kStage40PulsePad;
    const VxVector padEye{q[0], q[1] + 150.0f, q[2] - 150.0f};
    const VxVector padLook{0.0f, -150.0f, 150.0f};
    for (uint32_t f : {32u, 96u, 64u}) {
        SCOPED_TRACE(f);
        StageFrameCounter = f;
        stg40::BgExec(bg);
        const std::vector<uint8_t> picture = Shoot(padEye, padLook);
        const Rgb c = Channels(PixelOfWorldPoint(picture, padEye, padLook, {q[0], q[1], q[2]}));
        EXPECT_NEAR(c.r, c.g, 10);
        EXPECT_NEAR(c.g, c.b, 10) << "grey";
        EXPECT_NEAR(c.r, PulseGrey(f), 30);
    }
    // The scroll: a frame for each quadrant, its coordinates well inside it.
    const float* s = fixture::kStage40ScrollPad;
    const VxVector eye{s[0], s[1] + 150.0f, s[2] - 150.0f};
    const VxVector look{0.0f, -150.0f, 150.0f};
    scrollcheck::ExpectEachQuadrantShown(
        4000, [](uint32_t f) { return Within(fixture::kStage40ScrollKeyU + Offset(fixture::kStage40ScrollUSpeed, f)); },
        [](uint32_t f) { return Within(fixture::kStage40ScrollKeyV + Offset(fixture::kStage40ScrollVSpeed, f)); },
        fixture::kStage40ScrollQuadrants,
        [&](uint32_t f) {
            StageFrameCounter = f;
            stg40::BgExec(bg);
            return PixelOfWorldPoint(Shoot(eye, look), eye, look, {s[0], s[1], s[2]});
        });
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// A thick magenta fog from the eye on: the backdrop's four layers keep
// their colours; the animated land, drawn with the fog on, is all fog.
TEST_F(Stg40ModuleTest, TheBackdropIsDrawnWithoutFogAndTheAnimatedLandWithIt) {
    ASSERT_NO_FATAL_FAILURE(PlayStage("stg40", 40, &Stage40Mode, 20));
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    const VxFogSettings saved = vxFogSettings;
    vxFogSettings.mode = 1;
    vxFogSettings.start = 0.0f;
    vxFogSettings.end = 1.0f;
    vxFogSettings.color = 0xFFFF00FFu;  // R in the low byte: magenta
    vxFogSettings.enable = 1;
    vxFogSettings.lock = 0;
    vxApplyFog();
    const VxVector eye{0.0f, 200.0f, 0.0f};
    const VxVector look{0.0f, 0.0f, 1.0f};
    const std::vector<uint8_t> ahead = Shoot(eye, look);
    const float* s = fixture::kStage40ScrollPad;
    const VxVector padEye{s[0], s[1] + 150.0f, s[2] - 150.0f};
    const VxVector padLook{0.0f, -150.0f, 150.0f};
    const std::vector<uint8_t> pad = Shoot(padEye, padLook);
    vxFogSettings = saved;
    vxApplyFog();
    sampletest::DumpPicturesWhenAsked("KORVALE_STG40_PICTURE", {&ahead, &pad});

    struct Layer {
        const char* what;
        VxVector offset;
        const uint8_t* rgb;
    };
    const float d = fixture::kStage40BackdropDepth, pd = fixture::kStage40PlanetDepth;
    const float side = fixture::kStage40PlanetSide, rise = fixture::kStage40PlanetRise;
    const Layer layers[] = {
        {"tree A, raised and widened", {-1200.0f, 700.0f, d}, fixture::kStage40BackdropA},
        {"tree B", {1200.0f, 700.0f, d}, fixture::kStage40BackdropB},
        {"planet C", {-side, rise, pd}, fixture::kStage40PlanetC},
        {"planet D", {side, rise, pd}, fixture::kStage40PlanetD},
    };
    for (const Layer& l : layers) {
        SCOPED_TRACE(l.what);
        const VxVector p = {eye.x + l.offset.x, eye.y + l.offset.y, eye.z + l.offset.z};
        const Rgb c = Channels(PixelOfWorldPoint(ahead, eye, look, p));
        EXPECT_NEAR(c.r, l.rgb[0], 40);
        EXPECT_NEAR(c.g, l.rgb[1], 40);
        EXPECT_NEAR(c.b, l.rgb[2], 40);
    }
    const Rgb fogged = Channels(PixelOfWorldPoint(pad, padEye, padLook, {s[0], s[1], s[2]}));
    EXPECT_GT(fogged.r, 200);
    EXPECT_LT(fogged.g, 60);
    EXPECT_GT(fogged.b, 200) << "the scroll pad is all fog";
    UnloadStage();
}

}  // namespace stg40_module_test
