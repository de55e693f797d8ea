// The off-screen scene the stage background benchmarks share: the drawing
// scene with a perspective view, the allocator table, the texture tables and
// the data module's folder made; then a module built by the fixture written
// as the data module and loaded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "bench/offscreen_scene.h"
#include "port/qtx_datadll.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "tools/fixture/pe_writer.h"

// Starts the off-screen scene in a folder made from `folderTemplate` (a
// mkdtemp template kept alive by the caller) and readies the texture tables
// `table` and `pool` (kVxTextureTableSize entries each); false when any step
// fails.
inline bool StartDataModuleBenchScene(char* folderTemplate, VxTexTableEntry* table, VxTexInfo* pool) {
    if (!StartOffscreenBenchScene(folderTemplate)) return false;
    vxSetPerspective(10922, 4.0f / 3.0f, 1.0f, 12000.0f);
    vxIdentityMatrix(nullptr);
    InstallAllocatorTable();
    vxInitTextureTable(table);
    vxInitTextureInfoPool(pool);
    std::error_code ec;
    std::filesystem::create_directories("resource/gd_PC/DLL/Win32", ec);
    return true;
}

// A folder of its own without a drawing scene (made from `folderTemplate`, a
// mkdtemp template kept alive by the caller, and removed at exit) as the
// working folder, the allocator table and the data module's folder; false
// when any step fails.
inline bool StartBenchDataFolder(char* folderTemplate) {
    static char* folder = nullptr;
    if (mkdtemp(folderTemplate) == nullptr || chdir(folderTemplate) != 0) return false;
    folder = folderTemplate;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    InstallAllocatorTable();
    std::error_code ec;
    std::filesystem::create_directories("resource/gd_PC/DLL/Win32", ec);
    return true;
}

// Writes `module` as the scene's data module and loads it; false when the
// file cannot be written or the module does not load.
inline bool LoadBenchDataModule(const fixture::PeDataModuleBuilder& module) {
    const std::vector<uint8_t> bytes = module.Build();
    FILE* f = std::fopen("resource/gd_PC/DLL/Win32/Data_DLL.dll", "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    return written && LoadDataModule() == 1;
}
