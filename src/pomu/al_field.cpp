#include "src/pomu/al_field.h"

#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/pomu_work.h"

namespace {

// The field's one sphere: touched by the shapes of every other class, centred
// on the field and unrotated; the creation sets its kind and radius.
const CollisionShape kFieldShapeTemplate = {0,     kShapeSphere, 0x70, 0x0C, 0xC8000, {0.0f, 0.0f, 0.0f},
                                            10.0f, 0.0f,         0.0f, 0,    0,       0};
constexpr int32_t kFieldCollisionClass = 3;

// The sphere is drawn only with the garden's debug drawing, which this build
// does not have.
void FieldDebugDisplay(Task*) {}

// Clears the owner's child-field member, whichever field it names now.
void FieldChildDestructor(Task* task) {
    if (task->parent == nullptr) return;
    if (PomuWork* owner = PomuWorkOf(task->parent); owner != nullptr) owner->fieldTask = nullptr;
}

// The shape, the centre, the radius and the lifetime; false when the
// collision record cannot be had.
bool FieldSetUp(Task* task, int32_t kind, const VxVector* position, float radius, int32_t lifetime) {
    if (CollisionInit(task, &kFieldShapeTemplate, 1, kFieldCollisionClass) == 0) return false;
    ObjectWork* object = task->objectWork;
    CollisionShape& shape = object->collision->shapes[0];
    shape.kind = uint8_t(kind);
    shape.a = radius;
    CollisionCalcRadius(task);
    if (position != nullptr) object->pos = *position;
    object->scale.x = radius;
    if (lifetime >= 1) {
        object->nextAction = 1;
        object->spare = uint16_t(lifetime);
    } else {
        object->nextAction = 0;
        object->spare = 0;
    }
    return true;
}

}  // namespace

Task* AL_CreateField(int32_t kind, const VxVector* position, float radius, int32_t lifetime) {
    Task* task = CreateTask(2, AL_FieldExecutor, "AL_FieldExecutor");
    if (task == nullptr) return nullptr;
    task->objectWork = AllocObjectWork();
    if (task->objectWork == nullptr || !FieldSetUp(task, kind, position, radius, lifetime)) {
        FreeTask(task);
        return nullptr;
    }
    task->display = FieldDebugDisplay;
    task->destructor = EmptyFunction;
    task->objectWork->ang.x = 0;
    return task;
}

Task* AL_CreateChildField(int32_t lifetime, const VxVector* position, Task* owner, int32_t kind, float radius) {
    if (owner == nullptr || owner->objectWork == nullptr) return nullptr;
    Task* task = CreateChildTask(kTaskWorkObject, AL_FieldExecutor, owner);
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr || !FieldSetUp(task, kind, position, radius, lifetime)) {
        FreeTask(task);
        return nullptr;
    }
    task->display = FieldDebugDisplay;
    task->destructor = FieldChildDestructor;
    // The owners of child fields are creatures: the member of their work
    // record names the newest one.
    PomuWorkOf(owner)->fieldTask = task;
    return task;
}

void AL_FieldExecutor(Task* task) {
    ObjectWork* object = task->objectWork;
    if (object == nullptr) return;
    if (object->nextAction != 0) {
        if (object->spare == 0) {
            FreeTask(task);
            return;
        }
        --object->spare;
    }
    CollisionRegister(task);
}
