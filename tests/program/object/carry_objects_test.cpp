// Carriable and rolling objects on generated land: the fall speed limit, the
// resting rule, the edge stop, stacked objects and the carrier query.
#include "src/object/o_carry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "src/land/c_colli.h"
#include "src/kernel/particlecore.h"
#include "src/object/set.h"
#include "support/land_scene.h"

namespace {

using namespace landtest;

class CarryObjectsTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        ResetStackedObjects();
        ParticleFreeze = 0;
    }
    // A carriable object task at the position with its record attached.
    Task* MakeObject(VxVector pos) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, &EmptyFunction, "carried");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = pos;
        if (AttachObjectMoveWork(t) == nullptr) return nullptr;
        return t;
    }
    static VxVector& Velocity(Task* t) { return *reinterpret_cast<VxVector*>(t->velocityWork->data); }
    // Gives the object a collision record, so that the resting rule may hold it.
    static void GiveCollision(Task* t) {
        static const CollisionShape sphere = {0, 0, 0x70, 0, 0, {0, 5, 0}, 5, 0, 0, 0, 0, 0};
        ASSERT_EQ(CollisionInit(t, &sphere, 1, 9), 1);
    }
    // A floor square at y 0 (x, z -50..50) and a lower floor beyond x = 50 at the given height.
    LandTable* StartStep(float lowerY) {
        fixture::LandTableSpec t;
        t.models = {FlatQuad(-50, 50, -50, 50, 0), FlatQuad(50, 150, -50, 50, lowerY)};
        t.entries = {Entry({0, 0, 0}, 80, kLandSolid, 0), Entry({100, lowerY, 0}, 80, kLandSolid, 1)};
        t.visibleCount = 0;
        return StartScene(t);
    }
};

TEST_F(CarryObjectsTest, DefaultsOfANewRecord) {
    Task* t = MakeObject({1, 2, 3});
    ASSERT_NE(t, nullptr);
    const ObjectMoveWork* w = GetObjectMoveWork(t);
    EXPECT_EQ(w->flags, 0x500u);
    EXPECT_EQ(w->probeOffset.y, 5.0f);
    EXPECT_EQ(w->top, 15.0f);
    EXPECT_EQ(w->wallRadius, 10.0f);
    EXPECT_EQ(w->bottom, -5.0f);
    EXPECT_EQ(w->edgeDrop, 50.0f);
    EXPECT_EQ(w->floorRestitution, 0.7f);
    EXPECT_EQ(w->wallTurn, 1024);
    EXPECT_EQ(w->previous.y, 2.0f);
    EXPECT_EQ(w->floorNormal.y, 1.0f);
}

TEST_F(CarryObjectsTest, FallSpeedIsCutTo245) {
    struct Case {
        float vy;
        float want;  // after gravity 0.08 and damping 0.997
    } const cases[] = {
        {-3.0f, -2.45f},
        {-2.0f, (-2.0f - 0.08f) * 0.997f},  // below the limit: not cut
        {-2.4f, -2.45f},                    // (-2.48) x 0.997 = -2.4726: cut
    };
    for (const Case& c : cases) {
        Task* t = MakeObject({0, 500, 0});  // no land anywhere near
        ASSERT_NE(t, nullptr);
        Velocity(t) = {0.0f, c.vy, 0.0f};
        UpdateObjectMoveWork(t);
        EXPECT_FLOAT_EQ(Velocity(t).y, c.want) << c.vy;
        EXPECT_FLOAT_EQ(t->objectWork->pos.y, 500.0f + c.want) << c.vy;
        FreeTask(t);
    }
}

TEST_F(CarryObjectsTest, RestingBallWithMoveBit4StaysAtRest) {
    ASSERT_NE(StartStep(-60.0f), nullptr);
    for (const bool mayRest : {true, false}) {
        Task* t = MakeObject({0, 0, 0});  // its bottom on the floor
        ASSERT_NE(t, nullptr);
        GiveCollision(t);
        ObjectMoveWork* w = GetObjectMoveWork(t);
        w->flags |= kCarryRoll;
        if (mayRest) w->flags |= kCarryMayRest;
        for (int i = 0; i < 30; ++i) UpdateObjectMoveWork(t);
        if (mayRest) {
            EXPECT_EQ(t->objectWork->pos.y, 0.0f);
            EXPECT_EQ(Velocity(t).y, 0.0f);
        } else {
            // Without the bit gravity pulls every other frame and the floor pushes back.
            EXPECT_NE(t->objectWork->pos.y, 0.0f);
        }
        // A push sets it moving.
        Velocity(t) = {0.5f, 0.0f, 0.0f};
        UpdateObjectMoveWork(t);
        EXPECT_GT(t->objectWork->pos.x, 0.4f) << mayRest;
        FreeTask(t);
    }
}

TEST_F(CarryObjectsTest, NoCollisionRecordMeansTheBallIsNeverAtRest) {
    ASSERT_NE(StartStep(-60.0f), nullptr);
    Task* t = MakeObject({0, 0, 0});
    ASSERT_NE(t, nullptr);
    GetObjectMoveWork(t)->flags |= kCarryMayRest;
    UpdateObjectMoveWork(t);
    EXPECT_FLOAT_EQ(Velocity(t).y, -0.08f * 0.997f * -0.7f) << "fell and bounced";
    EXPECT_EQ(GetObjectMoveWork(t)->flagsCopy & 0x8000, 0x8000);
}

TEST_F(CarryObjectsTest, EdgeStopRefusesADropDeeperThan50) {
    struct Case {
        float lowerY;
        bool stops;
    } const cases[] = {{-60.0f, true}, {-51.0f, true}, {-40.0f, false}};
    for (const Case& c : cases) {
        ASSERT_NE(StartStep(c.lowerY), nullptr);
        Task* t = MakeObject({40, 0, 0});
        ASSERT_NE(t, nullptr);
        ObjectMoveWork* w = GetObjectMoveWork(t);
        w->flags |= kCarryEdgeStop;
        UpdateObjectMoveWork(t);  // settles on the floor: landed, the stopped bit cleared
        ASSERT_EQ(w->flags & (kCarryLanded | kCarryEdgeStopped), kCarryLanded) << c.lowerY;
        Velocity(t) = {8.0f, 0.0f, 0.0f};
        for (int i = 0; i < 80; ++i) UpdateObjectMoveWork(t);
        if (c.stops) {
            EXPECT_LT(t->objectWork->pos.x, 50.0f) << c.lowerY;
            EXPECT_GT(t->objectWork->pos.y, -1.0f) << c.lowerY;
        } else {
            EXPECT_GT(t->objectWork->pos.x, 50.0f) << c.lowerY;
            EXPECT_LT(t->objectWork->pos.y, -30.0f) << c.lowerY;
        }
        FreeTask(t);
        StopLandManager();
        ReleaseDataModule();
    }
}

TEST_F(CarryObjectsTest, EdgeStopSetsBackAgainstTheMotion) {
    ASSERT_NE(StartStep(-60.0f), nullptr);
    Task* t = MakeObject({49, 0, 0});
    ASSERT_NE(t, nullptr);
    ObjectMoveWork* w = GetObjectMoveWork(t);
    w->flags = (w->flags | kCarryEdgeStop | kCarryLanded) & ~kCarryEdgeStopped;
    w->previous = {49, 0, 0};
    Velocity(t) = {2.0f, 0.0f, 1.0f};
    UpdateObjectMoveWork(t);
    // Landed: no gravity; damped 0.997, then moved to x 50.994 over the drop.
    EXPECT_FLOAT_EQ(t->objectWork->pos.x, 49.0f - 0.4f * 2.0f * 0.997f);
    EXPECT_FLOAT_EQ(t->objectWork->pos.z, 0.0f - 0.4f * 1.0f * 0.997f);
    EXPECT_EQ(Velocity(t).x, 0.0f);
    EXPECT_EQ(Velocity(t).z, 0.0f);
    EXPECT_EQ(w->flags & (kCarryLanded | kCarryEdgeStopped), kCarryLanded | kCarryEdgeStopped);
}

TEST_F(CarryObjectsTest, CrateWhoseSlotSavedTwoDropsRespawns40Lower) {
    static SetObjectSlot slot;
    slot = {};
    Task* crate = MakeObject({0, 100, 0});
    ASSERT_NE(crate, nullptr);
    crate->setEntry = &slot;
    ASSERT_EQ(RegisterStackedObject(crate), 1);
    EXPECT_EQ(crate->objectWork->pos.y, 100.0f);
    // Two boxes under it break; a box beside it (8 away) and one above it do not count.
    const VxVector under{0, 80, 0};
    DropStackedObjectsAbove(&under);
    const VxVector below{3, 60, 3};
    DropStackedObjectsAbove(&below);
    const VxVector beside{8, 60, 0};
    DropStackedObjectsAbove(&beside);
    const VxVector level{0, 90, 0};  // not more than 11 below it
    DropStackedObjectsAbove(&level);
    EXPECT_EQ(slot.savedByte, 2);
    EXPECT_EQ(crate->objectWork->scale.y, 40.0f);
    UnregisterStackedObject(crate);
    crate->setEntry = nullptr;
    FreeTask(crate);
    // Respawned from its slot: 40 lower.
    Task* again = MakeObject({0, 100, 0});
    ASSERT_NE(again, nullptr);
    again->setEntry = &slot;
    ASSERT_EQ(RegisterStackedObject(again), 1);
    EXPECT_EQ(again->objectWork->pos.y, 60.0f);
    again->setEntry = nullptr;
}

TEST_F(CarryObjectsTest, FullRegistryRefusesAndTheObjectStillWorks) {
    Task* t = MakeObject({0, 100, 0});
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < kStackedObjectCapacity; ++i) ASSERT_EQ(RegisterStackedObject(t), 1);
    EXPECT_EQ(RegisterStackedObject(t), 0);
    UnregisterStackedObject(t);
    EXPECT_EQ(RegisterStackedObject(t), 1);
}

TEST_F(CarryObjectsTest, HeldObjectStopsAndLevelsItsTilt) {
    Task* t = MakeObject({0, 100, 0});
    ASSERT_NE(t, nullptr);
    t->objectWork->flags |= kObjectFlagHeld;
    t->objectWork->ang = {1000, 77, -30000};
    Velocity(t) = {1, 2, 3};
    UpdateObjectMoveWork(t);
    EXPECT_EQ(Velocity(t).x, 0.0f);
    EXPECT_EQ(Velocity(t).y, 0.0f);
    EXPECT_EQ(t->objectWork->ang.x, 900);
    EXPECT_EQ(t->objectWork->ang.z, -27000);
    EXPECT_EQ(t->objectWork->ang.y, 77);
    EXPECT_EQ(t->objectWork->pos.y, 100.0f);
}

TEST_F(CarryObjectsTest, CarrierIsThePlayerWhoseCarriedObjectItIs) {
    Task* t = MakeObject({0, 0, 0});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(GetPlayerCarrying(t), -1);
    static PlayerWork p1;
    p1 = {};
    p1.carriedObject = t;
    PlayerWorks[1] = &p1;
    EXPECT_EQ(GetPlayerCarrying(t), 1);
    PlayerWorks[1] = nullptr;
}

TEST_F(CarryObjectsTest, PickableObjectSetUpHoldAndRelease) {
    static SetObjectSlot slot;
    slot = {};
    for (const uint32_t flags : {0x30u, 0x40u}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, &EmptyFunction, "pickable");
        ASSERT_NE(t, nullptr);
        t->objectWork->pos = {5, 500, 7};
        t->setEntry = &slot;
        ASSERT_EQ(SetupPickableObject(t, nullptr, nullptr, 1234, flags), 1);
        EXPECT_EQ(PickableObjectValue(t), 1234);
        EXPECT_EQ(t->exec, &PickableObjectExec);
        const ObjectMoveWork* w = GetObjectMoveWork(t);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->floorRestitution, flags == 0x30u ? 0.6f : 0.3f);
        EXPECT_EQ(w->flags & (kCarryMayRest | kCarryRoll), flags == 0x30u ? kCarryMayRest | kCarryRoll : kCarryMayRest);
        ASSERT_NE(t->objectWork->collision, nullptr);
        EXPECT_EQ(t->objectWork->collision->collisionClass, 9);
        EXPECT_EQ(t->objectWork->collision->shapeCount, 2);
        bool pressing = false;
        for (const VxVector* p : SwitchPressers) pressing = pressing || p == &t->objectWork->pos;
        EXPECT_EQ(pressing, flags == 0x30u) << "bit 6: presses no switches";
        Task* hold = t->child;
        ASSERT_NE(hold, nullptr);
        EXPECT_EQ(hold->objectWork->kind, 6);
        // Held by player 0: turned against the carrier, still, its hold child off.
        static PlayerWork carrier;
        static ObjectWork carrierObject;
        carrier = {};
        carrierObject = {};
        carrierObject.ang.y = 0x1000;
        carrier.carriedObject = t;
        PlayerWorks[0] = &carrier;
        PlayerObjectWorks[0] = &carrierObject;
        t->objectWork->flags |= kObjectFlagHeld;
        PickableObjectExec(t);
        EXPECT_EQ(t->objectWork->nextAction, 0);
        EXPECT_EQ(t->objectWork->ang.y, 0x3000);
        EXPECT_EQ(slot.flags & 0x20, 0x20);
        EXPECT_EQ(t->objectWork->pos.y, 500.0f);
        EXPECT_EQ(hold->objectWork->action, 1);
        // Let go: still at rest where it was let go (the resting rule), its
        // hold child collides again; thrown, it moves.
        t->objectWork->flags &= static_cast<uint16_t>(~kObjectFlagHeld);
        carrier.carriedObject = nullptr;
        PickableObjectExec(t);
        EXPECT_EQ(t->objectWork->pos.y, 500.0f);
        Velocity(t) = {1.0f, 0.5f, 0.0f};
        PickableObjectExec(t);
        EXPECT_GT(t->objectWork->pos.x, 5.9f);
        EXPECT_EQ(hold->objectWork->action, 0);
        PlayerWorks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        t->setEntry = nullptr;
        FreeTask(t);
        for (const VxVector* p : SwitchPressers) EXPECT_EQ(p, nullptr);
        slot = {};
    }
}

}  // namespace
