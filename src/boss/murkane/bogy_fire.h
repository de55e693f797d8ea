// The ghost boss's fire and small servants: the fire bowls it throws, the
// walls of flame they burst into, the fire columns that run round the arena
// floor, the fire sweep that lights them and throws fireballs, the small
// ghost companion that carries the arena's sand timer ahead of the boss, the
// two eyes of its model, the pulse of its model's glow, and the collision
// task that makes the arena's central column solid.
//
// Every one of them is a task made by the boss or by another of them; all of
// them stop while objects are frozen. Flames are 64 x 64 sprites of the
// "efftex_bossbogy" list: bowl and fireball 0-9, wall 10-25, column 26-40.
#pragma once

#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;
struct VxObject;

// ---- Arena column ----
// The level-2 task "BogyColliExec": two cylinders of class 4 about the arena
// centre (radius 125 at y -20 and radius 130 at y -85, both 40 high).
Task* CreateBogyColli();
void BogyColliExec(Task* task);

// ---- Fire ----
// Fire objects keep their state in their ObjectWork (action = state,
// nextAction = sub-state or the chain left, flags 0x0100 = the next segment
// spawned, scale X = the sprite size) and a 32-bit sprite counter in the
// task's first spare word.
constexpr uint16_t kBogyFireNextSpawned = 0x0100;

// The small move record of a fire object (its velocity work).
struct BogyFireMove {
    VxVector velocity;
    VxVector target;
    float speed;
    float blend;           // bowl: the turn toward the target
    float blendStep;       // bowl: its step; column: the scale step
    float brightness;      // the sprite's colour level
    int32_t texture;       // the sprite's number in "efftex_bossbogy"
    int32_t angle;         // column: its chain angle; sweep: the sweep angle
    int32_t frame;         // frames run
    const VxVector* node;  // the model node point followed (bowl, sweep)
};
KORVALE_ASSERT_LAYOUT32(sizeof(BogyFireMove) == 56, "BogyFireMove fits the velocity work");

// A bowl held at the node point (read through the pointer each frame until
// thrown): level-3 task "BogyFireBowlExec".
Task* CreateBogyFireBowl(Task* boss, const VxVector* nodePoint);
void ThrowBogyFireBowl(Task* bowl);
// Puts the bowl into its fade (state 2).
void EndBogyFireBowl(Task* bowl);
void BogyFireBowlExec(Task* task);

// A wall of `count` segments from the position up: an unlinked child of the
// parent, or the level-3 task "BogyFireWallExec" without one; null for a
// count below 1.
Task* CreateBogyFireWall(Task* parent, const VxVector* position, int32_t count, float scale);
void BogyFireWallExec(Task* task);

// A fire column: level-3 task "BogyFireBreathBExec" standing on the point
// (angle 0) or 0x800 further round the arena centre than the angle says; null
// for an angle of 0x8000 or more.
Task* CreateBogyFireColumn(const VxVector* point, int32_t angle);
void BogyFireBreathBExec(Task* task);

// The fire sweep of the boss's descent (a child of the boss).
Task* CreateBogyFireSweep(Task* boss, const VxVector* nodePoint);
void BogyFireSweepExec(Task* task);

// A fireball from the parent's position to the target (a child of the
// parent).
Task* CreateBogyFireball(Task* parent, const VxVector* target);
void BogyFireballExec(Task* task);

// 1 when player 0 is touched by the fire (never while the boss is in state
// 12), after knocking the player along the track.
int32_t BogyFireTouch(Task* fire, float radius);
int32_t BogyFireTouchCylinder(Task* fire, float radius, float height);

// The display of every flame sprite.
void BogyFlameDisplay(Task* task);

// ---- Companion ----
// States of the companion (its ObjectWork action byte).
enum BogyCompanionState : uint8_t {
    kBogyCompanionTrack = 0,  // on the track 0x2400 ahead of the boss
    kBogyCompanionFlee = 1,   // to the boss and back
    kBogyCompanionIntro = 2,  // the intro presentation (start state)
};
constexpr uint16_t kBogyCompanionFleeing = 0x0100;
// The companion's angle ahead of the boss on the track (50.6 degrees).
constexpr int32_t kBogyCompanionLead = 0x2400;

// The companion's own move record (its velocity work).
struct BogyCompanionMove {
    VxVector velocity;
    VxVector target;
    float hover;       // hover height (-35)
    float hopSpeed;    // the ghost's hop
    float hopGravity;  // and its fall
    float ghostVelocityY;
    int32_t sparkleTimer;
    int32_t timer;  // the intro's countdown
    Task* ghost;
};
KORVALE_ASSERT_LAYOUT32(sizeof(BogyCompanionMove) == 52, "BogyCompanionMove fits the velocity work");

// The unlinked child of the boss, with its ghost (the "E GHOST" enemy's load
// function run as a child task, scale X 6.0).
Task* CreateBogyCompanion(Task* boss);
void BogyCompanionExec(Task* task);
// (Re)makes the companion's ghost; a companion not in its intro state goes
// back to state 0 at hover -35.
Task* MakeBogyCompanionGhost(Task* companion);
// The companion's ghost (null when gone).
Task* BogyCompanionGhost(Task* companion);
// Carries the sand timer with the ghost: 1, or 0 after releasing it toward
// the arena centre when the ghost is gone or its body shape disabled.
int32_t BogyCarrySandTimer(Task* sandTimer, Task* companion);
// The boss's companion check: 255 without a ghost, 1 when the companion calls
// the boss (and starts fleeing), else 0.
int32_t BogyCompanionReport(Task* companion);
// The angle threshold of the report for the boss's health (1 to 4).
int32_t BogyCompanionThreshold(int32_t health);
// 1 when the companion is back in state 0; 1 while it flees.
int32_t IsBogyCompanionReady(Task* companion);
int32_t IsBogyCompanionFleeing(Task* companion);

// ---- Eyes ----
enum BogyEyeMode : uint8_t {
    kBogyEyeIdle = 0,
    kBogyEyeLook = 1,
    kBogyEyeCentred = 2,
    kBogyEyeRoll = 3,
    kBogyEyeChanging = 5,
};

// What the boss hands an eye: its index, the model node whose angles it
// writes and the node point it looks from (kept up by the boss's draw).
struct BogyEyeDescriptor {
    int32_t index;  // 0 or 1
    VxObject* node;
    const VxVector* nodePoint;
};

// The eye's work (its user work slot holds a pointer to it).
struct BogyEyeWork {
    int32_t index;
    int32_t direction;  // tilt direction
    int32_t idlePhase;
    int32_t tilt;
    int32_t targetTilt;
    int32_t targetDirection;
    uint8_t mode;
    uint8_t pendingMode;
    uint8_t spare[2];
    VxObject* node;
    const uint8_t* bossState;
    const uint8_t* bossSubState;
    const int32_t* bossYaw;
    const VxVector* nodePoint;
    int32_t keptAngles[3];
};
KORVALE_ASSERT_LAYOUT32(sizeof(BogyEyeWork) == 60, "BogyEyeWork keeps its 32-bit layout");

Task* CreateBogyEye(Task* boss, const BogyEyeDescriptor* descriptor);
void BogyEyeExec(Task* task);
// Ignores the current mode and modes above 3; else passes through mode 5.
void SetBogyEyeMode(Task* eye, int32_t mode);
// Mode 2 unless changing or centred already.
void CloseBogyEye(Task* eye);
BogyEyeWork* BogyEyeWorkOf(Task* eye);

// ---- Glow pulse ----
struct BogyGlowDescriptor {
    uint8_t minimum;
    uint8_t maximum;
    uint8_t rest;
    uint8_t spare;
    int32_t period;  // frames
    uint8_t* byte;   // the model's material byte it writes
};

// The singleton pulse (null descriptor: the boss's default); null while one
// exists.
Task* CreateBogyGlow(Task* boss, const BogyGlowDescriptor* descriptor);
void BogyGlowExec(Task* task);
// The live pulse or null.
Task* BogyGlowTask();
