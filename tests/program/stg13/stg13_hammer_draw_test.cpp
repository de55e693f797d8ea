// Stage 13's press block drawn over the sample tree's data: its head (a
// yellow block of the sample's hammer records) at rest on the road and at the
// top of its stroke, seen from beside it; without the head model it draws as
// a plain grey box. The sample stage 13 itself places it beside the road.
#include <gtest/gtest.h>

#include <vector>

#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/stg13/hammer.h"
#include "src/kernel/task.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_stage13_hammer.h"

namespace {

class HammerDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        savedFrame_ = GlobalFrameCounter;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        GlobalFrameCounter = savedFrame_;
        SampleTreeScene::TearDown();
    }
    // The sample's placement, its head moved to the clock's frame.
    Task* SampleHammer(uint32_t frame) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &ObjectHammer, "HAMMER");
        t->objectWork->ang = {fixture::kStage13HammerPause | 0x100, 0, fixture::kStage13HammerSpeed};
        t->objectWork->pos = {fixture::kStage13HammerX, 0.0f, fixture::kStage13HammerZ};
        t->objectWork->scale = {0.0f, 0.0f, fixture::kStage13HammerStroke};
        slot_.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        t->setEntry = &slot_;
        GlobalFrameCounter = frame;
        ExecTaskLevel(2);  // the load
        ExecTaskLevel(2);  // the first step
        return t;
    }
    static bool Yellow(uint32_t c) {
        const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
        return r > 150 && g > 130 && b < 90;
    }
    // The pixel of the head's front face (towards -x) at height y, seen from
    // 300 before it along +x.
    uint32_t At(const std::vector<uint8_t>& frame, float y) {
        int px = 0, py = 0;
        ProjectWorldPoint(kEye, kLook, {fixture::kStage13HammerX - 25.0f, y, fixture::kStage13HammerZ}, &px, &py);
        return Pixel(frame, px, py);
    }
    static constexpr VxVector kEye = {fixture::kStage13HammerX - 300.0f, 60.0f, fixture::kStage13HammerZ};
    static constexpr VxVector kLook = {1.0f, 0.0f, 0.0f};
    SetObjectSlot slot_{};
    uint32_t savedFrame_ = 0;
};

// Half 64 frames, pause 30: a cycle of 188. Clock 0 of a cycle is the top of
// the stroke; 70 frames on the head rests on the road.
constexpr uint32_t kCycle = 2 * (0x8000 / fixture::kStage13HammerSpeed + fixture::kStage13HammerPause);

TEST_F(HammerDrawTest, HeadIsDrawnWhereTheClockPutsIt) {
    struct Case {
        uint32_t frame;
        bool lowYellow, highYellow;  // the block's middle at rest (y 25), at the top (y 85)
    } const cases[] = {{10 * kCycle + 70, true, false}, {10 * kCycle, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        Task* t = SampleHammer(c.frame);
        ASSERT_NE(HammerHeadNode(t), nullptr);
        const std::vector<uint8_t> frame = ShootFromTestCamera(kEye, kLook);
        EXPECT_EQ(Yellow(At(frame, 25.0f)), c.lowYellow) << std::hex << At(frame, 25.0f);
        EXPECT_EQ(Yellow(At(frame, 85.0f)), c.highYellow) << std::hex << At(frame, 85.0f);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// Stage 13 of the sample tree, loaded and initialised as the session does,
// with player 0 on the road before the hammer: the placement manager makes the
// press block of the set file, and its head stands yellow beside the road.
TEST_F(HammerDrawTest, TheSampleStagePlacesItBesideTheRoad) {
    ObjectWork player{};
    InitPlayerCommon();
    player.pos = {0.0f, 0.0f, 0.0f};  // the start
    PlayerObjectWorks[0] = &player;
    CurrentStage = 13;
    ASSERT_TRUE(LoadModeByName("stg13", 0));
    CurrentMode->init();
    GlobalFrameCounter = 10 * kCycle + 70;  // the head rests on the road
    Task* hammer = nullptr;
    for (int frame = 0; frame < 5; ++frame) {
        ExecAllTaskLevels();
        CurrentMode->exec();
        SweepDeferredFree(0);
    }
    if (Task* first = TaskLevelHeads[2]) {
        Task* t = first;
        do {
            if (t->exec == &ObjectHammerExec) hammer = t;
            t = t->next;
        } while (t != nullptr && t != first);
    }
    ASSERT_NE(hammer, nullptr);
    EXPECT_FLOAT_EQ(hammer->objectWork->pos.z, fixture::kStage13HammerZ);
    const std::vector<uint8_t> frame = ShootFromTestCamera(kEye, kLook);
    PlayerObjectWorks[0] = nullptr;
    EXPECT_TRUE(Yellow(At(frame, 25.0f))) << std::hex << At(frame, 25.0f);
    // Above the resting head: no yellow.
    EXPECT_FALSE(Yellow(At(frame, 85.0f))) << std::hex << At(frame, 85.0f);
    FreeCurrentMode();
}

}  // namespace
