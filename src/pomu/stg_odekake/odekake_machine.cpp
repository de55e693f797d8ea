#include "src/pomu/stg_odekake/odekake_machine.h"

#include "src/kernel/task.h"

Task* OdekakeMachineTask = nullptr;
uint8_t OdekakeMachineAttention = 0;

namespace {

void OdekakeMachineDestructor(Task* task) {
    if (OdekakeMachineTask == task) {
        OdekakeMachineTask = nullptr;
        OdekakeMachineAttention = 0;
    }
}

}  // namespace

Task* ALO_CreateOdekakeMachine(const VxVector* position, int32_t yaw) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, ALO_OdekakeMachine, "ALO_OdekakeMachine");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    if (position != nullptr) task->objectWork->pos = *position;
    task->objectWork->ang.y = yaw;
    task->destructor = OdekakeMachineDestructor;
    return task;
}

void ALO_OdekakeMachine(Task* task) {
    if (task == nullptr) return;
    OdekakeMachineTask = task;
    OdekakeMachineAttention = 0;
    task->exec = EmptyFunction;
}
