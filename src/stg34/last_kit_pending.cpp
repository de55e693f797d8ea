// The kit's members not written yet: each keeps to its range, or does nothing.
#include "src/object/object_list.h"
#include "src/stg34/last_kit.h"

void ObjectStep(Task* task) { PlaceholderObjectExec(task); }
void ObjectStepB(Task* task) { PlaceholderObjectExec(task); }
void ObjectBlock(Task* task) { PlaceholderObjectExec(task); }
void ObjectBlock2(Task* task) { PlaceholderObjectExec(task); }

uint8_t StageSwitchFlags[kStageSwitchCount] = {};
Task* ClearSwitchTask = nullptr;

void BgColi(Task*) {}
void DrawChunkModelAdditive(VxChunkModel*, float, float, float, float) {}
