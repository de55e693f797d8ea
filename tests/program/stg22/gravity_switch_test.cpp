// Stage 22's gravity switch and gravity ring, with scripted players: the axis
// code of directions, the angles of a direction, the switch's arrow and target
// by selector and gravity, the press, the 40-frame turn, the re-arm, the
// second player's offer, and the ring's gravity with its cool-down.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/crt.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/stg22/gravity_switch.h"
#include "src/kernel/task.h"
#include "port/qtx_datadll.h"
#include "tests/support/model_scene.h"
#include "tests/support/stg22_records_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stg22_gravity_tube.h"

namespace {

bool Near(const VxVector& a, const VxVector& b, float tol = 1e-4f) {
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol && std::fabs(a.z - b.z) < tol;
}

class GravitySwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        TwoPlayerMode = 0;
        DemoMode = 0;
        CollisionResetAll();
        ResetGravity();
        crt::srand(7);
        ASSERT_NE(LoadTestCharacter(0, 0, "P0Exec"), nullptr);
        PlayerObjectWorks[0]->pos = {100, 0, 0};
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        ResetGravity();
    }
    Task* MakeSwitch(int selector, VxAngle3 ang = {0, 0, 0}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, LoadGravitySwitch, "GSWITCH2");
        t->objectWork->pos = {0, 0, 0};
        t->objectWork->ang = ang;
        t->objectWork->scale = {static_cast<float>(selector), 0, 0};
        return t;
    }
    // One step: the objects, then the collision pass with the players in it.
    void Step() {
        ExecTaskLevel(2);
        Pass();
    }
    void Pass() {
        for (int p = 0; p < 2; ++p)
            if (PlayerTasks[p] != nullptr) CollisionRegister(PlayerTasks[p]);
        CollisionPass();
        SweepDeferredFree(0);
    }
    // Runs the switch with the player away long enough to arm it, then puts
    // player 0 on the press point in the press action.
    void ArmAndPress(const VxVector& press) {
        for (int i = 0; i < 35; ++i) Step();
        PlayerObjectWorks[0]->pos = press;
        PlayerObjectWorks[0]->action = kSwitchPressAction;
    }
    static bool Requested(uint8_t action) {
        return PlayerObjectWorks[0]->nextAction == action &&
               (PlayerObjectWorks[0]->flags & kPlayerFlagActionRequest) != 0;
    }
};

TEST_F(GravitySwitchTest, AxisCodeOfDirections) {
    struct Case {
        VxVector d;
        int32_t code;
    } const cases[] = {{{1, 0, 0}, 0}, {{-1, 0, 0}, 1}, {{0, 1, 0}, 2},      {{0, -1, 0}, 3},
                       {{0, 0, 1}, 4}, {{0, 0, -1}, 5}, {{0.6f, 0.8f, 0}, 0}};
    for (const Case& c : cases) EXPECT_EQ(GravityAxisCodeOf(c.d), c.code) << c.d.x << "," << c.d.y << "," << c.d.z;
}

TEST_F(GravitySwitchTest, AnglesOfADirectionMapBackThroughSetGravityAngles) {
    const VxVector dirs[] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0.6f, -0.8f, 0.0f}};
    for (const VxVector& d : dirs) {
        int32_t ax = 0, az = 0;
        GravityAnglesOf(d, &ax, &az);
        SetGravityAngles(ax, az);
        EXPECT_TRUE(Near(Gravity.direction, d, 0.001f)) << d.x << "," << d.y << "," << d.z;
    }
    // (0, 0, -1): x = asin(1) is a quarter turn.
    int32_t ax = 0, az = 0;
    GravityAnglesOf({0, 0, -1}, &ax, &az);
    EXPECT_NEAR(ax, 16384, 1);
    EXPECT_EQ(az, 0);
}

TEST_F(GravitySwitchTest, ArrowIndexAndTargetBySelectorUnderNormalGravity) {
    struct Case {
        int selector;
        VxVector target;
        int arrow;
    } const cases[] = {{0, {0, 1, 0}, 1}, {1, {0, 1, 0}, 1}, {2, {0, 0, 1}, 3}, {3, {0, 0, -1}, 2}};
    for (const Case& c : cases) {
        ResetGravity();
        Task* sw = MakeSwitch(c.selector);
        PlayerObjectWorks[0]->pos = {100, 0, 0};
        PlayerObjectWorks[0]->action = 0;
        Step();  // the load
        Step();
        EXPECT_EQ(sw->objectWork->nextAction, c.arrow) << c.selector;
        ArmAndPress({4, 0, 0});
        for (int i = 0; i < 40; ++i) Step();
        EXPECT_TRUE(Near(Gravity.direction, c.target)) << c.selector;
        EXPECT_EQ(Gravity.axisCode, GravityAxisCodeOf(c.target)) << c.selector;
        FreeTask(sw);
        SweepDeferredFree(1);
    }
}

TEST_F(GravitySwitchTest, ArrowAlongGravityFlipsIt) {
    Gravity.direction = {0, 0, 1};
    MakeSwitch(2);
    ArmAndPress({4, 0, 0});
    for (int i = 0; i < 40; ++i) Step();
    EXPECT_TRUE(Near(Gravity.direction, {0, 0, -1}));
    EXPECT_EQ(Gravity.axisCode, 5);
    int32_t ax = 0, az = 0;
    GravityAnglesOf({0, 0, -1}, &ax, &az);
    EXPECT_EQ(Gravity.angleX, ax);
    EXPECT_EQ(Gravity.angleZ, az);
}

TEST_F(GravitySwitchTest, TurnChangesGravityOnTheFortiethExecHoldingThePlayer) {
    // A switch turned a quarter about y: its press point (4, 0, 0) lies at
    // (0, 0, -4) in the world.
    MakeSwitch(0, {0, 0x4000, 0});
    ArmAndPress({0, 0, -4});
    for (int i = 1; i <= 39; ++i) {
        PlayerObjectWorks[0]->pos = {1, 2, 3};  // moved away: held at the press point again
        ExecTaskLevel(2);
        ASSERT_TRUE(Near(Gravity.direction, {0, -1, 0})) << "exec " << i;
        EXPECT_TRUE(Near(PlayerObjectWorks[0]->pos, {0, 0, -4})) << "exec " << i;
        EXPECT_FALSE(Requested(kSwitchReleaseAction)) << "exec " << i;
        Pass();
    }
    Step();
    EXPECT_TRUE(Near(Gravity.direction, {0, 1, 0}));
    EXPECT_EQ(Gravity.axisCode, 2);
    EXPECT_TRUE(Requested(kSwitchReleaseAction));
}

TEST_F(GravitySwitchTest, NewTurnNeedsMoreThanThirtyFramesOutOfThePressAction) {
    MakeSwitch(0);
    ArmAndPress({4, 0, 0});
    for (int i = 0; i < 40; ++i) Step();
    ASSERT_TRUE(Near(Gravity.direction, {0, 1, 0}));
    // Still pressing: no new turn.
    for (int i = 0; i < 60; ++i) Step();
    EXPECT_TRUE(Near(Gravity.direction, {0, 1, 0}));
    // 30 frames out of the action, then pressing: no turn.
    PlayerObjectWorks[0]->action = 0;
    for (int i = 0; i < 30; ++i) Step();
    PlayerObjectWorks[0]->action = kSwitchPressAction;
    for (int i = 0; i < 45; ++i) Step();
    EXPECT_TRUE(Near(Gravity.direction, {0, 1, 0}));
    // 31 frames out: the next press turns gravity (the arrow now points
    // against gravity: the target is its opposite).
    PlayerObjectWorks[0]->action = 0;
    for (int i = 0; i < 31; ++i) Step();
    PlayerObjectWorks[0]->action = kSwitchPressAction;
    for (int i = 0; i < 40; ++i) Step();
    EXPECT_TRUE(Near(Gravity.direction, {0, -1, 0}));
}

TEST_F(GravitySwitchTest, SecondPlayerAloneNearTheSwitchMakesTheOfferToTheFirst) {
    TwoPlayerMode = 1;
    ASSERT_NE(LoadTestCharacter(1, 0, "P1Exec"), nullptr);
    MakeSwitch(0);
    PlayerObjectWorks[0]->pos = {100, 0, 0};
    PlayerObjectWorks[1]->pos = {100, 0, 0};
    Step();                                    // the load
    PlayerObjectWorks[1]->pos = {4, 0, 7.5f};  // 7.5 from the press point
    ExecTaskLevel(2);
    EXPECT_EQ(PlayerWorks[0]->offeredAction, kSwitchPressAction);
    Pass();
    PlayerObjectWorks[1]->pos = {4, 0, 9.0f};  // within 11, not within 8
    ExecTaskLevel(2);
    EXPECT_EQ(PlayerWorks[0]->offeredAction, 0);
    // Player 1 pressing does not start a turn: only player 0's action counts.
    PlayerObjectWorks[1]->pos = {4, 0, 0};
    PlayerObjectWorks[1]->action = kSwitchPressAction;
    for (int i = 0; i < 60; ++i) Step();
    EXPECT_TRUE(Near(Gravity.direction, {0, -1, 0}));
}

TEST_F(GravitySwitchTest, LeverIsLevelEarlyInATurnAndFollowsTheCounterAfter) {
    Task* sw = MakeSwitch(0);
    ArmAndPress({4, 0, 0});
    // Timer 40 at the press, counted down once per exec: after the k-th exec
    // it is 40 - k, and the lever factor is min(1, (40 - k) / 40 x 1.8).
    for (int k = 1; k <= 17; ++k) {
        Step();
        EXPECT_FLOAT_EQ(GravitySwitchLeverFactor(sw), 1.0f) << k;
    }
    Step();
    EXPECT_NEAR(GravitySwitchLeverFactor(sw), 22.0f / 40.0f * 1.8f, 1e-5f);
    for (int k = 19; k <= 40; ++k) Step();
    // Idle again and still pressing: the press counter is 0, the lever tilted.
    EXPECT_FLOAT_EQ(GravitySwitchLeverFactor(sw), 0.0f);
    PlayerObjectWorks[0]->action = 0;
    for (int k = 0; k < 10; ++k) Step();
    EXPECT_NEAR(GravitySwitchLeverFactor(sw), 10.0f / 40.0f * 2.0f, 1e-5f);
}

TEST_F(GravitySwitchTest, RingSetsGravityFromItsAnglesAgainEveryThirtyFirstFrame) {
    Gravity.direction = {0, 0, -1};
    Gravity.axisCode = 5;
    Task* ring = CreateTaskWithWorks(kTaskWorkObject, 2, LoadGravityRing, "SWDRNGC");
    ring->objectWork->pos = {0, 0, 0};
    PlayerObjectWorks[0]->pos = {0, 15, 0};
    Step();  // the load
    Step();  // the first exec registers; the pass finds the hit
    Step();  // the hit is read
    EXPECT_TRUE(Near(Gravity.direction, {0, -1, 0}));
    EXPECT_EQ(Gravity.axisCode, 3);
    int sets = 0, firstGap = -1, last = 0;
    for (int i = 1; i <= 70; ++i) {
        Gravity.direction = {1, 0, 0};
        Step();
        if (Near(Gravity.direction, {0, -1, 0})) {
            if (firstGap < 0) firstGap = i - last;
            last = i;
            ++sets;
        }
    }
    EXPECT_EQ(firstGap, 31);
    EXPECT_EQ(sets, 2);  // frames 31 and 62
}

// The switch's box (centre (-5, 12.5, 0), half sizes (5, 12.5, 9) in the
// switch's frame) turns with the switch. A switch turned a quarter about y
// (its x along world -z, its z along world x) has its box over (0, 12.5, 5)
// with half sizes 9 along x and 5 along z: a player whose feet come 1 below
// the top at (8, 24, 5) lands on it, 0.001 below the top at 25 (the unturned
// box spans x -10 .. 0 and would not hold it). A switch turned half round
// about x hangs from a ceiling; under gravity pointing up its box spans y
// -25 .. 0, and a player below it with its feet at -24 lands on its face
// at -25.
TEST_F(GravitySwitchTest, TheBoxTurnsWithTheSwitch) {
    struct Case {
        const char* what;
        VxAngle3 ang;
        VxVector gravity;
        VxVector feet;
        float landedY;
    } const cases[] = {
        {"quarter turn about y", {0, 0x4000, 0}, {0, -1, 0}, {8, 24, 5}, 25.0f - 0.001f},
        {"half turn about x, on a ceiling", {0x8000, 0, 0}, {0, 1, 0}, {-5, -24, 0}, -25.0f + 0.001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerObjectWorks[0]->pos = {100, 0, 0};
        SetGravityDirection(c.gravity);
        Task* sw = MakeSwitch(0, c.ang);
        Step();  // the load
        PlayerObjectWorks[0]->pos = c.feet;
        Step();
        EXPECT_NEAR(PlayerObjectWorks[0]->pos.y, c.landedY, 1e-3f);
        EXPECT_NEAR(PlayerObjectWorks[0]->pos.x, c.feet.x, 1e-4f);
        EXPECT_NEAR(PlayerObjectWorks[0]->pos.z, c.feet.z, 1e-4f);
        FreeTask(sw);
        SweepDeferredFree(1);
    }
}

// Drawing, with the sample tree's switch records: the base block at the
// switch, the lever upright while a turn runs and tilted by 45 degrees when
// the switch has just been pressed.
class GravitySwitchDrawTest : public stg22test::Stg22RecordsScene {
protected:
    // The pixel of a world point (the camera at (0, 0, 5) looking down -z).
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y, float z) const {
        const float depth = 5.0f - z;
        int px = 0, py = 0;
        Project(x * 5.0f / depth, y * 5.0f / depth, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    std::vector<uint8_t> Draw(uint16_t timer, uint32_t counter) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "GSWITCH2");
        t->objectWork->pos = {0, -5, -20};
        t->objectWork->spare = timer;
        t->spare[1] = counter;
        ClearFrame();
        GravitySwitchDisplay(t);
        FreeTask(t);
        return Frame();
    }
};

TEST_F(GravitySwitchDrawTest, BaseAndLeverFollowTheTurn) {
    const uint32_t colour = (uint32_t(fixture::kStg22SwitchColour[0]) << 16) |
                            (uint32_t(fixture::kStg22SwitchColour[1]) << 8) | fixture::kStg22SwitchColour[2];
    // Turning (timer 40): the lever stands up from (-2, 3.6) to 11.6 above the switch.
    auto turning = Draw(40, 0);
    EXPECT_TRUE(modeltest::Near(At(turning, 0.0f, -3.5f, -11.0f), colour, 40))
        << std::hex << At(turning, 0.0f, -3.5f, -11.0f);
    EXPECT_TRUE(modeltest::Near(At(turning, -2.0f, 5.0f, -20.0f), colour, 40))
        << std::hex << At(turning, -2.0f, 5.0f, -20.0f);
    // Just pressed (counter 0): the lever leans 45 degrees away from that point.
    auto pressed = Draw(0, 0);
    EXPECT_TRUE(modeltest::Near(At(pressed, 0.0f, -3.5f, -11.0f), colour, 40));
    EXPECT_TRUE(modeltest::Near(At(pressed, -2.0f, 5.0f, -20.0f), 0x000000u, 8))
        << std::hex << At(pressed, -2.0f, 5.0f, -20.0f);
}

}  // namespace
