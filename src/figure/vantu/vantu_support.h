// What the hero family's exec and action machine call into that comes with
// later work: the attacks, rails, boards and trick jumps, the two-player
// specials, the action support routines (light-speed charge, rails, tricks,
// position bar) and the water splash. Until they are built, every check
// and offer here answers 0 (no change), every update does nothing and every
// effect start makes nothing.
#pragma once
#include <cstdint>

#include "src/figure/vantu/vantu.h"

// ---- Checks and offers (0: nothing fired, nothing pushed) ----
int32_t CheckVantuAttackButton(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
int32_t CheckVantuJetBoost(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
int32_t CheckVantuBounce(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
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
void StartVantuPathHang(ObjectWork* object, PlayerWork* work, VantuWork* vantu);
void StartVantuRampLaunch(ObjectWork* object, PlayerWork* work, VantuWork* vantu);
void StartPosBar2P(int32_t player);

// ---- Per-action updates ----
void UpdateVantuGrind(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
void UpdateVantuHang(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
void UpdateVantuLift(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
void UpdateVantuThrow(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
void UpdateVantuRideThrow(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
void UpdateVantuPickUp(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
// The physics of the attack, rail and board actions.
void MoveVantuAttackAction(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);

// ---- Effects ----
void StartVantuWaterSplash(int32_t player);
