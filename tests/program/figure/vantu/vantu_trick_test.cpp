// The hero family's rails, boards and trick jumps as actions: the rail start
// (motion 104 or 108, speed gained only from a sloping rail), the sideways
// jump off a rail (a turn of 12288 - 800 x |speed|), the balance fall at a
// count of 121, the board trick's grade by forward speed in single precision
// (6.854 is grade 1, 6.855 grade 0), a trickless ramp's step 255 without
// points, the points landed tricks show (1000, 500, 200) and the board's
// head-on crash (82, motion 131 or 132 by the wall's side of the ground).
// The hero's physics row: walk speed 0.46, jog speed 1.39, run speed 2.3,
// jump speed 1.66, top speed band (word 13) 5.09.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "platform/crt.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/vantu/vantu_support.h"
#include "src/figure/vantu/vantu_trick.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud_windows.h"
#include "src/kernel/memory.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "tests/support/low_object.h"

namespace {

Task* FindTask(const char* name) {
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->name != nullptr && t->exec != &FreeTask && std::string(t->name) == name) return t;
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return nullptr;
}

// A rail along +x, three points 100 apart, tilted by `tilt` about Z at every
// point (0: level).
struct Rail {
    PathPoint points[3];
    PathRecord record;
    explicit Rail(int16_t tilt)
        : points{{0, tilt, 100.0f, {0.0f, 0.0f, 0.0f}},
                 {0, tilt, 100.0f, {100.0f, 0.0f, 0.0f}},
                 {0, tilt, 0.0f, {200.0f, 0.0f, 0.0f}}},
          record{1, 3, 200.0f, points, nullptr} {}
};

class VantuTrickTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetGravity();
        CurrentStage = 10;
        TwoPlayerMode = 0;
        TechniqueCount = 0;
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        PlayerControlEnabled[0] = 1;
        Enter(kVantuKindHero);
        PlayerObjectWorks[0] = &object_;
        PlayerWorks[0] = &work();
        PlayerVelocityWorks[0] = &velocity_;
        ramp_ = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 2, nullptr, "Ramp");
        ASSERT_NE(ramp_, nullptr);
    }
    void TearDown() override {
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        PlayerVelocityWorks[0] = nullptr;
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        FreeAllTasks();
        SweepDeferredFree(1);
        CurrentStage = 0;
        TechniqueCount = 0;
    }
    void Enter(int8_t kind) {
        vantu_ = {};
        object_ = {};
        velocity_ = {};
        work().kind = kind;
        work().characterId = kind == kVantuKindRival || kind == kVantuKindDouble ? 1 : 0;
        work().physics = PlayerPhysicsTable[kind];
    }
    PlayerWork& work() { return vantu_.player; }
    int32_t Act() { return RunVantuTrickAction(&object_, &velocity_, &work(), &vantu_); }
    void Request(uint8_t code) {
        object_.nextAction = code;
        object_.flags = uint16_t(object_.flags | kPlayerFlagActionRequest);
        ApplyVantuActionRequest(&vantu_, &object_, &velocity_, &work());
        object_.flags = uint16_t(object_.flags & ~kPlayerFlagActionRequest);
    }
    // Standing on the ramp task, of `kind`, trickless when asked.
    void OnRamp(int8_t kind, bool trickless) {
        ramp_->objectWork->kind = kind;
        ramp_->userWork->data[1] = trickless ? 1 : 0;
        work().objectUnder = ramp_;
    }
    // The points of the technique score shown, 0 when none.
    static int32_t ShownPoints() {
        Task* t = FindTask("DispTechniqueScore");
        return t != nullptr ? reinterpret_cast<TechniqueScoreWork*>(t->userWork)->points : 0;
    }

    VantuWork vantu_{};
    ObjectWork object_{};
    PlayerVelocityWork velocity_{};
    Task* ramp_ = nullptr;
};

// Request 31 on a level rail: action 71, motion 104 or 108 (both come up over
// the random draws), forward speed as it was, up speed 0. On a rail sloping
// by a about Z the forward speed gains |up speed| x |sin a|; without a path
// the request is ignored.
TEST_F(VantuTrickTest, ARailStartGainsSpeedOnlyOnASlope) {
    lowtest::LowObject<Rail> levelRail(0);  // low: the record refers to its points
    Rail& level = *levelRail;
    std::set<int16_t> motions;
    for (uint32_t seed = 1; seed <= 36001; seed += 1500) {
        crt::srand(seed);
        Enter(kVantuKindHero);
        work().path = &level.record;
        work().pathDistance = 50.0f;
        object_.pos = {50.0f, 0.0f, 0.0f};
        object_.action = 10;
        work().localSpeed = {4.0f, -3.0f, 0.0f};
        Request(31);
        EXPECT_EQ(object_.action, 71);
        motions.insert(work().motion.requested);
        EXPECT_EQ(work().localSpeed.x, 4.0f);
        EXPECT_EQ(work().localSpeed.y, 0.0f);
        EXPECT_NE(object_.flags & kPlayerFlagAutoRun, 0);
    }
    EXPECT_EQ(motions, (std::set<int16_t>{104, 108}));

    const int16_t tilt = 0x1000;               // 22.5 degrees
    lowtest::LowObject<Rail> slopeRail(tilt);  // low: the record refers to its points
    Rail& slope = *slopeRail;
    Enter(kVantuKindHero);
    work().path = &slope.record;
    work().pathDistance = 50.0f;
    object_.action = 10;
    work().localSpeed = {4.0f, -3.0f, 0.0f};
    Request(31);
    EXPECT_EQ(object_.action, 71);
    EXPECT_NEAR(work().localSpeed.x, 4.0f + 3.0f * std::sin(22.5 * M_PI / 180.0), 1e-3);
    // Backwards on the slope the gain adds to the backward speed.
    Enter(kVantuKindHero);
    work().path = &slope.record;
    work().pathDistance = 50.0f;
    work().localSpeed = {-4.0f, -3.0f, 0.0f};
    Request(31);
    EXPECT_NEAR(work().localSpeed.x, -4.0f - 3.0f * std::sin(22.5 * M_PI / 180.0), 1e-3);

    Enter(kVantuKindHero);
    object_.action = 10;
    Request(31);
    EXPECT_EQ(object_.action, 10);
}

// A jump with the stick to one side leaves the rail turned toward that side
// by 12288 - 800 x |speed|, at least at the jog speed, up speed + 0.45 -
// 0.026 x |speed|, no control for 12; with the stick ahead it is the plain
// jump (action 6).
TEST_F(VantuTrickTest, JumpingOffSidewaysTurnsLessTheFasterTheRail) {
    struct Case {
        float speed;
        int32_t stick;  // relative to the facing
    };
    const Case cases[] = {{0.5f, 0x4000}, {5.0f, 0x4000}, {10.0f, -0x4000}, {12.0f, 0x7000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.stick);
        Enter(kVantuKindHero);
        object_.action = 71;
        object_.flags = 0x2001;
        object_.ang.y = 0x2000;
        work().localSpeed = {c.speed, 0.0f, 0.0f};
        AnalogInput[0] = {0x2000 + c.stick, 1.0f};
        ActionButtons[0].aPressed = 1;
        EXPECT_EQ(Act(), 1);
        EXPECT_EQ(object_.action, 10);
        EXPECT_EQ(work().motion.requested, 15);
        EXPECT_EQ(object_.flags & kPlayerFlagAutoRun, 0);
        const int32_t turn = int32_t(12288.0f - 800.0f * c.speed);
        const int32_t expected = c.stick > 0 ? 0x2000 + turn : 0x2000 - turn;
        EXPECT_EQ(int16_t(object_.ang.y), int16_t(expected));
        EXPECT_FLOAT_EQ(work().localSpeed.x, std::max(c.speed, 1.39f));
        EXPECT_FLOAT_EQ(work().localSpeed.y, 0.45f - 0.026f * c.speed);
        EXPECT_EQ(work().noControlTimer, 12);
    }
    Enter(kVantuKindHero);
    object_.action = 71;
    object_.flags = 0x2001;
    work().localSpeed = {5.0f, 0.0f, 0.0f};
    AnalogInput[0] = {0, 1.0f};
    ActionButtons[0].aPressed = 1;
    Act();
    EXPECT_EQ(object_.action, 6);
    EXPECT_EQ(object_.ang.y, 0);
    EXPECT_EQ(object_.flags & kPlayerFlagAutoRun, 0);
}

// Off balance for 121 frames the hero falls off (action 10, motion 15),
// turned a quarter toward the lean of motion 112 (-0x4000) or 113
// (+0x4000); at 120 it keeps grinding and offers request 71.
TEST_F(VantuTrickTest, ABalanceCountOf121DropsTheHero) {
    struct Case {
        int16_t count, motion;
        uint8_t action;
        int32_t facing;
    };
    const Case cases[] = {{121, 112, 10, -0x4000}, {121, 113, 10, 0x4000}, {120, 112, 71, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.motion);
        Enter(kVantuKindHero);
        object_.action = 71;
        object_.flags = 0x2001;
        work().localSpeed = {0.5f, 0.0f, 0.0f};
        work().motion.current = work().motion.requested = c.motion;
        vantu_.chargeTimer = c.count;
        Act();
        EXPECT_EQ(object_.action, c.action);
        EXPECT_EQ(object_.ang.y, c.facing);
        if (c.action == 10) {
            EXPECT_EQ(work().motion.requested, 15);
            EXPECT_EQ(PlayerVelocityOf(&velocity_)->target.y, c.facing);
            EXPECT_FLOAT_EQ(work().localSpeed.x, 1.39f);
            EXPECT_EQ(object_.flags & kPlayerFlagAutoRun, 0);
        } else {
            EXPECT_EQ(work().requestCount, 1);
            EXPECT_EQ(work().requests[0], 71);
        }
    }
}

// A board jump on a kind-24 ramp: grade 0 above 6.854, 1 above 5.06, 2 above
// 3.22 (action 81 with the grade's motion), else the plain board jump's
// motion 127 in action 80 (step 3); single-precision edges.
TEST_F(VantuTrickTest, TheBoardTrickGradeFollowsTheSpeed) {
    struct Case {
        int8_t kind;
        float speed;
        uint8_t action;
        int16_t motion;
        int8_t step;
    };
    const Case cases[] = {
        {kVantuKindHero, 6.854f, 81, 143, 1},   {kVantuKindHero, 6.855f, 81, 142, 0},
        {kVantuKindHero, 5.06f, 81, 144, 2},    {kVantuKindHero, 5.07f, 81, 143, 1},
        {kVantuKindHero, 3.23f, 81, 144, 2},    {kVantuKindHero, 3.22f, 80, 127, 3},
        {kVantuKindRival, 7.0f, 81, 135, 0},    {kVantuKindRival, 4.0f, 81, 133, 2},
        {kVantuKindSprinter, 6.0f, 81, 140, 1}, {kVantuKindDouble, 6.0f, 81, 137, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.speed);
        Enter(c.kind);
        OnRamp(24, false);
        object_.action = 76;
        object_.flags = kPlayerFlagOnGround;
        work().localSpeed = {c.speed, 0.0f, 0.0f};
        ActionButtons[0].aPressed = 1;
        Act();
        EXPECT_EQ(object_.action, c.action);
        EXPECT_EQ(work().motion.requested, c.motion);
        EXPECT_EQ(vantu_.trickStep, c.step);
    }
    // Off a ramp it is the plain board jump: up speed the jump speed.
    Enter(kVantuKindHero);
    object_.action = 76;
    object_.flags = kPlayerFlagOnGround;
    work().localSpeed = {7.0f, 0.0f, 0.0f};
    ActionButtons[0].aPressed = 1;
    Act();
    EXPECT_EQ(object_.action, 80);
    EXPECT_EQ(work().motion.requested, 127);
    EXPECT_FLOAT_EQ(work().localSpeed.y, 1.66f);
}

// Landing: the board trick shows its grade's points (1000, 500, 200; none
// for step 3 or 255), the trick jump on foot its step's; each shown trick
// is counted.
TEST_F(VantuTrickTest, LandedTricksShowTheirPoints) {
    struct Case {
        uint8_t action;
        int8_t step;
        int32_t points;
    };
    const Case cases[] = {{81, 0, 1000}, {81, 1, 500},  {81, 2, 200}, {81, -1, 0},
                          {75, 2, 200},  {73, 0, 1000}, {75, -1, 0},  {73, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.action) << " " << int(c.step));
        FreeAllTasks();
        SweepDeferredFree(1);
        TechniqueCount = 0;
        Enter(kVantuKindHero);
        object_.action = c.action;
        object_.flags = kPlayerFlagOnGround;  // on the ground
        work().localSpeed = {3.0f, 0.0f, 0.0f};
        PlayerVelocityOf(&velocity_)->velocity = {3.0f, 0.0f, 0.0f};
        vantu_.trickStep = c.step;
        Act();
        EXPECT_EQ(object_.action, c.action == 81 ? 76 : 1);
        EXPECT_EQ(ShownPoints(), c.points);
        EXPECT_EQ(TechniqueCount, c.points != 0 ? 1 : 0);
    }
    // In the air nothing is shown yet.
    FreeAllTasks();
    SweepDeferredFree(1);
    Enter(kVantuKindHero);
    object_.action = 81;
    vantu_.trickStep = 0;
    Act();
    EXPECT_EQ(object_.action, 81);
    EXPECT_EQ(ShownPoints(), 0);
}

// A trickless ramp (its work's second byte set) still launches with the
// trick's motion, but the step is 255 and the landing shows nothing: on foot
// (the jump on a kind-24 ramp faster than the run speed) and on the board.
TEST_F(VantuTrickTest, ATricklessRampGivesStep255AndNoPoints) {
    for (bool trickless : {false, true}) {
        SCOPED_TRACE(trickless);
        FreeAllTasks();
        SweepDeferredFree(1);
        ramp_ = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 2, nullptr, "Ramp");
        ASSERT_NE(ramp_, nullptr);
        Enter(kVantuKindHero);
        OnRamp(24, trickless);
        object_.action = 1;
        object_.flags = kPlayerFlagOnGround;
        work().localSpeed = {4.0f, 0.0f, 0.0f};
        ActionButtons[0].aPressed = 1;
        EXPECT_EQ(CheckVantuJump(&object_, &work(), &vantu_), 1);
        EXPECT_EQ(object_.action, 75);
        EXPECT_EQ(work().motion.requested, 117);
        EXPECT_EQ(vantu_.trickStep, trickless ? -1 : 2);
        ActionButtons[0].aPressed = 0;
        Act();  // landed at once
        EXPECT_EQ(ShownPoints(), trickless ? 0 : 200);

        FreeAllTasks();
        SweepDeferredFree(1);
        ramp_ = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 2, nullptr, "Ramp");
        ASSERT_NE(ramp_, nullptr);
        Enter(kVantuKindHero);
        OnRamp(24, trickless);
        object_.action = 76;
        object_.flags = kPlayerFlagOnGround;
        work().localSpeed = {7.0f, 0.0f, 0.0f};
        ActionButtons[0].aPressed = 1;
        Act();
        EXPECT_EQ(object_.action, 81);
        EXPECT_EQ(work().motion.requested, 142);
        EXPECT_EQ(vantu_.trickStep, trickless ? -1 : 0);
        ActionButtons[0].aPressed = 0;
        Act();
        EXPECT_EQ(object_.action, 76);
        EXPECT_EQ(ShownPoints(), trickless ? 0 : 1000);
    }
}

// The head-on board crash: action 82 with motion 131 when the ground's up
// vector is less than half a turn from the wall's normal around the
// velocity, else 132; the crash ends into the ride once the motion moved on.
TEST_F(VantuTrickTest, AHeadOnBoardCrashGives82) {
    struct Case {
        VxVector velocity;
        int16_t motion;
    };
    // Up (0, 1, 0) and normal (1, 0, 0) are a quarter turn apart; measured
    // around a velocity along -z, where normal x up points against it, the
    // angle is three quarters.
    const Case cases[] = {{{0.0f, 0.0f, 3.0f}, 131}, {{0.0f, 0.0f, -3.0f}, 132}, {{-3.0f, 0.0f, 0.0f}, 131}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.velocity.x << " " << c.velocity.z);
        Enter(kVantuKindHero);
        object_.action = 76;
        work().surfaceUp = {0.0f, 1.0f, 0.0f};
        work().wallNormal = {1.0f, 0.0f, 0.0f};
        PlayerVelocityOf(&velocity_)->velocity = c.velocity;
        CrashVantuBoard(&object_, &velocity_, &work());
        EXPECT_EQ(object_.action, 82);
        EXPECT_EQ(work().motion.requested, c.motion);
    }
    // The crash runs while its motion plays, then the ride goes on.
    Act();
    EXPECT_EQ(object_.action, 82);
    work().motion.requested = 121;
    Act();
    EXPECT_EQ(object_.action, 76);
    EXPECT_EQ(work().motion.frame, 0.0f);
}

}  // namespace
