// Common-object services: see objects.h.
#include "src/objects.h"

#include <cstdio>

#include "port/vx_object.h"
#include "src/game_flow.h"

StageHook StageHooks[kStageHookCount] = {};

Task* ExtraDisplayTask = nullptr;
int32_t ExtraDisplayResets = 0;

char StageMessageName[16] = {};
char LanguageFileName[16] = {};

int32_t CurrentStageLight = 0;
uint8_t PlayerLightBytes[2] = {};
uint32_t StageLightMask = 0;

int32_t StageFogFileActive = 0;
Task* FogTask = nullptr;

VxObject SearchBoxObjectTree = {0, nullptr, {0.0f, 0.0f, 0.0f}, {{0, 0, 0}}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr};

void ClearStageHooks() {
    for (StageHook& hook : StageHooks) hook = nullptr;
}

void Extra_Exec(Task* task) { ExtraDisplayTask = task; }

void Extra_Destructor(Task* task) {
    if (ExtraDisplayTask == task) ExtraDisplayTask = nullptr;
}

void ResetExtraDisplay() { ++ExtraDisplayResets; }

void PomuKeyTask(Task*) {}

void TakePomuKey(Task* task) {
    GardenKeyCollected = 1;
    if (task != nullptr) KillTaskNextStep(task);
}

static void KeepName(char (&dest)[16], const char* name) {
    std::snprintf(dest, sizeof(dest), "%s", name != nullptr ? name : "");
}

void LoadStageMessages(const char* name) { KeepName(StageMessageName, name); }
void FreeStageMessages() { StageMessageName[0] = '\0'; }
void LoadLanguageFile(const char* name) { KeepName(LanguageFileName, name); }
void FreeLanguageFile() { LanguageFileName[0] = '\0'; }

void LoadStageLights(const char*) { CurrentStageLight = 0; }

void SetStageLight(int32_t index) {
    if (index >= 0 && index < kStageLightCount) CurrentStageLight = index;
}

void ResetPlayerLights() {
    PlayerLightBytes[0] = 0;
    PlayerLightBytes[1] = 0;
    StageLightMask = 0;
}

static void FogDestructor(Task* task) {
    if (FogTask == task) FogTask = nullptr;
}

void FogExec(Task*) {}

Task* StartFogTask(const char* fileName, void*) {
    if (FogTask != nullptr) return FogTask;
    Task* task = CreateTask(0, &FogExec, "FogExec");
    if (task == nullptr) return nullptr;
    task->destructor = &FogDestructor;
    FogTask = task;
    StageFogFileActive = fileName != nullptr ? 1 : 0;
    return task;
}

void ResetFog() {
    if (FogTask != nullptr) FreeTask(FogTask);
    StageFogFileActive = 0;
}
