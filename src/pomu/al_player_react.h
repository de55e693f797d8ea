// Reactions to the player and the ball: the reaction checks that let the
// player's call, the rolling ball, a startle field, the player's hand and a
// player's hit interrupt a creature, and the reaction behaviours they start,
// with the two started elsewhere (thrown by the player, knocked over by an
// item). Each check returns 1 when it fired.
#pragma once
#include <cstdint>

struct Task;

// Player 0's action that calls the creatures, and the calling range (the
// squared distance must be below its square).
constexpr uint8_t kReactCallAction = 42;
constexpr float kReactCallRange = 100.0f;
// Collision partner kinds: the player's hand, a startle field.
constexpr int32_t kReactHandKind = 2;
constexpr int32_t kReactStartleKind = 162;
// The frame limit of the startled reaction.
constexpr int32_t kReactStartleFrames = 500;
// The longest chase of the ball, in frames.
constexpr int32_t kReactChaseFrames = 3000;

// The checks, in the order the reaction checks run them.
int32_t AL_CheckPlayerCall(Task* task);
int32_t AL_CheckRollingBall(Task* task);
int32_t AL_CheckStartleField(Task* task);
int32_t AL_CheckPetting(Task* task);
int32_t AL_CheckPlayerHit(Task* task);

int32_t AL_BehaviorHearCall(Task* task);
int32_t AL_BehaviorRunToPlayer(Task* task);
int32_t AL_BehaviorChaseBall(Task* task);
int32_t AL_BehaviorStartled(Task* task);
int32_t AL_BehaviorPetted(Task* task);
int32_t AL_BehaviorHit(Task* task);
// Thrown or dropped by the player (started by the held behaviours).
int32_t AL_BehaviorThrown(Task* task);
// Knocked over by a garden item.
int32_t AL_BehaviorKnockedOver(Task* task);

// Drops the worn headgear as an item into the first free hat entry of the
// current garden save, at the creature's position with a random yaw and the
// creature's velocity; with no free entry the creature keeps it. 1 when it
// dropped one.
int32_t AL_DropHeadgear(Task* task);
