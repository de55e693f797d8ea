// The golem arena's collision pass (µs per logic step) with the golem's body
// running: its nine body parts, the hands, the head and the weak spot, beside
// the same pass without the golem.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/qtx_path.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "src/boss/golem/golem.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/task.h"
#include "tools/fixture/pe_writer.h"

namespace {

// A data module with the hero-side golem's motion table (every motion a
// 30-frame loop), its nine collision templates (entry 1 the upper body, entry
// 0 the lower) and an empty correspondence table.
std::vector<uint8_t> GolemModule() {
    std::vector<MotionTableEntry> motions(64);
    for (MotionTableEntry& e : motions) {
        e = MotionTableEntry{};
        e.loopMode = kMotionLoopWrap;
        e.next = -1;
        e.blendFrames = 4;
        e.end = 30.0f;
        e.speed = 1.0f;
    }
    std::vector<uint8_t> motionBytes(motions.size() * sizeof(MotionTableEntry));
    std::memcpy(motionBytes.data(), motions.data(), motionBytes.size());
    fixture::PeDataModuleBuilder b;
    const uint32_t motion = b.Add(motionBytes);
    const uint32_t coli = b.Add(std::vector<uint8_t>(9 * sizeof(VxObject), 0));
    const uint32_t corr = b.AddWords({0, 0, 0, 0, 0, 0, 0, 0, 0});
    b.Export("BossGolemMotionTable_golem", motion);
    b.Export("sGolemColiTbl_golem", coli);
    b.Export("sGolemColiCorrespondenceTbl_golem", corr);
    b.Export("object_kihon2_cl_golem_cl_body1_boss_golem", coli + sizeof(VxObject));
    b.Export("object_kihon2_cl_golem_cl_body0_boss_golem", coli);
    return b.Build();
}

struct Arena {
    explicit Arena(bool golem) {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        CollisionResetAll();
        std::string pattern = (std::filesystem::temp_directory_path() / "korvale-bench-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        root = mkdtemp(buf.data()) != nullptr ? buf.data() : "";
        previousBase = QTX_GetPathBase();
        QTX_SetPathBase(root.c_str());
        QTX_FlushPathCache();
        CollisionShape sphere{};
        sphere.form = kShapeSphere;
        sphere.classMask = 0x0F;
        sphere.a = 6.0f;
        for (int i = 0; i < 40; ++i) {
            Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, nullptr, "bench");
            const int32_t a = i * 1638;
            const float r = i < 2 ? 240.0f : 100.0f + float(i) * 4.0f;
            t->objectWork->pos = {vxSin(a) * r, 200.0f + float(i % 5) * 10.0f, vxCos(a) * r};
            CollisionInit(t, &sphere, 1, i < 2 ? 0 : 4);
            others.push_back(t);
        }
        savedPlayer = PlayerObjectWorks[0];
        // Player 0 stands on the golem's shoulder, so every body part is near.
        PlayerObjectWorks[0] = others[0]->objectWork;
        PlayerObjectWorks[0]->pos = {0.0f, 150.0f, 40.0f};
        if (golem) {
            std::filesystem::create_directories(root + "/resource/gd_PC/DLL/Win32");
            const std::vector<uint8_t> image = GolemModule();
            std::ofstream(root + "/resource/gd_PC/DLL/Win32/Data_DLL.dll", std::ios::binary)
                .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
            if (LoadDataModule() == 1) CreateGolem({0.0f, 0.0f, 0.0f}, 0);
        }
    }
    ~Arena() {
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseDataModule();
        LandFreeBuffers();
        PlayerObjectWorks[0] = savedPlayer;
        QTX_SetPathBase(previousBase.c_str());
        QTX_FlushPathCache();
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
    void Frame() {
        CollisionResetAll();
        ExecTaskLevel(2);
        for (Task* t : others) CollisionRegister(t);
        CollisionPass();
    }
    std::vector<Task*> others;
    std::string root, previousBase;
    ObjectWork* savedPlayer = nullptr;
};

void BM_GolemArenaCollisionWithBody(benchmark::State& state) {
    Arena arena(true);
    if (GolemWorkPtr == nullptr) {
        state.SkipWithError("no golem was made");
        return;
    }
    for (auto _ : state) arena.Frame();
}
BENCHMARK(BM_GolemArenaCollisionWithBody)->Unit(benchmark::kMicrosecond);

void BM_GolemArenaCollisionWithoutBody(benchmark::State& state) {
    Arena arena(false);
    for (auto _ : state) arena.Frame();
}
BENCHMARK(BM_GolemArenaCollisionWithoutBody)->Unit(benchmark::kMicrosecond);

}  // namespace
