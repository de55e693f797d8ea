// Stage 32's sample demo drawn (see sample_stage32.h): while the digger walks
// the upper layer with his body drawn after every step, his node hook records
// his feet and his footprints glow along his path.
//
// A picture test of its own: the sample stage is loaded once in the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/score.h"
#include "src/stg32/stg32_bg.h"
#include "src/stg32/stg32_landmod.h"
#include "src/kernel/task.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_stage32.h"

namespace {

class Stg32PrintsPictureTest : public sampletest::SampleTreeScene {};

// The footprint task of player 0: the child of the stage's background task
// with the footprints' exec.
Task* FootprintTask() {
    if (Stage32BgTask == nullptr || Stage32BgTask->child == nullptr) return nullptr;
    Task* first = Stage32BgTask->child;
    Task* t = first;
    do {
        if (t->exec == &ObjectAsiatoExec) return t;
        t = t->next;
    } while (t != nullptr && t != first);
    return nullptr;
}

// His body is drawn after every step, as the frame's display does: its node
// hook records the feet (pointing up while he stands on them), so the prints
// follow his steps. A shot over the path he walked on the upper layer is
// brighter there with the prints (drawn additively) than without them, and
// nowhere else.
TEST_F(Stg32PrintsPictureTest, TheDiggersFootprintsGlowAlongHisPathOnTheUpperLayer) {
    ASSERT_TRUE(StartStageDemo("stg32", 32, fixture::kStage32DemoCharacter));
    const VxVector eye{-200.0f, fixture::kStage32UpperY + 110.0f, 110.0f};
    const VxVector look{0.0f, -110.0f, -110.0f};
    float fromX = 0.0f, toX = 0.0f;
    for (int step = 0; step < fixture::kStage32DemoFrames; ++step) {
        StepDemo();
        const ObjectWork* o = PlayerObjectWorks[0];
        ASSERT_NE(o, nullptr);
        if (step == 0) fromX = o->pos.x;
        // Before the shaft's edge (x = -100).
        if (o->pos.x > -130.0f) break;
        toX = o->pos.x;
        PlaceTestCamera(eye, look);
        PlayerTasks[0]->display(PlayerTasks[0]);
    }
    ASSERT_GT(toX - fromX, 100.0f) << "he did not walk the upper layer";
    Task* prints = FootprintTask();
    ASSERT_NE(prints, nullptr);
    // The test camera alone, no fade over the frame.
    CameraCountInUse = 0;
    FadeColour = 0;
    const std::vector<uint8_t> with = ShootFromTestCamera(eye, look);
    const TaskCallback display = prints->sortedDisplay;
    prints->sortedDisplay = nullptr;
    const std::vector<uint8_t> without = ShootFromTestCamera(eye, look);
    prints->sortedDisplay = display;
    sampletest::DumpPicturesWhenAsked("KORVALE_STG32_PRINTS", {&with, &without});
    UnloadStage();
    DemoMode = 0;
    EXPECT_EQ(GameBlocksHeld(), 0u);

    // The screen box of the path (the feet a few units either side of it).
    int left = 640, right = 0, top = 480, bottom = 0;
    for (float x : {fromX - 10.0f, toX + 10.0f})
        for (float z : {-10.0f, 10.0f}) {
            int px = 0, py = 0;
            ProjectWorldPoint(eye, look, {x, fixture::kStage32UpperY, z}, &px, &py);
            left = std::min(left, px), right = std::max(right, px);
            top = std::min(top, py), bottom = std::max(bottom, py);
        }
    int inside = 0, outside = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint32_t a = Pixel(with, x, y), b = Pixel(without, x, y);
            const int gain = int((a >> 16) & 0xFF) + int((a >> 8) & 0xFF) + int(a & 0xFF) - int((b >> 16) & 0xFF) -
                             int((b >> 8) & 0xFF) - int(b & 0xFF);
            if (gain < 24) continue;
            if (x >= left && x <= right && y >= top && y <= bottom) ++inside;
            else ++outside;
        }
    EXPECT_GE(inside, 50) << "box x " << left << "-" << right << ", y " << top << "-" << bottom;
    EXPECT_EQ(outside, 0);
}

}  // namespace
