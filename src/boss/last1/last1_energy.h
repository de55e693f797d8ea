// The first final boss's energy balls: a manager (a child of the boss) loads
// balls at the boss's mouth while it charges and releases them together; a
// released ball leaves the mouth toward the front, then circles the arena
// toward the player, fades past the player or near its aim, and throws back a
// player it touches (the rebuff, which pauses the boss).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;

// The three energy kinds.
struct BL1EnergyKind {
    int16_t chargeFrames;  // the manager's timer after each load; the charge motion runs at x 0.0125
    int16_t second;        // the timed modes' value (the boss uses neither)
    float speed;           // the push a frame along the shot while a ball leaves the mouth
    float turn;            // the tangential step at radius 200 and the largest radial move a frame
};
constexpr int kBL1EnergyKinds = 3;
extern const BL1EnergyKind kBL1EnergyKindTable[kBL1EnergyKinds];

// The manager's record (its own block in the manager's user slot). Its
// ObjectWork: action = state (kBL1Energy*), nextAction = balls left, kind =
// next height (0 low, 1 high, 99 drawn at random), flags (0x100: a ball is
// loaded), spare = timer.
struct BL1EnergyManager {
    uint8_t mode;            // 0 timed by a motion, 1 timed, 2 driven by the boss
    uint8_t kind;            // row of kBL1EnergyKindTable
    uint8_t shotLimit;       // 0: none
    int8_t heightChoice;     // -1: random
    float turn;              // refreshed each frame from the kind
    float value8;            // 8.0
    float value17;           // 17.0
    const VxVector* source;  // the boss's mouth
    VxVector aim;            // body point 1 at creation
    void* motionControl;     // null for the boss
};
KORVALE_ASSERT_LAYOUT32(sizeof(BL1EnergyManager) == 4 + 4 + 4 + 4 + 4 + 12 + 4, "BL1EnergyManager is nine words");

// The creation parameters.
struct BL1EnergyParams {
    uint8_t shotLimit;
    int8_t heightChoice;
    uint8_t kind;
    const VxVector* source;
    const VxVector* aim;
    float turn;
    float timerSource;  // 0: none
    float value8;
    float value17;
};

// A ball's record (its own block in the ball's user slot). Its ObjectWork:
// action = state (kBL1Ball*), pos, flags (0x200: no longer follows the
// player's distance from the centre), scale.x = size, scale.y = texture
// frame. Its MoveWork holds the velocity (y: the height speed), the
// acceleration, the yaw toward the camera (targetYaw) and the spin angles.
struct BL1EnergyBall {
    uint8_t kind;
    uint8_t spare;
    uint16_t age;            // frames
    int32_t angularStep;     // angle units a frame, set when the orbit begins
    const VxVector* source;  // the boss's mouth
    float heightOffset;      // 10.0
    VxVector aim;            // x, z from the manager's aim; y the cruise height
    float orbitFactor;
    float fade;  // 1.0 alive; 0.0 when the fade begins, then -0.1 a frame
};
KORVALE_ASSERT_LAYOUT32(sizeof(BL1EnergyBall) == 4 + 4 + 4 + 4 + 12 + 4 + 4, "BL1EnergyBall is nine words");

// Manager states.
enum : uint8_t { kBL1EnergySpawn = 2, kBL1EnergyWait = 3, kBL1EnergyEnd = 4 };
// Ball states.
enum : uint8_t {
    kBL1BallHeld = 0,
    kBL1BallReleased = 1,
    kBL1BallLeaving = 2,
    kBL1BallOrbiting = 3,
    kBL1BallFading = 4
};
constexpr uint16_t kBL1EnergyLoaded = 0x100;
constexpr uint16_t kBL1BallOwnCourse = 0x200;
constexpr float kBL1BallLowHeight = -5.0f;
constexpr float kBL1BallHighHeight = 47.0f;
constexpr float kBL1BallReachHigh = 39.0f;
constexpr float kBL1BallReachLow = 35.1f;
constexpr float kBL1BallOrbitStart = 55.0f;
constexpr int32_t kBL1BallEffect = 7;

// The manager (a child of the boss): null without a boss or memory.
// chargeFrames (may be null) takes the kind's charge frames.
Task* CreateBL1EnergyManager(Task* boss, const BL1EnergyParams* params, int32_t* chargeFrames);
void BL1EnergyManagerExec(Task* manager);
// The boss's manager for an energy volley of `kind`: 8 shots, heights drawn at
// random, from body point 6 (the mouth) aimed at body point 1, turn 2.0 and
// no timer (the values the boss's energy state gives).
Task* CreateBL1BossEnergyManager(Task* boss, int32_t kind, int32_t* chargeFrames);
// Loads one ball at the mouth.
void BL1EnergyLoad(Task* manager);
// Releases every held ball.
void BL1EnergyFire(Task* manager);
// -1 without a manager, 0xff without a shot limit, else the balls left.
int32_t BL1EnergyShotsLeft(Task* manager);
// The manager's live balls (0 without a manager).
int32_t BL1EnergyLiveBalls(Task* manager);

// A ball of the manager at a height (0 low, 1 high): null on a short memory.
Task* CreateBL1EnergyBall(Task* manager, int32_t height);
void BL1EnergyBallExec(Task* ball);
void DisplayBL1EnergyBall(Task* ball);
// The angular step of a ball at p starting its orbit with the turn value.
int32_t BL1OrbitStep(const VxVector* p, float turn, bool latchedRight);

// The records of a manager and a ball (null when missing).
BL1EnergyManager* BL1EnergyManagerOf(Task* manager);
BL1EnergyBall* BL1EnergyBallOf(Task* ball);
