// The test stage's gravity cylinder ("G CYL", loaded through the name
// registry as stage 0's list finds it), driven frame by frame (the level-0
// manager, then the objects, then the collision pass) with a stand-in player
// 0: of two overlapping zones only the priority-3 cylinder steers; gravity
// stays one frame after the last claim and then goes back through
// ResetGravity (the axis code too); in the zone but untouched the player gets
// the gravity and is not carried, touching it is carried round the axis; on
// the axis the cylinder gives nothing (no zero vector). By pixels: the unit
// model drawn in the override colour (0.9, 0.8, 0.7), not its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/stagecommon/gravity_cylinder.h"
#include "src/stagecommon/object_list.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/scenery_scene.h"

namespace {

// The gravity toward the axis of an unturned cylinder from local (x, z), and
// its angles worked out here.
struct AxisGravity {
    VxVector g;
    int32_t ax, az;
};
AxisGravity AxisGravityAt(float x, float z) {
    const float len = std::sqrt(x * x + z * z);
    const VxVector g = {-x / len, 0.0f, -z / len};
    const int32_t ax = int32_t(std::trunc(std::asin(-g.z) * kRadiansToAngle2PlacesF));
    const int32_t az = int32_t(std::trunc(std::atan2(g.x, -g.y) * kRadiansToAngle2PlacesF));
    return {g, ax, az};
}

class GravityCylinderTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        ResetGravity();
        load_ = FindObjectLoadFunction("G CYL");
    }
    void TearDown() override {
        ResetGravity();
        SceneryScene::TearDown();
    }
    // A cylinder: collision sizes 20 by 40, the zone's radius 100.
    Task* Cylinder(VxVector at, int32_t priority, int32_t speed, float radius = 100.0f) {
        Task* t = Place(load_, at, {speed, priority, 0});
        if (t == nullptr) return nullptr;
        t->objectWork->scale = {20.0f, 40.0f, radius};
        t->exec(t);
        return t;
    }
    void Hold(VxVector at) {
        hold_ = at;
        players_[0]->objectWork->pos = at;
    }
    void Frame() {
        works_[0].collisionPush = {0.0f, 0.0f, 0.0f};
        players_[0]->objectWork->pos = hold_;
        ExecTaskLevel(0);
        ExecTaskLevel(2);
        carried_ = works_[0].collisionPush;
        for (Task* p : players_)
            if (p != nullptr) CollisionRegister(p);
        CollisionPass();
        SweepDeferredFree(0);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Reset() {
        ResetWorld();
        ResetGravity();
    }
    static void ExpectGravity(const AxisGravity& e) {
        EXPECT_NEAR(Gravity.direction.x, e.g.x, 1e-5f);
        EXPECT_NEAR(Gravity.direction.y, e.g.y, 1e-5f);
        EXPECT_NEAR(Gravity.direction.z, e.g.z, 1e-5f);
        EXPECT_EQ(uint16_t(Gravity.angleX), uint16_t(e.ax));
        EXPECT_EQ(uint16_t(Gravity.angleZ), uint16_t(e.az));
    }
    static void ExpectNormalGravity() { ExpectGravity({{0.0f, -1.0f, 0.0f}, 0, 0}); }

    TaskCallback load_ = nullptr;
    VxVector hold_ = {0.0f, 0.0f, 0.0f};
    VxVector carried_ = {0.0f, 0.0f, 0.0f};
};

TEST_F(GravityCylinderTest, TheRegistryLoadsItAndTheLoaderSplitsItsWords) {
    ASSERT_EQ(load_, &LoadObjectGCyl);
    Task* t = Place(load_, {0.0f, 0.0f, 0.0f}, {0x1234, 0x5603, 0x7788});
    t->objectWork->scale = {20.0f, 40.0f, 100.0f};
    t->exec(t);
    const ObjectWork* o = t->objectWork;
    EXPECT_EQ(o->nextAction, 0x03) << "the priority";
    EXPECT_EQ(o->spare, 0x1234) << "the carrying speed";
    EXPECT_EQ(o->ang.x, 0);
    EXPECT_EQ(o->ang.y, 0x5600);
    EXPECT_EQ(o->ang.z, 0x7700);
    ASSERT_NE(o->collision, nullptr);
    EXPECT_EQ(o->collision->collisionClass, 4);
    const CollisionShape& s = o->collision->shapes[0];
    EXPECT_EQ(s.form, kShapeTiltedCylinder);
    EXPECT_EQ(s.kind, 17);
    EXPECT_EQ(s.classMask, 0x77);
    EXPECT_EQ(s.strength, 0xE0);
    EXPECT_EQ(s.flags & 0x302200u, 0x302200u);
    EXPECT_EQ(s.a, 20.0f);
    EXPECT_EQ(s.b, 40.0f);
    EXPECT_EQ(t->exec, &ObjectGCylExec);
    EXPECT_NE(GCylManager(0), nullptr) << "the manager is made with the first cylinder";
}

// The player stands 40 from each axis, between them; whichever has priority
// 3 turns gravity toward its own axis, frame after frame.
TEST_F(GravityCylinderTest, OfPrioritiesThreeAndSevenOnlyThreeSteers) {
    struct Case {
        int32_t priorityA, priorityB;
        float fromAxisX;  // the player's x from the steering axis
    } const cases[] = {{3, 7, 40.0f}, {7, 3, -40.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priorityA);
        Reset();
        ASSERT_NE(Cylinder({0, 0, 0}, c.priorityA, 0), nullptr);
        ASSERT_NE(Cylinder({80, 0, 0}, c.priorityB, 0), nullptr);
        Hold({40.0f, 0.0f, 0.0f});
        Frame();
        ExpectNormalGravity();  // the claims of the first frame steer the next
        for (int f = 0; f < 5; ++f) {
            Frame();
            ExpectGravity(AxisGravityAt(c.fromAxisX, 0.0f));
        }
    }
}

// Out of the zone: gravity stays for one frame, then ResetGravity puts back
// (0, -1, 0), angles 0 and the axis code 3.
TEST_F(GravityCylinderTest, GravityGoesBackOneFrameAfterTheLastClaim) {
    ASSERT_NE(Cylinder({0, 0, 0}, 5, 0), nullptr);
    Hold({0.0f, 0.0f, 60.0f});
    Frames(3);
    const AxisGravity steered = AxisGravityAt(0.0f, 60.0f);
    ExpectGravity(steered);
    Gravity.axisCode = 5;
    // Above the zone's half height (40).
    Hold({0.0f, 41.0f, 60.0f});
    Frame();
    ExpectGravity(steered);
    EXPECT_EQ(Gravity.axisCode, 5);
    Frame();
    ExpectNormalGravity();
    EXPECT_EQ(Gravity.axisCode, 3);
}

// In the zone, 50 from the axis (the collision reaches 20, the player's
// sphere 4): gravity, no carry. At 22 the player touches it and is carried
// by the turn of the speed about the axis plus a tenth of the gravity.
TEST_F(GravityCylinderTest, InsideUntouchedGravityWithoutCarryTouchingCarried) {
    struct Case {
        float x;
        int32_t speed;
        VxVector carried;
    } const cases[] = {
        {50.0f, 0x4000, {0.0f, 0.0f, 0.0f}},
        {22.0f, 0x4000, {-22.0f - 0.1f, 0.0f, 22.0f}},
        {22.0f, 0, {-0.1f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " speed " << c.speed);
        Reset();
        ASSERT_NE(Cylinder({0, 0, 0}, 0, c.speed), nullptr);
        Hold({c.x, 0.0f, 0.0f});
        Frames(4);
        ExpectGravity(AxisGravityAt(c.x, 0.0f));
        EXPECT_NEAR(carried_.x, c.carried.x, 1e-3f);
        EXPECT_NEAR(carried_.y, c.carried.y, 1e-3f);
        EXPECT_NEAR(carried_.z, c.carried.z, 1e-3f);
    }
}

// On the axis there is no direction toward it: no zero (or undefined)
// gravity vector; the cylinder leaves gravity to the manager's reset.
TEST_F(GravityCylinderTest, APlayerOnTheAxisGetsNoGravityFromIt) {
    ASSERT_NE(Cylinder({0, 0, 0}, 2, 0x100), nullptr);
    Hold({30.0f, 0.0f, 0.0f});
    Frames(3);
    ExpectGravity(AxisGravityAt(30.0f, 0.0f));
    Hold({0.0f, 10.0f, 0.0f});
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        Frame();
        const VxVector g = Gravity.direction;
        EXPECT_TRUE(std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.z));
        EXPECT_NEAR(g.x * g.x + g.y * g.y + g.z * g.z, 1.0f, 1e-5f) << "never a zero vector";
        EXPECT_TRUE(std::isfinite(carried_.x) && std::isfinite(carried_.z));
    }
    ExpectNormalGravity();
}

// ---- Drawn ----

class GravityCylinderDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        unit_->model = &quad_.model;
        unit_->scl[0] = unit_->scl[1] = unit_->scl[2] = 1.0f;
        GCylUnitModelOverride = &*unit_;
        task_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "cylinder");
        ASSERT_NE(task_, nullptr);
        task_->objectWork->pos = {0.0f, 0.0f, -10.0f};
        task_->objectWork->scale = {3.0f, 1.5f, 10.0f};
    }
    void TearDown() override {
        GCylUnitModelOverride = nullptr;
        EffectDrawScene::TearDown();
    }
    std::vector<uint8_t> Draw(TaskCallback display) {
        vxClearDisplayListCache();
        ClearFrame();
        display(task_);
        return Frame();
    }
    // The colour where a world point at depth z lands (the camera at (0, 0, 5)).
    uint32_t At(const std::vector<uint8_t>& frame, VxVector p) const {
        const float toFive = 5.0f / (5.0f - p.z);
        int px = 0, py = 0;
        Project(p.x * toFive, p.y * toFive, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }

    // The unit model: a pure blue quad of half 1 by 0.5, facing the camera.
    modeltest::ColourQuad quad_{0, 0, 255, 1.0f, 0.5f, 1.414f};
    lowtest::LowObject<VxObject> unit_;
    Task* task_ = nullptr;
};

// Drawn over x +-3 (scale x) and y +-1.5 (half of 2 x scale y): the colour
// override's (0.9, 0.8, 0.7) in place of the model's blue, under one light;
// the draw words are put back after it.
TEST_F(GravityCylinderDrawTest, TheUnitModelShowsTheOverrideColour) {
    const uint32_t flags = VxDrawFlags, strip = VxStripFlagOrMask;
    float colour[4];
    std::memcpy(colour, VxColorOverride, sizeof colour);
    const auto frame = Draw(&ObjectGCylDisplay);
    const uint32_t background = At(frame, {8.0f, 6.0f, -10.0f});
    for (VxVector p : {VxVector{0.0f, 0.0f, -10.0f}, VxVector{2.5f, 1.2f, -10.0f}}) {
        SCOPED_TRACE(p.x);
        const uint32_t seen = At(frame, p);
        ASSERT_NE(seen, background);
        const float r = float(seen >> 16 & 0xFF), g = float(seen >> 8 & 0xFF), b = float(seen & 0xFF);
        ASSERT_GT(r, 20.0f) << std::hex << seen;
        EXPECT_NEAR(g / r, 0.8f / 0.9f, 0.04f) << std::hex << seen;
        EXPECT_NEAR(b / r, 0.7f / 0.9f, 0.04f) << std::hex << seen;
    }
    // Beyond the scaled width: nothing.
    EXPECT_EQ(At(frame, {3.6f, 0.0f, -10.0f}), background);
    EXPECT_EQ(VxDrawFlags, flags);
    EXPECT_EQ(VxStripFlagOrMask, strip);
    EXPECT_EQ(std::memcmp(colour, VxColorOverride, sizeof colour), 0);
}

}  // namespace
