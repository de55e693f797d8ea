// The stage clock in a stage played inside the test's process: the stage frame
// counter the frame driver advances after every frame's step starts at 0 with
// the stage and counts the frames the test steps, as in the program; and what
// runs on it moves (stage 34's step, which lifts and bobs on the clock).
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "src/kernel/main_gc.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/stg00/stg00.h"
#include "src/stg05/stg05.h"
#include "src/stg13/stg13.h"
#include "src/stg22/stg22.h"
#include "src/stg24/stg24.h"
#include "src/stg25/stg25.h"
#include "src/stg30/stg30.h"
#include "src/stg32/stg32.h"
#include "src/stg34/o_step.h"
#include "src/stg34/stg34.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"

namespace {

struct ClockCase {
    const char* mode;  // as "mode:<name>" plays it
    int32_t stage;
    const ModeDescriptor* descriptor;
};

const ClockCase kStageFrameClockCases[] = {
    {"stg00", 0, &Stg00Mode},    {"stg05", 5, &Stg05Mode},    {"stg13", 13, &Stg13Mode},
    {"stg22", 22, &Stage22Mode}, {"stg24", 24, &Stage24Mode}, {"stg25", 25, &Stg25Mode},
    {"stg30", 30, &Stage30Mode}, {"stg32", 32, &Stage32Mode}, {"stg34", 34, &Stg34Mode},
};

class StageFrameClockTest : public sampletest::SampleTreeScene, public ::testing::WithParamInterface<ClockCase> {};

// Played by name for 90 frames, the stage's clock reads 90: it started at 0
// with the stage (whatever an earlier play left in it) and counted one a
// frame, the world never frozen.
TEST_P(StageFrameClockTest, AStagePlayedByNameCountsItsClockFromZeroOneAFrame) {
    const ClockCase& c = GetParam();
    constexpr int kFrames = 90;
    GlobalFrameCounter = 12345;
    WorldFreeze = 0;
    PlayStage(c.mode, c.stage, c.descriptor, kFrames);
    EXPECT_EQ(WorldFreeze, 0);
    EXPECT_EQ(GlobalFrameCounter, uint32_t(kFrames));
    UnloadStage();
}

INSTANTIATE_TEST_SUITE_P(Stages, StageFrameClockTest, ::testing::ValuesIn(kStageFrameClockCases),
                         [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.mode); });

class StageFrameClockStepTest : public sampletest::SampleTreeScene {
protected:
    // The step platform's task, on whichever level it runs.
    static Task* FindStep() {
        for (Task* first : TaskLevelHeads) {
            Task* t = first;
            while (t != nullptr) {
                if (t->exec == &ObjectStepExec) return t;
                t = t->next;
                if (t == first) break;
            }
        }
        return nullptr;
    }
};

// Stage 34's sample step is a lift on the clock that bobs on it too: over 60
// frames of the stage, nobody standing on it, its top (its height and bob)
// takes many heights, and the stage clock has counted the 60 frames.
TEST_F(StageFrameClockStepTest, StageThirtyFoursStepMovesOnTheClockAsTheFramesPass) {
    PlayStage("stg34", 34, &Stg34Mode, 0);
    const uint32_t start = GlobalFrameCounter;
    std::set<float> tops;
    const stagetest::UndrawnFrames undrawn;
    for (int frame = 0; frame < 60; ++frame) {
        stagetest::StageFrame();
        Task* step = FindStep();
        ASSERT_NE(step, nullptr) << frame;
        const StepWork* w = StepWorkOf(step);
        ASSERT_NE(w, nullptr);
        tops.insert(step->objectWork->pos.y + w->bob);
    }
    EXPECT_EQ(GlobalFrameCounter, start + 60u);
    EXPECT_GE(tops.size(), 10u);
    UnloadStage();
}

}  // namespace
