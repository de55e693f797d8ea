// Collision records, registration, the pass over the class lists with its
// shape tests, pushes and damage, and the hit queries.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/task.h"

namespace {

CollisionShape Sphere(float radius, uint8_t mask = 0, VxVector centre = {0, 0, 0}) {
    CollisionShape s{};
    s.form = kShapeSphere;
    s.classMask = mask;
    s.a = radius;
    s.centre = centre;
    return s;
}

CollisionShape Cylinder(float radius, float halfHeight, uint8_t mask = 0) {
    CollisionShape s = Sphere(radius, mask);
    s.form = kShapeCylinder;
    s.b = halfHeight;
    return s;
}

CollisionShape Box(float ex, float ey, float ez, uint8_t mask = 0) {
    CollisionShape s{};
    s.form = kShapeBox;
    s.classMask = mask;
    s.a = ex;
    s.b = ey;
    s.c = ez;
    return s;
}

class CollisionTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        base_ = GameBlocksHeld();
        InitPlayerCommon();
        CollisionResetAll();
    }
    void TearDown() override {
        CollisionResetAll();
        FreeAllTasks();
        InitPlayerCommon();
        FreePlayerCommon();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), base_);
    }

    // A level-2 object task at pos with a record of the given class.
    Task* Object(int32_t collisionClass, std::vector<CollisionShape> shapes, VxVector pos) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, nullptr, "obj");
        EXPECT_NE(task, nullptr);
        task->objectWork->pos = pos;
        EXPECT_EQ(CollisionInit(task, shapes.data(), int32_t(shapes.size()), collisionClass), 1);
        return task;
    }
    CollisionRecord* Record(Task* task) { return task->objectWork->collision; }
    VxVector& Pos(Task* task) { return task->objectWork->pos; }

    size_t base_ = 0;
};

TEST_F(CollisionTest, ClassListsTakeTheirCapacityPerStep) {
    struct Case {
        int32_t collisionClass;
        int accepted;
    };
    for (const Case c : {Case{0, 16}, Case{4, 511}, Case{9, 16}}) {
        SCOPED_TRACE(c.collisionClass);
        CollisionShape s = Sphere(1);
        std::vector<Task*> tasks;
        for (int i = 0; i <= c.accepted; ++i) tasks.push_back(Object(c.collisionClass, {s}, {0, 0, 0}));
        for (int i = 0; i < c.accepted; ++i) EXPECT_EQ(CollisionRegister(tasks[size_t(i)]), 1) << i;
        EXPECT_EQ(CollisionRegister(tasks.back()), 0);
        CollisionPass();  // empties the lists
        EXPECT_EQ(CollisionRegister(tasks.back()), 1);
        CollisionPass();
        for (Task* t : tasks) FreeTask(t);
    }
    // No record, a class above 9, and a task being freed are refused.
    CollisionShape s = Sphere(1);
    Task* bare = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "bare");
    EXPECT_EQ(CollisionRegister(bare), 0);
    Task* odd = Object(10, {s}, {0, 0, 0});
    EXPECT_EQ(CollisionRegister(odd), 0);
    Task* dying = Object(4, {s}, {0, 0, 0});
    KillTaskNextStep(dying);
    EXPECT_EQ(CollisionRegister(dying), 0);
    EXPECT_EQ(CollisionGetClass(dying), 4);
    EXPECT_EQ(CollisionGetClass(bare), -1);
}

TEST_F(CollisionTest, BoundingRadiusAndShapeSetters) {
    Task* small = Object(4, {Sphere(0.05f)}, {0, 0, 0});
    EXPECT_FLOAT_EQ(Record(small)->radius, 25.0f);
    Task* offset = Object(4, {Sphere(10, 0, {0, 3, 4})}, {0, 0, 0});
    EXPECT_FLOAT_EQ(Record(offset)->radius, 15.15f);
    // Cylinder extent sqrt(a^2 + b^2) = 5 for (3, 4); box sqrt(a^2+b^2+c^2) = 3 for (1, 2, 2).
    Task* shapes = Object(4, {Cylinder(3, 4), Box(1, 2, 2)}, {0, 0, 0});
    EXPECT_FLOAT_EQ(Record(shapes)->radius, 5.05f);

    CollisionSetShapeAttack(offset, 0, 5);
    EXPECT_EQ(Record(offset)->shapes[0].strength & 0x3, 1);
    CollisionSetShapeDefence(offset, 0, 2);
    EXPECT_EQ(Record(offset)->shapes[0].strength, 0x9);
    CollisionDisableShape(offset, 0);
    EXPECT_NE(Record(offset)->shapes[0].flags & kShapeDisabled, 0u);
    CollisionEnableShape(offset, 0);
    EXPECT_EQ(Record(offset)->shapes[0].flags & kShapeDisabled, 0u);
    EXPECT_EQ(CollisionGetPrevClassCount(2), -1);

    // The owned copy is freed with the record; a shared array is not copied.
    CollisionShape shared[1] = {Sphere(2)};
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "shared");
    ASSERT_EQ(CollisionInitShared(task, shared, 1, 4), 1);
    EXPECT_EQ(Record(task)->shapes, shared);
    EXPECT_EQ(Record(task)->flags & kCollisionOwnsShapes, 0);
    EXPECT_NE(Record(offset)->flags & kCollisionOwnsShapes, 0);
}

TEST_F(CollisionTest, ShapeCentreFollowsTheOwner) {
    ObjectWork owner{};
    owner.pos = {10, 0, 0};
    owner.ang = {0, 0x4000, 0};  // a quarter turn about y
    CollisionShape s = Sphere(1, 0, {1, 2, 0});
    VxVector c;
    CollisionShapeCenter(&owner, &s, &c);
    // (1, 0, 0) turned a quarter about y is (0, 0, -1).
    EXPECT_NEAR(c.x, 10.0f, 1e-5f);
    EXPECT_NEAR(c.y, 2.0f, 1e-5f);
    EXPECT_NEAR(c.z, -1.0f, 1e-5f);
    s.flags = kShapeUnrotated;
    CollisionShapeCenter(&owner, &s, &c);
    EXPECT_FLOAT_EQ(c.x, 11.0f);
    EXPECT_FLOAT_EQ(c.z, 0.0f);
    s.flags = kShapeUnrotated | kShapeAbsolute;
    CollisionShapeCenter(&owner, &s, &c);
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(c.y, 2.0f);
}

// Spheres of classes 4 and 5 that push each other (mask 0x04 pushes both).
TEST_F(CollisionTest, SpheresPushEachOtherApartHorizontally) {
    struct Case {
        VxVector b;
        bool touch;
        VxVector moveA;  // B moves the opposite way
    };
    const float k999 = (10.0f - 9.99f) * 0.49f;
    const float kAbove = (10.0f - 9.0f) * 0.49f;
    const Case cases[] = {
        {{10, 0, 0}, false, {0, 0, 0}},
        {{9.99f, 0, 0}, true, {-k999, 0, 0}},
        {{0, 9, 0}, true, {0, 0, kAbove * 0.1f}},  // straight above: (0, 0, 0.1), not normalised
    };
    for (const Case& c : cases) {
        Task* a = Object(4, {Sphere(5, 0x04)}, {0, 0, 0});
        Task* b = Object(5, {Sphere(5, 0x04)}, c.b);
        CollisionRegister(a);
        CollisionRegister(b);
        CollisionPass();
        EXPECT_EQ(CollisionWasHit(a), c.touch ? 1 : 0);
        EXPECT_NEAR(Pos(a).x, c.moveA.x, 1e-6f);
        EXPECT_NEAR(Pos(a).z, c.moveA.z, 1e-6f);
        EXPECT_NEAR(Pos(b).x, c.b.x - c.moveA.x, 1e-6f);
        EXPECT_NEAR(Pos(b).z, c.b.z - c.moveA.z, 1e-6f);
        EXPECT_FLOAT_EQ(Pos(a).y, 0.0f);
        FreeTask(a);
        FreeTask(b);
    }
    EXPECT_NEAR(k999, 0.0049f, 1e-6f);
}

TEST_F(CollisionTest, SphereOnACylinderRestsOrIsPushedSideways) {
    // Cylinder: radius 2, top 10, bottom 0. Sphere: radius 2.
    struct Case {
        VxVector sphere;
        VxVector sphereAfter;
        float cylinderXAfter;
        bool resting;
    };
    const Case cases[] = {
        {{0, 11.9f, 0}, {0, 12.0f, 0}, 0.0f, true},                    // bottom 0.1 into the top
        {{3, 9.9f, 0}, {3 + 0.45f * (4 - 3), 9.9f, 0}, -1.0f, false},  // bottom 7.9: side
    };
    for (const Case& c : cases) {
        Task* s = Object(4, {Sphere(2, 0x04)}, c.sphere);
        Task* cyl = Object(5, {Cylinder(2, 5, 0x04)}, {0, 5, 0});
        CollisionRegister(s);
        CollisionRegister(cyl);
        CollisionPass();
        EXPECT_NEAR(Pos(s).x, c.sphereAfter.x, 1e-5f);
        EXPECT_NEAR(Pos(s).y, c.sphereAfter.y, 1e-5f);
        EXPECT_FLOAT_EQ(Pos(cyl).x, c.cylinderXAfter);  // pushed sideways: exactly one unit
        const CollisionHit* own = CollisionGetHit(s, 0);
        const CollisionHit* other = CollisionGetHit(cyl, 0);
        ASSERT_NE(own, nullptr);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(own->flags, c.resting ? 1 : 0);
        EXPECT_EQ(other->flags, c.resting ? 2 : 0);
        EXPECT_EQ((Record(s)->flags & kCollisionRests) != 0, c.resting);
        EXPECT_EQ((Record(s)->flags & kCollisionSide) != 0, !c.resting);
        if (c.resting) {
            EXPECT_EQ(CollisionNextRestingOnHit(s)->partner, cyl);
            EXPECT_EQ(CollisionNextRestingOnMeHit(cyl)->partner, s);
        } else {
            VxVector n{};
            EXPECT_EQ(CollisionGetSideNormal(s->objectWork, &n), 1);
            EXPECT_FLOAT_EQ(n.x, 1.0f);
        }
        FreeTask(s);
        FreeTask(cyl);
    }
}

TEST_F(CollisionTest, CapsulesAndBoxesPlaceSpheres) {
    CollisionShape capsule = Sphere(1, 0x04);
    capsule.form = kShapeCapsule;
    capsule.b = 5;  // axis (0, 1, 0), ends at y -5 and 5
    CollisionShape box = Box(3, 1, 3, 0x04);
    CollisionShape yawed = Box(1, 1, 1, 0x04);
    yawed.angleY = 0x2000;
    struct Case {
        const char* what;
        CollisionShape other;
        VxVector sphere;
        VxVector sphereAfter;
        float otherXAfter;
        bool hit;
    };
    const Case cases[] = {
        // Beside the core: both move 2 - 1.5 - 0.1 = 0.4 apart.
        {"capsule side", capsule, {1.5f, 2, 0}, {1.9f, 2, 0}, -0.4f, true},
        // Past the top end: the sphere alone moves 0.4 away from the end point.
        {"capsule end", capsule, {0, 6.5f, 0}, {0, 6.9f, 0}, 0.0f, true},
        // Bottom 0.5 under a top at 1: lifted to 0.01 below the top.
        {"box top", box, {0, 2.5f, 0}, {0, 2.99f, 0}, 0.0f, true},
        // Inside the rectangle unturned, outside once the box is turned 45 degrees.
        {"yawed box", yawed, {2.9f, 2.5f, 2.9f}, {2.9f, 2.5f, 2.9f}, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* s = Object(4, {Sphere(1, 0x04)}, c.sphere);
        if (c.other.form == kShapeBox) Record(s)->shapes[0].a = 2;
        Task* other = Object(5, {c.other}, {0, 0, 0});
        CollisionSetRadius(other, 10);
        CollisionRegister(s);
        CollisionRegister(other);
        CollisionPass();
        EXPECT_EQ(CollisionWasHit(other), c.hit ? 1 : 0);
        EXPECT_NEAR(Pos(s).x, c.sphereAfter.x, 1e-5f);
        EXPECT_NEAR(Pos(s).y, c.sphereAfter.y, 1e-5f);
        EXPECT_NEAR(Pos(s).z, c.sphereAfter.z, 1e-5f);
        EXPECT_NEAR(Pos(other).x, c.otherXAfter, 1e-5f);
        FreeTask(s);
        FreeTask(other);
    }
}

TEST_F(CollisionTest, CylindersStackWithAGap) {
    // Lower cylinder: top 10, bottom 0. The upper one's bottom at 9.5 lies above
    // 0.3 x 0 + 0.7 x 10 and goes to 0.001 below the top; at 6.5 it is beside it.
    struct Case {
        float upperY;
        float upperYAfter;
        float lowerXAfter;
    };
    for (const Case c : {Case{14.5f, 14.999f, 0.0f}, Case{11.5f, 11.5f, -1.0f}}) {
        Task* upper = Object(4, {Cylinder(2, 5, 0x04)}, {1, c.upperY, 0});
        Task* lower = Object(5, {Cylinder(2, 5, 0x04)}, {0, 5, 0});
        CollisionRegister(upper);
        CollisionRegister(lower);
        CollisionPass();
        EXPECT_NEAR(Pos(upper).y, c.upperYAfter, 1e-5f) << c.upperY;
        EXPECT_FLOAT_EQ(Pos(lower).x, c.lowerXAfter);
        FreeTask(upper);
        FreeTask(lower);
    }
}

TEST_F(CollisionTest, FormPairsAreTestedOnlyOneWayRound) {
    struct Case {
        CollisionShape classThree;
        CollisionShape classFour;
        bool tested;
    };
    const Case cases[] = {
        {Box(3, 3, 3), Cylinder(3, 3), false},
        {Cylinder(3, 3), Box(3, 3, 3), true},
        {Sphere(3), Box(3, 3, 3), true},
        {Box(3, 3, 3), Sphere(3), true},
    };
    for (const Case& c : cases) {
        Task* enemy = Object(3, {c.classThree}, {0, 0, 0});
        Task* object = Object(4, {c.classFour}, {1, 0, 0});
        CollisionRegister(enemy);
        CollisionRegister(object);
        CollisionPass();
        EXPECT_EQ(CollisionWasHit(enemy), c.tested ? 1 : 0) << int(c.classThree.form) << "/" << int(c.classFour.form);
        EXPECT_EQ(CollisionGetHitCount(object), c.tested ? 1 : 0);
        FreeTask(enemy);
        FreeTask(object);
    }
}

TEST_F(CollisionTest, TouchingRecordsAreNotTestedButNearObjectsAreNoted) {
    Task* player = Object(0, {Sphere(20)}, {0, 0, 0});
    PlayerObjectWorks[0] = player->objectWork;
    Task* target = Object(2, {Sphere(30)}, {50, 0, 0});
    Task* piece = Object(2, {Sphere(1)}, {0, 0, 99});
    piece->objectWork->kind = 17;
    CollisionShape enemyShape = Sphere(1);
    Task* shared = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "shared enemy");
    shared->objectWork->pos = {0, 50, 0};
    CollisionInitShared(shared, &enemyShape, 1, 3);     // class 3 shared: no near-list flag
    Task* enemy = Object(3, {Sphere(1)}, {0, -50, 0});  // class 3 copied: near-list flag
    CollisionSetRadius(player, 20);
    CollisionSetRadius(target, 30);
    for (Task* t : {player, target, piece, shared, enemy}) CollisionRegister(t);
    CollisionPass();
    EXPECT_EQ(CollisionWasHit(player), 0);  // exactly 50 apart: not tested
    EXPECT_EQ(CollisionWasHit(target), 0);
    ASSERT_EQ(PlayerNearOtherCount[0], 2);
    EXPECT_EQ(PlayerNearOther[0][0].object, target->objectWork);
    EXPECT_FLOAT_EQ(PlayerNearOther[0][0].squaredDistance, 2500.0f);
    EXPECT_EQ(PlayerNearOther[0][1].object, enemy->objectWork);
    EXPECT_EQ(PlayerNearOther[0][2].object, nullptr);
    ASSERT_EQ(PlayerNearKind17Count[0], 1);
    EXPECT_EQ(PlayerNearKind17[0][0].object, piece->objectWork);
    EXPECT_EQ(PlayerNearOtherCount[1], 0);
    EXPECT_EQ(CollisionGetPrevClassCount(0), 2);
    EXPECT_EQ(CollisionGetPrevClassCount(1), 2);
    PlayerObjectWorks[0] = nullptr;
}

TEST_F(CollisionTest, AFullHitListStillUpdatesTheLastHit) {
    Task* player = Object(0, {Sphere(5)}, {0, 0, 0});
    CollisionRegister(player);
    std::vector<Task*> objects;
    for (int i = 0; i < 17; ++i) {
        objects.push_back(Object(4, {Sphere(5)}, {float(i) * 0.1f, 0, 0}));
        CollisionRegister(objects.back());
    }
    CollisionPass();
    EXPECT_EQ(CollisionGetHitCount(player), 16);
    EXPECT_EQ(Record(player)->lastPartner, Record(objects.back()));
    EXPECT_EQ(Record(player)->hits[15].partner, objects[15]);
    EXPECT_EQ(Record(objects.back())->hitCount, 1);
}

TEST_F(CollisionTest, SweptSphereRecordsWhatItPassedThrough) {
    CollisionShape swept = Sphere(1);
    swept.form = kShapeSweptSphere;
    Task* shot = Object(1, {swept}, {-20, 0, 0});
    CollisionSetRadius(shot, 100);
    Task* player = Object(0, {Sphere(1)}, {0, 0, 0});
    for (VxVector at : {VxVector{-20, 0, 0}, VxVector{20, 0, 0}}) {
        Pos(shot) = at;
        CollisionRegister(shot);
        CollisionRegister(player);
        CollisionPass();
        EXPECT_EQ(CollisionWasHit(player), at.x > 0 ? 1 : 0) << at.x;
    }
    EXPECT_EQ(CollisionNextClass1HitTask(player), shot);
    EXPECT_FLOAT_EQ(Pos(player).x, 0.0f);  // nothing is pushed
}

TEST_F(CollisionTest, DamageNeedsAHigherAttackAndTheClassBit) {
    struct Case {
        uint8_t attackerStrength;
        bool damaged;
    };
    // Class 4's damage bit is 0x80; the victim's defence is 1.
    for (const Case c : {Case{0x82, true}, Case{0x81, false}, Case{0x42, false}, Case{0x83, true}}) {
        CollisionShape victimShape = Sphere(2);
        victimShape.flags = kShapeVulnerable;
        victimShape.strength = 0x04;
        CollisionShape attackerShape = Sphere(2);
        attackerShape.strength = c.attackerStrength;
        Task* victim = Object(4, {victimShape}, {0, 0, 0});
        Task* attacker = Object(5, {attackerShape}, {1, 0, 0});
        CollisionRegister(victim);
        CollisionRegister(attacker);
        CollisionPass();
        EXPECT_EQ(CollisionIsDamaged(victim), c.damaged ? 1 : 0) << std::hex << int(c.attackerStrength);
        EXPECT_EQ((victim->objectWork->flags & 0x0004) != 0, c.damaged);
        EXPECT_EQ((Record(victim)->shapes[0].strength & 0x10) != 0, c.damaged);
        EXPECT_EQ(CollisionIsDamaged(attacker), 0);
        // Registering again clears the hits and the damaged bit.
        CollisionRegister(victim);
        EXPECT_EQ(CollisionIsDamaged(victim), 0);
        EXPECT_EQ(Record(victim)->shapes[0].strength & 0x10, 0);
        CollisionPass();
        FreeTask(victim);
        FreeTask(attacker);
    }
}

TEST_F(CollisionTest, EveryListAtCapacityMakesEveryBoundingTest) {
    // Each record far from every other, so no shape is ever tested.
    for (int c = 0; c < kCollisionClasses; ++c) {
        for (int i = 0; i < CollisionClassCapacity[c]; ++i) {
            Task* t = Object(c, {Sphere(0.5f)}, {float(c) * 1000.0f, 0, float(i) * 10.0f});
            CollisionSetRadius(t, 1.0f);
            ASSERT_EQ(CollisionRegister(t), 1);
        }
    }
    CollisionPass();
    // Within 0, 0 with 2-9, 1 with 0/2/3/4/5/9, within 9, 9 with 2-7, within 3,
    // 3 with 4 and 5, 4 with 5, within 5, for the capacities of each class.
    EXPECT_EQ(CollisionBoundingTests, 323536u);
}

TEST_F(CollisionTest, RollingObjectsRegisterUnlessHeld) {
    InitLandBuffers();
    for (bool held : {false, true}) {
        Task* player = Object(0, {Sphere(5)}, {0, 0, 0});
        Task* rock = Object(4, {Sphere(5)}, {1, 0, 0});
        if (held) rock->objectWork->flags = kObjectHeld;
        CollisionRegister(player);
        RollObjectStep(rock);
        CollisionPass();
        EXPECT_EQ(CollisionWasHit(player), held ? 0 : 1) << held;
        FreeTask(player);
        FreeTask(rock);
    }
    for (auto step : {&SlideObjectStep, &DropObjectStep}) {
        Task* player = Object(0, {Sphere(5)}, {0, 0, 0});
        Task* crate = Object(4, {Sphere(5)}, {1, 0, 0});
        crate->objectWork->flags = kObjectOnGround;
        CollisionRegister(player);
        step(crate);
        CollisionPass();
        EXPECT_EQ(CollisionWasHit(player), 1);
        FreeTask(player);
        FreeTask(crate);
    }
    FreeLandBuffers();
}

// ---- Queries

TEST_F(CollisionTest, NextHitQueriesWalkTheHitsInRecordingOrder) {
    Task* object = Object(4, {Sphere(5)}, {0, 0, 0});
    Task* other = Object(4, {Sphere(5)}, {100, 0, 0});
    Task* p0 = Object(0, {Sphere(1)}, {1, 0, 0});
    Task* p1 = Object(0, {Sphere(1)}, {-1, 0, 0});
    Task* p2 = Object(0, {Sphere(1)}, {101, 0, 0});
    for (Task* t : {object, other, p0, p1, p2}) CollisionRegister(t);
    CollisionPass();

    EXPECT_EQ(CollisionNextPlayerHitTask(object), p0);
    EXPECT_EQ(CollisionNextPlayerHitTask(object), p1);
    EXPECT_EQ(CollisionNextPlayerHit(object), nullptr);
    EXPECT_EQ(CollisionNextPlayerHit(object), nullptr);

    // Alternating tasks start again at entry 0 each time.
    CollisionResetHitIterator();
    EXPECT_EQ(CollisionNextPlayerHitTask(object), p0);
    EXPECT_EQ(CollisionNextPlayerHitTask(other), p2);
    EXPECT_EQ(CollisionNextPlayerHitTask(object), p0);

    // The hit and the task form of one query continue the same walk.
    EXPECT_EQ(CollisionNextClass45HitTask(p0), object);
    EXPECT_EQ(CollisionNextClass45Hit(p0), nullptr);

    EXPECT_EQ(CollisionGetHit(object, 16), nullptr);
    EXPECT_EQ(CollisionGetHit(object, -1), nullptr);
    EXPECT_EQ(CollisionGetHit(object, 2), nullptr);
    ASSERT_NE(CollisionGetHit(object, 1), nullptr);

    // A partner freed during the frame is passed over.
    FreeTask(p0);
    CollisionResetHitIterator();
    EXPECT_EQ(CollisionNextPlayerHitTask(object), p1);
    EXPECT_EQ(CollisionNextPlayerHitTask(object), nullptr);
}

TEST_F(CollisionTest, PartnerKindQueryAlwaysAnswersItsFirstMatch) {
    Task* object = Object(4, {Sphere(5)}, {0, 0, 0});
    CollisionShape eight = Sphere(1);
    eight.kind = 8;
    CollisionShape ten = Sphere(1);
    ten.kind = 10;
    Task* a = Object(0, {ten}, {-1, 0, 0});
    Task* b = Object(0, {eight}, {1, 0, 0});
    Task* c = Object(0, {eight}, {0, 0, 1});
    for (Task* t : {object, a, b, c}) CollisionRegister(t);
    CollisionPass();
    CollisionHit* first = CollisionNextHitByPartnerKind(object, 8);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->partner, b);
    EXPECT_EQ(CollisionNextHitByPartnerKind(object, 10)->partner, a);
    EXPECT_EQ(CollisionNextHitByPartnerKind(object, 8), first);
    EXPECT_EQ(CollisionNextHitOnShapeByKind(object, 0, 8)->partner, b);
    EXPECT_EQ(CollisionNextHitOnShapeByKind(object, 0, 8)->partner, c);
    EXPECT_EQ(CollisionNextPlayerHitOnShape(object, 1), nullptr);
}

TEST_F(CollisionTest, NearestClass9PartnerAheadCountsUpToFortyFiveDegrees) {
    struct Case {
        double degrees;
        bool counts;
    };
    for (const Case c : {Case{45.0, true}, Case{45.1, false}, Case{-45.0, true}, Case{10.0, true}}) {
        const double r = c.degrees * 3.14159265358979 / 180.0;
        Task* object = Object(4, {Sphere(20)}, {0, 0, 0});
        Task* actor = Object(9, {Sphere(1)}, {float(10 * std::sin(r)), 0, float(10 * std::cos(r))});
        CollisionRegister(object);
        CollisionRegister(actor);
        CollisionPass();
        ASSERT_EQ(CollisionGetHitCount(object), 1);
        EXPECT_EQ(CollisionNearestClass9HitAhead(object, 0), c.counts ? actor : nullptr) << c.degrees;
        EXPECT_EQ(CollisionNearestKindHitAhead(object, 0), nullptr);
        FreeTask(object);
        FreeTask(actor);
    }
}

TEST_F(CollisionTest, PlayersTakeSpherePushesInTheirPushVector) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, nullptr, "player");
    auto* work = static_cast<PlayerWork*>(CallocTagged(1, sizeof(PlayerWork), "test", 1));
    task->userWork = reinterpret_cast<TaskUserWork*>(work);
    work->playerNumber = 0;
    ASSERT_TRUE(InitPlayerWork(task, 0));
    CollisionShape body = Sphere(5, 0x04);
    ASSERT_EQ(CollisionInit(task, &body, 1, 0), 1);
    Task* ball = Object(4, {Sphere(5, 0x01)}, {9, 0, 0});
    CollisionRegister(task);
    CollisionRegister(ball);
    CollisionPass();
    const float k = (10.0f - 9.0f) * 0.49f;
    EXPECT_NEAR(work->collisionPush.x, -k, 1e-6f);
    EXPECT_FLOAT_EQ(Pos(task).x, 0.0f);  // the player's own move applies it
    EXPECT_NEAR(Pos(ball).x, 9.0f + k, 1e-6f);
    // The body shape's refuse bits last one frame.
    Record(task)->shapes[0].classMask = 0x74;
    ResetPlayerFrameState(task->velocityWork, task->objectWork, work);
    EXPECT_EQ(Record(task)->shapes[0].classMask, 0x04);
    EXPECT_FLOAT_EQ(work->collisionPush.x, 0.0f);
    ReleasePlayerWork(0);
    FreeTask(task);
}

}  // namespace
