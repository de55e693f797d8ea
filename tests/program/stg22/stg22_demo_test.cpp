// Stage 22's sample demo as demo playback runs it (see sample_stage22.h): the
// hero presses the first switch and gravity turns towards +x, he lands on the
// wall that became the floor, presses the second switch there and gravity
// turns back, runs and attacks into the first tube's cover, is drawn into the
// mouth, rides the tube and is thrown out of its hatch onto the pad. Runs
// repeat bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/stg22/gravity_switch.h"
#include "src/stg22/tube.h"
#include "src/kernel/task.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage22.h"
#include "tools/fixture/stg22_tube_paths.h"

namespace {

// What one replay left after each step: player 0's place, action and
// gravity axis code, and the score gained.
struct DemoRun {
    std::vector<VxVector> path;
    std::vector<uint8_t> actions;
    std::vector<int32_t> gravity;
    std::vector<int32_t> score;
    uint32_t blocksAfter = 0;
    // The first step at or after `from` whose action is `a`, or -1.
    int First(uint8_t a, int from = 0) const {
        for (size_t i = size_t(from < 0 ? 0 : from); i < actions.size(); ++i)
            if (actions[i] == a) return int(i);
        return -1;
    }
    // The first step at or after `from` under the gravity code `c`, or -1.
    int FirstGravity(int32_t c, int from = 0) const {
        for (size_t i = size_t(from < 0 ? 0 : from); i < gravity.size(); ++i)
            if (gravity[i] == c) return int(i);
        return -1;
    }
};

class Stg22DemoTest : public sampletest::SampleTreeScene {
protected:
    DemoRun Play(uint32_t steps) {
        DemoRun run;
        const bool loaded = StartStageDemo("stg22", 22, 0);
        EXPECT_TRUE(loaded);
        if (!loaded) return run;
        // Scores as gained in this replay (the counters carry over between sessions).
        const int32_t scoreBefore = LiveCounters.score;
        const stagetest::UndrawnFrames undrawn;
        for (uint32_t step = 0; step < steps; ++step) {
            stagetest::StageFrame();
            const ObjectWork* o = PlayerObjectWorks[0];
            if (o == nullptr) break;
            run.path.push_back(o->pos);
            run.actions.push_back(o->action);
            run.gravity.push_back(Gravity.axisCode);
            run.score.push_back(LiveCounters.score - scoreBefore);
        }
        UnloadStage();
        DemoMode = 0;
        run.blocksAfter = GameBlocksHeld();
        return run;
    }
};

float Distance(const VxVector& a, const VxVector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST_F(Stg22DemoTest, TheHeroTurnsGravityStandsOnTheWallBreaksTheCoverAndRidesTheTube) {
    const DemoRun run = Play(uint32_t(fixture::kStage22DemoFrames));
    ASSERT_EQ(run.actions.size(), size_t(fixture::kStage22DemoFrames));
    EXPECT_EQ(run.blocksAfter, 0u);

    // The first press (83) at the first switch's press point (4 towards -z
    // from it), gravity normal until then.
    const int press = run.First(kSwitchPressAction);
    ASSERT_GE(press, 0);
    const VxVector p1 = {fixture::kStage22SwitchPos[0], fixture::kStage22SwitchPos[1],
                         fixture::kStage22SwitchPos[2] - 4.0f};
    EXPECT_LT(Distance(run.path[size_t(press)], p1), 11.0f);
    EXPECT_EQ(run.FirstGravity(3), 0);
    // Gravity turns towards +x (code 0) on the switch's 40th step counting
    // the press, and he is let go of the press the step after.
    const int turned = run.FirstGravity(0);
    ASSERT_GT(turned, press);
    EXPECT_EQ(turned, press + 39);
    for (int i = press; i <= turned; ++i) EXPECT_EQ(run.actions[size_t(i)], kSwitchPressAction) << i;
    const int released = turned + 1;
    EXPECT_NE(run.actions[size_t(released)], kSwitchPressAction);
    // He falls towards +x (in the air, 10) and lands on the wall's face: on
    // the ground (0 or 1) under +x gravity, beside the face.
    const int falling = run.First(10, released);
    ASSERT_GT(falling, released);
    int landed = -1;
    for (size_t i = size_t(falling); i < run.actions.size() && run.gravity[i] == 0; ++i)
        if (run.actions[i] <= 1) {
            landed = int(i);
            break;
        }
    ASSERT_GT(landed, falling);
    EXPECT_NEAR(run.path[size_t(landed)].x, fixture::kStage22WallFaceX, 6.0f);
    EXPECT_GT(run.path[size_t(landed)].x - run.path[size_t(press)].x, 40.0f);
    // Along the face into the ring: gravity back to normal (3) there.
    const int back = run.FirstGravity(3, landed);
    ASSERT_GT(back, landed);
    const VxVector ring = {fixture::kStage22RingPos[0], fixture::kStage22RingPos[1] + 15.0f,
                           fixture::kStage22RingPos[2]};
    EXPECT_LT(Distance(run.path[size_t(back)], ring), 40.0f);

    // The cover breaks under his attack (13): score 20.
    const int attack = run.First(kTubeCoverBreakAction, back);
    ASSERT_GT(attack, back);
    int scored = -1;
    for (size_t i = size_t(back); i < run.score.size(); ++i)
        if (run.score[i] == 20) {
            scored = int(i);
            break;
        }
    ASSERT_GT(scored, attack);
    EXPECT_EQ(run.score[size_t(scored - 1)], 0);
    EXPECT_EQ(run.actions[size_t(scored - 1)], kTubeCoverBreakAction);
    // Drawn in and ridden from the polyline's start; thrown out at the hatch
    // (10 below the polyline's end) on the first step past its length, the
    // speed growing 0.1 a step from 0 up to 15.
    const fixture::TubePathSpec& tube = fixture::kStg22TubePaths[0];
    const VxVector start = {tube.start[0], tube.start[1], tube.start[2]};
    const VxVector end = {tube.end[0], tube.end[1], tube.end[2]};
    int riding = -1;
    for (size_t i = size_t(scored); i < run.path.size(); ++i)
        if (Distance(run.path[i], start) < 1.0f) {
            riding = int(i);
            break;
        }
    ASSERT_GT(riding, scored);
    int thrown = -1;
    for (size_t i = size_t(riding); i < run.path.size(); ++i)
        if (Distance(run.path[i], {end.x, end.y - 10.0f, end.z}) < 1.0f) {
            thrown = int(i);
            break;
        }
    ASSERT_GT(thrown, riding);
    int steps = 0;
    for (double covered = 0.0, speed = 0.0; covered <= double(tube.length); ++steps) {
        covered += speed;
        speed = std::min(speed + 0.1, 15.0);
    }
    EXPECT_NEAR(thrown - riding, steps, 2);
    const VxVector last = run.path.back();
    EXPECT_NEAR(last.x, fixture::kStage22PadX, fixture::kStage22PadHalf);
    EXPECT_NEAR(last.z, fixture::kStage22PadZ, fixture::kStage22PadHalf);
    EXPECT_NEAR(last.y, fixture::kStage22PadTop, 12.0f);
    EXPECT_EQ(run.gravity.back(), 3);
    EXPECT_EQ(run.score.back(), 20);
}

// Two replays leave the same path, actions, gravity and score step by step.
TEST_F(Stg22DemoTest, TwoReplaysAreEqual) {
    const DemoRun a = Play(uint32_t(fixture::kStage22DemoFrames));
    const DemoRun b = Play(uint32_t(fixture::kStage22DemoFrames));
    ASSERT_EQ(a.path.size(), b.path.size());
    for (size_t i = 0; i < a.path.size(); ++i) {
        ASSERT_EQ(std::memcmp(&a.path[i], &b.path[i], sizeof(VxVector)), 0) << i;
        ASSERT_EQ(a.actions[i], b.actions[i]) << i;
        ASSERT_EQ(a.gravity[i], b.gravity[i]) << i;
        ASSERT_EQ(a.score[i], b.score[i]) << i;
    }
}

}  // namespace
