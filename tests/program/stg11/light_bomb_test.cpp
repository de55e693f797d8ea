// The explosion light flashes: an explosion of size 1.0 or less lights
// nothing; two explosions at one point in one frame make one flash whose
// target is their summed strength capped at 2.0; a flash of target 2.0 frees
// itself on its 99th step and gives its slot back at once; the hook never
// raises a target above 2.0, the exec never lets it above 5.0; a far
// explosion feeds the live flash (the second slot is never taken). By pixels:
// the floor under a flash of shown 1.0 is brighter than without it and the
// same again once the flash is freed, also while the alarm turns its red
// lights (the alarm leaves the flash's slot alone).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/task.h"
#include "src/stagecommon/light_bomb_display.h"
#include "src/stg11/light_bomb.h"
#include "src/stg11/lock_shutters.h"
#include "src/stg11/stg11.h"
#include "tests/support/effect_scene.h"
#include "tests/support/flat_quad.h"
#include "tests/support/lit_floor_scene.h"

namespace {

class LightBombTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        ClearLightBombs();
        VxActiveLightMask = 0;
    }
    void TearDown() override {
        ClearLightBombs();
        VxActiveLightMask = 0;
        VxLightAttenCode = kDefaultLightShaderMode;
        EffectDrawScene::TearDown();
    }
    static void Explode(float x, float y, float z, float size) {
        const VxVector at{x, y, z};
        const VxVector still{0.0f, 0.0f, 0.0f};
        SpawnLightBomb(&at, &still, size, 0.0f);
    }
    static int LiveFlashes() {
        int n = 0;
        for (int j = 0; j < kLightBombSlotCount; ++j)
            if (LightBombSlots[j] != nullptr) ++n;
        return n;
    }
};

TEST_F(LightBombTest, AnExplosionOfSizeOneOrLessLightsNothing) {
    for (float size : {1.0f, 0.5f, 0.0f, -4.0f}) {
        Explode(0.0f, 0.0f, 0.0f, size);
        EXPECT_EQ(LiveFlashes(), 0) << size;
        EXPECT_EQ(LightBombMask, 0u) << size;
    }
    // Nor does it feed a live flash.
    Explode(0.0f, 0.0f, 0.0f, 5.0f);
    ASSERT_NE(LightBombSlots[3], nullptr);
    Explode(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(LightBombTarget(LightBombSlots[3]), 0.5f);
}

TEST_F(LightBombTest, TwoExplosionsAtOnePointMakeOneFlashOfTheSummedStrengthCapped) {
    Explode(100.0f, 0.0f, 50.0f, 8.0f);
    Explode(100.0f, 0.0f, 50.0f, 15.0f);
    EXPECT_EQ(LiveFlashes(), 1);
    EXPECT_EQ(LightBombMask, 1u << 3);
    ASSERT_NE(LightBombSlots[3], nullptr);
    // 0.8 + 1.5 = 2.3, capped at 2.0.
    EXPECT_FLOAT_EQ(LightBombTarget(LightBombSlots[3]), 2.0f);
    // Two smaller ones: the sum itself.
    ClearLightBombs();
    Explode(0.0f, 0.0f, 0.0f, 4.0f);
    Explode(0.0f, 0.0f, 0.0f, 6.0f);
    EXPECT_EQ(LiveFlashes(), 1);
    EXPECT_NEAR(LightBombTarget(LightBombSlots[3]), 1.0f, 1e-6f);
    // The flash's task is "LightBombExec" at level 3 at the explosion.
    Task* t = LightBombSlots[3];
    EXPECT_STREQ(t->name, "LightBombExec");
    EXPECT_EQ(t->objectWork->nextAction, 3);
    EXPECT_FLOAT_EQ(t->objectWork->pos.x, 0.0f);
}

TEST_F(LightBombTest, AFlashOfTargetTwoIsFreedOnItsNinetyNinthStepAndUnlitAtOnce) {
    Explode(0.0f, 0.0f, 0.0f, 20.0f);
    Task* t = LightBombSlots[3];
    ASSERT_NE(t, nullptr);
    // 2 x 0.97^98 = 0.1009 is still above 0.1; 2 x 0.97^99 = 0.0979 is not.
    for (int step = 1; step <= 98; ++step) {
        LightBombExec(t);
        ASSERT_EQ(LightBombSlots[3], t) << step;
        LightBombDisplay(t);
        ASSERT_NE(VxActiveLightMask & 8u, 0u) << step;
    }
    // The shown intensity has followed the target up and down.
    EXPECT_GT(LightBombShown(t), 0.1f);
    EXPECT_LT(LightBombShown(t), 0.25f);
    LightBombExec(t);
    EXPECT_EQ(LightBombSlots[3], nullptr);
    EXPECT_EQ(LightBombMask, 0u);
    EXPECT_EQ(VxActiveLightMask & 8u, 0u);
    // The slot is free again for the next explosion.
    Explode(0.0f, 0.0f, 0.0f, 20.0f);
    EXPECT_NE(LightBombSlots[3], nullptr);
}

TEST_F(LightBombTest, TheHookFeedsNoHigherThanTwoAndNothingLetsATargetAboveFive) {
    Explode(0.0f, 0.0f, 0.0f, 19.0f);
    Task* t = LightBombSlots[3];
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(LightBombTarget(t), 1.9f);
    Explode(10.0f, 0.0f, 0.0f, 15.0f);
    EXPECT_FLOAT_EQ(LightBombTarget(t), 2.0f);
    // A target above 2.0 is left as it is by the hook ...
    SetLightBombTarget(t, 6.0f);
    Explode(0.0f, 0.0f, 0.0f, 15.0f);
    EXPECT_FLOAT_EQ(LightBombTarget(t), 6.0f);
    // ... and brought down to 5.0 by the next step (6 x 0.97 = 5.82).
    LightBombExec(t);
    EXPECT_FLOAT_EQ(LightBombTarget(t), 5.0f);
}

TEST_F(LightBombTest, AFarExplosionFeedsTheLiveFlashAndTheSecondSlotIsNeverTaken) {
    Explode(0.0f, 0.0f, 0.0f, 5.0f);
    ASSERT_NE(LightBombSlots[3], nullptr);
    Explode(5000.0f, 0.0f, 0.0f, 5.0f);
    EXPECT_EQ(LightBombSlots[4], nullptr);
    EXPECT_EQ(LightBombMask, 1u << 3);
    EXPECT_FLOAT_EQ(LightBombTarget(LightBombSlots[3]), 1.0f);
}

// ---- Pictures

// The floor (a level grey quad) seen face on: the model turned a quarter
// about X, so the world's up points at the camera and the flash's light hangs
// 180 in front of the floor.
class LightBombDrawTest : public modeltest::LitFloorScene<LightBombTest> {
protected:
    void SetUp() override {
        LightBombTest::SetUp();
        if (HasFatalFailure()) return;
        savedFrame_ = GlobalFrameCounter;
        GlobalFrameCounter = 0;
        VxLightAttenCode = kBaseLightShaderMode;
    }
    void TearDown() override {
        GlobalFrameCounter = savedFrame_;
        if (ShutManTaskPointer != nullptr) FreeTask(ShutManTaskPointer);
        LightBombTest::TearDown();
    }
    uint32_t savedFrame_ = 0;
};

void ShowFlash() {
    if (LightBombSlots[3] != nullptr) LightBombDisplay(LightBombSlots[3]);
}
void ShowAlarmThenFlash() {
    Stage11BgDisplay(nullptr);
    ShowFlash();
}
void ShowFlashThenAlarm() {
    ShowFlash();
    Stage11BgDisplay(nullptr);
}

TEST_F(LightBombDrawTest, TheFloorUnderAFlashIsBrighterAndTheSameAgainAfterItsEnd) {
    const int plain = FloorGrey(nullptr);
    Explode(0.0f, 0.0f, 0.0f, 10.0f);
    Task* t = LightBombSlots[3];
    ASSERT_NE(t, nullptr);
    t->objectWork->scale.x = 1.0f;  // shown 1.0
    const int lit = FloorGrey(ShowFlash);
    EXPECT_GT(lit, plain + 40) << plain;
    FreeTask(t);
    EXPECT_EQ(FloorGrey(ShowFlash), plain);
}

TEST_F(LightBombDrawTest, TheAlarmLeavesTheFlashItsSlot) {
    SetShutterFlag(kAlarmAOnBit);
    ASSERT_TRUE(Stage11AlarmOn());
    const int alarmOnly = FloorGrey(ShowAlarmThenFlash);
    Explode(0.0f, 0.0f, 0.0f, 10.0f);
    Task* t = LightBombSlots[3];
    ASSERT_NE(t, nullptr);
    t->objectWork->scale.x = 1.0f;
    // Whichever display comes first, the flash keeps its light.
    EXPECT_GT(FloorGrey(ShowAlarmThenFlash), alarmOnly + 40) << alarmOnly;
    EXPECT_GT(FloorGrey(ShowFlashThenAlarm), alarmOnly + 40) << alarmOnly;
    FreeTask(t);
    EXPECT_EQ(FloorGrey(ShowFlashThenAlarm), alarmOnly);
}

}  // namespace
