// The course ground of the current race: each course kind's two edge lines
// come from the stage data (names of ours) and are handed to the creatures'
// race-course ground when the race loads.
#pragma once
#include <cstdint>

struct AL_RaceEdgePoint;

// The most points an edge line may hold.
constexpr int32_t kRaceEdgeCapacity = 512;
// The validated edge lines of a course kind: both lists and their count, or
// false (and nulls) when the data lack them, the count is below 2 or above
// the capacity, or a list is shorter than the count says.
struct RaceCourseEdgeData {
    const AL_RaceEdgePoint* left;
    const AL_RaceEdgePoint* right;
    int32_t count;
};
bool ALR_CourseEdgesOf(int32_t kind, RaceCourseEdgeData* out);
// Makes the kind's edges the course ground (a kind outside 0-9, or -1, or
// edges that fail the checks: no course ground). Says a missing or refused
// list once per kind in the debug output.
void ALR_SetCourseGround(int32_t kind);
// Hands the lists to the creatures' race-course ground (null lists and a
// count of 0: none).
void ALR_InstallCourseEdges(int32_t kind, const RaceCourseEdgeData& edges);
