// Generic objects: the collision-only rows' shapes sized by the scale, the
// flat circle's own range, the touch links scoring only in order, the solid
// box's fall by a broken box under it, the placeholder count and the sample
// objects' contact kinds.
#include "src/object/o_generic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "src/kernel/hud_hooks.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/o_carry.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "support/object_kernel_hooks.h"
#include "support/object_step_frame.h"

namespace {

std::vector<int32_t> gScores;
void RecordScore(int32_t points) { gScores.push_back(points); }

Task* MakePlayer(int p, VxVector at) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "player");
    if (t == nullptr) return nullptr;
    t->objectWork->pos = at;
    CollisionShape shape{};
    shape.form = kShapeSphere;
    shape.a = 3.0f;
    if (CollisionInit(t, &shape, 1, 0) == 0) return nullptr;
    CollisionCalcRadius(t);
    PlayerObjectWorks[p] = t->objectWork;
    return t;
}

class GenericObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        frame_.Begin(100);
        CollisionResetAll();
        ResetGravity();
        ResetStackedObjects();
        savedHud_ = HudCalls;
        HudCalls.showTechniqueScore = &RecordScore;
        gScores.clear();
        LinkChain = kLinkChainEmpty;
    }
    void TearDown() override {
        FreeAllTasks();
        CollisionResetAll();
        ResetStackedObjects();
        HudCalls = savedHud_;
        PlayerObjectWorks[0] = nullptr;
        LinkChain = kLinkChainEmpty;
        frame_.End();
        hooks_.Restore();
    }
    Task* Place(TaskCallback load, VxVector at, VxAngle3 ang, VxVector scale, SetObjectSlot* slot,
                uint32_t works = kTaskWorkObject) {
        Task* t = CreateTaskWithWorks(works, 2, load, "generic");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->ang = ang;
        t->objectWork->scale = scale;
        if (slot != nullptr) {
            slot->flags = static_cast<uint16_t>(slot->flags | kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive);
            slot->task = t;
            t->setEntry = slot;
        }
        ExecTaskLevel(2);
        return t;
    }
    HudHooks savedHud_{};
    sampletest::ObjectStepFrame frame_;
    sampletest::ObjectKernelHooks hooks_;
};

// ---- Collision-only objects

TEST_F(GenericObjectsTest, CollisionOnlyShapesTakeTheirSizesFromTheScale) {
    struct Case {
        const char* row;
        TaskCallback load;
        uint8_t form;
        uint32_t flags;
        int32_t collisionClass;
    } const cases[] = {
        {"SPHERE", &CollisionOnlySphere, kShapeSphere, 0, 4},  {"CCYL", &CollisionOnlyCylinder, kShapeCylinder, 0, 4},
        {"CCUBE", &CollisionOnlyCube, kShapeBox, 0x2000, 4},   {"CWALL", &CollisionOnlyWall, kShapeWall, 0, 4},
        {"CCIRCLE", &CollisionOnlyCircle, kShapeCircle, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        SetObjectSlot slot{};
        Task* t = Place(c.load, {1, 2, 3}, {0, 0, 0}, {30, 20, 10}, &slot);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->exec, c.load);  // the load function is its exec
        const ObjectWork* o = t->objectWork;
        ASSERT_NE(o->collision, nullptr);
        EXPECT_EQ(o->action, 1);
        EXPECT_EQ(o->collision->collisionClass, c.collisionClass);
        const CollisionShape& s = o->collision->shapes[0];
        EXPECT_EQ(s.form, c.form);
        EXPECT_EQ(s.flags, c.flags);
        EXPECT_EQ(s.classMask, 0x77);
        EXPECT_EQ(s.strength, 0xE0);
        EXPECT_EQ(s.kind, 0);
        // Scale (30, 20, 10) + 10 on each axis.
        EXPECT_FLOAT_EQ(s.a, 40.0f);
        EXPECT_FLOAT_EQ(s.b, 30.0f);
        EXPECT_FLOAT_EQ(s.c, 20.0f);
        EXPECT_GT(o->collision->radius, 0.0f);
        ExecTaskLevel(2);
        EXPECT_EQ(o->action, 1);
        FreeTask(t);
    }
}

TEST_F(GenericObjectsTest, FlatCircleKeepsToItsOwnRange) {
    // A player 2,000 away: beyond the default 410, within the circle's 3,000.
    ASSERT_NE(MakePlayer(0, {2000, 0, 0}), nullptr);
    struct Case {
        TaskCallback load;
        bool stays;
    } const cases[] = {{&CollisionOnlyCircle, true}, {&CollisionOnlySphere, false}, {&CollisionOnlyCube, false}};
    for (const Case& c : cases) {
        Task* t = Place(c.load, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, nullptr);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->exec != &FreeTask, c.stays);
        FreeTask(t);
    }
}

// ---- Touch links

class LinkTest : public GenericObjectsTest {
protected:
    void SetUp() override {
        GenericObjectsTest::SetUp();
        player_ = MakePlayer(0, {0, 500, 0});
        ASSERT_NE(player_, nullptr);
    }
    // Link `index` of score row `row` at x = 100 index, a sphere of radius 10.
    Task* Link(int index, int row, int time, SetObjectSlot* slot) {
        return Place(&LinkLink, {100.0f * index, 0, 0}, {time, index << 4 | row, 1}, {10, 10, 10}, slot);
    }
    void Step() {
        ExecTaskLevel(2);
        CollisionRegister(player_);
        CollisionPass();
    }
    void Touch(int index) {
        player_->objectWork->pos = {100.0f * index, 0, 0};
        Step();
        Step();
        player_->objectWork->pos = {0, 500, 0};
    }
    Task* player_ = nullptr;
};

TEST_F(LinkTest, LinksTouchedInOrderScoreWhenTheLastRunsOut) {
    SetObjectSlot slots[3] = {};
    Task* links[3];
    for (int i = 0; i < 3; ++i) {
        links[i] = Link(i, i == 2 ? 3 : 1, 30, &slots[i]);
        ASSERT_NE(links[i], nullptr);
        EXPECT_EQ(links[i]->exec, &LinkLinkExec);
        EXPECT_EQ(links[i]->objectWork->ang.x, 0);
        EXPECT_EQ(links[i]->objectWork->spare, 30);
    }
    Touch(0);
    EXPECT_EQ(LinkChain, 0);
    Touch(1);
    EXPECT_EQ(LinkChain, 1);
    Step();
    // Link 0 is done as soon as link 1 is the end: it freed itself.
    EXPECT_EQ(slots[0].savedByte, 1);
    EXPECT_EQ(slots[1].savedByte, 0);
    EXPECT_TRUE(gScores.empty());
    Touch(2);
    EXPECT_EQ(LinkChain, 2);
    // Its 30 frames run out: row 3 scores 300 and the chain is empty again.
    int frames = 0;
    while (gScores.empty() && frames < 100) {
        Step();
        ++frames;
        if (frames == 1) {
            EXPECT_EQ(slots[1].savedByte, 1);
        }
    }
    EXPECT_EQ(frames, 30);
    ASSERT_EQ(gScores.size(), 1u);
    EXPECT_EQ(gScores[0], 300);
    EXPECT_EQ(LinkChain, kLinkChainEmpty);
    EXPECT_EQ(slots[2].savedByte, 1);
}

TEST_F(LinkTest, LinkTouchedOutOfOrderDoesNothing) {
    SetObjectSlot slots[3] = {};
    for (int i = 0; i < 3; ++i) ASSERT_NE(Link(i, 5, 10, &slots[i]), nullptr);
    Touch(2);
    EXPECT_EQ(LinkChain, kLinkChainEmpty);
    Touch(1);
    EXPECT_EQ(LinkChain, kLinkChainEmpty);
    for (int i = 0; i < 40; ++i) Step();
    EXPECT_TRUE(gScores.empty());
    for (const SetObjectSlot& s : slots) EXPECT_EQ(s.savedByte, 0);
}

TEST_F(LinkTest, CompletedLinkStaysInertWhenItComesBack) {
    SetObjectSlot slot{};
    slot.savedByte = 1;
    Task* link = Link(0, 10, 5, &slot);
    ASSERT_NE(link, nullptr);
    Touch(0);
    EXPECT_EQ(LinkChain, kLinkChainEmpty);
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_TRUE(gScores.empty());
}

TEST_F(LinkTest, FreedEndOfTheChainEmptiesIt) {
    SetObjectSlot slot{};
    Task* link = Link(0, 1, 1000, &slot);
    ASSERT_NE(link, nullptr);
    Touch(0);
    ASSERT_EQ(LinkChain, 0);
    FreeTask(link);  // unloaded while it is the end
    EXPECT_EQ(LinkChain, kLinkChainEmpty);
}

TEST_F(GenericObjectsTest, LinkScoreRows) {
    const int32_t want[] = {0, 100, 200, 300, 400, 500, 600, 800, 1000, 1500, 2000};
    for (int row = 0; row <= 10; ++row) EXPECT_EQ(LinkScoreOfRow(row), want[row]) << row;
    for (const int row : {11, 15, -1}) EXPECT_EQ(LinkScoreOfRow(row), 0) << row;
    // A placed row above 10 counts as row 0.
    SetObjectSlot slot{};
    Task* link = Place(&LinkLink, {0, 0, 0}, {5, 0x3F, 1}, {5, 5, 5}, &slot);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->objectWork->character, 3);
    EXPECT_EQ(link->objectWork->action, 0);
}

TEST_F(GenericObjectsTest, LinkShapeByAngleZ) {
    SetObjectSlot slots[2] = {};
    Task* slope = Place(&LinkLink, {0, 0, 0}, {0, 0, 0x2080}, {4, 5, 6}, &slots[0]);
    ASSERT_NE(slope, nullptr);
    const CollisionShape& s = slope->objectWork->collision->shapes[0];
    EXPECT_EQ(s.form, kShapeSlopeBox);
    EXPECT_EQ(s.angleZ, 0x2000);
    EXPECT_FLOAT_EQ(s.a, 4.0f);
    EXPECT_FLOAT_EQ(s.c, 6.0f);
    EXPECT_EQ(s.classMask, 0xF0);
    EXPECT_EQ(s.flags, 0x382000u);
    Task* ball = Place(&LinkLink, {0, 0, 0}, {0, 0, 1}, {4, 5, 6}, &slots[1]);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->objectWork->collision->shapes[0].form, kShapeSphere);
}

// ---- The solid box

TEST_F(GenericObjectsTest, SolidBoxFallsTwentyWhenTheBoxUnderItBreaks) {
    const int32_t landings = SolidBoxLandings;
    SetObjectSlot slot{};
    Task* box = Place(&SolidBox, {0, 40, 0}, {0x100, 0x2000, 0x300}, {0, 0, 0}, &slot);
    ASSERT_NE(box, nullptr);
    ObjectWork* o = box->objectWork;
    EXPECT_EQ(o->ang.x, 0);
    EXPECT_EQ(o->ang.z, 0);
    EXPECT_EQ(o->ang.y, 0x2000);
    ASSERT_NE(o->collision, nullptr);
    EXPECT_EQ(o->collision->shapes[0].form, kShapeBox);
    EXPECT_FLOAT_EQ(o->collision->shapes[0].centre.y, 10.0f);
    ExecTaskLevel(2);
    EXPECT_FLOAT_EQ(o->pos.y, 40.0f);
    const VxVector below = {0, 20, 0};
    DropStackedObjectsAbove(&below);
    EXPECT_FLOAT_EQ(o->scale.y, 20.0f);
    EXPECT_EQ(slot.savedByte, 1);
    // Independently: step = speed (not below -drop), y += step, drop += step,
    // speed = speed x 0.99 - 0.08, until the drop is used up.
    float y = 40.0f, drop = 20.0f, speed = 0.0f;
    int frames = 0;
    while (drop > 0.0f) {
        float step = speed;
        if (step < -drop) step = -drop;
        y += step;
        drop += step;
        speed = speed * 0.99f - 0.08f;
        ++frames;
        ExecTaskLevel(2);
        ASSERT_FLOAT_EQ(o->pos.y, y) << frames;
        // Where it will rest is solid while it falls.
        if (drop > 0.0f) {
            ASSERT_NE(box->child, nullptr) << frames;
            ASSERT_FLOAT_EQ(box->child->objectWork->pos.y, 20.0f) << frames;
        }
    }
    EXPECT_FLOAT_EQ(o->pos.y, 20.0f);
    EXPECT_FLOAT_EQ(o->scale.y, 0.0f);
    EXPECT_FLOAT_EQ(o->scale.z, 0.0f);
    ExecTaskLevel(2);
    EXPECT_EQ(box->child, nullptr);
    // No ground was found below: no dust.
    EXPECT_EQ(SolidBoxLandings, landings);
    // Unloaded and back: 20 lower, by the drop its slot recorded.
    FreeTask(box);
    Task* again = Place(&SolidBox, {0, 40, 0}, {0, 0, 0}, {0, 0, 0}, &slot);
    ASSERT_NE(again, nullptr);
    EXPECT_FLOAT_EQ(again->objectWork->pos.y, 20.0f);
}

TEST_F(GenericObjectsTest, SolidBoxRaisesDustOnlyLandingNearItsGround) {
    struct Case {
        float ground;  // as measured below it
        bool dust;     // it rests at 20: within 5 of the ground
    } const cases[] = {{20.0f, true}, {16.0f, true}, {24.9f, true}, {26.0f, false}, {14.0f, false}};
    for (const Case& c : cases) {
        ResetStackedObjects();
        SetObjectSlot slot{};
        Task* box = Place(&SolidBox, {0, 40, 0}, {0, 0, 0}, {0, 0, 0}, &slot);
        ASSERT_NE(box, nullptr);
        SetSlotFloat(box->userWork, c.ground);
        const VxVector below = {0, 20, 0};
        DropStackedObjectsAbove(&below);
        const int32_t landings = SolidBoxLandings;
        for (int i = 0; i < 60; ++i) ExecTaskLevel(2);
        EXPECT_FLOAT_EQ(box->objectWork->pos.y, 20.0f) << c.ground;
        EXPECT_EQ(SolidBoxLandings - landings, c.dust ? 1 : 0) << c.ground;
        EXPECT_FLOAT_EQ(SlotFloat(box->userWork), c.ground) << "measured once, kept";
        FreeAllTasks();
    }
}

// ---- The placeholder and the sample objects

TEST_F(GenericObjectsTest, PlaceholderCountsWhileItLives) {
    const int32_t before = DummyObjectCount;
    SetObjectSlot slots[2] = {};
    Task* a = Place(&DummyObject, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, &slots[0]);
    Task* b = Place(&DummyObject, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, &slots[1]);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(DummyObjectCount, before + 2);
    FreeTask(a);
    EXPECT_EQ(DummyObjectCount, before + 1);
    FreeTask(b);
    EXPECT_EQ(DummyObjectCount, before);
}

TEST_F(GenericObjectsTest, SampleObjectsTakeTheirContactKinds) {
    struct Case {
        TaskCallback load;
        uint8_t kind;
        float radius0;
        uint8_t shapeKinds[2];
    } const cases[] = {
        {&SampleObjectS, 10, 15.0f, {0, 0}}, {&SampleObjectM, 11, 10.2f, {0, 0}}, {&SampleObjectL, 12, 22.0f, {0, 0}},
        {&SampleObjectSW, 13, 1.2f, {0, 0}}, {&SampleObjectU, 14, 15.0f, {4, 3}},
    };
    for (const Case& c : cases) {
        SetObjectSlot slot{};
        Task* t = Place(c.load, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, &slot, kTaskWorkObject | kTaskWorkVelocity);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->objectWork->kind, c.kind);
        ASSERT_NE(t->objectWork->collision, nullptr);
        EXPECT_EQ(t->objectWork->collision->shapeCount, 2);
        EXPECT_EQ(t->objectWork->collision->collisionClass, 4);
        EXPECT_FLOAT_EQ(t->objectWork->collision->shapes[0].a, c.radius0);
        EXPECT_EQ(t->objectWork->collision->shapes[0].kind, c.shapeKinds[0]);
        EXPECT_EQ(t->objectWork->collision->shapes[1].kind, c.shapeKinds[1]);
        EXPECT_EQ(t->display, &DisplaySampleObject);
        EXPECT_NE(t->exec, c.load);
        FreeTask(t);
    }
}

}  // namespace
