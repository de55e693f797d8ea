// The race's results: medals, medal bits and emblems by mode, group and
// course; the best time and the course record (only a strictly shorter time
// replaces one, 0'00"00 is empty, a loss may still set the record with the
// winner's summary); the prize toys (once); nothing in a multi-player race;
// the podium; and the unlock's emblem screen between the podium and the leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "src/kernel/frontend_hooks.h"
#include "src/kernel/save_record.h"
#include "src/kernel/task.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_pomu.h"
#include "src/pomu/stg_race/race_record.h"
#include "src/pomu/stg_race/race_results.h"
#include "src/pomu/stg_race/race_camera.h"
#include "src/pomu/stg_race/race_display.h"
#include "tests/support/level_tasks.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;

uint8_t RaceByteAt(const PomuData& d, int offset) { return reinterpret_cast<const uint8_t*>(&d)[offset]; }
uint16_t RaceWordAt(const PomuData& d, int offset) {
    const auto* p = reinterpret_cast<const uint8_t*>(&d) + offset;
    return uint16_t(p[0] | p[1] << 8);
}
const uint8_t* RaceRecordBytes(int group) { return AL_RaceRecord.block + 32 + 56 * group; }
// The result signs' tasks.
constexpr const char* kRaceCongratulations = "ALR_ADV_CongraManagerExecutor";
constexpr const char* kRaceTryAgain = "ALR_ADV_TryAgainManagerExecutor";
constexpr const char* kRaceToyPresenter = "ToyPresenterExecutor";

class RaceResultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!installed_) hooks_.Install();
        installed_ = true;
        FreeAllTasks();
        std::memset(&AL_RaceRecord, 0, sizeof AL_RaceRecord);
        std::memset(SaveGameData + 0x3224, 0, 5);
        std::memset(RacerTable, 0, sizeof RacerTable);
        std::memset(RaceResults, 0, sizeof RaceResults);
        RaceUnlockPending = 0;
        AL_GetCurrentGarden()->raceBits = 0;
        player_ = std::make_unique<Creature>();
        rival_ = std::make_unique<Creature>();
        std::memcpy(player_->data.name, "\x11\x12\x13", 4);
        std::memcpy(rival_->data.name, "\x21\x22\x23\x24", 5);
        player_->data.kind = 5;
        rival_->data.kind = 9;
        RacerTable[0] = RacerEntry{1, 1, 1, 0, &player_->task};
        RacerTable[1] = RacerEntry{2, 1, 2, 0, &rival_->task};
    }
    void TearDown() override {
        FreeAllTasks();
        std::memset(RacerTable, 0, sizeof RacerTable);
        std::memset(RaceResults, 0, sizeof RaceResults);
        RaceUnlockPending = 0;
        hooks_.Restore();
    }
    sampletest::ObjectKernelHooks hooks_;
    bool installed_ = false;
    void Race(int mode, int group, int course, bool won, RaceTime player, RaceTime winner) {
        RaceMode = int8_t(mode);
        RaceGroup = int8_t(group);
        RaceCourseIndex = int8_t(course);
        RaceResults[0] = won ? &player_->task : &rival_->task;
        RaceResults[1] = won ? &rival_->task : &player_->task;
        RacePlayerTime = player;
        RaceWinnerTime = winner;
        ALR_WriteResults();
    }
    std::unique_ptr<Creature> player_;
    std::unique_ptr<Creature> rival_;
};

TEST_F(RaceResultsTest, MedalsBitsAndEmblemsOfTheWinningPlayer) {
    struct Case {
        const char* what;
        int mode, group, course;
        std::vector<int> progressBefore;  // groups 0-12 (-1 not open)
        int medal;                        // -1: none written
        uint16_t bit;
        int emblem;  // -1: none
    };
    const std::vector<int> beginnerDone = {2, -1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"beginner group 1 course 2, the others done", 0, 1, 2, beginnerDone, 7, 0x2, 0x3224},
        {"beginner group 1 course 2, group 3 not done", 0, 1, 2, {2, -1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -1, 0, -1},
        {"beginner group 1 course 1", 0, 1, 1, beginnerDone, -1, 0, -1},
        {"jewel group 6 course 4", 1, 6, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 3, 0x40, -1},
        {"jewel group 9 course 4", 1, 9, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 6, 0x200, -1},
        {"jewel group 4 course 4, the others done", 1, 4, 4, {0, 0, 0, 0, 0, 4, 4, 4, 4, 4, 0, 0, 0}, 1, 0x10, 0x3225},
        {"jewel group 5 course 3", 1, 5, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -1, 0, -1},
        {"challenge course 11", 2, 10, 11, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0}, 8, 0x1, 0x3226},
        {"challenge course 10", 2, 10, 10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0}, -1, 0, -1},
        {"dark course 3", 3, 11, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0}, 9, 0x4, 0x3227},
        {"hero course 3", 4, 12, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, 10, 0x8, 0x3228},
        {"hero course 2", 4, 12, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, -1, 0, -1},
    };
    for (const Case& c : cases) {
        SetUp();
        for (int g = 0; g < 13; ++g) AL_RaceRecord.raceBlock.progress[g] = int8_t(c.progressBefore[size_t(g)]);
        Race(c.mode, c.group, c.course, true, {0, 30, 0}, {0, 30, 0});
        const uint8_t medal = RaceByteAt(player_->data, 0xD7);
        EXPECT_EQ(medal, c.medal < 0 ? 0 : c.medal) << c.what;
        EXPECT_EQ(RaceWordAt(player_->data, 0x108), c.bit) << c.what;
        for (int e = 0x3224; e <= 0x3228; ++e) EXPECT_EQ(SaveGameData[e], e == c.emblem ? 1 : 0) << c.what << " " << e;
        EXPECT_EQ(RaceUnlockPending, c.emblem >= 0 ? 1 : 0) << c.what;
        EXPECT_EQ(AL_RaceRecord.raceBlock.progress[c.group], std::max(c.course, c.progressBefore[size_t(c.group)]))
            << c.what;
        EXPECT_EQ(stagetest::CountTasks(2, kRaceCongratulations), 1) << c.what;
        EXPECT_EQ(stagetest::CountTasks(2, kRaceTryAgain), 0) << c.what;
    }
}

TEST_F(RaceResultsTest, AnEmblemAlreadyHeldIsNotGivenAgain) {
    for (int g = 0; g < 4; ++g) AL_RaceRecord.raceBlock.progress[g] = 2;
    SaveGameData[0x3224] = 1;
    Race(0, 0, 2, true, {0, 30, 0}, {0, 30, 0});
    EXPECT_EQ(RaceUnlockPending, 0);
    EXPECT_EQ(RaceByteAt(player_->data, 0xD7), 7);  // the medal still comes
}

TEST_F(RaceResultsTest, BestTimeAndCourseRecordOnlyForAStrictlyShorterTime) {
    struct Case {
        const char* what;
        bool won;
        RaceTime best;      // the player's best before (0 none)
        uint8_t recordSet;  // the record before
        RaceTime recordTime;
        RaceTime playerTime, winnerTime;
        RaceTime bestAfter;
        bool recordChanged;
    };
    const Case cases[] = {
        {"first win", true, {0, 0, 0}, 0, {0, 0, 0}, {0, 40, 0}, {0, 40, 0}, {0, 40, 0}, true},
        {"faster win", true, {0, 45, 0}, 1, {0, 45, 0}, {0, 44, 59}, {0, 44, 59}, {0, 44, 59}, true},
        {"equal win", true, {0, 45, 0}, 1, {0, 45, 0}, {0, 45, 0}, {0, 45, 0}, {0, 45, 0}, false},
        {"slower win", true, {0, 45, 0}, 1, {0, 45, 0}, {1, 0, 0}, {1, 0, 0}, {0, 45, 0}, false},
        {"record of 0'00\"00 is empty", true, {0, 0, 0}, 1, {0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}, true},
        {"record without its flag is empty", true, {0, 0, 0}, 0, {0, 10, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}, true},
        {"loss, winner faster than the record",
         false,
         {1, 0, 0},
         1,
         {0, 50, 0},
         {0, 55, 0},
         {0, 49, 0},
         {0, 55, 0},
         true},
        {"loss, record stands", false, {0, 0, 0}, 1, {0, 40, 0}, {0, 55, 0}, {0, 49, 0}, {0, 55, 0}, false},
    };
    const int group = 2;
    for (const Case& c : cases) {
        SetUp();
        uint8_t* best = reinterpret_cast<uint8_t*>(&player_->data) + 0xE0 + 3 * group;
        best[0] = c.best.minutes;
        best[1] = c.best.seconds;
        best[2] = c.best.frames;
        CourseRecord& r = AL_RaceRecord.raceBlock.records[group];
        r.set = c.recordSet;
        r.minutes = c.recordTime.minutes;
        r.seconds = c.recordTime.seconds;
        r.frames = c.recordTime.frames;
        std::memset(&r.summary, 0x5A, sizeof r.summary);
        Race(0, group, 0, c.won, c.playerTime, c.winnerTime);
        EXPECT_EQ(best[0], c.bestAfter.minutes) << c.what;
        EXPECT_EQ(best[1], c.bestAfter.seconds) << c.what;
        EXPECT_EQ(best[2], c.bestAfter.frames) << c.what;
        const uint8_t* rec = RaceRecordBytes(group);
        if (c.recordChanged) {
            EXPECT_EQ(rec[0], 1) << c.what;
            EXPECT_EQ(rec[1], c.winnerTime.minutes) << c.what;
            EXPECT_EQ(rec[2], c.winnerTime.seconds) << c.what;
            EXPECT_EQ(rec[3], c.winnerTime.frames) << c.what;
            // The summary is the winner's: kind at 0, name at 28, the zero
            // word at 50.
            const PomuData& winner = c.won ? player_->data : rival_->data;
            EXPECT_EQ(rec[4 + 0], winner.kind) << c.what;
            EXPECT_EQ(std::memcmp(rec + 4 + 28, winner.name, 8), 0) << c.what;
            EXPECT_EQ(rec[4 + 50], 0);
            EXPECT_EQ(rec[4 + 51], 0);
        } else {
            EXPECT_EQ(rec[0], c.recordSet) << c.what;
            EXPECT_EQ(rec[1], c.recordTime.minutes) << c.what;
            EXPECT_EQ(rec[2], c.recordTime.seconds) << c.what;
            EXPECT_EQ(rec[4], 0x5A) << c.what;
        }
        EXPECT_EQ(stagetest::CountTasks(2, kRaceTryAgain), c.won ? 0 : 1) << c.what;
        // The other groups' records are untouched.
        for (int g = 0; g < 10; ++g)
            if (g != group) EXPECT_EQ(RaceRecordBytes(g)[0], 0);
    }
}

TEST_F(RaceResultsTest, PrizeToysAreGivenOnce) {
    // Beginner group 0 course 2: the creature's toy 10.
    Race(0, 0, 2, true, {0, 30, 0}, {0, 30, 0});
    EXPECT_EQ(RaceWordAt(player_->data, 0x164), 1u << 10);
    EXPECT_EQ(stagetest::CountTasks(2, kRaceToyPresenter), 1);
    int32_t garden = -1;
    EXPECT_EQ(ALR_PresentedToy(stagetest::FindTask(2, kRaceToyPresenter), &garden), 10);
    EXPECT_EQ(garden, 0);
    Race(0, 0, 2, true, {0, 30, 0}, {0, 30, 0});
    EXPECT_EQ(RaceWordAt(player_->data, 0x164), 1u << 10);
    EXPECT_EQ(stagetest::CountTasks(2, kRaceToyPresenter), 1);
    EXPECT_EQ(AL_PomuHasToy(&player_->data, 10), 1);
    EXPECT_EQ(AL_PomuHasToy(&player_->data, 11), 0);
    // A lost race gives no toy.
    SetUp();
    Race(0, 1, 2, false, {0, 30, 0}, {0, 20, 0});
    EXPECT_EQ(RaceWordAt(player_->data, 0x164), 0);
    // The dark course 1's toy 4 goes to the garden's word at 16.
    SetUp();
    Race(3, 11, 1, true, {0, 30, 0}, {0, 30, 0});
    EXPECT_EQ(AL_GetCurrentGarden()->raceBits, 1u << 4);
    EXPECT_EQ(AL_GardenHasToy(4), 1);
    EXPECT_EQ(ALR_PresentedToy(stagetest::FindTask(2, kRaceToyPresenter), &garden), 4);
    EXPECT_EQ(garden, 1);
    Race(3, 11, 1, true, {0, 30, 0}, {0, 30, 0});
    EXPECT_EQ(stagetest::CountTasks(2, kRaceToyPresenter), 1);
    EXPECT_EQ(RaceWordAt(player_->data, 0x164), 0);
}

TEST_F(RaceResultsTest, AMultiPlayerRaceWritesNothing) {
    for (int g = 0; g < 4; ++g) AL_RaceRecord.raceBlock.progress[g] = 2;
    std::vector<uint8_t> block(AL_RaceRecord.block, AL_RaceRecord.block + 592);
    std::vector<uint8_t> data(reinterpret_cast<uint8_t*>(&player_->data),
                              reinterpret_cast<uint8_t*>(&player_->data) + sizeof(PomuData));
    Race(5, 0, 2, true, {0, 30, 0}, {0, 30, 0});
    EXPECT_EQ(std::memcmp(block.data(), AL_RaceRecord.block, 592), 0);
    EXPECT_EQ(std::memcmp(data.data(), &player_->data, sizeof(PomuData)), 0);
    for (int e = 0x3224; e <= 0x3228; ++e) EXPECT_EQ(SaveGameData[e], 0);
    EXPECT_EQ(RaceUnlockPending, 0);
    EXPECT_EQ(stagetest::CountTasks(2, kRaceCongratulations) + stagetest::CountTasks(2, kRaceTryAgain) +
                  stagetest::CountTasks(2, kRaceToyPresenter),
              0);
}

TEST_F(RaceResultsTest, ThePodiumPlacesTheFirstThreeFacingOneWayAndTheOthersTheOther) {
    std::unique_ptr<Creature> more[3];
    for (auto& m : more) m = std::make_unique<Creature>();
    RaceResults[0] = &player_->task;
    RaceResults[1] = &rival_->task;
    RaceResults[2] = &more[0]->task;
    RaceResults[3] = &more[1]->task;
    RaceResults[7] = &more[2]->task;
    Creature* order[8] = {player_.get(), rival_.get(), more[0].get(), more[1].get(),
                          nullptr,       nullptr,      nullptr,       more[2].get()};
    const float places[8][3] = {{-181.2f, -15, -570}, {-172.3f, -19, -582}, {-171.3f, -21.5f, -558},
                                {-140.3f, -18, -550}, {-138.3f, -18, -560}, {-137.3f, -18, -570},
                                {-138.3f, -18, -580}, {-140.3f, -18, -590}};
    for (Creature* c : order)
        if (c != nullptr) {
            c->work.flags |= 0x40 | 0x80 | 0x2;
            c->move.velocity = {1, 2, 3};
            c->move.acceleration = {4, 5, 6};
        }
    RaceCameraRows[0] = RaceCameraRow{};
    RaceCameraRows[0].phase = 2;
    ALR_PlacePodium();
    for (int p = 0; p < 8; ++p) {
        Creature* c = order[p];
        if (c == nullptr) continue;
        EXPECT_FLOAT_EQ(c->work.object.pos.x, places[p][0]) << p;
        EXPECT_FLOAT_EQ(c->work.object.pos.y, places[p][1]) << p;
        EXPECT_FLOAT_EQ(c->work.object.pos.z, places[p][2]) << p;
        EXPECT_EQ(c->work.object.ang.y, p < 3 ? 0x4000 : -0x4000) << p;
        EXPECT_EQ(c->current(), p < 3 ? ALR_BhvPodiumWin : ALR_BhvPodiumWatch) << p;
        EXPECT_EQ(c->work.flags & (0x40u | 0x80u | 0x2u), 0u) << p;
        EXPECT_EQ(c->move.velocity.x, 0.0f);
        EXPECT_EQ(c->move.acceleration.z, 0.0f);
    }
    EXPECT_EQ(RaceCameraRows[0].function, static_cast<RaceCameraFunction>(ALR_CameraPodium));
    EXPECT_EQ(RaceCameraRows[0].phase, 0);
    RaceCameraRows[0] = RaceCameraRow{};
}

// The podium's end: with an unlock pending the emblem screen comes first and
// the area is left when its task has ended; without one, straight to the leave.
Task* g_raceEmblemTask = nullptr;
int g_raceEmblemStarts = 0;
int g_raceUnlockUpdates = 0;

TEST(RacePodiumEndTest, TheEmblemScreenComesBeforeTheLeaveOnlyWithAnUnlock) {
    FrontEndHooks saved = FrontEndCalls;
    FrontEndCalls.startEmblemGet = [] { ++g_raceEmblemStarts; };
    FrontEndCalls.emblemGetTask = [] { return g_raceEmblemTask; };
    FrontEndCalls.updateEmblemsAndUnlocks = [] { ++g_raceUnlockUpdates; };
    auto* savedEffects = AL_EffectPlayer;
    AL_EffectPlayer = [](int32_t) {};
    sampletest::ObjectKernelHooks hooks;
    hooks.Install();
    for (bool unlock : {true, false}) {
        FreeAllTasks();
        g_raceEmblemStarts = g_raceUnlockUpdates = 0;
        Task master = {};
        ObjectWork work = {};
        int32_t state = kRaceStatePodium;
        master.objectWork = &work;
        master.userWork = reinterpret_cast<TaskUserWork*>(&state);
        work.action = 2;  // the opening is over
        RaceMasterTask = &master;
        RaceUnlockPending = unlock ? 1 : 0;
        work.spare = 3;
        Task screen = {};
        g_raceEmblemTask = nullptr;
        std::vector<int32_t> states;
        for (int frame = 0; frame < 12; ++frame) {
            if (frame == 5) g_raceEmblemTask = nullptr;
            AL_RaceMasterExec(&master);
            // The screen's task runs from its start until frame 5.
            if (g_raceEmblemStarts == 1 && frame < 5 && state == kRaceStateEmblem) g_raceEmblemTask = &screen;
            if (states.empty() || states.back() != state) states.push_back(state);
        }
        const std::vector<int32_t> want =
            unlock ? std::vector<int32_t>{kRaceStatePodium, kRaceStateEmblem, kRaceStateLeave, kRaceStateDone}
                   : std::vector<int32_t>{kRaceStatePodium, kRaceStateLeave, kRaceStateDone};
        EXPECT_EQ(states, want) << unlock;
        EXPECT_EQ(g_raceEmblemStarts, unlock ? 1 : 0);
        EXPECT_EQ(g_raceUnlockUpdates, unlock ? 1 : 0);
        RaceMasterTask = nullptr;
    }
    FreeAllTasks();
    hooks.Restore();
    RaceUnlockPending = 0;
    AL_EffectPlayer = savedEffects;
    FrontEndCalls = saved;
    AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
}

}  // namespace
