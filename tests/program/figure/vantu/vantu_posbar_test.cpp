// The versus position bar drawn off-screen: the grey frame (x 159-481, y
// 415-425) and the yellow bar (x 160-480, y 416-424) at the bottom, and each
// player's lives icon (32 x 32, y 404-436) at x 144 + 320 p to 176 + 320 p,
// p being the share of player 0's start-to-goal distance that the player has
// covered: a player at the goal spans x 464-496; the leader is drawn on top.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "port/vx_view.h"
#include "src/figure/vantu/vantu_support.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "tests/support/screen_scene.h"

namespace {

constexpr uint32_t kVantuPosbarRed = 0xFFE02020u, kBlue = 0xFF2020E0u;
constexpr uint32_t kFrameGrey = 0xFFC0C0C0u, kBarYellow = 0xFFC0C040u;
// Stage 4's goal.
const VxVector kGoal{9135.0f, -3120.0f, -5058.0f};

class VantuPosBarTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CurrentStage = 4;
        TwoPlayerMode = 1;  // split screen: the bar saves the viewport and uses the whole screen
        vxSetBackBufferSize(640.0f, 480.0f);
        ResetScreenViewport();
        SequenceState = 16;
        HudVisible = 1;
        TimeStopOwner = 0;
        StageEnded = 0;
        for (int p = 0; p < 2; ++p) {
            PlayerObjectWorks[p] = &objects_[p];
            PlayerWorks[p] = &works_[p];
        }
        works_[0].kind = 0;  // the hero
        works_[1].kind = 8;  // the pink sprinter
        // The icons' textures, made once the scene's device is up.
        hero_ = std::make_unique<screentest::SolidTexlist>(kVantuPosbarRed, 0);
        sprinter_ = std::make_unique<screentest::SolidTexlist>(kBlue, 1);
        LivesIconTexlists[0] = hero_->list();
        LivesIconTexlists[8] = sprinter_->list();
    }
    void TearDown() override {
        LivesIconTexlists[0] = LivesIconTexlists[8] = nullptr;
        for (int p = 0; p < 2; ++p) {
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(PosBar2PTask, nullptr);
        CurrentStage = 0;
        TwoPlayerMode = 0;
        SequenceState = 0;
        hero_.reset();
        sprinter_.reset();
        ScreenScene::TearDown();
    }
    // Player p placed so that it has covered `share` of the way from the
    // start (the origin: no start table here) to the goal.
    void Place(int p, float share) { objects_[p].pos = {kGoal.x * share, kGoal.y * share, kGoal.z * share}; }
    std::vector<uint8_t> Draw() {
        ClearFrame();
        PosBar2PTask->exec(PosBar2PTask);
        PosBar2PTask->display3(PosBar2PTask);
        return Frame();
    }
    bool Is(const std::vector<uint8_t>& frame, int x, int y, uint32_t colour) {
        return screentest::NearColor(Pixel(frame, x, y) | 0xFF000000u, colour, 6);
    }
    bool Dark(const std::vector<uint8_t>& frame, int x, int y) { return (Pixel(frame, x, y) & 0x00FFFFFFu) == 0; }

    ObjectWork objects_[2]{};
    PlayerWork works_[2]{};
    std::unique_ptr<screentest::SolidTexlist> hero_, sprinter_;
};

TEST_F(VantuPosBarTest, APlayerAtTheGoalShowsItsIconAtX464To496) {
    StartPosBar2P(0);
    ASSERT_NE(PosBar2PTask, nullptr);
    StartPosBar2P(1);  // one bar at a time
    int bars = 0;
    for (Task* t = TaskLevelHeads[0]; t != nullptr; t = t->next == TaskLevelHeads[0] ? nullptr : t->next)
        if (t == PosBar2PTask) ++bars;
    EXPECT_EQ(bars, 1);
    Place(0, 0.0f);
    Place(1, 1.0f);
    const auto frame = Draw();
    EXPECT_FLOAT_EQ(PosBar2PProgress(1), 1.0f);
    EXPECT_FLOAT_EQ(PosBar2PProgress(0), 0.0f);
    // Player 1's icon: x 464-496, y 404-436.
    for (int x : {465, 480, 494})
        for (int y : {405, 420, 434}) EXPECT_TRUE(Is(frame, x, y, kBlue)) << x << "," << y;
    EXPECT_TRUE(Is(frame, 462, 420, kBarYellow));
    EXPECT_TRUE(Dark(frame, 498, 420));
    EXPECT_TRUE(Dark(frame, 480, 401));
    EXPECT_TRUE(Dark(frame, 480, 438));
    // Player 0's icon at the start: x 144-176.
    EXPECT_TRUE(Is(frame, 146, 420, kVantuPosbarRed));
    EXPECT_TRUE(Is(frame, 174, 406, kVantuPosbarRed));
    EXPECT_TRUE(Dark(frame, 142, 420));
    // The frame and the bar between the icons.
    EXPECT_TRUE(Is(frame, 300, 415, kFrameGrey));
    EXPECT_TRUE(Is(frame, 300, 424, kFrameGrey));
    EXPECT_TRUE(Is(frame, 300, 420, kBarYellow));
    EXPECT_TRUE(Dark(frame, 300, 413));
}

TEST_F(VantuPosBarTest, ProgressIsClampedAndTheLeaderIsOnTop) {
    StartPosBar2P(0);
    ASSERT_NE(PosBar2PTask, nullptr);
    // Player 1 farther from the goal than the start: progress 0, a tie; player
    // 0 is drawn on top.
    Place(0, 0.0f);
    Place(1, -1.5f);
    auto frame = Draw();
    EXPECT_FLOAT_EQ(PosBar2PProgress(1), 0.0f);
    EXPECT_TRUE(Is(frame, 160, 420, kVantuPosbarRed));
    // Player 1 a quarter of the way: its icon at x 224-256 on top of the bar.
    Place(1, 0.25f);
    frame = Draw();
    EXPECT_NEAR(PosBar2PProgress(1), 0.25f, 1e-5f);
    EXPECT_TRUE(Is(frame, 240, 420, kBlue));
    EXPECT_TRUE(Is(frame, 222, 420, kBarYellow));
    // Overlapping icons: the one ahead covers the other.
    Place(0, 0.2f);  // x 208-240
    frame = Draw();
    EXPECT_TRUE(Is(frame, 232, 420, kBlue));
    EXPECT_TRUE(Is(frame, 212, 420, kVantuPosbarRed));
    Place(0, 0.3f);  // x 240-272, ahead of player 1 (224-256)
    frame = Draw();
    EXPECT_TRUE(Is(frame, 248, 420, kVantuPosbarRed));
    EXPECT_TRUE(Is(frame, 230, 420, kBlue));
}

TEST_F(VantuPosBarTest, NothingIsDrawnOutsidePlayWhileTimeStopsOrTheHudIsHidden) {
    StartPosBar2P(0);
    ASSERT_NE(PosBar2PTask, nullptr);
    Place(0, 0.5f);
    Place(1, 1.0f);
    struct Case {
        int16_t sequence;
        uint8_t timeStop, ended, hud;
        bool drawn;
    };
    const Case cases[] = {{16, 0, 0, 1, true},  {17, 0, 0, 1, true},  {15, 0, 0, 1, false}, {18, 0, 0, 1, false},
                          {16, 1, 0, 1, false}, {16, 0, 1, 1, false}, {16, 0, 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sequence << " " << int(c.timeStop) << int(c.ended) << int(c.hud));
        SequenceState = c.sequence;
        TimeStopOwner = c.timeStop;
        StageEnded = c.ended;
        HudVisible = c.hud;
        const auto frame = Draw();
        EXPECT_EQ(Is(frame, 300, 420, kBarYellow), c.drawn);
        EXPECT_EQ(Is(frame, 480, 420, kBlue), c.drawn);
    }
    TimeStopOwner = 0;
    StageEnded = 0;
    HudVisible = 1;
}

}  // namespace
