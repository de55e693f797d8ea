// Footstep sounds and force fields.
//
// Footsteps: a task per player that plays one sound for each foot when that
// foot is set down flat, after it has travelled more than a step length from
// where it last sounded. Only characters 0 and 4 have footsteps.
//
// Force fields: stage objects register themselves in one list; `SumForceFields`
// asks each of them for its push at a point. A registered task keeps its
// callback and its link in its two spare words.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/player/player.h"
#include "src/kernel/task.h"

// Null when the player has no ObjectWork or the task cannot be made. With a
// parent, a child task of it; otherwise a level-3 task "ObjectAsiotoExec".
Task* CreateObjectAsioto(Task* parent, int32_t player, int32_t secondFootSound, int32_t firstFootSound);
void ObjectAsiotoExec(Task* task);

struct ForceFieldResult {
    uint32_t flags;  // bit 0: normalise the vector at the end; bit 1: the vector is a target velocity
    VxVector vector;
    VxVector extra;  // for the callbacks' own use
};
static_assert(sizeof(ForceFieldResult) == 28, "ForceFieldResult is 28 bytes");

using ForceFieldCallback = void (*)(Task* field, const VxVector* position, ForceFieldResult* result);
extern Task* ForceFieldHead;
void RegisterForceField(Task* task, ForceFieldCallback callback);
void UnregisterForceField(Task* task);
void SumForceFields(ForceFieldResult* result, const VxVector* position);
