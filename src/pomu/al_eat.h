// Eating: a creature that bumps into a loose fruit turns to it, picks it up
// and eats it; a hungry one fetches the nearest fruit it sees, begs for the
// one the player carries, or shows that it is hungry or starving. Some kinds
// are refused by some creatures.
#pragma once
#include <cstdint>

struct Task;

// The fruit reaction check: 1 when it started a behaviour.
int32_t AL_CheckFruitTouch(Task* task);
// The hunger intention (row 5 of the decision maker).
void AL_IntentHunger(Task* task, float* best);
int32_t AL_BehaviorTurnToFruit(Task* task);
int32_t AL_BehaviorEatFruit(Task* task);
int32_t AL_BehaviorPickUpFruit(Task* task);
int32_t AL_BehaviorFetchFruit(Task* task);
int32_t AL_BehaviorGoToPlayer(Task* task);
int32_t AL_BehaviorWaitForFood(Task* task);
int32_t AL_BehaviorShowHunger(Task* task);
int32_t AL_BehaviorStarving(Task* task);
