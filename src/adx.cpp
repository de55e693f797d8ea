#include "src/adx.h"

#include "src/read_error.h"
#include "src/task.h"

Task* AdxTask = nullptr;
int32_t (*AdxVoiceLoadStatus)() = nullptr;

namespace {
void AdxTaskDestructor(Task*) { AdxTask = nullptr; }
}  // namespace

void ADX_TaskLoop(Task*) {}

void CreateAdxTask() {
  if (AdxTask != nullptr) return;
  Task* task = CreateTask(0, ADX_TaskLoop, "ADX_TaskLoop");
  if (task == nullptr) return;
  // The work record lives in the task's user slot, as a record of its own; the
  // kernel frees it with the task.
  auto* work = static_cast<AdxTaskWork*>(CallocTagged(1, sizeof(AdxTaskWork), "..\\..\\src\\adx", 1));
  if (work == nullptr) {
    FreeTask(task);
    return;
  }
  task->userWork = reinterpret_cast<TaskUserWork*>(work);
  work->queueArmed = 1;
  task->destructor = AdxTaskDestructor;
  AdxTask = task;
  if (AdxVoiceLoadStatus == nullptr) return;
  for (int32_t status = AdxVoiceLoadStatus(); status != 3 && status != 4; status = AdxVoiceLoadStatus())
    CheckReadError();
}

AdxTaskWork* GetAdxTaskWork() {
  return AdxTask != nullptr ? reinterpret_cast<AdxTaskWork*>(AdxTask->userWork) : nullptr;
}

void ClearAdxQueue() {
  AdxTaskWork* work = GetAdxTaskWork();
  if (work != nullptr) work->queueArmed = 1;
}
