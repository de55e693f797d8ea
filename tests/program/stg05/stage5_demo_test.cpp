// Stage 5 of the sample tree as the user sees it: its demo played the way the
// session plays a demo (the hero walks along the line of rings, off the
// floor's edge, is caught below the rescue's height, lifted again and rises
// into the goal ring that ends the stage), the later objects' rows standing
// as placeholders, and an off-screen picture of its land, sky and objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/stage_exit.h"
#include "port/qtx_datadll.h"
#include "port/vx_dlist.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/object/ef_tint.h"
#include "src/stagecommon/object_list.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/kernel/stage_session.h"
#include "src/stg05/stg05.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"
#include "tests/support/sample_scene.h"
#include "tests/support/resource_tree.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/mode_files.h"
#include "tools/fixture/sample_stage0.h"
#include "tools/fixture/sample_stage5.h"
#include "tools/fixture/sample_tree.h"

namespace {

// What one replay of the demo left after each step: player 0's place and
// action, its rings, whether the stage has ended, and whether the later
// objects' rows stood loaded as placeholders that draw nothing.
struct DemoRun {
    std::vector<VxVector> path;
    std::vector<uint8_t> actions;
    std::vector<int32_t> rings;
    std::vector<uint8_t> ended;
    int placeholdersAtStart = 0;  // placeholders standing after the first step
};

class Stage5DemoTest : public sampletest::SampleTreeScene {
protected:
    // Plays `steps` logic steps of stage 5's demo with the hero, as the
    // session runs them.
    DemoRun Play(uint32_t steps) {
        DemoRun run;
        const bool loaded = StartStageDemo("stg05", 5, 0);
        EXPECT_TRUE(loaded);
        if (!loaded) return run;
        EXPECT_EQ(CurrentMode, &Stg05Mode);
        for (uint32_t step = 0; step < steps; ++step) {
            stagetest::StageFrame();
            const ObjectWork* o = PlayerObjectWorks[0];
            if (o == nullptr) break;
            run.path.push_back(o->pos);
            run.actions.push_back(o->action);
            run.rings.push_back(LiveCounters.rings[0]);
            run.ended.push_back(StageEnded);
            int standing = 0;
            for (int i = 0; i < fixture::kStage5Placeholders; ++i) {
                const SetObjectSlot& slot = SetObjectSlots[fixture::kStage5PlaceholderFirst + i];
                if ((slot.flags & kSetSlotLoaded) != 0 && slot.task != nullptr &&
                    slot.task->exec == &PlaceholderObjectExec && slot.task->display == nullptr)
                    ++standing;
            }
            if (step == 0) run.placeholdersAtStart = standing;
        }
        stagetest::LeaveStage();
        return run;
    }
};

// The probe camera: above the floor behind the start, looking down -z.
constexpr float kEyeX = 0.0f, kEyeY = 100.0f, kEyeZ = 400.0f;

void PlaceCamera() {
    const VxView view{kEyeX, kEyeY, kEyeZ, 0.0f, 0.0f, -1.0f, 0, 10922};
    vxSetFieldOfView(10922);
    vxSetProjection(4.0f / 3.0f, 1.0f, 10000.0f);
    vxSetView(&view);
    LandViewCameras[0] = {{kEyeX, kEyeY, kEyeZ}, {0, 0, 0}};
}

// The pixel of a world point seen by the probe camera: the scene's own
// projection at depth 5, scaled from the point's depth.
void ProjectWorld(float x, float y, float z, int* px, int* py) {
    const float depth = kEyeZ - z;
    const float s = 5.0f / depth;
    const double pi = 3.14159265358979;
    const double fovY = 2.0 * std::atan(std::tan(30.0 * pi / 180.0) * 480.0 / 640.0);
    const double ys = 1.0 / std::tan(fovY / 2.0);
    const double xs = ys / (4.0 / 3.0);
    *px = int(std::floor(((x - kEyeX) * s * xs / 5.0 + 1.0) * 320.0));
    *py = int(std::floor((1.0 - (y - kEyeY) * s * ys / 5.0) * 240.0));
}

struct Rgb {
    int r, g, b;
};
Rgb Channels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

// The demo with the hero: walking along +x it collects the line's rings one
// by one where each stands; it jumps off the floor's edge and falls; the
// rescue catches it just below y -1482, far above the death zone, and lifts
// it for more than nine steps; rising, it drifts into the goal ring that
// hangs in the pit, which ends the stage once. The later objects' rows stand
// from the start as placeholders that draw nothing.
TEST_F(Stage5DemoTest, TheHeroCollectsTheRingsIsCaughtBelowTheStageAndRisesIntoTheGoal) {
    const DemoRun run = Play(uint32_t(fixture::kStage5DemoFrames));
    ASSERT_EQ(run.path.size(), size_t(fixture::kStage5DemoFrames));
    EXPECT_EQ(run.placeholdersAtStart, fixture::kStage5Placeholders);

    // The rings: one more each time the hero passes the next ring of the line.
    EXPECT_EQ(run.rings.front(), 0);
    int ringsSeen = 0;
    for (size_t i = 1; i < run.rings.size(); ++i) {
        if (run.rings[i] == run.rings[i - 1]) continue;
        ASSERT_EQ(run.rings[i], run.rings[i - 1] + 1) << i;
        ASSERT_LT(ringsSeen, fixture::kStage5LineRings) << i;
        const fixture::Stage5Placement& ring = fixture::kStage5Placements[fixture::kStage5LineRingFirst + ringsSeen];
        SCOPED_TRACE(ringsSeen);
        EXPECT_GT(run.path[i].x, ring.x - 20.0f);
        EXPECT_LT(run.path[i].x, ring.x + 10.0f);
        EXPECT_NEAR(run.path[i].z, ring.z, 1.0f);
        ++ringsSeen;
    }
    EXPECT_EQ(ringsSeen, fixture::kStage5LineRings);

    // The fall: off the floor's edge, below the rescue's height.
    int caught = -1;
    for (size_t i = 0; i < run.path.size() && caught < 0; ++i)
        if (run.path[i].y < kStg05RescueHeight) caught = int(i);
    ASSERT_GT(caught, 0);
    EXPECT_GT(run.path[size_t(caught)].x, fixture::kStage5FloorEdgeX);
    // The lowest point lies within a few steps' fall of the rescue's height,
    // far above the death zone; from there the hero rises for more than the
    // rescue's nine pushed steps and ends well above it.
    size_t lowest = size_t(caught);
    for (size_t i = size_t(caught); i < run.path.size() && run.ended[i] == 0; ++i)
        if (run.path[i].y < run.path[lowest].y) lowest = i;
    EXPECT_GT(run.path[lowest].y, kStg05RescueHeight - 20.0f);
    EXPECT_LT(lowest, size_t(caught) + 10);
    ASSERT_LT(lowest + 10, run.path.size());
    for (size_t i = lowest + 1; i <= lowest + 10; ++i) EXPECT_GT(run.path[i].y, run.path[i - 1].y) << i;

    // The goal: the stage ends once, on the rise, at the goal ring.
    int clear = -1, rises = 0;
    for (size_t i = 0; i < run.ended.size(); ++i) {
        if (run.ended[i] != 0 && (i == 0 || run.ended[i - 1] == 0)) {
            ++rises;
            if (clear < 0) clear = int(i);
        }
    }
    EXPECT_EQ(rises, 1);
    ASSERT_GT(clear, int(lowest) + 10);
    EXPECT_EQ(run.ended.back(), 1);
    const VxVector reached = run.path[size_t(clear - 1)];
    EXPECT_GT(reached.y, kStg05RescueHeight + 100.0f);
    const float dx = reached.x - fixture::kStage5GoalX, dy = reached.y - fixture::kStage5GoalY,
                dz = reached.z - fixture::kStage5GoalZ;
    EXPECT_LT(std::sqrt(dx * dx + dy * dy + dz * dz), 40.0f);
    // Still climbing when it touched it.
    EXPECT_GT(reached.y, run.path[size_t(clear - 2)].y);
    EXPECT_EQ(run.rings[size_t(clear)], fixture::kStage5LineRings);
}

// An off-screen picture of the stage from a camera above the start: the sky
// over the horizon, nothing between it and the floor's far edge, the floor's
// checker in its two greens and nothing beyond its +x edge, the brown wall,
// the rings, the item boxes and the messenger where the set file puts them,
// and no drawing where a later object's placeholder stands.
TEST_F(Stage5DemoTest, ThePictureShowsTheLandTheSkyAndTheObjects) {
    ObjectWork player{};
    InitPlayerCommon();
    PlayerObjectWorks[0] = &player;  // at the origin, where stage 5 starts
    CurrentStage = 5;
    ASSERT_TRUE(LoadModeByName("stg05", 0));
    ASSERT_EQ(CurrentMode, &Stg05Mode);
    CurrentMode->init();
    ASSERT_NE(Stg05LandTable, nullptr);
    EXPECT_EQ(Stg05LandTable->visibleCount, fixture::kStage5DrawnEntries);
    PlaceCamera();
    for (int frame = 0; frame < 5; ++frame) {
        ClearFrame();
        ExecAllTaskLevels();
        CurrentMode->exec();
        DisplayAllTasks();
        SweepDeferredFree(0);
    }
    const std::vector<uint8_t> picture = Frame();
    PlayerObjectWorks[0] = nullptr;

    // The sky at the top of the picture: the dome's blue under the clouds' white.
    {
        const Rgb c = Channels(Pixel(picture, 320, 10));
        EXPECT_GT(c.b, 0xC0);
        EXPECT_GT(c.b, c.r + 0x20);
    }
    // Just above the horizon: beyond every sky layer's reach and the floor's.
    EXPECT_EQ(Pixel(picture, 320, 150) & 0xFFFFFFu, 0u);

    // The floor's cell colour at a point: (column + row + 1) % 2 of the cells
    // counted from the floor's -x -z corner.
    auto cellColour = [](float x, float z) {
        const int col = int(std::floor((x + fixture::kStage5FloorHalf) / fixture::kStage5CellSize));
        const int row = int(std::floor((z + fixture::kStage5FloorHalf) / fixture::kStage5CellSize));
        return fixture::kStage5FloorColours[(col + row + 1) % 2];
    };
    struct Probe {
        const char* what;
        float x, y, z;
        int kind;  // 0 floor cell, 1 wall, 2 ring, 3 item box, 4 messenger, 5 nothing
    };
    const fixture::Stage5Placement* p = fixture::kStage5Placements;
    const fixture::Stage5Placement& box = p[fixture::kStage5ItemBoxFirst];
    const fixture::Stage5Placement& messenger = p[fixture::kStage5Messenger];
    const fixture::Stage5Placement& placeholder = p[fixture::kStage5PlaceholderFirst];
    const Probe probes[] = {
        {"floor cell left of the start", -62.5f, 0.0f, 62.5f, 0},
        {"floor cell right of the start", 62.5f, 0.0f, 62.5f, 0},
        {"floor where a placeholder stands", placeholder.x, 5.0f, placeholder.z, 0},
        {"wall", fixture::kStage5WallX, 100.0f, -900.0f, 1},
        {"ring in view of the start", p[5].x, p[5].y, p[5].z + fixture::kStage0RingHalf, 2},
        {"first ring of the line", p[0].x, p[0].y, p[0].z + fixture::kStage0RingHalf, 2},
        {"item box", box.x, 6.0f, box.z + 5.0f, 3},
        {"messenger", messenger.x, 3.0f, messenger.z + 3.0f, 4},
        {"the pit beyond the floor's edge", fixture::kStage5FloorEdgeX + 25.0f, 0.0f, 0.0f, 5},
    };
    for (const Probe& probe : probes) {
        int px = 0, py = 0;
        ProjectWorld(probe.x, probe.y, probe.z, &px, &py);
        ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480) << probe.what;
        const uint32_t pixel = Pixel(picture, px, py);
        const Rgb c = Channels(pixel);
        SCOPED_TRACE(std::string(probe.what) + " at " + std::to_string(px) + "," + std::to_string(py));
        switch (probe.kind) {
            case 0: {
                // Its cell's green (unlit vertex colours; fog only starts to tint it).
                const uint8_t* want = cellColour(probe.x, probe.z);
                EXPECT_NEAR(c.g, want[1], 12) << std::hex << pixel;
                EXPECT_GT(c.g, c.r + 0x30) << std::hex << pixel;
                EXPECT_GT(c.g, c.b + 0x30) << std::hex << pixel;
                break;
            }
            case 1:
                EXPECT_GT(c.r, c.g + 0x10) << std::hex << pixel;
                EXPECT_GT(c.g, c.b + 0x10) << std::hex << pixel;
                break;
            case 2:
                EXPECT_GT(c.r, c.b + 0x40) << std::hex << pixel;
                EXPECT_GT(c.g, c.b + 0x40) << std::hex << pixel;
                break;
            case 3:
                EXPECT_GT(c.r, c.g + 0x30) << std::hex << pixel;
                EXPECT_GT(c.g, c.b + 0x20) << std::hex << pixel;
                break;
            case 4:
                EXPECT_GT(c.r, c.g + 0x30) << std::hex << pixel;
                EXPECT_GT(c.b, c.g) << std::hex << pixel;
                break;
            default: EXPECT_EQ(pixel & 0xFFFFFFu, 0u) << std::hex << pixel; break;
        }
    }
    // The two cells beside the start differ in colour.
    EXPECT_NE(cellColour(-62.5f, 62.5f), cellColour(62.5f, 62.5f));

    FreeCurrentMode();
}

// A player beside the goal ring in the pit loads it; stage 5 loads no common
// effect textures, so the ring's ground mark has no texture entry and its
// display draws it without one instead of reading an unloaded list.
TEST_F(Stage5DemoTest, TheGoalRingDrawsWithoutTheCommonEffectTextures) {
    ObjectWork player{};
    InitPlayerCommon();
    player.pos = {fixture::kStage5GoalX, fixture::kStage5GoalY, fixture::kStage5GoalZ + 30.0f};
    PlayerObjectWorks[0] = &player;
    CurrentStage = 5;
    ASSERT_TRUE(LoadModeByName("stg05", 0));
    CurrentMode->init();
    PlaceCamera();
    for (int frame = 0; frame < 3; ++frame) {
        ClearFrame();
        ExecAllTaskLevels();
        CurrentMode->exec();
        DisplayAllTasks();
        SweepDeferredFree(0);
    }
    PlayerObjectWorks[0] = nullptr;
    const SetObjectSlot& goal = SetObjectSlots[fixture::kStage5Goal];
    EXPECT_NE(goal.flags & kSetSlotLoaded, 0);
    EXPECT_EQ(GroundMarkTexlist()->textures[0].entry, nullptr);
    FreeCurrentMode();
}

}  // namespace
