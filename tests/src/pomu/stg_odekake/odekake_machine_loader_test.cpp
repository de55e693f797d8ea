// The going-out machine's making and loading: the port's model file is loaded
// when the machine is made and goes with it; the loader gives the machine the
// nine collision shapes of class 4 (the stage data's, or the built-in ones
// when the data's cannot be used), its record with the button down at -0.49,
// the machine global and a cleared camera word; a machine whose task cannot
// be made sets nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/qtx_resource.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "src/pomu/al_handheld.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_odekake/odekake_machine.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/resource_writer.h"

namespace {

// Nine spheres of radii 1 to 9 on the x axis: each shape's place and size
// tell it from the built-in ones.
std::vector<CollisionShape> CaveMachineTestShapes() {
    std::vector<CollisionShape> shapes;
    for (int i = 0; i < 9; ++i)
        shapes.push_back({0, kShapeSphere, 0x10, 0, 0, {float(i), 0.5f, 0.0f}, float(i + 1), 0.0f, 0.0f, 0, 0, 0});
    return shapes;
}

std::vector<uint8_t> CaveMachineTestModelFile() {
    fixture::PortModelMesh mesh;
    mesh.vertices = {{0, 0, 0, 0, 1, 0, 0xFF102030u, 0, 0},
                     {1, 0, 0, 0, 1, 0, 0xFF102030u, 1, 0},
                     {0, 1, 0, 0, 1, 0, 0xFF102030u, 0, 1}};
    mesh.indices = {0, 1, 2};
    fixture::PortModelObject object;
    object.meshes = {mesh};
    return fixture::PortModelFile({object});
}

class CaveMachineLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        CollisionResetAll();
        ALW_ClearAll();
        ResetGardenStandIns();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        OdekakeEntered = 0;
        OdekakeMachineCamera = 5;
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        AL_HandheldManagerCreate();
        shapes_ = CaveMachineTestShapes();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        SetAllocationFailureAfter(-1);
        OdekakeMachineModelOverride[1] = nullptr;
        if (OdekakeMachineModel != nullptr) QTX_FreeModel(OdekakeMachineModel);
        OdekakeMachineModel = nullptr;
        AL_HandheldManagerFree();
        OdekakeMachineCamera = 0;
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        hooks_.Restore();
    }
    Task* MakeAndLoad() {
        const VxVector at{4.0f, 0.0f, -6.0f};
        Task* task = ALO_CreateOdekakeMachine(&at, 0x2000);
        if (task != nullptr) task->exec(task);
        return task;
    }

    sampletest::ObjectKernelHooks hooks_;
    testtree::ResourceTree tree_;
    std::vector<CollisionShape> shapes_;
};

TEST_F(CaveMachineLoaderTest, TheLoaderGivesNineShapesOfClassFourAndTheButtonDown) {
    OdekakeMachineModelOverride[1] = shapes_.data();
    Task* task = MakeAndLoad();
    ASSERT_NE(task, nullptr);
    EXPECT_STREQ(task->name, "ALO_OdekakeMachine");
    EXPECT_EQ(task->exec, ALO_OdekakeMachineExec);
    EXPECT_EQ(task->display, ALO_OdekakeMachineDisplay);
    EXPECT_EQ(task->destructor, ALO_OdekakeMachineDestroy);
    EXPECT_EQ(OdekakeMachineTask, task);
    EXPECT_EQ(OdekakeMachineCamera, 0);
    EXPECT_EQ(task->objectWork->pos.x, 4.0f);
    EXPECT_EQ(task->objectWork->pos.z, -6.0f);
    EXPECT_EQ(task->objectWork->ang.y, 0x2000);
    const CollisionRecord* record = task->objectWork->collision;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->collisionClass, 4);
    ASSERT_EQ(record->shapeCount, 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(record->shapes[i].a, float(i + 1));
        EXPECT_EQ(record->shapes[i].centre.x, float(i));
    }
    const OdekakeMachineWork* w = OdekakeMachineWorkOf(task);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->lidState, 1) << "the button is down after loading";
    EXPECT_EQ(w->lidHeight, -0.49f);
    EXPECT_EQ(w->door, 0);
    EXPECT_EQ(w->doorOpen, 0.0f);
    EXPECT_EQ(w->timer, 0);
}

TEST_F(CaveMachineLoaderTest, UnusableOrMissingShapesGiveTheBuiltInOnes) {
    struct Case {
        const char* what;
        bool given;
        int bad;  // the shape spoiled (-1: none)
        uint8_t form;
        float size;
    };
    const Case cases[] = {
        {"no shapes in the data", false, -1, 0, 0.0f},
        {"a form past the known ones", true, 4, 11, 1.0f},
        {"a size that is not a number", true, 8, kShapeSphere, __builtin_nanf("")},
        {"an endless size", true, 0, kShapeSphere, __builtin_inff()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        CollisionResetAll();
        std::vector<CollisionShape> shapes = shapes_;
        if (c.bad >= 0) {
            shapes[size_t(c.bad)].form = c.form;
            shapes[size_t(c.bad)].a = c.size;
        }
        OdekakeMachineModelOverride[1] = c.given ? shapes.data() : nullptr;
        Task* task = MakeAndLoad();
        ASSERT_NE(task, nullptr);
        const CollisionRecord* record = task->objectWork->collision;
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->collisionClass, 4);
        ASSERT_EQ(record->shapeCount, 9);
        // The built-in trigger over the button: a cylinder of radius 3,
        // half height 1.5, pushing nothing.
        EXPECT_EQ(record->shapes[0].form, kShapeCylinder);
        EXPECT_EQ(record->shapes[0].a, 3.0f);
        EXPECT_EQ(record->shapes[0].b, 1.5f);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(record->shapes[i].classMask, 0x10) << i;
    }
}

TEST_F(CaveMachineLoaderTest, ThePortModelIsLoadedWithTheMachineAndGoesWithIt) {
    tree_.WriteData("qtx/model/cube2", CaveMachineTestModelFile());
    Task* task = MakeAndLoad();
    ASSERT_NE(task, nullptr);
    ASSERT_NE(OdekakeMachineModel, nullptr);
    ASSERT_EQ(OdekakeMachineModel->vertices.size(), 3u);
    EXPECT_EQ(OdekakeMachineModel->vertices[0].color, 0xFF102030u);
    FreeTask(task);
    EXPECT_EQ(OdekakeMachineModel, nullptr);
    EXPECT_EQ(OdekakeMachineTask, nullptr);
}

TEST_F(CaveMachineLoaderTest, WithoutTheModelFileTheMachineIsStillMade) {
    Task* task = MakeAndLoad();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(OdekakeMachineModel, nullptr);
    EXPECT_EQ(OdekakeMachineTask, task);
}

TEST_F(CaveMachineLoaderTest, AMachineWhoseTaskCannotBeMadeSetsNothing) {
    tree_.WriteData("qtx/model/cube2", CaveMachineTestModelFile());
    SetAllocationFailureAfter(0);
    const VxVector at{1.0f, 2.0f, 3.0f};
    EXPECT_EQ(ALO_CreateOdekakeMachine(&at, 0), nullptr);
    SetAllocationFailureAfter(-1);
    EXPECT_EQ(OdekakeMachineTask, nullptr);
    EXPECT_EQ(OdekakeMachineCamera, 5);
    // The model stays until the next machine, which loads its own.
    EXPECT_NE(OdekakeMachineModel, nullptr);
    Task* task = MakeAndLoad();
    ASSERT_NE(task, nullptr);
    EXPECT_NE(OdekakeMachineModel, nullptr);
    FreeTask(task);
    EXPECT_EQ(OdekakeMachineModel, nullptr);
}

}  // namespace
