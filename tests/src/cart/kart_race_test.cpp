// The race tables: progress over the node lines (3 ahead for a rival, 9 for a
// player), laps lost backwards over the start in a race and never in the
// story, the rivals' rubber band and their lanes, the ranking (a zero-length
// node step ranks with fraction 0), the record of a won race and the stage's
// end, worked from the race's rules by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "port/byte_order.h"
#include "port/qtx_platform.h"
#include "src/cart/kart.h"
#include "src/cart/kart_mode.h"
#include "src/cart/kart_race.h"
#include "src/frontend/save_data.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/playerload.h"
#include "support/object_kernel_hooks.h"

namespace {

// A test kart: a task with an ObjectWork whose user work is a KartWork the
// test owns.
struct RaceTestKart {
    Task* task = nullptr;
    KartWork work{};
};

class RaceTable : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        KartMode = KartModeGlobals{};
        KartMode.courseType = 2;
        KartMode.playerCount = 1;
        KartRace = KartRaceGlobals{};
        for (int i = 0; i < kKartKinds; ++i) KartParamRows[i] = KartDefaultParamRows[i];
        KartRivalSpeedScale = 0.8f;
        KartRivalRankFactor = 0.3f;
        KartRivalChaseBonus = 0.1f;
        savedPath_ = KartCoursePath;
        savedInterrupt_ = PlayInterruptCode;
        PlayInterruptCode = 0;
    }
    void TearDown() override {
        for (auto& k : karts_) {
            if (k->task != nullptr) k->task->userWork = nullptr;
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        KartMode = KartModeGlobals{};
        KartCoursePath = savedPath_;
        PlayInterruptCode = savedInterrupt_;
        hooks_.Restore();
    }
    // A straight road down -z: node i at z = -100 i, lanes at x -30, -10, 10, 30.
    void StraightRoad(int count) {
        nodes_.assign(size_t(count), KartPathNode{});
        for (int i = 0; i < count; ++i)
            for (int l = 0; l < 4; ++l) {
                nodes_[size_t(i)].lane[l][0] = -30.0f + 20.0f * float(l);
                nodes_[size_t(i)].lane[l][1] = -100.0f * float(i);
            }
        KartCoursePath = KartCourse{nodes_.data(), count, 1, -1000.0f};
    }
    // A ring of `count` nodes of radius 800 about the origin, lane 0 inside.
    void RingRoad(int count) {
        nodes_.assign(size_t(count), KartPathNode{});
        for (int i = 0; i < count; ++i) {
            const double a = 2.0 * 3.14159265358979 * i / count;
            for (int l = 0; l < 4; ++l) {
                const double r = 770.0 + 20.0 * l;
                nodes_[size_t(i)].lane[l][0] = float(r * std::cos(a));
                nodes_[size_t(i)].lane[l][1] = float(r * std::sin(a));
            }
        }
        KartCoursePath = KartCourse{nodes_.data(), count, 1, -1000.0f};
    }
    RaceTestKart& Kart(int slot, bool player, int kind, VxVector at) {
        karts_.push_back(std::make_unique<RaceTestKart>());
        RaceTestKart& k = *karts_.back();
        k.task = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "kart");
        EXPECT_NE(k.task, nullptr);
        k.task->userWork = reinterpret_cast<TaskUserWork*>(&k.work);
        k.task->objectWork->pos = at;
        k.work.start = *k.task->objectWork;
        k.work.spawn.player = player ? 1 : 0;
        k.work.spawn.kind = kind;
        k.work.spawn.slot = slot;
        k.work.slot = slot;
        k.work.pad = player ? slot : -1;
        k.work.rank = slot + 1;
        KartMode.karts[slot] = k.task;
        return k;
    }
    // This frame's move: from `from` (the frame-start position) to `to`.
    static void Move(RaceTestKart& k, VxVector from, VxVector to) {
        k.work.start.pos = from;
        k.task->objectWork->pos = to;
    }
    std::vector<KartPathNode> nodes_;
    std::vector<std::unique_ptr<RaceTestKart>> karts_;
    KartCourse savedPath_{};
    sampletest::ObjectKernelHooks hooks_;
    int16_t savedInterrupt_ = 0;
};

TEST_F(RaceTable, NodesAdvanceUpToThreeForARivalAndNineForAPlayer) {
    // The kart last passed node 2 but missed the lines since: this frame it
    // crosses only the line of node 2 + n (from 10 before it to 10 past it).
    struct Case {
        bool player;
        int n;
        int progress;
    } const cases[] = {
        {false, 1, 3}, {false, 3, 5}, {false, 4, 2}, {true, 1, 3}, {true, 4, 6}, {true, 9, 11}, {true, 10, 2},
    };
    StraightRoad(40);
    RaceTestKart& k = Kart(0, true, 2, {0, 0, 0});
    Task* manager = CreateRaceManager();
    ASSERT_NE(manager, nullptr);
    for (const Case& c : cases) {
        k.work.spawn.player = c.player ? 1 : 0;
        k.work.progress = 2;
        k.work.laps = 0;
        const float line = -100.0f * float(2 + c.n);
        Move(k, {5, 0, line + 10.0f}, {5, 0, line - 10.0f});
        startGoalExec(manager);
        EXPECT_EQ(k.work.progress, c.progress) << (c.player ? "player " : "rival ") << c.n;
        EXPECT_EQ(k.work.laps, 0);
    }
    // A kart that did not move never crosses, even standing on a line.
    k.work.progress = 2;
    Move(k, {5, 0, -300}, {5, 0, -300});
    startGoalExec(manager);
    EXPECT_EQ(k.work.progress, 2);
    // Beside the road, beyond three lengths of the line, the line is not met.
    Move(k, {-300, 0, -290}, {-300, 0, -310});
    startGoalExec(manager);
    EXPECT_EQ(k.work.progress, 2);
    // Through the end of the course: the progress wraps and one lap counts.
    k.work.spawn.player = 0;
    k.work.progress = 38;
    Move(k, {5, 0, -90}, {5, 0, -110});  // node 1's line: 38 + 3 = 41 = 40 + 1
    startGoalExec(manager);
    EXPECT_EQ(k.work.progress, 1);
    EXPECT_EQ(k.work.laps, 1);
    EXPECT_EQ(k.work.bestLaps, 1);
}

TEST_F(RaceTable, BackwardsOverTheStartLowersLapsInARaceNeverInTheStory) {
    struct Case {
        int courseType;
        bool player;
        int progress, laps, bestLaps;
    } const cases[] = {
        {2, true, 19, 1, 2},                       // race course 1: the lap is lost, the best stays
        {4, true, 19, 1, 2},                       // race course 3
        {5, true, 19, 1, 2},                       // the memory course
        {0, true, 19, 2, 2},                       // the story courses: progress wraps, laps stay
        {1, true, 19, 2, 2}, {2, false, 1, 2, 2},  // a rival is never moved back
    };
    StraightRoad(20);
    RaceTestKart& k = Kart(0, true, 2, {0, 0, 0});
    Task* manager = CreateRaceManager();
    for (const Case& c : cases) {
        KartMode.courseType = c.courseType;
        KartMode.story = c.courseType <= 1 ? 1 : 0;
        k.work.spawn.player = c.player ? 1 : 0;
        k.work.progress = 1;
        k.work.laps = 2;
        k.work.bestLaps = 2;
        // Backwards over node 0's line (the start): p - 1 crossed, p - 2 = -1.
        Move(k, {5, 0, -10}, {5, 0, 10});
        startGoalExec(manager);
        EXPECT_EQ(k.work.progress, c.progress) << c.courseType;
        EXPECT_EQ(k.work.laps, c.laps) << c.courseType;
        EXPECT_EQ(k.work.bestLaps, c.bestLaps) << c.courseType;
    }
    // Back over node 3's line from progress 5 (p - 2): progress 5 - 3 = 2.
    KartMode.courseType = 2;
    KartMode.story = 0;
    k.work.spawn.player = 1;
    k.work.progress = 5;
    k.work.laps = 1;
    Move(k, {5, 0, -310}, {5, 0, -290});
    startGoalExec(manager);
    EXPECT_EQ(k.work.progress, 2);
    EXPECT_EQ(k.work.laps, 1);
}

TEST_F(RaceTable, RivalSpeedCapFollowsSlotLapsRankAndTheCourseTuning) {
    // w = ((5 - slot) x 0.5 + 10 + (2 - laps) x 0.2 + rank x k + chase) x scale.
    struct Case {
        int courseType;
        int slot, laps, rank;
        float cap;
    } const cases[] = {
        {2, 5, 0, 6, 12.054f},  // (0 + 10 + 0.4 + 1.8 + 0.1) x 0.98
        {2, 0, 2, 1, 12.544f},  // (2.5 + 10 + 0 + 0.3 + 0) x 0.98
        {4, 0, 2, 1, 11.52f},   // (2.5 + 10 + 0 + 0.3) x 0.9
        {4, 2, 1, 3, 11.52f},   // (1.5 + 10 + 0.2 + 0.9 + 0.2) x 0.9
        {3, 3, 1, 2, 11.16f},   // (1 + 10 + 0.2 + 0.6 + 0.2) x 0.93: type 4's bonus kept
        {0, 3, 1, 2, 11.16f},   // the story sets nothing: as before
    };
    for (const Case& c : cases) {
        SetRivalTuning(c.courseType, nullptr);
        EXPECT_NEAR(RivalSpeedCap(c.slot, c.laps, c.rank), c.cap, 1e-4f) << c.courseType << " " << c.slot;
    }
    // The memory course: its three values (at 40 or, with the variant flag, at
    // 52) and its first 40 bytes as kind 8's row.
    uint8_t record[72] = {};
    const float params[10] = {0.5f, -0.5f, -0.25f, 20, 1, 2, 3, 4, 5, 25};
    const float first[3] = {1.0f, 0.5f, 1.0f}, second[3] = {0.5f, 0.25f, 2.0f};
    std::memcpy(record, params, sizeof params);
    std::memcpy(record + 40, first, sizeof first);
    std::memcpy(record + 52, second, sizeof second);
    KartMode.variantFlag = 0;
    SetRivalTuning(5, record);
    EXPECT_NEAR(RivalSpeedCap(5, 2, 2), (10.0f + 1.0f + 1.0f) * 1.0f, 1e-4f);
    EXPECT_EQ(KartParamRows[8].topSpeed, 20.0f);
    EXPECT_EQ(KartParamRows[8].speedCap, 25.0f);
    KartMode.variantFlag = 1;
    SetRivalTuning(5, record);
    EXPECT_NEAR(RivalSpeedCap(5, 2, 2), (10.0f + 0.5f + 2.0f) * 0.5f, 1e-4f);
    // A supplied record shorter than its 72 bytes sets nothing.
    const KartMemorySupply savedSupply = KartMemoryCourseInput;
    KartMemoryCourseInput.record = record;
    KartMemoryCourseInput.recordSize = 60;
    KartMode.variantFlag = 0;
    SetRivalTuning(5, record);
    EXPECT_NEAR(RivalSpeedCap(5, 2, 2), (10.0f + 0.5f + 2.0f) * 0.5f, 1e-4f);
    KartMemoryCourseInput = savedSupply;
}

TEST_F(RaceTable, ARivalInSlotFiveLastOnItsFirstLapSettlesAtTheCap) {
    StraightRoad(200);
    SetRivalTuning(2, nullptr);
    RaceTestKart& k = Kart(5, false, 2, {nodes_[0].lane[1][0], 0, nodes_[0].lane[1][1]});
    k.work.state = kKartRival;
    k.work.targetNode = 1;
    k.work.targetLane = 1;
    k.work.previousLane = 1;
    k.work.rank = 6;
    k.work.heading = -0x4000;  // down -z: atan2(-1, 0)
    crt::srand(7);
    float top = 0.0f;
    for (int f = 0; f < 400; ++f) {
        k.work.start = *k.task->objectWork;
        k.work.progress = k.work.targetNode - 1;
        DriveRivalKart(k.task);
        top = std::max(top, k.work.speed);
        ASSERT_GE(k.work.speed, 0.01f);
    }
    EXPECT_NEAR(top, 12.054f, 1e-4f);
    EXPECT_NEAR(k.work.speed, 12.054f, 0.5f);
    // Facing away from its target it brakes (P1 = -0.05 a frame), never below 0.01.
    k.work.heading = 0x4000;
    k.work.speed = 0.2f;
    k.work.start = *k.task->objectWork;
    DriveRivalKart(k.task);
    EXPECT_NEAR(k.work.speed, 0.15f, 1e-5f);
    k.work.speed = 0.03f;
    k.work.heading = 0x4000;
    DriveRivalKart(k.task);
    EXPECT_EQ(k.work.speed, 0.01f);
}

TEST_F(RaceTable, InTenThousandFramesNoRivalLeavesLanesZeroToThree) {
    RingRoad(40);
    KartMode.courseType = 3;
    SetRivalTuning(3, nullptr);
    RaceTestKart& k = Kart(2, false, 3, {nodes_[0].lane[1][0], 0, nodes_[0].lane[1][1]});
    k.work.state = kKartRival;
    k.work.targetNode = 1;
    k.work.previousNode = 0;
    k.work.targetLane = 1;
    k.work.previousLane = 1;
    k.work.heading = 0x4000;  // along +z at (800, 0): round the ring
    Task* manager = CreateRaceManager();
    crt::srand(12345);
    int seen[4] = {};
    for (int f = 0; f < 10000; ++f) {
        k.work.start = *k.task->objectWork;
        DriveRivalKart(k.task);
        startGoalExec(manager);
        ASSERT_GE(k.work.targetLane, 0) << f;
        ASSERT_LE(k.work.targetLane, 3) << f;
        ASSERT_GE(k.work.previousLane, 0) << f;
        ASSERT_LE(k.work.previousLane, 3) << f;
        ++seen[k.work.targetLane];
    }
    // It drove round (about 12 units a frame on a ring of some 5,000) and
    // used every lane, the edge lanes too.
    EXPECT_GE(k.work.bestLaps, 15);
    for (int l = 0; l < 4; ++l) EXPECT_GT(seen[l], 100) << l;
}

// The record of a one-player race at end counter 60, the stage's end at 300.
class RaceRecord : public RaceTable {
protected:
    void SetUp() override {
        RaceTable::SetUp();
        ResetSaveDataState();
        byte_order::WriteLe32(SaveGameData + save_offset::kOwnerAccount, PlatformAccountNumber);
        savedCourse_ = KartCourseType;
        savedRacer_ = KartRacerByte;
        MissionNumber = 0;
    }
    void TearDown() override {
        KartCourseType = savedCourse_;
        KartRacerByte = savedRacer_;
        ResetSaveDataState();
        RaceTable::TearDown();
    }
    // Six karts on a 20-node road, the `winner` slot crossing the start line
    // into its third lap on the next frame, which is frame 12,330 of the race
    // (3'25"50).
    Task* LineUp(int winner) {
        StraightRoad(20);
        for (int s = 0; s < 6; ++s) {
            RaceTestKart& k = Kart(s, s == 0, 2 + s, {5, 0, -150.0f - 10.0f * float(s)});
            k.work.progress = 1;
            k.work.laps = 2;
            k.work.bestLaps = 2;
        }
        RaceTestKart& w = *karts_[size_t(winner)];
        w.work.progress = 19;
        Move(w, {5, 0, 10}, {5, 0, -10});
        Task* manager = CreateRaceManager();
        KartRace.frames = 12329;
        return manager;
    }
    // A new game's best times: 30, 40 and 50 minutes on every course.
    void NewGameTimes() {
        for (int i = 0; i < 3; ++i)
            for (int p = 0; p < 3; ++p)
                SaveGameData[save_offset::kKartRecords + 13 * i + 4 * p] = static_cast<uint8_t>(30 + 10 * p);
    }
    const uint8_t* Record(int index) const { return SaveGameData + save_offset::kKartRecords + 13 * index; }
    int32_t savedCourse_ = 0;
    uint8_t savedRacer_ = 0;
};

TEST_F(RaceRecord, RankOneOnRaceCourseThreeRecordsTimeAndClearedByteQueuesTheAchievementAndSavesOnce) {
    struct Case {
        int courseType;
    } const cases[] = {{4}, {2}};
    size_t queued[2] = {};
    for (const Case& c : cases) {
        NewGameTimes();
        KartMode.courseType = c.courseType;
        KartCourseType = c.courseType - 2;
        KartRacerByte = 0x83;
        Task* manager = LineUp(0);
        const uint32_t saves = SaveCount;
        const size_t pending = QTXWAchievement::GetInstance()->Pending();
        startGoalExec(manager);
        ASSERT_EQ(KartRace.finished, 1);
        EXPECT_EQ(karts_[0]->work.laps, 3);
        EXPECT_EQ(karts_[0]->work.rank, 1);
        EXPECT_EQ(KartRace.clock[0], 3);
        EXPECT_EQ(KartRace.clock[1], 25);
        EXPECT_EQ(KartRace.clock[2], 50);
        // The end counter counts the frames after the finishing one.
        for (int f = 1; f < 60; ++f) startGoalExec(manager);
        EXPECT_EQ(KartRace.endCounter, 59);
        EXPECT_EQ(SaveCount, saves) << "nothing before end counter 60";
        startGoalExec(manager);  // end counter 60
        const uint8_t* r = Record(c.courseType - 2);
        EXPECT_EQ(r[0], 3);
        EXPECT_EQ(r[1], 25);
        EXPECT_EQ(r[2], 50);
        EXPECT_EQ(r[3], 0x83);
        EXPECT_EQ(r[12], 1);
        queued[&c - cases] = QTXWAchievement::GetInstance()->Pending() - pending;
        // The old best times move down one place.
        EXPECT_EQ(r[4], 30);
        EXPECT_EQ(r[8], 40);
        EXPECT_EQ(SaveCount, saves + 1);
        for (int f = 61; f < 300; ++f) startGoalExec(manager);
        EXPECT_EQ(PlayInterruptCode, 0);
        startGoalExec(manager);  // end counter 300
        EXPECT_EQ(PlayInterruptCode, 8);
        EXPECT_EQ(KartRace.hudOff, 1);
        EXPECT_EQ(SaveCount, saves + 1) << "saved once";
        // The other courses' records are untouched.
        for (int i = 0; i < 3; ++i)
            if (i != c.courseType - 2) EXPECT_EQ(Record(i)[12], 0);
        PlayInterruptCode = 0;
        for (auto& k : karts_) k->task->userWork = nullptr;
        karts_.clear();
        FreeAllTasks();
        ResetSaveDataState();
        byte_order::WriteLe32(SaveGameData + save_offset::kOwnerAccount, PlatformAccountNumber);
    }
    // The save itself queues what the record earns, the same for both courses;
    // race course 3 won adds achievement 10.
    EXPECT_EQ(queued[0], queued[1] + 1);
}

TEST_F(RaceRecord, ARivalsWinRecordsNothingButTheStageStillEnds) {
    KartMode.courseType = 4;
    KartCourseType = 2;
    NewGameTimes();
    Task* manager = LineUp(3);
    uint8_t before[13];
    std::memcpy(before, Record(2), 13);
    const uint32_t saves = SaveCount;
    const size_t pending = QTXWAchievement::GetInstance()->Pending();
    startGoalExec(manager);
    ASSERT_EQ(KartRace.finished, 1);
    EXPECT_EQ(karts_[3]->work.rank, 1);
    EXPECT_NE(karts_[0]->work.rank, 1);
    for (int f = 1; f <= 300; ++f) startGoalExec(manager);
    EXPECT_EQ(std::memcmp(before, Record(2), 13), 0);
    EXPECT_EQ(SaveCount, saves);
    EXPECT_EQ(QTXWAchievement::GetInstance()->Pending(), pending);
    EXPECT_EQ(PlayInterruptCode, 8);
}

// In the story the laps count checkpoint gates: a third gate passed ends
// nothing (the run ends by the catch or the story's rules), while in a race
// the same third lap finishes it and the stage ends 300 frames later.
TEST_F(RaceRecord, AThirdCheckpointInTheStoryFinishesNothingAThirdLapInARaceDoes) {
    struct Case {
        int courseType;
        int finished;
        int code;
    } const cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.courseType);
        for (auto& k : karts_) k->task->userWork = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        karts_.clear();
        KartRace = KartRaceGlobals{};
        KartRace.timeLimit = 3600;
        PlayInterruptCode = 0;
        KartMode.courseType = c.courseType;
        KartMode.story = c.courseType <= 1 ? 1 : 0;
        KartCourseType = c.courseType;
        NewGameTimes();
        Task* manager = LineUp(0);
        for (int f = 0; f <= 300; ++f) startGoalExec(manager);
        EXPECT_EQ(karts_[0]->work.laps, 3);
        EXPECT_EQ(KartRace.finished, c.finished);
        EXPECT_EQ(PlayInterruptCode, c.code);
    }
}

TEST_F(RaceTable, AZeroLengthNodeStepRanksWithFractionZero) {
    StraightRoad(10);
    // Nodes 4 and 5 at one point.
    nodes_[5] = nodes_[4];
    RaceTestKart& onNode = Kart(0, true, 2, {nodes_[4].lane[1][0], 0, nodes_[4].lane[1][1]});
    RaceTestKart& past = Kart(1, false, 3, {nodes_[4].lane[1][0], 0, nodes_[4].lane[1][1] - 40.0f});
    onNode.work.progress = 4;
    past.work.progress = 4;
    onNode.work.laps = past.work.laps = 1;
    // ((1 + 10) x 1000 + 4) x 1000 = 11,004,000 and nothing for the fraction.
    EXPECT_EQ(KartRankScore(onNode.task), 11004000.0f);
    EXPECT_EQ(KartRankScore(past.task), 11004000.0f);
    // A kart halfway along an ordinary step counts 50: node 6 to node 7.
    RaceTestKart& half = Kart(2, false, 4, {nodes_[6].lane[1][0], 0, nodes_[6].lane[1][1] - 50.0f});
    half.work.progress = 6;
    half.work.laps = 1;
    EXPECT_EQ(KartRankScore(half.task), 11006050.0f);
    // Behind its node (further from the next than the step is long): 0, not negative.
    half.task->objectWork->pos.z = nodes_[6].lane[1][1] + 30.0f;
    EXPECT_EQ(KartRankScore(half.task), 11006000.0f);
    // The ranking of the three stays whole: every rank 1-3 once.
    half.task->objectWork->pos.z = nodes_[6].lane[1][1] - 50.0f;
    Task* manager = CreateRaceManager();
    startGoalExec(manager);
    int ranks[3] = {onNode.work.rank, past.work.rank, half.work.rank};
    EXPECT_EQ(ranks[2], 1);
    std::sort(ranks, ranks + 3);
    EXPECT_EQ(ranks[0], 1);
    EXPECT_EQ(ranks[1], 2);
    EXPECT_EQ(ranks[2], 3);
}

TEST_F(RaceTable, RankKartsSortsTheScoresAndCarriesTheOrder) {
    float scores[6] = {5, 3, 9, 1, 7, 2};
    int32_t order[6] = {0, 1, 2, 3, 4, 5};
    const size_t held = GameBlocksHeld();
    RankKarts(scores, 6, order);
    const float sorted[6] = {1, 2, 3, 5, 7, 9};
    const int32_t carried[6] = {3, 5, 1, 0, 4, 2};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(scores[i], sorted[i]);
        EXPECT_EQ(order[i], carried[i]);
    }
    // Its working block goes back (after the deferred free's sweep).
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held);
}

}  // namespace
