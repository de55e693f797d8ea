// Building a player motion blend (µs) for 60 and 111 nodes, with the tagged
// allocations one build makes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "tools/fixture/character_list_writer.h"

namespace {

void* Block(const std::vector<uint8_t>& bytes) {
    void* block = AllocTagged(uint32_t(bytes.size()), "bench", 1);
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

void BM_BuildPlayerMotionBlend(benchmark::State& state) {
    InstallAllocatorTable();
    ResetCharacterTables();
    const int nodes = int(state.range(0));
    const std::vector<uint8_t> motions =
        fixture::BuildMotionList({{0, int16_t(nodes), 0}, {1, int16_t(nodes), 1}},
                                 {fixture::SimpleCharacterMotion(uint32_t(nodes), 60, 0x100, 0x2000),
                                  fixture::SimpleCharacterMotion(uint32_t(nodes), 40, 0xF000, 0x1000)});
    void* motionList = EnterCharacterMotionList(Block(motions), uint32_t(motions.size()));
    const std::vector<uint8_t> model = fixture::BuildModelList({{0, 0}}, fixture::NodeChain(nodes), {});
    void* modelList = EnterCharacterModelList(Block(model), uint32_t(model.size()));
    const PlayerMotionRow rows[2] = {{0, 0, 3, 0, 1.0f, 1.0f}, {1, 0, 3, 1, 0.25f, 1.0f}};
    PlayerMotionControl control{};
    control.rows = rows;
    PlayerMotionControlExec(&control);  // creates the blend record
    control.current = 0;
    control.requested = 1;
    control.frame = 17.5f;
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = GameBlocksHeld();
        BuildPlayerMotionBlend(&control);
        state.PauseTiming();
        allocations = GameBlocksHeld() - before;
        FreePlayerMotionBlend(&control);
        SweepDeferredFree(1);
        state.ResumeTiming();
    }
    state.counters["allocations"] = double(allocations);
    control.state = 15;
    PlayerMotionControlExec(&control);
    ReleaseCharacterMotionList(motionList);
    ReleaseCharacterModelList(modelList);
    SweepDeferredFree(1);
}
BENCHMARK(BM_BuildPlayerMotionBlend)->Arg(60)->Arg(111)->Unit(benchmark::kMicrosecond);

}  // namespace
