// Placeholders until the real definitions land; this file goes then.
#include "src/pomu/al_swim.h"
#include "src/pomu/al_held.h"

float AL_WaterCheckLevel(int32_t) { return 0.0f; }
int32_t AL_CheckWater(Task*) { return 0; }
int32_t AL_BehaviorSwim(Task*) { return 0; }
void AL_ChooseSwimTarget(Task*) {}
int32_t AL_BehaviorSwimPoor(Task*) { return 0; }
int32_t AL_BehaviorSwimSlow(Task*) { return 0; }
int32_t AL_BehaviorSwimFast(Task*) { return 0; }
int32_t AL_BehaviorSwimFancy(Task*) { return 0; }
int32_t AL_BehaviorSwimFloat(Task*) { return 0; }
int32_t AL_BehaviorClimbOut(Task*) { return 0; }
void AL_SwimStep(Task*) {}
void AL_FloatStep(Task*) {}
int32_t AL_CheckHeld(Task*) { return 0; }
int32_t AL_BehaviorHeldStart(Task*) { return 0; }
int32_t AL_BehaviorHeldCalm(Task*) { return 0; }
int32_t AL_BehaviorHeldRestless(Task*) { return 0; }
int32_t AL_BehaviorHeldStruggle(Task*) { return 0; }
int32_t AL_BehaviorHeldCuddled(Task*) { return 0; }
void AL_HeldStep(Task*) {}
int32_t AL_BehaviorThrown(Task*) { return 0; }
