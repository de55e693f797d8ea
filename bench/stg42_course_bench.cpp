// Stage 42's course:
//   BM_CourseWrap          the course wrap over 1,535 placement slots (every
//                          slot the placement table has), player 0 moving
//                          +6 a step, half the placements far outside the
//                          window (microseconds a step)
//   BM_PlainSlotPass       the reference: a plain pass reading each slot's x
//                          in the same run
//   BM_Stage42FramesBesideStage19
//                          whole play frames drawn off-screen at 640 x 480
//                          of stage 42 (the hero idle on the course) and of
//                          stage 19 from its demo, frames/s and draw calls
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/stage_demo_run.h"
#include "src/object/set.h"
#include "src/stg42/stg42.h"

namespace {

struct WrapScene {
    std::vector<SetFileEntry> entries;
    ObjectListRow rows[2]{};
    ObjectList list{};
    ObjectList* savedList = nullptr;
    int16_t savedInUse = 0;
    WrapScene() {
        entries.resize(kSetObjectSlotCount);
        rows[0] = {2, 2, 0x0000, 0.0f, nullptr, "RING"};
        rows[1] = {2, 2, 0x0002, 0.0f, nullptr, "DODAI"};
        list = {2, rows};
        savedList = SetObjectList;
        savedInUse = SetObjectSlotsInUse;
        SetObjectList = &list;
        for (int i = 0; i < kSetObjectSlotCount; ++i) {
            SetFileEntry& e = entries[size_t(i)];
            e = SetFileEntry{};
            e.index = uint16_t(i % 7 == 0 ? 1 : 0);
            // Half far ahead or behind (up to some 1e6 away), half near.
            e.posX = i % 2 == 0 ? float(i) * 3.0f : float((i * 7919) % 2000000) - 1000000.0f;
            SetObjectSlots[i] = SetObjectSlot{0, 0, kSetSlotActive, nullptr, &e, 0.0f};
        }
        SetObjectSlotsInUse = int16_t(kSetObjectSlotCount);
    }
    ~WrapScene() {
        SetObjectList = savedList;
        SetObjectSlotsInUse = savedInUse;
        std::memset(SetObjectSlots, 0, sizeof SetObjectSlots);
    }
};

void BM_CourseWrap(benchmark::State& state) {
    WrapScene scene;
    float p = 300.0f;
    for (auto _ : state) {
        p += 6.0f;
        benchmark::DoNotOptimize(WrapCoursePlacements(p));
    }
    state.counters["slots"] = float(kSetObjectSlotCount);
}
BENCHMARK(BM_CourseWrap)->Unit(benchmark::kMicrosecond);

void BM_PlainSlotPass(benchmark::State& state) {
    WrapScene scene;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < SetObjectSlotsInUse; ++i)
            if ((SetObjectSlots[i].flags & kSetSlotLoaded) == 0) sum += SetObjectSlots[i].entry->posX;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainSlotPass)->Unit(benchmark::kMicrosecond);

constexpr int kCourseFrames = 600;

void BM_Stage42FramesBesideStage19(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::FrameRun own, reference;
    for (auto _ : state) {
        if (!stagebench::StartPlayStage("stg42", 42, 0)) return state.SkipWithError("stage 42 does not load");
        stagebench::TimeStartedFrames(kCourseFrames, &own);
        if (!stagebench::TimeDemoFrames("stg19", 19, 0, kCourseFrames, &reference))
            return state.SkipWithError("stage 19 does not load");
    }
    stagebench::ReportFrameRun(state, "s42", own);
    stagebench::ReportFrameRun(state, "s19", reference);
}
BENCHMARK(BM_Stage42FramesBesideStage19)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
