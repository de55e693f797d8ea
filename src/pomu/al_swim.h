// Water and swimming: the water check notices a creature that sank below the
// surface and starts the swim dispatcher, which picks where to swim and a
// style by the swim stat; the styles keep the creature at the surface until
// it reaches land or climbs out onto the shore.
#pragma once
#include <cstdint>

struct Task;

// The water level the water check writes for a garden area: 1 -2.2, 2 -1.5,
// 3 -1.0, any other -10,000.
float AL_WaterCheckLevel(int32_t area);
// The first reaction check: 1 when the creature is in deep water.
int32_t AL_CheckWater(Task* task);
int32_t AL_BehaviorSwim(Task* task);  // the dispatcher; runs once
void AL_ChooseSwimTarget(Task* task);
int32_t AL_BehaviorSwimPoor(Task* task);
int32_t AL_BehaviorSwimSlow(Task* task);
int32_t AL_BehaviorSwimFast(Task* task);
int32_t AL_BehaviorSwimFancy(Task* task);
int32_t AL_BehaviorSwimFloat(Task* task);
int32_t AL_BehaviorClimbOut(Task* task);
void AL_SwimStep(Task* task);
void AL_FloatStep(Task* task);
