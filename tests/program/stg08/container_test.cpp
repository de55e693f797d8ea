// Stage 8's floor objects with a stand-in player: the container's slide
// (h = trunc |2d / (v + 0.1)| frames, 30 at each end, its spring there) over
// whole cycles, its twin half a cycle late moving opposite, a negative speed
// standing still without a collision child, the riders' carry records and
// the solid copy following the slide; the size classes of the three kinds'
// entries; the furniture's variant from scale x and its saved byte; the floor
// rule (viewport 0's camera on the other floor: not solid, and by pixels not
// drawn).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <vector>

#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/set.h"
#include "src/stg08/container.h"
#include "src/stg08/props_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/scenery_scene.h"

namespace {

CameraState gContainerCamera{};

// Viewport 0's camera, as the floor rule reads it: a running camera task with
// one camera whose eye the test sets.
class ContainerCameraAside {
public:
    void Take(Task* stand) {
        state_ = CameraStates[0];
        task_ = CameraTask;
        count_ = CameraCountInUse;
        gContainerCamera = CameraState{};
        CameraStates[0] = &gContainerCamera;
        CameraTask = stand;
        CameraCountInUse = 1;
    }
    void Restore() {
        CameraStates[0] = state_;
        CameraTask = task_;
        CameraCountInUse = count_;
    }
    static void EyeAt(float y) { gContainerCamera.eye = {0.0f, y, 0.0f}; }

private:
    CameraState* state_ = nullptr;
    Task* task_ = nullptr;
    int32_t count_ = 0;
};

// The slide's expected offsets over one cycle of a container of distance d
// and speed v that starts going out at frame 0, worked out from the rules:
// slides from -d to +d over h frames, springs at +d for 30, back from +d to
// -d over h, springs at -d for 30.
std::vector<float> ContainerExpectedCycle(float d, float v, int h) {
    std::vector<float> out;
    float speed = 0.0f, x = 0.0f;
    for (int leg = 0; leg < 2; ++leg) {
        const bool goingOut = leg == 0;
        for (int u = 0; u < h + 30; ++u) {
            if (u < h) {
                x = goingOut ? -d + 2.0f * d * float(u) / float(h) : d - 2.0f * d * float(u) / float(h);
                speed = v + 0.1f;
            } else if (u == h) {
                x = goingOut ? d : -d;
            } else if (goingOut) {
                x += speed;
                if (x > d) {
                    x = d;
                    speed *= -0.6f;
                } else {
                    speed = (d - x) * 0.5f + speed * 0.95f;
                }
            } else {
                x -= speed;
                if (x < -d) {
                    x = -d;
                    speed *= -0.6f;
                } else {
                    speed = (x + d) * 0.5f + speed * 0.95f;
                }
            }
            out.push_back(x);
        }
    }
    return out;
}

class ContainerTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        savedCounter_ = StageFrameCounter;
        for (auto& o : Stg08PropDataOverride) o = nullptr;
        Supply(Stg08PropItem::ContSolid, &contSolid_.node);
        Supply(Stg08PropItem::StageSolid, &stageSolid_.node);
        for (int v = 0; v < kDobjfVariantCount; ++v)
            Supply(Stg08PropItem(kStg08DobjfFirst + 3 * v), &dobjfSolids_[size_t(v)]->node);
        camera_.Take(player_);
        ContainerCameraAside::EyeAt(10.0f);
    }
    void TearDown() override {
        camera_.Restore();
        for (auto& o : Stg08PropDataOverride) o = nullptr;
        StageFrameCounter = savedCounter_;
        SceneryScene::TearDown();
    }
    static void Supply(Stg08PropItem item, const void* record) { Stg08PropDataOverride[int(item)] = record; }
    // A placed object with a slot, loaded (the rows of the three kinds give
    // object and aux work).
    Task* Load(TaskCallback load, VxVector at, VxAngle3 ang = {0, 0, 0}, VxVector scale = {0, 0, 0}) {
        Task* t = Place(load, at, ang, kTaskWorkObject | kTaskWorkAux);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = scale;
        t->exec(t);
        return t;
    }
    Task* Container(float d, float v, VxAngle3 ang = {0, 0, 0}, VxVector at = {0.0f, 0.0f, 0.0f}) {
        return Load(&ContLoad, at, ang, {d, v, 0.0f});
    }
    // The frame `frame` of the stage: the counter, then one logic step.
    void StepAt(uint32_t frame) {
        StageFrameCounter = frame;
        Step();
    }
    static float Offset(const Task* t) { return ContWorkOf(t)->offset.x; }

    // A flat square of radius 30 (a container's collision model), one of 60
    // (the platform's) and the five furniture squares of growing radius.
    scenerytest::SolidSquare contSolid_{20.0f, 40.0f, 30.0f};
    scenerytest::SolidSquare stageSolid_{40.0f, 8.0f, 60.0f};
    std::vector<std::unique_ptr<scenerytest::SolidSquare>> dobjfSolids_ = [] {
        std::vector<std::unique_ptr<scenerytest::SolidSquare>> v;
        for (float r : {10.0f, 20.0f, 90.0f, 150.0f, 190.0f})
            v.push_back(std::make_unique<scenerytest::SolidSquare>(5.0f, 10.0f, r));
        return v;
    }();
    ContainerCameraAside camera_;
    uint32_t savedCounter_ = 0;
};

// Slide frames for a distance and a speed: 100 / 1.1 gives 90; no distance
// none; a still container 2d / 0.1; what no frame count can hold (a huge
// distance, a NaN) the longest slide.
TEST_F(ContainerTest, SlideFrames) {
    struct Case {
        float d, v;
        int32_t h;
    } const cases[] = {
        {50.0f, 1.0f, 90},
        {0.0f, 1.0f, 0},
        {50.0f, 0.0f, 1000},
        {-50.0f, 1.0f, 90},
        {1.0e30f, 1.0f, kContLongestSlide},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f, kContLongestSlide},
    };
    for (const Case& c : cases) EXPECT_EQ(ContSlideFrames(c.d, c.v), c.h) << c.d << " " << c.v;
}

// d = 50, v = 1: 90 frames of slide and 30 of spring each way, a cycle of
// 240 frames; the phase byte 0 going out, 2 coming back; the second cycle
// the same as the first; the carry records hold each frame's displacement.
TEST_F(ContainerTest, SlidesNinetyFramesAndSpringsThirty) {
    Task* t = Container(50.0f, 1.0f);
    ASSERT_NE(ContWorkOf(t), nullptr);
    ASSERT_EQ(t->exec, &ContExec);
    const std::vector<float> cycle = ContainerExpectedCycle(50.0f, 1.0f, 90);
    ASSERT_EQ(cycle.size(), 240u);
    float before = Offset(t);
    for (uint32_t f = 0; f < 480; ++f) {
        StepAt(f);
        const uint32_t c = f % 240;
        ASSERT_NEAR(Offset(t), cycle[c], 1e-3f) << f;
        ASSERT_EQ(t->objectWork->action, c < 120 ? kContGoingOut : kContComingBack) << f;
        if (c == 90) {
            ASSERT_EQ(Offset(t), 50.0f);
        } else if (c == 210) {
            ASSERT_EQ(Offset(t), -50.0f);
        }
        if (c >= 90 && c < 120) {
            ASSERT_LE(Offset(t), 50.0f) << f;
        } else if (c >= 210) {
            ASSERT_GE(Offset(t), -50.0f) << f;
        }
        for (int p = 0; p < 2; ++p) {
            const LandCarryRecord* r = LandCarryOf(t, p);
            ASSERT_NE(r, nullptr);
            ASSERT_NEAR(r->positionChange.x, Offset(t) - before, 1e-4f) << f;
            ASSERT_EQ(r->positionChange.y, 0.0f);
            ASSERT_NEAR(r->positionChange.z, 0.0f, 1e-5f);
        }
        before = Offset(t);
    }
}

// Two containers placed alike but one with bit 0 of the X angle set move in
// opposition: while one slides out the other slides back, and their springs
// mirror each other at the two ends.
TEST_F(ContainerTest, TwinHalfACycleLateMovesOpposite) {
    Task* a = Container(50.0f, 1.0f, {0, 0, 0});
    Task* b = Container(50.0f, 1.0f, {1, 0, 0}, {0.0f, 0.0f, 200.0f});
    for (uint32_t f = 0; f < 360; ++f) {
        StepAt(f);
        ASSERT_NE(a->objectWork->action, b->objectWork->action) << f;
        ASSERT_NEAR(Offset(b), -Offset(a), 1e-3f) << f;
    }
}

// Turned a quarter (Y angle 0x4000, facing -z) the slide runs along -z: the
// solid copy follows the offset point, the child stands on it, and the
// riders' records turn the same way.
TEST_F(ContainerTest, TurnedSlideCarriesItsCopyChildAndRiders) {
    Task* t = Container(50.0f, 1.0f, {0, 0x4000, 0}, {10.0f, 0.0f, 0.0f});
    ASSERT_NE(t->child, nullptr);
    StepAt(30);
    const float before = Offset(t);
    StepAt(31);
    const float now = Offset(t);
    EXPECT_NEAR(now, -50.0f + 100.0f * 31.0f / 90.0f, 1e-3f);
    const ContWork* w = ContWorkOf(t);
    EXPECT_NEAR(w->copy.pos[0], 10.0f, 1e-4f);
    EXPECT_NEAR(w->copy.pos[2], -now, 1e-3f);
    EXPECT_NEAR(t->child->objectWork->pos.z, -now, 1e-3f);
    EXPECT_EQ(t->child->objectWork->ang.y, 0x4000);
    for (int p = 0; p < 2; ++p) {
        const LandCarryRecord* r = LandCarryOf(t, p);
        EXPECT_NEAR(r->positionChange.x, 0.0f, 1e-4f);
        EXPECT_NEAR(r->positionChange.z, -(now - before), 1e-4f);
    }
    // A player on it is near: the copy takes part in collision.
    SetPlayer(0, 0, {10.0f, 20.0f, -now});
    StepAt(32);
    EXPECT_NE(t->objectWork->flags & kStg08NearFlag, 0);
    EXPECT_EQ(FindDynamicCollisionOwner(&ContWorkOf(t)->copy), t);
}

// A negative speed (and a NaN) makes a container that stands at its placement
// for good: no collision child, no slide, no carry; it is still solid.
TEST_F(ContainerTest, NegativeSpeedStandsStill) {
    for (float v : {-0.1f, -1.0f, -1.0e30f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(v);
        ResetWorld();
        Supply(Stg08PropItem::ContSolid, &contSolid_.node);
        camera_.Restore();
        camera_.Take(player_);
        Task* t = Container(50.0f, v, {0, 0x1234, 0}, {5.0f, 0.0f, 7.0f});
        EXPECT_EQ(t->child, nullptr);
        EXPECT_NE(EntryOf(t), nullptr);
        for (uint32_t f = 0; f < 300; f += 7) {
            StepAt(f);
            const ContWork* w = ContWorkOf(t);
            ASSERT_EQ(w->offset.x, 0.0f) << f;
            ASSERT_EQ(w->copy.pos[0], 5.0f);
            ASSERT_EQ(w->copy.pos[2], 7.0f);
            ASSERT_EQ(LandCarryOf(t, 0)->positionChange.x, 0.0f);
            ASSERT_EQ(LandCarryOf(t, 1)->positionChange.z, 0.0f);
        }
        // A speed of 0 moves (slowly) and has its child.
        Task* slow = Container(50.0f, 0.0f, {0, 0, 0}, {0.0f, 0.0f, 100.0f});
        EXPECT_NE(slow->child, nullptr);
    }
}

// The entries' attributes by the collision model's radius: the container's
// over radius + 5 with 0x08000001, the platform's over radius + 5 with 1,
// the furniture's over radius + 15 with 1 (above 200 class 0, above 100
// 0x20000000, above 30 0x40000000, else 0x60000000).
TEST_F(ContainerTest, EntryAttributesBySize) {
    struct Case {
        float radius;
        uint32_t cont, stage, dobjf;
    } const cases[] = {
        {20.0f, 0x68000001u, 0x60000001u, 0x40000001u},  {30.0f, 0x48000001u, 0x40000001u, 0x40000001u},
        {90.0f, 0x48000001u, 0x40000001u, 0x20000001u},  {190.0f, 0x28000001u, 0x20000001u, 0x00000001u},
        {200.0f, 0x08000001u, 0x00000001u, 0x00000001u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        scenerytest::SolidSquare solid(5.0f, 10.0f, c.radius);
        for (auto item : {Stg08PropItem::ContSolid, Stg08PropItem::StageSolid, Stg08PropItem::Dobjf0Solid})
            Supply(item, &solid.node);
        Task* cont = Container(10.0f, 1.0f);
        Task* stage = Load(&StagePlatformLoad, {0.0f, 0.0f, 50.0f});
        Task* dobjf = Load(&DobjfLoad, {0.0f, 0.0f, 100.0f});
        EXPECT_EQ(AttributeOf(cont), c.cont);
        EXPECT_EQ(AttributeOf(stage), c.stage);
        EXPECT_EQ(AttributeOf(dobjf), c.dobjf);
        FreeTask(cont);
        FreeTask(stage);
        FreeTask(dobjf);
        EXPECT_EQ(EntryOf(cont), nullptr);
        EXPECT_EQ(EntryOf(stage), nullptr);
        EXPECT_EQ(EntryOf(dobjf), nullptr);
    }
}

// The furniture's variant is scale x cut toward zero and held to 0..4; the
// slot's saved byte keeps it (also after the destructor); the variant's own
// collision object is entered.
TEST_F(ContainerTest, FurnitureVariantFromScaleX) {
    struct Case {
        float scale;
        uint8_t variant;
    } const cases[] = {{-3.0f, 0},
                       {0.9f, 0},
                       {2.7f, 2},
                       {4.0f, 4},
                       {7.5f, 4},
                       {1.0e30f, 4},
                       {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        Task* t = Load(&DobjfLoad, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {c.scale, 0.0f, 0.0f});
        ASSERT_EQ(t->exec, &DobjExec);
        EXPECT_EQ(t->objectWork->nextAction, c.variant);
        EXPECT_EQ(t->setEntry->savedByte, c.variant);
        EXPECT_EQ(DobjfVariantOf(t), &DobjfVariants[c.variant]);
        const DobjfWork* w = DobjfWorkOf(t);
        EXPECT_EQ(w->copy.model.get(), dobjfSolids_[c.variant]->node.model.get());
        SetObjectSlot* slot = t->setEntry;
        slot->savedByte = 99;
        FreeTask(t);
        EXPECT_EQ(slot->savedByte, c.variant);
    }
}

// A variant whose shapes come twice: the second set is switched off.
TEST_F(ContainerTest, FurnitureShapesTwiceSecondSetOff) {
    const CollisionShape shapes[2] = {{0, kShapeSphere, 0x77, 0, 0, {0, 5, 0}, 5.0f, 0, 0, 0, 0, 0},
                                      {0, kShapeBox, 0x77, 0, 0, {0, 5, 0}, 4.0f, 4.0f, 4.0f, 0, 0, 0}};
    DobjfVariant table[1] = {{kDobjfShapesTwice, nullptr, nullptr, nullptr, shapes, 2, &DobjDisplay, nullptr, {}}};
    Task* t = Place(&DobjfLoad, {0, 0, 0}, {0, 0, 0}, kTaskWorkObject);
    ASSERT_TRUE(DobjSetup(t, table, 1));
    const CollisionRecord* c = t->objectWork->collision;
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->shapeCount, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c->shapes[i].form, shapes[i % 2].form);
        EXPECT_EQ((c->shapes[i].flags & kShapeDisabled) != 0, i >= 2) << i;
    }
    // Without a collision object the centre is the position and nothing is
    // entered.
    EXPECT_EQ(EntryOf(t), nullptr);
    FreeTask(t);
}

// The floor rule: with viewport 0's camera on the other floor the three kinds
// are inactive (fourth byte 0, flag 0x100 clear, their copies out of the
// collision) even with a player on them; on the same floor they are active.
TEST_F(ContainerTest, OtherFloorNeitherActiveNorSolid) {
    struct Case {
        float objectY, eyeY;
        bool active;
    } const cases[] = {{-300.0f, 0.0f, false},
                       {-300.0f, -250.0f, true},
                       {0.0f, -210.0f, false},
                       {0.0f, -209.0f, true},
                       {-210.0f, -210.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objectY);
        SCOPED_TRACE(c.eyeY);
        ContainerCameraAside::EyeAt(c.eyeY);
        Task* cont = Container(0.0f, 1.0f, {0, 0, 0}, {0.0f, c.objectY, 0.0f});
        Task* stage = Load(&StagePlatformLoad, {0.0f, c.objectY, 0.0f});
        Task* dobjf = Load(&DobjfLoad, {0.0f, c.objectY, 0.0f});
        SetPlayer(0, 0, {0.0f, c.objectY + 10.0f, 0.0f});
        StepAt(5);
        const VxObject* copies[3] = {&ContWorkOf(cont)->copy, StagePlatformCopyOf(stage), &DobjfWorkOf(dobjf)->copy};
        const Task* tasks[3] = {cont, stage, dobjf};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(tasks[i]->objectWork->character, c.active ? 1 : 0);
            EXPECT_EQ((tasks[i]->objectWork->flags & kStg08NearFlag) != 0, c.active);
            EXPECT_EQ(FindDynamicCollisionOwner(copies[i]), c.active ? tasks[i] : nullptr);
        }
        FreeTask(cont);
        FreeTask(stage);
        FreeTask(dobjf);
    }
}

// ---- Drawn ----

struct ContainerQuadNode {
    modeltest::ColourMeshQuad quad;
    lowtest::LowObject<VxObject> nodeRecord;
    VxObject& node = *nodeRecord;
    ContainerQuadNode(uint8_t r, uint8_t g, uint8_t b) : quad(-0.5f, 0.5f, -0.5f, 0.5f, r, g, b) {
        node.model = &quad.model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

class ContainerDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        VxMeshPassMask = 3;
        LandInitBuffers();
        for (auto& o : Stg08PropDataOverride) o = nullptr;
        savedCounter_ = StageFrameCounter;
        stand_ = CreateTask(1, EmptyFunction, "camera stand-in");
        camera_.Take(stand_);
    }
    void TearDown() override {
        camera_.Restore();
        for (auto& o : Stg08PropDataOverride) o = nullptr;
        StageFrameCounter = savedCounter_;
        FreeAllTasks();
        SweepDeferredFree(1);
        LandFreeBuffers();
        EffectDrawScene::TearDown();
    }
    Task* Load(TaskCallback load) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, load, "stage 8 floor object");
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        t->setEntry = &slot;
        t->objectWork->scale = {0.0f, -1.0f, 0.0f};  // a container that stands still
        t->exec(t);
        return t;
    }
    uint32_t Centre() {
        ClearFrame();
        DisplayTaskList(TaskLevelHeads[2]);
        const auto frame = Frame();
        int px = 0, py = 0;
        Project(0.0f, 0.0f, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    ContainerCameraAside camera_;
    Task* stand_ = nullptr;
    std::list<SetObjectSlot> slots_;
    uint32_t savedCounter_ = 0;
};

// Each kind on the upper floor is drawn while the camera is up there too and
// not at all once the camera's eye is on the lower floor.
TEST_F(ContainerDrawTest, OtherFloorNotDrawn) {
    ContainerQuadNode model(0, 255, 0);
    Stg08PropDataOverride[int(Stg08PropItem::ContModel)] = &model.node;
    Stg08PropDataOverride[int(Stg08PropItem::StageModel)] = &model.node;
    Stg08PropDataOverride[int(Stg08PropItem::Dobjf0Model)] = &model.node;
    for (TaskCallback load : {&ContLoad, &StagePlatformLoad, &DobjfLoad}) {
        Task* t = Load(load);
        ContainerCameraAside::EyeAt(10.0f);
        t->exec(t);
        EXPECT_TRUE(modeltest::Near(Centre(), 0x00FF00u, 8)) << std::hex << Centre();
        ContainerCameraAside::EyeAt(-300.0f);
        t->exec(t);
        EXPECT_EQ(t->objectWork->character, 0);
        EXPECT_TRUE(modeltest::Near(Centre(), 0u, 8)) << std::hex << Centre();
        FreeTask(t);
    }
}

}  // namespace
