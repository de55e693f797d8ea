// What the hero family's exec and action machine call into. Built: the
// rubber unit's bounce, the light-speed charge, lifting and throwing, the
// rail grind, the rail trick, hanging, the board's spray and requests, the
// versus goal table and position bar; the attacks' checks, offers and starts
// are in vantu_attack.cpp. Still to come: the starts of the rails and boards, the two-player specials and the water
// splash; until they are built, every check and offer of those answers 0 (no change), every update does nothing and
// every effect start makes nothing.
#pragma once
#include <cstdint>

#include "src/figure/vantu/vantu.h"

// ---- Versus goals ----
struct VersusGoalRow {
    int32_t stage;
    float x, y, z;
};
static_assert(sizeof(VersusGoalRow) == 16, "a goal row is 16 bytes");
constexpr int32_t kVersusGoalRows = 11;
extern const VersusGoalRow* VersusGoalTable;  // kVersusGoalRows rows
// The current stage's goal: its row index, the point in `out` (when given;
// (0, 0, 0) without a row); kVersusGoalRows when the stage has no goal.
int32_t GetVersusGoalPosition(VxVector* out);

// ---- The rubber unit's bounce ----
// With the rubber unit (upgrade bit 0x10) and the action button pressed:
// action 69, motion 30, flags 0x0500, up speed -5.0, action timer 0, sound
// 0x200A; 1. Otherwise 0.
int32_t CheckVantuBounce(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
// The bounce again from its second phase: the same with up speed -7.0 and
// the action timer left as it is.
int32_t CheckVantuBounceAgain(ObjectWork* object, PlayerWork* work);

// ---- The light-speed charge ----
// After a long spin-dash charge: the free-run speed (word 4) drops to 0.5
// while a task watches the charge; it ends when the player misses, the
// charged flag (0x0200) goes or the action button is released, and puts the
// word back (handing it on as the speed-ups do, see JoinPhysicsKeep).
void StartVantuLightSpinCharge(ObjectWork* object, PlayerWork* work);

// ---- The rail trick jump ----
// The grade of a trick jump off a rail by the forward speed v: the new
// forward speed, the motion, the up speed and the trick step.
struct VantuRailTrick {
    float speed;
    int16_t motion;
    float upSpeed;
    int8_t trickStep;
};
// `jumpSpeed` is the player's jump speed (word 6), the up speed of grade 3.
VantuRailTrick GradeVantuRailTrick(float v, float jumpSpeed);
// The speed bonus a ramp's scale gives grades 0 and 1: n = the hundredths
// of the scale's fraction; (n - 100) x 0.2 from 51, 0.2 x n from 1, else 0.
float VantuRampSpeedBonus(float scale);

// ---- Checks and offers (0: nothing fired, nothing pushed) ----
int32_t CheckVantuAttackButton(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
int32_t CheckVantuJetBoost(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
int32_t CheckVantuSecondJump(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
int32_t OfferVantuLightSpeedAttack(ObjectWork* object, PlayerWork* work, VantuWork* vantu);
int32_t CheckVantu2PSpecialAttack(ObjectWork* object, PlayerWork* work, VantuWork* vantu);
int32_t OfferVantuLightDash(ObjectWork* object, PlayerWork* work, VantuWork* vantu);
// The wrist pull's target (null: none).
Task* FindVantuPullTarget(ObjectWork* object, PlayerWork* work);
// The actions of the attacks, rails, boards and trick jumps: 0, the action
// is left as it is.
int32_t RunVantuAttackAction(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);

// ---- Starts (0: nothing started) ----
int32_t StartVantuLightDash(ObjectWork* object, PlayerWork* work, VantuWork* vantu);
int32_t StartVantuLightSpeedAttack(ObjectWork* object, PlayerWork* work, VantuWork* vantu);
int32_t StartVantu2PSpecial(int32_t request, ObjectWork* object, PlayerWork* work, VantuWork* vantu);
void StartVantuRailGrind(ObjectWork* object, PlayerWork* work, VantuWork* vantu);
// Hanging from the path the request named (action 72, motion 200), the body's
// up axis on the path frame's reversed up and facing the path's heading;
// ignored when the path cannot be evaluated at the request's distance. The
// request handler calls it only while StageHangingEnabled is set.
void StartVantuPathHang(ObjectWork* object, PlayerWork* work, VantuWork* vantu);
void StartVantuRampLaunch(ObjectWork* object, PlayerWork* work, VantuWork* vantu);
// The versus position bar: one task while a bar lives (`PosBar2PTask`),
// freed with the stage's tasks. `player` is not used: the bar shows both.
void StartPosBar2P(int32_t player);
extern Task* PosBar2PTask;
// The bar's progress of players 0 and 1 (0 to 1; 0 without a bar).
float PosBar2PProgress(int32_t player);

// ---- Rails, hanging and the board ----
// The rail grind (action 71), before the straight integration: the body lies
// along the rail and faces along it; the crouch follows the action button
// (the lean frame kept); gravity, the drag above the crouch's threshold, a
// bending rail and the stick make the acceleration; while the controller
// leaves the frame to game code (state 13) the lean frame follows the lean,
// and a lean to the other side first brings the frame back to exactly 0 before
// the motion changes sides; leaning too far or too slowly costs the balance
// (the charge timer counts the frames off balance).
void UpdateVantuGrind(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
// The trick jump off a rail over a trick ramp (partner kind 20) with the jump
// button: action 73, graded by speed (voice, camera motion, ramp bonus); 1
// when it started.
int32_t CheckVantuGrindTrick(VantuWork* vantu, PlayerWork* work, ObjectWork* object);
// Hanging from a path (action 72): the body hangs below the path and faces
// along it; gravity and the drag make the acceleration.
void UpdateVantuHang(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
// The board (actions 76 and 77, after the move): spray, carve sound and lean.
void UpdateVantuBoard(PlayerVelocityWork* velocity, ObjectWork* object, PlayerWork* work);
// The object requests the board honours (9, 15, 17, 33, 36, 37); 1 when one
// was taken (17 only sets automatic steering and answers 0).
int32_t CheckVantuBoardRequest(PlayerVelocityWork* velocity, ObjectWork* object, PlayerWork* work);

// ---- Lifting, throwing and picking up (0/1: whether the action changed) ----
int32_t UpdateVantuLift(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
int32_t UpdateVantuThrow(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
int32_t UpdateVantuRideThrow(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
int32_t UpdateVantuPickUp(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);

// ---- Per-action updates ----
// The physics of the attack, rail and board actions.
void MoveVantuAttackAction(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);

// ---- Effects ----
void StartVantuWaterSplash(int32_t player);
