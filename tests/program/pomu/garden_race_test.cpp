// The garden race over the sample tree, headless and in process: the race
// area entered with the selection switch (beginner group 0, course 0) lines
// eight racers up on their lanes, runs the master through its states to the
// podium and the leave, stops the clock at the player's finish, writes the
// race block, the best time and the course record, stores the garden once and
// asks for the entrance; two runs from the same seed give the same order in
// the same number of frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "port/byte_order.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_race/race_camera.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_record.h"
#include "src/pomu/stg_race/race_display.h"
#include "src/kernel/memory.h"
#include "tests/support/garden_save_file.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"

namespace {

constexpr size_t kRaceTestSlotBase = 2660, kRaceTestSlotSize = 2048;

void RaceTestNoEffect(int32_t) {}

struct RaceRun {
    std::vector<int32_t> states;  // each state once, in the order seen
    int32_t frames = 0;           // frames to the leave
    std::vector<int32_t> order;   // slots by finishing position
    float starts[kRaceSlots][3] = {};
    float lanes[kRaceSlots] = {};
    uint32_t flags[kRaceSlots] = {};
    uint16_t groundModes[kRaceSlots] = {};
    Task* racers[kRaceSlots] = {};
    int32_t racerCount = 0;
    RaceTime clockAtPlayerGoal = {};
    bool clockStoppedAtPlayerGoal = false;
    // Frames after which the current garden held a fresh seal: the stores
    // (checking a seal consumes it, so each store is seen once).
    int32_t stores = 0;
    RaceTime player = {}, winner = {};
    // The camera manager's row 0 took the podium shot.
    bool podiumCamera = false;
    int32_t startSignsAtStart = -1;  // start managers alive on the frame the race started
};

class GardenRaceTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        setenv("KORVALE_GARDEN_AREA", "4", 1);
        setenv("KORVALE_RACE", "0,0,0", 1);
        AL_EffectPlayer = RaceTestNoEffect;
    }
    void TearDown() override {
        FreeObjectTasks();
        PomuMainDestructor();
        FreeAllTasks();
        PlayerObjectWorks[0] = nullptr;
        unsetenv("KORVALE_GARDEN_AREA");
        unsetenv("KORVALE_RACE");
        SampleTreeScene::TearDown();
    }
    // A stored garden with one child of garden 1 at home in slot 0: the
    // player's racer.
    void PrepareGarden() {
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        uint8_t* s = GardenSaveData + kRaceTestSlotBase;
        s[128] = kPomuKindChild;
        s[129] = 1;
        s[132] = 0xFF;
        s[1080] = 1;
        byte_order::WriteLe16(s + 64, 300);  // stamina ability
        byte_order::WriteLe16(s + 60, 900);  // run ability
    }
    RaceRun Run(uint32_t seed) {
        RaceRun run;
        FreeObjectTasks();
        PomuMainDestructor();
        FreeAllTasks();
        // Nothing an earlier scene registered stays in the collision lists.
        CollisionResetAll();
        PrepareGarden();
        crt::srand(seed);
        gardenfile::ResetGardenMode();
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        PomuMainConstructor();
        gardenfile::PlaceGardenRecord(GardenSaveData);
        if (gardenfile::RunGardenModeToPlay() == nullptr) return run;
        if (AL_CurrentArea != kAreaRace) return run;
        // The seal the loaded record came with is consumed here.
        AL_CheckGarden(AL_GetCurrentGarden());
        // The master's loader runs on its first frame.
        for (int frame = 0; frame < 20000; ++frame) {
            for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
            CollisionPass();
            UpdateLandPolygonCache();
            SweepDeferredFree(0);
            if (AL_CheckGarden(AL_GetCurrentGarden()) == 1) ++run.stores;
            if (frame == 0) {
                run.racerCount = RaceRacerCount;
                for (int s = 0; s < kRaceSlots; ++s) {
                    run.racers[s] = RacerTable[s].task;
                    if (const PomuWork* w = PomuWorkOf(RacerTable[s].task); w != nullptr) {
                        run.starts[s][0] = w->object.pos.x;
                        run.starts[s][1] = w->object.pos.y;
                        run.starts[s][2] = w->object.pos.z;
                        run.lanes[s] = w->lane;
                        run.flags[s] = w->flags;
                        run.groundModes[s] = w->groundMode;
                    }
                }
            }
            if (!run.clockStoppedAtPlayerGoal && RacerTable[0].finished != 0 && RacerTable[0].task != nullptr) {
                run.clockStoppedAtPlayerGoal = RaceClockRunning == 0;
                run.clockAtPlayerGoal = ALR_RaceClock();
            }
            if (RaceCameraTask != nullptr &&
                RaceCameraRows[0].function == static_cast<RaceCameraFunction>(ALR_CameraPodium))
                run.podiumCamera = true;
            const int32_t state = ALR_RaceState();
            if (state == kRaceStateRunning && run.startSignsAtStart < 0)
                run.startSignsAtStart = stagetest::CountTasks(2, "ALR_ADV_StartManagerExecutor");
            if (run.states.empty() || run.states.back() != state) run.states.push_back(state);
            if (state == kRaceStateDone) {
                run.frames = frame + 1;
                break;
            }
        }
        for (Task* t : RaceResults) run.order.push_back(ALR_SlotOf(t));
        run.player = RacePlayerTime;
        run.winner = RaceWinnerTime;
        return run;
    }
    ObjectWork player_{};
};

TEST_F(GardenRaceTest, AGeneratedBeginnerRaceRunsFromTheLineToTheEntrance) {
    const RaceRun run = Run(7);
    ASSERT_EQ(AL_CurrentArea, kAreaRace);
    // Eight racers on their lanes: the start line (285, -20, -209) facing half
    // a turn, the narrow lanes' x mirrored and z 5 behind.
    ASSERT_EQ(run.racerCount, 8);
    const float lanes[8] = {-13.0f, -9.5f, -5.5f, -1.8f, 1.8f, 5.5f, 9.5f, 13.1f};
    for (int s = 0; s < kRaceSlots; ++s) {
        ASSERT_NE(run.racers[s], nullptr) << s;
        EXPECT_NEAR(run.starts[s][0], 285.0f - lanes[s], 0.5f) << s;
        EXPECT_NEAR(run.starts[s][2], -214.0f, 0.5f) << s;
        // Racing: flag 0x8000 and ground mode 2, flags 0x20 and 0x20000
        // cleared, the lane 0.89 - 0.11 x slot; kind 0 lets them turn (no 0x4000).
        EXPECT_FLOAT_EQ(run.lanes[s], 0.89f - 0.11f * float(s)) << s;
        EXPECT_EQ(run.flags[s] & 0x8000u, 0x8000u) << s;
        EXPECT_EQ(run.flags[s] & (0x20u | 0x20000u | 0x4000u), 0u) << s;
        EXPECT_EQ(run.groundModes[s], 2) << s;
    }
    // The states in order (10 only with an unlock).
    const std::vector<int32_t> want = {0, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12};
    EXPECT_EQ(run.states, want);
    ASSERT_GT(run.frames, 0) << "the race did not reach its end";
    // The player's finish stopped the clock at the player's time.
    EXPECT_TRUE(run.clockStoppedAtPlayerGoal);
    EXPECT_EQ(ALR_TimeFrames(run.player), ALR_TimeFrames(run.clockAtPlayerGoal));
    EXPECT_GT(ALR_TimeFrames(run.player), 0);
    EXPECT_LE(ALR_TimeFrames(run.winner), ALR_TimeFrames(run.player));
    // Every position taken once.
    std::vector<int32_t> sorted = run.order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(sorted[size_t(i)], i);
    // The block in the stored garden: group 0's record (set, the winner's time)
    // and, for the player's creature, the best time of group 0.
    const GardenRecord* g = AL_GetCurrentGarden();
    const uint8_t* rec = reinterpret_cast<const uint8_t*>(&g->race) + 32;
    EXPECT_EQ(rec[0], 1);
    EXPECT_EQ(rec[1], run.winner.minutes);
    EXPECT_EQ(rec[2], run.winner.seconds);
    EXPECT_EQ(rec[3], run.winner.frames);
    const uint8_t* best = reinterpret_cast<const uint8_t*>(&g->slots[0].data) + 0xE0;
    EXPECT_EQ(best[0], run.player.minutes);
    EXPECT_EQ(best[1], run.player.seconds);
    EXPECT_EQ(best[2], run.player.frames);
    EXPECT_EQ(run.stores, 1);  // sealed by the one store
    // The next area is the entrance.
    EXPECT_EQ(AL_NextArea, kAreaRaceEntrance);
    EXPECT_EQ(PlayInterruptCode, 4);
    EXPECT_TRUE(run.podiumCamera);
    EXPECT_EQ(run.startSignsAtStart, 1);  // the start manager started the race
}

TEST_F(GardenRaceTest, TwoRunsFromTheSameSeedFinishAlike) {
    const RaceRun a = Run(11);
    const RaceRun b = Run(11);
    ASSERT_GT(a.frames, 0);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.order, b.order);
    EXPECT_EQ(ALR_TimeFrames(a.player), ALR_TimeFrames(b.player));
}

}  // namespace
