// Stage 11's rocket launchers and blast shutters (also placed in stage 58).
//
// The blast shutters ("LSHELTV" moves its door up and down, "LSHELTH"
// sideways) slam shut when a player comes near, or when any other blast
// shutter triggers (`BlastShuttersTriggered`), and only a rocket breaks them.
// Each registers a signal receiver (src/object/o_container.h) on the channel
// of its X angle's low byte; while it is not closed the receiver's channel
// carries bit 31 (registered, not yet accepting). The first up-and-down
// shutter to trigger plays a 161-frame camera shot of fixed points.
//
// The rocket launchers ("RMISSILE", "MISSILE": one load function) wait in
// state 2 while their channel has no receiver, arm (3) while it has one, rise
// (4) once a receiver on it has bit 31 clear (a closed shutter), wait ready (5)
// with a breakable rotor on top; once the rotor is struck they aim (6),
// ignite, fly the rocket at 5.1 units a frame (8) to the goal point of their
// placement's scale, point every receiver on the channel at the rocket for one
// frame (9) and stay spent (7). The rocket's arrival explodes through the
// common explosion spawner, so the stage's explosion hook lights a flash.
//
// A shutter that sees a rocket counts down distance / 10 plus 0 to 9 frames,
// then breaks off its door (20 points) and stays destroyed; the state is kept
// in the placement slot's saved byte (a launcher keeps 1 once spent).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct CollisionShape;

// Load functions of the object-list rows.
void ObjectLShelTV(Task* task);    // "LSHELTV"
void ObjectLShelTH(Task* task);    // "LSHELTH"
void ObjectRMissile(Task* task);   // "RMISSILE"
void ObjectMissile11(Task* task);  // "MISSILE" (the same launcher)

// ---- Blast shutters

// The shutter's record (velocity-work slot), 12 bytes in the 32-bit flavour.
struct BlastShutterWork {
    float doorOffset;         // 50 open, 25 half-closed, 0 closed
    float bounceSpeed;        // the closed door's bounce
    const VxVector* arrived;  // the signal receiver's variable: a rocket's position, or null
};
KORVALE_ASSERT_LAYOUT32(sizeof(BlastShutterWork) == 12, "BlastShutterWork is 12 bytes");

// The action byte's states.
constexpr uint8_t kBlastOpen = 0, kBlastFirstStroke = 1, kBlastSecondStroke = 2, kBlastClosed = 3, kBlastDestroyed = 4;
constexpr float kShutterDoorOpen = 50.0f, kShutterDoorHalf = 25.0f;
constexpr int32_t kShutterScore11 = 20;
// A receiver channel with this bit is registered but not accepting.
constexpr int32_t kReceiverWaiting = int32_t(0x80000000u);
// Frames of the camera shot (its counter; the points move over 160).
constexpr int32_t kShutterShotFrames = 161;

// Set when any blast shutter triggers; every blast-shutter load clears it.
extern int32_t BlastShuttersTriggered;
// The up-and-down shutter that owns the camera shot, or null.
extern Task* ShutterShotOwner;

void BlastShutterExecV(Task* task);
void BlastShutterExecH(Task* task);
void BlastShutterDisplay(Task* task);
void BlastShutterDestructor(Task* task);
// The camera shot child (player = its next-action byte).
void ShutterShotExec(Task* task);
// The shot's look-at point and eye after `frames` frames of its user mode.
void ShutterShotPoints(int32_t frames, VxVector* lookAt, VxVector* eye);

// The five boxes shared by the blast and lock shutters: threshold, door
// (index 1), right post, left post, lintel.
constexpr int kShutterShapeCount = 5, kShutterDoorShape = 1;
extern const CollisionShape kBlastShutterShapes[kShutterShapeCount];

// ---- Rocket launchers

// The launcher's record (velocity-work slot), 32 bytes.
struct RocketLauncherWork {
    int32_t roll;
    int32_t yaw;
    int32_t pitch;
    VxVector rocket;  // the rocket's position
    float ignition;   // 0..1
    int32_t rotor;    // the rotor's angle
};
KORVALE_ASSERT_LAYOUT32(sizeof(RocketLauncherWork) == 32, "RocketLauncherWork is 32 bytes");

// The action byte's states.
constexpr uint8_t kLauncherWaiting = 2, kLauncherArmed = 3, kLauncherRising = 4, kLauncherReady = 5,
                  kLauncherAiming = 6, kLauncherSpent = 7, kLauncherFlight = 8, kLauncherArrived = 9;
constexpr float kRocketSpeed = 5.1f;
constexpr int32_t kLauncherMaxTurn = 320;
constexpr float kIgnitionStep = 0.07f;
constexpr float kRocketArmedLift = 9.0f, kRocketReadyLift = 18.0f, kRocketRiseStep = 0.05f;
// The rotor's offset from the base in the launcher's frame.
constexpr VxVector kRotorOffset = {-14.7f, 19.7f, 34.6f};

void Launcher11Exec(Task* task);
void Launcher11Display(Task* task);
void Launcher11Destructor(Task* task);
// The rocket body child: its collision follows the rocket.
void RocketBodyExec(Task* task);
// The launcher's record (null when the task has none).
RocketLauncherWork* LauncherWork(Task* task);
