// The creature's and the garden objects' ground step: in the gardens the land
// geometry through the MoveWork probes; on a race course a strip between the
// course's two edge lines. The step also sets the garden's water level.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;

// PomuWork::groundMode.
constexpr uint16_t kGroundLand = 0;
constexpr uint16_t kGroundRaceCourse = 2;
// Creature flags the race-course ground reads (PomuWork::flags).
constexpr uint32_t kPomuFlagSegmentChanged = 0x1;  // set by the step: the segment changed this frame
constexpr uint32_t kPomuFlagCourseCollide = 0x40;
constexpr uint32_t kPomuFlagCourseLand = 0x80;
constexpr uint32_t kPomuFlagCourseSteer = 0x8000;
constexpr uint32_t kPomuFlagCourseNearLine = 0x10000;

void AL_GroundStep(Task* task);
void AL_ObjectGroundStep(Task* task);
// 1 on the course, 0 once the creature has run past its last segment (or the
// course has fewer than two points).
int32_t AL_RaceCourseGround(Task* task);
// The segment whose start line's midpoint is nearest; -1 with fewer than two
// points.
int32_t AL_RaceNearestSegment(const VxVector* point);
