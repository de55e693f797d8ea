// Stage 43's drill chaser: a giant drill that follows a path cart down its
// path once the cart passes a releasing drill zone ("DRILLCOL", path_carts.h).
//
// The drill is a child of the cart (so it ends with the cart's children) and
// walks the cart's path with the carts' walk (StepCartPath), placed like a
// cart: the midpoint of two samples 30 units apart, its angles easing 0.3 of
// the way to the samples' each frame. After its appearance delay six blades
// stand on a hexagon of inradius 140 round its axis, turning with the stage
// frame counter F x 512; the walker's attacks knock them off one at a time
// (at most one a frame, none while the drill staggers). Each lost blade slows
// the drill and makes it stagger (13 frames; 30 when a player touches it in
// the same frame); a player touching it staggers it too (one contact 13, two
// 30). Its speed law: the slope's pull, a small push and drag, the zones'
// target speeds, held to 2.5 .. 16.0 with fewer than 5 blades lost and to
// 1.0 .. 10.0 with 5 or 6 (at least 2.0 and slowed while staggering). At the
// far end of its path it stops (state 4: speed 0.1, no collision).
//
// Sounds: the drill's two engine effects (stage effects 6 and 7) are timed
// under the owner keys 6 and 7, so one channel each serves every drill.
//
// The cart creates the drill with StartDrillChaser (its own path, state,
// index, fraction and speed, and the zone's delay).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct PathRecord;

namespace stg43 {

constexpr int kDrillBlades = 6;
constexpr float kDrillHexInradius = 140.0f;
constexpr int32_t kDrillSpinStep = 512;  // the spin is F x 512
constexpr float kDrillBladeRing = 90.0f, kDrillBladeDepth = 170.0f;
constexpr int32_t kDrillStaggerLost = 13, kDrillStaggerTouched = 30;
constexpr float kDrillMinSpeed = 2.5f, kDrillMaxSpeed = 16.0f;
constexpr float kDrillMinSpeedLame = 1.0f, kDrillMaxSpeedLame = 10.0f;  // 5 or 6 blades lost
constexpr int32_t kDrillLameBlades = 5;
constexpr uint32_t kDrillEngineOwnerA = 6, kDrillEngineOwnerB = 7;
constexpr int32_t kDrillEngineEffectA = 6, kDrillEngineEffectB = 7, kDrillBladeLostEffect = 8;
// Drill states (ObjectWork byte 0, copied from the cart).
enum : uint8_t { kDrillRunning = 1, kDrillStopped = 4 };
// A blade's collision class, and the ObjectWork flag the collision pass sets
// on it when an attack hits it.
constexpr int32_t kBreakablePartClassOfBlade = 2;
constexpr uint16_t kDrillBladeHitFlag = 0x0004;

// The drill's record (its velocity-work slot): the layout of the carts'
// record, its node part left empty.
struct DrillWork {
    VxObject unused;  // the carts' model node; the drill has none
    float fraction;
    int32_t index;
    float speed;
    int32_t lostBlades;  // blades lost as counted at the last frame
    int32_t stagger;     // frames of stagger left
    float glow;
    uint32_t reserved;
};
KORVALE_ASSERT_LAYOUT32(sizeof(DrillWork) == 80, "DrillWork has the layout of the carts' record");

// Creates the drill as the cart's child: the cart's path (its last word) and
// state, starting from its index, fraction and speed, appearing after
// `delay` frames. Null when the task or its record cannot be had.
Task* StartDrillChaser(Task* cart, int32_t delay);
// Allocates the drill's record (exec, display and destructor set only then),
// stores the start, registers its collision (class 4) and places it.
void CreateDrill(Task* drill, float fraction, float speed, int32_t index);
// The drill's record, or null.
DrillWork* DrillWorkOf(Task* drill);
// The path the drill runs on (its task's last word).
const PathRecord* DrillPathOf(const Task* drill);

// The point of a blade whose node lies at v, for the spin s: v scaled to
// length 140 / cos(phi), phi = ((s - theta) & 0xFFFF) mod 10922 - 5461 with
// theta the direction of (v.x, v.y), so the blades lie on a hexagon of
// inradius 140 turning with s. A node on the axis gives the centre.
VxVector GetDrillBladeOffset(const VxVector& v, int32_t spin);
// The six nodes' positions (the stage's blade node table; without it six
// directions 60 degrees apart).
VxVector DrillBladeNode(int32_t blade);
// The world position of a point given in the drill's frame at spin `spin`:
// translate to its position, rotate Z, X, Y by its angles, then Z by the spin.
VxVector DrillFramePoint(const ObjectWork* drill, int32_t spin, const VxVector& local);

void DrillExec(Task* task);
void DrillDisplay(Task* task);
void DrillDestructor(Task* task);

// The blades: children of the drill (ObjectWork byte 1 = 1 while the drill
// staggers, byte 3 the blade's number; an EnemyWork so that attacks target
// it; one collision shape of class 2).
Task* CreateDrillBlade(Task* drill, const VxVector& position, int32_t number);
void DrillBladeExec(Task* task);

}  // namespace stg43
