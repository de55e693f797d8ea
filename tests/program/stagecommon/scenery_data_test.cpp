// The solid scenery's stage data read from a data module as the fixture
// builder writes it: each stage's names, the records the objects take (solid
// copies entered, mesh models drawn, the drum's pieces, the gravestones' light
// radii, the fruit's model), and records that do not fit the module refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/model_colli.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/scenery_drums.h"
#include "src/stagecommon/scenery_walls.h"
#include "tests/support/scenery_scene.h"
#include "tools/fixture/byte_writer.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_scenery.h"

namespace {

using scenerytest::SceneryScene;

class SceneryDataModuleTest : public SceneryScene {
protected:
    void TearDown() override {
        FreeEverything();
        ReleaseDataModule();
        SceneryScene::TearDown();
    }
    void LoadModule(const fixture::PeDataModuleBuilder& b) {
        const std::vector<uint8_t> image = b.Build();
        std::filesystem::create_directories("resource/gd_PC/DLL/Win32");
        std::ofstream("resource/gd_PC/DLL/Win32/Data_DLL.dll", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        ASSERT_EQ(LoadDataModule(), 1);
    }
    // The stage's records, loaded.
    void LoadStage(int16_t stage) {
        ReleaseDataModule();
        fixture::PeDataModuleBuilder b;
        fixture::WriteSampleScenery(b, stage);
        LoadModule(b);
        CurrentStage = stage;
    }
};

TEST_F(SceneryDataModuleTest, NamesByStage) {
    EXPECT_STREQ(SceneryDataName(SceneryItem::MoasibaSolid, 6), "korvaleStg06SceneryMoasibaSolid");
    EXPECT_STREQ(SceneryDataName(SceneryItem::GraveLight1, 5), "korvaleStg05SceneryGraveLight1");
    EXPECT_STREQ(SceneryDataName(SceneryItem::MiWoodYModel, 7), "korvaleStg07SceneryMiWoodYModel");
    EXPECT_EQ(SceneryDataName(SceneryItem::Texlist, 4), nullptr);
    EXPECT_EQ(SceneryDataName(SceneryItem::Texlist, 8), nullptr);
    EXPECT_EQ(SceneryDataName(SceneryItem(kSceneryItemCount), 6), nullptr);
}

// Stage 6's model objects and spinner, and stage 7's, take the module's
// records: solid (an entry), drawn with the model (no plain box).
TEST_F(SceneryDataModuleTest, ModelObjectsAndSpinnersTakeTheRecords) {
    struct Case {
        int16_t stage;
        TaskCallback load;
    } const cases[] = {{6, &ObjectMoasiba}, {6, &ObjectRailObjA}, {7, &ObjectMiFrame}, {7, &ObjectMiLift},
                       {7, &ObjectMiBar},   {7, &ObjectMiWood},   {7, &ObjectMiWoodY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        LoadStage(c.stage);
        Task* t = Place(c.load, {0, 0, 0});
        Step();
        const auto* w = reinterpret_cast<const ModelColliWork*>(t->velocityWork);
        ASSERT_NE(w, nullptr);
        EXPECT_NE(w->drawModel, nullptr);
        EXPECT_NE(w->texlist, nullptr);
        EXPECT_EQ(w->plain, 0);
        EXPECT_NE(EntryOf(t), nullptr);
        Task* s = Place(&SpinnerLoad, {50, 0, 0});
        Step();
        const auto* sw = reinterpret_cast<const SpinnerWork*>(s->velocityWork);
        ASSERT_NE(sw, nullptr);
        EXPECT_NE(sw->base, nullptr);
        ASSERT_NE(sw->turn, nullptr);
        EXPECT_FLOAT_EQ(sw->turn->pos[1], 16.0f);
        EXPECT_NE(EntryOf(s), nullptr);
        ResetWorld();
    }
}

// Stage 5's drum (6 pieces), shed (15), walls, gravestones (their light
// radii) and fruit.
TEST_F(SceneryDataModuleTest, StageFiveRecords) {
    LoadStage(5);
    Task* drum = Place(&DrumLoad, {0, 0, 0});
    Task* shed = Place(&ShedLoad, {40, 0, 0});
    Task* wall = Place(&ObjectPumWall, {-40, 0, 0});
    Task* pair = Place(&ObjectPumSasi, {0, 0, 40});
    Task* grave0 = Place(&GraveStoneLoad, {0, 0, -40});
    Task* grave1 = Place(&GraveStoneLoad, {40, 0, -40}, {1, 0, 0});
    Task* fruit = Place(&CarryFruitLoad, {-40, 0, 40}, {0, 0, 0}, kTaskWorkObject | kTaskWorkVelocity);
    Step();
    const auto* d = reinterpret_cast<const DrumWork*>(drum->velocityWork);
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d->model, nullptr);
    EXPECT_EQ(d->pieceCount, int32_t(fixture::kSceneryDrumPieces));
    const auto* s = reinterpret_cast<const DrumWork*>(shed->velocityWork);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pieceCount, int32_t(fixture::kSceneryShedPieces));
    EXPECT_NE(EntryOf(wall), nullptr);
    EXPECT_NE(EntryOf(pair), nullptr);
    ASSERT_NE(pair->child, nullptr);
    EXPECT_NE(EntryOf(pair->child), nullptr);
    const auto* g0 = reinterpret_cast<const GraveStoneWork*>(grave0->velocityWork);
    const auto* g1 = reinterpret_cast<const GraveStoneWork*>(grave1->velocityWork);
    ASSERT_NE(g0, nullptr);
    ASSERT_NE(g1, nullptr);
    EXPECT_FLOAT_EQ(g0->lightRadius, fixture::kSceneryGraveLight[0]);
    EXPECT_FLOAT_EQ(g1->lightRadius, fixture::kSceneryGraveLight[1]);
    EXPECT_NE(g0->base, g1->base);
    EXPECT_NE(EntryOf(grave1), nullptr);
    EXPECT_NE(fruit->userWork, nullptr);
    EXPECT_NE(fruit->spare[0], 0u);
}

// A piece table whose count is above the capacity, or whose rows leave the
// module, gives no pieces; a collision object that is no collision node
// leaves the object not solid.
TEST_F(SceneryDataModuleTest, UnfitRecordsAreRefused) {
    fixture::PeDataModuleBuilder b;
    b.Export(SceneryDataName(SceneryItem::DrumPieces, 6), b.AddWords({kSceneryPieceCapacity + 1, 0, 0, 0}));
    // A count of 3 whose rows name no models.
    b.Export(SceneryDataName(SceneryItem::ShedPieces, 6), b.AddWords({3}));
    // A collision node whose one quad names vertex 65,535, far past the image.
    const uint32_t model = b.AddWords({0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
    const uint32_t set = b.AddWords({0x4000u | (1u << 16), 0, 0, 0, 0, 0});
    const uint32_t indices = b.AddWords({0xFFFFFFFFu, 0xFFFFFFFFu});
    b.SetPointer(model, model);
    b.SetPointer(model + 12, set);
    b.SetPointer(set + 4, indices);
    const uint32_t node = b.AddWords({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    b.SetPointer(node + 4, model);
    b.Export(SceneryDataName(SceneryItem::MoasibaSolid, 6), node);
    LoadModule(b);
    CurrentStage = 6;
    int32_t count = -1;
    EXPECT_EQ(SceneryPieces(SceneryItem::DrumPieces, &count), nullptr);
    EXPECT_EQ(count, 0);
    count = -1;
    EXPECT_EQ(SceneryPieces(SceneryItem::ShedPieces, &count), nullptr);
    EXPECT_EQ(count, 0);
    Task* t = Place(&ObjectMoasiba, {0, 0, 0});
    Step();
    EXPECT_EQ(EntryOf(t), nullptr);
    EXPECT_EQ(t->exec, &ModelColliExec);
}

}  // namespace
