// Moods: four mood bytes each drive one row of the decision maker (rows 16
// to 19, al_decide.h). A frightened creature (mood 303) cowers, and flees
// from the player it fears when it sees him; moods 302, 305 and 300 make the
// creature show the mood with a motion for a while. Every behaviour here ends
// by itself.
#pragma once
#include <cstdint>

#include "src/pomu/al_behavior.h"

struct Task;

// Rows 16 to 19.
void AL_IntentFear(Task* task, float* best);
void AL_IntentMood302(Task* task, float* best);
void AL_IntentMood305(Task* task, float* best);
void AL_IntentMood300(Task* task, float* best);

// Cowers with its head down, sobbing now and then.
int32_t AL_BehaviorCower(Task* task);
// Runs away from the player (at most 1,000 frames), tripping now and then.
int32_t AL_BehaviorFleePlayer(Task* task);
// Replaces itself at once by one of the three laze behaviours.
int32_t AL_BehaviorMood302(Task* task);
int32_t AL_BehaviorLaze0(Task* task);
int32_t AL_BehaviorLaze1(Task* task);
int32_t AL_BehaviorLaze2(Task* task);
int32_t AL_BehaviorMood305(Task* task);
int32_t AL_BehaviorMood300(Task* task);

// True for the three laze behaviours (the petting check leaves them alone).
bool AL_IsLazeBehavior(PomuBehaviorFn behavior);
