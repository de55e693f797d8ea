// Stage 27's lighting without its stage: the explosion hook (the flash level
// by the distance to screen 0's camera, light bombs from size above 1 only,
// a live bomb fed instead of a second), a bomb's life from V 2.0 (99 steps),
// the exec's flash level (cap 2.0, decay 0.96 with a bomb and 0.9 without,
// the dynamite count), the fog factor sin(a x 90 degrees) for a table of S,
// the light markers and the lamp pulse. By pixels: the floor under a light
// bomb and under the headlight is brighter than without them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/o_dynamite.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/stagecommon/light_bomb_display.h"
#include "src/stg27/stg27.h"
#include "src/stg27/stg27_bg.h"
#include "tests/support/effect_scene.h"
#include "tests/support/flat_quad.h"
#include "tests/support/lit_floor_scene.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void ClearStage27Lighting() {
    for (int j = stg27::kLightBombFirstSlot; j < stg27::kLightBombSlotEnd; ++j)
        if (stg27::LightBombSlots[j] != nullptr) FreeTask(stg27::LightBombSlots[j]);
    stg27::LightBombInUse = 0;
    LightBombLevel = 0.0f;
    DynamiteBlastCount = 0;
    LightMarkerNear[0] = LightMarkerNear[1] = 0;
}

class Stg27LightingTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ClearStage27Lighting();
        LandViewCameras[0].pos = {0.0f, 0.0f, 0.0f};
        VxActiveLightMask = 0;
        ParticleFreeze = 0;
        // The flash level and its smoothed value back to 0: the exec decays
        // them (2.0 x 0.9^300 is far below a float's least step from 0 here).
        for (int i = 0; i < 400; ++i) Stage27Exec();
    }
    void TearDown() override {
        ClearStage27Lighting();
        for (int i = 0; i < 400; ++i) Stage27Exec();
        FogControl = {nullptr, nullptr, 0.0f};
        for (int p = 0; p < 2; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        VxActiveLightMask = 0;
    }
    static void Explode(float x, float y, float z, float size) {
        const VxVector at{x, y, z};
        const VxVector still{0.0f, 0.0f, 0.0f};
        Stage27LightBombHook(&at, &still, size, 0.0f);
    }
    static int LiveBombs() {
        int n = 0;
        for (Task* t : stg27::LightBombSlots)
            if (t != nullptr) ++n;
        return n;
    }
};

// ---- The hook

TEST_F(Stg27LightingTest, TheFlashLevelFallsWithTheDistanceToScreenZerosCameraYetEveryBlastMakesABomb) {
    LandViewCameras[0].pos = {100.0f, 50.0f, -30.0f};
    struct Case {
        float distance, size, level;
    };
    // f = (400 - d) / 400, level f x size x 0.1 when f > 0.
    const Case cases[] = {{0.0f, 10.0f, 1.0f},    {200.0f, 10.0f, 0.5f}, {300.0f, 20.0f, 0.5f},
                          {399.0f, 40.0f, 0.01f}, {400.0f, 10.0f, 0.0f}, {1500.0f, 30.0f, 0.0f}};
    for (const Case& c : cases) {
        ClearStage27Lighting();
        Explode(100.0f, 50.0f + c.distance, -30.0f, c.size);
        EXPECT_NEAR(LightBombLevel, c.level, 1e-5f) << c.distance;
        ASSERT_NE(stg27::LightBombSlots[3], nullptr) << c.distance;
        EXPECT_EQ(stg27::LightBombInUse, 1u << 3);
        // The bomb hangs at the explosion with V = size x 0.1, at most 2.0.
        const float v = c.size * 0.1f < 2.0f ? c.size * 0.1f : 2.0f;
        EXPECT_FLOAT_EQ(stg27::LightBombLevelOf(stg27::LightBombSlots[3]), v);
        EXPECT_FLOAT_EQ(stg27::LightBombSlots[3]->objectWork->pos.y, 50.0f + c.distance);
        EXPECT_STREQ(stg27::LightBombSlots[3]->name, "LightBombExec");
    }
}

TEST_F(Stg27LightingTest, AnExplosionOfSizeOneOrLessMakesNoBombYetANearOneStillRaisesTheLevel) {
    for (float size : {1.0f, 0.5f, 0.0f, -3.0f}) {
        LightBombLevel = 0.0f;
        Explode(0.0f, 0.0f, 0.0f, size);
        EXPECT_EQ(LiveBombs(), 0) << size;
        EXPECT_EQ(stg27::LightBombInUse, 0u) << size;
        EXPECT_FLOAT_EQ(LightBombLevel, size * 0.1f) << size;
    }
    // Nor does it feed a live bomb.
    Explode(0.0f, 0.0f, 0.0f, 5.0f);
    ASSERT_NE(stg27::LightBombSlots[3], nullptr);
    Explode(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(stg27::LightBombLevelOf(stg27::LightBombSlots[3]), 0.5f);
}

TEST_F(Stg27LightingTest, ASecondExplosionFeedsTheLiveBombUpToTwoAndNeverTakesTheSecondSlot) {
    Explode(0.0f, 0.0f, 0.0f, 5.0f);
    Task* bomb = stg27::LightBombSlots[3];
    ASSERT_NE(bomb, nullptr);
    // Far away, yet it feeds the live one.
    Explode(3000.0f, 0.0f, 0.0f, 8.0f);
    EXPECT_EQ(stg27::LightBombSlots[4], nullptr);
    EXPECT_NEAR(stg27::LightBombLevelOf(bomb), 1.3f, 1e-6f);
    Explode(0.0f, 0.0f, 0.0f, 15.0f);
    EXPECT_FLOAT_EQ(stg27::LightBombLevelOf(bomb), 2.0f);
    EXPECT_EQ(LiveBombs(), 1);
    // A level at 2.0 or above is left as it is.
    float three = 3.0f;
    std::memcpy(&bomb->spare[1], &three, sizeof three);
    Explode(0.0f, 0.0f, 0.0f, 15.0f);
    EXPECT_FLOAT_EQ(stg27::LightBombLevelOf(bomb), 3.0f);
}

// ---- The bomb's life

TEST_F(Stg27LightingTest, ABombAtTwoFreesItselfOnItsNinetyNinthStepAndGivesItsLightBack) {
    Explode(0.0f, 0.0f, 0.0f, 20.0f);
    Task* t = stg27::LightBombSlots[3];
    ASSERT_NE(t, nullptr);
    ASSERT_FLOAT_EQ(stg27::LightBombLevelOf(t), 2.0f);
    // 2 x 0.97^98 = 0.1009 is still above 0.1; 2 x 0.97^99 = 0.0979 is not.
    double v = 2.0, shown = 0.0;
    for (int step = 1; step <= 98; ++step) {
        stg27::LightBombExec(t);
        shown += (v - shown) * 0.5;
        v *= 0.97;
        ASSERT_EQ(stg27::LightBombSlots[3], t) << step;
        LightBombDisplay(t);
        ASSERT_NE(VxActiveLightMask & vxLightMaskBits[3], 0u) << step;
    }
    EXPECT_NEAR(stg27::LightBombLevelOf(t), v, 1e-4);
    EXPECT_NEAR(stg27::LightBombShownOf(t), shown, 1e-4);
    stg27::LightBombExec(t);
    EXPECT_EQ(stg27::LightBombSlots[3], nullptr);
    EXPECT_EQ(stg27::LightBombInUse, 0u);
    EXPECT_EQ(VxActiveLightMask & vxLightMaskBits[3], 0u);
    // The slot is free again.
    Explode(0.0f, 0.0f, 0.0f, 20.0f);
    EXPECT_NE(stg27::LightBombSlots[3], nullptr);
}

TEST_F(Stg27LightingTest, ABombAboveFiveIsBroughtDownToFive) {
    Explode(0.0f, 0.0f, 0.0f, 20.0f);
    Task* t = stg27::LightBombSlots[3];
    ASSERT_NE(t, nullptr);
    float six = 6.0f;
    std::memcpy(&t->spare[1], &six, sizeof six);
    stg27::LightBombExec(t);
    // 6 x 0.97 = 5.82, cut to 5.0.
    EXPECT_FLOAT_EQ(stg27::LightBombLevelOf(t), 5.0f);
}

// ---- The exec

TEST_F(Stg27LightingTest, TheFlashLevelIsCappedAtTwoAndDecaysFasterWithoutABomb) {
    ASSERT_FLOAT_EQ(Stage27FlashLevel(), 0.0f);
    LightBombLevel = 5.0f;
    Stage27Exec();
    EXPECT_FLOAT_EQ(Stage27FlashLevel(), 2.0f);
    EXPECT_FLOAT_EQ(LightBombLevel, 0.0f) << "taken and cleared";
    // S follows L by 0.38 of the gap, from the level before this frame's.
    EXPECT_FLOAT_EQ(Stage27FlashSmooth(), 0.0f);
    Stage27Exec();
    EXPECT_NEAR(Stage27FlashSmooth(), 0.76f, 1e-6f);
    EXPECT_NEAR(Stage27FlashLevel(), 1.8f, 1e-6f);
    // With a bomb in use: x 0.96.
    Explode(5000.0f, 0.0f, 0.0f, 20.0f);
    ASSERT_NE(stg27::LightBombInUse, 0u);
    Stage27Exec();
    EXPECT_NEAR(Stage27FlashLevel(), 1.8f * 0.96f, 1e-6f);
    // Without the bomb, 30 frames of x 0.9; then two dynamite blasts add 0.8
    // each and the count is cleared.
    ClearStage27Lighting();
    double expected = Stage27FlashLevel();
    for (int i = 0; i < 30; ++i) {
        Stage27Exec();
        expected *= 0.9;
    }
    EXPECT_NEAR(Stage27FlashLevel(), expected, 1e-5);
    DynamiteBlastCount = 2;
    Stage27Exec();
    EXPECT_NEAR(Stage27FlashLevel(), expected * 0.9 + 1.6, 1e-5);
    EXPECT_EQ(DynamiteBlastCount, 0);
}

TEST_F(Stg27LightingTest, TheFogBlendsFromBTowardsAByTheSineOfAQuarterTurnTimesA) {
    struct Case {
        float s;
        double a;
    };
    // a = S up to 0.9 (0 when negative); above, with c = S - 0.9: 1 when
    // c > 2, else (c - 0.9) / 1.1 x 0.1 + 0.9.
    const Case cases[] = {{-1.0f, 0.0},
                          {0.0f, 0.0},
                          {0.5f, 0.5},
                          {0.9f, 0.9},
                          {1.0f, (0.1 - 0.9) / 1.1 * 0.1 + 0.9},
                          {2.0f, (1.1 - 0.9) / 1.1 * 0.1 + 0.9},
                          {3.0f, 1.0}};
    for (const Case& c : cases) {
        EXPECT_NEAR(Stage27FogInput(c.s), c.a, 1e-5) << c.s;
        EXPECT_NEAR(Stage27FogFactor(c.s), std::sin(c.a * kPi / 2.0), 2e-3) << c.s;
    }
    // The exec points the fog at B with A as its target.
    LightBombLevel = 2.0f;
    Stage27Exec();
    Stage27Exec();
    EXPECT_EQ(FogControl.a, Stage27FogB());
    EXPECT_EQ(FogControl.b, Stage27FogA());
    EXPECT_NEAR(FogControl.blend, std::sin(0.76 * kPi / 2.0), 2e-3);
    // While effects are frozen: fog B alone at factor 1.
    ParticleFreeze = 1;
    Stage27Exec();
    EXPECT_EQ(FogControl.a, Stage27FogB());
    EXPECT_EQ(FogControl.b, Stage27FogB());
    EXPECT_FLOAT_EQ(FogControl.blend, 1.0f);
    ParticleFreeze = 0;
}

// ---- Light markers

class Stg27MarkerTest : public Stg27LightingTest {
protected:
    void SetUp() override {
        Stg27LightingTest::SetUp();
        bg_ = CreateTaskWithWorks(kTaskWorkObject, 1, &stg27::BgStart, "BgInit");
        ASSERT_NE(bg_, nullptr);
        parent_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "lift");
        ASSERT_NE(parent_, nullptr);
        parent_->objectWork->pos = {500.0f, 20.0f, 500.0f};
        player_ = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
        ASSERT_NE(player_, nullptr);
        static const CollisionShape kBody = {0, kShapeSphere, 0, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
        CollisionInit(player_, &kBody, 1, 0);
        PlayerTasks[0] = player_;
        PlayerObjectWorks[0] = player_->objectWork;
        StageLightIndexes.player[0] = 1;
        Stage27ForgetMarkers();
        bg_->destructor = stg27::BgDestroy;
    }
    void TearDown() override {
        StageLightIndexes.player[0] = 0;
        VxLightAttenCode = 2;
        Stg27LightingTest::TearDown();
    }
    void At(float dx) { player_->objectWork->pos = {500.0f + dx, 20.0f, 500.0f}; }
    void Frame() { ExecAllTaskLevels(); }
    Task* bg_ = nullptr;
    Task* parent_ = nullptr;
    Task* player_ = nullptr;
};

TEST_F(Stg27MarkerTest, APlayerWithin35TakesStageLight3AndItsOwnBackAfter) {
    Task* marker = AttachLightMarker(parent_);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->parent, parent_);
    EXPECT_EQ(marker->objectWork->nextAction, 1);
    Frame();  // the background's first frame; the marker's load
    EXPECT_EQ(VxLightAttenCode, 1) << "the light-calculation mode while the background lives";
    At(34.0f);
    Frame();  // the marker marks the player ...
    Frame();  // ... and the background gives it light 3
    EXPECT_EQ(StageLightIndexes.player[0], 3);
    At(36.0f);
    Frame();
    Frame();
    EXPECT_EQ(StageLightIndexes.player[0], 1) << "its own light back";
    // Beyond 35 from the start it never takes light 3.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(StageLightIndexes.player[0], 1);
}

TEST_F(Stg27MarkerTest, TwoMarkersActAsOneAndALightChangedMeanwhileIsKept) {
    ASSERT_NE(AttachLightMarker(parent_), nullptr);
    ASSERT_NE(AttachLightMarker(parent_), nullptr);
    Frame();
    At(10.0f);
    Frame();
    Frame();
    EXPECT_EQ(StageLightIndexes.player[0], 3);
    At(0.0f);
    Frame();
    EXPECT_EQ(StageLightIndexes.player[0], 3);
    // Away from both: the next frame still sees the last mark; then
    // something else gives the player light 5 before the background would
    // give its own back: light 5 is kept.
    At(200.0f);
    Frame();
    EXPECT_EQ(StageLightIndexes.player[0], 3);
    StageLightIndexes.player[0] = 5;
    Frame();
    EXPECT_EQ(StageLightIndexes.player[0], 5);
    Frame();
    EXPECT_EQ(StageLightIndexes.player[0], 5);
    // The marker goes with its parent.
    FreeTask(parent_);
    SweepDeferredFree(1);
}

TEST_F(Stg27MarkerTest, TheBackgroundsDestructorPutsLightsOneToFourOutAndTheModeWordBack) {
    Frame();
    VxActiveLightMask = 0x1Fu;
    FreeTask(bg_);
    SweepDeferredFree(1);
    EXPECT_EQ(VxActiveLightMask, vxLightMaskBits[0]);
    EXPECT_EQ(VxLightAttenCode, 2);
}

// ---- Lamps

TEST_F(Stg27LightingTest, TheLampsPulseBetweenBlackAndWhite) {
    struct Case {
        uint16_t counter;
        int32_t phase;
    };
    const Case cases[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {27, 0}, {55, 0}, {109, 1}, {65535, 2}, {300, -1}};
    for (const Case& c : cases) {
        const double angle = std::fmod(600.0 * c.counter + 16384.0 * c.phase, 65536.0);
        const double t = 0.5 + 0.5 * std::sin(angle * 2.0 * kPi / 65536.0);
        const uint32_t colour = Stage27LampColour(c.counter, c.phase);
        EXPECT_EQ(colour >> 24, 0xFFu) << c.counter;
        for (int shift : {0, 8, 16}) {
            const int channel = int((colour >> shift) & 0xFF);
            EXPECT_NEAR(channel, 255.0 * t, 1.6) << c.counter << " " << c.phase;
        }
    }
}

// ---- Pictures

class Stg27LightDrawTest : public modeltest::LitFloorScene<effecttest::EffectDrawScene> {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        ClearStage27Lighting();
        LandViewCameras[0].pos = {0.0f, 0.0f, 0.0f};
        VxActiveLightMask = 0;
        VxLightAttenCode = 1;
    }
    void TearDown() override {
        ClearStage27Lighting();
        VxActiveLightMask = 0;
        VxLightAttenCode = 2;
        PlayerObjectWorks[0] = nullptr;
        EffectDrawScene::TearDown();
    }
};

void ShowBomb27() {
    if (stg27::LightBombSlots[3] != nullptr) LightBombDisplay(stg27::LightBombSlots[3]);
}

TEST_F(Stg27LightDrawTest, TheFloorUnderALightBombIsBrighterAndTheSameAgainAfterItsEnd) {
    const int plain = FloorGrey(nullptr);
    const VxVector at{0.0f, 0.0f, 0.0f}, still{0.0f, 0.0f, 0.0f};
    Stage27LightBombHook(&at, &still, 10.0f, 0.0f);
    Task* t = stg27::LightBombSlots[3];
    ASSERT_NE(t, nullptr);
    t->objectWork->scale.x = 1.0f;
    EXPECT_GT(FloorGrey(ShowBomb27), plain + 40) << plain;
    FreeTask(t);
    EXPECT_EQ(FloorGrey(ShowBomb27), plain);
}

}  // namespace
