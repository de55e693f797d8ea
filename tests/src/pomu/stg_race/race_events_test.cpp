// Course events: which hit starts what in which behaviour (the goal line, the
// box's knock sequence with its think time, the fright, the take-off and jump
// cubes, the turn and lane cubes, the fruit trigger, the tree and the fruit
// of the racer's target, the puzzle board and the toy shelf), and the event
// behaviours themselves: standing still, the hit's field, the shaking, the
// eating, the choice of a toy, the search over the shelf, the carrying to a
// panel, the wait and the delivery with its knock-back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/crt.h"
#include "port/vx_motionctl.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_eat.h"
#include "src/pomu/al_ground.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_race/race_events.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_objects.h"
#include "src/pomu/stg_race/race_pomu.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tests/support/race_contacts.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

constexpr int kRaceEvIntelligenceWord = 6;

class RaceEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        FreeAllTasks();
        ALW_ClearAll();
        ResetGardenStandIns();
        AL_CurrentArea = AL_NextArea = kAreaRace;
        ALW_GardenRunning = 1;
        RaceMode = kRaceModeBeginner;  // course kind 2: no water, no hook
        RaceGroup = 2;
        RaceCourseIndex = 0;
        RaceTrees = {};
        RacePuzzle = {};
        RaceAnswer = 0;
        ALR_ClearLanes();
        table_.assign(600, MotionTableEntry{});
        for (MotionTableEntry& e : table_) {
            e.next = -1;
            e.blendFrames = 12;
            e.end = 10.0f;
            e.speed = 1.0f;
        }
        c = NewRacer();
        crt::srand(7);
    }
    void TearDown() override {
        if (c != nullptr) Retire(*c);
        FreeAllTasks();
        ALW_ClearAll();
        for (RacerEntry& e : RacerTable) e = {};
        RaceFinishCount = 0;
        RaceClockRunning = 0;
        RaceTrees = {};
        RacePuzzle = {};
        hooks_.Restore();
    }
    // A registered racer in slot 0 with a body record, standing on ground.
    std::unique_ptr<Creature> NewRacer() {
        if (c != nullptr) Retire(*c);
        auto made = MakeCreature();
        made->work.groundMode = kGroundRaceCourse;
        made->move.gravity = -0.05f;
        made->work.stamina = made->work.staminaTarget = 10000;
        InitMotionControl(&made->work.motion, table_.data());
        EXPECT_GE(ALW_Register(kAlwPomu, &made->task, 5, &made->data), 0);
        // A registry entry keeps the target of its last owner.
        if (ALW_Entry* e = ALW_EntryOf(&made->task)) e->target = nullptr;
        body_.Attach(*made);
        for (RacerEntry& e : RacerTable) e = {8, 1, 8, 0, nullptr};
        RacerTable[0] = {8, 0, 8, 0, &made->task};
        RaceFinishCount = 0;
        RaceClockRunning = 1;
        return made;
    }
    void Retire(Creature& k) {
        k.work.object.collision = nullptr;
        if (k.task.child != nullptr) FreeTaskWhenChildless(&k.task);  // its fields
        ALW_Unregister(&k.task);
    }
    void Intelligence(uint16_t word) { c->data.statPoints[kRaceEvIntelligenceWord] = word; }
    Task* Target() {
        const ALW_Entry* e = ALW_EntryOf(&c->task);
        return e != nullptr && e->target != nullptr ? e->target->task : nullptr;
    }
    Task* Held() {
        const ALW_Entry* p = ALW_GetPartner(&c->task);
        return p != nullptr ? p->task : nullptr;
    }
    PomuBehavior& q() { return c->work.behavior; }

    sampletest::ObjectKernelHooks hooks_;
    std::vector<MotionTableEntry> table_;
    racetest::Body body_;
    std::unique_ptr<Creature> c;
};

// ---- The dispatch ----

TEST_F(RaceEventsTest, GoalLineCountsOnlyWhileRunningStumblingOrFlying) {
    struct Case {
        const char* what;
        PomuBehaviorFn running;
        bool goal;
    };
    const Case cases[] = {
        {"running", ALR_BhvRun, true},
        {"stumbling", ALR_BhvStumble, true},
        {"flying", ALR_BhvFly, true},
        {"running fast", ALR_BhvRunFast, false},
        {"jumping", ALR_BhvJump, false},
        {"swimming", ALR_BhvSwim, false},
        {"climbing", ALR_BhvClimb, false},
        {"stopping short", ALR_BhvStopShort, false},
        {"thinking", ALR_BhvThink, false},
        {"going to a tree", ALR_BhvGoToTarget, false},
        {"frightened", ALR_BhvFright, false},
        {"searching a toy", ALR_BhvSearchToy, false},
        {"carrying a toy", ALR_BhvCarryToy, false},
    };
    // The goal-only dispatch the benchmark compares with agrees on the goal.
    for (auto dispatch : {ALR_CourseEvents, ALR_CourseEventsGoalOnly}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.what);
            c = NewRacer();
            racetest::Thing goal(kRaceEvGoalCube);
            body_.Add(1, &goal.task);
            AL_SetBehavior(&c->task, k.running, -1);
            dispatch(&c->task);
            EXPECT_EQ(c->current() == ALR_BhvGoalRun, k.goal);
            EXPECT_EQ(RacerTable[0].finished, k.goal ? 1 : 0);
        }
    }
}

TEST_F(RaceEventsTest, BoxQueuesTheKnockSequenceWithTheThinkTime) {
    struct Case {
        uint16_t intelligence;  // the word; A = word x 3
        int32_t think;          // (15,000 - A) / 50, 0 when below
    };
    const Case cases[] = {{0, 300}, {1000, 240}, {5000, 0}, {9000, 0}};
    for (PomuBehaviorFn running : {ALR_BhvRun, ALR_BhvStumble}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.intelligence);
            c = NewRacer();
            Intelligence(k.intelligence);
            racetest::Thing box(kRaceEvBox);
            body_.Add(1, &box.task);
            AL_SetBehavior(&c->task, running, -1);
            c->work.flags |= kRacerFlagNoTurn;
            ALR_CourseEvents(&c->task);
            const PomuBehaviorFn order[] = {ALR_BhvStopShort, ALR_BhvThink, ALR_BhvStartle,
                                            ALR_BhvHit,       ALR_BhvStand, ALR_BhvRun};
            const int32_t limits[] = {20, k.think, -1, 80, 50, -1};
            for (int i = 0; i < 6; ++i) {
                EXPECT_EQ(q().slots[i], order[i]) << i;
                EXPECT_EQ(q().limits[i], limits[i]) << i;
            }
            EXPECT_EQ(q().slots[6], nullptr);
            EXPECT_EQ(q().index, 0);
            EXPECT_EQ(c->work.flags & kRacerFlagNoTurn, 0u);
        }
    }
    // A racer doing anything else walks past the box.
    c = NewRacer();
    racetest::Thing box(kRaceEvBox);
    body_.Add(1, &box.task);
    AL_SetBehavior(&c->task, ALR_BhvSwim, -1);
    ALR_CourseEvents(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvSwim);
    EXPECT_EQ(q().slots[1], nullptr);
}

TEST_F(RaceEventsTest, ThinkTimeOfZeroEndsTheThinkingAtOnce) {
    struct Case {
        int32_t limit;
        int steps;  // race steps until the startle runs
    };
    const Case cases[] = {{0, 1}, {1, 1}, {3, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.limit);
        c = NewRacer();
        c->work.frameCounter = 1;  // off the lane change's beat
        AL_SetBehavior(&c->task, ALR_BhvThink, k.limit);
        q().slots[1] = ALR_BhvStartle;
        q().limits[1] = -1;
        q().count = 2;
        for (int s = 1; s < k.steps; ++s) {
            ALR_RacerStep(&c->task);
            EXPECT_EQ(c->current(), ALR_BhvThink) << s;
        }
        ALR_RacerStep(&c->task);
        EXPECT_EQ(c->current(), ALR_BhvStartle);
    }
}

TEST_F(RaceEventsTest, ThinkTimeByIntelligence) {
    // A = intelligence x 3: (15,000 - A) / 50, truncated; 0 from 15,000 on.
    const int32_t cases[][2] = {{0, 300},   {3000, 240}, {14999, 0}, {15000, 0},
                                {15001, 0}, {30000, 0},  {100, 298}, {7525, 149}};
    for (const auto& k : cases) EXPECT_EQ(ALR_ThinkFrames(k[0]), k[1]) << k[0];
}

TEST_F(RaceEventsTest, FrightStartsOnceAndRunsItsFiveHundredFrames) {
    racetest::Thing field(kRaceEvFright);
    body_.Add(1, &field.task);
    AL_SetBehavior(&c->task, ALR_BhvGoalRun, -1);  // whatever the racer does
    ALR_CourseEvents(&c->task);
    ASSERT_EQ(c->current(), ALR_BhvFright);
    EXPECT_EQ(q().limits[0], 500);
    EXPECT_EQ(q().slots[1], AL_BehaviorStandUp);
    EXPECT_EQ(q().slots[2], ALR_BhvRun);
    EXPECT_EQ(q().slots[3], nullptr);
    // The field stays on the racer: the fright goes on and is not restarted.
    c->work.frameCounter = 1;
    for (int s = 0; s < 10; ++s) ALR_RacerStep(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvFright);
    EXPECT_EQ(q().limits[0], 490);
    EXPECT_EQ(q().slots[1], AL_BehaviorStandUp);
}

TEST_F(RaceEventsTest, FlightAndJumpCubesWhileRunning) {
    struct Case {
        int32_t kind;
        PomuBehaviorFn running;
        PomuBehaviorFn after;
    };
    const Case cases[] = {
        {kRaceEvFlyCube, ALR_BhvRun, ALR_BhvFly},         {kRaceEvJumpCube, ALR_BhvRun, ALR_BhvJump},
        {kRaceEvFlyCube, ALR_BhvStumble, ALR_BhvFly},     {kRaceEvJumpCube, ALR_BhvStumble, ALR_BhvJump},
        {kRaceEvFlyCube, ALR_BhvSwim, ALR_BhvSwim},       {kRaceEvJumpCube, ALR_BhvClimb, ALR_BhvClimb},
        {kRaceEvFlyCube, ALR_BhvRunFast, ALR_BhvRunFast},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        c = NewRacer();
        racetest::Thing cube(k.kind);
        body_.Add(1, &cube.task);
        AL_SetBehavior(&c->task, k.running, -1);
        c->work.flags |= kPomuFlagCourseCollide;
        c->work.flags &= ~kPomuFlagCourseLand;
        ALR_CourseEvents(&c->task);
        EXPECT_EQ(c->current(), k.after);
        const bool took = k.after != k.running;
        EXPECT_EQ((c->work.flags & kPomuFlagCourseCollide) == 0, took);
        EXPECT_EQ((c->work.flags & kPomuFlagCourseLand) != 0, took);
    }
}

TEST_F(RaceEventsTest, TurnCubeFreesTheTurningAndTheLaneCubeFixesALaneOnce) {
    racetest::Thing turn(kRaceEvTurnCube);
    body_.Add(1, &turn.task);
    AL_SetBehavior(&c->task, ALR_BhvRun, -1);
    c->work.flags |= kRacerFlagNoTurn;
    ALR_CourseEvents(&c->task);
    EXPECT_EQ(c->work.flags & kRacerFlagNoTurn, 0u);
    EXPECT_EQ(c->current(), ALR_BhvRun);

    // The lane cube: a free lane n at n / 8 + 1 / 16, then the lane is fixed.
    c = NewRacer();
    racetest::Thing lane(kRaceEvLaneCube);
    body_.Add(1, &lane.task);
    AL_SetBehavior(&c->task, ALR_BhvRun, -1);
    c->work.lane = 0.5f;
    ALR_CourseEvents(&c->task);
    ASSERT_NE(c->work.flags & kPomuFlagCourseNearLine, 0u);
    const float first = c->work.lane;
    bool onALane = false;
    for (int n = 0; n < 8; ++n) onALane = onALane || first == float(n) * 0.125f + 0.0625f;
    EXPECT_TRUE(onALane) << first;
    ALR_CourseEvents(&c->task);
    EXPECT_EQ(c->work.lane, first);
}

TEST_F(RaceEventsTest, FruitTriggerSendsTheRacerToAFreeTreeOrIsIgnored) {
    racetest::Thing treeA(kRaceEvTreeTrunk), treeB(kRaceEvTreeTrunk);
    ASSERT_GE(ALW_Register(kAlwPlot, &treeA.task, 0, nullptr), 0);
    ASSERT_GE(ALW_Register(kAlwPlot, &treeB.task, 0, nullptr), 0);
    RaceTrees.entries[0] = {&treeA.task, nullptr, 1};  // taken by another racer
    RaceTrees.entries[1] = {&treeB.task, nullptr, 0};
    RaceTrees.count = 2;
    racetest::Thing cube(kRaceEvFruitCube);
    body_.Add(1, &cube.task);
    AL_SetBehavior(&c->task, ALR_BhvRun, -1);
    ALR_CourseEvents(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvGoToTarget);
    EXPECT_EQ(Target(), &treeB.task);
    EXPECT_EQ(RaceTrees.entries[1].taken, 1);

    // Every tree taken: the racer runs on without a target.
    c = NewRacer();
    body_.Add(1, &cube.task);
    AL_SetBehavior(&c->task, ALR_BhvRun, -1);
    ALR_CourseEvents(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvRun);
    EXPECT_EQ(Target(), nullptr);
    ALW_Unregister(&treeA.task);
    ALW_Unregister(&treeB.task);
}

TEST_F(RaceEventsTest, TreeAndFruitCountOnlyFromTheRacersTarget) {
    racetest::Thing tree(kRaceEvTreeTrunk), otherTree(kRaceEvTreeTrunk);
    racetest::Thing fruit(kRaceEvFruit), otherFruit(kRaceEvFruit);
    ASSERT_GE(ALW_Register(kAlwPlot, &tree.task, 0, nullptr), 0);
    ASSERT_GE(ALW_Register(kAlwPlot, &otherTree.task, 0, nullptr), 0);
    ASSERT_GE(ALW_Register(kAlwFruit, &fruit.task, 0, nullptr), 0);
    ASSERT_GE(ALW_Register(kAlwFruit, &otherFruit.task, 0, nullptr), 0);
    RaceTrees.entries[0] = {&tree.task, nullptr, 1};
    RaceTrees.count = 1;

    // Another tree's trunk: the racer goes on to its own.
    ASSERT_EQ(ALW_SetTarget(&c->task, &tree.task), 1);
    AL_SetBehavior(&c->task, ALR_BhvGoToTarget, -1);
    body_.Add(1, &otherTree.task);
    ALR_CourseEvents(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvGoToTarget);
    // Its own: the shaking, with the hands' class bits and a hit field.
    body_.Add(1, &tree.task);
    ALR_CourseEvents(&c->task);
    ASSERT_EQ(c->current(), ALR_BhvShakeTree);
    ALR_BhvShakeTree(&c->task);
    EXPECT_EQ(body_.shapes[1].classMask & 0x70, 0x70);
    ASSERT_NE(c->work.fieldTask, nullptr);
    EXPECT_EQ(c->work.fieldTask->objectWork->collision->shapes[0].kind, kRaceEvHitField);

    // The tree drops its fruit: the fruit becomes the target.
    body_.Clear();
    racetest::Thing dropped(kRaceEvTreeDropped);
    body_.Add(1, &dropped.task);
    RaceTrees.entries[0].fruit = &fruit.task;
    ALR_BhvShakeTree(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvGoToTarget);
    EXPECT_EQ(Target(), &fruit.task);

    // Another fruit does not count; the target's is taken into the hands.
    body_.Clear();
    body_.Add(1, &otherFruit.task);
    ALR_CourseEvents(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvGoToTarget);
    body_.Add(1, &fruit.task);
    ALR_CourseEvents(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvEat);
    EXPECT_EQ(Held(), &fruit.task);
    EXPECT_EQ(Target(), nullptr);

    // A fruit another holds already stays with it: the eating ends at once.
    c = NewRacer();
    ASSERT_EQ(ALW_LinkBoth(&otherTree.task, &otherFruit.task), 1);  // a holder of its own
    ASSERT_EQ(ALW_SetTarget(&c->task, &otherFruit.task), 1);
    AL_SetBehavior(&c->task, ALR_BhvGoToTarget, -1);
    body_.Add(1, &otherFruit.task);
    ALR_CourseEvents(&c->task);
    ASSERT_EQ(c->current(), ALR_BhvEat);
    EXPECT_EQ(Held(), nullptr);
    EXPECT_EQ(ALW_GetPartner(&otherTree.task), ALW_EntryOf(&otherFruit.task));
    ALR_BhvEat(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvRun);

    // A tree that drops nothing sends the racer on.
    c = NewRacer();
    RaceTrees.entries[0].fruit = nullptr;
    ASSERT_EQ(ALW_SetTarget(&c->task, &tree.task), 1);
    AL_SetBehavior(&c->task, ALR_BhvShakeTree, -1);
    body_.Add(1, &dropped.task);
    ALR_BhvShakeTree(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvRun);
    for (racetest::Thing* t : {&tree, &otherTree, &fruit, &otherFruit}) ALW_Unregister(&t->task);
}

TEST_F(RaceEventsTest, EatingChewsUntilTheFruitIsGone) {
    racetest::Thing fruit(kRaceEvFruit);
    ASSERT_GE(ALW_Register(kAlwFruit, &fruit.task, 0, nullptr), 0);
    AL_SetBehavior(&c->task, ALR_BhvEat, -1);
    AL_HoldObject(&c->task, &fruit.task);
    ALR_BhvEat(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvEat);
    EXPECT_EQ(ALW_EntryOf(&fruit.task)->message, 2);  // the chewing
    EXPECT_EQ(body_.shapes[1].classMask & 0x70, 0x70);
    ALR_BhvEat(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvEat);
    // The last bite: the fruit says it is eaten.
    ALW_EntryOf(&c->task)->message = 4;
    ALR_BhvEat(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvRun);
    EXPECT_EQ(Held(), nullptr);
    ALW_Unregister(&fruit.task);
}

TEST_F(RaceEventsTest, BoardCubeQueuesTheThinkingAndTheChoice) {
    Intelligence(1000);
    racetest::Thing board(kRaceEvBoardCube);
    body_.Add(1, &board.task);
    AL_SetBehavior(&c->task, ALR_BhvRun, -1);
    ALR_CourseEvents(&c->task);
    const PomuBehaviorFn order[] = {ALR_BhvStopShort, ALR_BhvThink, ALR_BhvChooseToy, ALR_BhvRunFast, nullptr};
    const int32_t limits[] = {30, 240, -1, -1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(q().slots[i], order[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q().limits[i], limits[i]) << i;
}

TEST_F(RaceEventsTest, ChoiceHitsTheAskedToyByIntelligence) {
    struct Case {
        uint16_t intelligence;
        double right;  // p + (1 - p) / 4 with p = A x 3 x 0.0001 + 0.3, A = word x 3
    };
    const Case cases[] = {
        {0, 0.475},     // p 0.3
        {100, 0.5425},  // p 0.39
        {200, 0.61},    // p 0.48
        {3000, 1.0},    // p 3.0: always
    };
    RaceAnswer = 2;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.intelligence);
        Intelligence(k.intelligence);
        const int trials = 6000;
        int right = 0, seen[4] = {};
        for (int t = 0; t < trials; ++t) {
            EXPECT_EQ(ALR_BhvChooseToy(&c->task), kBehaviorDone);
            const int32_t toy = ALR_ChosenToy(&c->task);
            ASSERT_GE(toy, 0);
            ASSERT_LE(toy, 3);
            ++seen[toy];
            if (toy == 2) ++right;
        }
        EXPECT_NEAR(double(right) / trials, k.right, 0.025);
        // The other three come up alike: (1 - p) / 4 each.
        const double other = (1.0 - k.right) / 3.0;
        for (int toy : {0, 1, 3}) EXPECT_NEAR(double(seen[toy]) / trials, other, 0.02) << toy;
    }
}

TEST_F(RaceEventsTest, ShelfCubeQueuesTheFetchOnlyWhenRunningFast) {
    racetest::Thing shelf(kRaceEvShelfCube);
    body_.Add(1, &shelf.task);
    AL_SetBehavior(&c->task, ALR_BhvRunFast, -1);
    ALR_CourseEvents(&c->task);
    const PomuBehaviorFn order[] = {ALR_BhvSearchToy, AL_BehaviorWalkToTarget, AL_BehaviorPickUpFruit,
                                    ALR_BhvCarryToy,  ALR_BhvDeliverToy,       nullptr};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(q().slots[i], order[i]) << i;
    c = NewRacer();
    body_.Add(1, &shelf.task);
    AL_SetBehavior(&c->task, ALR_BhvRun, -1);
    ALR_CourseEvents(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvRun);
}

TEST_F(RaceEventsTest, SearchTakesTheChosenToyAndAnyFromTheSixthLook) {
    // The racer believes the board asks for toy 3 (it always picks the asked
    // toy at this intelligence).
    Intelligence(3000);
    RaceAnswer = 3;
    ALR_BhvChooseToy(&c->task);
    ASSERT_EQ(ALR_ChosenToy(&c->task), 3);
    // Shelf toys of the other items in slots 0 to 3, one of toy 3 for slot 6
    // (a toy's item is drawn when it is made: made again until it fits).
    RaceAnswer = 0;
    auto make = [](int slot, bool wantThree) -> Task* {
        const VxVector home = {318.0f, 70.05f, -152.5f - 11.5f * float(slot % 4)};
        for (int tries = 0; tries < 500; ++tries) {
            Task* toy = ALR_CreateKariToy(slot, &home, 0, nullptr);
            if (toy == nullptr) return nullptr;
            if ((ALR_KariToyItem(toy) == 3) == wantThree) return toy;
            FreeTask(toy);
        }
        return nullptr;
    };
    std::vector<Task*> others;
    for (int slot = 0; slot < 4; ++slot) {
        others.push_back(make(slot, false));
        ASSERT_NE(others.back(), nullptr);
    }
    Task* three = make(6, true);
    ASSERT_NE(three, nullptr);

    struct Case {
        const char* what;
        bool withThree;
        int frames;  // until the search ends
    };
    const Case cases[] = {{"the chosen toy at the first look", true, 60}, {"any toy at the sixth look", false, 360}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (int slot = 0; slot < kRaceToySlots; ++slot) RacePuzzle.toys[slot] = nullptr;
        for (int i = 0; i < 4; ++i) RacePuzzle.toys[i] = others[size_t(i)];
        Task* expected = others[0];
        if (k.withThree) {
            RacePuzzle.toys[6] = three;
            expected = three;
        }
        AL_SetBehavior(&c->task, ALR_BhvSearchToy, -1);
        ALW_EntryOf(&c->task)->target = nullptr;
        int frames = 0;
        int32_t result = kBehaviorContinue;
        while (result == kBehaviorContinue && frames < 1000) {
            result = ALR_BhvSearchToy(&c->task);
            ++frames;
        }
        EXPECT_EQ(frames, k.frames);
        EXPECT_EQ(Target(), expected);
        for (Task* toy : RacePuzzle.toys) EXPECT_NE(toy, expected);  // it left the shelf table
        EXPECT_EQ(ALR_ToyLooks(&c->task), k.withThree ? 0 : 5);
        c = NewRacer();
        Intelligence(3000);
        RaceAnswer = 3;
        ALR_BhvChooseToy(&c->task);
    }
}

TEST_F(RaceEventsTest, CarryWaitDeliverAndTheKnockBack) {
    racetest::Thing toy(0), other(0);
    ASSERT_GE(ALW_Register(kAlwToy, &toy.task, 0, nullptr), 0);

    // Every panel is busy: the racer takes panel 0's waiting place and waits
    // once near; it carries on when the panel is its own.
    for (RacePanelSlot& panel : RacePuzzle.panels) panel.racer = &other.task;
    AL_SetBehavior(&c->task, ALR_BhvRunFast, -1);
    AL_SetBehavior(&c->task, ALR_BhvCarryToy, -1);
    AL_HoldObject(&c->task, &toy.task);
    c->work.flags |= kPomuFlagCourseSteer;
    c->work.object.pos = {278.0f, 30.05f, -152.5f + 30.0f};  // 30 from panel 0
    ALR_BhvCarryToy(&c->task);
    EXPECT_EQ(RacePuzzle.panels[0].waiting, &c->task);
    EXPECT_EQ(c->move.target.x, 278.0f);
    EXPECT_EQ(c->move.target.z, -152.5f);
    EXPECT_EQ(c->work.flags & kPomuFlagCourseSteer, 0u);
    EXPECT_EQ(body_.shapes[1].classMask & 0x70, 0x70);
    EXPECT_EQ(c->current(), ALR_BhvCarryToy);
    c->work.object.pos.z = -152.5f + 10.0f;
    ALR_BhvCarryToy(&c->task);
    ASSERT_EQ(c->current(), ALR_BhvWaitPanel);
    ALR_BhvWaitPanel(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvWaitPanel);
    // The panel's racer goes on to the second waiting place: the waiting
    // racer moves up and carries on.
    RacePuzzle.panels[0] = {nullptr, &c->task, &other.task};
    ALR_BhvWaitPanel(&c->task);
    ASSERT_EQ(c->current(), ALR_BhvCarryToy);
    EXPECT_EQ(RacePuzzle.panels[0].racer, &c->task);
    EXPECT_EQ(RacePuzzle.panels[0].waiting, nullptr);
    ALR_BhvCarryToy(&c->task);
    EXPECT_EQ(RacePuzzle.panels[0].racer, &c->task);  // its place is kept
    ALR_BhvCarryToy(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvCarryToy);  // 10 away: not yet at the panel
    c->work.object.pos.z = -152.5f + 3.0f;
    ALR_BhvCarryToy(&c->task);
    ASSERT_EQ(c->current(), ALR_BhvDeliverToy);
    ALR_BhvDeliverToy(&c->task);
    EXPECT_EQ(RacePuzzle.delivered[0], 1);
    EXPECT_EQ(c->current(), ALR_BhvDeliverToy);

    // A falling object: thrown back the other way, 0.2 along and 1 up.
    struct Case {
        int32_t angle;
        float x, z;  // 0.2 sin(angle + 0x8000), 0.2 cos(angle + 0x8000)
    };
    const Case cases[] = {{0, 0.0f, -0.2f}, {0x4000, -0.2f, 0.0f}, {0x2000, -0.14142136f, -0.14142136f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.angle);
        AL_SetBehavior(&c->task, ALR_BhvDeliverToy, -1);
        if (Held() == nullptr) AL_HoldObject(&c->task, &toy.task);
        c->work.object.ang.y = k.angle;
        body_.Clear();
        racetest::Thing falling(kRaceEvFallObject);
        body_.Add(1, &falling.task);
        ALR_BhvDeliverToy(&c->task);
        EXPECT_NEAR(c->move.velocity.x, k.x, 1e-6f);
        EXPECT_FLOAT_EQ(c->move.velocity.y, 1.0f);
        EXPECT_NEAR(c->move.velocity.z, k.z, 1e-6f);
        EXPECT_EQ(c->current(), ALR_BhvKnockedBack);
        EXPECT_EQ(q().limits[0], 500);
        EXPECT_EQ(q().slots[1], ALR_BhvRun);
        EXPECT_EQ(Held(), nullptr);  // the toy leaves the hands
    }

    // The right answer: the run follows.
    AL_SetBehavior(&c->task, ALR_BhvDeliverToy, -1);
    AL_HoldObject(&c->task, &toy.task);
    c->move.velocity = {0.0f, 0.0f, 0.0f};
    body_.Clear();
    racetest::Thing accepted(kRaceEvRightAnswer);
    body_.Add(1, &accepted.task);
    ALR_BhvDeliverToy(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvRun);
    EXPECT_EQ(Held(), nullptr);
    EXPECT_EQ(c->move.velocity.y, 0.0f);
    ALW_Unregister(&toy.task);
}

TEST_F(RaceEventsTest, EmptyHandsOrNoTargetSendTheRacerRunning) {
    const PomuBehaviorFn cases[] = {ALR_BhvEat, ALR_BhvCarryToy, ALR_BhvWaitPanel, ALR_BhvDeliverToy,
                                    ALR_BhvGoToTarget};
    for (PomuBehaviorFn fn : cases) {
        c = NewRacer();
        AL_SetBehavior(&c->task, fn, -1);
        fn(&c->task);
        EXPECT_EQ(c->current(), ALR_BhvRun);
    }
}

// ---- The behaviours ----

TEST_F(RaceEventsTest, StandingBehavioursKeepTheirMotionAndSlowDownOnGround) {
    struct Case {
        const char* what;
        PomuBehaviorFn fn;
        int32_t motion;
    };
    const Case cases[] = {
        {"stop short", ALR_BhvStopShort, 1},       {"stand", ALR_BhvStand, 0},      {"think", ALR_BhvThink, 3},
        {"startle", ALR_BhvStartle, 13},           {"hit", ALR_BhvHit, 190},        {"fright", ALR_BhvFright, 568},
        {"knocked back", ALR_BhvKnockedBack, 568}, {"search", ALR_BhvSearchToy, 3},
    };
    for (const Case& k : cases) {
        for (bool onGround : {true, false}) {
            SCOPED_TRACE(k.what);
            c = NewRacer();
            AL_SetBehavior(&c->task, k.fn, 100);
            c->move.flags = onGround ? kMoveOnGround : 0;
            c->move.velocity = {1.0f, 0.5f, -2.0f};
            c->work.motion.next = -1;
            k.fn(&c->task);
            EXPECT_EQ(c->work.motion.next, k.motion);
            const float keep = onGround ? 0.9f : 1.0f;
            EXPECT_FLOAT_EQ(c->move.velocity.x, 1.0f * keep);
            EXPECT_FLOAT_EQ(c->move.velocity.y, 0.5f * keep);
            EXPECT_FLOAT_EQ(c->move.velocity.z, -2.0f * keep);
        }
    }
}

TEST_F(RaceEventsTest, StartleEndsOnItsSixtiethFrame) {
    AL_SetBehavior(&c->task, ALR_BhvStartle, -1);
    for (int f = 1; f < 60; ++f) ASSERT_EQ(ALR_BhvStartle(&c->task), kBehaviorContinue) << f;
    EXPECT_EQ(ALR_BhvStartle(&c->task), kBehaviorDone);
}

TEST_F(RaceEventsTest, HitPutsAFieldAheadFromThe61stFrame) {
    c->work.object.pos = {10.0f, 2.0f, -4.0f};
    c->work.object.ang.y = 0x4000;  // facing +x
    AL_SetBehavior(&c->task, ALR_BhvHit, 80);
    for (int f = 1; f <= 60; ++f) {
        ALR_BhvHit(&c->task);
        ASSERT_EQ(c->work.fieldTask, nullptr) << f;
    }
    for (int f = 61; f <= 62; ++f) {
        SCOPED_TRACE(f);
        Task* before = c->work.fieldTask;
        ALR_BhvHit(&c->task);
        Task* field = c->work.fieldTask;
        ASSERT_NE(field, nullptr);
        EXPECT_NE(field, before);  // a new one every frame
        const CollisionShape& s = field->objectWork->collision->shapes[0];
        EXPECT_EQ(s.kind, kRaceEvHitField);
        EXPECT_FLOAT_EQ(s.a, 1.5f);
        EXPECT_NEAR(field->objectWork->pos.x, 13.0f, 1e-5f);  // 3 ahead
        EXPECT_NEAR(field->objectWork->pos.y, 3.0f, 1e-5f);   // 1 up
        EXPECT_NEAR(field->objectWork->pos.z, -4.0f, 1e-5f);
    }
}

}  // namespace
