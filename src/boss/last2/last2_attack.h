// The second final boss's attacks, both child tasks of the boss that the boss
// creates, starts, stops and frees:
//
// - beam cannons: one or two beams fired from mount points on the boss's
//   flanks at the active super form, a fixed shot repeated every few seconds
//   or a beam that sweeps after the player;
// - bomb volleys: 9, 40 or 80 glowing bombs that gather in a sphere around the
//   boss and are then launched one or two at a time along curves at the
//   active player, each leaving a fading smoke streak.
//
// A bomb hurts the player only when its attack beats the player's defence
// (its attack 3 beats a dashing super form's 1); a beam hurts whenever it
// touches. A hit pushes the player away and pauses the boss's plan.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/boss/last1/last1_roe.h"  // BombExplode

struct Task;

// ---- Beam cannons

// The boss's request on each attack.
struct BL2CannonRequest {
    uint8_t mode;                // kBL2BeamFixed or kBL2BeamSweeping
    uint8_t count;               // 1 or 2
    const VxVector* leftMount;   // node points recorded while the boss is drawn
    const VxVector* rightMount;  // may be null
    Task* weakPoint;             // may be null
};

enum : uint8_t { kBL2BeamFixed = 0, kBL2BeamSweeping = 1 };

// Beam states (the beam's ObjectWork action).
enum : uint8_t {
    kBL2BeamExtending = 0,
    kBL2BeamHolding = 1,
    kBL2BeamSweep = 2,
    kBL2BeamRetracting = 3,
    kBL2BeamWaiting = 4,
};
// Beam ObjectWork flags.
constexpr uint16_t kBL2BeamStopAsked = 0x100;
constexpr uint16_t kBL2BeamStopped = 0x200;

constexpr float kBL2BeamSegment = 78.5f;
constexpr float kBL2BeamMaximum = 1570.0f;
constexpr float kBL2BeamGrowth = 30.0f;
constexpr float kBL2BeamReach = 12.0f;  // a player this near the beam's line is hit
constexpr float kBL2BeamPushSpeed = 10.0f;
constexpr int32_t kBL2BeamGroupMax = 2;

// A beam's record (its own block in the beam's user slot).
struct BL2Beam {
    int8_t player;    // the active player when created
    int8_t mode;      // kBL2BeamFixed, kBL2BeamSweeping
    int8_t segments;  // 78.5-unit segments drawn (starts at 2)
    int8_t spare0;
    float length;
    float maximum;     // 1,570
    float sweepSpeed;  // to 2.8 by 0.1 a frame; x 0.8 while the plan is paused
    int32_t spare1;
    int32_t scroll;  // texture scroll angle, +0x800 a frame
    int32_t sweepAngle;
    int32_t sweepRate;  // to 0x140 by 0x20 a frame; x 0.8 while the plan is paused
    const VxVector* weakPosition;
    VxVector aim;
    VxVector sweepAim;
    VxVector playerPosition;
    VxVector start;
    VxVector end;
    VxVector nearest;
    const VxVector* mount;
};
KORVALE_ASSERT_LAYOUT32(sizeof(BL2Beam) == 4 + 4 * 4 + 4 * 3 + 4 + 6 * 12 + 4, "BL2Beam is 27 words");

// The group (an empty-exec child of the boss): its ObjectWork nextAction is
// the beam count; the two beams follow. Null without a boss, a request or
// memory.
Task* CreateCannonGroup(Task* boss, const BL2CannonRequest* request);
// Asks every beam of the group to stop (flag 0x100).
void StopCannonGroup(Task* group);
// For each beam: 1 stopped, 0 not, 0xFF missing; the last beam's value (0xFF
// without a group).
int32_t CannonGroupDone(Task* group);
// The group's beams (null when missing).
Task* CannonGroupBeam(Task* group, int32_t index);
BL2Beam* BL2BeamOf(Task* beam);

void BeamExec(Task* beam);
void DisplayBeam(Task* beam);
// The beam's aim from `mount` between the active player `player` (the
// player's position) and the weak point `weak`: the point 400 short of the
// weak point beyond 600, 200 along from 400 to 600, halfway below 400; then
// held to the 30-degree height band. A player on the weak point aims at the
// player.
void AimBeam(const VxVector* player, int32_t activePlayer, const VxVector* weak, const VxVector* mount, VxVector* aim);
// The distance along unit(W - P) from the clamped player point P: d - 400
// beyond 600, 200 from 400 to 600, d / 2 below.
float BL2BeamAimLength(float d);

// ---- Bomb volleys

// Volley states (the volley's ObjectWork action).
enum : uint8_t {
    kBL2VolleySpawn = 0,
    kBL2VolleyWait = 1,
    kBL2VolleyFire = 2,
    kBL2VolleyIdle = 3,
    kBL2VolleySpent = 4,
    kBL2VolleyReload = 8,
};
constexpr uint16_t kBL2VolleyRepeat = 0x100;
// Bomb states (the bomb's ObjectWork action).
enum : uint8_t {
    kBL2BombGathering = 0,
    kBL2BombFloating = 1,
    kBL2BombLaunched = 2,
    kBL2BombFlying = 3,
    kBL2BombExploding = 4,
};

constexpr int32_t kBL2BombKinds = 3;
extern const int16_t kBL2BombCounts[kBL2BombKinds];  // 9, 40, 80
constexpr int32_t kBL2BombTable = 128;
constexpr float kBL2BombHomeRadius = 250.0f;
constexpr float kBL2BombRadius = 10.0f;
constexpr float kBL2BombHitReach = 100.0f;  // horizontal distance within which a bomb collides

// The volley's record (its user slot): the second field is the one
// BombExplode lowers.
struct BL2Volley {
    int16_t total;
    int16_t remaining;
    int16_t launched;
    int16_t spare;
};
KORVALE_ASSERT_LAYOUT32(sizeof(BL2Volley) == 8, "BL2Volley is 8 bytes");

// A bomb's record (its own block in the bomb's user slot).
struct BL2Bomb {
    uint8_t index;  // in the shared table
    uint8_t spare[3];
    int32_t phase;  // random spin/wobble phase
    float t;
    float step;
    float speed;
    float size;
    float pulse;  // the size's step (0 before the first)
    float cameraDistance;
    float playerDistance;  // horizontal, to the active player
    VxVector home;
    VxVector wobble;
    VxVector velocity;
    VxVector target;
    VxVector start;
    VxVector control1;
    VxVector control2;
    VxVector previous;
    VxVector collisionPoint;
};
KORVALE_ASSERT_LAYOUT32(sizeof(BL2Bomb) == 4 * 9 + 9 * 12, "BL2Bomb is 36 words");

// The volley (a level-2 child of the boss) of kind 0, 1 or 2: null without a
// boss or memory.
Task* CreateBombVolley(Task* boss, int32_t kind);
// Fires a volley: state 2 with the timer 30; `repeat` marks the last phase's
// volley (it reloads 120 frames after its last bomb and fires again).
void FireBombVolley(Task* volley, bool repeat);
// 1 when the volley is missing or spent (state 4; it is then told to go);
// else 0.
int32_t BombVolleyDone(Task* volley);
BL2Volley* BL2VolleyOf(Task* volley);
BL2Bomb* BL2BombOf(Task* bomb);
// The shared table of bombs not yet launched.
extern Task* BL2BombSlots[kBL2BombTable];

// A launched bomb's flash: a glow blinking for 30 frames and a growing ring.
Task* CreateBL2LaunchFlash(Task* bomb);

void BombVolleyExec(Task* volley);
void BombExec(Task* bomb);
void DisplayBomb(Task* bomb);

// The sphere layout: rings k = floor(sqrt(n)), places a ring
// m = k + ceil((n - k^2) / k); `BL2BombHome` is bomb b's home point
// (player 1 active: the far side).
struct BL2BombLayout {
    int32_t rings;
    int32_t perRing;
};
BL2BombLayout BL2BombLayoutOf(int32_t count);
VxVector BL2BombHome(int32_t count, int32_t b, int32_t activePlayer);

// The volley's own generator: seed = seed x 1,103,515,245 + 12,345 (0 at
// program start), giving (seed >> 16) & 0x7FFF.
extern uint32_t BL2VolleySeed;
int32_t BL2VolleyRand();

// ---- Smoke streaks (12 frames)

// A level-2 task "BL2IkuraSmokeExec" from `from` to `to` (null on a short
// memory).
Task* CreateBombSmoke(const VxVector* from, const VxVector* to);
void BL2IkuraSmokeExec(Task* streak);
void DisplayBL2IkuraSmoke(Task* streak);
constexpr int32_t kBL2SmokeLife = 12;
// The 16-entry colour list (ARGB).
extern const uint32_t kBL2SmokeColours[16];
