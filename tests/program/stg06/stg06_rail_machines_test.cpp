// Stage 6's rail-side machines over a data module of plain blocks: the
// posts' shapes, the swing and its random start, the turning parts' spin at
// the placement's speed (none at 0, backward below), the time stop, the
// wheel's collision object entered as land (its size class, the near flag,
// removed with the task), the wheel without its data, and every flyer's and
// machine's loader going away undrawn when no viewer is near.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stg06/propeller.h"
#include "src/stg06/rail_machines.h"
#include "src/stg06/swarm.h"
#include "tests/support/debug_lines.h"
#include "tests/support/land_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage6_flyers.h"

namespace {

class RailMachinesTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        StartLandManager(nullptr);
        LandCollisionEnabled = 1;
        TimeStopMask = 0;
        CollisionResetAll();
        crt::srand(3);
        // Player 0: a task with a body sphere, not run.
        Task* body = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "FakePlayer");
        ASSERT_NE(body, nullptr);
        CollisionShape sphere{};
        sphere.form = kShapeSphere;
        sphere.a = 3.0f;
        ASSERT_EQ(CollisionInit(body, &sphere, 1, 0), 1);
        player_ = body;
        player_->objectWork->pos = {0, 0, 300};
        PlayerObjectWorks[0] = player_->objectWork;
        std::memset(&slot_, 0, sizeof slot_);
        slot_.flags = kSetSlotActive | kSetSlotLoaded;
        slot_.unloadRangeSquared = kSetUnloadRangeSquared;
    }
    void TearDown() override {
        win::SetDebugOutputSink(nullptr, nullptr);
        StopLandManager();
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        TimeStopMask = 0;
        LandTestBase::TearDown();
    }
    void LoadData(float wheelRadius = fixture::kStage6WheelRadius) {
        fixture::PeDataModuleBuilder b;
        fixture::AddStage6FlyerData(b, wheelRadius);
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    Task* Place(TaskCallback load, const char* name, VxVector at = {0, 0, 0}, float scaleX = 0.0f) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, name);
        t->objectWork->pos = at;
        t->objectWork->scale = {scaleX, 0, 0};
        t->setEntry = &slot_;
        return t;
    }
    // The objects, then the collision pass with the player in it.
    void Step() {
        ExecTaskLevel(2);
        CollisionRegister(player_);
        CollisionPass();
        SweepDeferredFree(0);
    }
    static const DynamicCollisionEntry* EntryOf(const VxObject* object) {
        for (int32_t i = 0; i < LandDynamicCount; ++i)
            if (LandDynamicList[i].object == object) return &LandDynamicList[i];
        return nullptr;
    }
    Task* player_ = nullptr;
    SetObjectSlot slot_{};
};

TEST_F(RailMachinesTest, EachPostHasItsOneShapeAndNoLand) {
    LoadData();
    struct Case {
        const char* name;
        TaskCallback load;
        VxVector centre;
        float a, b;
    } const cases[] = {
        {"RAILOBJCL", SwingPostLoadL, {-23, 16, 0}, 8, 14},
        {"RAILOBJCR", SwingPostLoadR, {23, 16, 0}, 8, 14},
        {"RAILOBJBR", RailTurnerLoadR, {24, 24, 0}, 10, 24},
        {"RAILOBJBL", RailTurnerLoadL, {-24, 24, 0}, 10, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task* t = Place(c.load, c.name);
        Step();
        ASSERT_NE(t->exec, c.load);
        const CollisionRecord* r = t->objectWork->collision;
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->collisionClass, 4);
        ASSERT_EQ(r->shapeCount, 1);
        EXPECT_EQ(r->shapes[0].form, kShapeCapsule);
        EXPECT_EQ(r->shapes[0].classMask, 0x77);
        EXPECT_FLOAT_EQ(r->shapes[0].centre.x, c.centre.x);
        EXPECT_FLOAT_EQ(r->shapes[0].centre.y, c.centre.y);
        EXPECT_FLOAT_EQ(r->shapes[0].centre.z, c.centre.z);
        EXPECT_FLOAT_EQ(r->shapes[0].a, c.a);
        EXPECT_FLOAT_EQ(r->shapes[0].b, c.b);
        EXPECT_EQ(LandDynamicCount, 0) << "not part of the land";
        // A player walking into the shape is reported: plain collision.
        player_->objectWork->pos = c.centre;
        Step();
        EXPECT_NE(r->lastPartner, nullptr);
        player_->objectWork->pos = {0, 0, 300};
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

TEST_F(RailMachinesTest, TurningPartsSpinAtTheScaleXInDegreesAFrame) {
    LoadData();
    struct Case {
        TaskCallback load;
        const char* name;
        float scaleX;
    } const cases[] = {{RailTurnerLoadR, "RAILOBJBR", 0.0f},
                       {RailTurnerLoadR, "RAILOBJBR", 1.0f},
                       {RailTurnerLoadL, "RAILOBJBL", -1.0f},
                       {WheelMachineLoad, "MOTOOL", 2.5f},
                       {WheelMachineLoad, "MOTOOLF", -0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleX);
        Task* t = Place(c.load, c.name, {0, 0, 0}, c.scaleX);
        Step();  // the load
        const uint16_t start = t->objectWork->spare;
        const int32_t step = int32_t(c.scaleX * (65536.0f / 360.0f));  // truncated
        for (int i = 1; i <= 100; ++i) {
            Step();
            ASSERT_EQ(t->objectWork->spare, uint16_t(start + i * step)) << i;
        }
        if (c.scaleX == 0.0f) {
            EXPECT_EQ(t->objectWork->spare, start);
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
    EXPECT_EQ(SpinnerPartsStep(-1.0f), -182) << "backward";
}

TEST_F(RailMachinesTest, PostsSwingFromARandomPhase) {
    LoadData();
    crt::srand(3);
    const int r0 = crt::rand();
    const int r1 = crt::rand();
    crt::srand(3);
    Task* a = Place(SwingPostLoadL, "RAILOBJCL", {0, 0, 0});
    Task* b = Place(SwingPostLoadL, "RAILOBJCL", {30, 0, 0});
    ExecTaskLevel(2);
    const uint16_t pa = uint16_t(int32_t(float(r0) / 32768.0f * 360.0f * (65536.0f / 360.0f)));
    const uint16_t pb = uint16_t(int32_t(float(r1) / 32768.0f * 360.0f * (65536.0f / 360.0f)));
    EXPECT_EQ(a->objectWork->spare, pa);
    EXPECT_EQ(b->objectWork->spare, pb);
    EXPECT_NE(a->objectWork->spare, b->objectWork->spare) << "side by side, out of step";
    for (int i = 1; i <= 200; ++i) {
        Step();
        ASSERT_EQ(a->objectWork->spare, uint16_t(pa + 768 * i));
    }
    // 55 degrees each way.
    struct Case {
        uint16_t phase;
        int32_t angle;
    } const swings[] = {{0, 0}, {0x4000, 10012}, {0xC000, -10012}, {0x8000, 0}};
    for (const Case& c : swings) EXPECT_NEAR(SwingPostSwingAngle(c.phase), c.angle, 1) << c.phase;
}

TEST_F(RailMachinesTest, TheTimeStopHoldsTheMachinesButTheyStaySolid) {
    LoadData();
    Task* post = Place(SwingPostLoadR, "RAILOBJCR", {0, 0, 0});
    Task* wheel = Place(WheelMachineLoad, "MOTOOL", {200, 0, 0}, 3.0f);
    Step();
    Step();
    TimeStopMask = 2;
    const uint16_t phase = post->objectWork->spare, spin = wheel->objectWork->spare;
    player_->objectWork->pos = {23, 16, 0};
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(post->objectWork->spare, phase);
    EXPECT_EQ(wheel->objectWork->spare, spin);
    EXPECT_NE(post->objectWork->collision->lastPartner, nullptr) << "still registered";
    player_->objectWork->pos = {200, 5, 0};
    Step();
    EXPECT_NE(wheel->objectWork->flags & 0x100, 0);
    EXPECT_EQ(FindDynamicCollisionOwner(&RailMachineWorkOf(wheel)->copy), wheel) << "still land";
    TimeStopMask = 0;
    Step();
    EXPECT_EQ(post->objectWork->spare, uint16_t(phase + 768));
    EXPECT_EQ(wheel->objectWork->spare, uint16_t(spin + 546));
}

TEST_F(RailMachinesTest, TheWheelIsLandOfItsSizeClassWhileAPlayerIsNear) {
    struct Case {
        float radius;
        uint32_t attributes;
    } const cases[] = {{fixture::kStage6WheelRadius, 0x00000001u},
                       {5.0f, 0x20000001u},
                       {5.01f, 0x00000001u},
                       {-10.0f, 0x40000001u},
                       {-12.0f, 0x60000001u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        LoadData(c.radius);
        Task* t = Place(WheelMachineLoad, "MOTOOL", {100, 0, 50}, 1.0f);
        t->objectWork->ang.y = 0x4000;
        player_->objectWork->pos = {100, 200, 50};
        Step();
        RailMachineWork* w = RailMachineWorkOf(t);
        ASSERT_NE(w, nullptr);
        const DynamicCollisionEntry* e = EntryOf(&w->copy);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->attributes, c.attributes);
        EXPECT_EQ(e->owner, t);
        // Placed in the world: the collision node at the placement, its
        // centre (0, 5, 0) above it.
        EXPECT_FLOAT_EQ(w->copy.pos[0], 100.0f);
        EXPECT_FLOAT_EQ(w->copy.pos[2], 50.0f);
        EXPECT_NEAR(w->centre[1], 5.0f, 1e-4f);
        // The shape: a tilted cylinder along the axle at that centre.
        const CollisionShape& s = t->objectWork->collision->shapes[0];
        EXPECT_EQ(s.form, kShapeTiltedCylinder);
        EXPECT_FLOAT_EQ(s.a, 30.0f);
        EXPECT_FLOAT_EQ(s.b, 3.0f);
        EXPECT_EQ(s.angleZ, 0x4000);
        EXPECT_FLOAT_EQ(s.centre.y, 5.0f);
        // Near: within radius + 15 of the centre.
        const float reach = c.radius + 15.0f;
        Step();
        EXPECT_EQ(t->objectWork->flags & 0x100, 0);
        EXPECT_EQ(FindDynamicCollisionOwner(&w->copy), nullptr);
        if (reach > 1.0f) {
            player_->objectWork->pos = {100, 5.0f + reach - 0.5f, 50};
            Step();
            EXPECT_NE(t->objectWork->flags & 0x100, 0);
            EXPECT_EQ(FindDynamicCollisionOwner(&w->copy), t);
        }
        FreeTask(t);
        SweepDeferredFree(1);
        EXPECT_EQ(EntryOf(&w->copy), nullptr) << "removed with the task";
        EXPECT_EQ(LandDynamicCount, 0);
        ReleaseDataModule();
    }
}

TEST_F(RailMachinesTest, AFullDynamicListLeavesTheWheelDrawnButNotLand) {
    LoadData();
    // Fill the list with entries of another owner.
    Task* other = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "Other");
    static VxObject filler[kLandDynamicMax] = {};
    for (int i = 0; i < kLandDynamicMax; ++i) ASSERT_EQ(AddDynamicCollision(0x1, other, &filler[i]), 0);
    Task* t = Place(WheelMachineLoad, "MOTOOL", {0, 0, 0}, 1.0f);
    Step();
    ASSERT_EQ(t->exec, SpinnerPartsExec);
    EXPECT_EQ(RailMachineWorkOf(t)->entered, 0);
    EXPECT_EQ(EntryOf(&RailMachineWorkOf(t)->copy), nullptr);
    EXPECT_EQ(t->display, SpinnerPartsDisplay);
    FreeTask(t);
    EXPECT_EQ(LandDynamicCount, kLandDynamicMax) << "nobody else's entry removed";
    for (int i = 0; i < kLandDynamicMax; ++i) RemoveDynamicCollision(other, &filler[i]);
    EXPECT_EQ(LandDynamicCount, 0);
}

TEST_F(RailMachinesTest, WithoutItsDataTheWheelIsNotLand) {
    // Said once for this data module, however many wheels load.
    LoadData();
    ReleaseDataModule();
    {
        fixture::PeDataModuleBuilder b;
        b.Export("korvaleNothing", b.Add(std::vector<uint8_t>(4, 0)));
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    stagetest::DebugLines.clear();
    win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    Task* second = Place(WheelMachineLoad, "MOTOOLF", {0, 0, 0}, 1.0f);
    Task* t = Place(WheelMachineLoad, "MOTOOL", {0, 0, 0}, 1.0f);
    player_->objectWork->pos = {0, 5, 0};
    Step();
    Step();
    ASSERT_EQ(t->exec, SpinnerPartsExec);
    EXPECT_EQ(LandDynamicCount, 0);
    EXPECT_EQ(RailMachineWorkOf(t)->drawModel, nullptr);
    EXPECT_EQ(t->display, SpinnerPartsDisplay) << "a plain box stands in";
    EXPECT_EQ(t->objectWork->spare, 182) << "it still turns";
    EXPECT_EQ(second->exec, SpinnerPartsExec);
    win::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_EQ(stagetest::SaidContaining("no wheel collision object"), 1);
    EXPECT_EQ(stagetest::SaidContaining("no rail-side machine model korvaleStg06WheelModel"), 1);
}

TEST_F(RailMachinesTest, WithoutMemoryTheLoadersWaitAndHoldNothing) {
    LoadData();
    struct Case {
        const char* name;
        TaskCallback load;
    } const cases[] = {
        {"PNP", PropellerLoad}, {"KAZANI", SwarmLoad}, {"RAILOBJBR", RailTurnerLoadR}, {"MOTOOL", WheelMachineLoad}};
    player_->objectWork->pos = {0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task* t = Place(c.load, c.name, {0, 0, 0}, 1.0f);
        SweepDeferredFree(1);
        const size_t held = GameBlocksHeld();
        SetAllocationFailureAfter(0);
        ExecTaskLevel(2);
        SetAllocationFailureAfter(-1);
        EXPECT_EQ(t->exec, c.load) << "still on its loader";
        EXPECT_EQ(t->velocityWork, nullptr);
        EXPECT_EQ(LandDynamicCount, 0);
        EXPECT_EQ(GameBlocksHeld(), held);
        ExecTaskLevel(2);  // with memory again it loads
        EXPECT_NE(t->exec, c.load);
        EXPECT_NE(t->velocityWork, nullptr);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

TEST_F(RailMachinesTest, EveryLoaderOutOfRangeFreesItselfUndrawn) {
    LoadData();
    struct Case {
        const char* name;
        TaskCallback load;
    } const cases[] = {{"PNP", PropellerLoad},        {"KAZANI", SwarmLoad},          {"RAILOBJCL", SwingPostLoadL},
                       {"RAILOBJCR", SwingPostLoadR}, {"RAILOBJBR", RailTurnerLoadR}, {"RAILOBJBL", RailTurnerLoadL},
                       {"MOTOOL", WheelMachineLoad}};
    player_->objectWork->pos = {0, 0, 0};
    const size_t held = GameBlocksHeld();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task* t = Place(c.load, c.name, {500, 0, 0}, 1.0f);  // 500 > 410
        ExecTaskLevel(2);
        EXPECT_EQ(t->exec, &FreeTask);
        EXPECT_EQ(t->display, nullptr);
        EXPECT_EQ(t->sortedDisplay, nullptr);
        EXPECT_EQ(t->velocityWork, nullptr);
        EXPECT_EQ(t->objectWork->collision, nullptr);
        ExecTaskLevel(2);
        SweepDeferredFree(1);
        EXPECT_EQ(LandDynamicCount, 0);
        EXPECT_EQ(GameBlocksHeld(), held);
    }
}

}  // namespace
