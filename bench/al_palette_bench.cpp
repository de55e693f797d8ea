// A creature's palette mix, beside a plain copy of its 48 colours (timed in
// the same run):
//   BM_ApplyPalette   eight creatures (children and adults of each set) whose
//                     axes change every run, so each mix is uploaded (no
//                     graphics texture system here: the upload is skipped,
//                     the mix and the change test are timed). apply_us is one
//                     creature's mix; copy_us copies 48 colours of 4 bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/side_timer.h"
#include "src/kernel/task.h"
#include "src/pomu/al_palette.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_work.h"

namespace {

struct PaletteCreature {
    Task task{};
    std::unique_ptr<PomuWork> work = std::make_unique<PomuWork>();
    PomuData data{};
    uint8_t buffer[kCreaturePaletteBytes] = {};
};

void BM_ApplyPalette(benchmark::State& state) {
    for (int n = 0; n < kStoredPaletteCount; ++n)
        for (int i = 0; i < kPaletteColours; ++i)
            for (int k = 0; k < 4; ++k) AL_StoredPalettes[n][i][k] = uint8_t(n * 31 + i * 7 + k * 3);
    static const uint8_t kKinds[8] = {2, 2, 6, 9, 12, 15, 18, 2};
    std::vector<std::unique_ptr<PaletteCreature>> creatures;
    for (int i = 0; i < 8; ++i) {
        auto c = std::make_unique<PaletteCreature>();
        c->task.objectWork = &c->work->object;
        c->work->data = &c->data;
        c->work->shape.paletteBuffer = c->buffer;
        c->data.kind = kKinds[i];
        c->data.alignment = i % 3 == 0 ? 0.5f : -0.5f;
        c->data.evolution = 0.6f;
        creatures.push_back(std::move(c));
    }
    uint8_t source[kPaletteColours][4], copy[kPaletteColours][4];
    std::memcpy(source, AL_StoredPalettes[3], sizeof source);
    SideTimer apply, reference;
    int next = 0;
    float step = 0.0f;
    for (auto _ : state) {
        PaletteCreature& c = *creatures[size_t(next)];
        next = (next + 1) % 8;
        step = step > 0.9f ? 0.0f : step + 0.013f;
        c.data.axisA = step - 0.45f;
        c.data.axisB = 0.3f - step;
        const auto t0 = SideTimer::Clock::now();
        AL_ApplyPalette(&c.data, &c.task, next);
        apply.Add(t0, SideTimer::Clock::now());
        benchmark::DoNotOptimize(c.buffer);
        const auto c0 = SideTimer::Clock::now();
        std::memcpy(copy, source, sizeof copy);
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
        reference.Add(c0, SideTimer::Clock::now());
    }
    SetSideCounters(state, "apply_us", "copy_us", "apply_per_copy", apply, reference,
                    static_cast<double>(state.iterations()), 1e6);
}
BENCHMARK(BM_ApplyPalette)->Unit(benchmark::kMicrosecond);

}  // namespace
