// The kit's members not written yet: each keeps to its range, or does nothing.
#include "src/object/object_list.h"
#include "src/stg34/last_kit.h"

void ObjectGlobalLightSwitch(Task* task) { PlaceholderObjectExec(task); }
void ObjectShutter(Task* task) { PlaceholderObjectExec(task); }
void ObjectTimeSwitch(Task* task) { PlaceholderObjectExec(task); }
void ObjectLaserBarrier(Task* task) { PlaceholderObjectExec(task); }
void ObjectElepil(Task* task) { PlaceholderObjectExec(task); }
void ObjectElepil2(Task* task) { PlaceholderObjectExec(task); }
void ObjectClearSwitch(Task* task) { PlaceholderObjectExec(task); }
void ObjectGoalDoor(Task* task) { PlaceholderObjectExec(task); }

uint8_t StageSwitchFlags[kStageSwitchCount] = {};
Task* ClearSwitchTask = nullptr;

int32_t CollisionHitByPlayer(const CollisionRecord*, int32_t) { return 0; }
void ClearRiderDeltaY(Task*) {}
void DrawModelAdditive(VxObject*) {}
void DrawChunkModelScaledTinted(VxChunkModel*, const VxVector*, int32_t) {}
void StartVibSlight() {}
void VibSlightExec(Task*) {}
