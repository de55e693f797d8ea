// E PATH, the route-flying attacker: it waits unseen at its placement until a
// player comes near its trigger point, then flies one of twelve built-in
// routes (placed at its home and turned by the route's yaw), banking with the
// route and firing bullets, dropping bombs or burning jets inside its firing
// window, and at the route's end flies on straight or hovers facing the
// nearest player. Once triggered its placement is used up: it never returns.
//
// Variants (x angle bits 0-3; others give 0): 0 small robot (bullets), 1 small
// bomber, 2 large craft (bullets and jets), 3 large craft flying backward.
//
// Placement: x angle bits 4-11 the spare byte (bit 0 hover at the end and
// slow down before it, bit 2 bullets without ground checks, bit 4 the route
// mirrored), bits 12-15 the route (12 to 15 give 0); y angle high byte the
// route's yaw; z angle high byte the route point where firing starts, low
// byte where it ends; scale x, y, z the trigger point's offset from the
// placement; the fractions of the scales: x the trigger radius
// (|f| x 400 + 10), y the route point the flight starts at (|f| x 100), z the
// frames added to every pause between shots (|f| x 100).
//
// ObjectWork use: `character` the variant, `nextAction` the spare byte,
// `spare` the timer word (frames flown; its bit 4 blinks the lights).
// EnemyWork use: `counter` the route, `work1` the route's yaw, `float0` the
// distance flown, `float1` the trigger radius, `acceleration` x and y the
// firing window's distances, `velocity` the last step, `timer` the frames to
// the next shot, `work3` the hover phase, `work5` the extra pause. The task's
// user-work slot holds the route record (`EPathRouteWork`).
//
// Debug output for the demo test (one line per event):
//   "E PATH: triggered" when a player reaches the trigger point.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/enemy/enemy.h"
#include "src/kernel/task.h"

struct PathRecord;
struct VxChunkModel;
struct VxObject;
struct VxTexlist;

// ObjectWork actions.
constexpr uint8_t kEPathLoad = 0;
constexpr uint8_t kEPathWaiting = 1;
constexpr uint8_t kEPathRoute = 2;
constexpr uint8_t kEPathStraight = 3;
constexpr uint8_t kEPathHover = 4;
constexpr uint8_t kEPathDestroyed = 5;
constexpr uint8_t kEPathGone = 6;

// Spare-byte bits.
constexpr uint8_t kEPathHoverAtEnd = 0x01;
constexpr uint8_t kEPathNoGroundCheck = 0x04;
constexpr uint8_t kEPathMirrored = 0x10;

// The load function of the row "E PATH".
void EPath(Task* task);
void EPathExec(Task* task);
void DisplayEPath(Task* task);
// One step along the route (or straight on) of a flying E PATH: the speed,
// the route point, the banking and the facing; the end of the route moves it
// on to flying straight or hovering. Nothing while frozen.
void EPathFlightStep(Task* task);

// ---- Routes ----

constexpr int32_t kEPathRouteCount = 12;
// The route that flies without banking.
constexpr int32_t kEPathUnbankedRoute = 4;
// The twelve routes, in their own coordinates (the first point at the
// origin, flying off along +x): format-1 paths. The entries may be pointed
// elsewhere (tests fly their own routes); null entries fall back to the
// built-in route.
extern const PathRecord* EPathRoutes[kEPathRouteCount];
// The built-in route n (0 to 11; others give route 0).
const PathRecord* EPathBuiltInRoute(int32_t n);

// The record in the task's user-work slot.
struct EPathRouteWork {
    const PathRecord* route;
};
EPathRouteWork* EPathRouteOf(const Task* task);

// ---- Built-in bodies ----

enum EPathBody : int32_t { kEPathSmallRobot = 0, kEPathSmallBomber = 1, kEPathLargeCraft = 2 };
// The body of a variant: 0 the small robot, 1 the small bomber, 2 and 3 the
// large craft.
int32_t EPathBodyOfVariant(int32_t variant);
VxObject* EPathModelTree(int32_t body);
// The null-terminated debris piece list of a body (one chunk model per node).
VxChunkModel* const* EPathDebrisPieces(int32_t body);
// The main block's colour of each body, as drawn (pictures test them).
extern const uint8_t kEPathBodyColours[3][3];
const EnemyMotionEntry* EPathMotionTable();

extern EnemyTexHolder EPathDoskTexHolder;   // "E_PATHDOSKTEX"
extern EnemyTexHolder EPathVirlaTexHolder;  // "E_PATHVIRLATEX"

// ---- Outside calls ----

// The projectiles, effects and score E PATH reaches, gathered so that tests
// can record them in their order.
struct EPathOutsideCalls {
    void (*fireBullet)(Task* parent, const VxVector* velocity, uint8_t landCheck, const VxVector* position);
    Task* (*createBomb)(Task* parent, const VxVector* position, int32_t kind, int32_t variant);
    Task* (*createLight)(Task* parent, const VxVector* position, int32_t type);
    Task* (*createJet)(Task* parent, const VxVector* position, int32_t type, const VxVector* velocity);
    void (*spawnDebris)(const ObjectWork* object, VxChunkModel* const* models, VxTexlist* texlist);
    void (*countDestructed)(int32_t points);
    // 1 when the task's hit came from a spin attack (the score doubles).
    int32_t (*spinAttack)(Task* task);
    void (*debugLine)(const char* text);
};
extern EPathOutsideCalls EPathCalls;
void ResetEPathCalls();
