// The shared stage services: tank valve points, breakable targets, pulsing
// lamps, the placed-model sway, the land-object destructor, the point between
// the first player and the camera, and the MODMOD placeholder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/o_carry.h"
#include "src/stagecommon/object_list.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/stagecommon/car_crash.h"
#include "src/stagecommon/stage_services.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
double Radians(int32_t angle) { return double(angle & 0xFFFF) * kTwoPi / 65536.0; }

class StageServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        baseHeld_ = GameBlocksHeld();
        for (int p = 0; p < 2; ++p) {
            savedObjects_[p] = PlayerObjectWorks[p];
            PlayerObjectWorks[p] = nullptr;
        }
        savedCameraTask_ = CameraTask;
        savedCamera_ = CameraStates[0];
        savedCount_ = CameraCountInUse;
        CameraTask = nullptr;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        LandFreeBuffers();
        for (int p = 0; p < 2; ++p) PlayerObjectWorks[p] = savedObjects_[p];
        CameraTask = savedCameraTask_;
        CameraStates[0] = savedCamera_;
        CameraCountInUse = savedCount_;
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }
    // A viewer: player 0's ObjectWork at the point.
    void ViewerAt(VxVector at) {
        viewer_ = ObjectWork{};
        viewer_.pos = at;
        PlayerObjectWorks[0] = &viewer_;
    }

    size_t baseHeld_ = 0;
    ObjectWork* savedObjects_[2]{};
    ObjectWork viewer_{};
    Task* savedCameraTask_ = nullptr;
    CameraState* savedCamera_ = nullptr;
    int32_t savedCount_ = 0;
};

TEST_F(StageServicesTest, ValvePointsTurnWithTheTankAndHalfATurnPerValve) {
    Task* tank = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "tank");
    ASSERT_NE(tank, nullptr);
    tank->objectWork->pos = {10.0f, 20.0f, 30.0f};
    for (int32_t yaw : {0, 0x2000, 0x5555, 0xC000}) {
        tank->objectWork->ang.y = yaw;
        for (int32_t valve = 0; valve < 3; ++valve) {
            SCOPED_TRACE(yaw * 10 + valve);
            // (15, 27.5 i, 0) turned about Y by yaw + i half turns.
            const double a = Radians(yaw + valve * 0x8000);
            VxVector out{};
            VxVector turn = {1.0f, 2.0f, 0.0f};
            EXPECT_EQ(TankValvePoint(tank, valve, &out, &turn), &out);
            EXPECT_NEAR(out.x, 10.0 + 15.0 * std::cos(a), 1e-3);
            EXPECT_NEAR(out.y, 20.0 + 27.5 * valve, 1e-4);
            EXPECT_NEAR(out.z, 30.0 - 15.0 * std::sin(a), 1e-3);
            EXPECT_NEAR(turn.x, std::cos(a), 1e-4);
            EXPECT_NEAR(turn.y, 2.0, 1e-6);
            EXPECT_NEAR(turn.z, -std::sin(a), 1e-4);
        }
    }
    VxVector out{};
    EXPECT_EQ(TankValvePoint(tank, 1, &out, nullptr), &out);  // no vector to turn
}

TEST_F(StageServicesTest, AStruckTargetSetsItsBitInTheParentAndFreesItsPlacement) {
    Task* parent = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "parent");
    ASSERT_NE(parent, nullptr);
    parent->objectWork->nextAction = 0x01;
    Task* target = CreateChildTask(kTaskWorkObject, &BreakableTargetExec, parent);
    ASSERT_NE(target, nullptr);
    static const CollisionShape sphere = {0, kShapeSphere, 0x77, 0, 0, {0, 0, 0}, 8, 0, 0, 0, 0, 0};
    ASSERT_EQ(CollisionInit(target, &sphere, 1, 4), 1);
    target->objectWork->character = 3;
    target->objectWork->pos = {5.0f, 6.0f, 7.0f};
    SetObjectSlot slot{};
    slot.flags = kSetSlotActive | kSetSlotLoaded | kSetSlotState;
    target->setEntry = &slot;

    // Not struck: it stays and the parent keeps its bits.
    const int32_t flashes = FlashCallCount;
    target->exec(target);
    EXPECT_EQ(target->exec, &BreakableTargetExec);
    EXPECT_EQ(parent->objectWork->nextAction, 0x01);
    EXPECT_EQ(FlashCallCount, flashes);

    target->objectWork->flags |= 0x0004;
    target->exec(target);
    EXPECT_EQ(parent->objectWork->nextAction, 0x09);  // bit 3 added
    EXPECT_EQ(slot.flags, kSetSlotState);             // active and loaded cleared
    EXPECT_EQ(target->exec, &FreeTask);
    EXPECT_EQ(FlashCallCount, flashes + 1);
    EXPECT_EQ(LastFlashCall.size, 20.0f);
    EXPECT_EQ(LastFlashCall.kind, 3);
    EXPECT_EQ(LastFlashCall.position.x, 5.0f);
    EXPECT_EQ(LastFlashCall.position.z, 7.0f);
    target->setEntry = nullptr;
}

TEST_F(StageServicesTest, ALampCounterGrows512AFrameAndWraps) {
    ViewerAt({0, 0, 0});
    Task* lamp = CreateTaskWithWorks(kTaskWorkObject, 2, &PulsingLampExec, "lamp");
    ASSERT_NE(lamp, nullptr);
    lamp->objectWork->spare = 0xFC00;
    lamp->exec(lamp);
    EXPECT_EQ(lamp->objectWork->spare, 0xFE00);
    lamp->exec(lamp);
    EXPECT_EQ(lamp->objectWork->spare, 0x0000);
    lamp->exec(lamp);
    EXPECT_EQ(lamp->objectWork->spare, 512);
    // Out of range it only unloads.
    viewer_.pos = {5000.0f, 0, 0};
    lamp->exec(lamp);
    EXPECT_EQ(lamp->objectWork->spare, 512);
    EXPECT_EQ(lamp->exec, &FreeTask);
}

TEST_F(StageServicesTest, TheRangeExecsUnloadOutOfRange) {
    for (TaskCallback exec : {&RangeCheckAndCollide, &RangeCheckAndCollideIfSolid}) {
        ViewerAt({0, 0, 0});
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, exec, "prop");
        ASSERT_NE(t, nullptr);
        t->objectWork->pos = {100.0f, 0, 0};
        t->exec(t);
        EXPECT_EQ(t->exec, exec);  // within 410: stays (no collision record: nothing registered)
        t->objectWork->pos = {411.0f, 0, 0};
        t->exec(t);
        EXPECT_EQ(t->exec, &FreeTask);
    }
}

TEST_F(StageServicesTest, TheSwayScalesFollowTheTwoRates) {
    struct Case {
        uint8_t action;
        uint16_t counter;
        uint32_t frame;
    } const cases[] = {{1, 100, 50}, {1, 0xFFF0, 0x20}, {2, 7, 1000}, {2, 0, 16}, {0, 100, 50}, {3, 100, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.action) * 1000 + c.counter);
        const uint32_t t = (c.counter + c.frame) & 0xFFFF;
        double x = 1, y = 1, z = 1;
        if (c.action == 1) {
            const double s = std::sin(Radians(int32_t(t * 768)));
            x = z = 1 - 0.02 * s;
            y = 1 + 0.04 * s;
        } else if (c.action == 2) {
            const double s = std::sin(Radians(int32_t(t * 1024)));
            x = 1 - 0.05 * s;
            y = 1 + 0.05 * s;
        }
        const VxVector got = PlacedModelPulseScale(c.action, c.counter, c.frame);
        EXPECT_NEAR(got.x, x, 2e-4);
        EXPECT_NEAR(got.y, y, 2e-4);
        EXPECT_NEAR(got.z, z, 2e-4);
    }
}

// What the placed-model display drew with: the matrix and the draw-control word.
VxMatrix gDrawnMatrix{};
uint32_t gDrawnFlags = 0;
int gDraws = 0;
int WatchDraw(VxMeshModel*) {
    gDrawnMatrix = *vxCurrentMatrix();
    gDrawnFlags = VxDrawFlags;
    ++gDraws;
    return 0;
}

TEST_F(StageServicesTest, TheTiltedDisplaySwaysTiltsAndMarksItsDraw) {
    VxMeshModel model{};
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "prop");
    ASSERT_NE(t, nullptr);
    t->velocityWork = reinterpret_cast<PlayerVelocityWork*>(&model);
    t->destructor = [](Task* task) { task->velocityWork = nullptr; };
    ObjectWork* o = t->objectWork;
    o->pos = {10.0f, 20.0f, 30.0f};
    o->spare = 40;
    SortQueueModelDraw = &WatchDraw;
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags = 0;
    const uint32_t frame = GlobalFrameCounter;
    struct Case {
        uint8_t action;
        uint8_t next;
        VxAngle3 ang;
    } const cases[] = {
        {1, 0, {0, 0, 0}}, {2, 0, {0, 0, 0}}, {3, 0, {0, 0, 0}}, {0, 4, {0x4000, 0, 0}}, {0, 0, {0x4000, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.action) * 10 + c.next);
        o->action = c.action;
        o->nextAction = c.next;
        o->ang = c.ang;
        vxIdentityMatrix(vxCurrentMatrix());
        gDraws = 0;
        PlacedModelDisplayTilted(t);
        ASSERT_EQ(gDraws, 1);
        // The translation column, whatever the turns.
        EXPECT_NEAR(gDrawnMatrix.m[0][3], 10.0f, 1e-4);
        EXPECT_NEAR(gDrawnMatrix.m[1][3], 20.0f, 1e-4);
        EXPECT_NEAR(gDrawnMatrix.m[2][3], 30.0f, 1e-4);
        double sx = 1, sy = 1, sz = 1;
        const uint32_t tt = (40u + frame) & 0xFFFF;
        if (c.action == 1) {
            const double s = std::sin(Radians(int32_t(tt * 768)));
            sx = sz = 1 - 0.02 * s;
            sy = 1 + 0.04 * s;
        } else if (c.action == 2) {
            const double s = std::sin(Radians(int32_t(tt * 1024)));
            sx = 1 - 0.05 * s;
            sy = 1 + 0.05 * s;
        }
        EXPECT_NEAR(gDrawnMatrix.m[0][0], sx, 2e-4);
        if (c.next == 4) {
            // A quarter turn about X moves the model's Y and Z axes off their own.
            EXPECT_NEAR(gDrawnMatrix.m[1][1], 0.0, 1e-4);
            EXPECT_NEAR(gDrawnMatrix.m[2][2], 0.0, 1e-4);
            EXPECT_NEAR(std::fabs(gDrawnMatrix.m[1][2]), 1.0, 1e-4);
        } else {
            EXPECT_NEAR(gDrawnMatrix.m[1][1], sy, 2e-4);  // angle X ignored without next-action 4
            EXPECT_NEAR(gDrawnMatrix.m[2][2], sz, 2e-4);
        }
        EXPECT_EQ(gDrawnFlags & 0x2400u, c.action == 3 ? 0x2400u : 0u);
        EXPECT_EQ(VxDrawFlags, 0u);  // put back after the draw
    }
    SortQueueModelDraw = vxDrawMeshModel;
    VxDrawFlags = savedFlags;
    FreeTask(t);
}

TEST_F(StageServicesTest, TheLandDestructorRemovesTheEntryAndFreesTheNode) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "solid");
    ASSERT_NE(t, nullptr);
    LandObjectNode* node = AllocLandObject();
    ASSERT_NE(node, nullptr);
    const int16_t before = LandDynamicCount;
    ASSERT_EQ(AddDynamicCollision(0x28000001u, t, &node->node), 0);
    ASSERT_EQ(LandDynamicCount, before + 1);
    t->velocityWork = reinterpret_cast<PlayerVelocityWork*>(node);
    t->destructor = &FreeVelocityLandObject;
    FreeTask(t);
    SweepDeferredFree(1);
    EXPECT_EQ(LandDynamicCount, before);
    // The node went back to the pool: the next allocation hands it out again.
    LandObjectNode* again = AllocLandObject();
    EXPECT_EQ(again, node);
    FreeLandObject(again);
}

TEST_F(StageServicesTest, AFreedCarriableLeavesItsCarriersHands) {
    PlayerWork carrier{};
    PlayerWork* saved = PlayerWorks[1];
    PlayerWorks[1] = &carrier;
    const size_t held = GameBlocksHeld();
    Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, &EmptyFunction, "pot");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(AttachObjectMoveWork(t), nullptr);
    t->destructor = &FreeCarriableObject;
    carrier.carriedObject = t;
    FreeTask(t);
    SweepDeferredFree(1);
    EXPECT_EQ(carrier.carriedObject, nullptr);
    EXPECT_EQ(GameBlocksHeld(), held);  // the move record went with it, freed once
    PlayerWorks[1] = saved;
}

TEST_F(StageServicesTest, TheMidpointLiesHalfwayToTheCameraEye) {
    ViewerAt({100.0f, 20.0f, -40.0f});
    VxVector out{};
    EXPECT_EQ(GetPlayerCameraMidpoint(&out), &out);
    EXPECT_EQ(out.x, 100.0f);  // no camera: the player's position
    EXPECT_EQ(out.y, 20.0f);
    EXPECT_EQ(out.z, -40.0f);
    Task* cameraTask = CreateTaskWithWorks(0, 0, &EmptyFunction, "camera");
    ASSERT_NE(cameraTask, nullptr);
    CameraState state{};
    state.eye = {200.0f, 60.0f, 0.0f};
    CameraTask = cameraTask;
    CameraStates[0] = &state;
    CameraCountInUse = 1;
    GetPlayerCameraMidpoint(&out);
    EXPECT_EQ(out.x, 150.0f);
    EXPECT_EQ(out.y, 40.0f);
    EXPECT_EQ(out.z, -20.0f);
    CameraTask = nullptr;
}

TEST_F(StageServicesTest, ModModKeepsItsRangeAndZBitAndDrawsNothing) {
    ViewerAt({0, 0, 0});
    for (int32_t z : {0, 1, 2, 0x7FFF}) {
        SCOPED_TRACE(z);
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectModMod, "MODMOD");
        ASSERT_NE(t, nullptr);
        t->objectWork->ang.z = z;
        t->exec(t);
        EXPECT_EQ(t->objectWork->spare, z & 1);
        EXPECT_EQ(t->display, &ObjectMatrixOnlyDisplay);
        EXPECT_EQ(t->exec, &PlaceholderObjectExec);
        FreeTask(t);
    }
    viewer_.pos = {5000.0f, 0, 0};
    Task* far = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectModMod, "MODMOD");
    ASSERT_NE(far, nullptr);
    far->exec(far);
    EXPECT_EQ(far->exec, &FreeTask);
}

}  // namespace
