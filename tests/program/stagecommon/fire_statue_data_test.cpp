// The fire statue's stage data read from a data module as the fixture builder
// writes it: each stage's model tree taken at the load (body, lid, flap), its
// names by stage, and a module without the tree leaving the plain box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_object.h"
#include "src/stagecommon/fire_statue.h"
#include "tests/support/scenery_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/statue_stage_data.h"

namespace {

using scenerytest::SceneryScene;

class FireStatueDataTest : public SceneryScene {
protected:
    void TearDown() override {
        FreeEverything();
        ReleaseDataModule();
        SceneryScene::TearDown();
    }
    void LoadStatueModule(const fixture::PeDataModuleBuilder& b) {
        ReleaseDataModule();
        const std::vector<uint8_t> image = b.Build();
        std::filesystem::create_directories("resource/gd_PC/DLL/Win32");
        std::ofstream("resource/gd_PC/DLL/Win32/Data_DLL.dll", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        ASSERT_EQ(LoadDataModule(), 1);
    }
};

TEST_F(FireStatueDataTest, NamesByStage) {
    EXPECT_STREQ(FireStatueDataName(FireStatueData::Model, 5), "korvaleStg05FireStatueModel");
    EXPECT_STREQ(FireStatueDataName(FireStatueData::Texlist, 6), "korvaleStg06FireStatueTexlist");
    EXPECT_STREQ(FireStatueDataName(FireStatueData::FireTexlist, 7), "korvaleStg07FireStatueFireTexlist");
    EXPECT_EQ(FireStatueDataName(FireStatueData::Model, 4), nullptr);
    EXPECT_EQ(FireStatueDataName(FireStatueData::Model, 8), nullptr);
}

// Each stage's statue takes its stage's tree: the body with the lid as its
// child and the flap as the lid's sibling, each a chunk model.
TEST_F(FireStatueDataTest, EachStageTakesItsTree) {
    for (int16_t stage : {5, 6, 7}) {
        SCOPED_TRACE(stage);
        ResetWorld();
        fixture::PeDataModuleBuilder b;
        fixture::AddStatueFireStatueModel(b, stage);
        LoadStatueModule(b);
        CurrentStage = stage;
        Task* t = Place(&FireStatueLoad, {0.0f, 0.0f, 100.0f});
        Step();
        const auto* body = reinterpret_cast<const VxObject*>(t->spare[0]);
        ASSERT_NE(body, nullptr);
        ASSERT_NE(body->child.get(), nullptr);
        ASSERT_NE(body->child->sibling.get(), nullptr);
        EXPECT_EQ(body->child->pos[1], 18.0f);
        EXPECT_EQ(body->child->sibling->pos[2], 5.0f);
        EXPECT_EQ(FireStatueModel(), body);
        // Another stage's name is not in this module.
        CurrentStage = int16_t(stage == 5 ? 6 : 5);
        EXPECT_EQ(FireStatueModel(), nullptr);
    }
}

// A module without the tree: the statue loads with no model (the plain box).
TEST_F(FireStatueDataTest, WithoutTheTreeNoModel) {
    fixture::PeDataModuleBuilder b;
    fixture::AddStatueRaftData(b);
    LoadStatueModule(b);
    CurrentStage = 7;
    Task* t = Place(&FireStatueLoad, {0.0f, 0.0f, 100.0f});
    Step();
    ASSERT_NE(FireStatueWorkOf(t), nullptr);
    EXPECT_EQ(t->spare[0], 0u);
}

}  // namespace
