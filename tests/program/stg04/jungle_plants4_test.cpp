// Stage 4's plants: the row a scale x picks (truncated, & 15), row 0's
// collision sphere (radius 15 at the origin, classes 0x77, collision class
// 4) registered every frame by "JP " and "JP_FAR" and met by a player's body,
// no sphere on the other rows, and the draw (by pixels) at the placement
// itself, without stage 3's lift.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/vx_dlist.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/stagecommon/static_model.h"
#include "src/stg03/jungle_plants.h"
#include "src/stg03/stg03_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/jungle_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/scenery_scene.h"

namespace {

class Stage4PlantRig : public jungletest::JunglePlantRig {};

// 20 & 15 = 4; -1 is ...1111 in two's complement: 15; 16 wraps to 0.
TEST(Stage4PlantRows, RowIsTheTruncatedScaleAnd15) {
    const struct {
        float scale;
        uint32_t row;
    } cases[] = {{0.0f, 0}, {4.9f, 4}, {15.0f, 15}, {16.0f, 0}, {20.0f, 4}, {-1.0f, 15}, {-16.0f, 0}, {-0.7f, 0}};
    for (const auto& c : cases) EXPECT_EQ(Stg04PlantRow(c.scale), c.row) << c.scale;
}

// Row 0 gets one sphere of radius 15 at the origin in class 4; other rows
// none. "JP " takes the static-model exec, "JP_FAR" its own.
TEST_F(Stage4PlantRig, RowZeroStandsWithARadius15Sphere) {
    const struct {
        TaskCallback load;
        float scale;
        bool solid;
        TaskCallback exec;
    } cases[] = {
        {&LoadJunglePlant4, 0.0f, true, &StaticModelExec},
        {&LoadJunglePlant4, 16.0f, true, &StaticModelExec},
        {&LoadJunglePlant4, 20.0f, false, &StaticModelExec},
        {&LoadJunglePlantFar4, 0.0f, true, &JunglePlantFarExec},
        {&LoadJunglePlantFar4, 3.0f, false, &JunglePlantFarExec},
    };
    for (const auto& c : cases) {
        Task* t = Load(c.load, {0, 0, 0}, c.scale);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->exec, c.exec) << c.scale;
        const CollisionRecord* r = t->objectWork->collision;
        if (!c.solid) {
            EXPECT_EQ(r, nullptr) << c.scale;
        } else {
            ASSERT_NE(r, nullptr) << c.scale;
            EXPECT_EQ(r->collisionClass, 4);
            ASSERT_EQ(r->shapeCount, 1);
            EXPECT_EQ(r->shapes[0].form, kShapeSphere);
            EXPECT_EQ(r->shapes[0].classMask, 0x77);
            EXPECT_EQ(r->shapes[0].a, 15.0f);
            EXPECT_EQ(r->shapes[0].centre.x, 0.0f);
            EXPECT_EQ(r->shapes[0].centre.y, 0.0f);
            EXPECT_EQ(r->shapes[0].centre.z, 0.0f);
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// The sphere is registered every frame: a player body (radius 4) 18 from
// the plant touches it (15 + 4 = 19), one 20 away does not.
TEST_F(Stage4PlantRig, SphereMeetsAPlayerWithinItsRadius) {
    for (TaskCallback load : {&LoadJunglePlant4, &LoadJunglePlantFar4}) {
        const struct {
            float distance;
            bool touched;
        } cases[] = {{18.0f, true}, {20.0f, false}};
        for (const auto& c : cases) {
            Task* t = Load(load, {0, 0, 0}, 0.0f);
            ASSERT_NE(t, nullptr);
            SetPlayer(0, 0, {c.distance, 0.0f, 0.0f});
            Step();
            ASSERT_NE(t->objectWork->collision, nullptr);
            EXPECT_EQ(t->objectWork->collision->hitCount > 0, c.touched) << c.distance;
            FreeTask(t);
            SweepDeferredFree(1);
            SetPlayer(0, 0, {0, 0, 0});
        }
    }
}

// Stage 4's rows take stage 4's own models.
TEST_F(Stage4PlantRig, RowsTakeStage4Models) {
    static lowtest::LowObject<VxObject> node3, node4;
    static lowtest::LowObject<VxMeshModel> model3, model4;
    node3->model = model3.get();
    node4->model = model4.get();
    Stg03DataOverride[int(JunglePlantModelItem(3, 4))] = node3.get();
    Stg03DataOverride[int(JunglePlantModelItem(4, 4))] = node4.get();
    Task* t = Load(&LoadJunglePlant4, {0, 0, 0}, 20.0f);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(t->velocityWork), model4.get());
    FreeTask(t);
    SweepDeferredFree(1);
}

class Stage4PlantDrawTest : public jungletest::JungleDrawScene {};

// A green square of half size 0.2 drawn at the placement: seen at y 0, not
// at 0.5 (where stage 3's lift would put its middle).
TEST_F(Stage4PlantDrawTest, PlantIsDrawnAtThePlacement) {
    modeltest::ColourMeshQuad quad(-0.2f, 0.2f, -0.2f, 0.2f, 0, 255, 0);
    lowtest::LowObject<VxObject> node;
    node->model = &quad.model;
    node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
    Stg03DataOverride[int(JunglePlantModelItem(4, 4))] = node.get();
    Task* t = KeptTask(&LoadJunglePlant4, "plant");
    ASSERT_NE(t, nullptr);
    t->objectWork->scale.x = 20.0f;
    t->exec(t);
    ASSERT_EQ(t->display, &JunglePlantDisplay);
    auto frame = Draw(t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), 0x00FF00u, 8)) << std::hex << At(frame, 0.0f, 0.0f);
    EXPECT_EQ(At(frame, 0.0f, 0.5f), 0u);
    FreeTask(t);
    SweepDeferredFree(1);
}

}  // namespace
