// The digger and the bat on the sample stage: the stage's demo played as each
// of them follows the common ground model step by step on its straight
// run-up and repeats exactly; drawn off-screen, each shows in its files'
// colour where it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"
#include "tests/support/sample_scene.h"
#include "tests/support/resource_tree.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_brakkon.h"
#include "tools/fixture/sample_stage0_road.h"
#include "tools/fixture/sample_tree.h"

namespace {

constexpr float kEyeX = 0.0f, kEyeY = 100.0f, kEyeZ = 400.0f;

class BrakkonStage0Test : public sampletest::SampleTreeScene {
protected:
};

// The reference: a bare record on level ground stepped by the common
// steering, ground model and integration of the member's physics row, its
// position moved by the world velocity.
struct BrakkonStage0Reference {
    ObjectWork object{};
    PlayerWork work{};
    PlayerVelocityWork velocityWork{};
    explicit BrakkonStage0Reference(const ObjectWork& o, const PlayerWork& w, const PlayerVelocityWork& v) {
        object.ang = o.ang;
        object.pos = o.pos;
        object.flags = kPlayerFlagOnGround;
        work.physics = PlayerPhysicsTable[w.kind];
        work.playerNumber = 0;
        work.characterId = w.characterId;
        work.kind = w.kind;
        work.grip = 1.0f;
        work.slopeFactor = 1.0f;
        work.surfaceUp = {0.0f, 1.0f, 0.0f};
        work.localSpeed = w.localSpeed;
        velocityWork = v;
    }
    void Step() {
        TurnPlayerByStick(&object, &velocityWork, &work);
        CalcPlayerGroundAccel(&object, &velocityWork, &work);
        IntegratePlayerSpeed(&object, &work, &velocityWork);
        UpdatePlayerSpeedFromVelocity(&object, &velocityWork, &work);
        const VxVector& v = PlayerVelocityOf(&velocityWork)->velocity;
        object.pos.x += v.x;
        object.pos.z += v.z;
    }
};

struct DemoRun {
    std::vector<VxVector> path;  // player 0 after each step
    bool followed = true;
    int compared = 0;
    std::string failure;
    // The hunt: steps the manager lived, its highest state, pieces it chose
    // (slots not empty), beeps heard and whether the stage ended.
    int huntSteps = 0;
    int huntState = -1;
    int huntSlots = 0;
    int beeps = 0;
    bool stageEnded = false;
    int clearStep = -1;  // the first step that found the stage ended
};

// Effect table 1 (ids 0x1000-0x100F) with every row playable, so that a radar
// beep would take a channel.
SeEntry g_effectRows[16];
const SeTable kEffectTable{16, g_effectRows};

// Plays the sample stage's demo with the character for `steps` logic steps;
// from the first step that finds it on the ground to the end of the first
// walk each step is compared with the reference.
DemoRun PlayDemo(int8_t character, int steps) {
    DemoRun run;
    SetNamedStageMode("stg00", 0);
    CurrentStage = 0;
    DemoMode = 1;
    TwoPlayerMode = 0;
    PlayerCharacter[0] = character;
    PrepareGameSequence();
    if (!LoadStageMode()) {
        run.followed = false;
        run.failure = "stage not loaded";
        return run;
    }
    InitStageMode();
    StartStageMode();
    for (SeEntry& e : g_effectRows) e = SeEntry{0, 10, 0, 0, 1, 0};
    const SeTable* savedTable = SoundEffectTables[1];
    SoundEffectTables[1] = &kEffectTable;
    const int32_t savedReady = SoundReady;
    SoundReady = 1;
    std::unique_ptr<BrakkonStage0Reference> ref;
    const stagetest::UndrawnFrames undrawn;
    for (int step = 0; step < steps; ++step) {
        stagetest::StageFrame();
        if (const SearchGemstonesWork* h = HuntManager) {
            ++run.huntSteps;
            run.huntState = std::max(run.huntState, int(h->state));
            int slots = 0;
            for (const HuntCandidate& c : h->slots) slots += c.kind != kHuntEmpty ? 1 : 0;
            run.huntSlots = std::max(run.huntSlots, slots);
        }
        for (SoundChannel& c : SoundChannels) {
            if ((c.state & kChannelUsed) != 0 && c.effect == kHuntBeepEffect) ++run.beeps;
            if (c.effect == kHuntBeepEffect) c.state = 0, c.effect = 0;
        }
        if (!run.stageEnded && StageEnded != 0) run.clearStep = step;
        run.stageEnded = run.stageEnded || StageEnded != 0;
        ObjectWork* o = PlayerObjectWorks[0];
        if (o == nullptr) continue;
        run.path.push_back(o->pos);
        // The run-up is the demo's first walk, until the stage clear that
        // the third hunt piece found on it brings.
        if (run.stageEnded || step >= fixture::kStage0DemoFirstWalk - 1) continue;
        const bool onGround = (o->flags & kPlayerFlagOnGround) != 0;
        if (ref == nullptr) {
            if (onGround && step > 2)
                ref = std::make_unique<BrakkonStage0Reference>(*o, *PlayerWorks[0], *PlayerVelocityWorks[0]);
            continue;
        }
        ref->Step();
        ++run.compared;
        if (run.followed && (std::fabs(ref->object.pos.x - o->pos.x) > 0.001f ||
                             std::fabs(ref->object.pos.z - o->pos.z) > 0.001f || std::fabs(o->pos.y) > 0.001f)) {
            run.followed = false;
            char text[200];
            std::snprintf(text, sizeof text, "step %d: %.4f %.4f %.4f, reference %.4f %.4f", step, o->pos.x, o->pos.y,
                          o->pos.z, ref->object.pos.x, ref->object.pos.z);
            run.failure = text;
        }
    }
    SoundEffectTables[1] = savedTable;
    SoundReady = savedReady;
    EndStageSession();
    UnloadStageMode();
    ResetStageSession();
    FreeAllTasks();
    SweepDeferredFree(1);
    StopLandManager();
    return run;
}

TEST_F(BrakkonStage0Test, DemoPlayedAsTheDiggerThenTheBatFollowsTheGroundModelAndRepeats) {
    for (int8_t character : {int8_t(4), int8_t(5)}) {
        SCOPED_TRACE(int(character));
        const DemoRun first = PlayDemo(character, 150);
        ASSERT_TRUE(first.followed) << first.failure;
        // Every step of the run-up from the first on the ground.
        EXPECT_GT(first.compared, 40);
        ASSERT_EQ(first.path.size(), 150u);
        // It ran: the run-up is a straight line of real length,
        // and the third piece found on it ends the stage before the walk ends.
        ASSERT_GT(first.clearStep, 21);
        ASSERT_LT(first.clearStep, fixture::kStage0DemoFirstWalk);
        const VxVector& a = first.path[20];
        const VxVector& b = first.path[first.clearStep - 1];
        EXPECT_GT(std::hypot(b.x - a.x, b.z - a.z), 50.0f);
        const DemoRun second = PlayDemo(character, 150);
        ASSERT_EQ(second.path.size(), first.path.size());
        for (size_t i = 0; i < first.path.size(); ++i) {
            ASSERT_EQ(second.path[i].x, first.path[i].x) << i;
            ASSERT_EQ(second.path[i].y, first.path[i].y) << i;
            ASSERT_EQ(second.path[i].z, first.path[i].z) << i;
        }
    }
}

// Each member's loader starts the treasure hunt; the sample stage places three
// candidates on the demo's first walk, a forced choice: all three are chosen,
// and finding them clears the stage.
TEST_F(BrakkonStage0Test, DemoHuntChoosesTheThreePlacedCandidatesAndClears) {
    for (int8_t character : {int8_t(4), int8_t(5)}) {
        SCOPED_TRACE(int(character));
        const DemoRun run = PlayDemo(character, 150);
        ASSERT_EQ(run.path.size(), 150u);
        EXPECT_GT(run.huntSteps, 0);
        EXPECT_EQ(run.huntSlots, fixture::kStage0HuntCandidates);
        EXPECT_TRUE(run.stageEnded);
    }
}

// Drawn from above the floor in front of it, each member's box shows in its
// model's colour where it stands, and not beside it.
TEST_F(BrakkonStage0Test, DiggerAndBatShowInTheirFilesColours) {
    struct Case {
        Task* (*load)(int32_t);
        const uint8_t* colour;
    };
    for (const Case& c : {Case{LoadBrakkon, fixture::kBrakkonColour}, Case{LoadVelisse, fixture::kVelisseColour}}) {
        SCOPED_TRACE(int(c.colour[0]));
        ASSERT_TRUE(LoadModeByName("stg00", 0));
        CurrentMode->init();
        InitPlayerCommon();
        ASSERT_NE(c.load(0), nullptr);
        const VxView view{kEyeX, kEyeY, kEyeZ, 0.0f, 0.0f, -1.0f, 0, 10922};
        vxSetFieldOfView(10922);
        vxSetProjection(4.0f / 3.0f, 1.0f, 10000.0f);
        vxSetView(&view);
        LandViewCameras[0] = {{kEyeX, kEyeY, kEyeZ}, {0, 0, 0}};
        for (int frame = 0; frame < 30; ++frame) {
            ClearFrame();
            ExecAllTaskLevels();
            UpdateLandPolygonCache();
            ASSERT_EQ(CurrentMode->exec(), 0);
            DisplayAllTasks();
            SweepDeferredFree(0);
        }
        ASSERT_NE(PlayerObjectWorks[0], nullptr);
        const VxVector pos = PlayerObjectWorks[0]->pos;
        EXPECT_NEAR(pos.y, 0.0f, 1.0f);
        const std::vector<uint8_t> picture = Frame();
        // The strongest channel of the model's colour, well above the others.
        const int strong = c.colour[0] > c.colour[2] ? 16 : 0;
        auto isColour = [&](uint32_t px) {
            const int r = int((px >> 16) & 0xFF), g = int((px >> 8) & 0xFF), b = int(px & 0xFF);
            const int s = strong == 16 ? r : b;
            const int o1 = strong == 16 ? g : r, o2 = strong == 16 ? b : g;
            return s > o1 + 0x60 && s > o2 + 0x60;
        };
        auto project = [&](float x, float y, float z, int* px, int* py) {
            const float depth = kEyeZ - z;
            Project((x - kEyeX) * 5.0f / depth, (y - kEyeY) * 5.0f / depth, px, py);
        };
        int px = 0, py = 0;
        project(pos.x, pos.y + 7.0f, pos.z, &px, &py);
        int hits = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) hits += isColour(Pixel(picture, px + dx, py + dy)) ? 1 : 0;
        EXPECT_GT(hits, 30) << std::hex << Pixel(picture, px, py);
        project(pos.x + 60.0f, 0.0f, pos.z + 60.0f, &px, &py);
        EXPECT_FALSE(isColour(Pixel(picture, px, py))) << std::hex << Pixel(picture, px, py);
        FreeCurrentMode();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

}  // namespace
