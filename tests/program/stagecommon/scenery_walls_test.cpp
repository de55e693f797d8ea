// Stage 5's gravestones and carriable fruit (and stage 7's skull): the
// gravestone's model set and light radius by angle x bit 0, its shape and its
// sway; the fruit's shapes, carry coefficient and ground flag, its facing the
// carrier, and the animal its first pick-up may free (byte 0x35: kind 2 at a
// rate of 0.35, never again), its destructor's slots.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/crt.h"
#include "src/land/c_colli.h"
#include "src/object/minimal.h"
#include "src/object/o_carry.h"
#include "src/player/player.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/scenery_walls.h"
#include "tests/support/scenery_scene.h"

namespace {

using scenerytest::SceneryScene;
using scenerytest::SolidSquare;

class SceneryWallsTest : public SceneryScene {
protected:
    Task* Fruit(uint8_t animalByte, TaskCallback load = &CarryFruitLoad) {
        Task* t = Place(load, {0, 0, 0}, {0, 0, int32_t(0x1200 | animalByte)}, kTaskWorkObject | kTaskWorkVelocity);
        if (t != nullptr) t->exec(t);
        return t;
    }
    // Player 0 takes the object up (or puts it down).
    void Hold(Task* t, bool held) {
        if (held) t->objectWork->flags |= kObjectFlagHeld;
        else t->objectWork->flags &= uint16_t(~kObjectFlagHeld);
        works_[0].carriedObject = held ? t : nullptr;
    }
};

// Angle x bit 0 chooses the second set: its collision object (its radius in
// the attribute), its models and its light radius.
TEST_F(SceneryWallsTest, GravestoneSetByAngleXBitZero) {
    SolidSquare solid0(4.0f, 0.0f, 15.0f), solid1(4.0f, 0.0f, 16.0f);
    const float light0 = 40.0f, light1 = 75.0f;
    SceneryDataOverride[int(SceneryItem::GraveSolid0)] = &solid0.node;
    SceneryDataOverride[int(SceneryItem::GraveSolid1)] = &solid1.node;
    SceneryDataOverride[int(SceneryItem::GraveLight0)] = &light0;
    SceneryDataOverride[int(SceneryItem::GraveLight1)] = &light1;
    struct Case {
        int32_t angleX;
        uint8_t set;
        float light;
        uint32_t attribute;
    } const cases[] = {{0, 0, 40.0f, 0x20000021u},
                       {1, 1, 75.0f, 0x00000021u},
                       {0x102, 0, 40.0f, 0x20000021u},
                       {0x7FFF, 1, 75.0f, 0x00000021u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angleX);
        Task* t = Place(&GraveStoneLoad, {0, 0, 0}, {c.angleX, 0x3000, 0x1000});
        Step();
        const auto* w = reinterpret_cast<const GraveStoneWork*>(t->velocityWork);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->set, c.set);
        EXPECT_FLOAT_EQ(w->lightRadius, c.light);
        EXPECT_EQ(AttributeOf(t), c.attribute);
        // The copy: the placement's position, angles (0, y, 0).
        EXPECT_EQ(w->copy.ang[0], 0);
        EXPECT_EQ(w->copy.ang[1], 0x3000);
        EXPECT_EQ(w->copy.ang[2], 0);
        // One shape: form 4 at (0, 10, 0), 7 x 10 x 1, class mask 0x77, flags 0x780000, class 4.
        const CollisionRecord* r = t->objectWork->collision;
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->collisionClass, 4);
        ASSERT_EQ(r->shapeCount, 1);
        EXPECT_EQ(r->shapes[0].form, 4);
        EXPECT_EQ(r->shapes[0].classMask, 0x77);
        EXPECT_EQ(r->shapes[0].flags, 0x780000u);
        EXPECT_FLOAT_EQ(r->shapes[0].centre.y, 10.0f);
        EXPECT_FLOAT_EQ(r->shapes[0].a, 7.0f);
        EXPECT_FLOAT_EQ(r->shapes[0].b, 10.0f);
        EXPECT_FLOAT_EQ(r->shapes[0].c, 1.0f);
        EXPECT_LT(t->objectWork->spare, 60);
        FreeTask(t);
        EXPECT_EQ(EntryOf(t), nullptr);
    }
}

// The sway: trunc(sin((phase + F) x 2560) x 3 x 182.04445), at most 3 degrees
// each way with a period of 25.6 frames.
TEST_F(SceneryWallsTest, GravestoneSwayAngle) {
    struct Case {
        uint16_t phase;
        uint32_t frame;
        int32_t sway;
    } const cases[] = {{0, 0, 0}, {0, 32, 546}, {12, 20, 546}, {0, 96, -546}, {40, 56, -546}, {0, 128, 0}};
    for (const Case& c : cases) EXPECT_NEAR(GraveStoneSway(c.phase, c.frame), c.sway, 1) << c.phase << " " << c.frame;
    // At most 3 degrees (546 units) each way over a long run.
    for (uint32_t f = 0; f < 2000; ++f) EXPECT_LE(std::abs(GraveStoneSway(7, f)), 546) << f;
}

// The fruit: three shapes of class 4, the floor coefficient 0.39 and the
// ground flag; the skull the same without the ground flag; the animal byte.
TEST_F(SceneryWallsTest, FruitAndSkullSetUp) {
    struct Case {
        TaskCallback load;
        bool groundFlag;
    } const cases[] = {{&CarryFruitLoad, true}, {&CarrySkullLoad, false}};
    for (const Case& c : cases) {
        Task* t = Fruit(0x35, c.load);
        ASSERT_EQ(t->exec, &CarryFruitExec);
        EXPECT_EQ(t->objectWork->character, 0x35);
        const CollisionRecord* r = t->objectWork->collision;
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->collisionClass, 4);
        ASSERT_EQ(r->shapeCount, 3);
        EXPECT_EQ(r->shapes[0].classMask, 0x70);
        EXPECT_FLOAT_EQ(r->shapes[0].a, 15.0f);
        EXPECT_EQ(r->shapes[0].flags, 0x2400u);
        EXPECT_EQ(r->shapes[1].classMask, 0x27);
        EXPECT_FLOAT_EQ(r->shapes[1].a, 0.2f);
        EXPECT_FLOAT_EQ(r->shapes[2].a, 3.8f);
        const ObjectMoveWork* m = GetObjectMoveWork(t);
        ASSERT_NE(m, nullptr);
        EXPECT_FLOAT_EQ(m->floorRestitution, 0.39f);
        EXPECT_EQ((m->flags & kCarryMayRest) != 0, c.groundFlag);
        // The destructor frees the move work and forgets the borrowed slots.
        CarryFruitDestructor(t);
        EXPECT_EQ(t->auxWork, nullptr);
        EXPECT_EQ(t->userWork, nullptr);
        EXPECT_EQ(t->spare[0], 0u);
        t->destructor = nullptr;
        FreeTask(t);
    }
}

// Byte 0x35: the first pick-up of a placed fruit frees an animal of kind 2
// (slot 0 or 1) with a chance of 0.35; later pick-ups never do.
TEST_F(SceneryWallsTest, AnimalOnFirstPickUpAtTheBytesRate) {
    crt::srand(1234);
    int freed = 0;
    constexpr int kPlacements = 1000;
    for (int i = 0; i < kPlacements; ++i) {
        Task* t = Fruit(0x35);
        ASSERT_EQ(t->exec, &CarryFruitExec);
        LastSpawnedMinimal = nullptr;
        Hold(t, true);
        t->exec(t);
        if (LastSpawnedMinimal != nullptr) {
            ++freed;
            const MinimalWork* m = MinimalWorkOf(LastSpawnedMinimal);
            ASSERT_NE(m, nullptr);
            EXPECT_TRUE(m->slot == 0 || m->slot == 1) << m->slot;
            EXPECT_NEAR(LastSpawnedMinimal->objectWork->pos.y, 3.0f, 1e-4f);
            FreeTask(LastSpawnedMinimal);
        }
        // Put down and taken again, held on: nothing more.
        for (int k = 0; k < 3; ++k) {
            LastSpawnedMinimal = nullptr;
            Hold(t, false);
            t->exec(t);
            Hold(t, true);
            t->exec(t);
            ASSERT_EQ(LastSpawnedMinimal, nullptr) << i;
        }
        Hold(t, false);
        FreeTask(t);
        SweepDeferredFree(0);
    }
    const double rate = double(freed) / kPlacements;
    EXPECT_NEAR(rate, 0.35, 0.05) << freed;
}

// No animal for a byte of 15 or less, nor for a fruit without a placement;
// the carried fruit faces its carrier (0x4000 - the carrier's angle y).
TEST_F(SceneryWallsTest, NoAnimalBelowSixteenAndFacingTheCarrier) {
    crt::srand(99);
    for (uint8_t byte : {uint8_t(0x00), uint8_t(0x0F)}) {
        for (int i = 0; i < 50; ++i) {
            Task* t = Fruit(byte);
            LastSpawnedMinimal = nullptr;
            Hold(t, true);
            t->exec(t);
            EXPECT_EQ(LastSpawnedMinimal, nullptr);
            Hold(t, false);
            FreeTask(t);
        }
    }
    Task* loose = Place(&CarryFruitLoad, {0, 0, 0}, {0, 0, 0xF5}, kTaskWorkObject | kTaskWorkVelocity, true);
    loose->exec(loose);
    player_->objectWork->ang.y = 0x1000;
    for (int i = 0; i < 20; ++i) {
        LastSpawnedMinimal = nullptr;
        Hold(loose, true);
        loose->exec(loose);
        EXPECT_EQ(LastSpawnedMinimal, nullptr);
    }
    EXPECT_EQ(loose->objectWork->ang.y, 0x3000);
    Hold(loose, false);
}

}  // namespace
