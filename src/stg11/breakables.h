// Stage 11's (and stage 58's) fixtures that players destroy for points:
// - "TANK", a pressure tank with two valves: a struck valve hisses dark smoke
//   and makes the tank body pulse red; when both are broken the tank bursts
//   into six pieces (20 points, gone for good);
// - "BOMBE", a bomb canister that bursts at its first class-1 hit (20 points,
//   gone for good);
// - "CAM", a security camera whose head follows a player within 300 until its
//   lens is struck: the head then flies off (20 points) and the camera comes
//   back headless.
//
// The valves and the lens are target children: tasks with an EnemyWork and a
// class-2 sphere that the players' attacks strike; a struck target sets its
// bit (its timer byte) in the parent's next-action byte, puffs smoke, flashes
// and frees itself.
//
// ObjectWork of the tank: action = the pulse's phase (0-3), next-action = the
// broken valves (saved in the slot), scale y = the pulse's blend, scale z =
// the tint (an ARGB word in the float's place). Of the camera: action 1 =
// broken (saved), next-action = the lens's struck bit, 16-bit counter = the
// head's yaw. Of the bomb: next-action = the saved byte.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct CollisionShape;

// The tank's wobble spring (the velocity-work slot).
struct TankWork {
    VxVector wobbleVelocity;
    VxVector wobbleOffset;
};
KORVALE_ASSERT_LAYOUT32(sizeof(TankWork) == 24, "the tank's record is 24 bytes");

constexpr int32_t kBreakableScore11 = 20;
constexpr int32_t kValveStruckEffect = 0x1011, kTankBurstEffect = 0x1022;
constexpr float kTankSmokeChance = 0.07f;
constexpr float kCameraSight = 300.0f;
constexpr int32_t kCameraMaxTurn = 128;  // the head's turn per frame without the stage data's
constexpr int32_t kCameraBreakSound = 1, kBombeBreakSound = 9;

// Collision: the tank's and the bomb's cylinders, the camera's sphere (class
// 4); the valve's and the lens's target spheres (class 2, kind 0x0C).
extern const CollisionShape kTankBody11;
extern const CollisionShape kBombeBody;
extern const CollisionShape kCameraBody11;
extern const CollisionShape kValveTarget11;
extern const CollisionShape kLensTarget11;

// The object list's loaders.
void ObjectTank11(Task* task);  // "TANK"
void ObjectBombe(Task* task);   // "BOMBE"
void ObjectCam11(Task* task);   // "CAM"

void TankExec11(Task* task);
void TankDisplay11(Task* task);
// Frees the valves, keeps the broken valves in the saved byte, frees the
// record (the slot cleared).
void TankDestructor11(Task* task);
void ValveTargetExec11(Task* task);
TankWork* TankWorkOf11(const Task* task);
uint32_t TankTint11(const Task* task);

void BombeExec11(Task* task);
void BombeDisplay11(Task* task);

void CameraExec11(Task* task);
void CameraDisplay11(Task* task);
// The head node's offset in the camera's frame (a built-in point without the
// stage data) and the camera's head yaw.
VxVector CameraHeadOffset11();
uint16_t CameraHeadYaw11(const Task* task);

// The plain shapes' colours drawn in place of missing models (ARGB).
constexpr uint32_t kTankPlainColour11 = 0xFF9AA6B0u;
constexpr uint32_t kBombePlainColour = 0xFF606A40u;
constexpr uint32_t kCameraPlainColour11 = 0xFF505860u;
