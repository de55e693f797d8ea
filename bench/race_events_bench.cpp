// The course events of eight running racers: one ALR_CourseEvents per racer,
// in nanoseconds per racer, for 0, 4 and 10 hits on each racer's body (other
// racers' bodies, the edge cube, the turn cube and a field: hits that change
// no behaviour, so every frame does the same work), beside the goal-only
// dispatch the race first had (its four goal and edge cube queries) over the
// same racers.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_race/race_events.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_pomu.h"

namespace {

// A partner the racers touch: one shape of a kind.
struct EventsBenchThing {
    CollisionShape shape{};
    CollisionRecord record{};
    ObjectWork object{};
    Task task{};
};

struct EventsBenchRacer {
    PomuWork work;
    PomuData data;
    MoveWork move;
    Task task;
    CollisionShape shapes[2];
    CollisionRecord record;
};

// The partners' kinds, in the order the hits are given.
constexpr int32_t kEventsBenchKinds[10] = {129, 191, 129, 185, 129, 129, kRaceEvHitField, 129, 191, 129};

struct EventsBenchScene {
    std::unique_ptr<EventsBenchThing[]> things = std::make_unique<EventsBenchThing[]>(10);
    std::unique_ptr<EventsBenchRacer[]> racers = std::make_unique<EventsBenchRacer[]>(kRaceSlots);

    explicit EventsBenchScene(int hits) {
        AL_CurrentArea = AL_NextArea = kAreaRace;
        RaceMode = kRaceModeBeginner;
        RaceGroup = 2;  // course kind 2
        RaceCourseIndex = 0;
        for (int i = 0; i < 10; ++i) {
            EventsBenchThing& t = things[size_t(i)];
            t.shape.kind = uint8_t(kEventsBenchKinds[i]);
            t.record.shapes = &t.shape;
            t.record.shapeCount = 1;
            t.object.collision = &t.record;
            t.task.objectWork = &t.object;
        }
        for (int s = 0; s < kRaceSlots; ++s) {
            EventsBenchRacer& r = racers[size_t(s)];
            std::memset(static_cast<void*>(&r), 0, sizeof r);
            r.task.objectWork = &r.work.object;
            r.task.velocityWork = reinterpret_cast<PlayerVelocityWork*>(&r.move);
            r.work.data = &r.data;
            r.work.flags = kPomuFlagBehaviorOn;
            r.move.flags = kMoveOnGround;
            r.record.shapes = r.shapes;
            r.record.shapeCount = 2;
            for (CollisionHit& h : r.record.hits) h = {0xFF, 0xFF, 0, nullptr};
            for (int i = 0; i < hits; ++i) r.record.hits[i] = {1, 0, 0, &things[size_t(i)].task};
            r.record.hitCount = int16_t(hits);
            r.work.object.collision = &r.record;
            RacerTable[s] = RacerEntry{8, 0, 8, 0, &r.task};
            AL_SetBehavior(&r.task, ALR_BhvRun, -1);
        }
    }
    ~EventsBenchScene() {
        std::memset(RacerTable, 0, sizeof RacerTable);
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
};

template <void (*Dispatch)(Task*)>
void EventsBenchRun(benchmark::State& state) {
    EventsBenchScene scene(int(state.range(0)));
    for (auto _ : state) {
        for (int s = 0; s < kRaceSlots; ++s) Dispatch(&scene.racers[size_t(s)].task);
        benchmark::DoNotOptimize(scene.racers[0].work.flags);
    }
    // Time per racer.
    state.counters["per_racer"] =
        benchmark::Counter(kRaceSlots, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CourseEvents(benchmark::State& state) { EventsBenchRun<ALR_CourseEvents>(state); }
BENCHMARK(BM_CourseEvents)->Arg(0)->Arg(4)->Arg(10);

void BM_CourseEventsGoalOnly(benchmark::State& state) { EventsBenchRun<ALR_CourseEventsGoalOnly>(state); }
BENCHMARK(BM_CourseEventsGoalOnly)->Arg(0)->Arg(4)->Arg(10);

}  // namespace
