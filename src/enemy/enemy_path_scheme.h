// The path scheme of the path flyers (E PATHGLOOM and E PATHGHOST): they wait
// unseen at their placement until player 0 or 1 comes near the trigger point,
// then ride one of twelve built-in paths (placed at home, turned by the path's
// yaw, optionally mirrored in x), bobbing and tilting with the path, and at
// its end fly straight on with their last velocity or float in place. Once
// triggered the placement is used up: it never brings the enemy back.
//
// Placement (both): x angle bits 4-11 the path flags (ObjectWork byte 3,
// `character`: bit 0 stop and float at the end, slowing over the last 50
// units; bit 4 mirror the path's x), bits 12-15 the path (12 to 15 give 0);
// y angle the facing, its high byte (AND 0xFF00) the path's yaw about home;
// scale x, y, z the trigger point's offset from home; the fractions of the
// scales: x the trigger range (|f| x 400 + 10), y the path point the ride
// starts at (|f| x 100, rounded), z the path speed (|f| x 10). E PATHGLOOM
// also reads x angle bits 0-3 (its laser speed) and the z angle (its firing
// window: the high byte the start point, the low byte the end point); those
// are the enemy's own.
//
// EnemyWork use: `home` the placement position (the path's origin),
// `homeOffset` the placement scale (trigger point = home + homeOffset),
// `counter` the path number, `work1` the yaw offset, `float0` the distance
// along the path, `float1` the trigger range, `float2` the path speed,
// `work3` the bob angle (+0x400 a frame), `velocity` the last frame's move
// (from `previousPosition`: the owner calls `EnemySavePosition` each frame),
// `turnStep` 1024. ObjectWork: `character` the path flags, the X and Z angles
// the tilt, the Y angle the facing. The task's user-work slot holds the
// `PathSchemeWork` record (freed with the task's works).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct EnemyWork;
struct PathRecord;

// ObjectWork actions shared by the path flyers.
constexpr uint8_t kPathSchemeLoad = 0;
constexpr uint8_t kPathSchemeWaiting = 1;
constexpr uint8_t kPathSchemeOnPath = 2;
constexpr uint8_t kPathSchemeStraight = 3;
constexpr uint8_t kPathSchemeFloat = 4;
constexpr uint8_t kPathSchemeHit = 5;
constexpr uint8_t kPathSchemeGone = 6;

// Path-flag bits (ObjectWork `character`).
constexpr uint8_t kPathSchemeStopAtEnd = 0x01;
constexpr uint8_t kPathSchemeMirror = 0x10;

constexpr int32_t kPathSchemePathCount = 12;
// The path that flies without tilt.
constexpr int32_t kPathSchemeUntiltedPath = 4;

// The two sets of paths: E PATHGLOOM's and E PATHGHOST's.
enum PathSchemeSet : int32_t { kPathSetGloom = 0, kPathSetGhost = 1 };

// The built-in path n of a set (format-1 `PathRecord`s in their own
// coordinates, the first point at the origin). n outside 0 to 11 gives path
// 0, an unknown set the gloom set.
const PathRecord* PathSchemeBuiltInPath(int32_t set, int32_t n);
// The path a placement of path number n rides: the override when a test set
// one, else the built-in path.
const PathRecord* PathSchemePath(int32_t set, int32_t n);
// Test hook: non-null entries replace the built-in paths.
extern const PathRecord* PathSchemeOverrides[2][kPathSchemePathCount];

// The record in the task's user-work slot.
struct PathSchemeWork {
    const PathRecord* path;
};
PathSchemeWork* PathSchemeWorkOf(Task* task);

// Reads the common placement into the records (see above) and allocates the
// zeroed user-work record holding the chosen path: path flags, path number
// and path, yaw offset, homeOffset = scale, trigger range, start distance,
// path speed, turn step 1024, home = position, X and Z angles cleared. The
// enemy's own fields (laser speed, window, the ghost's scale reset) are left
// to it. 0 when the record cannot be allocated (nothing else is changed then).
int32_t ReadPathSchemePlacement(Task* task, ObjectWork* object, EnemyWork* enemy, int32_t set);

// The distance along the path to point n (GetPathLengthTo), or 0 when the
// point does not exist.
float PathSchemeLengthTo(const PathRecord* path, int32_t n);

// How a riding enemy turns: E PATHGLOOM faces the nearest player (its
// velocity without one), E PATHGHOST heads along its velocity.
enum PathSchemeFacing : int32_t { kPathFaceNearestPlayer = 0, kPathFaceVelocity = 1 };

// The wait (action 1): when player 0 or 1 (with records) is nearer the trigger
// point than the trigger range: action 2, the placement slot's flags 0x8000
// and 0x0001 cleared, and one path step at once. 1 when triggered.
int32_t PathSchemeWait(Task* task, PathSchemeFacing facing);

// One path step (actions 2 and 3), nothing while paused: on the path the
// distance advances by the path speed (with flag bit 0, over the last 50
// units (length - distance) x speed x 0.2, at least 0.3), the position is the
// path point (mirrored, turned, moved to home) plus the bob, the velocity its
// change, the tilt the path's and the facing as asked; past the path's end
// action 3 (bit 0 clear) or 4; in action 3 the position moves on by the
// velocity.
void PathSchemeStep(Task* task, PathSchemeFacing facing);

// The float at the path's end (action 4): Y += cos(bob) x 0.2, bob + 0x400;
// the X and Z angles return to 0 by 0x100 a frame; the Y angle faces the
// nearest player through the tilt (kept without one). Nothing while paused.
void PathGloomDrift(Task* task);

// The facing (Y angle) that looks along the vector in the enemy's tilted
// frame (the vector turned back by the Z, then the X angle); a vector with no
// horizontal part in that frame keeps the facing.
int32_t PathSchemeFacingAlong(const ObjectWork* object, const VxVector& vector);
