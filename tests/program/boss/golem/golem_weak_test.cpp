// The scientist-side golem's weak points: chip hits on the armour, the
// opening thresholds, the defeat once all three burst at chip count 60, and
// the parts that only a player in front of the weak point can hit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_body.h"
#include "src/boss/golem/golem_stair.h"
#include "src/boss/golem/golem_weak.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/task.h"

namespace {

class GolemWeakTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        savedObject_ = PlayerObjectWorks[0];
        savedWork_ = PlayerWorks[0];
        player_ = ObjectWork{};
        playerWork_ = PlayerWork{};
        player_.pos = {0.0f, 100.0f, 300.0f};  // in front of the golem at yaw 0
        PlayerObjectWorks[0] = &player_;
        PlayerWorks[0] = &playerWork_;
        LandInitBuffers();
        CollisionResetAll();
        work_ = GolemWork{};
        work_.variant = 1;
        work_.health = 6.0f;
        work_.maxHealth = 6.0f;
        GolemWorkPtr = &work_;
        crt::srand(67);
        VxMatrix node;
        vxIdentityMatrix(&node);
        node.m[1][3] = 150.0f;
        UpdateWeakPoints(node);
        UpdateWeakPoints(node);
        CreateGolemWeakPoints();
        for (Task* t : GolemWeakPoints) ASSERT_NE(t, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        LandFreeBuffers();
        PlayerObjectWorks[0] = savedObject_;
        PlayerWorks[0] = savedWork_;
        GolemWorkPtr = nullptr;
        for (int i = 0; i < 3; ++i) GolemWeakChipCooldown[i] = 0;
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
        for (Task* t : GolemWeakPoints) EXPECT_EQ(t, nullptr);
        for (int32_t target : GolemWeakChipTarget) EXPECT_EQ(target, 0);
    }
    void Frame() { ExecTaskLevel(2); }
    int State(int i) { return GetGolemWeakWork(GolemWeakPoints[i])->state; }

    // The live mechanism parts of a weak point.
    std::vector<Task*> Parts(int i) {
        std::vector<Task*> parts;
        Task* first = GolemWeakPoints[i]->child;
        for (Task* c = first; c != nullptr; c = c->next == first ? nullptr : c->next)
            if (c->exec != FreeTask && c->objectWork != nullptr && c->objectWork->collision != nullptr &&
                CollisionGetClass(c) == 2)
                parts.push_back(c);
        return parts;
    }
    // The weak point's parts registered for collision in one frame.
    int RegisteredParts(int i) {
        const std::vector<Task*> parts = Parts(i);
        CollisionResetAll();
        Frame();
        CollisionResetAll();
        Task* const* list = CollisionGetPrevClassList(0);
        int n = 0;
        for (int k = 0; k < CollisionGetPrevClassCount(0); ++k)
            for (Task* p : parts)
                if (list[k] == p) ++n;
        return n;
    }

    ObjectWork player_{};
    PlayerWork playerWork_{};
    ObjectWork* savedObject_ = nullptr;
    PlayerWork* savedWork_ = nullptr;
    GolemWork work_{};
    int64_t baseHeld_ = 0;
};

// The armour opens at chip counts 20, 40 and 60, one weak point each.
TEST_F(GolemWeakTest, TheArmourOpensAtChipCounts20And40And60) {
    const struct {
        int32_t count;
        int states[3];
    } cases[] = {
        {0, {0, 0, 0}},  {19, {0, 0, 0}}, {20, {1, 0, 0}}, {39, {1, 0, 0}},
        {40, {1, 1, 0}}, {59, {1, 1, 0}}, {60, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        work_.chipCount = c.count;
        Frame();  // the request
        Frame();  // taken over
        for (int i = 0; i < 3; ++i) EXPECT_EQ(State(i), c.states[i]) << "count " << c.count << " point " << i;
    }
    // An open weak point shows three parts.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Parts(i).size(), 3u);
}

// A shot touching armour is a chip hit worth 3 counts (0.075 health) and
// starts the weak point's 6-frame cooldown; once the weak point is open its
// armour takes no chip hits.
TEST_F(GolemWeakTest, AShotOnArmourAddsThreeToTheChipCountAndAnOpenWeakPointTakesNone) {
    static golem::Body body{};
    body = golem::Body{};
    Task* golemTask = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "golem");
    body.task = golemTask;
    golem::CurrentBody = &body;
    Task* shot = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "shot");
    shot->objectWork->kind = 6;
    shot->objectWork->pos = {0.0f, 200.0f, 60.0f};
    auto strike = [&](int i) {
        CollisionRecord* r = GolemWeakPoints[i]->objectWork->collision;
        r->hits[0] = CollisionHit{0, 0, 0, shot};
        r->hits[1].partnerShape = 0xFF;
        r->hitCount = 1;
        shot->objectWork->flags = 0;
        work_.hitLock = 0;
        golem::ChipDamageTest(golemTask, &work_);
    };
    Frame();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GolemWeakChipTarget[i], 1) << i;
    strike(1);
    EXPECT_EQ(work_.chipCount, 3);
    EXPECT_FLOAT_EQ(work_.health, 6.0f - 0.075f);
    EXPECT_EQ(GolemWeakChipCooldown[1], 6);
    Frame();
    EXPECT_EQ(GetGolemWeakWork(GolemWeakPoints[1])->cooldown, 6);
    // Open the first weak point: its armour is no chip target any more.
    work_.chipCount = 20;
    Frame();
    Frame();
    ASSERT_EQ(State(0), 1);
    EXPECT_EQ(GolemWeakChipTarget[0], 0);
    strike(0);
    EXPECT_EQ(work_.chipCount, 20);
    strike(2);
    EXPECT_EQ(work_.chipCount, 23);
    golem::CurrentBody = nullptr;
}

// With the chip damage of count 60 (60 x 0.025 = 1.5 of 6.0), the three
// weak points' 1.501 each leave -0.003.
TEST_F(GolemWeakTest, AllThreeDestroyedAtCount60LeaveMinusPoint003) {
    work_.chipCount = 60;
    work_.health = 6.0f - 60 * 0.025f;
    Frame();
    Frame();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(State(i), 1);
        const std::vector<Task*> parts = Parts(i);
        ASSERT_EQ(parts.size(), 3u);
        // Two parts shot: the weak point stays open.
        parts[0]->objectWork->flags |= 0x4;
        parts[1]->objectWork->flags |= 0x4;
        Frame();
        Frame();
        EXPECT_EQ(State(i), 1);
        EXPECT_EQ(Parts(i).size(), 1u);
        parts[2]->objectWork->flags |= 0x4;
        Frame();
        Frame();
        Frame();
        EXPECT_EQ(State(i), 2);
    }
    EXPECT_NEAR(work_.health, 4.5 - 3 * 1.501, 1e-5);
    EXPECT_LE(work_.health, 0.0f);
    // Destroyed weak points take nothing more.
    for (int n = 0; n < 50; ++n) Frame();
    EXPECT_NEAR(work_.health, -0.003, 1e-5);
}

// The parts register only for a player within 11264 units (61.9 degrees) of
// the weak point's facing (its Y angle, plus the golem's yaw).
TEST_F(GolemWeakTest, APlayerBehindAWeakPointCannotHitItsParts) {
    work_.chipCount = 60;
    Frame();
    Frame();
    // Weak point 2 faces 40 degrees (7281 units) off the golem's yaw.
    const int32_t facing = static_cast<int32_t>(40.0 * kDegreesToAngle);
    const struct {
        int32_t golemYaw;
        int32_t offset;  // the player's direction less the golem's yaw and the facing
        int expected;
    } cases[] = {
        {0, 0, 3},      {0, 11200, 3},  {0, -11200, 3},      {0, 11330, 0},        {0, -11330, 0},
        {0, 0x8000, 0}, {0x3000, 0, 3}, {0x3000, 0x6000, 0}, {-0x5000, -11200, 3},
    };
    for (const auto& c : cases) {
        // Direction d from the centre is 0x4000 less the angle of (x, z).
        const int32_t d = c.golemYaw + facing + c.offset;
        const double a = (0x4000 - d) * kAngleToRadians;
        player_.pos = {static_cast<float>(300.0 * std::cos(a)), 100.0f, static_cast<float>(300.0 * std::sin(a))};
        work_.yaw = c.golemYaw;
        EXPECT_EQ(RegisteredParts(2), c.expected) << c.golemYaw << " " << c.offset;
    }
    // Behind, a forced hit still has no registration to come from; in front
    // the parts are there to be shot.
    player_.pos = {0.0f, 100.0f, -300.0f};
    work_.yaw = 0;
    EXPECT_EQ(RegisteredParts(0), 0);
}

// A struck part flashes: one burst of size 25.0 15 units ahead of the part,
// along the weak point's facing (weak point 0: X -16, Y -26 degrees, facing
// the player's side of the golem).
TEST_F(GolemWeakTest, AStruckPartFlashesFifteenUnitsAheadWithSize25) {
    work_.chipCount = 20;
    Frame();
    Frame();
    ASSERT_EQ(State(0), 1);
    const std::vector<Task*> parts = Parts(0);
    ASSERT_EQ(parts.size(), 3u);
    const VxVector at = parts[1]->objectWork->pos;
    ASSERT_EQ(TaskLevelHeads[3], nullptr);
    parts[1]->objectWork->flags |= 0x4;
    Frame();
    Task* flash = TaskLevelHeads[3];
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->next, flash);  // one burst
    EXPECT_STREQ(flash->name, "FlashManager");
    const ObjectWork* o = flash->objectWork;
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->scale.x, 25.0f);
    EXPECT_EQ(o->character, 3);
    const double ax = -2912 * kAngleToRadians, ay = -4733 * kAngleToRadians;
    const double dx = o->pos.x - at.x, dy = o->pos.y - at.y, dz = o->pos.z - at.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 15.0, 1e-3);
    EXPECT_NEAR(std::fabs(dy), 15.0 * std::fabs(std::sin(ax)), 1e-3);
    EXPECT_NEAR(std::fabs(dx), 15.0 * std::fabs(std::sin(ay)) * std::cos(ax), 1e-3);
    EXPECT_NEAR(dz, 15.0 * std::cos(ay) * std::cos(ax), 1e-3);
    // The other parts, unstruck, make none.
    Frame();
    EXPECT_EQ(TaskLevelHeads[3]->next, TaskLevelHeads[3]);
}

}  // namespace
