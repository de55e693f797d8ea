// Stage 9's breakable objects: the gas tank ("TANK") with its two fittings,
// the security camera ("CAM") with its lens, and the crate ("BOMBE").
//
// The tank's fittings and the camera's lens are child tasks that carry an
// EnemyWork and a class-2 target sphere, so that the players' attacks treat
// them as enemies. A struck child sets its bit (its index, the ObjectWork's
// fourth byte) in the owner's next-action byte, puffs smoke, flashes and
// frees itself; a fitting also sounds 0x1011 and kicks the tank's spring.
//
// The tank: each broken fitting leaks dark smoke now and then and makes the
// upper part glow, white to 0xFFFF5050 in 20 frames, then 30 frames down to
// 0xFF803838 and 20 back up, over and over. The frame after both are broken
// it bursts: 20 points, six pieces, effect 0x1022, gone for good. Its
// broken-fitting mask lives in the placement's saved byte, so a tank left
// behind comes back with only its unbroken fittings (glowing from white
// again).
//
// The camera: its head turns toward the first player within 300 units, at
// most 128 angle units a frame; when its lens is hit the head falls off in
// the camera's next exec (20 points, the break sound of kind 1). A broken
// camera keeps its collision and comes back headless.
//
// The crate: a class-1 hit (a thrown object, a shot) bursts it: 20 points,
// six pieces, the break sound of kind 9, gone for good.
//
// ObjectWork of the tank: action = glow phase (0-3), next-action = the
// broken-fitting mask, scale y = the glow's blend fraction, scale z = the
// glow colour (an ARGB word in the float's place). Of the camera: action 1 =
// broken, next-action = the lens's hit mask, the u16 after the flags = the
// head angle. Of the crate: next-action = the placement's saved byte.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/stagecommon/gas_tank_parts.h"
#include "src/stg09/stg09_data.h"

struct CollisionShape;

// The tank's spring that shakes its upper part, in the velocity-work slot.
struct TankWork {
    VxVector wobbleSpeed;
    VxVector wobbleShift;
};
static_assert(sizeof(TankWork) == 24, "TankWork is two vectors");

constexpr int32_t kStg09BreakScore = 20;
constexpr int32_t kTankFittingEffect = 0x1011;
constexpr int32_t kTankBurstEffect09 = 0x1022;
constexpr float kTankFittingKick = 1.5f;  // wobble speed y a broken fitting adds
constexpr float kTankSmokeChance09 = 0.07f;
constexpr uint32_t kTankGlowWhite = kGasTankWhite;
constexpr uint32_t kTankGlowRed = kGasTankRed;
constexpr uint32_t kTankGlowDark = kGasTankDarkRed;
constexpr float kCameraSightRange = 300.0f;
constexpr int32_t kCameraTurnStep = 128;
constexpr int32_t kCameraBreakKind = 1;
constexpr int32_t kCrateBreakKind = 9;
constexpr uint32_t kStg09BurstFlags = 0x70u;

// The collision shapes: the tank's and crate's upright cylinders and the
// camera's sphere (class 4); the fitting's and lens's target spheres (class
// 2, kind 12).
extern const CollisionShape kStg09TankShape;
extern const CollisionShape kTankFittingShape;
extern const CollisionShape kSecurityCameraShape;
extern const CollisionShape kCameraLensShape;
extern const CollisionShape kStg09CrateShape;

// ---- "TANK" ----
void Stg09TankLoad(Task* task);
void Stg09TankExec(Task* task);
void Stg09TankDisplay(Task* task);
// Frees the fittings, keeps the broken-fitting mask in the slot's saved
// byte, frees TankWork and clears its slot.
void Stg09TankDestructor(Task* task);
// Fitting i lies where TankValvePoint (src/stagecommon/stage_services.h)
// puts valve i: (15, 27.5 i, 0) from the tank, turned about Y by the tank's
// Y angle + i x 0x8000.
TankWork* TankWorkOf(const Task* task);
uint32_t Stg09TankGlow(const Task* task);

// ---- The targets: the tank's fittings and the camera's lens ----
// Their first exec: the target exec installed, the common enemy destructor,
// the target sphere (class 2) and an EnemyWork.
void TankFittingLoad(Task* task);
void CameraLensLoad(Task* task);
// The fitting's exec: the shared target exec (BreakableTargetExec), and when
// struck the fitting's sound and the kick to the tank's spring.
void TankFittingExec(Task* task);

// ---- "CAM" ----
void SecurityCameraLoad(Task* task);
void SecurityCameraExec(Task* task);
void SecurityCameraDisplay(Task* task);
// Where the head sits in the camera's frame (the head node's position; a
// built-in point without the stage data), and that point in the world.
VxVector SecurityCameraHeadOffset();
VxVector SecurityCameraHeadPoint(const Task* task);
uint16_t SecurityCameraHeadAngle(const Task* task);

// ---- "BOMBE" ----
void Stg09CrateLoad(Task* task);
void Stg09CrateExec(Task* task);
void Stg09CrateDisplay(Task* task);

// The six-piece tables the tests supply in place of the stage data's (through
// Stg09DataOverride of src/stg09/stg09_data.h, items TankPieces and
// CratePieces): rows over chunk models.
struct CrashPiece;
struct Stg09PieceTable {
    int32_t count;
    const CrashPiece* rows;
};
// The most rows a piece table of the stage data may hold.
constexpr uint32_t kStg09PieceCapacity = 64;
// The rows of a piece table and their count (0 and null when the data lacks
// it or it does not lie whole in the data module; said once).
const CrashPiece* Stg09PieceRows(Stg09Data item, int32_t* count);

// The plain shapes drawn for missing models (ARGB).
constexpr uint32_t kStg09TankPlainColour = 0xFF9AA6B0u;
constexpr uint32_t kSecurityCameraPlainColour = 0xFF505860u;
constexpr uint32_t kStg09CratePlainColour = 0xFF8C6A40u;
