// The ghost arena's sand timer: the common sandglass
// (src/stagecommon/chamber_sandglass.h) with the arena's rules and a registry
// of its own. The boss makes one (key 0, run time 1380) held by its
// companion, carries it, throws it to the floor (-40) where it runs, and
// takes it back at rest. The arena's doors follow the running one of their
// key.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/stagecommon/chamber_sandglass.h"

struct Task;

// The boss's sand timer.
constexpr int32_t kBogySandKey = 0;
constexpr float kBogySandglassRunTime = 1380.0f;

extern SandglassRegistry BogySandglasses;
extern const SandglassStageRules kBogySandglassRules;
// Records the program supplies in place of the data module's sandglass
// models (tests; null: the data module's).
extern const void* BogySandglassDataOverride[];

// The "SANDGLASS" row of the arena's list: a placed sandglass of the arena's
// rules.
void ObjectBogySandglass(Task* task);

// A held sandglass of the arena's rules and registry at the position (its
// rest height the floor, -40), or null (a full registry refuses it).
Task* CreateBogySandglass(const VxVector* position, int32_t yaw, int32_t key, float runTime);
// The arena registry's look-ups.
Task* FindBogySandglass(int32_t key);
Task* FindBogySandglassForKey(int32_t key);
int32_t IsBogySandglassRunning(int32_t key);
float GetBogySandglassRemaining(int32_t key);
// The elapsed frames and run time of a sandglass task.
int32_t BogySandglassElapsed(const Task* sandglass);
