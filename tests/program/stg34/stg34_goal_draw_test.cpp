// The clear switch and goal door drawn off-screen over the sample tree's data,
// and as plain shapes without it: the red button stands above the blue base
// until player 0 presses it, then sinks into the base; the green door stands
// closed, is half raised in the middle of its opening and clears the doorway
// at the end.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_motion.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/kernel/stage_data.h"
#include "src/player/stage_clear.h"
#include "src/stg34/last_kit_objects.h"
#include "src/stg34/o_goal_door.h"
#include "src/kernel/task.h"
#include "support/player_slots.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_stage34_goal.h"

namespace {

void NoClear(int32_t) {}

class GoalDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        slots_.Take(false, false);
        GoalDoorClearRequest = &NoClear;
        savedLock_ = ControlLock[0];
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.Restore();
        GoalDoorClearRequest = &StageClear;
        ControlLock[0] = savedLock_;
        SampleTreeScene::TearDown();
    }
    Task* Place(TaskCallback load, VxVector pos, const char* name, SetObjectSlot* slot) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, load, name);
        t->objectWork->pos = pos;
        slot->flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        t->setEntry = slot;
        return t;
    }
    // Player 0 standing on the task.
    void StandOn(Task* t) {
        PlayerObjectWorks[0] = &player_;
        PlayerWorks[0] = playerWork_.get();
        player_.flags = 1;
        playerWork_->objectUnder = t;
    }
    static void Step() {
        ExecTaskLevel(2);
        SweepDeferredFree(0);
    }
    uint32_t At(const std::vector<uint8_t>& frame, const VxVector& eye, const VxVector& look, const VxVector& p) {
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, p, &px, &py);
        return Pixel(frame, px, py);
    }
    static int R(uint32_t c) { return int(c >> 16 & 0xFF); }
    static int G(uint32_t c) { return int(c >> 8 & 0xFF); }
    static int B(uint32_t c) { return int(c & 0xFF); }
    static bool Red(uint32_t c) { return R(c) > 120 && G(c) < 80 && B(c) < 80; }
    static bool Blue(uint32_t c) { return B(c) > 100 && R(c) < 90 && G(c) < 90; }
    static bool Green(uint32_t c) { return G(c) > 100 && R(c) < 90 && B(c) < 90; }

    // The pictures of the two tests, with the data or with the plain shapes.
    void CheckButtonSinks();
    void CheckDoorRises();

    sampletest::PlayerSlotsAside slots_;
    ObjectWork player_{};
    std::unique_ptr<PlayerWork> playerWork_ = std::make_unique<PlayerWork>();
    SetObjectSlot switchSlot_{}, doorSlot_{};
    uint8_t savedLock_ = 1;
};

// Seen from 100 before it along +x, just above the base: the button's face
// (x -8, y 2 to 5) is red at rest; pressed 3 down it sinks into the base, and
// the face shows what is behind it; the base (x -12, y 0 to 2) stays blue.
void GoalDrawTest::CheckButtonSinks() {
    Task* sw = Place(&ObjectClearSwitch, {0.0f, 0.0f, 0.0f}, "CLEAR SW", &switchSlot_);
    Step();  // the load
    const VxVector eye{-100.0f, 3.5f, 0.0f}, look{1.0f, 0.0f, 0.0f};
    const VxVector buttonFace{-fixture::kGoalSwitchButtonHalf, 4.0f, 0.0f};
    const VxVector baseFace{-fixture::kGoalSwitchBaseHalf, 1.0f, 0.0f};
    const std::vector<uint8_t> rest = ShootFromTestCamera(eye, look);
    EXPECT_TRUE(Red(At(rest, eye, look, buttonFace))) << std::hex << At(rest, eye, look, buttonFace);
    EXPECT_TRUE(Blue(At(rest, eye, look, baseFace))) << std::hex << At(rest, eye, look, baseFace);
    StandOn(sw);
    for (int i = 0; i < 12; ++i) Step();
    const std::vector<uint8_t> pressed = ShootFromTestCamera(eye, look);
    sampletest::DumpPicturesWhenAsked("KORVALE_GOAL_PICTURES", {&rest, &pressed});
    EXPECT_FALSE(Red(At(pressed, eye, look, buttonFace))) << std::hex << At(pressed, eye, look, buttonFace);
    EXPECT_TRUE(Blue(At(pressed, eye, look, baseFace))) << std::hex << At(pressed, eye, look, baseFace);
}

// The door (a block of half 40, 80 high) rises by its height over its motion:
// closed, its face is green at y 40 and nothing is at y 120; half-way (door
// frame 150: raised 80 x 150 / 299) green at y 100, not at y 20; at the end
// green at y 120, not at y 40.
void GoalDrawTest::CheckDoorRises() {
    const float doorZ = 300.0f;
    Task* sw = Place(&ObjectClearSwitch, {0.0f, 0.0f, 0.0f}, "CLEAR SW", &switchSlot_);
    Task* door = Place(&ObjectGoalDoor, {0.0f, 0.0f, doorZ}, "GOAL DOOR", &doorSlot_);
    Step();
    const VxVector eye{-400.0f, 80.0f, doorZ}, look{1.0f, 0.0f, 0.0f};
    const float face = -fixture::kGoalDoorHalf;
    auto shade = [&](const std::vector<uint8_t>& f, float y) { return At(f, eye, look, {face, y, doorZ}); };
    const std::vector<uint8_t> closed = ShootFromTestCamera(eye, look);
    EXPECT_TRUE(Green(shade(closed, 40.0f))) << std::hex << shade(closed, 40.0f);
    EXPECT_FALSE(Green(shade(closed, 120.0f))) << std::hex << shade(closed, 120.0f);

    StandOn(sw);
    for (int i = 0; i < 30 && GoalDoorWorkOf(door)->state == 0; ++i) Step();
    ASSERT_EQ(GoalDoorWorkOf(door)->state, 1);
    // 120 frames of waiting, then 150 door frames.
    for (int i = 0; i < 120 + 150; ++i) Step();
    const std::vector<uint8_t> half = ShootFromTestCamera(eye, look);
    EXPECT_TRUE(Green(shade(half, 100.0f))) << std::hex << shade(half, 100.0f);
    EXPECT_FALSE(Green(shade(half, 20.0f))) << std::hex << shade(half, 20.0f);

    for (int i = 0; i < 160 && GoalDoorWorkOf(door)->state != 2; ++i) Step();
    ASSERT_EQ(GoalDoorWorkOf(door)->state, 2);
    const std::vector<uint8_t> open = ShootFromTestCamera(eye, look);
    sampletest::DumpPicturesWhenAsked("KORVALE_GOAL_DOOR_PICTURES", {&closed, &half, &open});
    EXPECT_TRUE(Green(shade(open, 120.0f))) << std::hex << shade(open, 120.0f);
    EXPECT_FALSE(Green(shade(open, 40.0f))) << std::hex << shade(open, 40.0f);
}

TEST_F(GoalDrawTest, TheButtonSinksIntoTheBaseWhenPressed) {
    // The sample's models, not the plain shapes.
    ASSERT_NE(FindStageModelNode(GoalDataName(GoalData::SwitchBase)), nullptr);
    ASSERT_NE(FindStageModelNode(GoalDataName(GoalData::SwitchButton)), nullptr);
    ASSERT_NE(FindStageModelNode(GoalDataName(GoalData::SwitchLand)), nullptr);
    CheckButtonSinks();
}

TEST_F(GoalDrawTest, TheDoorStandsClosedThenRisesWithItsMotion) {
    ASSERT_NE(FindStageModelNode(GoalDataName(GoalData::Door)), nullptr);
    ASSERT_NE(GoalDoorMotion(), nullptr);
    EXPECT_EQ(GoalDoorMotion()->frameCount, 300u);
    CheckDoorRises();
}

// The sample's motion fits its door; motions whose records lie outside the
// data module, or that have no frames or no tracks, do not.
TEST_F(GoalDrawTest, OnlyAMotionInsideTheDataModuleIsDrawn) {
    const VxObject* door = FindStageModelNode(GoalDataName(GoalData::Door));
    const VxMotion* motion = GoalDoorMotion();
    ASSERT_NE(door, nullptr);
    ASSERT_NE(motion, nullptr);
    EXPECT_TRUE(GoalDoorMotionFits(motion, door));
    // One track: a null key array and a count; static storage, outside the
    // module but within a 32-bit reference's reach.
    static uint32_t outside[2] = {0, 0};
    struct Case {
        const char* name;
        VxMotion m;
    } const cases[] = {
        {"node records outside", {outside, 300, motion->type, motion->trackInfo}},
        {"no frames", {motion->nodeData, 0, motion->type, motion->trackInfo}},
        {"no tracks", {motion->nodeData, 300, motion->type, 0}},
        {"more tracks than a motion has", {motion->nodeData, 300, motion->type, 0x3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(GoalDoorMotionFits(&c.m, door));
    }
    EXPECT_FALSE(GoalDoorMotionFits(nullptr, door));
    EXPECT_FALSE(GoalDoorMotionFits(motion, nullptr));
}

// Without the data (no models, no motion) the switch draws as a red box on a
// blue one and the door as a green box that rises as it opens, of the same
// sizes as the sample's: the same pictures.
TEST_F(GoalDrawTest, WithoutTheDataThePlainShapesShowTheSameThings) {
    ReleaseDataModule();
    CheckButtonSinks();
    FreeAllTasks();
    SweepDeferredFree(1);
    player_ = ObjectWork{};
    *playerWork_ = PlayerWork{};
    PlayerObjectWorks[0] = nullptr;
    PlayerWorks[0] = nullptr;
    CheckDoorRises();
}

}  // namespace
