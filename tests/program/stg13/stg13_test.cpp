// Stage 13's module for now: the stage frame with stage 13's values over the
// sample tree's stage 13 (loaded, started, played headless and unloaded
// without leftovers), its refusal without the land table or the land's
// texture list, its object list's rows, paths from the stage data with bad
// routes left out, the hero's demo along the road into the goal ring, and an
// off-screen picture of the road in the stage's fog with its rings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_dlist.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/frontend/advertise.h"
#include "src/kernel/fade.h"
#include "src/kernel/main_gc.h"
#include "src/frontend/save_data.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/stagecommon/object_list.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"
#include "src/land/pathctrl.h"
#include "src/object/stage_lights.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/kernel/stage_session.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg13/iron_bar.h"
#include "src/stg13/board.h"
#include "src/stg13/stg13.h"
#include "src/stg13/truck.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "tests/support/land_scene.h"
#include "tests/support/model_scene.h"
#include "tests/support/sample_scene.h"
#include "tests/support/resource_tree.h"
#include "tests/support/debug_lines.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_module_test.h"
#include "support/game_dir.h"
#include "tests/support/stage_frame.h"
#include "src/kernel/screen_viewport.h"
#include "tools/fixture/mode_files.h"
#include "tools/fixture/sample_stage13.h"
#include "tools/fixture/sample_stage13_board.h"
#include "tools/fixture/sample_stage13_street.h"
#include "tools/fixture/sample_tree.h"

namespace {

using stagetest::CountTasks;

using stagetest::CaptureDebugLine;
using stagetest::DebugLines;

int CountAllTasks() {
    int count = 0;
    for (int level = 0; level < kTaskLevelCount; ++level) {
        Task* first = TaskLevelHeads[level];
        if (first == nullptr) continue;
        Task* t = first;
        do {
            ++count;
            t = t->next;
        } while (t != nullptr && t != first);
    }
    return count;
}

uint32_t FloatWord(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// ---- The module over a data module of the test's making

class Stg13Test : public stagetest::StageModuleTest {
protected:
    void SetUp() override {
        StageModuleTest::SetUp();
        CurrentStage = 13;
        TwoPlayerMode = 0;
        DemoMode = 0;
        StageStepLog().clear();
    }
    void TearDown() override {
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        // The refused load leaves the sequence's black fade in place.
        FadeColour = 0;
        SequenceState = 0;
        StageModuleTest::TearDown();
    }
    void WriteStage(const fixture::Stage13Leave& leave = {}) {
        fixture::PeDataModuleBuilder b;
        ASSERT_TRUE(fixture::WriteSampleStage13(b, tree_.Root() + "/resource/gd_PC", nullptr, leave));
        if (addPaths_) AddPaths(b);
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        tree_.WriteData("stg13D.REL", fixture::ModeDataFile(0x100));
        ASSERT_EQ(LoadDataModule(), 1);
    }
    // Stage 13's path list: a sound route of three points, a route of one
    // point, one whose points lie outside the module's image, and a second
    // sound route of two points.
    static void AddPaths(fixture::PeDataModuleBuilder& b) {
        std::vector<uint8_t> points;
        for (float f : {0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f, 200.0f, 0.0f, 0.0f}) {
            const uint32_t w = FloatWord(f);
            for (int i = 0; i < 4; ++i) points.push_back(uint8_t(w >> (8 * i)));
        }
        const uint32_t pointsAt = b.Add(points);
        auto record = [&](int16_t count, uint32_t length, bool inside) {
            const uint32_t at = b.AddWords({uint32_t(uint16_t(count)) << 16, length, inside ? 0u : 0x7FFF0000u, 0});
            if (inside) b.SetPointer(at + 8, pointsAt);
            return at;
        };
        const uint32_t good3 = record(3, FloatWord(200.0f), true);
        const uint32_t one = record(1, FloatWord(10.0f), true);
        const uint32_t outside = record(3, FloatWord(200.0f), false);
        const uint32_t good2 = record(2, FloatWord(100.0f), true);
        const uint32_t list = b.AddWords({0, 0, 0, 0, 0});
        b.SetPointer(list, good3);
        b.SetPointer(list + 4, one);
        b.SetPointer(list + 8, outside);
        b.SetPointer(list + 12, good2);
        b.Export("korvalePaths0013", list);
    }
    bool addPaths_ = false;
};

// Without the land table or without the land's texture list the mode is
// refused before anything is made (no task, no block), said in the debug
// output, and the sequence goes back to the title as for a missing mode file.
TEST_F(Stg13Test, WithoutTheLandTableOrItsTexturesTheModeIsRefused) {
    struct Case {
        fixture::Stage13Leave leave;
        const char* name;
    } const cases[] = {{{true, false}, "objLandTable0013"}, {{false, true}, "texlist_landtx13"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DebugLines.clear();
        WriteStage(c.leave);
        SetCurrentMode(nullptr);
        FreeAllTasks();
        SweepDeferredFree(1);
        const size_t blocks = GameBlocksHeld();
        const int tasks = CountAllTasks();
        EXPECT_FALSE(LoadModeByName("stg13", 0));
        EXPECT_NE(CurrentMode, &Stg13Mode);
        EXPECT_EQ(CountAllTasks(), tasks);
        EXPECT_EQ(GameBlocksHeld(), blocks);
        EXPECT_TRUE(StageStepLog().empty());
        bool said = false;
        for (const std::string& line : DebugLines) said |= line.find(c.name) != std::string::npos;
        EXPECT_TRUE(said);
        // The session's load refuses it too, and the sequence returns to the title.
        EXPECT_FALSE(LoadStageMode());
        SequenceState = 3;  // load and start
        EXPECT_EQ(GameSequenceStep(), -2);
        EXPECT_EQ(SequenceState, 0);
        EXPECT_EQ(StageModeTask, nullptr);
        EXPECT_TRUE(StageStepLog().empty());
        ReleaseDataModule();
    }
    // With both the same load selects the stage.
    WriteStage();
    EXPECT_TRUE(LoadModeByName("stg13", 0));
    EXPECT_EQ(CurrentMode, &Stg13Mode);
    EXPECT_EQ(std::string(CurrentMode->name, 8), "STG13   ");
    EXPECT_EQ(CurrentMode->kind, ModeKindPlay);
    FreeCurrentMode();
}

// The routes of the stage data: one of a single point and one pointing
// outside the module are left out (said once); the sound ones are taken and
// the stage runs.
TEST_F(Stg13Test, BadRoutesAreLeftOutAndTheStageRuns) {
    addPaths_ = true;
    WriteStage();
    ASSERT_TRUE(LoadModeByName("stg13", 0));
    CurrentMode->init();
    EXPECT_EQ(Stg13PathCount, 2);
    EXPECT_NE(ManagePathTask, nullptr);
    bool said = false;
    for (const std::string& line : DebugLines) said |= line.find("paths: a bad record") != std::string::npos;
    EXPECT_TRUE(said);
    for (int frame = 0; frame < 30; ++frame) {
        ExecAllTaskLevels();
        CurrentMode->exec();
        SweepDeferredFree(0);
    }
    FreeCurrentMode();
    FreeAllTasks();
    SweepDeferredFree(1);
}

// The object list keeps its 102 rows in order, so set files' row numbers keep
// their meaning: the common objects the program has and the stage's own rows
// (from 59) are live, the two shared placeholders only keep to their range,
// with the ranges the stage gives.
TEST_F(Stg13Test, TheObjectListKeepsItsRows) {
    const ObjectList* list = Stg13ObjectList();
    ASSERT_EQ(list->count, 102u);
    struct Row {
        int index;
        const char* name;
        bool live;
        uint16_t flags;
        float rangeSquared;
    } const rows[] = {
        {0, "RING", true, 0x0011, 360000.0f},
        {10, "ITEMBOX", true, 0x0031, 360000.0f},
        {14, "GOALRING", true, 0x0001, 360000.0f},
        {25, "MSGER", true, 0x0001, 360000.0f},
        {58, "LIGHT SW", false, 0, 0.0f},
        {59, "BOARDCOL", true, 0, 0.0f},
        {60, "CARMAN", true, 1, 14440000.0f},
        {64, "TRUCK", true, 1, 16000000.0f},
        {69, "TREESHADOWS", false, 0, 0.0f},
        {81, "ADXCHG", true, 2, 0.0f},
        {96, "CARMAN_NEAR", true, 1, 90000.0f},
        {100, "NOINPCOL", true, 1, 1000000.0f},
        {101, "PIC", true, 0, 0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        const ObjectListRow& row = list->rows[r.index];
        EXPECT_STREQ(row.name, r.name);
        EXPECT_EQ(row.level, 2);
        EXPECT_EQ(row.flags, r.flags);
        EXPECT_EQ(row.rangeSquared, r.rangeSquared);
        if (r.live) {
            EXPECT_NE(row.load, &PlaceholderObjectExec);
        } else {
            EXPECT_EQ(row.load, &PlaceholderObjectExec);
        }
    }
    // Every row of the stage's own objects loads its object; only the tree
    // shadows keep to their range.
    for (int i = kStg13FirstOwnRow; i < 102; ++i) {
        const std::string name = list->rows[i].name;
        const bool shared = name == "SWDRNGL" || name == "SWDRNGC" || name == "LINKLINK" || name.rfind("E ", 0) == 0;
        if (shared) continue;
        if (name == "TREESHADOWS") {
            EXPECT_EQ(list->rows[i].load, &PlaceholderObjectExec) << i;
        } else {
            EXPECT_NE(list->rows[i].load, &PlaceholderObjectExec) << i << " " << name;
        }
    }
}

// ---- The stage played from the sample tree

struct DemoRun {
    std::vector<VxVector> path;
    std::vector<int32_t> rings;
    std::vector<uint8_t> actions;
    std::vector<std::string> music;
    std::vector<uint8_t> ended;
    // The truck on each step: its state (-1 while it sleeps or is gone), its
    // place along the road and its contact timer (set while it shoves).
    std::vector<int> truckState;
    std::vector<float> truckX;
    std::vector<int32_t> truckContact;
    std::vector<std::string> initLog;
    bool modeTaskAtLevel2 = false;
    bool hooksClearAfter = false;
    size_t blocksBefore = 0, blocksAfter = 0;
    // Blocks the init made that were still live when the stage was unloaded.
    int initBlocksLiveAfter = 0, initBlocksSeen = 0;
    int placeholderStanding = 0;
};

class Stg13PlayTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        StageStepLog().clear();
    }

    // Plays `steps` logic steps of stage 13 as the session runs them (with the
    // demo's input when `demo`), then ends and unloads the stage, lets ten
    // frames pass and counts the blocks still held.
    DemoRun Play(uint32_t steps, bool demo) {
        DemoRun run;
        CurrentStage = 13;
        DemoMode = demo ? 1 : 0;
        TwoPlayerMode = 0;
        PlayerCharacter[0] = 0;
        PrepareGameSequence();
        run.blocksBefore = GameBlocksHeld();
        const bool loaded = LoadStageMode();
        EXPECT_TRUE(loaded);
        if (!loaded) return run;
        EXPECT_EQ(CurrentMode, &Stg13Mode);
        InitStageMode();
        run.initLog = StageStepLog();
        // What the init made: the set data, the placement manager, the land's
        // tasks, the background, the particle core, the object lights.
        const void* initBlocks[] = {StageFrameNow.setData,        SetObjectTask,       LandManagerTask,    EpTask,
                                    StageFrameNow.backgroundTask, ParticleCoreTaskPtr, ObjLightManagerTask};
        StartStageMode();
        run.modeTaskAtLevel2 = StageModeTask != nullptr && CountTasks(2, "pfo->exec.subprgmanager") == 1 &&
                               std::strcmp(StageModeTask->name, "pfo->exec.subprgmanager") == 0;
        const stagetest::UndrawnFrames undrawn;
        for (uint32_t step = 0; step < steps; ++step) {
            stagetest::StageFrame();
            const ObjectWork* o = PlayerObjectWorks[0];
            if (o == nullptr) break;
            run.path.push_back(o->pos);
            run.rings.push_back(LiveCounters.rings[0]);
            run.actions.push_back(o->action);
            run.music.push_back(CurrentBgmName());
            run.ended.push_back(StageEnded);
            const Task* truck = CurrentTruck;
            const bool awake = truck != nullptr && truck->objectWork != nullptr && TruckWorkOf(truck) != nullptr;
            run.truckState.push_back(awake ? int(truck->objectWork->action) : -1);
            run.truckX.push_back(awake ? truck->objectWork->pos.x : 0.0f);
            run.truckContact.push_back(awake ? TruckContactTimer(truck) : 0);
            if (step == 0) {
                const SetObjectSlot& slot = SetObjectSlots[fixture::kStage13Placeholder];
                run.placeholderStanding = (slot.flags & kSetSlotLoaded) != 0 && slot.task != nullptr &&
                                          slot.task->exec == &PlaceholderObjectExec;
            }
        }
        EndStageSession();
        UnloadStageMode();
        run.hooksClearAfter = true;
        for (StageHook hook : StageHooks) run.hooksClearAfter &= hook == nullptr;
        ResetStageSession();
        // The general task clean-up at the end of a stage, then ten frames.
        FreeAllTasks();
        for (int frame = 0; frame < 10; ++frame) SweepDeferredFree(0);
        for (const void* block : initBlocks) {
            if (block == nullptr) continue;
            ++run.initBlocksSeen;
            if (IsLiveGameBlock(static_cast<const uint8_t*>(block) - 4)) ++run.initBlocksLiveAfter;
        }
        SweepDeferredFree(1);
        run.blocksAfter = GameBlocksHeld();
        DemoMode = 0;
        return run;
    }

    std::unique_ptr<testtree::ResourceTree> tree_;
};

// Loaded by its name through the session, initialised (the frame's 21 steps
// in order), started (the mode's task "pfo->exec.subprgmanager" at level 2),
// 600 frames played headless; ten frames after the unload no block of the
// init is held and the stage hooks are clear.
TEST_F(Stg13PlayTest, SixHundredFramesThenNothingIsLeft) {
    const DemoRun run = Play(600, false);
    std::vector<std::string> want;
    for (int n = 1; n <= 21; ++n) want.push_back("init " + std::to_string(n));
    EXPECT_EQ(run.initLog, want);
    EXPECT_TRUE(run.modeTaskAtLevel2);
    EXPECT_EQ(run.path.size(), 600u);
    // No input: the hero stays at the start on the road.
    ASSERT_FALSE(run.path.empty());
    EXPECT_NEAR(run.path.back().x, 0.0f, 5.0f);
    EXPECT_NEAR(run.path.back().y, 0.0f, 5.0f);
    EXPECT_TRUE(run.placeholderStanding);
    EXPECT_TRUE(run.hooksClearAfter);
    EXPECT_EQ(run.initBlocksSeen, 7);
    EXPECT_EQ(run.initBlocksLiveAfter, 0);
    EXPECT_EQ(run.blocksAfter, 0u);
    EXPECT_EQ(SetObjectTask, nullptr);
    EXPECT_EQ(LandManagerTask, nullptr);
}

// The hero's demo: running along the road (+x) it takes the rings on its line
// one by one where each stands, goes over the crest, passes the music switch,
// rides the board between its triggers and ends the stage once, at the goal
// ring; nothing of the stage is held afterwards. On the way he wakes the truck
// before the crest; it chases him along its route, always behind him and
// never touching him, until it crashes past its route's end while he runs on
// to the goal.
TEST_F(Stg13PlayTest, TheDemoRunsTheRoadIntoTheGoalRing) {
    const DemoRun run = Play(uint32_t(fixture::kStage13DemoFrames), true);
    ASSERT_EQ(run.path.size(), size_t(fixture::kStage13DemoFrames));
    std::vector<std::string> want;
    for (int n = 1; n <= 21; ++n) want.push_back("init " + std::to_string(n));
    EXPECT_EQ(run.initLog, want);

    EXPECT_EQ(run.rings.front(), 0);
    int ringsSeen = 0;
    for (size_t i = 1; i < run.rings.size(); ++i) {
        if (run.rings[i] == run.rings[i - 1]) continue;
        ASSERT_EQ(run.rings[i], run.rings[i - 1] + 1) << i;
        ASSERT_LT(ringsSeen, fixture::kStage13LineRings) << i;
        const fixture::Stage13Placement& ring = fixture::kStage13Placements[ringsSeen];
        SCOPED_TRACE(ringsSeen);
        EXPECT_GT(run.path[i].x, ring.x - 25.0f);
        EXPECT_LT(run.path[i].x, ring.x + 25.0f);
        ++ringsSeen;
    }
    EXPECT_EQ(ringsSeen, fixture::kStage13LineRings);

    // Over the crest: higher than the flat road there.
    float top = 0.0f;
    for (const VxVector& p : run.path)
        if (p.x > fixture::kStage13CrestStart && p.x < fixture::kStage13CrestEnd) top = std::max(top, p.y);
    EXPECT_GT(top, fixture::kStage13CrestHeight * 0.5f);

    int clear = -1, rises = 0;
    for (size_t i = 0; i < run.ended.size(); ++i) {
        if (run.ended[i] != 0 && (i == 0 || run.ended[i - 1] == 0)) {
            ++rises;
            if (clear < 0) clear = int(i);
        }
    }
    EXPECT_EQ(rises, 1);
    ASSERT_GT(clear, 0);
    EXPECT_EQ(run.ended.back(), 1);
    const VxVector reached = run.path[size_t(clear - 1)];
    EXPECT_NEAR(reached.x, fixture::kStage13GoalX, 40.0f);
    EXPECT_EQ(run.rings[size_t(clear)], fixture::kStage13LineRings);

    // On the way: the music switch gives the second theme once he is past it;
    // he rides the board only between its triggers and for most of that
    // stretch.
    int rideSteps = 0;
    bool secondTheme = false;
    for (size_t i = 0; i < size_t(clear); ++i) {
        const float x = run.path[i].x;
        const bool riding = run.actions[i] >= kBoardRideActionFirst && run.actions[i] <= kBoardRideActionLast;
        if (riding) {
            ++rideSteps;
            EXPECT_GT(x, fixture::kStage13BoardStartX - fixture::kStage13BoardTriggerRadius) << i;
            EXPECT_LT(x, fixture::kStage13BoardStopX + fixture::kStage13BoardTriggerRadius) << i;
        }
        if (run.music[i] == fixture::kStage13ThemeTwo) {
            EXPECT_GT(x, fixture::kStage13SwitchX - fixture::kStage13SwitchRadius) << i;
            secondTheme = true;
        }
    }
    EXPECT_TRUE(secondTheme);

    // The truck: asleep at the start, woken once while the hero is short of
    // the crest, then driving (never backwards, always behind him, never
    // shoving him) until it crashes, short of the goal.
    ASSERT_EQ(run.truckState.size(), run.path.size());
    EXPECT_EQ(run.truckState.front(), -1);
    int woke = -1, crashed = -1, wakes = 0;
    for (size_t i = 0; i < size_t(clear); ++i) {
        SCOPED_TRACE(i);
        const int state = run.truckState[i];
        if (state != -1 && (i == 0 || run.truckState[i - 1] == -1)) {
            ++wakes;
            if (woke < 0) woke = int(i);
        }
        if (state == kTruckCrashed && crashed < 0) crashed = int(i);
        if (state == -1) continue;
        EXPECT_EQ(run.truckContact[i], 0) << "the truck touches the hero";
        if (crashed >= 0) continue;
        EXPECT_LT(run.truckX[i], run.path[i].x) << "the truck is ahead of the hero";
        if (i > size_t(woke)) EXPECT_GE(run.truckX[i], run.truckX[i - 1]) << "the truck drives backwards";
    }
    EXPECT_EQ(wakes, 1);
    ASSERT_GE(woke, 0) << "the truck never wakes";
    EXPECT_LT(run.path[size_t(woke)].x, fixture::kStage13CrestStart);
    ASSERT_GT(crashed, woke) << "the truck never crashes";
    // It chased: from its start behind the hero's start to past the crest.
    EXPECT_LT(run.truckX[size_t(woke)], 0.0f);
    EXPECT_GT(run.truckX[size_t(crashed)], fixture::kStage13CrestEnd);
    // A wreck from then on (or gone once out of range), never driving again.
    for (size_t i = size_t(crashed); i < size_t(clear); ++i)
        EXPECT_TRUE(run.truckState[i] == kTruckCrashed || run.truckState[i] == -1) << i;
    EXPECT_LT(run.path[size_t(crashed)].x, fixture::kStage13GoalX);

    // The stretch at the run's slowest pace (the pace before the board).
    EXPECT_GT(rideSteps, int((fixture::kStage13BoardStopX - fixture::kStage13BoardStartX) / 8.0f)) << rideSteps;
    EXPECT_TRUE(run.hooksClearAfter);
    EXPECT_EQ(run.initBlocksLiveAfter, 0);
    EXPECT_EQ(run.blocksAfter, 0u);
}

// The probe camera: above the road behind the start, looking along it (+x).
constexpr float kEyeX = -250.0f, kEyeY = 80.0f;

// The picture row of a point at x and height y, and the column of one at x
// beside the middle line by `side` (z; one side or the other of the middle,
// the road being the same on both).
int RowOf(float x, float y) {
    const double pi = 3.14159265358979;
    const double fovY = 2.0 * std::atan(std::tan(30.0 * pi / 180.0) * 480.0 / 640.0);
    const double ys = 1.0 / std::tan(fovY / 2.0);
    return int(std::floor((1.0 + (kEyeY - y) / (x - kEyeX) * ys) * 240.0));
}
int ColumnBeside(float x, float side) {
    const double xs = 1.0 / std::tan(30.0 * 3.14159265358979 / 180.0);
    return int(std::floor((1.0 + side / (x - kEyeX) * xs) * 320.0));
}

struct Stg13Rgb {
    int r, g, b;
};
Stg13Rgb Channels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

// An off-screen picture along the road: near the camera the road is its own
// grey, far down the road the stage's violet fog tints it, and the first
// ring shows gold where it stands.
TEST_F(Stg13PlayTest, ThePictureShowsTheRoadInTheFogAndItsRings) {
    ObjectWork player{};
    InitPlayerCommon();
    PlayerObjectWorks[0] = &player;  // at the origin, where stage 13 starts
    CurrentStage = 13;
    ASSERT_TRUE(LoadModeByName("stg13", 0));
    ASSERT_EQ(CurrentMode, &Stg13Mode);
    CurrentMode->init();
    const VxView view{kEyeX, kEyeY, 0.0f, 1.0f, 0.0f, 0.0f, 0, 10922};
    vxSetFieldOfView(10922);
    vxSetProjection(4.0f / 3.0f, 1.0f, 10000.0f);
    vxSetView(&view);
    LandViewCameras[0] = {{kEyeX, kEyeY, 0.0f}, {0, 0, 0}};
    for (int frame = 0; frame < 5; ++frame) {
        ClearFrame();
        ExecAllTaskLevels();
        CurrentMode->exec();
        DisplayAllTasks();
        SweepDeferredFree(0);
    }
    const std::vector<uint8_t> picture = Frame();
    PlayerObjectWorks[0] = nullptr;

    // Near: the road's grey, hardly tinted.
    const Stg13Rgb nearRoad = Channels(Pixel(picture, 320, RowOf(-50.0f, 0.0f)));
    EXPECT_NEAR(nearRoad.g, fixture::kStage13RoadColour[1], 30) << nearRoad.r << " " << nearRoad.g << " " << nearRoad.b;
    EXPECT_LT(std::abs(nearRoad.r - nearRoad.g), 30);
    EXPECT_LT(std::abs(nearRoad.b - nearRoad.g), 30);
    // Far: the fog's violet over the grey (red and blue well above green).
    // Beside the middle line, clear of the rings and the goal ring on it.
    const Stg13Rgb farRoad = Channels(Pixel(picture, ColumnBeside(1900.0f, 100.0f), RowOf(1900.0f, 0.0f)));
    EXPECT_GT(farRoad.r, farRoad.g + 50) << farRoad.r << " " << farRoad.g << " " << farRoad.b;
    EXPECT_GT(farRoad.b, farRoad.g + 50) << farRoad.r << " " << farRoad.g << " " << farRoad.b;
    // More tinted further away.
    const Stg13Rgb midRoad =
        Channels(Pixel(picture, ColumnBeside(550.0f, 100.0f), RowOf(550.0f, fixture::Stage13RoadHeight(550.0f))));
    EXPECT_GT(farRoad.r - farRoad.g, midRoad.r - midRoad.g);

    // The first ring (on the middle line at height 10): gold pixels about its
    // place; none about the bare road in front of it.
    auto goldAround = [&](int cx, int cy, int half) {
        int gold = 0;
        for (int y = cy - half; y <= cy + half; ++y)
            for (int x = cx - half; x <= cx + half; ++x) {
                if (x < 0 || x >= 640 || y < 0 || y >= 480) continue;
                const Stg13Rgb c = Channels(Pixel(picture, x, y));
                if (c.r > c.b + 0x40 && c.g > c.b + 0x40) ++gold;
            }
        return gold;
    };
    const fixture::Stage13Placement& ring = fixture::kStage13Placements[0];
    const int ringRow = RowOf(ring.x, ring.y);
    EXPECT_GT(goldAround(320, ringRow, 12), 3);
    ASSERT_LT(RowOf(30.0f, 0.0f) + 6, 480);
    EXPECT_EQ(goldAround(320, RowOf(30.0f, 0.0f), 6), 0);
    FreeCurrentMode();
}

// ---- The demo through the front end

// The front end's "demo:stg13" script over the sample tree, as a user starting
// the program with it would see: stage 13 is built by the frame (its step log),
// the hero's demo counts the rings of its line, the stage is cleared once at
// the goal ring, and once the demo has gone back to the title no block the
// stage built is held.
TEST(Stg13FrontEndTest, TheDemoScriptPlaysTheStageToItsGoal) {
    EnterSampleGameDir();
    InstallAllocatorTable();
    if (CurrentModeRow != nullptr) FreeCurrentMode();
    FreeAllTasks();
    SweepDeferredFree(1);
    ASSERT_EQ(LoadDataModule(), 1);
    StageStepLog().clear();
    ASSERT_TRUE(stagetest::EnterFrontEndWithScript("demo:stg13:1"));

    bool played = false, left = false;
    int rises = 0, ringsAtClear = -1;
    int32_t lastRings = 0;
    uint8_t lastEnded = 0;
    float clearX = 0.0f, lastX = 0.0f;
    const void* setData = nullptr;
    std::vector<std::string> initLog;
    for (int frame = 0; frame < 3000 && !left; ++frame) {
        stagetest::MainFrame();
        const bool inPlay = GameMainState == MainStatePlay && CurrentMode == &Stg13Mode && StageFrameNow.built;
        if (inPlay && !played) {
            played = true;
            EXPECT_EQ(DemoMode, 1);
            initLog = StageStepLog();
            setData = StageFrameNow.setData;
        }
        if (played && !inPlay) left = true;
        if (!inPlay) continue;
        const ObjectWork* hero = PlayerObjectWorks[0];
        // Where the hero stood the step before the clear (the clear's result
        // pose places him anew).
        if (StageEnded != 0 && lastEnded == 0) {
            ++rises;
            ringsAtClear = LiveCounters.rings[0];
            clearX = lastX;
        }
        if (hero != nullptr) lastX = hero->pos.x;
        lastEnded = StageEnded;
        lastRings = LiveCounters.rings[0];
    }
    ASSERT_TRUE(played);
    ASSERT_TRUE(left);
    std::vector<std::string> want;
    for (int n = 1; n <= 21; ++n) want.push_back("init " + std::to_string(n));
    ASSERT_GE(initLog.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(initLog.end() - 21, initLog.end()), want);
    EXPECT_EQ(rises, 1);
    EXPECT_EQ(ringsAtClear, fixture::kStage13LineRings);
    EXPECT_NEAR(clearX, fixture::kStage13GoalX, 60.0f);
    EXPECT_GE(lastRings, fixture::kStage13LineRings);
    // Ten frames after the stage went: the frame's free ran and its set data
    // is gone.
    for (int frame = 0; frame < 10; ++frame) stagetest::MainFrame();
    EXPECT_FALSE(StageFrameNow.built);
    const std::vector<std::string>& log = StageStepLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "free 11"), log.end());
    ASSERT_NE(setData, nullptr);
    EXPECT_FALSE(IsLiveGameBlock(static_cast<const uint8_t*>(setData) - 4));

    if (CurrentModeRow != nullptr) FreeCurrentMode();
    FreeAllTasks();
    FreePlayerCommon();
    ClearFrontEndScript();
    ReleaseDataModule();
    SweepDeferredFree(1);
    DemoMode = 0;
}

}  // namespace
