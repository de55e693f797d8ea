// The race-course ground over edge lists from outside: the segment search, the
// edges, the two ground triangles, the progress and the lane target of a
// creature on the course, and the nearest segment of its position.
// Framing (tools/fixture/sample_race_course.h): u8 creature flags, f32
// progress, lane, x, y, z, then left and right points per cross line.
#include <cstring>
#include <vector>

#include "src/player/move_work.h"
#include "src/pomu/al_ground.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_race/race_record.h"
#include "tools/fixture/sample_race_course.h"

namespace {

float FloatAt(const uint8_t* p) {
    uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

AL_RaceEdgePoint PointAt(const uint8_t* p) {
    AL_RaceEdgePoint e{};
    std::memcpy(&e.word, p, 4);
    e.x = FloatAt(p + 4);
    e.y = FloatAt(p + 8);
    e.z = FloatAt(p + 12);
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < fixture::kRaceFuzzHeaderSize) return 0;
    const size_t points = (size - fixture::kRaceFuzzHeaderSize) / 32;
    // Lists of exactly the points given, so that a read past either end is seen.
    std::vector<AL_RaceEdgePoint> left(points), right(points);
    for (size_t i = 0; i < points; ++i) {
        const uint8_t* at = data + fixture::kRaceFuzzHeaderSize + 32 * i;
        left[i] = PointAt(at);
        right[i] = PointAt(at + 16);
    }
    AL_RaceCourseEdges = {0, left.data(), right.data(), int32_t(points)};

    static PomuWork work;
    static MoveWork move;
    static Task task;
    std::memset(static_cast<void*>(&work), 0, sizeof work);
    std::memset(static_cast<void*>(&move), 0, sizeof move);
    std::memset(static_cast<void*>(&task), 0, sizeof task);
    task.objectWork = &work.object;
    task.velocityWork = reinterpret_cast<PlayerVelocityWork*>(&move);
    move.groundFriction = 0.6f;
    move.velocity = {0.1f, -0.5f, 0.2f};
    const uint8_t flags = data[0];
    if ((flags & fixture::kRaceFuzzCollide) != 0) work.flags |= kPomuFlagCourseCollide;
    if ((flags & fixture::kRaceFuzzSteer) != 0) work.flags |= kPomuFlagCourseSteer;
    if ((flags & fixture::kRaceFuzzNearLine) != 0) work.flags |= kPomuFlagCourseNearLine;
    work.groundMode = kGroundRaceCourse;
    work.courseProgress = FloatAt(data + 1);
    work.lane = FloatAt(data + 5);
    work.object.pos = {FloatAt(data + 9), FloatAt(data + 13), FloatAt(data + 17)};
    for (int frame = 0; frame < 3; ++frame) {
        if (AL_RaceCourseGround(&task) == 0) break;
    }
    AL_RaceNearestSegment(&work.object.pos);
    AL_RaceCourseEdges = {0, nullptr, nullptr, 0};
    return 0;
}
