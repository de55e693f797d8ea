#include "src/pomu/al_behavior_standins.h"

#include "src/pomu/al_behavior.h"

const char* AL_StandInBehaviorName(int32_t (*behavior)(Task*)) {
    if (behavior == AL_BehaviorIdle) return "AL_BehaviorIdle";
#define AL_NAME_OF(name) \
    if (behavior == name) return #name;
    AL_STANDIN_BEHAVIORS(AL_NAME_OF)
#undef AL_NAME_OF
    return nullptr;
}
