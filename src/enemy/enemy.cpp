// The enemy kernel: see enemy.h.
#include "src/enemy/e_dosk.h"
#include "src/enemy/enemy.h"

#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/o_itembox.h"
#include "src/player/player.h"
#include "src/player/player_service.h"

namespace {

constexpr uint16_t kEnemyObjectHitFlag = 0x4;
constexpr uint16_t kObjectDefeated = 0x100;

// The world centre of the object's first collision shape, or its position.
VxVector FirstShapeCentre(const ObjectWork* object) {
    VxVector centre = object->pos;
    const CollisionRecord* record = object->collision;
    if (record != nullptr && record->shapes != nullptr && record->shapeCount > 0)
        CollisionShapeCenter(object, &record->shapes[0], &centre);
    return centre;
}

}  // namespace

// ---- Allocation ----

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

// ---- Damage and defeat ----

int32_t EnemyCheckDamage(ObjectWork* object, EnemyWork* enemy) {
    if (object == nullptr || enemy == nullptr) return 0;
    if ((object->flags & kEnemyObjectHitFlag) != 0) {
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
    return DoskCheckedPlayer(GetPlayerNumberOfTask(partner));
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
    ReturnEnemyGroupCount(enemy);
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
