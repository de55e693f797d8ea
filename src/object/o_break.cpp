// Breakable parts and break sounds: see o_break.h.
#include "src/object/o_break.h"

#include "platform/crt.h"
#include "src/land/c_colli.h"
#include "src/object/ef_flash.h"
#include "src/object/ef_particles.h"
#include "src/object/enemy_work.h"
#include "src/object/set.h"
#include "src/sound/sound.h"

const CollisionShape kBreakablePartShape = {12,   kShapeSphere, 0x77, 0, 0x00FC0000u, {0.0f, 0.0f, 0.0f},
                                            1.0f, 0.0f,         0.0f, 0, 0,           0};

const int32_t kBreakSoundRandomEffects[5] = {0x1010, 0x1011, 0x1004, 0x100C, 0x8015};

namespace {

constexpr float kSmokeSize = 6.0f;
constexpr float kFlashSize = 20.0f;
constexpr int32_t kFlashSparks = 3;
constexpr float kFlashDepthOffset = 30.0f;
constexpr int32_t kBreakVolumeOffset = 127;
constexpr int32_t kCrumbleKind = 5;
constexpr int32_t kRandomKind = 10;

Task* CreatePart(Task* parent, const VxVector* position, uint8_t mode, int32_t index, TaskCallback exec) {
    if (parent == nullptr) return nullptr;
    Task* part = CreateChildTask(kTaskWorkObject, exec, parent);
    if (part == nullptr) return nullptr;
    ObjectWork* o = part->objectWork;
    if (position != nullptr) o->pos = *position;
    o->action = mode;
    o->character = static_cast<uint8_t>(index);
    return part;
}

// The target collision of the first two kinds; false when it cannot be made.
bool InitTarget(Task* part) {
    if (!CollisionInit(part, &kBreakablePartShape, 1, kBreakablePartClass)) return false;
    CollisionRecord* record = part->objectWork->collision;
    record->flags = static_cast<uint16_t>(record->flags & ~kCollisionNearList);
    return true;
}

// The part's bits in its parent's byte 1.
void MarkParent(Task* part) {
    Task* parent = part->parent;
    if (parent == nullptr || parent->objectWork == nullptr) return;
    const ObjectWork* o = part->objectWork;
    uint8_t& bits = parent->objectWork->nextAction;
    const int32_t index = o->character;
    if (o->action == kBreakablePartPaired) {
        if (index >= 4) return;
        const uint8_t hit = static_cast<uint8_t>(1u << (2 * index));
        const uint8_t held = static_cast<uint8_t>(2u << (2 * index));
        // Only a real enemy record is read as one.
        const EnemyWork* enemy = GetEnemyWork(part);
        bits = static_cast<uint8_t>(bits | hit);
        if (enemy != nullptr && enemy->heldObject != nullptr) bits = static_cast<uint8_t>(bits | held);
        else bits = static_cast<uint8_t>(bits & ~held);
    } else {
        if (index >= 8) return;
        bits = static_cast<uint8_t>(bits | (1u << index));
    }
}

}  // namespace

Task* CreateBreakablePart(Task* parent, const VxVector* position) {
    return CreatePart(parent, position, kBreakablePartSingle, 0, &BreakablePartLoad);
}

Task* CreateBreakablePartPaired(Task* parent, const VxVector* position) {
    return CreatePart(parent, position, kBreakablePartPaired, 0, &BreakablePartLoad);
}

Task* CreateBreakablePartEx(Task* parent, const CollisionShape* shapes, const VxVector* position, int32_t index) {
    if (index < 0 || index > 255) return nullptr;
    Task* part = CreatePart(parent, position, kBreakablePartSingle, index, &BreakablePartExec);
    if (part == nullptr) return nullptr;
    part->destructor = &EnemyCommonDestructor;
    if ((shapes != nullptr && !CollisionInit(part, shapes, 1, kBreakablePartClass)) ||
        AllocEnemyWork(part) == nullptr) {
        FreeTask(part);
        return nullptr;
    }
    return part;
}

void BreakablePartLoad(Task* task) {
    task->exec = &BreakablePartExec;
    task->destructor = &EnemyCommonDestructor;
    // A part whose records cannot be had is simply missing.
    if (!InitTarget(task) || AllocEnemyWork(task) == nullptr) task->exec = &FreeTask;
}

void BreakablePartExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if ((o->flags & kBreakablePartHitFlag) != 0) {
        MarkParent(task);
        const VxVector still{0.0f, 0.0f, 0.0f};
        SpawnSmokePuff(&o->pos, &still, kSmokeSize);
        CreateFlashKindEx(o->pos.x, o->pos.y, o->pos.z, kFlashSize, kFlashSparks, kFlashDepthOffset);
        DestroySetObject(task);  // clears a placement's bits when it has one; exec FreeTask
        return;
    }
    const bool parentGoing = task->parent != nullptr && task->parent->exec == &FreeTask;
    if (!parentGoing && o->nextAction == 0) CollisionRegister(task);
}

int32_t BreakSoundEffect(int32_t kind) {
    switch (kind) {
        case 0:
        case 7: return 0x1011;
        case 1:
        case 2:
        case 4:
        case 5: return 0x8015;
        case 3: return 0x1022;
        case 6: return 0x1010;
        case 8: return 0x1004;
        case 9: return 0x100C;
        default: return -1;
    }
}

void PlayBreakSound(int32_t kind, const VxVector* position) {
    int32_t effect = -1;
    if (kind == kRandomKind) {
        effect = kBreakSoundRandomEffects[crt::FloatToInt(crt::Rand01() * 100.0f) % 5];
    } else if (kind == kCrumbleKind) {
        Task* timer = CreateTaskWithWorks(kTaskWorkObject, 3, &ComObjDmySe, "ComObjDmySe");
        if (timer == nullptr) return;  // no work record: nothing plays
        ObjectWork* o = timer->objectWork;
        o->spare = static_cast<uint16_t>(crt::FloatToInt(crt::Rand01() * 8.0f + 4.0f));
        o->nextAction = static_cast<uint8_t>(crt::FloatToInt(crt::Rand01() * 2.0f + 1.0f));
        effect = BreakSoundEffect(kind);
    } else {
        effect = BreakSoundEffect(kind);
    }
    if (effect < 0) return;
    PlaySoundEffectAt(position, effect, 0, 0, kBreakVolumeOffset);
}

void ComObjDmySe(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const int16_t word = static_cast<int16_t>(static_cast<int16_t>(o->spare) - 1);
    o->spare = static_cast<uint16_t>(word);
    if (word >= 0) return;
    o->spare = static_cast<uint16_t>(crt::FloatToInt(crt::Rand01() * 8.0f + 6.0f));
    const int8_t left = static_cast<int8_t>(o->nextAction);
    if (left <= 0) {
        task->exec = &FreeTask;
        return;
    }
    o->nextAction = static_cast<uint8_t>(left - 1);
}
