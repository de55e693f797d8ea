// Stage fog: the fog file record, its conversion into the graphics layer's fog
// settings (alone or as a blend of two records), and the manager and worker
// tasks that keep the fog applied every frame.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

// One fog record; the fog file holds the same 528 bytes, every word big-endian.
struct FogData {
    uint32_t flags;       // bit 1: near distance and the mode index in bits 16-19 are used
    uint32_t colour;      // 0x..RRGGBB; the top byte is not used
    float farDistance;    // where fog is full; kFogOffDistance or more: no fog
    float nearDistance;   // where fog starts (with flag bit 1 only)
    uint32_t table[128];  // carried, not read
};
static_assert(sizeof(FogData) == 528, "FogData is 528 bytes");

constexpr uint32_t kFogFlagNearAndMode = 0x2;
constexpr float kFogOffDistance = 100000.0f;
// The header words a fog file must hold to count as a fog file.
constexpr int32_t kFogHeaderBytes = 16;

// The record stage code points at: fog A, fog B (null: no blend) and the blend
// factor from A (0) to B (1).
struct FogControlRecord {
    FogData* a;
    FogData* b;
    float blend;
};
extern FogControlRecord FogControl;

// The manager ("FogtaskManExec") and worker ("FogTaskExec") tasks, null when
// none runs.
extern Task* FogTask;
extern Task* FogWorkerTask;
// Non-zero while a stage fog file is in force; the view defaults, the task
// display and the screen fade apply their own fog only when it is 0.
extern int32_t StageFogFileActive;
// Set for a stage's duration by the stages that want the common pick-ups
// drawn without fog; 0 otherwise.
extern int32_t UnfoggedItemsFlag;

// The graphics layer's mode for a record: the mode index table for indexes 0-5;
// any other index gives mode 5.
int32_t FogModeOf(const FogData& data);

// Reads a fog file into `out`: 1 when read. A missing, unreadable or too large
// file, or one shorter than its four header words, gives a no-fog record (all
// zero, far kFogOffDistance) and 0. A file shorter than the record leaves the
// rest zero; a longer one gives its first 528 bytes.
int32_t LoadFogFile(const char* name, FogData* out);
// Sets the fog from one record.
void ApplyFogData(const FogData* data);
// The worker's blend of FogControl's two records.
void BlendFogData();

// Starts the manager with `buffer` as fog A, loaded from `fileName`; a null
// buffer uses a record of the fog module's own. Nothing when a manager runs.
// Returns the manager (the running one when there was one).
Task* StartFogTask(const char* fileName, FogData* buffer);
// Starts the manager without fog data. Nothing when a manager runs.
Task* StartFogTaskNoFile();
// Stops the manager and turns the fog off.
void ResetFog();

void FogtaskManExec(Task* task);
void FogTaskExec(Task* task);
void OnFogTaskFreed(Task* task);
void OnFogManagerFreed(Task* task);
