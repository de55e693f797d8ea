// The enemy record: see enemy_work.h.
#include "src/object/enemy_work.h"

#include <cstring>
#include <unordered_map>

#include "port/vx_angle.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_line3d.h"
#include "src/land/land.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/minimal.h"
#include "src/object/object_hooks.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

uint8_t EnemyGroupCounts[256] = {};
uint16_t EnemyGroupMask = 0;
uint16_t ShoukoSwitchMask = 0;

void ClearEnemyGroupCounts() {
    std::memset(EnemyGroupCounts, 0, sizeof EnemyGroupCounts);
    EnemyGroupMask = 0;
    ShoukoSwitchMask = 0;
}

void ReturnEnemyGroupCount(EnemyWork* enemy) {
    if ((enemy->flags & kEnemyGroupCounted) == 0) return;
    enemy->flags = uint16_t(enemy->flags & ~kEnemyGroupCounted);
    if (EnemyGroupCounts[enemy->groupId] != 0) --EnemyGroupCounts[enemy->groupId];
}

namespace {

constexpr const char* kEnemySource = "enemy";

// The records AllocEnemyWork made, with the task each was made for.
std::unordered_map<const void*, const Task*>& Records() {
    static std::unordered_map<const void*, const Task*> records;
    return records;
}

bool IsLiveRecord(const void* record) { return IsLiveGameBlock(static_cast<const uint8_t*>(record) - 4); }

void RealExplosionParticle(const VxVector* position, const VxVector* velocity, float size) {
    SpawnExplosionParticle(position, velocity, size);
}

int32_t RealLoadTexlist(const char* name, VxTexlist* list) { return LoadTexlistFile(name, list); }

int RealDrawModelAdapter(VxChunkModel* model);

constexpr EnemyOutsideCalls kRealCalls = {
    &HuntRegisterPiece,
    &HuntFindPiece,
    [](int32_t kind, int32_t key, int32_t player, const VxVector* position) {
        HuntCollectPiece(kind, key, player, position);
    },
    [](ObjectWork* enemy) {
        if (ObjectCalls.countBlastKill != nullptr) ObjectCalls.countBlastKill(enemy);
    },
    [](Task** holder) {
        if (ObjectCalls.releaseHeldObject != nullptr) ObjectCalls.releaseHeldObject(holder);
        else if (holder != nullptr) *holder = nullptr;  // without the walkers: only let go
    },
    &RealExplosionParticle,
    &PlaySoundEffectAt,
    &StopOwnerSoundEffects,
    &SpawnGardenDrive,
    &SpawnMinimalAt,
    &SetPlayerVelocity,
    &Vibrate,
    &RealLoadTexlist,
    &vxReleaseTexlist,
    &SpawnDarkSmokeRing,
    [](VxChunkModel* model) { RealDrawModelAdapter(model); },
    &SetMaterialColorOffset,
    &DrawLine3D,
};

}  // namespace

EnemyOutsideCalls EnemyCalls = kRealCalls;

void ResetEnemyCalls() { EnemyCalls = kRealCalls; }

uint32_t EnemySoundOwner(const ObjectWork* object) { return uint32_t(reinterpret_cast<uintptr_t>(object)); }

// ---- Allocation ----

EnemyWork* AllocEnemyWork(Task* task) {
    if (task == nullptr) return nullptr;
    // Forget records freed since (their blocks may be handed out again).
    for (auto it = Records().begin(); it != Records().end();)
        it = IsLiveRecord(it->first) ? std::next(it) : Records().erase(it);
    if (task->velocityWork != nullptr) {
        task->exec = &FreeTask;
        return nullptr;
    }
    auto* work = static_cast<EnemyWork*>(CallocTagged(1, sizeof(EnemyWork), kEnemySource, 106));
    if (work == nullptr) {
        task->exec = &FreeTask;
        return nullptr;
    }
    work->catcherPlayer = 0xFF;
    work->groupId = 0xFF;
    work->attacker = 0xFF;
    work->flags = kEnemyAirborne;
    if (task->objectWork != nullptr) work->home = task->objectWork->pos;
    work->probeOffset = {0.0f, 5.0f, 0.0f};
    work->ceilingClearance = 10.0f;
    work->wallRadius = 15.0f;
    work->groundOffset = -1.0f;
    work->groundSnap = 50.0f;
    work->wallBounce = 0.7f;
    work->groundBounce = 0.9f;
    work->groundFriction = 0.8f;
    work->float7 = 0.1f;
    work->wallTurnStep = 1024;
    work->turnStep = 256;
    work->sightAngle = 14563;
    work->sightRange2 = 22500.0f;
    work->nearRange2 = 1225.0f;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(work);
    Records()[work] = task;
    return work;
}

EnemyWork* GetEnemyWork(const Task* task) {
    if (task == nullptr || task->velocityWork == nullptr) return nullptr;
    const void* record = task->velocityWork;
    auto it = Records().find(record);
    if (it == Records().end() || it->second != task || !IsLiveRecord(record)) return nullptr;
    return reinterpret_cast<EnemyWork*>(task->velocityWork);
}

// ---- The bounce ----

void BouncePlayerAfterHit(int32_t player) {
    if (player != 0 && player != 1) return;
    const ObjectWork* object = PlayerObjectWorks[player];
    const PlayerWork* work = PlayerWorks[player];
    if (object == nullptr || work == nullptr) return;
    if ((object->flags & kPlayerFlagAttacking) == 0 || (object->flags & kPlayerFlagsGrounded) != 0) return;
    const int32_t character = work->characterId;
    const bool heroOrRival = character == 0 || character == 1;
    const bool diggerOrBat = (character == 4 || character == 5) && (object->action == 6 || object->action == 76);
    if (!heroOrRival && !diggerOrBat) return;
    const VxVector& g = Gravity.direction;
    EnemyCalls.setPlayerVelocity(player, -2.0f * g.x, -2.0f * g.y, -2.0f * g.z);
    EnemyCalls.vibrate(player, 15, 0, 6);
}

// ---- The destructor ----

void EnemyDestructor(Task* task) {
    if (task == nullptr) return;
    EnemyWork* work = GetEnemyWork(task);
    if (work != nullptr) {
        if (work->heldObject != nullptr) EnemyCalls.releaseHeldObject(&work->heldObject);
        work->heldObject = nullptr;
        ReturnEnemyGroupCount(work);
    }
    if (task->objectWork != nullptr) EnemyCalls.stopOwnerSounds(EnemySoundOwner(task->objectWork));
    if (work != nullptr) {
        Records().erase(work);
        FreeTaskWorkSlot(task, &task->velocityWork);
    }
}

uint32_t EnemyTaskSoundOwner(const Task* task) { return uint32_t(reinterpret_cast<uintptr_t>(task)); }

void EnemyTaskSoundDestructor(Task* task) {
    if (task == nullptr) return;
    EnemyDestructor(task);
    EnemyCalls.stopOwnerSounds(EnemyTaskSoundOwner(task));
}

namespace {
int RealDrawModelAdapter(VxChunkModel* model) { return vxDrawChunkModel(model); }
}  // namespace
