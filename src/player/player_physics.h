// The common player physics of one character frame: the stick read in the
// character's frame and the turns toward it (steering), the acceleration
// models that fill PlayerWork::acceleration, and the speed integrations that
// turn the local speed into the world velocity of the velocity work.
//
// Local frame: x forward, y up along the body, z sideways. Physics words are
// the fields of PlayerWork::physics.
#pragma once
#include <cstdint>

#include "src/player/player.h"

// The walkers (character ids 6 and 7): their work record (`WalkerWork`,
// src/player/walker_record.h) continues after PlayerWork with the aim
// byte; while it is 1 the ground model turns them by the limited turn.

// The game's view-mode word: bits 0x18 pick the stick remap while a player's
// view-remap timer runs.
extern uint32_t GameViewMode;

// Not under no control, a non-zero stick magnitude, and the no-control timer
// at 0 unless path auto-run is on.
bool HasUsableStick(const ObjectWork* object, const PlayerWork* work);

// ---- Ground probes ----
// A character's two probes: at its position, and ahead of it toward the stick
// (body radius + 2 forward, body height + 2 up). A water surface above starts
// the ripple (while `WaterRippleEnabled`) and, on entry, the splash.
void ProbePlayerFloorAndCeiling(ObjectWork* object, PlayerWork* work);
extern uint8_t WaterRippleEnabled;
// Stand-ins of the sub-effects: they count their starts.
void StartPlayerWaterRipple(int32_t player, const VxVector* at);
void StartPlayerWaterEntry(int32_t player, const VxVector* at);
extern int32_t PlayerWaterRippleStarts;
extern int32_t PlayerWaterEntryStarts;

// ---- Steering ----
int32_t GetPlayerStickInput(const ObjectWork* object, const PlayerWork* work, int32_t* outAngle, float* outMagnitude);
int32_t IsStickAwayFromFacing(const ObjectWork* object, const PlayerWork* work);
int32_t CountPlayerJumpHold(PlayerWork* work);
void TurnPlayerToAngle(ObjectWork* object, PlayerWork* work, int32_t angle);
void TurnPlayerLimited(int32_t angle, ObjectWork* object, PlayerWork* work);
void TurnPlayerSlow(ObjectWork* object, PlayerWork* work, int32_t angle);
void TurnPlayerKeepMomentum(ObjectWork* object, PlayerWork* work, int32_t angle);
void TurnPlayerByStick(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
void TurnPlayerByStickLimited(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
void TurnPlayerByStickSlow(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity);
// Toward the centre of the first partner shape of kind 1 (a ridden object),
// else by the stick.
void TurnPlayerToRideObject(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
// Airborne: the body's X and Z angles step toward the gravity's by 2048,
// turning about the body's centre.
void AlignPlayerToGravityInAir(ObjectWork* object, PlayerWork* work);
void TurnPlayerDownSlopeIdle(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity);
// Returns the cosine of the downhill heading in the body frame (negative:
// the slope falls behind the body).
float TurnPlayerDownSlope(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity);
void TurnPlayerDownSlopeRunning(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity);
// Flag bits of TurnPlayerToNearestTarget.
constexpr int32_t kTargetTurnFast = 0x1;        // approach by 0x1000 a step
constexpr int32_t kTargetTurnLockOnOnly = 0x2;  // only targets that accept a lock-on
constexpr int32_t kTargetTurnLimited = 0x4;     // the garden's stick turn is the limited one
constexpr int32_t kTargetTurnAheadOnly = 0x8;   // no turn toward a target more than 0x2C00 aside
constexpr int32_t kTargetTurnAtOnce = 0x10;     // face the target at once
// Turns toward the nearest class-2 or class-3 object of the player's
// near-object list (players 0 and 1), or by the stick when the target takes
// no lock-on; the target's task becomes the turn object.
void TurnPlayerToNearestTarget(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity, int32_t flags);

// ---- Direction classes: 1 back, 2 side-back, 3 side, 4 front, 0 none ----
int32_t GetSurfaceDirectionClass(const PlayerWork* work, const ObjectWork* object);
int32_t GetWallVsStickClass(const PlayerWork* work, const ObjectWork* object);
int32_t GetWallVsFacingClass(const PlayerWork* work, const ObjectWork* object);
int32_t GetStickVsNormalClass(const ObjectWork* object, const PlayerWork* work);
int32_t GetStickVsFacingClass(const ObjectWork* object, const PlayerWork* work);
// Places the player on the ring of radius `ringRadius` + its first shape's
// radius around `anchor` (horizontal), or moves it one unit toward it; the
// ring rule of the attach radius. `toPlayer` is the unit direction from the
// attached object to the player. Returns 1.
int32_t KeepPlayerOnRing(ObjectWork* object, PlayerWork* work, const VxVector& anchor, float ringRadius,
                         float shapeRadius, const VxVector& toPlayer);

// ---- Held objects (kind bytes 10-14) ----
// 0x200 kinds 10 and 12, 0x400 kind 11 (liftable), 0x800 kind 13, 0x1000
// kind 14; 0 for other kinds and for characters above 5.
int32_t GetCarryObjectClass(const ObjectWork* held, const PlayerWork* work, const ObjectWork* player);
// Among the task's hits, the nearest partner whose heading (atan2 of x over
// z) lies within 0x3000 of the angle; partners whose first shape has kind 18
// are passed over.
Task* FindNearestObjectAhead(Task* task, int32_t angle);
int32_t FindAttachableObject(PlayerWork* work, ObjectWork* object);
int32_t GetPlayerContactObjectFlags(PlayerWork* work, ObjectWork* object);
int32_t IsPlayerHoldingKind10Object(const ObjectWork* object, const PlayerWork* work);
int32_t IsAttachedObjectKind13(ObjectWork* object, PlayerWork* work);
int32_t GetDirectionFromAttachedObject(PlayerWork* work, ObjectWork* object, VxVector* out);
// Turns the player to face the attached object and keeps it on the ring of
// the anchor's kind; 0 without an attached object or for other kinds.
int32_t KeepPlayerAtAttachRadius(PlayerVelocityWork* velocity, ObjectWork* object, PlayerWork* work);
// Swinging on a kind-13 object: the object's push is the horizontal direction
// toward the player, reversed and scaled by how far the current motion has
// run toward its middle (0 at its ends, 1 halfway).
void SwingPlayerOnAttachedObject(ObjectWork* object, PlayerWork* work);

// ---- Acceleration models ----
void CalcPlayerGroundAccel(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
// Surface attribute 0x100000: the stick read in the surface's own frame.
void CalcPlayerGroundAccelStickFrame(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
// Surface attribute 0x100: the ground model without the slope rules.
void CalcPlayerGroundAccelSurfaceFrame(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
void CalcPlayerAirAccel(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity);
void CalcPlayerAirAccelNoGravity(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity);
void CalcPlayerBrakeAccel(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity);
void CalcPlayerFrictionAccel(PlayerVelocityWork* velocity, ObjectWork* object, PlayerWork* work);
void CalcPlayerSlideAccel(PlayerVelocityWork* velocity, ObjectWork* object, PlayerWork* work);
// Pushing or pulling along a surface or a held object: writes x only.
void CalcPlayerSurfaceAccel(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
// A climbing velocity (up, 0, sideways), applied directly.
void CalcPlayerClimbAccel(ObjectWork* object, PlayerWork* work);
void CalcPlayerFallAccel(PlayerVelocityWork* velocity, ObjectWork* object, PlayerWork* work);
void CalcPlayerGlideAccel(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity);
// Moving along the ridden path: gravity into the surface, drag above 5, the
// facing turned along the path, the sideways stick as sideways acceleration.
void CalcPlayerPathSteerAccel(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);

// Riding (the board actions): the carve with its speed limit (7.82 or 13.8),
// in the air, falling, braking.
void CalcPlayerRideAccel(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity, float limit);
void CalcPlayerRideAirAccel(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity);
void CalcPlayerRideFallAccel(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity);
void CalcPlayerRideBrakeAccel(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity);

// ---- Speed integration ----
void IntegratePlayerSpeed(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity);
void IntegratePlayerSpeedFineStop(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity);
// `pushable` is whether the contact class of the pushed object holds 0x400;
// `pushed` receives (w.x, 0, w.z) when given; the pushed object (the carried
// one, or else the partner of the latest contact) takes it as its push.
void IntegratePlayerSpeedOnObject(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity, bool pushable,
                                  VxVector* pushed);
void SetPlayerSpeedFromAccel(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity);
void IntegratePlayerGlideSpeed(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity);
void ClearPlayerSpeed(PlayerWork* work, PlayerVelocityWork* velocity);
void ClampPlayerWorldVelocity(VxVector* w, const PlayerWork* work, const ObjectWork* object);
