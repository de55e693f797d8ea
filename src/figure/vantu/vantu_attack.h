// The hero family's attacks: the ground attack button with the kick combo and
// the dash kick, the spin-dash charge and roll, the light-speed attack after a
// full charge with the sparkle upgrade, the light dash along rings, the homing
// attack with its bounce chain, the rubber unit's bounce actions and the robot
// double's jet boost. The checks, offers and starts the action machine calls
// by name are declared in vantu_support.h; this header adds the rest.
#pragma once
#include <cstdint>

#include "src/land/c_colli.h"
#include "src/figure/vantu/vantu.h"

// The action machine's cases of the attacks (3, 4, 13, 59, 60, 61-68, 69, 70
// and 87): 1 when `action` is one of them (the case ran), else 0.
int32_t RunVantuAttackCase(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);

// The landing rule of the air actions (vantu_action.cpp); 1 when it landed.
int32_t ApplyVantuLandingRule(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);

// ---- Ground combo and spin dash ----
void StartVantuSpinDashCharge(PlayerWork* work, ObjectWork* object, VantuWork* vantu);
void StartVantuDashKick(ObjectWork* object, VantuWork* vantu, PlayerWork* work);
// Sound 8200 and a vibration of strength 4 for 20 frames.
void PlayVantuComboHit(PlayerWork* work);
void EndVantuCombo(ObjectWork* object, PlayerWork* work, VantuWork* vantu);
void EndVantuComboKeepMotion(ObjectWork* object, PlayerWork* work, VantuWork* vantu);
void StartVantuComboRecoil(ObjectWork* object, PlayerWork* work, VantuWork* vantu);

// ---- Light-speed attack ----
// The nearest class-2 or class-3 object of the player's near-object list
// (the other player first when there is one); null when none.
ObjectWork* FindLightSpeedTarget(PlayerWork* work, VantuWork* vantu, ObjectWork* object);
// The flight toward the target (exec, action 60); 0 when no target is left.
int32_t SteerVantuLightSpeedAttack(VantuWork* vantu, PlayerVelocityWork* velocity, ObjectWork* object,
                                   PlayerWork* work);

// ---- Light dash ----
// The nearest ring of the player's near-ring list within `range` of the body
// centre and within 0x3000 of the body's forward axis; null when none.
const CollisionNearEntry* FindLightDashTarget(PlayerWork* work, ObjectWork* object, float range);
// The dash step (exec, action 59): the move toward the ring, the move itself
// and what a hit does.
void MoveVantuLightDash(PlayerWork* work, PlayerVelocityWork* velocity, ObjectWork* object, VantuWork* vantu);

// ---- Homing attack ----
void StartVantuHomingAttack(VantuWork* vantu, ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
void SteerVantuHomingAttack(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
// The aim point of a target: its first shape's centre, added to its position
// unless the shape is absolute; the position when it has no shape.
VxVector VantuTargetAimPoint(const ObjectWork* target);

// ---- Robot double ----
int32_t StartVantuJetBoost(ObjectWork* object, PlayerWork* work, VantuWork* vantu);
