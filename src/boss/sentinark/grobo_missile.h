// The guard robots' missiles: a child task of the robot that rides in its
// launch tube until launched, flies a short straight stretch, bends onto a
// cubic curve toward its target and explodes on contact, on the ground or
// beyond the arena; its launch flash and its trail of smoke ribbons.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"

// In the missile task's velocity-work slot (zeroed; freed with the task, and
// its slot cleared).
struct GroboMissileWork {
    VxVector velocity;  // displacement per frame in the straight phases
    int32_t curveAngle;
    VxVector* tubePosition;
    VxAngle3* tubeAngles;
    float speed;
    float t;
    float tStep;
    VxVector target;
    VxVector points[4];  // P0 start, P1, P2, P3 = target
};
KORVALE_ASSERT_LAYOUT32(sizeof(GroboMissileWork) == 12 + 4 + 4 + 4 + 12 + 12 + 48,
                        "GroboMissileWork keeps its 32-bit layout");

// The missile's ObjectWork: action 0 in the tube, 1 flying; the flight phase
// in the next-action byte (0 launch, 1 straight, 2 curve); the arena radius
// in scale.x.
constexpr uint8_t kGroboMissileInTube = 0;
constexpr uint8_t kGroboMissileFlying = 1;
constexpr uint8_t kGroboMissilePhaseLaunch = 0;
constexpr uint8_t kGroboMissilePhaseStraight = 1;
constexpr uint8_t kGroboMissilePhaseCurve = 2;
constexpr float kGroboMissileBeyondArena = 40.0f;
constexpr int32_t kGroboSmokeLife = 20;
extern const CollisionShape kGroboMissileShape;
// The 17 smoke colours (ARGB).
extern const uint32_t kGroboSmokeColours[17];

GroboMissileWork* GroboMissileOf(Task* missile);
// A child of the robot in the tube (null robot or no memory: null).
Task* CreateGroboMissile(Task* robot, VxVector* tubePosition, VxAngle3* tubeAngles, float arenaRadius);
void LaunchGroboMissile(Task* missile, float x, float y, float z, int32_t curveAngle, float speed);
void GroboMissileExec(Task* missile);
void DisplayGroboMissile(Task* missile);
// The missile explodes: effect 0x4019, an explosion of kind 4, exec FreeTask.
void ExplodeGroboMissile(Task* missile);

// A smoke ribbon from `from` to `to` (a level-3 task; null on failure).
Task* CreateGroboMissileSmoke(const VxVector* from, const VxVector* to);
void BossGroboMSmokeCExec(Task* smoke);
// The two colour-table entries a puff of `age` takes at its ends.
int32_t GroboSmokeColourIndex(int32_t age);
Task* CreateGroboMissileFlash(Task* missile, const VxVector* position, const VxVector* direction);
