// An off-screen scene with a data module holding only the sample tree's
// stage 22 switch and tube records, written where the program looks for it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "port/qtx_datadll.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stg22_gravity_tube.h"

namespace stg22test {

class Stg22RecordsScene : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        fixture::PeDataModuleBuilder b;
        fixture::WriteSampleStage22GravityTubes(b);
        const std::vector<uint8_t> image = b.Build();
        std::filesystem::create_directories("resource/gd_PC/DLL/Win32");
        std::ofstream("resource/gd_PC/DLL/Win32/Data_DLL.dll", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        ASSERT_EQ(LoadDataModule(), 1);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseDataModule();
        ModelScene::TearDown();
    }
};

}  // namespace stg22test
