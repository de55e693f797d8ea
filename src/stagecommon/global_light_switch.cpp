#include "src/stagecommon/global_light_switch.h"

#include "src/land/c_colli.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/object/set.h"

// kind, form, class mask, strength, flags, centre, sizes, angles.
const CollisionShape kGlobalLightShapes[4] = {
    {0, 4, 0xf0, 0, 0x382000u, {0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 1.0f, 0, 0, 0},  // "CUBE"
    {1, 0, 0xf0, 0, 0x382000u, {0.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 0.0f, 0, 0, 0},  // "SPHERE"
    {2, 2, 0xf0, 0, 0x382000u, {0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 0.0f, 0, 0, 0},  // "CYLINDER"
    {3, 2, 0x70, 0, 0x2400u, {0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 0.0f, 0, 0, 0},    // "OUT OF ORDER"
};

Task* GlobalLightManagerTask = nullptr;

namespace {

// The volumes' collision class.
constexpr int32_t kGlobalLightVolumeClass = 4;

// The manager's ObjectWork holds its state: bit p of the action byte is player
// p's hit this frame, bit p of the next-action byte the previous frame's.
uint8_t& GlobalLightHitsNow(Task* manager) { return manager->objectWork->action; }
uint8_t& GlobalLightHitsBefore(Task* manager) { return manager->objectWork->nextAction; }

// Step 2 of the load: one live manager. False when it cannot be made now.
bool EnsureGlobalLightManager() {
    if (GlobalLightManagerTask != nullptr) return true;
    Task* m = CreateTaskWithWorks(kTaskWorkObject, 1, &ObjectGlobalLightManager, "ObjectGlobalLightManager");
    if (m == nullptr) return false;
    m->destructor = &ObjectGlobalLightManagerDestroy;
    GlobalLightManagerTask = m;
    return true;
}

}  // namespace

int32_t CollisionHitByPlayer(const CollisionRecord* record, int32_t player) {
    if (record == nullptr || player < 0 || player >= kPlayerSlotCount) return 0;
    const Task* own = PlayerTasks[player];
    if (own == nullptr) return 0;
    int32_t count = record->hitCount;
    if (count > kCollisionHits) count = kCollisionHits;
    for (int32_t i = 0; i < count; ++i) {
        const CollisionHit& h = record->hits[i];
        if (h.partnerShape == 0xFF || h.ownShape != 0 || h.partner != own) continue;
        const ObjectWork* o = h.partner->objectWork;
        if (o != nullptr && o->collision != nullptr && o->collision->collisionClass == 0) return 1;
    }
    return 0;
}

void GlobalLightReportHit(int32_t player) {
    if (GlobalLightManagerTask == nullptr || GlobalLightManagerTask->objectWork == nullptr) return;
    if (player < 0 || player > 1) return;
    GlobalLightHitsNow(GlobalLightManagerTask) |= static_cast<uint8_t>(1u << player);
}

void ObjectGlobalLightSwitch(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (!EnsureGlobalLightManager()) return;  // the volume tries again next frame
    // The angles are rewritten only once the record exists, so a load that
    // has to try again still finds the kind in angle z.
    const int32_t kind = o->ang.z & 3;
    if (CollisionInit(task, &kGlobalLightShapes[kind], 1, kGlobalLightVolumeClass) == 0 || o->collision == nullptr)
        return;
    o->spare = static_cast<uint16_t>(kind);  // the kind stays in the second word
    o->ang.x = 0;
    o->ang.z &= ~0xFF;
    CollisionShape& s = o->collision->shapes[0];
    s.a = o->scale.x;
    s.b = o->scale.y;
    s.c = o->scale.z;
    if (kind == kGlobalLightCube) s.angleZ = o->ang.z;
    CollisionCalcRadius(task);
    task->exec = &ObjectGlobalLightSwitchExec;
    task->display = &EmptyFunction;
}

void ObjectGlobalLightSwitchExec(Task* task) {
    if (CheckRangeOutDefault(task) != 0) return;
    const CollisionRecord* record = task->objectWork->collision;
    for (int32_t p = 0; p < 2; ++p)
        if (CollisionHitByPlayer(record, p) != 0) GlobalLightReportHit(p);
    CollisionRegister(task);
}

void ObjectGlobalLightManager(Task* task) { task->exec = &ObjectGlobalLightManagerExec; }

void ObjectGlobalLightManagerExec(Task* task) {
    if (task->objectWork == nullptr) return;
    const uint8_t now = GlobalLightHitsNow(task), before = GlobalLightHitsBefore(task);
    for (int32_t p = 0; p < 2; ++p) {
        const bool in = (now >> p) & 1, was = (before >> p) & 1;
        if (in && !was) SetPlayerLightIndex(p, kGlobalLightSwitchLight);
        else if (!in && was) SetPlayerLightIndex(p, StageLightIndexes.defaultIndex);
    }
    GlobalLightHitsBefore(task) = now;
    GlobalLightHitsNow(task) = 0;
}

void ObjectGlobalLightManagerDestroy(Task* task) {
    if (GlobalLightManagerTask == task) GlobalLightManagerTask = nullptr;
}
