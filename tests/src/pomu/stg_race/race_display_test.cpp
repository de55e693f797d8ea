// The race's managers and on-screen display: the stamina drain and the
// cheering (its boost, cooldown and refusals), the start sign's timing, the
// signs' and plates' lifetimes, the map points, and then the display drawn
// off-screen over the fixture builder's race atlas (every sprite frame in a
// colour of its own): the signs, the position, the stamina gauge and cheer
// icon, the time with the best line, the map and its markers, and the prize
// toy that is outside its model table.
#include "src/pomu/stg_race/race_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/player/player_input.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/garden_input.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_pomu.h"
#include "src/pomu/stg_race/race_record.h"
#include "tests/support/level_tasks.h"
#include "tests/support/low_object.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tests/support/resource_tree.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/sample_race_display.h"

namespace {

using pomutest::Creature;

// The race master's stand-in: a task whose user word is the race state.
struct RaceDispMaster {
    Task task{};
    ObjectWork work{};
    int32_t state = kRaceStateRunning;
    RaceDispMaster() {
        task.objectWork = &work;
        task.userWork = reinterpret_cast<TaskUserWork*>(&state);
    }
};

class RaceDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        FreeAllTasks();
        std::memset(RacerTable, 0, sizeof RacerTable);
        for (int s = 0; s < kRaceSlots; ++s) {
            racers_[s] = std::make_unique<Creature>();
            RacerTable[s] = RacerEntry{s + 1, 0, s + 1, 0, &racers_[s]->task};
        }
        RaceMasterTask = &master_.task;
        RaceMode = kRaceModeBeginner;
        RaceLastCheerSlot = -1;
        ControlRecords[0].pressed = 0;
        AL_JoyInput = AL_JoyInputRecord{};
    }
    void TearDown() override {
        FreeAllTasks();
        ControlRecords[0].pressed = 0;
        AL_JoyInput = AL_JoyInputRecord{};
        RaceMasterTask = nullptr;
        std::memset(RacerTable, 0, sizeof RacerTable);
        RaceMode = kRaceModeBeginner;
        hooks_.Restore();
    }
    PomuWork& Racer(int s) { return racers_[s]->work; }
    void SetStamina(int s, int32_t stamina, int32_t target) {
        Racer(s).stamina = stamina;
        Racer(s).staminaTarget = target;
    }

    sampletest::ObjectKernelHooks hooks_;
    RaceDispMaster master_;
    std::unique_ptr<Creature> racers_[kRaceSlots];
};

TEST_F(RaceDisplayTest, TheStaminaDrainsTowardItsTargetAndNotBelowIt) {
    struct Case {
        int32_t stamina, target;
        int32_t after, targetAfter;
    };
    // d = (stamina - target) / 1000 + 18 (integer division), stamina - d but
    // not below the target; a target above the stamina is first brought down.
    const Case cases[] = {
        {10000, 6000, 9978, 6000},  // d = 4 + 18
        {10000, 0, 9972, 0},        // d = 10 + 18
        {1500, 0, 1481, 0},         // d = 1 + 18
        {10000, 9990, 9990, 9990},  // d = 18, held at the target
        {10000, 10000, 10000, 10000},
        {20000, 22000, 20000, 20000},  // the target follows the stamina down
        {18, 0, 0, 0},                 // d = 18 reaches the stamina: exhausted
        {5, 0, 0, 0},
        {19, 0, 1, 0},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stamina << " toward " << c.target);
        SetStamina(0, c.stamina, c.target);
        int32_t cooldown = 0;
        ALR_StaminaStep(0, &cooldown);
        EXPECT_EQ(Racer(0).stamina, c.after);
        EXPECT_EQ(Racer(0).staminaTarget, c.targetAfter);
    }
}

TEST_F(RaceDisplayTest, ACheerLowersTheTargetCoolsDownAndIsRefusedAfterTheGoal) {
    struct Case {
        const char* what;
        int32_t state;
        int32_t stamina, target;
        PomuBehaviorFn behaviour;
        int32_t cooldown;
        int32_t targetAfter;  // after the cheer, before the drain
        bool taken;           // the slot was remembered and the racer marked cheered
        int32_t cooldownAfter;
    };
    const Case cases[] = {
        {"running", kRaceStateRunning, 30000, 30000, ALR_BhvRun, 0, 28000, true, 20},
        {"target below 2,000", kRaceStateRunning, 30000, 1500, ALR_BhvRun, 0, 0, true, 20},
        {"target exactly 2,000", kRaceStateRunning, 30000, 2000, ALR_BhvRun, 0, 0, true, 20},
        {"cooling down", kRaceStateRunning, 30000, 30000, ALR_BhvRun, 5, 30000, false, 4},
        {"goal run", kRaceStateRunning, 30000, 30000, ALR_BhvGoalRun, 0, 30000, false, 0},
        {"goal stop", kRaceStateRunning, 30000, 30000, ALR_BhvGoalStop, 0, 30000, false, 0},
        {"podium", kRaceStateRunning, 30000, 30000, ALR_BhvPodiumWin, 0, 30000, false, 0},
        {"countdown", kRaceStateCountdown, 30000, 30000, ALR_BhvRun, 0, 30000, false, 0},
        // Exhausted: the voice and the mark, but no boost and no cooldown.
        {"stamina 0", kRaceStateRunning, 0, 0, ALR_BhvRun, 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        master_.state = c.state;
        RaceLastCheerSlot = -1;
        Racer(0).flags = 0;
        AL_SetBehavior(&racers_[0]->task, c.behaviour, 0);
        SetStamina(0, c.stamina, c.target);
        ControlRecords[0].pressed = 0x4;
        int32_t cooldown = c.cooldown;
        ALR_StaminaStep(0, &cooldown);
        EXPECT_EQ(cooldown, c.cooldownAfter);
        EXPECT_EQ(RaceLastCheerSlot, c.taken ? 0 : -1);
        // The drain then runs toward the (lowered) target, not below it.
        const int32_t d = (c.stamina - c.targetAfter) / 1000 + 18;
        EXPECT_EQ(Racer(0).staminaTarget, c.targetAfter);
        EXPECT_EQ(Racer(0).stamina, c.stamina == 0 ? 0 : std::max(c.stamina - d, c.targetAfter));
        // A boost in progress keeps the cheered mark (reset when it ends).
        if (c.taken && c.stamina != 0) {
            EXPECT_NE(Racer(0).flags & kRacerFlagCheered, 0u);
        }
    }
}

TEST_F(RaceDisplayTest, WithoutThePressNothingIsCheered) {
    SetStamina(0, 30000, 30000);
    int32_t cooldown = 0;
    ALR_StaminaStep(0, &cooldown);
    EXPECT_EQ(Racer(0).staminaTarget, 30000);
    EXPECT_EQ(RaceLastCheerSlot, -1);
    EXPECT_EQ(cooldown, 0);
}

TEST_F(RaceDisplayTest, InAMultiPlayerRaceSlotsTwoAndThreeCheerWithTheFirstTwoControllers) {
    RaceMode = kRaceModeMulti;
    struct Case {
        uint32_t pressed1, pressed2;
        int slot;
        bool taken;
    };
    const Case cases[] = {{0x4, 0, 2, true},
                          {0, 0x4, 2, false},
                          {0, 0x4, 3, true},
                          {0x4, 0, 3, false},
                          // Player 0's own pad does not cheer in a multi-player race.
                          {0, 0, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " pads " << c.pressed1 << "," << c.pressed2);
        RaceLastCheerSlot = -1;
        ControlRecords[0].pressed = 0x4;
        AL_JoyInput.pressed1 = c.pressed1;
        AL_JoyInput.pressed2 = c.pressed2;
        SetStamina(c.slot, 30000, 30000);
        int32_t cooldown = 0;
        ALR_StaminaStep(c.slot, &cooldown);
        EXPECT_EQ(RaceLastCheerSlot, c.taken ? c.slot : -1);
        EXPECT_EQ(Racer(c.slot).staminaTarget, c.taken ? 28000 : 30000);
    }
}

TEST_F(RaceDisplayTest, TheBoostEndsWhenTheStaminaReachesItsTarget) {
    // 30,000 toward 28,000: d = 2 + 18 = 20 a frame while the gap is 2,000 or
    // more, then 19 (1,000 to 1,999), then 18; the mark goes on the frame the
    // two meet.
    master_.state = kRaceStateRunning;
    ControlRecords[0].pressed = 0x4;
    SetStamina(0, 30000, 30000);
    int32_t cooldown = 0;
    ALR_StaminaStep(0, &cooldown);
    ControlRecords[0].pressed = 0;
    // The gap left after the cheer's own frame: 2,000 - 20.
    int32_t gap = 1980, frames = 0;
    while (gap > 0) {
        gap -= std::min(gap, gap / 1000 + 18);
        ++frames;
    }
    for (int n = 0; n < frames - 1; ++n) {
        ALR_StaminaStep(0, &cooldown);
        ASSERT_NE(Racer(0).flags & kRacerFlagCheered, 0u) << n;
    }
    ALR_StaminaStep(0, &cooldown);
    EXPECT_EQ(Racer(0).stamina, 28000);
    EXPECT_EQ(Racer(0).flags & kRacerFlagCheered, 0u);
}

TEST_F(RaceDisplayTest, TheStartSignStartsTheRaceOneBeatAfterItAppears) {
    struct Case {
        int8_t mode;
        int32_t beat;   // given by the opening (0: the mode's)
        int32_t frame;  // the exec on which the state becomes 3
    };
    // The first exec takes the beat; the beat's frames later the race starts.
    const Case cases[] = {{kRaceModeBeginner, 62, 63}, {kRaceModeMulti, 65, 66}, {kRaceModeDark, 0, 61}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " beat " << c.beat);
        FreeAllTasks();
        RaceMode = c.mode;
        master_.state = kRaceStateCountdown;
        Task* sign = ALR_CreateStartManager(c.beat);
        ASSERT_NE(sign, nullptr);
        int32_t startedAt = -1;
        for (int n = 1; n <= 200 && startedAt < 0; ++n) {
            sign->exec(sign);
            if (master_.state == kRaceStateRunning) startedAt = n;
        }
        EXPECT_EQ(startedAt, c.frame);
        // The racers were started: each runs.
        EXPECT_EQ(AL_CurrentBehavior(&racers_[0]->task), ALR_BhvRun);
    }
}

TEST_F(RaceDisplayTest, TheMapPointIsTheWorldPointScaledOntoTheMap) {
    struct Case {
        float x, z, mx, my;
    };
    // ((x + 260) x 0.112 + 5, (z + 660) x 0.112 + 8).
    const Case cases[] = {{-260.0f, -660.0f, 5.0f, 8.0f},
                          {0.0f, 0.0f, 34.12f, 81.92f},
                          {285.0f, -209.0f, 66.04f, 58.512f},
                          {740.0f, 340.0f, 117.0f, 120.0f}};
    for (const Case& c : cases) {
        float p[2];
        ALR_MapPoint(c.x, c.z, p);
        EXPECT_NEAR(p[0], c.mx, 1e-3f) << c.x;
        EXPECT_NEAR(p[1], c.my, 1e-3f) << c.z;
    }
}

TEST_F(RaceDisplayTest, AStaminaManagerNeedsARacerInItsSlot) {
    RacerTable[3].task = nullptr;
    EXPECT_EQ(ALR_CreateStaminaManagerFor(3), nullptr);
    EXPECT_EQ(ALR_CreateStaminaManagerFor(8), nullptr);
    EXPECT_NE(ALR_CreateStaminaManagerFor(2), nullptr);
    EXPECT_EQ(stagetest::CountTasks(2, "ALR_ADV_StaminaManagerExecutor"), 1);
}

TEST_F(RaceDisplayTest, AnIntroductionPlateLivesItsFramesAndLeavesWhenTheRacerStopsRacing) {
    // The spring in, 150 frames of showing (or fewer once the racer no longer
    // races), then a fade of alpha 8 a frame from 255 (32 frames).
    struct Case {
        bool racing;
        int aliveAt, goneBy;
    };
    for (const Case& c : {Case{true, 150, 400}, Case{false, 0, 149}}) {
        SCOPED_TRACE(c.racing);
        Task* racer = &racers_[0]->task;
        Racer(0).flags = c.racing ? kPomuFlagCourseSteer : 0u;
        ASSERT_NE(ALR_CreateIntroPlate(racer), nullptr);
        int gone = -1;
        for (int n = 1; n <= 600 && gone < 0; ++n) {
            ExecChildTasks(racer);
            if (racer->child == nullptr) gone = n;
        }
        EXPECT_GT(gone, c.aliveAt);
        EXPECT_LE(gone, c.goneBy);
        while (racer->child != nullptr) FreeTask(racer->child);
    }
    EXPECT_EQ(ALR_CreateIntroPlate(nullptr), nullptr);
}

TEST_F(RaceDisplayTest, TheSignsLiveTheirFramesAndFreeThemselves) {
    struct Case {
        const char* name;
        Task* (*create)();
        int shown;  // frames before the fade (wait and show)
    };
    // The fade takes alpha 1 below 0 in 11 frames at 0.1 a frame; the freeing
    // exec follows.
    const Case cases[] = {{"ALR_ADV_GoalManagerExecutor", ALR_CreateGoalManager, 180},
                          {"ALR_ADV_CongraManagerExecutor", ALR_CreateCongratulations, 571 + 360},
                          {"ALR_ADV_TryAgainManagerExecutor", ALR_CreateTryAgain, 571 + 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeAllTasks();
        ASSERT_NE(c.create(), nullptr);
        int gone = -1;
        for (int n = 1; n <= 2000 && gone < 0; ++n) {
            ExecTaskLevel(2);
            if (stagetest::CountTasks(2, c.name) == 0) gone = n;
        }
        EXPECT_GE(gone, c.shown + 10);
        EXPECT_LE(gone, c.shown + 13);
    }
}

// ---- Drawn ----

// Static: the texture records are referred to through 32-bit references.
VxTexTableEntry gRaceDispTextureTable[kVxTextureTableSize];
VxTexInfo gRaceDispTexturePool[kVxTextureTableSize];

class RaceDisplayDraw : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        hooks_.Install();
        FreeAllTasks();
        SweepDeferredFree(1);
        vxInitTextureTable(gRaceDispTextureTable);
        vxInitTextureInfoPool(gRaceDispTexturePool);
        vxLoadedTextureCount = 0;
        tree_ = std::make_unique<testtree::ResourceTree>();
        tree_->WriteData("prs/AL_RACE_ADV_TEX.pak", fixture::SampleRaceAdvPack());
        tree_->WriteData("prs/map_all.pak", fixture::SampleRaceMapFramePack());
        tree_->WriteData(std::string("prs/") + fixture::SampleRaceMapName(0) + ".pak", fixture::SampleRaceMapPack(0));
        for (int e = 0; e < 2; ++e) {
            const std::string text = "AL_RACE_ADV_TEX_" + std::to_string(e);
            nameText_[e].assign(text.begin(), text.end());
            nameText_[e].push_back('\0');
            (*names_)[e] = VxTexName{};
            (*names_)[e].name = nameText_[e].data();
            (*names_)[e].globalIndex = -1;
        }
        *list_ = VxTexlist{names_->data(), 2};
        AL_LoadTexlist(1, "AL_RACE_ADV_TEX", list_.get());
        ASSERT_NE(ALR_AdvTexlist(), nullptr);
        std::memset(RacerTable, 0, sizeof RacerTable);
        for (int s = 0; s < kRaceSlots; ++s) {
            racers_[s] = std::make_unique<Creature>();
            RacerTable[s] = RacerEntry{s + 1, 0, s + 1, 0, &racers_[s]->task};
        }
        RaceMasterTask = &master_.task;
        RaceMode = kRaceModeBeginner;
        RaceGroup = 0;
        RaceCourseIndex = 0;
        std::memset(&AL_RaceRecord, 0, sizeof AL_RaceRecord);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ALR_ReleaseMapTextures();
        AL_ReleaseTexlists(1);
        vxReleaseAllTextures();
        tree_.reset();
        RaceMasterTask = nullptr;
        std::memset(RacerTable, 0, sizeof RacerTable);
        std::memset(&AL_RaceRecord, 0, sizeof AL_RaceRecord);
        RaceMode = kRaceModeBeginner;
        hooks_.Restore();
        ScreenScene::TearDown();
    }
    // The level-2 tasks and their children drawn in the pass after the main
    // one, as the frame draws them, over a cleared frame.
    std::vector<uint8_t> Draw() {
        ClearFrame(0xFF000000u);
        SortAndDisplayTasks(TaskLevelHeads[2]);
        return Frame();
    }
    void ExecAll() { ExecTaskLevel(2); }
    uint32_t At(const std::vector<uint8_t>& f, int x, int y) const { return Pixel(f, x, y) | 0xFF000000u; }
    bool Shows(const std::vector<uint8_t>& f, int x, int y, uint32_t want) const {
        return screentest::NearColor(At(f, x, y), want, 6);
    }
    bool Black(const std::vector<uint8_t>& f, int x, int y) const { return (Pixel(f, x, y) & 0x00FFFFFFu) == 0; }
    static uint32_t Frame(int n) { return fixture::SampleRaceAdvColour(n); }
    using ScreenScene::Frame;
    // A camera at the origin looking down -z, as the game's current camera.
    static void PlaceCamera() {
        const VxView view{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0, 10922};
        CameraCurrent = 0;
        CameraBlocks[0].view = view;
        vxSetFieldOfView(10922);
        vxSetProjection(4.0f / 3.0f, 1.0f, 10000.0f);
        vxSetView(&view);
    }
    PomuWork& Racer(int s) { return racers_[s]->work; }

    sampletest::ObjectKernelHooks hooks_;
    std::unique_ptr<testtree::ResourceTree> tree_;
    // What the texture list's references point to lies below 4 GiB.
    lowtest::LowObject<std::array<VxTexName, 2>> names_;
    lowtest::LowVector<char> nameText_[2];
    lowtest::LowObject<VxTexlist> list_;
    RaceDispMaster master_;
    std::unique_ptr<Creature> racers_[kRaceSlots];
};

TEST_F(RaceDisplayDraw, TheSignsShowTheirFramesAroundTheirPoints) {
    struct Probe {
        int x, y, frame;  // frame -1: nothing
    };
    struct Case {
        const char* what;
        Task* (*create)();
        int execs;
        std::vector<Probe> probes;
    };
    // Start: frames 12 | 13 at (320, 220), after one beat 9 | 10; goal frame
    // 11 at (320, 220); congratulations 14 | 15 at (320, 200); try again 16
    // at (320, 220), 0.8 high (64 x 0.8 = 51: y 194 to 245).
    const auto start = [] { return ALR_CreateStartManager(62); };
    const Case cases[] = {
        {"first start sign", +start, 30, {{250, 220, 12}, {390, 220, 13}}},
        {"second start sign", +start, 63 + 30, {{250, 220, 9}, {390, 220, 10}}},
        {"goal", ALR_CreateGoalManager, 30, {{250, 220, 11}, {390, 240, 11}}},
        {"congratulations", ALR_CreateCongratulations, 571 + 30, {{250, 200, 14}, {390, 200, 15}}},
        {"congratulations waiting", ALR_CreateCongratulations, 500, {{250, 200, -1}, {390, 200, -1}}},
        {"try again", ALR_CreateTryAgain, 571 + 30, {{250, 220, 16}, {390, 198, 16}, {390, 190, -1}}},
    };
    master_.state = kRaceStateCountdown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        Task* sign = c.create();
        ASSERT_NE(sign, nullptr);
        for (int n = 0; n < c.execs; ++n) sign->exec(sign);
        const std::vector<uint8_t> f = Draw();
        for (const Probe& p : c.probes) {
            if (p.frame < 0) {
                EXPECT_TRUE(Black(f, p.x, p.y)) << p.x << "," << p.y;
            } else {
                EXPECT_TRUE(Shows(f, p.x, p.y, Frame(p.frame)))
                    << p.x << "," << p.y << " " << std::hex << At(f, p.x, p.y);
            }
        }
    }
}

constexpr uint32_t kRaceDispOrange = 0xFFFF9F00u, kRaceDispYellow = 0xFFFFFF00u, kRaceDispGreen = 0xFF00FF00u,
                   kRaceDispRed = 0xFFFF0000u;

TEST_F(RaceDisplayDraw, ThePositionShowsOnlyWhileTheRaceRuns) {
    ASSERT_NE(ALR_CreateRankManager(), nullptr);
    RacerTable[0].shownPosition = 3;
    struct Case {
        int32_t state;
        bool shown;
    };
    for (const Case& c : {Case{kRaceStateOpening, false}, Case{kRaceStateCountdown, false},
                          Case{kRaceStateRunning, true}, Case{kRaceStateGoal, false}}) {
        SCOPED_TRACE(c.state);
        master_.state = c.state;
        const std::vector<uint8_t> f = Draw();
        // Frame p - 1 (24 x 32) from (270, 60); the mark (20 x 16) from (294, 67).
        EXPECT_EQ(Shows(f, 272, 62, Frame(2)), c.shown) << std::hex << At(f, 272, 62);
        EXPECT_EQ(Shows(f, 292, 90, Frame(2)), c.shown);
        EXPECT_EQ(Shows(f, 300, 75, Frame(8)), c.shown);
        EXPECT_TRUE(Black(f, 268, 62));
        EXPECT_TRUE(Black(f, 272, 94));
    }
}

TEST_F(RaceDisplayDraw, ThePositionMarkIsLeftOutOnTheChallengeCoursesTenAndEleven) {
    ASSERT_NE(ALR_CreateRankManager(), nullptr);
    RacerTable[0].shownPosition = 1;
    struct Case {
        int8_t mode;
        int8_t course;
        bool mark;
    };
    for (const Case& c :
         {Case{kRaceModeChallenge, 10, false}, Case{kRaceModeChallenge, 11, false}, Case{kRaceModeChallenge, 9, true},
          Case{kRaceModeDark, 3, false}, Case{kRaceModeHero, 3, false}, Case{kRaceModeHero, 2, true},
          Case{kRaceModeBeginner, 3, true}}) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " course " << int(c.course));
        RaceMode = c.mode;
        RaceCourseIndex = c.course;
        const std::vector<uint8_t> f = Draw();
        EXPECT_TRUE(Shows(f, 280, 75, Frame(0)));
        EXPECT_EQ(Shows(f, 300, 75, Frame(8)), c.mark);
    }
}

TEST_F(RaceDisplayDraw, TheGaugeShowsItsBarsByTheStaminaAndTheBoostInRed) {
    ASSERT_NE(ALR_CreateStaminaManager(), nullptr);
    master_.state = kRaceStateRunning;
    struct Probe {
        int x;
        uint32_t colour;  // 0: no bar colour
    };
    struct Case {
        int32_t stamina, target;
        std::vector<Probe> probes;
    };
    // B = (396, 123): bars from x 397 over 160 pixels, y 118 to 129; the
    // cheer icon covers x 387 to 405, so the probes start at 410.
    // g = stamina x 160 / 20,000; b = g / 160.
    const Case cases[] = {
        // g = t = 80: orange to 477.
        {10000, 10000, {{470, kRaceDispOrange}, {410, kRaceDispOrange}, {480, 0}, {560, 0}}},
        // g = 80, t = 40: orange to 437, red from 437 to 477.
        {10000, 5000, {{420, kRaceDispOrange}, {450, kRaceDispRed}, {475, kRaceDispRed}, {480, 0}}},
        // g = 200 (b 1, 40 over), t = 200: full orange, yellow to 437.
        {25000, 25000, {{420, kRaceDispYellow}, {450, kRaceDispOrange}, {550, kRaceDispOrange}}},
        // g = 400 (b 2, 80 over), t = 380 (60): full yellow, green to 477, red 457 to 477.
        {50000, 47500, {{420, kRaceDispGreen}, {460, kRaceDispRed}, {500, kRaceDispYellow}}},
        // g = 200 (40 over), t = 120: t mod 160 above g mod 160: red from 397.
        {25000, 15000, {{410, kRaceDispRed}, {430, kRaceDispRed}, {450, kRaceDispOrange}}},
        // g = 480: no bar.
        {60000, 60000, {{410, 0}, {470, 0}, {550, 0}}},
        // g = 0: nothing, not even red.
        {0, 0, {{410, 0}, {470, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stamina << " target " << c.target);
        Racer(0).stamina = c.stamina;
        Racer(0).staminaTarget = c.target;
        const std::vector<uint8_t> f = Draw();
        for (const Probe& p : c.probes) {
            const uint32_t got = At(f, p.x, 123);
            if (p.colour != 0) {
                EXPECT_TRUE(screentest::NearColor(got, p.colour, 6)) << p.x << " " << std::hex << got;
            } else {
                for (uint32_t bar : {kRaceDispOrange, kRaceDispYellow, kRaceDispGreen, kRaceDispRed})
                    EXPECT_FALSE(screentest::NearColor(got, bar, 30)) << p.x << " " << std::hex << got;
            }
        }
        // The bar's rows 118 to 128, not 130.
        if (c.stamina == 10000 && c.target == 10000) {
            EXPECT_TRUE(Shows(f, 470, 121, kRaceDispOrange));
            EXPECT_TRUE(Shows(f, 470, 128, kRaceDispOrange));
            EXPECT_TRUE(Black(f, 470, 131));
        }
    }
}

TEST_F(RaceDisplayDraw, TheCheerIconIsTintedBlueUntilCheeredAndYellowWhileCheered) {
    ASSERT_NE(ALR_CreateStaminaManager(), nullptr);
    master_.state = kRaceStateRunning;
    Racer(0).stamina = Racer(0).staminaTarget = 10000;
    // The icon's middle part (frame 43) over (396, 120) in (1, 0.2, 0.6, 1),
    // or (1, 1, 1, 0) while the racer is cheered.
    const auto tint = [](uint32_t argb, float r, float g, float b) {
        const auto ch = [argb](int shift, float f) { return uint32_t(float((argb >> shift) & 0xFFu) * f + 0.5f); };
        return 0xFF000000u | ch(16, r) << 16 | ch(8, g) << 8 | ch(0, b);
    };
    for (bool cheered : {false, true}) {
        Racer(0).flags = cheered ? kRacerFlagCheered : 0u;
        const std::vector<uint8_t> f = Draw();
        const uint32_t want = cheered ? tint(Frame(43), 1.0f, 1.0f, 0.0f) : tint(Frame(43), 0.2f, 0.6f, 1.0f);
        EXPECT_TRUE(Shows(f, 396, 120, want)) << cheered << " " << std::hex << At(f, 396, 120);
    }
}

TEST_F(RaceDisplayDraw, TheGaugeShowsOnlyWhileTheRaceRuns) {
    ASSERT_NE(ALR_CreateStaminaManager(), nullptr);
    Racer(0).stamina = Racer(0).staminaTarget = 10000;
    for (int32_t state : {kRaceStateOpening, kRaceStateCountdown, kRaceStateRunning, kRaceStateGoal}) {
        master_.state = state;
        const std::vector<uint8_t> f = Draw();
        EXPECT_EQ(Shows(f, 470, 123, kRaceDispOrange), state == kRaceStateRunning) << state;
    }
}

TEST_F(RaceDisplayDraw, TheBestLineShowsInBeginnerAndJewelRacesWithARecordOnly) {
    struct Case {
        int8_t mode, group;
        bool record;
        bool best;
    };
    const Case cases[] = {{kRaceModeBeginner, 1, true, true},   {kRaceModeJewel, 6, true, true},
                          {kRaceModeBeginner, 1, false, false}, {kRaceModeChallenge, 10, true, false},
                          {kRaceModeDark, 11, true, false},     {kRaceModeMulti, 2, true, false}};
    master_.state = kRaceStateRunning;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " group " << int(c.group) << " record " << c.record);
        FreeAllTasks();
        std::memset(&AL_RaceRecord, 0, sizeof AL_RaceRecord);
        RaceMode = c.mode;
        RaceGroup = c.group;
        ALR_RaceClock() = RaceTime{1, 23, 30};
        if (c.record && c.group < kRaceRecordGroups) AL_RaceRecord.raceBlock.records[c.group] = {1, 0, 52, 15, {}};
        ASSERT_NE(ALR_CreateTimeManager(), nullptr);
        const std::vector<uint8_t> f = Draw();
        // The first line at (396, 48): the label, 01'23"50 (30 frames = 50
        // hundredths).
        EXPECT_TRUE(Shows(f, 400, 52, Frame(18)));
        EXPECT_TRUE(Shows(f, 466, 52, Frame(19 + 0)));
        EXPECT_TRUE(Shows(f, 479, 52, Frame(19 + 1)));
        EXPECT_TRUE(Shows(f, 488, 52, Frame(29)));
        EXPECT_TRUE(Shows(f, 502, 52, Frame(19 + 2)));
        EXPECT_TRUE(Shows(f, 515, 52, Frame(19 + 3)));
        EXPECT_TRUE(Shows(f, 537, 52, Frame(19 + 5)));
        EXPECT_TRUE(Shows(f, 550, 52, Frame(19 + 0)));
        // The best line at (396, 66) in (1, 0.6, 0.6, 0.6): 00'52"25.
        const auto dim = [](uint32_t argb) {
            uint32_t out = 0xFF000000u;
            for (int shift : {16, 8, 0}) out |= uint32_t(float((argb >> shift) & 0xFFu) * 0.6f + 0.5f) << shift;
            return out;
        };
        EXPECT_EQ(Shows(f, 400, 76, dim(Frame(30))), c.best) << std::hex << At(f, 400, 76);
        EXPECT_EQ(Shows(f, 502, 76, dim(Frame(19 + 5))), c.best);
        EXPECT_EQ(Shows(f, 537, 76, dim(Frame(19 + 2))), c.best);
        if (!c.best) {
            EXPECT_TRUE(Black(f, 400, 76));
        }
    }
}

TEST_F(RaceDisplayDraw, TheTimeLinesRiseByTwentySixOnceTheResultsAreShown) {
    ALR_RaceClock() = RaceTime{0, 0, 0};
    ASSERT_NE(ALR_CreateTimeManager(), nullptr);
    for (int32_t state : {kRaceStateRunning, kRaceStateResults, kRaceStatePodiumSetUp, kRaceStatePodium}) {
        master_.state = state;
        const std::vector<uint8_t> f = Draw();
        const int y = state > kRaceStateResults ? 52 + 26 : 52;
        EXPECT_TRUE(Shows(f, 400, y, Frame(18))) << state;
        EXPECT_TRUE(Black(f, 400, state > kRaceStateResults ? 52 : 52 + 26)) << state;
    }
    // Race state 12 frees it.
    master_.state = kRaceStateDone;
    ExecAll();
    ExecAll();
    EXPECT_EQ(stagetest::CountTasks(2, "ALR_ADV_TimeManagerExecutor"), 0);
}

TEST_F(RaceDisplayDraw, TheMapShowsEveryRacerAtItsPointWhileTheRaceCountsDownOrRuns) {
    ALR_LoadMapTextures(0);
    ASSERT_NE(ALR_MapTexlist(), nullptr);
    ASSERT_NE(ALR_CreateMapManager(), nullptr);
    // Slot 0 at (0, 0) maps to (34.12, 81.92), slot 4 at (285, -209) to
    // (66.04, 58.512); the others are off the course (left at the origin of
    // the map but not drawn: no racer).
    for (int s = 0; s < kRaceSlots; ++s)
        if (s != 0 && s != 4) RacerTable[s].task = nullptr;
    Racer(0).object.pos = {0.0f, 0.0f, 0.0f};
    Racer(4).object.pos = {285.0f, 0.0f, -209.0f};
    ExecAll();
    for (int32_t state : {kRaceStateOpening, kRaceStateCountdown, kRaceStateRunning, kRaceStateGoal}) {
        SCOPED_TRACE(state);
        master_.state = state;
        const std::vector<uint8_t> f = Draw();
        const bool shown = state == kRaceStateCountdown || state == kRaceStateRunning;
        // The map origin (20, 30): the own marker (frame 53, 8 x 8 centred)
        // at (54.12, 111.92), slot 4's (frame 65, 6 x 6) at (86.04, 88.512).
        EXPECT_EQ(Shows(f, 54, 111, Frame(53)), shown) << std::hex << At(f, 54, 111);
        EXPECT_EQ(Shows(f, 86, 88, Frame(65)), shown) << std::hex << At(f, 86, 88);
        // The frame's border ("map_all") around the map.
        EXPECT_EQ(Shows(f, 20, 100, fixture::kSampleRaceMapFrameColour), shown) << std::hex << At(f, 20, 100);
        if (!shown) {
            EXPECT_TRUE(Black(f, 54, 111));
        }
    }
}

TEST_F(RaceDisplayDraw, ThePrizeToyOutsideItsModelTableDrawsNothing) {
    master_.state = kRaceStatePodium;
    struct Case {
        int32_t toy, garden;
        bool drawn;
    };
    // Toys 0-15 of each table are models (here missing: the plain shape);
    // 16 and -1 lie outside both.
    for (const Case& c :
         {Case{3, 0, true}, Case{5, 1, true}, Case{16, 0, false}, Case{-1, 1, false}, Case{16, 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.toy << " kind " << c.garden);
        FreeAllTasks();
        Task* toy = ALR_StartToyPresenter(c.toy, c.garden);
        ASSERT_NE(toy, nullptr);
        for (int n = 0; n < 600; ++n) toy->exec(toy);
        ClearFrame(0xFF000000u);
        PlaceCamera();
        toy->sortedDisplay(toy);
        const std::vector<uint8_t> f = Frame();
        int lit = 0;
        for (int y = 0; y < 480; y += 4)
            for (int x = 0; x < 640; x += 4) lit += Black(f, x, y) ? 0 : 1;
        EXPECT_EQ(lit > 0, c.drawn) << lit;
    }
}

}  // namespace
