// Placeholders until the real definitions land; this file goes then.
#include "src/pomu/al_field.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_ground.h"

Task* AL_CreateField(int32_t, const VxVector*, float, int32_t) { return nullptr; }
Task* AL_CreateChildField(int32_t, const VxVector*, Task*, int32_t, float) { return nullptr; }
void AL_FieldExecutor(Task*) {}
int32_t AL_BehaviorNotice(Task*) { return 0; }
int32_t AL_BehaviorFaceMoveTarget(Task*) { return 0; }
int32_t AL_BehaviorWalkToMoveTarget(Task*) { return 0; }
int32_t AL_BehaviorTurnTowardTarget(Task*) { return 0; }
int32_t AL_BehaviorTurnAway(Task*) { return 0; }
int32_t AL_BehaviorTurnAround(Task*) { return 0; }
int32_t AL_BehaviorTurnRandom(Task*) { return 0; }
int32_t AL_BehaviorWalkToTarget(Task*) { return 0; }
int32_t AL_BehaviorTouchFront(Task*) { return 0; }
int32_t AL_BehaviorStandUp(Task*) { return 0; }
int32_t AL_BehaviorSettle(Task*) { return 0; }
void AL_GroundStep(Task*) {}
void AL_ObjectGroundStep(Task*) {}
int32_t AL_RaceCourseGround(Task*) { return 0; }
int32_t AL_RaceNearestSegment(const VxVector*) { return 0; }
