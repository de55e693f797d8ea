// Hanging from an overhead path: the stage's hanging switch (set by a stage
// whose paths hold an inverted rail, cleared with the path manager), the start
// on request 32 (action 72, motion 200, automatic steering, the body's up axis
// turned onto the reversed path up, facing the path's heading) and the two
// ways off (a jump press, or automatic steering cleared), both dropping the
// body by (0, -10, 0) in its own frame.
// The hero's physics row: jog speed 1.39.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "src/figure/vantu/vantu.h"
#include "port/vx_angle.h"
#include "src/figure/vantu/vantu_support.h"
#include "src/figure/vantu/vantu_trick.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_path.h"
#include "src/player/player_service.h"
#include "src/kernel/task.h"
#include "tests/support/low_object.h"

namespace {

// Signed 16-bit difference of two angles.
int32_t AngleGap(int32_t a, int32_t b) { return int16_t(uint16_t(uint32_t(a - b))); }

Task* FindTaskByExec(TaskCallback exec) {
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->exec == exec) return t;
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return nullptr;
}

// A straight path of three points 100 apart along `along` from `start`, every
// point tilted by (ax, ay). Made in low memory (lowtest::LowObject): the
// record's 32-bit reference points to its points.
struct Route {
    PathPoint points[3];
    PathRecord record;
    Route(VxVector start, VxVector along, int16_t ax, int16_t ay, TaskCallback control)
        : points{{ax, ay, 100.0f, start},
                 {ax, ay, 100.0f, {start.x + 100 * along.x, start.y + 100 * along.y, start.z + 100 * along.z}},
                 {ax, ay, 0.0f, {start.x + 200 * along.x, start.y + 200 * along.y, start.z + 200 * along.z}}},
          record{1, 3, 200.0f, points, control} {}
};

class VantuHangTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetGravity();
        CurrentStage = 10;
        StageHangingEnabled = 0;
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        vantu_ = {};
        object_ = {};
        velocity_ = {};
        work().kind = kVantuKindHero;
        work().physics = PlayerPhysicsTable[kVantuKindHero];
        PlayerObjectWorks[0] = &object_;
        PlayerWorks[0] = &work();
        PlayerVelocityWorks[0] = &velocity_;
    }
    void TearDown() override {
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        PlayerVelocityWorks[0] = nullptr;
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        FreeAllTasks();
        SweepDeferredFree(1);
        StageHangingEnabled = 0;
        CurrentStage = 0;
    }
    PlayerWork& work() { return vantu_.player; }
    void Request(uint8_t code) {
        object_.nextAction = code;
        object_.flags = uint16_t(object_.flags | kPlayerFlagActionRequest);
        ApplyVantuActionRequest(&vantu_, &object_, &velocity_, &work());
        object_.flags = uint16_t(object_.flags & ~kPlayerFlagActionRequest);
    }
    // A hero in the air (action 10) with timers running, asked to hang from
    // `route` at distance 50.
    void AskToHang(Route& route, float distance = 50.0f) {
        object_.action = 10;
        object_.flags = kPlayerFlagsBallPose;
        vantu_.actionTimer = 9;
        vantu_.chargeTimer = 7;
        work().stickAcceleration = 0.3f;
        work().localSpeed = {0.5f, -2.0f, 0.0f};
        work().path = &route.record;
        work().pathDistance = distance;
        Request(32);
    }

    VantuWork vantu_{};
    ObjectWork object_{};
    PlayerVelocityWork velocity_{};
};

// Only while the stage's switch is on does request 32 hang the hero: action
// 72, motion 200, automatic steering on, 0x0500 cleared, the timers and the
// stick acceleration 0, up speed 0, the forward speed kept. The body's up
// axis is the path up (-sin ay cos ax, cos ay cos ax, sin ax) reversed:
// X = asin(-up.z) = -ax, Z = -atan2(-up.x, -up.y) = ay + 0x8000; the facing
// is the path's heading (along +z: 0x4000). A distance off the open path
// ignores the request.
TEST_F(VantuHangTest, RequestHangsOnlyWhileTheStageAllowsIt) {
    const int16_t ax = 0x0800, ay = 0x0400;
    lowtest::LowObject<Route> routeRoute(VxVector{0.0f, 50.0f, 0.0f}, VxVector{0.0f, 0.0f, 1.0f}, ax, ay, nullptr);
    Route& route = *routeRoute;

    AskToHang(route);
    EXPECT_EQ(object_.action, 10);
    EXPECT_EQ(object_.flags & kPlayerFlagAutoRun, 0);

    StageHangingEnabled = 1;
    AskToHang(route);
    EXPECT_EQ(object_.action, 72);
    EXPECT_EQ(work().motion.requested, 200);
    EXPECT_EQ(object_.flags & kPlayerFlagsActionClear, 0x2000);
    EXPECT_EQ(vantu_.actionTimer, 0);
    EXPECT_EQ(vantu_.chargeTimer, 0);
    EXPECT_EQ(work().stickAcceleration, 0.0f);
    EXPECT_EQ(work().localSpeed.y, 0.0f);
    EXPECT_EQ(work().localSpeed.x, 0.5f);
    const double a = ax / kRadiansToAngle, y = ay / kRadiansToAngle;
    const double up[3] = {-std::sin(y) * std::cos(a), std::cos(y) * std::cos(a), std::sin(a)};
    const int32_t x = int32_t(std::asin(-up[2]) * kRadiansToAngle);
    const int32_t z = int32_t(-std::atan2(-up[0], -up[1]) * kRadiansToAngle);
    EXPECT_LE(std::abs(AngleGap(object_.ang.x, x)), 1);
    EXPECT_LE(std::abs(AngleGap(object_.ang.x, -ax)), 1);
    EXPECT_LE(std::abs(AngleGap(object_.ang.z, z)), 1);
    EXPECT_LE(std::abs(AngleGap(object_.ang.z, ay + 0x8000)), 1);
    EXPECT_LE(std::abs(AngleGap(object_.ang.y, 0x4000)), 1);

    // Past the end of the open path nothing starts.
    AskToHang(route, 250.0f);
    EXPECT_EQ(object_.action, 10);
    EXPECT_EQ(work().motion.requested, 200);  // as the first start left it
}

// The stage's paths set the switch: a list with only a plain rail leaves it
// off, one holding an inverted rail turns it on, and the manager's end turns
// it off. The inverted rail's task then puts a hero 9 below the route on it
// (request 32, on its second run) and the hero hangs.
TEST_F(VantuHangTest, AnInvertedRailOfTheStageHangsTheHeroBelowIt) {
    lowtest::LowObject<Route> plainRoute(VxVector{0.0f, 0.0f, 0.0f}, VxVector{1.0f, 0.0f, 0.0f}, 0, 0, &RailPathInit);
    Route& plain = *plainRoute;
    lowtest::LowObject<Route> hangingRoute(VxVector{0.0f, 60.0f, 0.0f}, VxVector{1.0f, 0.0f, 0.0f}, 0, 0,
                                           &RailPathInitInverted);
    Route& hanging = *hangingRoute;

    const PathRecord* plainOnly[] = {&plain.record, nullptr};
    ASSERT_EQ(StartManagePath(plainOnly), 1);
    EXPECT_EQ(StageHangingEnabled, 0);
    ASSERT_NE(ManagePathTask, nullptr);
    FreeTask(ManagePathTask);
    FreeAllTasks();
    SweepDeferredFree(1);

    const PathRecord* both[] = {&plain.record, &hanging.record, nullptr};
    ASSERT_EQ(StartManagePath(both), 1);
    EXPECT_EQ(StageHangingEnabled, 1);

    Task* rail = FindTaskByExec(&RailPathInitInverted);
    ASSERT_NE(rail, nullptr);
    object_.action = 10;
    object_.pos = {70.0f, 51.0f, 0.0f};
    rail->exec(rail);  // first run: the timers start at 12
    ASSERT_EQ(rail->exec, &RailPathExec);
    rail->exec(rail);
    ASSERT_EQ(object_.nextAction, 32);
    ASSERT_NE(object_.flags & kPlayerFlagActionRequest, 0);
    EXPECT_NEAR(work().pathDistance, 70.0f, 1e-3f);
    ApplyVantuActionRequest(&vantu_, &object_, &velocity_, &work());
    EXPECT_EQ(object_.action, 72);
    EXPECT_EQ(work().motion.requested, 200);

    FreeTask(ManagePathTask);
    EXPECT_EQ(StageHangingEnabled, 0);
}

// Hanging level along +x (body turned over about z): a jump press lets go
// (action 10, steering off, the jump's up speed -1.5, at least the jog speed,
// motion 15) and the body drops out by (0, -10, 0) turned half round about z,
// i.e. 10 up the world's y; under no control the press does nothing. With
// steering cleared by something else the body leaves the same way, its
// speeds untouched.
TEST_F(VantuHangTest, LettingGoDropsTheBodyOutOfThePathsFrame) {
    lowtest::LowObject<Route> routeRoute(VxVector{0.0f, 60.0f, 0.0f}, VxVector{1.0f, 0.0f, 0.0f}, 0, 0, nullptr);
    Route& route = *routeRoute;
    StageHangingEnabled = 1;

    AskToHang(route);
    ASSERT_EQ(object_.action, 72);
    object_.pos = {50.0f, 60.0f, 0.0f};
    object_.flags = uint16_t(object_.flags | kPlayerFlagNoControl);
    ActionButtons[0].aPressed = 1;
    RunVantuTrickAction(&object_, &velocity_, &work(), &vantu_);
    EXPECT_EQ(object_.action, 72);
    EXPECT_EQ(object_.pos.y, 60.0f);

    object_.flags = uint16_t(object_.flags & ~kPlayerFlagNoControl);
    RunVantuTrickAction(&object_, &velocity_, &work(), &vantu_);
    EXPECT_EQ(object_.action, 10);
    EXPECT_EQ(object_.flags & kPlayerFlagAutoRun, 0);
    EXPECT_EQ(work().motion.requested, 15);
    EXPECT_EQ(work().localSpeed.y, -1.5f);
    EXPECT_NEAR(work().localSpeed.x, 1.39f, 1e-6f);
    EXPECT_NEAR(object_.pos.x, 50.0f, 0.01f);
    EXPECT_NEAR(object_.pos.y, 70.0f, 0.01f);
    EXPECT_NEAR(object_.pos.z, 0.0f, 0.01f);

    ActionButtons[0].aPressed = 0;
    AskToHang(route);
    ASSERT_EQ(object_.action, 72);
    object_.pos = {50.0f, 60.0f, 0.0f};
    work().localSpeed = {0.5f, 0.0f, 0.0f};
    object_.flags = uint16_t(object_.flags & ~kPlayerFlagAutoRun);
    RunVantuTrickAction(&object_, &velocity_, &work(), &vantu_);
    EXPECT_EQ(object_.action, 10);
    EXPECT_EQ(work().motion.requested, 15);
    EXPECT_EQ(work().localSpeed.x, 0.5f);
    EXPECT_EQ(work().localSpeed.y, 0.0f);
    EXPECT_NEAR(object_.pos.y, 70.0f, 0.01f);
}

}  // namespace
