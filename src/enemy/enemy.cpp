// The enemy kernel: see enemy.h.
#include "src/enemy/enemy.h"

#include <cstring>
#include <unordered_map>

#include "port/vx_angle.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/enemy/explosion/explosion.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/object/minimal.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/o_itembox.h"
#include "src/object/object_hooks.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_line3d.h"

uint8_t EnemyGroupCounts[256] = {};
uint16_t EnemyGroupMask = 0;

void ClearEnemyGroupCounts() {
    std::memset(EnemyGroupCounts, 0, sizeof EnemyGroupCounts);
    EnemyGroupMask = 0;
}

namespace {

constexpr const char* kEnemySource = "enemy";
constexpr uint16_t kObjectHitFlag = 0x4;
constexpr uint16_t kObjectDefeated = 0x100;

// The records AllocEnemyWork made, with the task each was made for.
std::unordered_map<const void*, const Task*>& Records() {
    static std::unordered_map<const void*, const Task*> records;
    return records;
}

bool IsLiveRecord(const void* record) { return IsLiveGameBlock(static_cast<const uint8_t*>(record) - 4); }

// A player number handed on from another object's bytes: only an existing
// player (0 or 1) counts, anything else is nobody.
int32_t CheckedPlayer(int32_t player) {
    if (player != 0 && player != 1) return -1;
    return PlayerObjectWorks[player] != nullptr ? player : -1;
}

// Gives the group count back once; a count already at 0 (the stage start
// cleared the table under a live enemy) stays 0.
void ReturnGroupCount(EnemyWork* enemy) {
    if ((enemy->flags & kEnemyGroupCounted) == 0) return;
    enemy->flags = uint16_t(enemy->flags & ~kEnemyGroupCounted);
    if (EnemyGroupCounts[enemy->groupId] != 0) --EnemyGroupCounts[enemy->groupId];
}

// The world centre of the object's first collision shape, or its position.
VxVector FirstShapeCentre(const ObjectWork* object) {
    VxVector centre = object->pos;
    const CollisionRecord* record = object->collision;
    if (record != nullptr && record->shapes != nullptr && record->shapeCount > 0)
        CollisionShapeCenter(object, &record->shapes[0], &centre);
    return centre;
}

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
    &WalkerCountBlastKill,
    &ReleaseHeldObject,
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

EnemyWork* AllocEnemyWorkWithId(Task* task) {
    EnemyWork* work = AllocEnemyWork(task);
    if (work == nullptr) return nullptr;
    ObjectWork* object = task->objectWork;
    if (object != nullptr) {
        work->groupId = uint8_t(object->ang.y & 0xFF);
        object->ang.y &= 0xFF00;
    }
    // The hunt manager files the candidate only while a hunt is being set up
    // (state 1 to 3) and, in two-player play, only when its message allows.
    if (work->groupId != 0xFF && object != nullptr)
        EnemyCalls.registerHuntPiece(kHuntKindEnemy, work->groupId, &object->pos);
    ++EnemyGroupCounts[work->groupId];
    work->flags |= kEnemyGroupCounted;
    return work;
}

EnemyWork* GetEnemyWork(const Task* task) {
    if (task == nullptr || task->velocityWork == nullptr) return nullptr;
    const void* record = task->velocityWork;
    auto it = Records().find(record);
    if (it == Records().end() || it->second != task || !IsLiveRecord(record)) return nullptr;
    return reinterpret_cast<EnemyWork*>(task->velocityWork);
}

// ---- Damage and defeat ----

int32_t EnemyCheckDamage(ObjectWork* object, EnemyWork* enemy) {
    if (object == nullptr || enemy == nullptr) return 0;
    if ((object->flags & kObjectHitFlag) != 0) {
        Task* owner = object->collision != nullptr ? object->collision->owner : nullptr;
        if (owner != nullptr) {
            CollisionResetHitIterator();
            Task* partner = CollisionNextPlayerHitTask(owner);
            if (partner == nullptr) {
                CollisionResetHitIterator();
                partner = CollisionNextClass1HitTask(owner);
            }
            if (partner != nullptr) {
                enemy->flags |= kEnemyHitByPlayer;
                const int32_t player = GetPlayerNumberOfTask(partner);
                if (player != -1) BouncePlayerAfterHit(player);
            }
        }
        enemy->squashSpeed = 0.35f;
        return 1;
    }
    // No bomb has blasted yet: nothing is in a blast.
    if (BlastAreaHook == nullptr) return 0;
    return BlastAreaHook(&object->pos) != 0 ? 1 : 0;
}

void BouncePlayerAfterHit(int32_t player) {
    if (CheckedPlayer(player) < 0) return;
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

void EnemySavePosition(EnemyWork* enemy, const ObjectWork* object) {
    if (enemy == nullptr || object == nullptr) return;
    enemy->previousPosition = object->pos;
    if (enemy->groupId != 0xFF) EnemyCalls.findHuntPiece(kHuntKindEnemy, enemy->groupId, &object->pos);
}

int32_t EnemyAttackingPlayer(Task* task) {
    if (task == nullptr) return -1;
    CollisionResetHitIterator();
    Task* partner = CollisionNextPlayerHitTask(task);
    if (partner == nullptr) return -1;
    return CheckedPlayer(GetPlayerNumberOfTask(partner));
}

void EnemyDefeated(ObjectWork* object, EnemyWork* enemy) {
    if (object == nullptr || enemy == nullptr) return;
    Task* owner = object->collision != nullptr ? object->collision->owner : nullptr;
    const int32_t player = EnemyAttackingPlayer(owner);
    if (enemy->groupId != 0xFF) {
        const VxVector centre = FirstShapeCentre(object);
        EnemyCalls.collectHuntPiece(kHuntKindEnemy, enemy->groupId, player, &centre);
    }
    if (enemy->heldObject == nullptr) EnemyCalls.countBlastKill(object);
    ReturnGroupCount(enemy);
    object->flags |= kObjectDefeated;
    enemy->flags |= kEnemyDestroyed;
    if ((enemy->flags & (kEnemyDeathBurst | kEnemyDropsAnimal | kEnemyDropsDrive)) == 0) return;
    const VxVector centre = FirstShapeCentre(object);
    if ((enemy->flags & kEnemyDeathBurst) != 0) {
        EnemyCalls.explosionParticle(&centre, &enemy->velocity, 16.0f);
        EnemyCalls.playSoundAt(&centre, 0x8015, 0, 0, 127);
    }
    if (TwoPlayerMode != 0) return;
    if ((enemy->flags & kEnemyDropsDrive) != 0) EnemyCalls.gardenDrive(&centre);
    if ((enemy->flags & kEnemyDropsAnimal) != 0) EnemyCalls.minimalAt(centre.x, centre.y, centre.z);
}

void EnemyDestructor(Task* task) {
    if (task == nullptr) return;
    EnemyWork* work = GetEnemyWork(task);
    if (work != nullptr) {
        if (work->heldObject != nullptr) EnemyCalls.releaseHeldObject(&work->heldObject);
        work->heldObject = nullptr;
        ReturnGroupCount(work);
    }
    if (task->objectWork != nullptr) EnemyCalls.stopOwnerSounds(EnemySoundOwner(task->objectWork));
    if (work != nullptr) {
        Records().erase(work);
        FreeTaskWorkSlot(task, &task->velocityWork);
    }
}

// ---- Texture holders ----

void LoadEnemyTexHolder(EnemyTexHolder* holder) {
    if (holder == nullptr || holder->task != nullptr) return;
    Task* task = CreateTask(0, nullptr, "ManTex");
    if (task == nullptr) return;  // no holder, nothing loaded: the next load tries again
    EnemyCalls.loadTexlist(holder->name, holder->list);
    // The user slot names the holder (not a record of its own): the
    // destructor clears it before the task's works are freed.
    task->userWork = reinterpret_cast<TaskUserWork*>(holder);
    task->destructor = &EnemyTexHolderDestructor;
    holder->task = task;
}

void EnemyTexHolderDestructor(Task* task) {
    if (task == nullptr) return;
    auto* holder = reinterpret_cast<EnemyTexHolder*>(task->userWork);
    task->userWork = nullptr;
    if (holder == nullptr) return;
    if (holder->list != nullptr) EnemyCalls.releaseTexlist(holder->list);
    if (holder->task == task) holder->task = nullptr;
}

namespace {
int RealDrawModelAdapter(VxChunkModel* model) { return vxDrawChunkModel(model); }
}  // namespace
