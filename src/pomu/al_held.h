// What a creature does when nothing else is planned (the default idle pose,
// AL_BehaviorIdle in al_behavior.h) and while the player carries it: calm,
// restless, struggling or cuddled by how it likes the player's character,
// escalating while it is held long, and its release.
#pragma once
#include <cstdint>

struct Task;

// The held reaction check: 1 when it started the held behaviours.
int32_t AL_CheckHeld(Task* task);
int32_t AL_BehaviorHeldStart(Task* task);  // the chooser
int32_t AL_BehaviorHeldCalm(Task* task);
int32_t AL_BehaviorHeldRestless(Task* task);
int32_t AL_BehaviorHeldStruggle(Task* task);
int32_t AL_BehaviorHeldCuddled(Task* task);
void AL_HeldStep(Task* task);
// Thrown by the player: one of the reactions to the player
// (al_player_react.h).
int32_t AL_BehaviorThrown(Task* task);
