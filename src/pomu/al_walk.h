// The small behaviours other behaviours queue when a creature has to go
// somewhere, face something, turn away from a wall or touch what is in front
// of it, and the two posture transitions many behaviours chain first. The
// caller sets the target (the MoveWork target point, or the registry target)
// before queueing them. Each returns a behaviour result (al_behavior.h).
#pragma once
#include <cstdint>

struct Task;

int32_t AL_BehaviorNotice(Task* task);            // finishes on its 123rd frame
int32_t AL_BehaviorFaceMoveTarget(Task* task);    // toward the MoveWork target
int32_t AL_BehaviorWalkToMoveTarget(Task* task);  // to within 4.0 of the MoveWork target
int32_t AL_BehaviorTurnTowardTarget(Task* task);  // toward the registry target, 90 frames
int32_t AL_BehaviorTurnAway(Task* task);          // 45 to 90 turning frames
int32_t AL_BehaviorTurnAround(Task* task);        // 90 turning frames
int32_t AL_BehaviorTurnRandom(Task* task);        // 0 to 90 turning frames
int32_t AL_BehaviorWalkToTarget(Task* task);      // to within 4.0 of the registry target
int32_t AL_BehaviorTouchFront(Task* task);        // leaves a touch field on its 62nd frame
// The posture transitions: stand up from sitting or lying, and sit down.
int32_t AL_BehaviorStandUp(Task* task);
int32_t AL_BehaviorSettle(Task* task);
