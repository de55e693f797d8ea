// The guard robots' energy gun: the energy ball that grows at the muzzle with
// its hum and its stream of charge particles, the homing energy shot with its
// beam trail, the explosion with its torus and pillar of light, and the 3D
// cursor, a spinning orb that chases player 0.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"

// In the gun task's user-work slot.
struct GroboEGunWork {
    VxVector* muzzle;
    VxAngle3* angles;
    Task* ball;  // the ball being charged, or null
};
KORVALE_ASSERT_LAYOUT32(sizeof(GroboEGunWork) == 12, "the energy gun record is 3 words");

// In the ball task's user-work slot (its own tagged block).
struct GroboEBallWork {
    uint16_t frameCount;
    uint16_t pad;
    VxVector* muzzle;
    VxAngle3* angles;
    VxVector offset;  // relative to the muzzle in the gun's frame
    Task* hum;
};
KORVALE_ASSERT_LAYOUT32(sizeof(GroboEBallWork) == 4 + 4 + 4 + 12 + 4, "the energy ball record is 7 words");

// In the shot task's user-work slot (its own tagged block). The cursor task
// and serial are those of the 3D cursor that was active when the shot was
// fired: the explosion writes the busy flag only while that cursor lives.
struct GroboEShotWork {
    VxVector* target;
    float blend;
    int32_t* busyFlag;
    VxVector velocity;
    Task* cursor;
    uint32_t cursorSerial;
};
KORVALE_ASSERT_LAYOUT32(sizeof(GroboEShotWork) == 4 + 4 + 4 + 12 + 4 + 4,
                        "the energy shot record is its four fields, the cursor and its serial");

// In the 3D cursor's velocity-work slot (zeroed).
struct Grobo3DCursorWork {
    VxAngle3 spin;
    VxAngle3 jitter;
    int32_t hold;  // 1: stands still and only spins
    uint16_t frameCount;
    uint16_t pad;
    VxVector* target;
    float speed;
    float animationFrame;  // wraps below 3.0
    float frameStep;
    VxVector lastTarget;
    uint32_t serial;  // this cursor's number, unique in the run
};
KORVALE_ASSERT_LAYOUT32(sizeof(Grobo3DCursorWork) == 12 + 12 + 4 + 4 + 4 + 4 + 4 + 4 + 12 + 4,
                        "Grobo3DCursorWork keeps its 32-bit layout");

// The ball's tuning values.
constexpr int32_t kGroboEBallLaunchTimer = 60;
constexpr float kGroboEBallMaxScale = 3.0f;
constexpr float kGroboEBallStartScale = 0.05f;
constexpr float kGroboEBallGrowth = 0.01f;
constexpr float kGroboEBallShrink = 0.1f;
constexpr float kGroboEBallFreeScale = 1.0f;
constexpr uint8_t kGroboEBallCharging = 0;
constexpr uint8_t kGroboEBallWaiting = 1;
constexpr uint8_t kGroboEBallFired = 2;
constexpr float kGroboEShotReach = 10.0f;
// The largest volume offset the hum writes to its channels (a signed byte).
constexpr int32_t kGroboHumVolumeCap = 127;

extern const CollisionShape kGroboEShotShape;
extern const CollisionShape kGroboEBombShape;
extern const CollisionShape kGrobo3DCursorShape;

// The stage's active 3D cursor: set by a robot while its 3D cursor lives
// (CreateGrobo3DCursor sets it), cleared when it is freed (the cursor's
// destructor clears it when it still names that cursor).
extern Task* GroboActive3DCursor;

GroboEGunWork* GroboEGunOf(Task* gun);
GroboEBallWork* GroboEBallOf(Task* ball);
GroboEShotWork* GroboEShotOf(Task* shot);
Grobo3DCursorWork* Grobo3DCursorOf(Task* cursor);

// The gun (a child of the robot) with a first ball already charging; null on failure.
Task* CreateGroboEGun(Task* robot, VxVector* muzzle, VxAngle3* angles);
void ChargeGroboEGun(Task* gun);
// Sets *busyFlag = 1, launches a shot from the ball toward `target`, plays
// effect 13; the ball then shrinks away and the gun forgets it.
void FireGroboEGun(Task* gun, int32_t* busyFlag, VxVector* target);
void GroboEGunExec(Task* gun);

Task* CreateGroboEBall(Task* gun, const VxVector* offset);
void GroboEBallExec(Task* ball);
Task* CreateGroboEBallHum(Task* ball);
void GroboEBallHumExec(Task* hum);
// The hum's pitch and the volume it counts (the written volume is capped at
// kGroboHumVolumeCap).
struct GroboHumState {
    int32_t timer;
    int32_t pitch;
    int32_t volume;
};
GroboHumState* GroboHumOf(Task* hum);
Task* CreateGroboEBallSpark(Task* ball, const VxVector* offset, float pull);

Task* CreateGroboEShot(Task* gun, const VxVector* start, VxVector* target, int32_t* busyFlag);
void GroboEShotExec(Task* shot);
Task* CreateBossGroboEBeam(const VxVector* from, const VxVector* to);
// The explosion keeps the cursor task (and its serial) it was fired for.
Task* CreateBossGroboEBomb(const VxVector* position, int32_t* busyFlag, Task* cursor, uint32_t cursorSerial);
void BossGroboEBombExec(Task* bomb);
Task* CreateBossGroboETorus(const VxVector* position, float scale);
Task* CreateBossGroboEHasira(const VxVector* position, float scale);

Task* CreateGrobo3DCursor(Task* robot, VxVector* target, float speed);
void Grobo3DCursorExec(Task* cursor);
void DisplayGrobo3DCursor(Task* cursor);
void Grobo3DCursorEnd(Task* cursor);
// 1 (and hidden) when the cursor is not holding, else 0.
int32_t HideGrobo3DCursor(Task* cursor);
// Whether `cursor` is the live 3D cursor numbered `serial`.
bool Grobo3DCursorLive(const Task* cursor, uint32_t serial);
