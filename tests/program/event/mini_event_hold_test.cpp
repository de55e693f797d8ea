// The hold of play follows the mini event's life: raised with the event when it
// starts, it drops with the event on every path that ends it (the scene's last
// frame, the task freed, the sequence starting a stage, the sequence's and the
// mini event's resets), and a duel control held meanwhile writes player 1's
// pad again at once.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "port/qtx_file.h"
#include "port/shell_state.h"
#include "src/camera/camera.h"
#include "src/event/mini_event.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/stagecommon/duel_pad.h"
#include "src/stagecommon/sprinter_duel_control.h"
#include "support/play_session.h"
#include "support/player_slots.h"
#include "support/resource_tree.h"
#include "tools/fixture/mini_event_writer.h"
#include "tools/fixture/prs_compress.h"

namespace {

constexpr int32_t kHoldSceneFrames = 20;

class MiniEventHoldTest : public ::testing::Test {
protected:
    void SetUp() override {
        testplay::ResetPlaySession();
        CameraResetLayers(0);
        ResetMiniEventState();
        aside_.Take(true, true);
        for (int p = 0; p < 2; ++p) {
            objects_[p] = ObjectWork{};
            works_[p] = PlayerWork{};
            velocities_[p] = PlayerVelocityWork{};
            works_[p].playerNumber = int8_t(p);
            works_[p].physics.runSpeed = 2.3f;
            works_[p].probes[0].floorHeight = kRingFloor;
            PlayerObjectWorks[p] = &objects_[p];
            PlayerWorks[p] = &works_[p];
            PlayerVelocityWorks[p] = &velocities_[p];
            PlayerTasks[p] = nullptr;
        }
        works_[1].characterId = 1;
        works_[1].kind = 1;
        // The hero in the air 50 from the opponent, who faces away: the ring
        // chase steers at him with a full stick.
        objects_[0].pos = {30.0f, kRingFloor, 40.0f};
        objects_[1].pos = {0.0f, kRingFloor, 0.0f};
        objects_[1].flags = 1;
        objects_[1].ang.y = DuelSteerAngle(objects_[1].pos, objects_[0].pos) + 0x8000;
        SequenceState = 16;
        StageFrameCounter = 1;
        WorldFreeze = 0;
        StageEnded = 0;
        control_ = CreateSprinterDuelControl(kSprinterDuelRing, nullptr);
        ASSERT_NE(control_, nullptr);
        c_ = DuelControlWorkOf(control_);
        ASSERT_NE(c_, nullptr);
        tree_.WriteData("EVENT/me0001.prs", PrsCompress(fixture::MakeMiniEventScene(kHoldSceneFrames)));
        tree_.WriteData("EVENT/me0001_1.scr", fixture::MakeMiniEventCues({}, {}));
        TextLanguage = 1;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        CameraResetLayers(0);
        ResetMiniEventState();
        aside_.Restore();
        testplay::ResetPlaySession();
        WorldFreeze = 0;
        StageEnded = 0;
        DemoMode = 0;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        QTX_ChangeDataDir("..");
    }
    // One step of the control alone on an emptied pad: the stick's magnitude
    // it leaves (0 while play holds, the chase's full stick otherwise).
    float ControlStick() {
        AnalogInput[1] = {};
        c_->state = kRingChase;
        c_->count = 3;
        control_->exec(control_);
        return AnalogInput[1].magnitude;
    }

    testtree::ResourceTree tree_;
    sampletest::PlayerSlotsAside aside_;
    ObjectWork objects_[2]{};
    PlayerWork works_[2]{};
    PlayerVelocityWork velocities_[2]{};
    Task* control_ = nullptr;
    DuelControlWork* c_ = nullptr;
};

TEST_F(MiniEventHoldTest, EveryPathThatEndsTheEventReleasesTheHold) {
    struct Path {
        const char* what;
        std::function<void()> end;
        bool taskLivesOn;  // the event's task is still there after the path
    };
    const Path paths[] = {
        {"the scene plays to its last frame",
         [] {
             for (int i = 0; i < 4 * kHoldSceneFrames && MiniEventTask != nullptr; ++i)
                 MiniEventTask->exec(MiniEventTask);
         },
         false},
        {"the event's task is freed", [] { FreeTask(MiniEventTask); }, false},
        {"the sequence starts a stage (demo playback)",
         [] {
             DemoMode = 1;
             SequenceState = 0;
             GameSequenceStep();
             DemoMode = 0;
             SequenceState = 16;
         },
         true},
        {"the sequence is reset", [] { ResetSequenceState(); }, true},
        {"the mini event's state is reset", [] { ResetMiniEventState(); }, false},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.what);
        ASSERT_TRUE(LoadMiniEvent(1));
        ASSERT_EQ(StartMiniEvent(), 0);
        ASSERT_NE(MiniEventTask, nullptr);
        EXPECT_EQ(MiniEventActive, 1);
        EXPECT_EQ(PlayHoldFlag, 1);
        EXPECT_EQ(ControlStick(), 0.0f);
        path.end();
        EXPECT_EQ(MiniEventActive, 0);
        EXPECT_EQ(PlayHoldFlag, 0);
        EXPECT_EQ(MiniEventTask != nullptr, path.taskLivesOn);
        EXPECT_EQ(ControlStick(), 1.0f);
        // Where the task outlives the path, its own end later keeps the hold
        // down.
        if (MiniEventTask != nullptr) FreeTask(MiniEventTask);
        SweepDeferredFree(1);
        EXPECT_EQ(PlayHoldFlag, 0);
        EXPECT_EQ(MiniEventActive, 0);
        CameraResetLayers(0);
    }
}

// A new event started after one ended holds play again (the release is the
// event's end, not a latch), and the task a reset detached from the old event
// does not release the new event's hold when it is freed.
TEST_F(MiniEventHoldTest, TheHoldBelongsToTheEventThatIsPlaying) {
    ASSERT_TRUE(LoadMiniEvent(1));
    ASSERT_EQ(StartMiniEvent(), 0);
    ResetSequenceState();
    EXPECT_EQ(PlayHoldFlag, 0);
    FreeTask(MiniEventTask);
    ASSERT_EQ(StartMiniEvent(), 0);
    EXPECT_EQ(PlayHoldFlag, 1);
    EXPECT_EQ(MiniEventActive, 1);
    EXPECT_EQ(ControlStick(), 0.0f);

    Task* detached = MiniEventTask;
    ResetMiniEventState();
    EXPECT_EQ(PlayHoldFlag, 0);
    ASSERT_TRUE(LoadMiniEvent(1));
    ASSERT_EQ(StartMiniEvent(), 0);
    ASSERT_NE(MiniEventTask, detached);
    FreeTask(detached);
    EXPECT_EQ(PlayHoldFlag, 1);
    EXPECT_EQ(MiniEventActive, 1);
    EXPECT_EQ(ControlStick(), 0.0f);
    FreeTask(MiniEventTask);
    EXPECT_EQ(PlayHoldFlag, 0);
    EXPECT_EQ(ControlStick(), 1.0f);
}

}  // namespace
