// Stage 3's plants: the row a scale x picks (a 64-bit truncation, its low 32
// bits unsigned, modulo 18), the row's model and texture list taken from the
// stage data into the borrowed slots, "JP " kept by its slot's range with the
// range-only exec, "JP_FAR" spawned at 1400 by its row and kept to 1450, a
// free that gives back no stage data, and the draw (by pixels): the row's
// model half a unit above the placement, a plain box without it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "port/vx_dlist.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/set.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg03/jungle_plants.h"
#include "src/stg03/stg03_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/jungle_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/scenery_scene.h"

namespace {

class JunglePlantRig : public jungletest::JunglePlantRig {};

// Rows worked by hand: 20 mod 18 = 2; -1 becomes
// 0xFFFFFFFF, which is 3 modulo 18; -20 becomes 4294967276, 4294967276 -
// 18 x 238609293 = 2; fractions truncate toward zero; 2^32 has low bits 0,
// 2^32 + 512 low bits 512 (row 8).
TEST(JunglePlantRows, Stage3RowIsTheLow32BitsOfTheTruncationModulo18) {
    const struct {
        float scale;
        uint32_t row;
    } cases[] = {{0.0f, 0},  {1.0f, 1},   {17.0f, 17},        {18.0f, 0},         {20.0f, 2},
                 {20.9f, 2}, {-1.0f, 3},  {-0.5f, 0},         {-20.0f, 2},        {-1.9f, 3},
                 {36.0f, 0}, {253.0f, 1}, {4294967296.0f, 0}, {4294967808.0f, 8}, {-4294967296.0f, 0}};
    for (const auto& c : cases) EXPECT_EQ(Stg03PlantRow(c.scale), c.row) << c.scale;
}

// The rows' texture names and counts.
TEST(JunglePlantRows, Stage3RowsNameTheirTextures) {
    const int32_t counts[kStg03PlantRows] = {3, 2, 1, 1, 2, 2, 2, 2, 1, 3, 4, 4, 3, 5, 2, 2, 1, 1};
    for (uint32_t r = 0; r < uint32_t(kStg03PlantRows); ++r) EXPECT_EQ(Stg03PlantTextureCount(r), counts[r]) << r;
    EXPECT_STREQ(Stg03PlantTextureNames(0)[0], "miu128_green002");
    EXPECT_STREQ(Stg03PlantTextureNames(10)[3], "miu64_kage001");
    EXPECT_STREQ(Stg03PlantTextureNames(17)[0], "jungle128_3");
    EXPECT_EQ(Stg03PlantTextureNames(17)[1], nullptr);
    EXPECT_EQ(Stg03PlantTextureNames(18), nullptr);
    EXPECT_EQ(Stg03PlantTextureCount(18), 0);
}

// The object-list rows: "JP " always by the slot's range, "JP_FAR" spawned
// within 1400 (1960000 squared).
TEST(JunglePlantRows, ListRowsSpawnNearAndFarPlants) {
    const Stg03RowSpec& jp = kStg03Rows[kStg03RowJp];
    const Stg03RowSpec& far = kStg03Rows[kStg03RowJpFar];
    EXPECT_STREQ(jp.name, "JP ");
    EXPECT_EQ(jp.flags, 0x0000);
    EXPECT_EQ(jp.rangeSquared, 0.0f);
    EXPECT_STREQ(far.name, "JP_FAR");
    EXPECT_EQ(far.workFlags, 2);
    EXPECT_EQ(far.flags, 0x0001);
    EXPECT_EQ(far.rangeSquared, 1960000.0f);
}

// Each row takes its own model and texture list into the borrowed slots.
TEST_F(JunglePlantRig, EachRowTakesItsModelAndTexlist) {
    static lowtest::LowObject<VxObject> nodes[kStg03PlantRows];
    static lowtest::LowObject<VxMeshModel> models[kStg03PlantRows];
    static lowtest::LowObject<VxTexlist> lists[kStg03PlantRows];
    for (uint32_t r = 0; r < uint32_t(kStg03PlantRows); ++r) {
        nodes[r]->model = models[r].get();
        lists[r]->count = 5;
        Stg03DataOverride[int(JunglePlantModelItem(3, r))] = nodes[r].get();
        Stg03DataOverride[int(JunglePlantTexlistItem(3, r))] = lists[r].get();
    }
    const struct {
        float scale;
        uint32_t row;
    } cases[] = {{20.0f, 2}, {-1.0f, 3}, {0.0f, 0}, {17.5f, 17}};
    for (const auto& c : cases) {
        Task* t = Load(&LoadJunglePlant3, {0, 0, 0}, c.scale);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(reinterpret_cast<void*>(t->velocityWork), models[c.row].get()) << c.scale;
        EXPECT_EQ(reinterpret_cast<void*>(t->auxWork), lists[c.row].get()) << c.scale;
        EXPECT_EQ(t->exec, CheckRangeOutExec);
        EXPECT_EQ(t->display, &JunglePlantDisplay);
        EXPECT_EQ(t->objectWork->collision, nullptr);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// "JP " leaves beyond its slot's range (410); "JP_FAR" stays to 1450 and
// leaves beyond, though its row spawned it within 1400.
TEST_F(JunglePlantRig, NearAndFarPlantsUnloadAtTheirRanges) {
    const struct {
        TaskCallback load;
        float distance;
        bool alive;
    } cases[] = {
        {&LoadJunglePlant3, 409.0f, true},      {&LoadJunglePlant3, 411.0f, false},
        {&LoadJunglePlantFar3, 1399.0f, true},  {&LoadJunglePlantFar3, 1449.0f, true},
        {&LoadJunglePlantFar3, 1451.0f, false},
    };
    for (const auto& c : cases) {
        Task* t = Load(c.load, {0, 0, 0});
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(TaskAlive(t));
        SetPlayer(0, 0, {c.distance, 0.0f, 0.0f});
        Step();
        Step();
        EXPECT_EQ(TaskAlive(t), c.alive) << c.distance;
        if (TaskAlive(t)) FreeTask(t);
        SweepDeferredFree(1);
        SetPlayer(0, 0, {0, 0, 0});
    }
}

// The stage data a plant borrows outlives the plant: after its free the
// blocks held are those before it was made (the model and list here are
// allocator blocks, which a careless free would give back too), and the
// slots are empty after the destructor.
TEST_F(JunglePlantRig, FreeingAPlantFreesNoStageData) {
    auto* node = static_cast<VxObject*>(CallocTagged(1, sizeof(VxObject), "test", __LINE__));
    auto* model = static_cast<VxMeshModel*>(CallocTagged(1, sizeof(VxMeshModel), "test", __LINE__));
    auto* list = static_cast<VxTexlist*>(CallocTagged(1, sizeof(VxTexlist), "test", __LINE__));
    ASSERT_NE(node, nullptr);
    node->model = model;
    list->count = 3;
    Stg03DataOverride[int(JunglePlantModelItem(3, 2))] = node;
    Stg03DataOverride[int(JunglePlantTexlistItem(3, 2))] = list;
    for (TaskCallback load : {&LoadJunglePlant3, &LoadJunglePlantFar3}) {
        const size_t held = GameBlocksHeld();
        Task* t = Load(load, {0, 0, 0}, 20.0f);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(reinterpret_cast<void*>(t->velocityWork), model);
        t->destructor(t);
        EXPECT_EQ(t->velocityWork, nullptr);
        EXPECT_EQ(t->auxWork, nullptr);
        FreeTask(t);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), held);
    }
    // Still ours to free: a block freed twice would be caught here.
    EXPECT_TRUE(FreeTagged(list, "test", __LINE__));
    EXPECT_TRUE(FreeTagged(model, "test", __LINE__));
    EXPECT_TRUE(FreeTagged(node, "test", __LINE__));
}

// ---- Pictures ----

class JunglePlantDrawTest : public jungletest::JungleDrawScene {
protected:
    // A plant task kept loaded by its slot (no player stands near).
    Task* Plant(VxVector at, float scaleX) {
        Task* t = KeptTask(&LoadJunglePlant3, "plant");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->scale.x = scaleX;
        t->exec(t);
        return t;
    }
};

// Row 2's model (a red square of half size 0.2) stands 0.5 above the
// placement on stage 3: drawn over y 0.3 .. 0.7, nothing at 0.
TEST_F(JunglePlantDrawTest, Stage3PlantIsDrawnHalfAUnitUp) {
    modeltest::ColourMeshQuad quad(-0.2f, 0.2f, -0.2f, 0.2f, 255, 0, 0);
    lowtest::LowObject<VxObject> node;
    node->model = &quad.model;
    node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
    Stg03DataOverride[int(JunglePlantModelItem(3, 2))] = node.get();
    Task* t = Plant({0.0f, 0.0f, 0.0f}, 20.0f);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->display, &JunglePlantDisplay);
    auto frame = Draw(t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.6f), 0xFF0000u, 8)) << std::hex << At(frame, 0.0f, 0.6f);
    EXPECT_EQ(At(frame, 0.0f, 0.0f), 0u);
    EXPECT_EQ(At(frame, 0.0f, 0.85f), 0u);
    FreeTask(t);
    SweepDeferredFree(1);
}

// Without its model a plant draws a plain box in its place (8 high, standing
// on the placement, from 0.5 above it: seen 35 deep, it covers the view's
// centre).
TEST_F(JunglePlantDrawTest, MissingPlantModelDrawsAPlainBox) {
    Task* t = Plant({0.0f, -4.5f, -30.0f}, 0.0f);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->velocityWork, nullptr);
    auto frame = Draw(t);
    EXPECT_NE(At(frame, 0.0f, 0.0f), 0u);
    // Nothing was drawn before the plant.
    ClearFrame();
    EXPECT_EQ(At(Frame(), 0.0f, 0.0f), 0u);
    FreeTask(t);
    SweepDeferredFree(1);
}

}  // namespace
