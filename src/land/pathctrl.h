// Stage paths: polylines of points with the length of each segment, used for
// rails, grind lines, hanging routes, current channels and guided runs. The
// helpers evaluate a path at a distance and find the nearest point. The path
// tasks' routines that watch players 0 and 1 and put them on a path when they
// come close are the player's (src/player/player_path.h); the land reaches
// them through its hook table (src/land/land_hooks.h).
//
// Point formats: 0 positions only (the length helpers do nothing for it),
// 1 `PathPoint` (tilt angles, length to the next point, position), 2 up vector,
// length to the next point, position. Bit 15 of the kind marks a closed path
// (the last point joins the first).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

constexpr uint16_t kPathClosedBit = 0x8000;

// As the data module holds it (16 bytes; stage routes are read in place).
struct PathRecord {
    int16_t kind;  // bits 0-14 point format, bit 15 closed
    int16_t count;
    float totalLength;
    Ref32<const void> points;
    Ref32<void(Task*)> control;  // the path task's exec, or null
};
static_assert(sizeof(PathRecord) == 16, "PathRecord is 16 bytes");

// Format 1.
struct PathPoint {
    int16_t angleX;
    int16_t angleY;
    float length;
    VxVector position;
};
static_assert(sizeof(PathPoint) == 20, "PathPoint is 20 bytes");

// Format 2.
struct PathPointUp {
    VxVector up;
    float length;
    VxVector position;
};
static_assert(sizeof(PathPointUp) == 28, "PathPointUp is 28 bytes");

struct PathState {
    int32_t startAngleX, startAngleY;
    int32_t angleX, angleY;
    float distance;  // input; wrapped into [0, total) for closed paths
    VxVector position;
    VxVector startUp;
    VxVector up;
    VxVector direction;
};
static_assert(sizeof(PathState) == 68, "PathState is 17 words");

struct PathWork {
    uint8_t state;       // 0 before the first run
    uint8_t playerMask;  // bit n: player n handled by this path
    int16_t displayCounter;
    int16_t timers[2];  // frames since the player left this path
    VxVector boxMax;
    VxVector boxMin;
    VxVector direction;  // rails: their up direction
    const PathRecord* path;
};
KORVALE_ASSERT_LAYOUT32(sizeof(PathWork) == 48, "PathWork is 48 bytes");

inline PathWork* PathWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<PathWork*>(task->userWork) : nullptr;
}

// The manager task of the running stage's paths (null when none).
extern Task* ManagePathTask;
// Debug switch: the glide-path tasks of bosses draw their path as a ribbon.
extern uint8_t PathRibbonDisplay;
// The stage's hanging switch: while it is 0 the characters ignore a request to
// hang from a path. The stage's paths set it: a new path manager starts with
// it at 0, a stage whose paths hold a hanging route (an inverted rail) turns
// it on, and the manager's end turns it off again. Stage code may also write
// it.
extern uint8_t StageHangingEnabled;

int32_t StartManagePath(const PathRecord* const* paths);
Task* CreatePathTask(TaskCallback control);

int32_t PathFormat(const PathRecord* path);
bool PathIsClosed(const PathRecord* path);
// A path with points to walk (not null, points present, at least one).
bool PathUsable(const PathRecord* path);
// The points of a format-1 path.
const PathPoint* PathPointsFormat1(const PathRecord* path);
// The up vector of a point's tilt angles.
VxVector PathUpFromAngles(int32_t angleX, int32_t angleY);
// Scales v to length 1; a zero vector is left as it is.
void PathSafeNormalize(VxVector* v);
void GetPathPoint(const PathRecord* path, int32_t index, VxVector* out);
// Copies the point at index and the next one into out (two points of the
// path's format); format 1 gets the averaged angles.
void GetPathSegment(const PathRecord* path, int32_t index, void* out);
int32_t CalcPathPosition(const PathRecord* path, PathState* state);
int32_t FindPathSegment(const PathRecord* path, float distance, int32_t* outIndex);
int32_t GetPathLengthTo(const PathRecord* path, int32_t n, float* outLength);
float FindNearestPointOnPath(const PathRecord* path, const VxVector* point, VxVector* outNearest, float* outDistance);
void CalcPathBounds(PathWork* work);

// Players whose action machine is held by a two-player special (bit n).
extern uint8_t& FrozenPlayersMask;  // the world's one freeze byte (src/kernel/world_freeze.h)
