// The solid scenery of stages 5 to 7 as land: the dynamic-collision attribute
// by bounding radius for model objects, spinners, walls, the two-part wall and
// gravestones; the placed copy and its world centre; the near flag 0x100 that
// follows a player; the floor the land queries find on it while its task
// lives; the entry gone at range-out and with a stage 7 object asked to go; a
// full list; an object out of range at its load; the two-part wall's child.
#include <gtest/gtest.h>

#include <cmath>

#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/stagecommon/model_colli.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/scenery_drums.h"
#include "src/stagecommon/scenery_walls.h"
#include "platform/win_debug.h"
#include "tests/support/debug_lines.h"
#include "tests/support/scenery_scene.h"

namespace {

using scenerytest::SceneryScene;
using scenerytest::SolidSquare;

class ScenerySolidTest : public SceneryScene {
protected:
    // A model object set up directly at the placement.
    Task* ModelObject(const VxObject* solid, VxVector pos, VxAngle3 ang = {0, 0, 0},
                      ModelColliDisplay display = ModelColliDisplay::kStage6) {
        Task* t = Place(&EmptyFunction, pos, ang);
        ModelColliInit(t, solid, nullptr, nullptr, display);
        return t;
    }
    // Where player 0 must stand for its body centre to be `d` from `centre`
    // along +x (the stand-in's body sphere sits at its position).
    void PlayerAt(const VxVector& centre, float d) { SetPlayer(0, 0, {centre.x + d, centre.y, centre.z}); }
};

// The attribute of the entry each kind makes, by the bounding radius of its
// collision model: the size class from radius + 15 (+ 5 for gravestones) with
// strict tests at 20, 10 and 3, and the kind's own bits.
TEST_F(ScenerySolidTest, AttributeBySizeClassForEachKind) {
    enum Kind { kModel, kSpinner, kWall, kPairParent, kGrave };
    struct Case {
        Kind kind;
        float radius;
        uint32_t attribute;
    } const cases[] = {
        {kModel, 5.0f, 0x20000001u},   {kModel, 5.01f, 0x00000001u},     {kModel, 30.0f, 0x00000001u},
        {kSpinner, 5.0f, 0x20000081u}, {kSpinner, 5.01f, 0x00000081u},   {kWall, 5.0f, 0x20000001u},
        {kWall, 5.01f, 0x00000001u},   {kPairParent, 5.0f, 0x20000021u}, {kPairParent, 6.0f, 0x00000021u},
        {kGrave, 15.0f, 0x20000021u},  {kGrave, 15.01f, 0x00000021u},    {kGrave, 5.0f, 0x40000021u},
        {kGrave, 5.01f, 0x20000021u},  {kGrave, 0.0f, 0x40000021u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " radius " << c.radius);
        SolidSquare solid(4.0f, 0.0f, c.radius);
        Task* t = nullptr;
        switch (c.kind) {
            case kModel: t = ModelObject(&solid.node, {10, 0, 0}); break;
            case kSpinner:
                SceneryDataOverride[int(SceneryItem::SpinnerSolid)] = &solid.node;
                t = Place(&SpinnerLoad, {10, 0, 0});
                Step();
                break;
            case kWall:
                SceneryDataOverride[int(SceneryItem::WallSolid)] = &solid.node;
                t = Place(&ObjectPumWall, {10, 0, 0});
                Step();
                break;
            case kPairParent:
                SceneryDataOverride[int(SceneryItem::WallPairSolid1)] = &solid.node;
                t = Place(&ObjectPumSasi, {10, 0, 0});
                Step();
                break;
            case kGrave:
                SceneryDataOverride[int(SceneryItem::GraveSolid0)] = &solid.node;
                t = Place(&GraveStoneLoad, {10, 0, 0});
                Step();
                break;
        }
        ASSERT_NE(EntryOf(t), nullptr);
        EXPECT_EQ(AttributeOf(t), c.attribute) << std::hex << AttributeOf(t);
        ResetWorld();
    }
    // The two lowest classes, reached by the margin-free radius alone.
    EXPECT_EQ(ModelColliSizeAttribute(3.0f, 0x1u), 0x60000001u);
    EXPECT_EQ(ModelColliSizeAttribute(3.01f, 0x1u), 0x40000001u);
    EXPECT_EQ(ModelColliSizeAttribute(10.0f, 0x81u), 0x40000081u);
}

// The copy: flag bits 0 and 1 cleared, links dropped, the placement's angles,
// its position carried by the placement (a turn of a quarter about y takes
// +x to -z), and the world centre from the copy's position and the angles.
TEST_F(ScenerySolidTest, CopyIsPlacedInTheWorld) {
    SolidSquare solid(4.0f, 0.0f, 8.0f, {0.0f, 3.0f, 0.0f});
    solid.node.flags = 0x3u | 0x40u;
    solid.node.pos[0] = 10.0f;
    solid.node.pos[1] = 2.0f;
    solid.node.child = &solid.node;
    Task* t = ModelObject(&solid.node, {100.0f, 20.0f, 50.0f}, {0, 0x4000, 0});
    const auto* w = reinterpret_cast<const ModelColliWork*>(t->velocityWork);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->copy.flags, 0x40u);
    EXPECT_EQ(w->copy.child.get(), nullptr);
    EXPECT_EQ(w->copy.ang[1], 0x4000);
    EXPECT_NEAR(w->copy.pos[0], 100.0f, 1e-3f);
    EXPECT_NEAR(w->copy.pos[1], 22.0f, 1e-3f);
    EXPECT_NEAR(w->copy.pos[2], 40.0f, 1e-3f);
    EXPECT_NEAR(w->centre[0], 100.0f, 1e-3f);
    EXPECT_NEAR(w->centre[1], 25.0f, 1e-3f);
    EXPECT_NEAR(w->centre[2], 40.0f, 1e-3f);
    EXPECT_EQ(t->exec, &ModelColliExec);
    EXPECT_EQ(t->destructor, &ModelColliDestructor);
    // No draw model: not drawn.
    EXPECT_EQ(t->display, nullptr);
}

// Flag 0x100 is set while a player's body is nearer than radius + 15 to the
// world centre (+ 5 for a gravestone, measured from its position), cleared
// otherwise, frame by frame.
TEST_F(ScenerySolidTest, NearFlagFollowsThePlayer) {
    struct Case {
        const char* what;
        float radius;
        float margin;
    } const cases[] = {{"model", 12.0f, 15.0f}, {"spinner", 12.0f, 15.0f}, {"gravestone", 12.0f, 5.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SolidSquare solid(4.0f, 0.0f, c.radius, {0.0f, 6.0f, 0.0f});
        const VxVector pos = {50.0f, 0.0f, 0.0f};
        Task* t = nullptr;
        VxVector centre = pos;
        if (c.what[0] == 'm') {
            t = ModelObject(&solid.node, pos);
            centre.y += 6.0f;
        } else if (c.what[0] == 's') {
            SceneryDataOverride[int(SceneryItem::SpinnerSolid)] = &solid.node;
            t = Place(&SpinnerLoad, pos);
        } else {
            SceneryDataOverride[int(SceneryItem::GraveSolid0)] = &solid.node;
            t = Place(&GraveStoneLoad, pos);
        }
        const float reach = c.radius + c.margin;
        PlayerAt(centre, reach - 0.05f);
        Step();
        Step();
        EXPECT_NE(t->objectWork->flags & 0x100, 0);
        PlayerAt(centre, reach + 0.05f);
        Step();
        EXPECT_EQ(t->objectWork->flags & 0x100, 0);
        PlayerAt(centre, 1.0f);
        Step();
        EXPECT_NE(t->objectWork->flags & 0x100, 0);
        ResetWorld();
    }
}

// The land queries find the object's face while its task lives and a player
// is near; after range-out the entry is gone and so is the floor.
TEST_F(ScenerySolidTest, FloorOnTheObjectUntilRangeOut) {
    SolidSquare solid(20.0f, 8.0f, 20.0f, {0.0f, 8.0f, 0.0f});
    Task* t = ModelObject(&solid.node, {300.0f, 10.0f, 0.0f});
    SetPlayer(0, 0, {300.0f, 30.0f, 0.0f});
    Step();
    UpdateLandPolygonCache();
    EXPECT_NEAR(GetFloorBelow(305.0f, 40.0f, 5.0f, nullptr), 18.0f, 1e-3f);
    EXPECT_EQ(GetFloorBelow(330.0f, 40.0f, 5.0f, nullptr), kNoFloor);  // beside it
    EXPECT_EQ(FindDynamicCollisionOwner(&reinterpret_cast<ModelColliWork*>(t->velocityWork)->copy), t);
    // Out of the range of 410: the exec tells it to go, the next step frees it.
    SetPlayer(0, 0, {300.0f + 411.0f, 30.0f, 0.0f});
    Step();
    EXPECT_EQ(t->exec, &FreeTask);
    Step();
    EXPECT_EQ(EntryOf(t), nullptr);
    EXPECT_EQ(LandDynamicCount, 0);
    SetPlayer(0, 0, {300.0f, 30.0f, 0.0f});
    UpdateLandPolygonCache();
    EXPECT_EQ(GetFloorBelow(305.0f, 40.0f, 5.0f, nullptr), kNoFloor);
}

// A stage 7 object whose second spare word another object set leaves on the
// next frame with its entry; stage 6's ignores the word.
TEST_F(ScenerySolidTest, StageSevenObjectGoesWhenAskedWithItsEntry) {
    struct Case {
        ModelColliDisplay display;
        bool goes;
    } const cases[] = {
        {ModelColliDisplay::kLandStyle, true}, {ModelColliDisplay::kPlain, true}, {ModelColliDisplay::kStage6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.display));
        SolidSquare solid(4.0f, 0.0f, 10.0f);
        Task* t = ModelObject(&solid.node, {0, 0, 0}, {0, 0, 0}, c.display);
        SetPlayer(0, 0, {0.0f, 0.0f, 0.0f});
        Step();
        ASSERT_NE(t->objectWork->flags & 0x100, 0);
        t->spare[1] = 1;
        Step();
        if (c.goes) {
            EXPECT_EQ(t->exec, &FreeTask);
            EXPECT_EQ(t->objectWork->flags & 0x100, 0);
            Step();
            EXPECT_EQ(EntryOf(t), nullptr);
        } else {
            EXPECT_EQ(t->exec, &ModelColliExec);
            EXPECT_NE(EntryOf(t), nullptr);
        }
        ResetWorld();
    }
}

// With 256 entries listed the object still runs (and draws, see the drawing
// tests) but is not solid; its destructor leaves the others' entries.
TEST_F(ScenerySolidTest, FullListLeavesTheObjectNotSolid) {
    SolidSquare filler(4.0f, 0.0f, 10.0f);
    static VxObject fillers[kLandDynamicMax];
    for (int i = 0; i < kLandDynamicMax; ++i) {
        fillers[i] = filler.node;
        ASSERT_EQ(AddDynamicCollision(0x1u, nullptr, &fillers[i]), 0);
    }
    SolidSquare solid(4.0f, 0.0f, 10.0f);
    Task* t = ModelObject(&solid.node, {0, 0, 0});
    EXPECT_EQ(t->exec, &ModelColliExec);
    EXPECT_EQ(EntryOf(t), nullptr);
    EXPECT_EQ(reinterpret_cast<const ModelColliWork*>(t->velocityWork)->entered, 0);
    FreeTask(t);
    EXPECT_EQ(LandDynamicCount, kLandDynamicMax);
}

// Out of range at its load, an object frees itself in its first frame without
// entering anything or taking a display.
TEST_F(ScenerySolidTest, OutOfRangeAtLoadFreesItselfUndrawn) {
    SolidSquare solid(4.0f, 0.0f, 10.0f);
    SceneryDataOverride[int(SceneryItem::MoasibaSolid)] = &solid.node;
    SceneryDataOverride[int(SceneryItem::SpinnerSolid)] = &solid.node;
    SceneryDataOverride[int(SceneryItem::WallSolid)] = &solid.node;
    SceneryDataOverride[int(SceneryItem::WallPairSolid1)] = &solid.node;
    SceneryDataOverride[int(SceneryItem::WallPairSolid2)] = &solid.node;
    SceneryDataOverride[int(SceneryItem::GraveSolid0)] = &solid.node;
    const TaskCallback loads[] = {&ObjectMoasiba, &ObjectMiWood,  &SpinnerLoad,    &DrumLoad,      &ShedLoad,
                                  &ObjectPumWall, &ObjectPumSasi, &GraveStoneLoad, &CarryFruitLoad};
    SetPlayer(0, 0, {1000.0f, 0.0f, 0.0f});
    for (TaskCallback load : loads) {
        Task* t = Place(load, {0, 0, 0}, {0, 0, 0}, kTaskWorkObject | kTaskWorkVelocity);
        ExecTaskLevel(2);
        EXPECT_EQ(t->exec, &FreeTask);
        EXPECT_EQ(t->display, nullptr);
        EXPECT_EQ(t->child, nullptr);
        EXPECT_EQ(LandDynamicCount, 0);
        SweepDeferredFree(0);
        ExecTaskLevel(2);
        EXPECT_FALSE(TaskAlive(t));
    }
}

// "PUMSASI": two tasks, the parent's entry with 0x20, the child's without; the
// child never leaves by range itself and goes with its parent.
TEST_F(ScenerySolidTest, TwoPartWallMakesAChildThatGoesWithItsParent) {
    SolidSquare first(4.0f, 0.0f, 5.0f), second(4.0f, 0.0f, 2.0f);
    SceneryDataOverride[int(SceneryItem::WallPairSolid1)] = &first.node;
    SceneryDataOverride[int(SceneryItem::WallPairSolid2)] = &second.node;
    Task* parent = Place(&ObjectPumSasi, {40.0f, 0.0f, 0.0f}, {0, 0x2000, 0});
    Step();
    Task* child = parent->child;
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->next, child);  // one child
    EXPECT_EQ(AttributeOf(parent), 0x20000021u);
    EXPECT_EQ(AttributeOf(child), 0x20000001u);
    EXPECT_EQ(child->objectWork->nextAction, 1);
    EXPECT_FLOAT_EQ(child->objectWork->pos.x, 40.0f);
    EXPECT_EQ(child->objectWork->ang.y, 0x2000);
    // A second frame makes no second child.
    Step();
    EXPECT_EQ(parent->child, child);
    EXPECT_EQ(child->next, child);
    // Far away: the child's own exec keeps it; the parent goes and takes it.
    SetPlayer(0, 0, {2000.0f, 0.0f, 0.0f});
    child->exec(child);
    EXPECT_EQ(child->exec, &WallPieceExec);
    Step();
    EXPECT_EQ(parent->exec, &FreeTask);
    EXPECT_NE(EntryOf(child), nullptr);
    Step();
    EXPECT_EQ(LandDynamicCount, 0);
    EXPECT_FALSE(TaskAlive(parent));
}

// A loader whose data lacks the collision object runs without an entry.
TEST_F(ScenerySolidTest, MissingCollisionObjectIsNotSolid) {
    const TaskCallback loads[] = {&ObjectMoasiba, &ObjectRailObjA, &ObjectMiFrame, &ObjectMiBar,
                                  &SpinnerLoad,   &ObjectPumWall,  &GraveStoneLoad};
    for (TaskCallback load : loads) {
        Task* t = Place(load, {0, 0, 0});
        Step();
        Step();
        EXPECT_NE(t->exec, &FreeTask);
        EXPECT_NE(t->display, nullptr);  // the plain box
        EXPECT_EQ(EntryOf(t), nullptr);
        FreeTask(t);
    }
}

// Each record the data lacks is said once, however many objects miss it.
TEST_F(ScenerySolidTest, MissingDataSaidOnce) {
    ForgetScenerySaid();
    stagetest::DebugLines.clear();
    win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    for (int i = 0; i < 3; ++i) Place(&ObjectMoasiba, {float(i) * 30.0f, 0, 0});
    Step();
    Step();
    win::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_EQ(stagetest::SaidContaining("scenery: korvaleStg06SceneryMoasibaSolid"), 1);
    EXPECT_EQ(stagetest::SaidContaining("scenery: korvaleStg06SceneryMoasibaModel"), 1);
    EXPECT_EQ(stagetest::SaidContaining("a plain box stands in"), 1);
}

}  // namespace
