// The sample stage's demo as demo playback runs it (see sample_stage0_road.h):
// the digger finds the three hunted pieces on the first walk and the third
// clears the stage; the hero spin-dashes, homes into the air, light-dashes
// along the line of rings under the line camera, breaks the item boxes and
// ends the stage at the goal ring; the fox jumps, flies and runs past pieces
// that stay hidden. Runs repeat bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/stage_exit.h"
#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/object/o_gemstone.h"
#include "src/object/o_goal.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/kernel/stage_session.h"
#include "src/stg00/stg00.h"
#include "src/kernel/task.h"
#include "src/land/land_ground.h"
#include "tests/support/model_scene.h"
#include "tests/support/sample_scene.h"
#include "tests/support/resource_tree.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/mode_files.h"
#include "tools/fixture/sample_characters.h"
#include "tools/fixture/sample_grimbolt.h"
#include "tools/fixture/sample_stage0.h"
#include "tools/fixture/sample_stage0_road.h"
#include "tools/fixture/sample_tree.h"

namespace {

// What one replay of the demo left, step by step (after each step): player
// 0's place, action, forward speed, rings, whether the stage has ended and
// player 0 lost control, the hunt's pieces still to find (-1 without a hunt
// manager), camera 0's eye; and the picture drawn after step `pictureStep`.
struct DemoRun {
    std::vector<VxVector> path;
    std::vector<uint8_t> actions;
    std::vector<float> speeds;
    std::vector<int32_t> rings;
    std::vector<uint8_t> ended, noControl;
    std::vector<int32_t> huntLeft;
    std::vector<VxVector> eyes;
    bool huntedPieceSeen = false;  // a candidate ever took a hunted piece's phase
    std::vector<uint8_t> picture;
    // The first step in action `a` at or after `from`, or -1.
    int First(uint8_t a, int from = 0) const {
        for (size_t i = size_t(from); i < actions.size(); ++i)
            if (actions[i] == a) return int(i);
        return -1;
    }
};

class Stage0DemoTest : public sampletest::SampleTreeScene {
protected:
    // Plays `steps` logic steps of stage 0's demo as `character`, the way the
    // session runs them, and draws the step `pictureStep` (the last by default).
    DemoRun Play(uint8_t character, uint32_t steps, int pictureStep = -1) {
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
        const stagetest::UndrawnFrames undrawn;
        for (uint32_t step = 0; step < steps; ++step) {
            stagetest::StageFrame();
            const ObjectWork* o = PlayerObjectWorks[0];
            const PlayerWork* w = PlayerWorks[0];
            if (o == nullptr || w == nullptr) break;
            run.path.push_back(o->pos);
            run.actions.push_back(o->action);
            run.speeds.push_back(w->localSpeed.x);
            run.rings.push_back(LiveCounters.rings[0]);
            run.ended.push_back(StageEnded);
            run.noControl.push_back((o->flags & kPlayerFlagNoControl) != 0 ? 1 : 0);
            run.huntLeft.push_back(HuntManager != nullptr ? HuntManager->remaining : -1);
            run.eyes.push_back(CameraStates[0] != nullptr ? CameraStates[0]->eye : VxVector{0, 0, 0});
            for (int i = fixture::kStage0HuntCandidateFirst; i < fixture::kStage0HuntCandidates; ++i) {
                const SetObjectSlot& slot = SetObjectSlots[fixture::kStage0PlacementCount + i];
                if ((slot.flags & kSetSlotLoaded) != 0 && slot.task != nullptr && slot.task->objectWork != nullptr &&
                    slot.task->objectWork->nextAction == kGemPhaseHunted)
                    run.huntedPieceSeen = true;
            }
            if (int(step) == pictureStep) {
                ClearFrame();
                DisplayAllTasks();
                run.picture = Frame();
            }
        }
        if (pictureStep < 0) {
            ClearFrame();
            DisplayAllTasks();
            run.picture = Frame();
        }
        stagetest::LeaveStage();
        return run;
    }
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

// The steps of the demo's inputs, found in its frames: the first step the
// action button is held, the step it is let go, the two jump presses, and the
// action press after them.
struct DemoMarks {
    int chargeStart = -1, release = -1, jump = -1, secondJump = -1, dashPress = -1;
    size_t frames = 0;
};

DemoMarks FindDemoMarks() {
    const std::vector<fixture::DemoFrameValues> frames = fixture::Stage0RoadDemo();
    DemoMarks m;
    m.frames = frames.size();
    for (size_t i = 0; i < frames.size(); ++i) {
        const fixture::DemoFrameValues& f = frames[i];
        const int step = int(i);
        if ((f.pressed[0] & fixture::kDemoAction) != 0) {
            if (m.chargeStart < 0) m.chargeStart = step;
            else if (m.dashPress < 0) m.dashPress = step;
        }
        if (m.chargeStart >= 0 && m.release < 0 && (f.held[0] & fixture::kDemoAction) == 0) m.release = step;
        if ((f.pressed[0] & fixture::kDemoJump) != 0) {
            if (m.jump < 0) m.jump = step;
            else if (m.secondJump < 0) m.secondJump = step;
        }
    }
    return m;
}

// As the hero: the held action button curls it up on the 25th held step
// (action 3), each further held step adds 0.4 to the 0.46 it starts from;
// let go, it rolls (4) and each roll step keeps the speed falling by the
// factor 0.992 along a straight path until the jump; a second jump press in
// the air, with nothing to home on, starts the homing attack (13); back on the
// floor it runs onto the line of rings, where the action press light-dashes it
// (59) ring to ring at the rings' distance (2 to 16 a step) and collects all
// five, with the line camera's eye drawn aside toward the line's eyes; on
// over the two item boxes (five and ten rings) and the messenger into the goal
// ring, which ends the stage once, before the demo's input runs out, and takes
// the player's control. A second replay follows the same path bit for bit.
TEST_F(Stage0DemoTest, TheHeroSpinDashesHomesAndLightDashesIntoTheGoal) {
    const DemoMarks m = FindDemoMarks();
    ASSERT_TRUE(m.chargeStart >= 0 && m.release >= 0 && m.jump >= 0 && m.secondJump >= 0 && m.dashPress >= 0);
    ASSERT_EQ(m.release - m.chargeStart, fixture::kStage0DemoChargeHeld);
    const DemoRun run = Play(0, uint32_t(m.frames));
    ASSERT_EQ(run.actions.size(), m.frames);

    EXPECT_EQ(run.First(3), m.chargeStart + 24);
    EXPECT_EQ(run.First(4), m.release);
    // The roll: 15 held steps after the curl added 0.4 each.
    const float rollStart = 0.46f + 0.4f * float(fixture::kStage0DemoChargeHeld - 25);
    float speed = rollStart;
    int s = m.release;
    for (; s < int(run.actions.size()) && run.actions[size_t(s)] == 4; ++s) {
        SCOPED_TRACE(s);
        speed *= 0.992f;
        EXPECT_NEAR(run.speeds[size_t(s)], speed, 0.001f);
        // Straight on toward -x (the first walk's heading) by that speed.
        EXPECT_NEAR(run.path[size_t(s)].x - run.path[size_t(s - 1)].x, -run.speeds[size_t(s)], 0.001f);
        EXPECT_NEAR(run.path[size_t(s)].z, run.path[size_t(s - 1)].z, 0.001f);
        EXPECT_NEAR(run.path[size_t(s)].y, 0.0f, 0.001f);
    }
    EXPECT_EQ(s, m.jump);  // it rolled until the jump
    EXPECT_EQ(run.actions[size_t(m.jump)], 6);
    EXPECT_EQ(run.First(13), m.secondJump);

    // The light dash along the line of rings.
    EXPECT_EQ(run.First(59), m.dashPress);
    EXPECT_EQ(run.rings[size_t(m.dashPress - 1)], 0);
    int dashEnd = m.dashPress;
    for (; dashEnd < int(run.actions.size()) && run.actions[size_t(dashEnd)] == 59; ++dashEnd) {
        EXPECT_GE(run.speeds[size_t(dashEnd)], 2.0f) << dashEnd;
        EXPECT_LE(run.speeds[size_t(dashEnd)], 16.0f) << dashEnd;
    }
    EXPECT_EQ(run.rings[size_t(dashEnd - 1)], fixture::kStage0LineRings);
    const VxVector past = run.path[size_t(dashEnd - 1)];
    EXPECT_GT(past.z, fixture::kStage0LineNodes[2][2]);
    EXPECT_LT(std::fabs(past.x), 2.0f);
    // Camera 0's eye on the last step inside the line camera's area: drawn
    // aside toward the line's eyes (x 60), away from behind the runner (x 0).
    int inside = -1;
    for (size_t i = 0; i < run.path.size(); ++i) {
        const VxVector& p = run.path[i];
        if (std::fabs(p.x - fixture::kStage0SpaceCentre[0]) < fixture::kStage0SpaceHalf[0] &&
            std::fabs(p.z - fixture::kStage0SpaceCentre[2]) < fixture::kStage0SpaceHalf[2] && run.ended[i] == 0)
            inside = int(i);
    }
    ASSERT_GE(inside, m.dashPress);
    EXPECT_GT(run.eyes[size_t(inside)].x, 10.0f);
    EXPECT_LE(run.eyes[size_t(inside)].x, fixture::kStage0LineEyes[0][0] + 1.0f);

    // The goal ends the stage once, with the rings of the line and the boxes.
    int clear = -1, rises = 0;
    for (size_t i = 0; i < run.ended.size(); ++i) {
        if (run.ended[i] != 0 && (i == 0 || run.ended[i - 1] == 0)) {
            ++rises;
            if (clear < 0) clear = int(i);
        }
    }
    ASSERT_GT(clear, dashEnd);
    EXPECT_EQ(rises, 1);
    EXPECT_LT(size_t(clear), m.frames);
    EXPECT_EQ(run.ended.back(), 1);
    EXPECT_EQ(run.noControl[size_t(clear)], 1);
    EXPECT_EQ(run.noControl[size_t(clear - 1)], 0);
    EXPECT_EQ(run.rings[size_t(clear)], fixture::kStage0LineRings + 5 + 10);
    const fixture::Stage0RoadPlacement& goal = fixture::kStage0RoadPlacements[fixture::kStage0RoadGoal];
    const fixture::Stage0RoadPlacement& boxTwo = fixture::kStage0RoadPlacements[fixture::kStage0RoadItemBoxFirst + 1];
    const VxVector reached = run.path[size_t(clear - 1)];
    EXPECT_GT(reached.z, boxTwo.z);
    EXPECT_LT(reached.z, goal.z);
    EXPECT_LT(std::fabs(reached.x - goal.x), 2.0f);

    const DemoRun again = Play(0, uint32_t(m.frames));
    ASSERT_EQ(again.path.size(), run.path.size());
    EXPECT_EQ(std::memcmp(again.path.data(), run.path.data(), run.path.size() * sizeof(VxVector)), 0);
}

// As the digger: the hunt's choice is forced (one candidate in each of its
// three lists), and walking the first straight stretch he finds the pieces in
// turn, each where he passes it; the third ends the stage on that walk.
TEST_F(Stage0DemoTest, TheDiggerFindsTheThreePiecesInTurnAndTheThirdClearsTheStage) {
    const DemoRun run = Play(4, uint32_t(fixture::kStage0DemoFirstWalk + 40));
    ASSERT_FALSE(run.huntLeft.empty());
    int found[3] = {-1, -1, -1};
    int n = 0;
    for (size_t i = 1; i < run.huntLeft.size(); ++i) {
        if (run.huntLeft[i] == run.huntLeft[i - 1] - 1 && n < 3 && run.huntLeft[i - 1] <= 3) found[n++] = int(i);
    }
    // The manager chose its three pieces within the first steps.
    int chosen = -1;
    for (size_t i = 0; i < run.huntLeft.size() && chosen < 0; ++i)
        if (run.huntLeft[i] == 3) chosen = int(i);
    ASSERT_GE(chosen, 0);
    EXPECT_LT(chosen, 10);
    ASSERT_EQ(n, 3);
    EXPECT_GT(found[0], chosen);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const fixture::Stage0RoadPlacement& piece =
            fixture::kStage0RoadPlacements[fixture::kStage0HuntCandidateFirst + k];
        EXPECT_EQ(run.huntLeft[size_t(found[k])], 2 - k);
        // Touching it: within the piece's radius, his body and a step's run.
        EXPECT_LT(std::fabs(run.path[size_t(found[k])].x - piece.x), fixture::kStage0HuntPieceRadius + 8.0f);
    }
    int clear = -1;
    for (size_t i = 0; i < run.ended.size(); ++i)
        if (run.ended[i] != 0) {
            clear = int(i);
            break;
        }
    ASSERT_GE(clear, found[2]);
    EXPECT_LE(clear, found[2] + 3);
    EXPECT_LT(clear, fixture::kStage0DemoFirstWalk + 40);
    EXPECT_EQ(run.noControl[size_t(clear)], 1);
    EXPECT_EQ(run.ended.back(), 1);
}

// As the fox: no hunt manager, so the candidates stay hidden and nothing is
// found; he jumps on the first jump press, flies on the second (59), lands and
// runs on; the stage does not end before his goal.
TEST_F(Stage0DemoTest, TheFoxJumpsFliesAndRunsPastHiddenPieces) {
    const DemoMarks m = FindDemoMarks();
    const DemoRun run = Play(2, uint32_t(m.dashPress + 10));
    ASSERT_EQ(run.actions.size(), size_t(m.dashPress + 10));
    for (int32_t left : run.huntLeft) EXPECT_EQ(left, -1);
    EXPECT_FALSE(run.huntedPieceSeen);
    EXPECT_EQ(run.actions[size_t(m.jump)], 6);
    EXPECT_EQ(run.First(59), m.secondJump);
    float highest = 0.0f;
    for (const VxVector& p : run.path) highest = std::fmax(highest, p.y);
    EXPECT_GT(highest, 10.0f);
    const int landed = run.First(0, m.secondJump);
    ASSERT_GT(landed, m.secondJump);
    const int running = run.First(1, landed);
    ASSERT_GT(running, landed);
    EXPECT_GT(run.path.back().x - run.path[size_t(running)].x, 100.0f);  // back toward +x
    EXPECT_NEAR(run.path.back().y, 0.0f, 1e-3f);
    for (uint8_t e : run.ended) EXPECT_EQ(e, 0);
}

}  // namespace
