// Stage 37's module: played from the sample tree as the session plays
// "mode:stg37" for 600 headless frames, its init and free steps in their
// order, what it installs while it runs (the hooks, the motions 182 to 187,
// the events' tasks), and a free that leaves hooks, motion slots, the fog
// hold and the land as they were with no block left; the areas by depth and,
// while the scripted camera runs, by the camera's point; the column's hum (132
// on the axis, silent beyond 325) and the hall's two hums.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "port/vx_motion.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/message_window.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/camera_requests.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg37/stg37.h"
#include "src/stg37/stg37_events.h"
#include "support/game_dir.h"
#include "support/player_slots.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"

namespace {

void Stg37OtherHook() {}

std::vector<std::string> Stg37Steps(const char* kind, const std::vector<int>& numbers) {
    std::vector<std::string> out;
    for (int n : numbers) out.push_back(std::string(kind) + " " + std::to_string(n));
    return out;
}

// ---- The object list ----

// Stage 35's first 56 rows with the hall's changes, then its own 24; the kit's
// rows find their objects by name.
TEST(Stg37RowsTest, TheListHoldsItsEightyRows) {
    const ObjectList* list = Stg37ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 80u);
    const struct {
        int row;
        const char* name;
        uint8_t workFlags;
        uint16_t flags;
        float range;  // 0: the default range
    } cases[] = {
        {0, "RING   ", 0x02, 0x10, 0},    {15, "RING   ", 0x02, 0x10, 0},      {18, "DYNAMITE", 0x02, 0, 0},
        {28, "DMYOBJ", 0x02, 0, 0},       {37, "BRAKDAI", 0x06, 0x1, 800},     {55, "IRONBALL2", 0x02, 0, 0},
        {56, "E GLOMM", 0x02, 0x4, 0},    {59, "STEP", 0x06, 0x1, 1000},       {63, "LAZER", 0x06, 0, 0},
        {66, "BLOCK", 0x0e, 0x1, 600},    {68, "G LIGHT SW", 0x02, 0x1, 1000}, {70, "CLEAR SW", 0x06, 0, 0},
        {74, "E UX", 0x02, 0x5, 2500},    {76, "GOAL DOOR", 0x02, 0x1, 600},   {77, "SG_ITEMBOX", 0x02, 0x31, 300},
        {78, "SG_RING", 0x02, 0x11, 300}, {79, "NOINPCOL", 0x02, 0x1, 1000},
    };
    for (const auto& c : cases) {
        const ObjectListRow& r = list->rows[c.row];
        EXPECT_STREQ(r.name, c.name) << c.row;
        EXPECT_EQ(r.workFlags, c.workFlags) << c.row;
        EXPECT_EQ(r.flags, c.flags) << c.row;
        EXPECT_EQ(r.rangeSquared, c.range * c.range) << c.row;
        EXPECT_EQ(r.level, 2) << c.row;
    }
    for (int row : {59, 63, 64, 65, 66, 67, 68, 70, 76}) EXPECT_NE(list->rows[row].load, &PlaceholderObjectExec) << row;
}

// ---- The areas ----

TEST(Stg37AreaTest, EachDepthGivesItsArea) {
    const struct {
        float z;
        uint32_t area;
    } cases[] = {{500, 0x2},  {0, 0x2},    {-330, 0x2},    {-330.5f, 0x4},
                 {-500, 0x4}, {-700, 0x4}, {-700.5f, 0x8}, {-3000, 0x8}};
    for (const auto& c : cases) EXPECT_EQ(Stage37AreaAt(c.z), c.area) << c.z;
}

// The areas follow player 0, and the camera's point while the camera's top
// layer runs the scripted set-up; the replaced mask is kept.
TEST(Stg37AreaTest, WhileTheScriptedCameraRunsTheAreaFollowsTheCamera) {
    sampletest::PlayerSlotsAside slots;
    slots.Take(false, false);
    StartCamera(1);
    const uint32_t savedMask = LandVisibilityMask[0];
    ObjectWork player{};
    player.pos = {0.0f, 0.0f, -800.0f};
    PlayerObjectWorks[0] = &player;
    CameraState* view = CameraStates[0];
    ASSERT_NE(view, nullptr);
    view->eye = {0.0f, 100.0f, -100.0f};
    LandVisibilityMask[0] = 0x4;
    Stage37BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x8u);
    EXPECT_EQ(Stage37PreviousMask, 0x4u);
    const int32_t top = CameraGetTopLayer(0);
    ASSERT_NE(CameraPushMode(0, kCameraModeEasySet), nullptr);
    Stage37BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x2u);
    view->eye.z = -600.0f;
    Stage37BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x4u);
    EXPECT_EQ(Stage37PreviousMask, 0x2u);
    CameraReleaseLayer(CameraGetTopLayer(0), 0);
    ASSERT_EQ(CameraGetTopLayer(0), top);
    Stage37BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x8u);
    // Without player 0 and without the scripted camera the mask stays.
    PlayerObjectWorks[0] = nullptr;
    LandVisibilityMask[0] = 0x4;
    Stage37BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x4u);
    FreeCamera();
    LandVisibilityMask[0] = savedMask;
    slots.Restore();
}

// ---- The hums ----

class Stg37HumTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitSound();
        SoundEffectTables[0] = Stg37SeTable();
        SoundListeners[0] = VxVector{0, 0, 0};
        savedMode_ = StageModeTask;
        savedMask_ = LandVisibilityMask[0];
        savedFrame_ = StageFrameCounter;
        savedPause_ = PauseOwner;
        PauseOwner = 0;
        task_ = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "BgExec");
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[0] = nullptr;
        ExitSound();
        FreeAllTasks();
        SweepDeferredFree(1);
        StageModeTask = savedMode_;
        LandVisibilityMask[0] = savedMask_;
        StageFrameCounter = savedFrame_;
        PauseOwner = savedPause_;
    }
    static const SoundChannel* Loop(int32_t effect, uint32_t owner) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.effect == effect && c.owner == owner) return &c;
        return nullptr;
    }
    Task* task_ = nullptr;
    Task* savedMode_ = nullptr;
    uint32_t savedMask_ = 0, savedFrame_ = 0;
    uint8_t savedPause_ = 0;
};

// Loop 5 at int((300 - d) x 0.48333 - 25), d the distance to the axis segment
// from (0, 0, -240) up 280, less 25: 132 on the axis, silent beyond 325. The
// channel holds the offset within its byte (127 at most).
TEST_F(Stg37HumTest, TheColumnHumIs132OnTheAxisAndSilentBeyond325) {
    const struct {
        VxVector at;
        bool heard;
        int32_t volume;
    } cases[] = {
        {{0, 140, -240}, true, 132},   // on the axis: (300 + 25) x 0.48333 - 25 = 132.08
        {{0, 0, -240}, true, 132},     // the segment's foot
        {{0, 380, -240}, true, 83},    // 100 above its top: 225 x 0.48333 - 25 = 83.75
        {{200, 140, -240}, true, 35},  // 200 beside it: 125 x 0.48333 - 25 = 35.42
        {{0, 140, 85}, true, -25},     // 325 from it: d = 300
        {{0, 140, 85.5f}, false, 0},   // beyond
        {{400, 500, 300}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << " " << c.at.y << " " << c.at.z);
        int32_t offset = 0;
        EXPECT_EQ(Stage37ColumnHumOffset(c.at, &offset), c.heard);
        if (c.heard) EXPECT_EQ(offset, c.volume);
        StopAllSoundEffects();
        Stage37ColumnHum(task_, c.at);
        const SoundChannel* hum = Loop(5, SoundOwnerKey(task_));
        ASSERT_EQ(hum != nullptr, c.heard);
        if (hum != nullptr) EXPECT_EQ(hum->volumeOffset, c.volume < 127 ? c.volume : 127);
    }
}

// In area 0x2 exactly, loop 19 (owner the mode task) at -20; elsewhere loop 21
// (owner + 1) at int(sin(frame x 136.5333) x 20 + 10); nothing while paused.
TEST_F(Stg37HumTest, TheHallHumsByArea) {
    StageModeTask = task_;
    const uint32_t owner = SoundOwnerKey(task_);
    LandVisibilityMask[0] = 0x2;
    Stage37Exec();
    ASSERT_NE(Loop(19, owner), nullptr);
    EXPECT_EQ(Loop(19, owner)->volumeOffset, -20);
    EXPECT_EQ(Loop(21, owner + 1), nullptr);
    StopAllSoundEffects();
    LandVisibilityMask[0] = 0x6;  // meets 0x2, but is not it
    for (uint32_t frame : {0u, 40u, 120u, 360u, 1000u}) {
        StageFrameCounter = frame;
        Stage37Exec();
        const SoundChannel* pulse = Loop(21, owner + 1);
        ASSERT_NE(pulse, nullptr) << frame;
        const double angle = double(uint32_t(uint64_t(frame) * 65536u / 480u) & 0xFFFFu) * 6.283185307179586 / 65536.0;
        EXPECT_EQ(pulse->volumeOffset, int32_t(std::sin(angle) * 20.0 + 10.0)) << frame;
        EXPECT_EQ(Loop(19, owner), nullptr);
    }
    StageFrameCounter = 120;
    Stage37Exec();
    EXPECT_EQ(Loop(21, owner + 1)->volumeOffset, 30);
    PauseOwner = 1;
    StageFrameCounter = 360;
    Stage37Exec();
    EXPECT_EQ(Loop(21, owner + 1)->volumeOffset, 30);
    // The background task's hum is held while paused too.
    StopAllSoundEffects();
    CameraState view{};
    view.eye = {0, 140, -240};
    CameraState* saved = CameraStates[0];
    CameraStates[0] = &view;
    Stage37BgExec(task_);
    EXPECT_EQ(Loop(5, owner), nullptr);
    PauseOwner = 0;
    Stage37BgExec(task_);
    EXPECT_NE(Loop(5, owner), nullptr);
    // Without a camera record the column is silent.
    StopAllSoundEffects();
    CameraStates[0] = nullptr;
    Stage37BgExec(task_);
    EXPECT_EQ(Loop(5, owner), nullptr);
    CameraStates[0] = saved;
}

// ---- The stage from the sample tree ----

class Stg37ModuleTest : public sampletest::SampleTreeScene {};

TEST_F(Stg37ModuleTest, PlayedForSixHundredFramesItsFreeLeavesEverythingAsBefore) {
    StartMessageSystem();
    SetNamedStageMode("stg37", 37);
    CurrentStage = 37;
    DemoMode = 0;
    TwoPlayerMode = 0;
    PlayerCharacter[0] = 0;
    for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
    ResetCharacterTables();
    // What other code holds: a hook of slot 7 and the motion slot 184.
    const auto other = reinterpret_cast<CommonObjectHook>(&Stg37OtherHook);
    CommonObjectHooks[kHookWaterRipple] = other;
    VxMotion otherMotion{};
    const uint8_t fogLock = vxFogSettings.lock;
    StageStepLog().clear();
    PrepareGameSequence();
    ASSERT_TRUE(LoadStageMode());
    ASSERT_EQ(CurrentMode, &Stg37Mode);
    CharacterMotionTable[184].motion = &otherMotion;
    CharacterMotionTable[184].nodeCount = 5;
    InitStageMode();
    // The frame's steps in the stage's order: the music right after the lights.
    EXPECT_EQ(StageStepLog(), Stg37Steps("init", {1, 2, 3, 4, 5, 6, 7, 17, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19}));
    EXPECT_EQ(LandReady, 1);
    // The hooks it fills where empty; slot 7 stays the other code's.
    for (int slot : {kHookRingLoss, kHookSparkle, kHookItemPanel, kHookWaterSurface})
        EXPECT_EQ(CommonObjectHooks[slot], CommonObjectHookDefaults[slot]) << slot;
    EXPECT_EQ(CommonObjectHooks[kHookWaterRipple], other);
    // Its motions in the empty slots (62 nodes), not in 184.
    for (int id : {182, 183, 185, 186, 187}) {
        EXPECT_NE(CharacterMotionTable[id].motion, nullptr) << id;
        EXPECT_EQ(CharacterMotionTable[id].nodeCount, 62) << id;
    }
    EXPECT_EQ(CharacterMotionTable[184].motion, &otherMotion);
    const void* initBlocks[] = {StageFrameNow.setData, SetObjectTask, LandManagerTask, StageFrameNow.backgroundTask};
    StartStageMode();
    for (int step = 0; step < 600; ++step) stagetest::StageFrame();
    EXPECT_EQ(Stage37SetupRuns, 1);
    // The events in their order, once each; the hero stands in area 0x2.
    for (const char* name : {"PoisonColi", "FallColi", "BgAnimeExec", "BgCoverOpenExec", "BgClip"})
        EXPECT_EQ(stagetest::CountLiveTasks(name), 1) << name;
    EXPECT_EQ(stagetest::CountLiveTasks("BgColiExec"), 2);
    EXPECT_EQ(LandVisibilityMask[0], 0x2u);
    ASSERT_NE(Stage37Ending, nullptr);
    EXPECT_EQ(Stage37EventState(Stage37Ending), 0);

    StageStepLog().clear();
    EndStageSession();
    UnloadStageMode();
    EXPECT_EQ(StageStepLog(), Stg37Steps("free", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ResetStageSession();
    FreeAllTasks();
    for (int frame = 0; frame < 10; ++frame) SweepDeferredFree(0);
    for (const void* b : initBlocks)
        if (b != nullptr) EXPECT_FALSE(IsLiveGameBlock(static_cast<const uint8_t*>(b) - 4));
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), 0u);
    for (int slot : {kHookRingLoss, kHookSparkle, kHookItemPanel, kHookWaterSurface})
        EXPECT_EQ(CommonObjectHooks[slot], nullptr) << slot;
    EXPECT_EQ(CommonObjectHooks[kHookWaterRipple], other);
    for (int id : {182, 183, 185, 186, 187}) {
        EXPECT_EQ(CharacterMotionTable[id].motion, nullptr) << id;
        EXPECT_EQ(CharacterMotionTable[id].nodeCount, 0) << id;
    }
    EXPECT_EQ(CharacterMotionTable[184].motion, &otherMotion);
    EXPECT_EQ(vxFogSettings.lock, fogLock);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(LandDynamicCount, 0);
    EXPECT_EQ(LandReady, 0);
    EXPECT_EQ(Stage37Ending, nullptr);
    EXPECT_EQ(Stage37Lid, nullptr);
    CommonObjectHooks[kHookWaterRipple] = nullptr;
    CharacterMotionTable[184] = {};
    StopMessageSystem();
}

}  // namespace
