// The standing decorations: stage 7's rows with their shapes and rotation
// modes, the shared exec's range test and collision entry, the shared
// display's turns and sways seen in pixels, the skull without collision, the
// waving weed's frames, and objects placed out of range that free themselves
// undrawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/comobj.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/stagecommon/static_model.h"
#include "tests/support/placed_object_scene.h"

namespace {

constexpr float kSmPi = 3.14159265358979f;

class StaticModelTest : public placedtest::PlacedObjectScene {
protected:
    StaticModelTest() : PlacedObjectScene(0, "TestPlayer") {}
};

// ---- The rows ----

TEST_F(StaticModelTest, StageSevenRowsSetTheirRotationModeAndShapes) {
    struct Shape {
        uint8_t form;
        VxVector centre;
        float a, b, c;
        int32_t angleZ;
    };
    struct Case {
        const char* row;
        TaskCallback load;
        uint8_t rotation;
        int count;
        Shape shapes[2];
    } const cases[] = {
        {"MITRUCKP",
         &ObjectMiTruckP,
         0,
         2,
         {{kShapeSphere, {-10, 4, 12}, 4, 0, 10, 0}, {kShapeBox, {0, 1.7f, 0}, 12, 1.7f, 5, 0}}},
        {"MIKUSA", &ObjectMiKusa, 3, 0, {}},
        {"MILATTI", &ObjectMiLatti, 0, 1, {{kShapeBox, {0, 0, 0}, 27, 30, 1, 0}}},
        {"MIRAIL", &ObjectMiRail, 3, 0, {}},
        {"MIRING", &ObjectMiRing, 0, 0, {}},
        {"MIFENCE",
         &ObjectMiFence,
         0,
         2,
         {{kShapeBox, {0, 7, 0}, 43.5f, 7, 0.5f, 0}, {kShapeTiltedCylinder, {0, 16, 0}, 3, 43.5f, 1, 0x4000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Task* t = Load(c.load, c.row);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->exec, &StaticModelExec);
        EXPECT_EQ(t->display, &StaticModelDisplay);
        EXPECT_EQ(t->destructor, &StaticModelDestructor);
        EXPECT_EQ(t->objectWork->nextAction, c.rotation);
        EXPECT_EQ(t->objectWork->action, 0);
        const CollisionRecord* r = t->objectWork->collision;
        if (c.count == 0) {
            EXPECT_EQ(r, nullptr);
        } else {
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->collisionClass, 4);
            ASSERT_EQ(r->shapeCount, c.count);
            for (int i = 0; i < c.count; ++i) {
                const CollisionShape& s = r->shapes[i];
                const Shape& w = c.shapes[i];
                EXPECT_EQ(s.kind, 0);
                EXPECT_EQ(s.form, w.form) << i;
                EXPECT_EQ(s.classMask, 0x77) << i;
                EXPECT_EQ(s.flags, 0u) << i;
                EXPECT_EQ(s.centre.x, w.centre.x) << i;
                EXPECT_EQ(s.centre.y, w.centre.y) << i;
                EXPECT_EQ(s.centre.z, w.centre.z) << i;
                EXPECT_EQ(s.a, w.a) << i;
                EXPECT_EQ(s.b, w.b) << i;
                EXPECT_EQ(s.c, w.c) << i;
                EXPECT_EQ(s.angleX, 0) << i;
                EXPECT_EQ(s.angleY, 0) << i;
                EXPECT_EQ(s.angleZ, w.angleZ) << i;
            }
        }
        FreeTask(t);
    }
}

TEST_F(StaticModelTest, TheDestructorClearsOnlyTheTwoBorrowedSlots) {
    Task* t = Load(&ObjectMiRing, "MIRING");
    ASSERT_NE(t, nullptr);
    // Stand-ins for data the slots borrow; freeing them would be refused.
    static int model = 0, list = 0;
    t->velocityWork = reinterpret_cast<PlayerVelocityWork*>(&model);
    t->auxWork = reinterpret_cast<TaskAuxWork*>(&list);
    TaskUserWork* user = AllocUserWork();
    ASSERT_NE(user, nullptr);
    t->userWork = user;
    StaticModelDestructor(t);
    EXPECT_EQ(t->velocityWork, nullptr);
    EXPECT_EQ(t->auxWork, nullptr);
    EXPECT_EQ(t->userWork, user);
    t->destructor = nullptr;
    FreeTask(t);  // frees the user work it still holds
}

// ---- The shared exec ----

// A player standing inside the fence is hit only when the fence entered its
// list this frame; a ring without collision never has a record to enter.
TEST_F(StaticModelTest, OnlyObjectsWithACollisionRecordEnterTheList) {
    struct Case {
        const char* row;
        TaskCallback load;
        bool execs;
        bool hit;
    } const cases[] = {
        {"MIFENCE", &ObjectMiFence, true, true}, {"MIFENCE", &ObjectMiFence, false, false},
        {"MILATTI", &ObjectMiLatti, true, true}, {"MIRING", &ObjectMiRing, true, false},
        {"MIKUSA", &ObjectMiKusa, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + (c.execs ? " run" : " not run"));
        Task* t = Load(c.load, c.row);
        ASSERT_NE(t, nullptr);
        PlayerObjectWorks[0]->pos = {0.0f, 5.0f, 0.0f};
        for (int frame = 0; frame < 3; ++frame) {
            if (c.execs) t->exec(t);
            CollisionRegister(player_);
            CollisionPass();
            EXPECT_EQ(CollisionGetHitCount(player_) > 0, c.hit) << frame;
        }
        if (t->objectWork->collision == nullptr) {
            EXPECT_FALSE(c.hit);
        }
        FreeTask(t);
        SweepDeferredFree(0);
    }
}

// Out of range (beyond the slot's range, or 410 without a slot) the load
// frees the task in its first frame and installs no display; in range it loads.
TEST_F(StaticModelTest, ObjectsPlacedOutOfRangeFreeThemselvesUndrawn) {
    struct Row {
        const char* name;
        TaskCallback load;
    } const rows[] = {{"MITRUCKP", &ObjectMiTruckP}, {"MIKUSA", &ObjectMiKusa},        {"MILATTI", &ObjectMiLatti},
                      {"MIRAIL", &ObjectMiRail},     {"MIRING", &ObjectMiRing},        {"MIFENCE", &ObjectMiFence},
                      {"MIZUKUSA", &ObjectMiZuKusa}, {"NOCOLSKULL", &ObjectNoColSkull}};
    struct Distance {
        float z;
        bool slot;
        float slotRange;
        bool loads;
    } const distances[] = {
        {400.0f, false, 0, true},        // 400 squared is below 168,100
        {420.0f, false, 0, false},       // beyond 410
        {900.0f, true, 1000000, true},   // within the slot's 1,000
        {1100.0f, true, 1000000, false}  // beyond it
    };
    SetObjectSlot slot{};
    slot.flags = kSetSlotActive | kSetSlotLoaded;
    for (const Row& r : rows) {
        for (const Distance& d : distances) {
            SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(d.z));
            PlayerObjectWorks[0]->pos = {0.0f, 0.0f, d.z};
            Task* t = Place(r.load, r.name);
            ASSERT_NE(t, nullptr);
            slot.unloadRangeSquared = d.slotRange;
            t->setEntry = d.slot ? &slot : nullptr;
            const TaskCallback display = t->display;
            ExecTaskLevel(2);  // the load
            if (d.loads) {
                EXPECT_NE(t->exec, &FreeTask);
                EXPECT_NE(t->display, display);
                FreeTask(t);
            } else {
                EXPECT_EQ(t->exec, &FreeTask);
                EXPECT_EQ(t->display, display);
                // Drawn with a small scale so that a plain box would fill the
                // screen's centre: nothing shows.
                const auto frame = ShootSmall(t);
                EXPECT_FALSE(LitAt(frame, 0.0f, 0.4f));
                ExecTaskLevel(2);  // frees it
                EXPECT_EQ(TaskLevelHeads[2], nullptr);
            }
            SweepDeferredFree(0);
        }
    }
}

// Without a model in the data the decoration draws its plain box; the control
// for the undrawn case above.
TEST_F(StaticModelTest, ADecorationWithoutItsModelDrawsThePlainBox) {
    Task* t = Load(&ObjectMiRing, "MIRING");
    ASSERT_NE(t, nullptr);
    const auto frame = ShootSmall(t);
    EXPECT_TRUE(LitAt(frame, 0.0f, 0.4f));
    EXPECT_FALSE(LitAt(frame, 0.0f, -0.4f));  // it stands on its origin
}

// ---- The shared display ----

// A bar along x (2 x 0.2, facing the camera) in the model slot. With
// rotation mode 3 the decoration turns about Z, then Y, then X (each turn
// applied to the model after the ones named after it); with mode 0 about Y
// only. An eighth about y and about x: x first leaves the bar along x, y
// then turns it away (still level on screen); in the other order x would
// tilt it.
struct SmProbe {
    float x, y;
    bool lit;
};
struct SmTurnCase {
    const char* what;
    TaskCallback load;
    VxAngle3 ang;
    SmProbe probes[3];
};
const SmTurnCase kSmTurnCases[] = {
    {"rail, unturned", &ObjectMiRail, {0, 0, 0}, {{0.8f, 0, true}, {0, 0.8f, false}, {-0.8f, 0, true}}},
    {"rail, a quarter about z", &ObjectMiRail, {0, 0, 0x4000}, {{0.8f, 0, false}, {0, 0.8f, true}, {0, -0.8f, true}}},
    {"fence, a quarter about z",
     &ObjectMiFence,
     {0, 0, 0x4000},
     {{0.8f, 0, true}, {0, 0.8f, false}, {0, -0.8f, false}}},
    {"weed, a quarter about x", &ObjectMiKusa, {0x4000, 0, 0}, {{0.8f, 0, false}, {0, 0.8f, false}, {0, 0, false}}},
    {"fence, a quarter about x", &ObjectMiFence, {0x4000, 0, 0}, {{0.8f, 0, true}, {0, 0.8f, false}, {-0.8f, 0, true}}},
    {"rail, a quarter about y", &ObjectMiRail, {0, 0x4000, 0}, {{0.8f, 0, false}, {0.4f, 0, false}, {-0.8f, 0, false}}},
    {"ring, a quarter about y", &ObjectMiRing, {0, 0x4000, 0}, {{0.8f, 0, false}, {0.4f, 0, false}, {-0.8f, 0, false}}},
    {"rail, an eighth about y and x",
     &ObjectMiRail,
     {0x2000, 0x2000, 0},
     {{0.55f, 0, true}, {0.55f, 0.4f, false}, {0.55f, -0.4f, false}}},
};

TEST_F(StaticModelTest, TheDisplayTurnsByAllAnglesOnlyWithTheRotationMode) {
    for (const SmTurnCase& c : kSmTurnCases) {
        SCOPED_TRACE(c.what);
        modeltest::ColourMeshQuad bar(-1.0f, 1.0f, -0.1f, 0.1f, 255, 255, 255);
        Task* t = Load(c.load, "decoration", {0, 0, 0}, c.ang);
        ASSERT_NE(t, nullptr);
        t->velocityWork = reinterpret_cast<PlayerVelocityWork*>(&bar.model);
        t->auxWork = nullptr;
        const auto frame = Shoot(t);
        for (const SmProbe& p : c.probes) EXPECT_EQ(LitAt(frame, p.x, p.y), p.lit) << p.x << ", " << p.y;
        FreeTask(t);
    }
}

// A 4 x 4 square swayed: mode 1 scales by (1 - 0.02 s, 1 + 0.04 s, 1 - 0.02 s)
// with s = sin(t x 768), mode 2 by (1 - 0.05 s, 1 + 0.05 s, 1) with
// s = sin(t x 1024), t the phase plus the frame counter; other modes do not.
TEST_F(StaticModelTest, TheSwayScalesByTheModeAtPhasePlusFrame) {
    struct Case {
        uint8_t mode;
        uint16_t phase;
        uint32_t counter;
    } const cases[] = {{0, 0, 64}, {1, 0, 64}, {1, 30, 34}, {2, 0, 16}, {2, 10, 6}, {1, 0, 0}, {3, 0, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " phase " << c.phase << " frame " << c.counter);
        const uint32_t t = c.phase + c.counter;
        float sx = 1.0f, sy = 1.0f;
        if (c.mode == 1) {
            const double s = std::sin(2.0 * kSmPi * double((t * 768u) % 65536u) / 65536.0);
            sx = float(1.0 - 0.02 * s);
            sy = float(1.0 + 0.04 * s);
        } else if (c.mode == 2) {
            const double s = std::sin(2.0 * kSmPi * double((t * 1024u) % 65536u) / 65536.0);
            sx = float(1.0 - 0.05 * s);
            sy = float(1.0 + 0.05 * s);
        }
        modeltest::ColourMeshQuad square(-2.0f, 2.0f, -2.0f, 2.0f, 255, 255, 255);
        Task* t2 = Load(&ObjectMiRing, "MIRING");
        ASSERT_NE(t2, nullptr);
        t2->velocityWork = reinterpret_cast<PlayerVelocityWork*>(&square.model);
        t2->auxWork = nullptr;
        t2->objectWork->action = c.mode;
        t2->objectWork->spare = c.phase;
        StageFrameCounter = c.counter;
        const auto frame = Shoot(t2);
        for (float x : {1.95f, 2.02f}) EXPECT_EQ(LitAt(frame, x, 0.0f), x < 2.0f * sx) << "x " << x;
        for (float y : {1.96f, 2.05f}) EXPECT_EQ(LitAt(frame, 0.0f, y), y < 2.0f * sy) << "y " << y;
        FreeTask(t2);
    }
}

TEST_F(StaticModelTest, SwayScaleFollowsTheFormulas) {
    struct Case {
        uint8_t mode;
        uint32_t t;
        bool applies;
        VxVector want;
    } const cases[] = {
        {0, 16, false, {1, 1, 1}},
        {1, 0, true, {1, 1, 1}},
        {1, 64, true, {1.02f, 0.96f, 1.02f}},  // 64 x 768 = 0xC000: s = -1
        {2, 16, true, {0.95f, 1.05f, 1.0f}},   // 16 x 1024 = 0x4000: s = 1
        {2, 80, true, {0.95f, 1.05f, 1.0f}},   // a period of 64 frames later
        {2, 48, true, {1.05f, 0.95f, 1.0f}},   // s = -1
        {5, 16, false, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        VxVector v{};
        EXPECT_EQ(StaticModelSwayScale(c.mode, c.t, &v), c.applies) << int(c.mode) << " " << c.t;
        EXPECT_NEAR(v.x, c.want.x, 1e-4f) << int(c.mode) << " " << c.t;
        EXPECT_NEAR(v.y, c.want.y, 1e-4f) << int(c.mode) << " " << c.t;
        EXPECT_NEAR(v.z, c.want.z, 1e-4f) << int(c.mode) << " " << c.t;
    }
}

// ---- The skull without collision ----

TEST_F(StaticModelTest, TheSkullWithoutCollisionUsesTheCommonExecAndDisplay) {
    Task* t = Load(&ObjectNoColSkull, "NOCOLSKULL", {0, 0, 0}, {0x1000, 0x2000, 0x3000});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->objectWork->action, kComObjRangeCheck);
    EXPECT_EQ(t->exec, &ComObjExec);
    EXPECT_EQ(t->display, &ComObjDisplayY);
    EXPECT_EQ(t->destructor, &StaticModelDestructor);
    EXPECT_EQ(t->objectWork->collision, nullptr);
    // The common exec keeps range-testing it every frame.
    PlayerObjectWorks[0]->pos = {0.0f, 0.0f, 500.0f};
    t->exec(t);
    EXPECT_EQ(t->exec, &FreeTask);
}

// ---- The waving weed ----

TEST_F(StaticModelTest, TheWeedStartsAtARandomFrameBelowSeven) {
    crt::srand(7);
    float lowest = 8.0f, highest = -1.0f;
    for (int i = 0; i < 200; ++i) {
        Task* t = Load(&ObjectMiZuKusa, "MIZUKUSA");
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->exec, &WeedExec);
        ASSERT_EQ(t->display, &WeedDisplay);
        ASSERT_EQ(t->destructor, &WeedDestructor);
        const float f = WeedFrame(t);
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 7.0f);
        lowest = std::fmin(lowest, f);
        highest = std::fmax(highest, f);
        FreeTask(t);
    }
    // 200 draws spread over the range.
    EXPECT_LT(lowest, 0.5f);
    EXPECT_GT(highest, 6.5f);
}

// Forward by 0.1 a frame to 7, then back by 0.07 to 0: started at 6.95 it turns
// back after one frame and reaches 0 a hundred frames later.
TEST_F(StaticModelTest, TheWeedSwaysForwardToSevenAndBackToZero) {
    Task* t = Load(&ObjectMiZuKusa, "MIZUKUSA");
    ASSERT_NE(t, nullptr);
    SetWeedFrame(t, 6.95f);
    t->objectWork->nextAction = kWeedForward;
    t->exec(t);
    EXPECT_EQ(WeedFrame(t), 7.0f);
    EXPECT_EQ(t->objectWork->nextAction, kWeedBack);
    for (int i = 1; i < 100; ++i) {
        t->exec(t);
        ASSERT_GT(WeedFrame(t), 0.0f) << i;
        ASSERT_EQ(t->objectWork->nextAction, kWeedBack) << i;
    }
    t->exec(t);
    EXPECT_EQ(WeedFrame(t), 0.0f);
    EXPECT_EQ(t->objectWork->nextAction, kWeedForward);
    // Then forward again: 70 frames to the top (0.1 a frame in single precision).
    float expected = 0.0f;
    int frames = 0;
    while (t->objectWork->nextAction == kWeedForward && frames < 200) {
        t->exec(t);
        ++frames;
        expected = std::fmin(expected + 0.1f, 7.0f);
        EXPECT_FLOAT_EQ(WeedFrame(t), expected) << frames;
    }
    EXPECT_GE(frames, 70);
    EXPECT_LE(frames, 71);
    // Out of range it frees itself; the destructor sets the frame to 0.
    PlayerObjectWorks[0]->pos = {0.0f, 0.0f, 500.0f};
    t->exec(t);
    EXPECT_EQ(t->exec, &FreeTask);
    WeedDestructor(t);
    EXPECT_EQ(t->userWork, nullptr);
    EXPECT_EQ(WeedFrame(t), 0.0f);
}

TEST_F(StaticModelTest, TheWeedWithoutItsDataDrawsAPlainStandIn) {
    Task* t = Load(&ObjectMiZuKusa, "MIZUKUSA");
    ASSERT_NE(t, nullptr);
    const auto frame = ShootSmall(t);
    EXPECT_TRUE(LitAt(frame, 0.0f, 0.4f));
}

}  // namespace
