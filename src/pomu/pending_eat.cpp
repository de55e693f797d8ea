// Placeholders until the real definitions land; this file goes then.
#include "src/pomu/al_eat.h"

int32_t AL_CheckFruitTouch(Task*) { return 0; }
void AL_IntentHunger(Task*, float*) {}
int32_t AL_BehaviorTurnToFruit(Task*) { return 0; }
int32_t AL_BehaviorEatFruit(Task*) { return 0; }
int32_t AL_BehaviorPickUpFruit(Task*) { return 0; }
int32_t AL_BehaviorFetchFruit(Task*) { return 0; }
int32_t AL_BehaviorGoToPlayer(Task*) { return 0; }
int32_t AL_BehaviorWaitForFood(Task*) { return 0; }
int32_t AL_BehaviorShowHunger(Task*) { return 0; }
int32_t AL_BehaviorStarving(Task*) { return 0; }
