// The kit's members not written yet: each keeps to its range, or does nothing.
#include "src/object/object_list.h"
#include "src/stg34/last_kit.h"

void ObjectGlobalLightSwitch(Task* task) { PlaceholderObjectExec(task); }
void ObjectStep(Task* task) { PlaceholderObjectExec(task); }
void ObjectStepB(Task* task) { PlaceholderObjectExec(task); }
void ObjectBlock(Task* task) { PlaceholderObjectExec(task); }
void ObjectBlock2(Task* task) { PlaceholderObjectExec(task); }
void ObjectShutter(Task* task) { PlaceholderObjectExec(task); }
void ObjectTimeSwitch(Task* task) { PlaceholderObjectExec(task); }
void ObjectClearSwitch(Task* task) { PlaceholderObjectExec(task); }
void ObjectGoalDoor(Task* task) { PlaceholderObjectExec(task); }

uint8_t StageSwitchFlags[kStageSwitchCount] = {};
Task* ClearSwitchTask = nullptr;

void BgColi(Task*) {}
int32_t CollisionHitByPlayer(const CollisionRecord*, int32_t) { return 0; }
void ClearRiderDeltaY(Task*) {}
void DrawChunkModelAdditive(VxChunkModel*, float, float, float, float) {}
