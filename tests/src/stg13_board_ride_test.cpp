// The board stretch of the sample tree's stage 13 played headless with the
// stage's demo input (the stick held toward +x): the hero, put on the road's
// line short of the start trigger, is asked onto the board there, rides it
// (board motions, the board at his feet half a turn from his heading) to the
// stop trigger, gets off there, and the board he leaves rolls on by itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "src/c_colli.h"
#include "src/game_flow.h"
#include "src/land.h"
#include "src/memory.h"
#include "src/mode.h"
#include "src/player.h"
#include "src/player_input.h"
#include "src/playerload.h"
#include "src/score.h"
#include "src/sequence.h"
#include "src/stage_session.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg13/board.h"
#include "src/stg13/stg13.h"
#include "src/task.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_stage13_board.h"

namespace {

Task* FindBoard() {
    Task* head = TaskLevelHeads[2];
    if (head == nullptr) return nullptr;
    Task* t = head;
    do {
        if (t->exec == &BoardFollowExec) return t;
        t = t->next;
    } while (t != nullptr && t != head);
    return nullptr;
}

bool BoardMotion(int16_t m) { return m >= kBoardMotionFirst && m <= kBoardMotionLast; }

class Stg13BoardRideTest : public sampletest::SampleTreeScene {};

TEST_F(Stg13BoardRideTest, TheHeroRidesTheBoardFromTheStartTriggerToTheStopTrigger) {
    CurrentStage = 13;
    DemoMode = 1;
    TwoPlayerMode = 0;
    PlayerCharacter[0] = 0;
    PrepareGameSequence();
    ASSERT_TRUE(LoadStageMode());
    ASSERT_EQ(CurrentMode, &Stg13Mode);
    InitStageMode();
    StartStageMode();

    // Beyond the goal ring of the short sample road (x 920), just inside the trigger.
    const float startX = fixture::kStage13BoardStartX - fixture::kStage13BoardTriggerRadius + 15.0f;
    bool placed = false, rode = false, followed = true, mirrored = true, off = false, dropped = false;
    float mountX = 0.0f, offX = 0.0f;
    for (int step = 0; step < 1200 && !dropped; ++step) {
        UpdatePlayerInput();
        for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
        CollisionPass();
        UpdateLandPolygonCache();
        ScoreStep();
        ObjectWork* hero = PlayerObjectWorks[0];
        const PlayerWork* work = PlayerWorks[0];
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(work, nullptr);
        if (!placed) {
            if (hero->pos.x < 50.0f) continue;  // running: put him ahead
            hero->pos = VxVector{startX, hero->pos.y, 0.0f};
            placed = true;
            continue;
        }
        const Task* board = FindBoard();
        const bool riding = BoardMotion(work->motion.current);
        if (riding && !rode) {
            rode = true;
            mountX = hero->pos.x;
        }
        if (rode && riding && board != nullptr) {
            const ObjectWork* b = board->objectWork;
            if (b->action != 1 || std::fabs(b->pos.x - hero->pos.x) > 0.01f || std::fabs(b->pos.z - hero->pos.z) > 0.01f)
                followed = false;
            if (uint16_t(b->ang.y + hero->ang.y) != 0x8000) mirrored = false;
        }
        if (rode && !riding && !off) {
            off = true;
            offX = hero->pos.x;
        }
        if (off && board != nullptr && board->objectWork->action == 2) dropped = true;
    }
    EXPECT_TRUE(placed);
    EXPECT_TRUE(rode) << "the hero gets onto the board";
    EXPECT_GT(mountX, fixture::kStage13BoardStartX - fixture::kStage13BoardTriggerRadius - 1.0f);
    EXPECT_LT(mountX, fixture::kStage13BoardStartX + fixture::kStage13BoardTriggerRadius);
    EXPECT_TRUE(followed) << "the board stays at the rider's feet";
    EXPECT_TRUE(mirrored) << "the board's Y angle is half a turn from the rider's";
    EXPECT_TRUE(off) << "the hero gets off the board";
    EXPECT_GT(offX, fixture::kStage13BoardStopX - fixture::kStage13BoardTriggerRadius - 1.0f);
    EXPECT_TRUE(dropped) << "the board left behind rolls by itself";

    EndStageSession();
    UnloadStageMode();
    ResetStageSession();
    FreeAllTasks();
    SweepDeferredFree(1);
    DemoMode = 0;
}

}  // namespace
