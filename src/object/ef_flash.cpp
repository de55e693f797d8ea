#include "src/object/ef_flash.h"

#include "platform/crt.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_sparks.h"
#include "src/object/ef_tint.h"

FlashCall LastFlashCall = {};
int32_t FlashCallCount = 0;

namespace {

// The timer's record in the velocity work.
struct FlashTimerWork {
    float timer;
};
static_assert(sizeof(FlashTimerWork) <= sizeof(PlayerVelocityWork), "the timer fits the velocity work");

constexpr float kTimerStep = 0.4f;
constexpr float kTimerEnd = 7.0f;
// Sparks never land: their floor lies far below anything.
constexpr float kFlashNoFloor = -100000.0f;

void SpawnFlashSprite(const ObjectWork* o) {
    const VxVector still{0.0f, 0.0f, 0.0f};
    SpawnExplosionSprite(&o->pos, &still, o->scale.x, o->scale.y);
}

void FlashSparks(Task* task) {
    ObjectWork* o = task->objectWork;
    float* timer = FlashTimer(task);
    if (timer == nullptr) {
        o->action = 2;
        return;
    }
    *timer += kTimerStep;
    if (*timer > kTimerEnd) {
        o->action = 2;
        return;
    }
    const float s = o->scale.x * 0.05f;
    for (int32_t i = 0; i < o->character; ++i) {
        VxVector v;
        v.x = (crt::Rand01() * 5.5f - 2.75f) * s;
        v.y = (crt::Rand01() * 5.5f - 2.0f) * s;
        v.z = (crt::Rand01() * 5.5f - 2.75f) * s;
        AddTrailSpark(&v, &o->pos, 0.0f, kFlashNoFloor);
    }
}

}  // namespace

float* FlashTimer(Task* task) {
    if (task == nullptr || task->velocityWork == nullptr) return nullptr;
    return &reinterpret_cast<FlashTimerWork*>(task->velocityWork)->timer;
}

void OnFlashFreed(Task* task) {
    if (task != nullptr && task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
}

void FlashManager(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    switch (o->action) {
        case 0:
            task->destructor = &OnFlashFreed;
            if (float* timer = FlashTimer(task)) *timer = 0.0f;
            SpawnFlashSprite(o);
            o->action = 1;
            break;
        case 1: FlashSparks(task); break;
        default: KillTaskNextStep(task); break;
    }
}

ObjectWork* CreateFlashKindEx(float x, float y, float z, float size, int32_t sparksPerFrame, float depthOffset) {
    const VxVector at{x, y, z};
    LastFlashCall = {at, size, sparksPerFrame, depthOffset};
    ++FlashCallCount;
    if (ExplosionHook != nullptr) {
        const VxVector still{0.0f, 0.0f, 0.0f};
        ExplosionHook(&at, &still, size, 0.0f);
    }
    Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 3, &FlashManager, "FlashManager");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr || task->velocityWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    ObjectWork* o = task->objectWork;
    o->action = 0;
    o->character = static_cast<uint8_t>(sparksPerFrame < 0 ? 0 : (sparksPerFrame > 255 ? 255 : sparksPerFrame));
    o->pos = at;
    o->scale.x = size;
    o->scale.y = depthOffset;
    return o;
}

ObjectWork* CreateFlashKind(float x, float y, float z, float size, int32_t sparksPerFrame) {
    return CreateFlashKindEx(x, y, z, size, sparksPerFrame, 0.0f);
}

ObjectWork* CreateFlash(float x, float y, float z, float size) { return CreateFlashKindEx(x, y, z, size, 3, 0.0f); }

ObjectWork* CreateFlash(const VxVector* position, float size) {
    if (position == nullptr) return nullptr;
    return CreateFlash(position->x, position->y, position->z, size);
}

ObjectWork* CreateFlashKind(const VxVector* position, float size, int32_t sparksPerFrame) {
    if (position == nullptr) return nullptr;
    return CreateFlashKind(position->x, position->y, position->z, size, sparksPerFrame);
}
