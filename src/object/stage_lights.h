// Stage lights and object lights.
//
// Twelve stage light slots and twelve override slots, filled by the stage's
// light file and its "_gc.bin" override file; `SetStageLight` makes one slot
// graphics light 0 (with the ambient colour) just before a draw. The object-
// light manager ("EfObjLightExec", task level 1) blends the lights that nearby
// light-giving objects add for a player during a frame into slot 6 (player 0)
// or 7 (player 1) at the start of the next frame.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct StageLight {
    float dir[3];  // the direction the light travels; not required to be unit length
    float diffuse;
    float ambient;
    float rgb[3];
};
static_assert(sizeof(StageLight) == 32, "StageLight is 32 bytes");

struct StageLightOverride {
    float dir[3];
    float light[3];    // the light's colour as it stands
    float ambient[3];  // the ambient colour as it stands
    uint32_t flags;    // kLightOverrideUse: used instead of the StageLight of the slot
    uint32_t spare[2];
};
static_assert(sizeof(StageLightOverride) == 48, "StageLightOverride is 48 bytes");
constexpr uint32_t kLightOverrideUse = 1;

constexpr int kStageLightSlots = 12;
constexpr uint32_t kStageLightFileSize = kStageLightSlots * sizeof(StageLight);              // 384
constexpr uint32_t kStageLightOverrideSize = kStageLightSlots * sizeof(StageLightOverride);  // 576
extern StageLight StageLights[kStageLightSlots];
// A white ambient without diffuse: models show their own colours. The stage
// modules that have no lights of their own yet put it into slots 0-3.
inline constexpr StageLight kNeutralStageLight = {{0.0f, -1.0f, 0.0f}, 0.0f, 1.0f, {1.0f, 1.0f, 1.0f}};
extern StageLightOverride StageLightOverrides[kStageLightSlots];

// The slot numbers in use: the default (loaded before each frame's drawing and
// given to a player placed at the start or a restart point), the one objects
// restore after drawing with another, one per player for `SetPlayerLight`, and
// one saved per player for stage objects that change a player's slot for a while.
struct StageLightState {
    int8_t defaultIndex;
    int8_t objectIndex;
    int8_t player[2];
    int8_t saved[2];
};
extern StageLightState StageLightIndexes;

// Clears both tables (the stage mode loader, before a stage module's defaults).
void ClearStageLightTables();
// Loads the light file into the slots from 0 on (at most 12 records; only the
// words read are converted), prefills the overrides from the lights, then
// loads the override file "<name up to its first '.'>_gc.bin". 1 when the
// override file was read, else 0. A name over 31 characters, or over 24 before
// its first '.', reads no override.
int32_t LoadStageLights(const char* fileName);
// Makes the slot graphics light 0; a slot outside 0-11 is refused.
void SetStageLight(int32_t slot);
void SetPlayerLight(int32_t player);
void SetStageLightRecord(int32_t slot, const StageLight* record);
void SetStageLightAmbient(int32_t slot, float value);
void SetDefaultLightIndex(int32_t index);
void SetObjectLightIndex(int32_t index);
void SetPlayerLightIndex(int32_t player, int32_t index);
// Default 0, both players 0, both saved 0, object light 2; graphics light 0 on
// and lights 1-4 off in the light-enable mask.
void ResetStageLightState();

// The object-light manager's table: entries added this frame per player.
constexpr int kObjectLightsPerPlayer = 16;
struct ObjectLightTable {
    int16_t count[2];
    StageLight entries[2][kObjectLightsPerPlayer];
};
static_assert(sizeof(ObjectLightTable) == 1028, "ObjectLightTable is 1,028 bytes");

extern Task* ObjLightManagerTask;
Task* CreateObjLightManager();
void EfObjLightExec(Task* task);
void FreeObjectLightTable(Task* task);
// Adds one light for player 0 or 1 this frame: the template from `source`
// toward the player, its colour scaled by (range - d) / range. The stored entry,
// or null when refused (no manager, player above 1 or absent, 16 entries
// already, d not below the range). A source within 0.16 of the player lights
// straight down.
StageLight* AddObjectLightForPlayer(int32_t player, const VxVector* source, const StageLight* templ, float range);
void JitterObjectLight(StageLight* entry);
// The blends of a player's entries with its base slot (MixObjectLights on the
// StageLight form, the Override form on the override slot).
void MixObjectLights(int32_t player, StageLight* out);
void MixObjectLightsOverride(int32_t player, StageLightOverride* out);
int32_t GetPrevCollisionListCount(int32_t which);
