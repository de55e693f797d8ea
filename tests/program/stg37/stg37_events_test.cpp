// Stage 37's hall events: the ending asks for the stage clear exactly 720
// frames (120, then 600) after the clear switch is seen pressed, with its two
// camera shots, its voice and its two loops, and waits for good without the
// switch; the lid takes player 0's pad and holds him for 480 frames behind
// the scripted camera, then gives pad and camera back and swaps the first
// lid's land for the opened lid's while the second lid goes; a bubble rises
// from -150 to 25 in 960 frames, turns its flipbook 30 frames a second,
// moves once a frame, and its record goes with it (its slot cleared); the
// spawners make bubbles on the draws the seeded generator gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/o_switch.h"
#include "src/player/camera_requests.h"
#include "src/player/player.h"
#include "src/player/stage_clear.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/last_kit.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg37/stg37.h"
#include "src/stg37/stg37_data.h"
#include "src/stg37/stg37_events.h"
#include "support/game_dir.h"
#include "support/player_slots.h"
#include "tests/support/level_tasks.h"
#include "tests/support/low_object.h"

namespace {

std::vector<uint32_t> gStg37Clears;  // the frame counter at each request
void Stg37RecordClear(int32_t player) { gStg37Clears.push_back(player == 0 ? StageFrameCounter : 0xFFFFFFFFu); }

class Stg37EventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        slots_.Take(false, false);
        LandInitBuffers();
        EnterSampleGameDir();
        InitSound();
        SoundEffectTables[0] = Stg37SeTable();
        SoundListeners[0] = VxVector{0, 0, 0};
        StartCamera(1);
        savedLock_ = ControlLock[0];
        savedFrame_ = StageFrameCounter;
        ControlLock[0] = 1;
        player_ = std::make_unique<ObjectWork>();
        PlayerObjectWorks[0] = player_.get();
        ClearSwitchTask = nullptr;
        Stage37ClearRequest = &Stg37RecordClear;
        gStg37Clears.clear();
        std::memset(SwitchChannelStates, 0, sizeof SwitchChannelStates);
        StageFrameCounter = 1000;
        for (const void*& o : Stg37DataOverride) o = nullptr;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(Stage37Ending, nullptr);
        EXPECT_EQ(Stage37Lid, nullptr);
        EXPECT_EQ(LandDynamicCount, 0);
        ClearSwitchTask = nullptr;
        Stage37ClearRequest = &StageClear;
        for (const void*& o : Stg37DataOverride) o = nullptr;
        std::memset(SwitchChannelStates, 0, sizeof SwitchChannelStates);
        FreeCamera();
        StopAllSoundEffects();
        SoundEffectTables[0] = nullptr;
        ExitSound();
        LandFreeBuffers();
        slots_.Restore();
        ControlLock[0] = savedLock_;
        StageFrameCounter = savedFrame_;
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }
    // One frame: the level-2 tasks, then the frame counted.
    static void Step() {
        ExecTaskLevel(2);
        SweepDeferredFree(0);
        ++StageFrameCounter;
    }
    // A stand-in for the section's clear switch: its user work's first word
    // is the switch's state.
    Task* MakeClearSwitch() {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 2, &EmptyFunction, "CLEAR SW");
        ClearSwitchTask = t;
        return t;
    }
    static void SetSwitchState(Task* sw, int32_t state) { std::memcpy(sw->userWork, &state, sizeof state); }
    static const SoundChannel* Loop(int32_t effect, uint32_t owner) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.effect == effect && c.owner == owner) return &c;
        return nullptr;
    }
    static bool Near(const VxVector& a, const VxVector& b) {
        return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
    }

    size_t baseHeld_ = 0;
    sampletest::PlayerSlotsAside slots_;
    std::unique_ptr<ObjectWork> player_;
    uint8_t savedLock_ = 1;
    uint32_t savedFrame_ = 0;
};

// ---- The ending ----

TEST_F(Stg37EventsTest, TheEndingAsksForTheClearExactly720FramesAfterThePress) {
    Task* sw = MakeClearSwitch();
    ASSERT_NE(sw, nullptr);
    Task* ending = StartBgAnime();
    ASSERT_NE(ending, nullptr);
    const int32_t topBefore = CameraGetTopLayer(0);
    // Waiting and pressing (states 0 and 1) are not pressed.
    for (int32_t state : {0, 1}) {
        SetSwitchState(sw, state);
        for (int i = 0; i < 30; ++i) Step();
        EXPECT_EQ(Stage37EventState(ending), 0);
        EXPECT_EQ(ControlLock[0], 1);
    }
    SetSwitchState(sw, 2);
    const uint32_t press = StageFrameCounter;
    Step();
    // Seen at once: the pad taken, the first shot on a new top layer, the voice.
    EXPECT_EQ(Stage37EventState(ending), 1);
    EXPECT_EQ(ControlLock[0], 0);
    EXPECT_EQ(CameraGetTopLayer(0), topBefore + 1);
    EXPECT_EQ(CameraGetLayerMode(0, topBefore + 1), int32_t(kCameraModeEasySet));
    EXPECT_TRUE(Near(CameraEasySetBuffer[0].eye, {-205.0f, 385.0f, -30.0f}));
    EXPECT_TRUE(Near(CameraEasySetBuffer[0].target, {-270.0f, 215.0f, 25.0f}));
    EXPECT_EQ(LastVoiceRequested(), 1758);
    // The press was seen on frame 0 (the counter's value `press`); frame j
    // runs with the counter at press + j.
    for (uint32_t j = 1; j <= 720; ++j) {
        Step();
        // The second shot from the 120th frame on.
        EXPECT_EQ(Near(CameraEasySetBuffer[0].eye, {-25.0f, 35.0f, 170.0f}), j >= 120) << j;
        if (j >= 120) EXPECT_TRUE(Near(CameraEasySetBuffer[0].target, {80.0f, 110.0f, -5.0f})) << j;
        if (j < 720) {
            ASSERT_TRUE(gStg37Clears.empty()) << j;
            EXPECT_EQ(ControlLock[0], 0) << j;
        }
        // The ending's two loops: 22 (owner + 1) at 25, 5 (owner + 2) at 50.
        const uint32_t owner = SoundOwnerKey(ending);
        const SoundChannel* a = Loop(5, owner + 2);
        const SoundChannel* b = Loop(22, owner + 1);
        ASSERT_NE(a, nullptr) << j;
        ASSERT_NE(b, nullptr) << j;
        EXPECT_EQ(a->volumeOffset, 50);
        EXPECT_EQ(b->volumeOffset, 25);
    }
    // On the 720th frame after the press, once, for player 0; the layer goes.
    ASSERT_EQ(gStg37Clears.size(), 1u);
    EXPECT_EQ(gStg37Clears[0], press + 720);
    EXPECT_EQ(CameraGetTopLayer(0), topBefore);
    EXPECT_EQ(Stage37EventState(ending), 3);
    // State 3 is final: nothing more, the pad stays locked to the end.
    for (int i = 0; i < 300; ++i) Step();
    EXPECT_EQ(gStg37Clears.size(), 1u);
    EXPECT_EQ(ControlLock[0], 0);
    // The stage's end gives the pad back.
    FreeTask(ending);
    SweepDeferredFree(0);
    EXPECT_EQ(ControlLock[0], 1);
}

TEST_F(Stg37EventsTest, WithoutTheClearSwitchTheEndingWaitsForGood) {
    Task* ending = StartBgAnime();
    ASSERT_NE(ending, nullptr);
    for (int i = 0; i < 2000; ++i) Step();
    EXPECT_EQ(Stage37EventState(ending), 0);
    EXPECT_TRUE(gStg37Clears.empty());
    EXPECT_EQ(ControlLock[0], 1);
    // A switch that appears later and is pressed still starts it.
    SetSwitchState(MakeClearSwitch(), 2);
    Step();
    EXPECT_EQ(Stage37EventState(ending), 1);
}

// ---- The lid ----

TEST_F(Stg37EventsTest, TheLidHoldsThePlayerFor480FramesThenSwapsItsLand) {
    // The three lid templates, each a land object of its own model.
    lowtest::LowVector<LandCollisionModel> models(3);
    lowtest::LowVector<VxObject> templates(3);
    const Stg37Data items[3] = {Stg37Data::LidClosed, Stg37Data::LidSecond, Stg37Data::LidOpened};
    for (int i = 0; i < 3; ++i) {
        templates[i].model = &models[i];
        templates[i].scl[0] = templates[i].scl[1] = templates[i].scl[2] = 1.0f;
        Stg37DataOverride[int(items[i])] = &templates[i];
    }
    CameraState* view = CameraStates[0];
    ASSERT_NE(view, nullptr);
    view->eye = {11.0f, 22.0f, 33.0f};
    view->target = {44.0f, 55.0f, 66.0f};

    Task* lid = StartBgCoverOpen();
    ASSERT_NE(lid, nullptr);
    Task* first = Stage37LidTasks[0];
    Task* second = Stage37LidTasks[1];
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(LandDynamicCount, 2);
    EXPECT_EQ(LandDynamicList[0].attributes, GetLandRadiusClass(54.1f) + 0x1u);
    EXPECT_EQ(LandDynamicList[1].attributes, GetLandRadiusClass(80.0f) + 0x81u);
    EXPECT_EQ(Stage37LidLand(first)->node.model.get(), &models[0]);

    for (int i = 0; i < 60; ++i) Step();
    EXPECT_EQ(Stage37EventState(lid), 0);
    EXPECT_EQ(ControlLock[0], 1);
    const int32_t topBefore = CameraGetTopLayer(0);
    // The switch with id 4 on.
    SwitchChannelStates[4] = kSwitchChannelOn;
    Step();
    EXPECT_EQ(Stage37EventState(lid), 1);
    EXPECT_EQ(CameraGetTopLayer(0), topBefore + 1);
    EXPECT_EQ(CameraGetLayerMode(0, topBefore + 1), int32_t(kCameraModeEasySet));
    EXPECT_TRUE(Near(CameraEasySetBuffer[0].eye, {60.0f, 130.0f, 180.0f}));
    EXPECT_TRUE(Near(CameraEasySetBuffer[0].target, {10.0f, 60.0f, 0.0f}));
    int lockedFrames = 0;
    for (int i = 0; i < 600 && ControlLock[0] == 0; ++i) {
        ++lockedFrames;
        EXPECT_EQ(player_->spare, 1) << i;
        player_->spare = 7;  // the hold word is set again every frame
        Step();
    }
    EXPECT_EQ(lockedFrames, 480);
    // Pad and view back; the first lid now holds the opened lid's land, the
    // second goes the next frame, and the layer is released.
    EXPECT_EQ(ControlLock[0], 1);
    EXPECT_EQ(player_->spare, 0);
    EXPECT_TRUE(Near(CameraEasySetBuffer[0].eye, {11.0f, 22.0f, 33.0f}));
    EXPECT_TRUE(Near(CameraEasySetBuffer[0].target, {44.0f, 55.0f, 66.0f}));
    EXPECT_EQ(Stage37EventState(lid), 2);
    ASSERT_NE(Stage37LidLand(first), nullptr);
    EXPECT_EQ(Stage37LidLand(first)->node.model.get(), &models[2]);
    Step();
    EXPECT_EQ(Stage37EventState(lid), 3);
    EXPECT_EQ(CameraGetTopLayer(0), topBefore);
    EXPECT_EQ(Stage37LidTasks[1], nullptr);
    EXPECT_FALSE(stagetest::TaskLive(second));
    ASSERT_EQ(LandDynamicCount, 1);
    EXPECT_EQ(LandDynamicList[0].attributes, GetLandRadiusClass(80.0f) + 0x81u);
    EXPECT_EQ(LandDynamicList[0].object, &Stage37LidLand(first)->node);
    // The lid event's end frees the remaining lid with its land.
    FreeTask(lid);
    SweepDeferredFree(0);
    EXPECT_EQ(Stage37LidTasks[0], nullptr);
    EXPECT_EQ(LandDynamicCount, 0);
}

TEST_F(Stg37EventsTest, ALidEndedWhileItHoldsThePlayerGivesPadAndHoldBack) {
    Task* lid = StartBgCoverOpen();
    ASSERT_NE(lid, nullptr);
    SwitchChannelStates[4] = kSwitchChannelOn;
    for (int i = 0; i < 100; ++i) Step();
    ASSERT_EQ(ControlLock[0], 0);
    ASSERT_EQ(player_->spare, 1);
    FreeTask(lid);
    SweepDeferredFree(0);
    EXPECT_EQ(ControlLock[0], 1);
    EXPECT_EQ(player_->spare, 0);
}

TEST_F(Stg37EventsTest, WithoutLidTemplatesTheLidHasNoCollisionButStillRuns) {
    Task* lid = StartBgCoverOpen();
    ASSERT_NE(lid, nullptr);
    EXPECT_EQ(LandDynamicCount, 0);
    SwitchChannelStates[4] = kSwitchChannelOn;
    for (int i = 0; i < 482; ++i) Step();
    EXPECT_EQ(Stage37EventState(lid), 3);
    EXPECT_EQ(ControlLock[0], 1);
    EXPECT_EQ(LandDynamicCount, 0);
}

// ---- Bubbles ----

TEST_F(Stg37EventsTest, ABubbleFromMinus150Reaches25In960Frames) {
    StageFrameCounter = 2000;  // even: the first move does not turn the flipbook
    Task* bubble = MakeBubble(kBubbleLow, 0.5f, 0.2f, 0.5f);
    ASSERT_NE(bubble, nullptr);
    // Placed by the low basin's row: x + (the sign's r below 0.5), z -800 - 0.5 x 150.
    EXPECT_EQ(bubble->objectWork->pos.x, 135.0f);
    EXPECT_EQ(bubble->objectWork->pos.y, -150.0f);
    EXPECT_EQ(bubble->objectWork->pos.z, -875.0f);
    BubbleRecord* b = BubbleRecordOf(bubble);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->scale, 0.75f);
    // Made this frame: its first move comes with the next frame.
    Step();
    EXPECT_EQ(bubble->objectWork->pos.y, -150.0f);
    int moved = 0;
    while (stagetest::TaskLive(bubble) && moved < 2000) {
        Step();
        ++moved;
        if (moved == 60) EXPECT_EQ(BubbleRecordOf(bubble)->modelFrame, 30);  // 30 frames a second
        if (moved == 120) EXPECT_EQ(BubbleRecordOf(bubble)->modelFrame, 0);  // wrapped from 60
        if (moved == 959) {
            // Just short of the top.
            EXPECT_NEAR(bubble->objectWork->pos.y, -150.0f + 959.0f * 175.0f / 960.0f, 0.01f);
            EXPECT_EQ(BubbleRecordOf(bubble)->age, 959);
        }
    }
    // 960 moves bring it to 25 (to within the sums' rounding); it ends on the
    // move that takes it past, the 960th or the 961st.
    EXPECT_GE(moved, 960);
    EXPECT_LE(moved, 961);
}

TEST_F(Stg37EventsTest, ABubbleMovesOnceAFrameAndItsRecordGoesWithItsSlotCleared) {
    StageFrameCounter = 3001;
    Task* bubble = MakeBubble(kBubbleHigh, 0.0f, 0.9f, 0.0f);
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->objectWork->pos.x, -115.0f);
    EXPECT_EQ(bubble->objectWork->pos.z, -495.0f);
    ++StageFrameCounter;
    BubbleExec(bubble);
    BubbleExec(bubble);
    EXPECT_FLOAT_EQ(bubble->objectWork->pos.y, -190.0f + 340.0f / 960.0f);
    EXPECT_EQ(BubbleRecordOf(bubble)->age, 1);
    // While the world is frozen it stands still.
    WorldFreeze = 2;
    ++StageFrameCounter;
    BubbleExec(bubble);
    WorldFreeze = 0;
    EXPECT_FLOAT_EQ(bubble->objectWork->pos.y, -190.0f + 340.0f / 960.0f);
    EXPECT_EQ(BubbleRecordOf(bubble)->age, 1);
    const auto* record = reinterpret_cast<const uint8_t*>(BubbleRecordOf(bubble));
    ASSERT_TRUE(IsLiveGameBlock(record - 4));
    FreeBubble(bubble);
    EXPECT_EQ(bubble->userWork, nullptr);
    EXPECT_FALSE(IsLiveGameBlock(record - 4));
    // A bubble without its record neither moves nor draws nor frees again.
    BubbleExec(bubble);
    FreeBubble(bubble);
    FreeTask(bubble);
}

TEST_F(Stg37EventsTest, TheSpawnersMakeBubblesOnTheSeededDraws) {
    // The draws worked out from the generator: a spawn when r < 0.05, then
    // the sign's and the depth's draws.
    struct Want {
        float x, z, scale;
    };
    crt::srand(37);
    std::vector<Want> want;
    for (int frame = 0; frame < 400; ++frame) {
        const float r = float(crt::rand()) / 32768.0f;
        if (!(r < 0.05f)) continue;
        const float sign = float(crt::rand()) / 32768.0f;
        const float depth = float(crt::rand()) / 32768.0f;
        want.push_back({sign < 0.5f ? 135.0f : -135.0f, -800.0f - depth * 150.0f, 0.5f + 0.5f * r});
    }
    ASSERT_GT(want.size(), 5u);
    crt::srand(37);
    for (int frame = 0; frame < 400; ++frame) SpawnBubbleLow();
    const std::vector<Task*> made = stagetest::Tasks(2, "BubbleExec");
    ASSERT_EQ(made.size(), want.size());
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i]->objectWork->pos.x, want[i].x) << i;
        EXPECT_FLOAT_EQ(made[i]->objectWork->pos.z, want[i].z) << i;
        EXPECT_FLOAT_EQ(BubbleRecordOf(made[i])->scale, want[i].scale) << i;
        EXPECT_EQ(BubbleRecordOf(made[i])->top, 25.0f) << i;
    }
}

}  // namespace
