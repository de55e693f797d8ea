// The race-course ground of one creature per frame on a 200-point course,
// beside the linear nearest-segment search over the same course. The creature
// runs along the middle of the course a little each frame (the ground step
// searches from its last segment); microseconds per step.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "src/player/move_work.h"
#include "src/pomu/al_ground.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_race/race_record.h"
#include "tools/fixture/sample_race_course.h"

namespace {

constexpr int kPoints = 200;

struct RaceCourseRunner {
    std::vector<AL_RaceEdgePoint> left = fixture::SampleRaceCurveEdge(true, kPoints);
    std::vector<AL_RaceEdgePoint> right = fixture::SampleRaceCurveEdge(false, kPoints);
    PomuWork work{};
    MoveWork move{};
    Task task{};
    float along = 0.0f;  // cross lines run so far

    RaceCourseRunner() {
        std::memset(static_cast<void*>(&work), 0, sizeof work);
        std::memset(static_cast<void*>(&move), 0, sizeof move);
        std::memset(static_cast<void*>(&task), 0, sizeof task);
        task.objectWork = &work.object;
        task.velocityWork = reinterpret_cast<PlayerVelocityWork*>(&move);
        work.groundMode = kGroundRaceCourse;
        work.flags = kPomuFlagCourseCollide | kPomuFlagCourseSteer;
        work.lane = 0.5f;
        move.groundFriction = 0.6f;
        AL_RaceCourseEdges = {0, left.data(), right.data(), kPoints};
    }
    ~RaceCourseRunner() { AL_RaceCourseEdges = {0, nullptr, nullptr, 0}; }

    // The next point along the middle of the course, a third of a segment on,
    // starting again at the beginning before the last segment.
    void Advance() {
        along += 0.33f;
        if (along >= float(kPoints - 2)) {
            along = 0.0f;
            work.courseProgress = 0.0f;
        }
        const int i = int(along);
        const float f = along - float(i);
        const AL_RaceEdgePoint &l0 = left[size_t(i)], &l1 = left[size_t(i + 1)];
        const AL_RaceEdgePoint &r0 = right[size_t(i)], &r1 = right[size_t(i + 1)];
        work.object.pos = {0.5f * ((1.0f - f) * (l0.x + r0.x) + f * (l1.x + r1.x)),
                           0.5f * ((1.0f - f) * (l0.y + r0.y) + f * (l1.y + r1.y)) - 0.05f,
                           0.5f * ((1.0f - f) * (l0.z + r0.z) + f * (l1.z + r1.z))};
        move.velocity = {0.1f, -0.05f, 0.1f};
    }
};

void BM_RaceCourseGround(benchmark::State& state) {
    RaceCourseRunner runner;
    for (auto _ : state) {
        runner.Advance();
        benchmark::DoNotOptimize(AL_RaceCourseGround(&runner.task));
    }
    state.counters["progress"] = runner.work.courseProgress;
}
BENCHMARK(BM_RaceCourseGround)->Unit(benchmark::kMicrosecond);

// The reference: the nearest start line by a walk over every segment.
void BM_RaceNearestSegment(benchmark::State& state) {
    RaceCourseRunner runner;
    for (auto _ : state) {
        runner.Advance();
        benchmark::DoNotOptimize(AL_RaceNearestSegment(&runner.work.object.pos));
    }
}
BENCHMARK(BM_RaceNearestSegment)->Unit(benchmark::kMicrosecond);

}  // namespace
