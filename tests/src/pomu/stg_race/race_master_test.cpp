// The race master: the course table against the rules of its parts, the
// selections that name no course, the start points, the ranks (ties to the
// lower slot, the shown position held 20 frames), the goal and the clock, the
// course progress, the lanes, the opening's beat (introductions and the start
// manager), the empty racer slots, and a selection outside the table sending
// the area back to the entrance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_population.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_record.h"
#include "src/pomu/stg_race/race_results.h"
#include "src/pomu/stg_race/race_camera.h"
#include "src/pomu/stg_race/race_display.h"
#include "tests/support/level_tasks.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;

struct RaceRow {
    int32_t prize, variant, kind, camera, toy;
};

void RaceSelect(int mode, int group, int course) {
    RaceMode = int8_t(mode);
    RaceGroup = int8_t(group);
    RaceCourseIndex = int8_t(course);
}

void RaceExpectRow(const RaceRow& want, const char* what) {
    const RaceCourse* c = ALR_GetCourse();
    ASSERT_NE(c, nullptr) << what;
    EXPECT_EQ(c->prizeIndex, want.prize) << what;
    EXPECT_EQ(c->variant, want.variant) << what;
    EXPECT_EQ(c->kind, want.kind) << what;
    EXPECT_EQ(c->camera, want.camera) << what;
    EXPECT_EQ(c->prizeToy, want.toy) << what;
}

TEST(RaceCourseTableTest, EverySelectionOfTheSixModesGivesItsRow) {
    // Beginner and jewel rows by their rule: (-1, 0, kind, kind, toy on the
    // last course of the group).
    const int beginnerToys[4] = {10, 11, 0, 1};
    for (int g = 0; g < 4; ++g)
        for (int c = 0; c < 3; ++c) {
            RaceSelect(0, g, c);
            RaceExpectRow({-1, 0, g, g, c == 2 ? beginnerToys[g] : -1}, "beginner");
        }
    const int jewelToys[6] = {4, 5, 2, 7, 8, 9};
    for (int g = 4; g <= 9; ++g)
        for (int c = 0; c < 5; ++c) {
            RaceSelect(1, g, c);
            RaceExpectRow({-1, 0, g, g, c == 4 ? jewelToys[g - 4] : -1}, "jewel");
        }
    const RaceRow challenge[12] = {{0, 0, 9, 9, -1}, {1, 0, 9, 9, -1}, {2, 0, 6, 6, -1},  {3, 0, 6, 6, 3},
                                   {5, 0, 8, 8, -1}, {4, 0, 6, 6, -1}, {7, 2, 9, 9, -1},  {6, 2, 9, 9, 2},
                                   {8, 2, 9, 9, -1}, {9, 0, 9, 9, -1}, {10, 0, 9, 9, -1}, {11, 1, 9, 9, 0}};
    for (int c = 0; c < 12; ++c) {
        RaceSelect(2, 10, c);
        RaceExpectRow(challenge[c], "challenge");
    }
    const RaceRow dark[4] = {{0, 2, 6, 6, -1}, {1, 2, 9, 9, 4}, {2, 2, 7, 7, -1}, {3, 2, 9, 9, 6}};
    const RaceRow hero[4] = {{0, 1, 6, 6, -1}, {1, 1, 9, 9, 5}, {2, 1, 5, 5, -1}, {3, 1, 9, 9, 1}};
    for (int c = 0; c < 4; ++c) {
        RaceSelect(3, 11, c);
        RaceExpectRow(dark[c], "dark");
        RaceSelect(4, 12, c);
        RaceExpectRow(hero[c], "hero");
    }
    // The multi-player race runs the first course of its group.
    for (int g = 0; g <= 9; ++g) {
        RaceSelect(5, g, 3);
        RaceExpectRow({-1, 0, g, g, -1}, "multi");
    }
}

TEST(RaceCourseTableTest, TheNamedRowsAndTheSelectionsThatNameNone) {
    struct Case {
        int mode, group, course;
        bool found;
        RaceRow row;
    };
    const Case cases[] = {
        {0, 2, 2, true, {-1, 0, 2, 2, 0}},
        {1, 9, 4, true, {-1, 0, 9, 9, 9}},
        {2, 10, 11, true, {11, 1, 9, 9, 0}},
        {3, 11, 1, true, {1, 2, 9, 9, 4}},
        {4, 12, 2, true, {2, 1, 5, 5, -1}},
        {5, 7, 0, true, {-1, 0, 7, 7, -1}},
        {6, 0, 0, false, {}},
        {4, 12, 4, false, {}},  // past the hero courses
        {-1, 0, 0, false, {}},
        {0, 4, 0, false, {}},  // a jewel group in a beginner race
        {0, 0, 3, false, {}},
        {1, 3, 0, false, {}},
        {1, 4, 5, false, {}},
        {2, 10, 12, false, {}},
        {2, 11, 0, false, {}},
        {3, 11, 4, false, {}},
        {0, 0, -1, false, {}},
        {5, 10, 0, false, {}},
        {5, -1, 0, false, {}},
        {0, 100, 0, false, {}},
    };
    for (const Case& c : cases) {
        RaceSelect(c.mode, c.group, c.course);
        if (c.found) {
            RaceExpectRow(c.row, "named row");
        } else {
            EXPECT_EQ(ALR_GetCourse(), nullptr) << c.mode << " " << c.group << " " << c.course;
        }
    }
    // Mode 5 group 7 is row 27 of the table.
    RaceSelect(5, 7, 0);
    EXPECT_EQ(ALR_GetCourse(), &kRaceCourses[27]);
}

TEST(RaceCourseTableTest, StartPointsTurnTheLaneByTheStartAngle) {
    struct Case {
        int kind, slot;
        float x, y, z;
    };
    // Kind 0 faces 0x8000 (half a turn): the lane (x, 0, 5) becomes (-x, 0, -5).
    // Kind 2 faces 0: the wide lane is added as it stands.
    const Case cases[] = {
        {0, 0, 285.0f + 13.0f, -20.0f, -209.0f - 5.0f},
        {0, 7, 285.0f - 13.1f, -20.0f, -209.0f - 5.0f},
        {2, 7, 465.0f + 26.1f, -35.0f, -690.0f + 5.0f},
        {5, 0, -25.7f, 0.0f, 5.0f},
        {3, 3, 0.0f, 0.0f, 0.0f},  // checked only for its distance below
    };
    for (const Case& c : cases) {
        float p[3];
        ASSERT_TRUE(ALR_StartPoint(c.kind, c.slot, p));
        if (c.kind == 3) {
            // A quarter turn keeps the lane's distance from the start line.
            const float dx = p[0] - 495.0f, dz = p[2] - 210.0f;
            EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), std::sqrt(1.8f * 1.8f + 25.0f), 1e-3f);
            EXPECT_FLOAT_EQ(p[1], 37.0f);
            continue;
        }
        EXPECT_NEAR(p[0], c.x, 1e-3f) << c.kind << " " << c.slot;
        EXPECT_NEAR(p[1], c.y, 1e-3f);
        EXPECT_NEAR(p[2], c.z, 1e-3f);
    }
    float p[3];
    EXPECT_FALSE(ALR_StartPoint(10, 0, p));
    EXPECT_FALSE(ALR_StartPoint(0, 8, p));
}

// ---- Ranks, goal and clock ----
class RaceTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(RacerTable, 0, sizeof RacerTable);
        RaceMasterTask = nullptr;
        RaceFinishCount = 0;
        RaceClockRunning = 1;
        RacePlayerTime = RaceTime{};
        RaceWinnerTime = RaceTime{};
        ALR_RaceClock() = RaceTime{};
        RaceSelect(0, 0, 0);
        for (auto& c : creatures_) c = std::make_unique<Creature>();
    }
    void TearDown() override {
        std::memset(RacerTable, 0, sizeof RacerTable);
        RaceClockRunning = 0;
    }
    // Racers in the slots given (the others empty and finished, as the
    // loader leaves them), at the progress given.
    void Line(const std::vector<int>& slots, const std::vector<float>& progress) {
        for (int s = 0; s < kRaceSlots; ++s) RacerTable[s] = RacerEntry{8, 1, 8, 0, nullptr};
        for (size_t i = 0; i < slots.size(); ++i) {
            const int s = slots[i];
            RacerTable[s] = RacerEntry{8, 0, 8, 0, &creatures_[s]->task};
            creatures_[s]->work.courseProgress = progress[i];
        }
    }
    std::unique_ptr<Creature> creatures_[kRaceSlots];
};

TEST_F(RaceTableTest, RanksByProgressWithTiesToTheLowerSlot) {
    struct Case {
        std::vector<int> slots;
        std::vector<float> progress;
        std::vector<int> finished;  // slots already at the goal, in order
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7}, {1, 1, 1, 1, 1, 1, 1, 1}, {}},
        {{0, 1, 2, 3, 4, 5, 6, 7}, {0.5f, 3.25f, 2.0f, 3.25f, 7.0f, 0.0f, 2.0f, 6.9f}, {}},
        {{0, 2, 5, 7}, {4.0f, 4.0f, 9.0f, 1.0f}, {}},
        {{0, 1, 2, 3, 4, 5, 6, 7}, {2, 8, 3, 8, 1, 5, 5, 0}, {3, 1}},
        {{1, 4, 6}, {10.0f, 10.0f, 10.0f}, {6}},
    };
    for (const Case& c : cases) {
        Line(c.slots, c.progress);
        int order = 0;
        for (int s : c.finished) {
            RacerTable[s].finished = 1;
            RacerTable[s].position = ++order;
        }
        ALR_UpdateRanks();
        // Independently: behind every finisher, every racer ahead on the
        // course and every lower slot level with it.
        const int f = int(c.finished.size());
        for (size_t i = 0; i < c.slots.size(); ++i) {
            const int s = c.slots[i];
            if (RacerTable[s].finished) continue;
            int ahead = 0;
            for (size_t j = 0; j < c.slots.size(); ++j) {
                const int o = c.slots[j];
                if (o == s || RacerTable[o].finished) continue;
                if (c.progress[j] > c.progress[i] || (c.progress[j] == c.progress[i] && o < s)) ++ahead;
            }
            EXPECT_EQ(RacerTable[s].position, f + 1 + ahead) << "slot " << s;
            EXPECT_EQ(RacerTable[s].shownPosition, RacerTable[s].position);
        }
        for (int k = 0; k < f; ++k) EXPECT_EQ(RacerTable[c.finished[size_t(k)]].position, k + 1);
    }
}

TEST_F(RaceTableTest, AShownPositionChangesAtMostOnceIn20Frames) {
    Line({0, 1}, {1.0f, 2.0f});
    std::vector<int> changes;
    int shown = RacerTable[0].shownPosition;
    for (int frame = 0; frame < 100; ++frame) {
        // The two swap places every frame.
        creatures_[0]->work.courseProgress = frame % 2 == 0 ? 1.0f : 3.0f;
        ALR_UpdateRanks();
        if (RacerTable[0].shownPosition != shown) {
            shown = RacerTable[0].shownPosition;
            changes.push_back(frame);
        }
    }
    ASSERT_GE(changes.size(), 3u);
    EXPECT_EQ(changes[0], 0);  // from the start's 8 at once
    for (size_t i = 1; i < changes.size(); ++i) EXPECT_GE(changes[i] - changes[i - 1], 20) << i;
}

TEST_F(RaceTableTest, TheGoalTimesTheWinnerAndThePlayerAndStopsTheClock) {
    struct Case {
        int mode;
        bool clockStopsAtPlayer;
    };
    for (const Case& c : {Case{0, true}, Case{3, true}, Case{5, false}}) {
        SetUp();
        RaceMode = int8_t(c.mode);
        Line({0, 1, 2}, {0, 0, 0});
        ALR_RaceClock() = RaceTime{0, 10, 5};
        ALR_GoalIn(&creatures_[1]->task);
        EXPECT_EQ(RaceWinnerTime.seconds, 10);
        EXPECT_EQ(RaceWinnerTime.frames, 5);
        EXPECT_EQ(RaceClockRunning, 1);
        EXPECT_EQ(RacerTable[1].position, 1);
        ALR_RaceClock() = RaceTime{1, 2, 3};
        ALR_GoalIn(&creatures_[0]->task);
        EXPECT_EQ(RacePlayerTime.minutes, 1);
        EXPECT_EQ(RacePlayerTime.seconds, 2);
        EXPECT_EQ(RacePlayerTime.frames, 3);
        EXPECT_EQ(RaceWinnerTime.seconds, 10);  // the first finisher's stays
        EXPECT_EQ(RacerTable[0].position, 2);
        EXPECT_EQ(RacerTable[0].finished, 1);
        EXPECT_EQ(RaceClockRunning, c.clockStopsAtPlayer ? 0 : 1) << c.mode;
        // With the clock stopped a later goal counts no more.
        ALR_GoalIn(&creatures_[2]->task);
        EXPECT_EQ(RaceFinishCount, c.clockStopsAtPlayer ? 2 : 3);
    }
    // A task of no slot changes nothing.
    SetUp();
    Creature stranger;
    ALR_GoalIn(&stranger.task);
    EXPECT_EQ(RaceFinishCount, 0);
}

TEST(RaceClockTest, CountsFramesSecondsMinutesAndStopsAt99Minutes59Seconds59Frames) {
    struct Case {
        RaceTime from;
        int ticks;
        RaceTime to;
    };
    const Case cases[] = {
        {{0, 0, 0}, 59, {0, 0, 59}},     {{0, 0, 0}, 60, {0, 1, 0}},        {{0, 0, 0}, 3600, {1, 0, 0}},
        {{0, 0, 0}, 3661, {1, 1, 1}},    {{0, 59, 59}, 1, {1, 0, 0}},       {{98, 59, 59}, 1, {99, 0, 0}},
        {{99, 59, 58}, 1, {99, 59, 59}}, {{99, 59, 58}, 500, {99, 59, 59}}, {{99, 58, 59}, 1, {99, 59, 0}},
    };
    for (const Case& c : cases) {
        ALR_RaceClock() = c.from;
        for (int i = 0; i < c.ticks; ++i) ALR_RaceClockTick();
        const RaceTime t = ALR_RaceClock();
        EXPECT_EQ(t.minutes, c.to.minutes);
        EXPECT_EQ(t.seconds, c.to.seconds);
        EXPECT_EQ(t.frames, c.to.frames);
    }
    // The clock is the live record's timer at 592.
    ALR_RaceClock() = RaceTime{7, 8, 9};
    const auto* bytes = reinterpret_cast<const uint8_t*>(&AL_RaceRecord);
    EXPECT_EQ(bytes[592], 7);
    EXPECT_EQ(bytes[593], 8);
    EXPECT_EQ(bytes[594], 9);
}

TEST(RaceProgressTest, ProgressOnlyRisesWithinTheGroupsCourses) {
    struct Case {
        int group, course, before, after;
    };
    const Case cases[] = {
        {0, 1, -1, 1},   {0, 2, 1, 2},   {0, 3, 1, 1},  {0, 0, 2, 2},  {5, 4, 0, 4},    {5, 5, 0, 0},
        {10, 11, 3, 11}, {10, 12, 3, 3}, {11, 3, 0, 3}, {11, 4, 0, 0}, {12, 4, -1, -1}, {12, 3, -1, 3},
    };
    for (const Case& c : cases) {
        AL_RaceRecord.raceBlock.progress[c.group] = int8_t(c.before);
        ALR_SetCourseProgress(c.group, c.course);
        EXPECT_EQ(AL_RaceRecord.raceBlock.progress[c.group], c.after) << c.group << " " << c.course;
        EXPECT_EQ(AL_RaceRecord.block[19 + c.group], uint8_t(int8_t(c.after)));
    }
    // Groups above 12 (and below 0) touch nothing.
    std::vector<uint8_t> before(AL_RaceRecord.block, AL_RaceRecord.block + 592);
    ALR_SetCourseProgress(13, 0);
    ALR_SetCourseProgress(-1, 1);
    EXPECT_EQ(std::memcmp(before.data(), AL_RaceRecord.block, 592), 0);
}

TEST(RaceLaneTest, PicksFreeLanesAtRandomAndGivesLane0WhenNoneIsLeft) {
    // The first pick by its formula: trunc(rand / 32768 x 7.9999).
    crt::srand(1234);
    const int32_t r = crt::rand();
    const int expected = int(float(r) / 32768.0f * (8.0f - 0.0001f));
    ALR_ClearLanes();
    crt::srand(1234);
    EXPECT_EQ(ALR_PickLane(), expected);
    std::vector<int> seen = {expected};
    for (int i = 1; i < 8; ++i) seen.push_back(ALR_PickLane());
    std::vector<int> sorted = seen;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(sorted[size_t(i)], i);
    EXPECT_EQ(ALR_PickLane(), 0);
    EXPECT_EQ(ALR_PickLane(), 0);
    // The lane fraction of a picked lane: lane x 0.125 + 0.0625.
    ALR_ClearLanes();
    Creature c;
    crt::srand(99);
    const int32_t r2 = crt::rand();
    const int lane = int(float(r2) / 32768.0f * (8.0f - 0.0001f));
    crt::srand(99);
    ALR_SetRandomLane(&c.task);
    EXPECT_FLOAT_EQ(c.work.lane, float(lane) * 0.125f + 0.0625f);
}

TEST(RaceSelectionTest, TheSwitchChoosesTheRaceAndTheGardenGivesTheRacers) {
    GardenRecord* g = AL_GetCurrentGarden();
    std::memset(static_cast<void*>(g->slots), 0, sizeof g->slots);
    // Slot 0 an egg, slot 1 a child away from home, slots 3, 5, 6, 7 and 9
    // children at home.
    g->slots[0].data.kind = kPomuKindEgg;
    g->slots[0].data.birthMark = 0xFF;
    g->slots[1].data.kind = kPomuKindChild;
    for (int i : {3, 5, 6, 7, 9}) {
        g->slots[i].data.kind = uint8_t(i == 9 ? 25 : kPomuKindChild);
        g->slots[i].data.birthMark = 0xFF;
    }
    AL_CarriedPomuData = nullptr;
    struct Case {
        const char* text;  // null: unset
        int mode, group, course;
    };
    const Case cases[] = {
        {nullptr, 0, 0, 0}, {"1,5,3", 1, 5, 3}, {"x", 0, 0, 0}, {"0,300,0", 0, -1, 0}, {"2,10,11", 2, 10, 11}};
    for (const Case& c : cases) {
        if (c.text != nullptr) setenv("KORVALE_RACE", c.text, 1);
        else unsetenv("KORVALE_RACE");
        ALR_ChooseSelection();
        EXPECT_EQ(RaceMode, c.mode) << (c.text ? c.text : "unset");
        EXPECT_EQ(RaceGroup, c.group);
        EXPECT_EQ(RaceCourseIndex, c.course);
        EXPECT_EQ(RaceSlotData[0], &g->slots[3].data);
        for (int s = 1; s < kRaceSlots; ++s) {
            ASSERT_NE(RaceSlotData[s], nullptr) << s;
            EXPECT_EQ(RaceSlotData[s]->kind, kPomuKindBlank) << s;  // fresh records
            for (int t = 0; t < s; ++t) EXPECT_NE(RaceSlotData[s], RaceSlotData[t]);
        }
    }
    // The carried creature takes slot 0.
    PomuData carried = {};
    carried.kind = 7;
    AL_CarriedPomuData = &carried;
    unsetenv("KORVALE_RACE");
    ALR_ChooseSelection();
    EXPECT_EQ(RaceSlotData[0], &carried);
    AL_CarriedPomuData = nullptr;
    // Mode 5: the garden's first four in slots 2 to 5, the others empty.
    setenv("KORVALE_RACE", "5,2,0", 1);
    ALR_ChooseSelection();
    const PomuData* want[8] = {nullptr,           nullptr,           &g->slots[3].data, &g->slots[5].data,
                               &g->slots[6].data, &g->slots[7].data, nullptr,           nullptr};
    for (int s = 0; s < kRaceSlots; ++s) EXPECT_EQ(RaceSlotData[s], want[s]) << s;
    EXPECT_EQ(RacePlayerCount, 4);
    unsetenv("KORVALE_RACE");
    std::memset(RaceSlotData, 0, sizeof RaceSlotData);
    std::memset(static_cast<void*>(g->slots), 0, sizeof g->slots);
    RaceSelect(0, 0, 0);
}

// ---- The master ----
class RaceMasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        FreeAllTasks();
        std::memset(RacerTable, 0, sizeof RacerTable);
        std::memset(&master_, 0, sizeof master_);
        std::memset(&work_, 0, sizeof work_);
        master_.objectWork = &work_;
        state_ = 0;
        master_.userWork = reinterpret_cast<TaskUserWork*>(&state_);
        RaceMasterTask = &master_;
        for (auto& c : creatures_) c = std::make_unique<Creature>();
    }
    void TearDown() override {
        for (auto& c : creatures_)
            while (c->task.child != nullptr) FreeTask(c->task.child);
        FreeAllTasks();
        RaceMasterTask = nullptr;
        std::memset(RacerTable, 0, sizeof RacerTable);
        hooks_.Restore();
    }
    sampletest::ObjectKernelHooks hooks_;
    Task master_;
    ObjectWork work_;
    int32_t state_ = 0;
    std::unique_ptr<Creature> creatures_[kRaceSlots];
};

TEST_F(RaceMasterTest, TheOpeningIntroducesEachRacerOnItsBeatAndMakesTheStartManager) {
    struct Case {
        int mode, beat, start;
    };
    // Beat T: introductions at (6 + s) T - 6; the start manager at 16T - T/4
    // (modes 0 and 1) or 15T - T/4 (modes 2 to 5).
    for (const Case& c : {Case{0, 62, 977}, Case{1, 61, 961}, Case{2, 59, 871}, Case{5, 65, 959}}) {
        TearDown();
        SetUp();
        RaceMode = int8_t(c.mode);
        for (int s = 0; s < kRaceSlots; ++s)
            RacerTable[s] = s == 3 ? RacerEntry{8, 1, 8, 0, nullptr} : RacerEntry{8, 0, 8, 0, &creatures_[s]->task};
        std::vector<int> intros;
        int startAt = -1;
        // The introduction plates made so far: the racers' plate children.
        const auto plates = [this] {
            int n = 0;
            for (auto& cr : creatures_) {
                Task* first = cr->task.child;
                for (Task* t = first; t != nullptr; t = t->next == first ? nullptr : t->next)
                    n += t->exec == ALR_IntroPlateExec ? 1 : 0;
            }
            return n;
        };
        constexpr const char* kStart = "ALR_ADV_StartManagerExecutor";
        for (int frame = 1; frame <= 1100; ++frame) {
            const int before = plates();
            AL_RaceMasterExec(&master_);
            if (plates() != before) intros.push_back(int(work_.spare));
            if (startAt < 0 && stagetest::CountTasks(2, kStart) == 1) startAt = int(work_.spare);
        }
        std::vector<int> want;
        for (int s = 0; s < kRaceSlots; ++s)
            if (s != 3) want.push_back((6 + s) * c.beat - 6);
        EXPECT_EQ(intros, want) << c.mode;
        EXPECT_EQ(startAt, c.start) << c.mode;
        EXPECT_EQ(stagetest::CountTasks(2, kStart), 1);
        EXPECT_EQ(work_.character, c.beat);
        // Each introduction is a child of its racer.
        EXPECT_NE(creatures_[0]->task.child, nullptr);
        EXPECT_EQ(creatures_[3]->task.child, nullptr);
    }
}

TEST_F(RaceMasterTest, SlotsWithoutACreatureAreEmptyFinishedEntries) {
    PomuData egg = {};
    egg.kind = kPomuKindEgg;
    PomuData barred = {};
    barred.kind = kPomuKindBlank;
    barred.valid = 0xFF;
    RaceSelect(0, 0, 0);
    std::memset(RaceSlotData, 0, sizeof RaceSlotData);
    RaceSlotData[1] = &egg;
    RaceSlotData[4] = &barred;
    for (RacerEntry& e : RacerTable) e = RacerEntry{1, 0, 1, 5, &creatures_[0]->task};
    ALR_CreateRacers();
    EXPECT_EQ(RaceRacerCount, 0);
    for (const RacerEntry& e : RacerTable) {
        EXPECT_EQ(e.task, nullptr);
        EXPECT_EQ(e.position, 8);
        EXPECT_EQ(e.shownPosition, 8);
        EXPECT_EQ(e.finished, 1);
    }
    EXPECT_EQ(egg.kind, kPomuKindEgg);  // the records are left as they were
    EXPECT_EQ(barred.valid, 0xFF);
    std::memset(RaceSlotData, 0, sizeof RaceSlotData);
}

TEST_F(RaceMasterTest, ASelectionOutsideTheTableSendsTheAreaBackToTheEntrance) {
    RaceMasterTask = nullptr;
    RaceSelect(6, 0, 0);
    AL_CurrentArea = kAreaRace;
    AL_NextArea = kAreaRace;
    PlayInterruptCode = 0;
    std::vector<int32_t> effects;
    static std::vector<int32_t>* s_effects = nullptr;
    s_effects = &effects;
    auto* savedEffects = AL_EffectPlayer;
    AL_EffectPlayer = [](int32_t e) { s_effects->push_back(e); };
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 3, AL_RaceMaster, "AL_RaceMaster");
    ASSERT_NE(task, nullptr);
    AL_RaceMaster(task);
    EXPECT_EQ(RaceMasterTask, task);
    EXPECT_EQ(ALR_RaceState(), kRaceStateLeave);
    EXPECT_EQ(RaceRacerCount, 0);
    EXPECT_EQ(RaceCameraTask, nullptr);  // nothing of a course was built
    task->exec(task);
    EXPECT_EQ(ALR_RaceState(), kRaceStateDone);
    EXPECT_EQ(AL_NextArea, kAreaRaceEntrance);
    EXPECT_EQ(AL_PreviousArea, kAreaRace);
    EXPECT_EQ(PlayInterruptCode, 4);
    EXPECT_EQ(effects, std::vector<int32_t>{4146});
    FreeTask(task);
    EXPECT_EQ(RaceMasterTask, nullptr);
    AL_EffectPlayer = savedEffects;
    AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
    RaceSelect(0, 0, 0);
}

}  // namespace
