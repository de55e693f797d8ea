// The karate message bar's build of a message, beside a text surface of the
// same text made directly (timed in the same run):
//   BM_KarateMessageBarBuild   message 21 of the bar (six strings of about
//                              forty characters, joined while the line
//                              measures at most 1,024 pixels): the bar's
//                              "take the next message" step, which measures
//                              the growing line once per string, makes the
//                              text surface and places it. bar_us is one
//                              build; surface_us one CreateTextSurface (and
//                              its free) of the line the bar built.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/side_timer.h"
#include "port/shell_state.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"
#include "src/pomu/al_message.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "src/pomu/stg_karate/karate_menu.h"
#include "tools/fixture/sample_garden_text.h"

namespace {

void BM_KarateMessageBarBuild(benchmark::State& state) {
    InstallAllocatorTable();
    const int8_t savedLanguage = TextLanguage;
    TextLanguage = 1;
    std::vector<std::string> texts(33, "A line of the karate help.");
    for (int i = 24; i <= 29; ++i)
        texts[size_t(i)] = "The fighter rests while you cheer it on, string " + std::to_string(i) + ". ";
    const std::vector<uint8_t> image = fixture::GardenMessageImage(texts);
    AL_SetMessageTable(image.data(), image.size());
    KarateMainWork work{};
    Task* flow = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "KarateMainExec");
    KarateMainWork* savedMain = KarateMain;
    Task* savedTask = KarateMainTask;
    KarateMain = &work;
    KarateMainTask = flow;
    Task* bar = CreateKarateMessageBar(flow);
    KarateSetMessage(21);
    // The line the bar joins: the strings while it measures 1,024 or less.
    std::string line;
    for (int i = 24; i <= 29; ++i) {
        uint16_t w = 0, h = 0;
        const std::string next = line + texts[size_t(i)];
        MeasureText(next.c_str(), nullptr, TextLanguage, &w, &h);
        if (w > kKarateMessageMaxWidth) break;
        line = next;
    }
    SideTimer build, reference;
    for (auto _ : state) {
        KarateMessageBarWork* b = KarateMessageBar();
        b->state = kKarateBarTake;
        b->restart = 1;
        const auto t0 = SideTimer::Clock::now();
        KarateMessageBarExec(bar);
        build.Add(t0, SideTimer::Clock::now());
        benchmark::DoNotOptimize(b->pieces[0].text);
        const auto r0 = SideTimer::Clock::now();
        TextSurface* surface = CreateTextSurface(line.c_str(), TextLanguage, -1, -1);
        uint16_t w = 0, h = 0;
        MeasureText(line.c_str(), surface, TextLanguage, &w, &h);
        benchmark::DoNotOptimize(surface);
        FreeTextSurface(surface);
        reference.Add(r0, SideTimer::Clock::now());
    }
    SetSideCounters(state, "bar_us", "surface_us", "bar_per_surface", build, reference,
                    static_cast<double>(state.iterations()), 1e6);
    FreeAllTasks();
    SweepDeferredFree(1);
    KarateMain = savedMain;
    KarateMainTask = savedTask;
    AL_SetMessageTable(nullptr, 0);
    TextLanguage = savedLanguage;
}
BENCHMARK(BM_KarateMessageBarBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
