// The sample stage's demo as demo playback runs it: the scientist and the hero
// each walk, jump, land and run into a box, whose sides stop a runner; the run
// repeats bit for bit, and the picture shows the character's colours on the
// checker floor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "src/c_colli.h"
#include "src/game_flow.h"
#include "src/land.h"
#include "src/landcoll.h"
#include "src/memory.h"
#include "src/mode.h"
#include "src/player.h"
#include "src/player_input.h"
#include "src/playerload.h"
#include "src/score.h"
#include "src/stage_session.h"
#include "src/stg00.h"
#include "src/task.h"
#include "src/land_ground.h"
#include "tests/support/model_scene.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/mode_files.h"
#include "tools/fixture/sample_characters.h"
#include "tools/fixture/sample_grimbolt.h"
#include "tools/fixture/sample_stage0.h"
#include "tools/fixture/sample_tree.h"

namespace {

VxTexTableEntry g_textureTable[kVxTextureTableSize];
VxTexInfo g_texturePool[kVxTextureTableSize];

// What one replay of the demo left: player 0's place at every step, its
// actions (each change once), its highest height, and the last picture.
struct DemoRun {
    std::vector<VxVector> path;
    std::vector<uint8_t> actions;
    std::vector<int16_t> motions;  // the motion requested at each change of action
    std::vector<float> speeds;     // forward speed before each step
    int crashStep = -1;            // the step that entered action 16
    float highest = -1e9f;
    std::vector<uint8_t> picture;
};

class Stage0DemoTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        if (CurrentModeRow != nullptr) FreeCurrentMode();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        InitLandPolygonCache();
        LandPointLightMode = 0;
        vxInitTextureTable(g_textureTable);
        vxInitTextureInfoPool(g_texturePool);
        tree_ = std::make_unique<testtree::ResourceTree>();
        std::string error;
        ASSERT_TRUE(WriteSampleTree(tree_->Root(), SampleTreeOptions(), &error)) << error;
        ASSERT_EQ(LoadDataModule(), 1);
    }
    void TearDown() override {
        ResetStageSession();
        FreeAllTasks();
        StopLandManager();
        LandFreeBuffers();
        InitLandPolygonCache();
        ReleaseDataModule();
        SweepDeferredFree(1);
        vxReleaseAllTextures();
        DemoMode = 0;
        PlayerCharacter[0] = 0;
        tree_.reset();
        ModelScene::TearDown();
    }

    // Plays `steps` logic steps of stage 0's demo as `character`, the way the
    // session runs them, and draws the last one.
    DemoRun Play(uint8_t character, uint32_t steps) {
        DemoRun run;
        SetNamedStageMode("stg00", 0);
        CurrentStage = 0;
        DemoMode = 1;
        TwoPlayerMode = 0;
        PlayerCharacter[0] = character;
        PrepareGameSequence();
        const bool loaded = LoadStageMode();
        EXPECT_TRUE(loaded);
        if (!loaded) return run;
        InitStageMode();
        StartStageMode();
        if (PlayerObjectWorks[0] != nullptr) run.actions.push_back(PlayerObjectWorks[0]->action);
        if (PlayerWorks[0] != nullptr) run.motions.push_back(PlayerWorks[0]->motion.requested);
        for (uint32_t step = 0; step < steps; ++step) {
            const ObjectWork* o = PlayerObjectWorks[0];
            const PlayerWork* w = PlayerWorks[0];
            run.speeds.push_back(w != nullptr ? w->localSpeed.x : 0.0f);
            UpdatePlayerInput();
            for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
            CollisionPass();
            UpdateLandPolygonCache();
            ScoreStep();
            o = PlayerObjectWorks[0];
            w = PlayerWorks[0];
            if (o == nullptr || w == nullptr) break;
            run.path.push_back(o->pos);
            run.highest = std::fmax(run.highest, o->pos.y);
            if (run.actions.empty() || run.actions.back() != o->action) {
                run.actions.push_back(o->action);
                run.motions.push_back(w->motion.requested);
                if (o->action == 16 && run.crashStep < 0) run.crashStep = int(step);
            }
        }
        ClearFrame();
        DisplayAllTasks();
        run.picture = Frame();
        EndStageSession();
        UnloadStageMode();
        ResetStageSession();
        FreeAllTasks();
        SweepDeferredFree(1);
        DemoMode = 0;
        return run;
    }

    std::unique_ptr<testtree::ResourceTree> tree_;
};

// The boxes are solid: each stands on the floor as a land entry of its own
// whose sides stop runners (0x400000) and whose top is a floor at its height.
TEST_F(Stage0DemoTest, TheBoxesAreSolidAndTheirSidesStopRunners) {
    ASSERT_TRUE(LoadModeByName("stg00", 0));
    CurrentMode->init();
    ASSERT_NE(Stg00LandTable, nullptr);
    LandViewCameras[0] = {{0, 50, 0}, {0, 0, 0}};
    LandViewerReach = 4000.0f;
    UpdateLandPolygonCache();
    int stopping = 0;
    for (int i = 0; i < Stg00LandTable->entryCount; ++i) {
        const LandEntry& e = Stg00LandTable->entries[i];
        if ((e.attributes & 0x400001u) == 0x400001u) ++stopping;
    }
    EXPECT_EQ(stopping, fixture::kStage0BoxCount);
    for (const fixture::Stage0Box& box : fixture::kStage0Boxes) {
        SCOPED_TRACE(box.height);
        VxAngle3 ang = {};
        EXPECT_NEAR(GetFloorBelow(box.x, box.height + 5.0f, box.z, &ang), box.height, 1e-3f);
        // Beside the box the floor.
        EXPECT_NEAR(GetFloorBelow(box.x + box.half + 5.0f, 5.0f, box.z, &ang), 0.0f, 1e-3f);
    }
    FreeCurrentMode();
}

// The sample demo as each character: the stick ahead (+z), a jump pressed at
// step 40 and held 30 steps, then a turn back toward the red box, run into
// its near side at or above the wall-stop speed (3.7 for both): the actions
// run 0, 1, 6, 1, 16, the crash plays motion 24 and turns the forward speed
// back; the character ends on the floor before the box, and the last picture
// shows the character's colour on the checker floor near the screen's centre.
TEST_F(Stage0DemoTest, EachCharacterJumpsAndCrashesIntoTheRedBox) {
    struct Case {
        const char* what;
        uint8_t character;
        float bodyRadius;  // word 28
        bool (*isColour)(int r, int g, int b);
    } const cases[] = {
        {"scientist", 3, 8.5f,
         [](int r, int g, int b) { return g > r + 0x40 && b > r + 0x40 && g > b + 0x08; }},   // teal
        {"hero", 0, 4.0f, [](int r, int g, int b) { return g > r + 0x40 && b > r + 0x40; }},  // cyan
    };
    constexpr float kWallStop = 3.7f;
    const fixture::Stage0Box& red = fixture::kStage0Boxes[0];
    const float face = red.z + red.half;  // the side facing +z
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DemoRun run = Play(c.character, 400);
        ASSERT_FALSE(run.path.empty());
        ASSERT_GE(run.actions.size(), 5u);
        EXPECT_EQ(std::vector<uint8_t>(run.actions.begin(), run.actions.begin() + 5),
                  (std::vector<uint8_t>{0, 1, 6, 1, 16}));
        EXPECT_EQ(run.motions[4], 24);
        EXPECT_GT(run.highest, 10.0f);  // it jumped
        ASSERT_GE(run.crashStep, 0);
        const size_t crash = size_t(run.crashStep);
        // The speed it met the box with, and the speed the crash left it.
        EXPECT_GE(run.speeds[crash], kWallStop);
        ASSERT_LT(crash + 1, run.speeds.size());
        EXPECT_LT(run.speeds[crash + 1], 0.0f);
        EXPECT_GT(run.speeds[crash + 1], -0.3f * (run.speeds[crash] + 0.5f));
        // It met the box's near side head-on, within the side's width.
        const VxVector at = run.path[crash];
        EXPECT_GT(at.z, face);
        EXPECT_LT(at.z, face + c.bodyRadius + 5.0f);
        EXPECT_GT(at.x, red.x - red.half + c.bodyRadius);
        EXPECT_LT(at.x, red.x + red.half - c.bodyRadius);
        EXPECT_NEAR(at.y, 0.0f, 1e-3f);
        // The run ends standing on the floor in front of the box.
        const VxVector end = run.path.back();
        EXPECT_NEAR(end.y, 0.0f, 1e-3f);
        EXPECT_GT(end.z, face);
        EXPECT_LT(end.z, face + 30.0f);

        // The last picture: the character's colour near the centre, the
        // checker's greys below it.
        int character = 0, floor = 0;
        for (int y = 120; y < 420; y += 2) {
            for (int x = 200; x < 440; x += 2) {
                const uint32_t px = Pixel(run.picture, x, y);
                const int r = int((px >> 16) & 0xFF), g = int((px >> 8) & 0xFF), b = int(px & 0xFF);
                character += c.isColour(r, g, b) ? 1 : 0;
                floor += (r > 0x40 && std::abs(r - g) <= 8 && std::abs(r - b) <= 8) ? 1 : 0;
            }
        }
        EXPECT_GT(character, 40);
        EXPECT_GT(floor, 2000);
    }
}

}  // namespace
