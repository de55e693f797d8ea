// The warp sequence the pads share, run by a volume of the test's own with
// the invisible volume's kind: any touch starts it whatever player 0 does;
// at 75 player 0 is moved and both players' lights become the scene light,
// without a camera reset or sparkles; and with no player 0 the warp still
// runs to its end.
#include <gtest/gtest.h>

#include <cstdint>

#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/stage_session.h"
#include "src/land/c_colli.h"
#include "src/object/objects.h"
#include "src/object/stage_lights.h"
#include "src/stagecommon/warp_sequence.h"
#include "tests/support/scenery_scene.h"

namespace {

int VolumeSprays = 0;
ParticleNode* CountVolumeSpray(const VxVector*, const VxVector*, float) {
    ++VolumeSprays;
    return nullptr;
}

void VolumeExec(Task* task) { RunWarpSequence(task, kWarpVolume); }

// The volume: a box of half size 25 about its place, the destination in
// its scale, an exit of 0x1000.
void LoadVolume(Task* task) {
    const CollisionShape box = {0, kShapeBox, 0x70, 0x0C, 0x2000, {0.0f, 0.0f, 0.0f}, 25.0f, 10.0f, 25.0f, 0, 0, 0};
    CollisionInit(task, &box, 1, 4);
    task->objectWork->spare = 0x1000;
    TaskSpareWord32(task, 1) = 0;
    task->exec = &VolumeExec;
}

class WarpVolumeRig : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        savedHook_ = CommonObjectHooks[kHookSparkle];
        CommonObjectHooks[kHookSparkle] = reinterpret_cast<CommonObjectHook>(&CountVolumeSpray);
        savedLights_ = StageLightIndexes;
        HudVisible = 1;
        PauseLocked = 0;
        VolumeSprays = 0;
    }
    void TearDown() override {
        CommonObjectHooks[kHookSparkle] = savedHook_;
        StageLightIndexes = savedLights_;
        HudVisible = 1;
        PauseLocked = 0;
        FadeColour = 0;
        SceneryScene::TearDown();
    }
    Task* Volume() {
        Task* t = Place(&LoadVolume, {0.0f, 0.0f, 0.0f});
        if (t == nullptr) return nullptr;
        t->objectWork->scale = kTo;
        Step();
        return t;
    }
    static constexpr VxVector kTo = {40.0f, 0.0f, -30.0f};
    CommonObjectHook savedHook_ = nullptr;
    StageLightState savedLights_{};
};

TEST_F(WarpVolumeRig, AnyTouchStartsItAndTheMoveSetsTheLightsWithoutSparkles) {
    StageLightIndexes.defaultIndex = 4;
    StageLightIndexes.player[0] = 1;
    StageLightIndexes.player[1] = 2;
    Task* v = Volume();
    ASSERT_EQ(v->exec, &VolumeExec);
    // Standing in it in no action at all.
    SetPlayer(0, 0, {10.0f, 0.0f, 10.0f});
    Step();
    Step();
    ASSERT_NE(WarpCounter(v), 0);
    EXPECT_EQ(HudVisible, 0);
    EXPECT_EQ(PauseLocked, 1);
    for (int i = 0; i < 200 && WarpCounter(v) != 75; ++i) Step();
    ASSERT_EQ(WarpCounter(v), 75);
    EXPECT_EQ(players_[0]->objectWork->pos.x, kTo.x);
    EXPECT_EQ(players_[0]->objectWork->pos.z, kTo.z);
    EXPECT_EQ(uint16_t(players_[0]->objectWork->ang.y), 0x3000);
    EXPECT_EQ(StageLightIndexes.player[0], 4);
    EXPECT_EQ(StageLightIndexes.player[1], 4);
    EXPECT_EQ(FadeColour, kWarpBlack);
    for (int i = 0; i < 200 && WarpCounter(v) != 0; ++i) Step();
    EXPECT_EQ(WarpCounter(v), 0);
    EXPECT_EQ(VolumeSprays, 0);
    EXPECT_EQ(HudVisible, 1);
    EXPECT_EQ(PauseLocked, 0);
}

// Player 0 gone after the start: the sequence runs on to its end and gives
// control back.
TEST_F(WarpVolumeRig, WithoutPlayerZeroTheWarpStillEnds) {
    Task* v = Volume();
    SetPlayer(0, 0, {0.0f, 0.0f, 0.0f});
    Step();
    Step();
    ASSERT_NE(WarpCounter(v), 0);
    PlayerObjectWorks[0] = nullptr;
    PlayerWorks[0] = nullptr;
    // Kept in range by the slot.
    v->setEntry->flags |= kSetSlotKeepLoaded;
    for (int i = 0; i < 200 && WarpCounter(v) != 0; ++i) Step();
    EXPECT_EQ(WarpCounter(v), 0);
    EXPECT_EQ(HudVisible, 1);
    EXPECT_EQ(PauseLocked, 0);
}

}  // namespace
