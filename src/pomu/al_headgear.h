// Headgear wearing: a creature offered a carried hat or mask turns to it,
// takes it, looks at it, then puts it on (only one that has taken in animal
// kind 16 and wears nothing yet) or throws it away behind it.
#pragma once
#include <cstdint>

struct Task;

constexpr uint32_t kHeadgearContactBit = 1u << 16;

// The reaction check: 1 when it started the approach to a carried headgear item.
int32_t AL_CheckHeadgearOffer(Task* creature);
int32_t AL_BehaviorApproachHeadgear(Task* creature);
int32_t AL_BehaviorLookAtHeadgear(Task* creature);
int32_t AL_BehaviorWearHeadgear(Task* creature);
int32_t AL_BehaviorThrowHeadgear(Task* creature);
