// The raft's stage data read from a data module as the fixture builder writes
// it: the template entered as the raft's solid copy with the attribute of its
// radius, the drawn model and the texture list taken at the load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "port/qtx_datadll.h"
#include "src/object/objects.h"
#include "src/stg07/raft.h"
#include "tests/support/scenery_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/statue_stage_data.h"

namespace {

using scenerytest::SceneryScene;

float RaftDataWater(const VxVector*) { return 0.0f; }

class RaftDataTest : public SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        savedHook_ = WaterHeightHook;
        WaterHeightHook = &RaftDataWater;
    }
    void TearDown() override {
        WaterHeightHook = savedHook_;
        FreeEverything();
        ReleaseDataModule();
        SceneryScene::TearDown();
    }
    void LoadRaftModule(const fixture::PeDataModuleBuilder& b) {
        const std::vector<uint8_t> image = b.Build();
        std::filesystem::create_directories("resource/gd_PC/DLL/Win32");
        std::ofstream("resource/gd_PC/DLL/Win32/Data_DLL.dll", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        ASSERT_EQ(LoadDataModule(), 1);
    }
    WaterHeightHookFn savedHook_ = nullptr;
};

TEST_F(RaftDataTest, TemplateModelAndListTaken) {
    fixture::PeDataModuleBuilder b;
    fixture::AddStatueRaftData(b);
    LoadRaftModule(b);
    CurrentStage = 7;
    Task* t = Place(&UkiasibaLoad, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, kTaskWorkObject | kTaskWorkAux);
    t->objectWork->scale.y = 100.0f;  // the band: y +- 100
    Step();
    const RaftWork* w = RaftWorkOf(t);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->copy.model, nullptr);
    EXPECT_EQ(AttributeOf(t), 0x08200001u);
    EXPECT_NE(t->spare[0], 0u);
    EXPECT_NE(t->spare[1], 0u);
    EXPECT_EQ(RaftModel(), reinterpret_cast<VxMeshModel*>(t->spare[0]));
    // It floats: 3.35 under the water after a while, its copy along.
    for (int f = 0; f < 1500; ++f) Step();
    EXPECT_NEAR(t->objectWork->pos.y, -3.35f, 0.01f);
    EXPECT_NE(EntryOf(t), nullptr);
}

// A module without the raft's records: not solid, no model.
TEST_F(RaftDataTest, WithoutTheRecords) {
    fixture::PeDataModuleBuilder b;
    fixture::AddStatueFireStatueModel(b, 7);
    LoadRaftModule(b);
    CurrentStage = 7;
    Task* t = Place(&UkiasibaLoad, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, kTaskWorkObject | kTaskWorkAux);
    Step();
    ASSERT_NE(RaftWorkOf(t), nullptr);
    EXPECT_EQ(RaftWorkOf(t)->copy.model, nullptr);
    EXPECT_EQ(EntryOf(t), nullptr);
    EXPECT_EQ(t->spare[0], 0u);
}

}  // namespace
