// The walkers' bullets, shells and hit sparks: see walker_shot.h.
#include "src/figure/walker/walker_shot.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_ground.h"
#include "src/figure/commoneffect/powder.h"
#include "src/figure/walker/walker_gun.h"
#include "src/figure/walker/walker_sprite.h"
#include "src/figure/walker/walker_work.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"

namespace {

constexpr const char* kWalkerShotSource = "..\\..\\src\\figure\\gwalker\\walker_shot";

bool IsWalker(const WalkerWork* walker) {
    return walker != nullptr &&
           (walker->player.characterId == kWalkerIdGrimbolt || walker->player.characterId == kWalkerIdFerrin);
}

// Both shots: ObjectWork, collision, aim angles and the EnemyWork the land
// steps read.
bool SetupShot(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return false;
    o->kind = kWalkerShotKind;
    if (CollisionInit(task, &WalkerBulletShape, 1, 1) == 0 || o->collision == nullptr) return false;
    if (o->collision->shapes != nullptr) o->collision->shapes[0].flags |= 0x40000;
    o->collision->flags = static_cast<uint16_t>(o->collision->flags & ~kCollisionNearList);
    CollisionSetRadius(task, VecLength(o->scale) + 2.0f);
    WalkerAimAngles(&o->scale, &o->ang.x, &o->ang.y);
    o->ang.z = 0;
    EnemyWork* enemy = AllocEnemyWork(task);
    if (enemy == nullptr) return false;
    enemy->velocity = o->scale;
    enemy->home = o->pos;
    const float before = 2.0f;
    std::memcpy(&enemy->work5, &before, sizeof before);  // the word before the home position
    enemy->probeOffset = {0.0f, 0.0f, 0.0f};
    enemy->ceilingClearance = 3.0f;
    enemy->wallRadius = 3.0f;
    enemy->groundOffset = -3.0f;
    enemy->wallBounce = 0.8f;
    enemy->groundBounce = 0.8f;
    enemy->groundFriction = 1.0f;
    enemy->float7 = 0.8f;
    enemy->wallTurnStep = 0;
    task->destructor = nullptr;
    return true;
}

Task* LaunchShot(Task* parent, const VxVector* position, const VxVector* velocity, TaskCallback exec,
                 const char* name) {
    Task* task = parent != nullptr ? CreateChildTask(kTaskWorkObject, exec, parent)
                                   : CreateTaskWithWorks(kTaskWorkObject, 3, exec, name);
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->objectWork->pos = *position;
    task->objectWork->scale = *velocity;
    return task;
}

// The shot ends: action 1, its shape disabled.
void EndWalkerShot(Task* task) {
    ObjectWork* o = task->objectWork;
    o->action = 1;
    if (o->collision != nullptr && o->collision->shapes != nullptr) o->collision->shapes[0].flags |= kShapeDisabled;
}

// One flight step; `shell` adds the path flash.
void StepShot(Task* task, bool shell) {
    ObjectWork* o = task->objectWork;
    EnemyWork* enemy = GetEnemyWork(task);
    const bool marked = (o->flags & 0xC) != 0 || (o->collision != nullptr && (o->collision->flags & 0x10) != 0);
    if (marked) {
        EndWalkerShot(task);
        return;
    }
    CollisionResetHitIterator();
    if (CollisionHit* hit = CollisionNextHitByPartnerKind(task, 8)) {
        if (hit->partner != nullptr) {
            EndWalkerShot(task);
            return;
        }
    }
    o->pos.x += o->scale.x;
    o->pos.y += o->scale.y;
    o->pos.z += o->scale.z;
    if (shell) CreateGunfireSpark(&o->scale, &o->pos);
    if (enemy == nullptr) return;
    EnemyProbeSurfaces(enemy, o);
    EnemyCeilingStep(enemy, o);
    EnemyGroundStep(enemy, o);
    EnemyWallStep(enemy, o);
    if ((enemy->flags & (kEnemyOnGround | kEnemyTouchingWall)) != 0) EndWalkerShot(task);
}

void RunShot(Task* task, bool shell) {
    if (CheckRangeOutDefault(task)) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr || StageEnded == 1 || StageLogicFrames <= 1) {
        FreeTask(task);
        return;
    }
    if (o->action == 0) {
        StepShot(task, shell);
        ++o->spare;
        if (o->spare > 2 && o->collision != nullptr && o->collision->shapes != nullptr)
            o->collision->shapes[0].flags &= ~0x40000u;
        CollisionRegister(task);
        return;
    }
    const VxVector at = o->pos;
    const int32_t player = WalkerShotPlayer(task);
    const VxVector still{0.0f, 0.0f, 0.0f};
    CreatePowder(&at, kWalkerBurstPowder, &still, player);
    if (shell) SpawnWalkerExplosion(player, &at);
    else CreateGunfireBurst(&at);
    WalkerCalls.playSoundAt(&at, kWalkerSoundBurst, 0, 0, 0);
    FreeTask(task);
}

void DrawShotModel(Task* task, int16_t model, bool bindTexlist) {
    ObjectWork* o = task->objectWork;
    WalkerWork* walker = WalkerShotDrawer(task);
    if (o == nullptr || walker == nullptr || model < 0 || model >= kCharacterModelCount) return;
    VxObject* object = CharacterModelTable[model].object;
    if (object == nullptr || !vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y + 0x4000);
    if (o->ang.x & 0xFFFF) vxRotateX(m, o->ang.x);
    if (bindTexlist && walker->texlist != nullptr) vxSetTexlist(walker->texlist);
    vxDrawChunkObject(object);
    vxPopMatrix();
}

}  // namespace

const CollisionShape WalkerBulletShape = {0,    kShapeSphere, 0x07, 0xE1, 0x800400, {0.0f, 0.0f, 0.0f},
                                          2.0f, 0.0f,         0.0f, 0,    0,        0};

int32_t WalkerShotPlayer(const Task* shot) {
    const Task* parent = shot != nullptr ? shot->parent : nullptr;
    if (parent == nullptr) return 0;
    for (int32_t p = 0; p < kPlayerSlotCount; ++p)
        if (PlayerTasks[p] == parent) return p;
    return 0;
}

WalkerWork* WalkerShotDrawer(const Task* shot) {
    WalkerWork* first = WalkerOfPlayer(0);
    if (IsWalker(first)) return first;
    const Task* parent = shot != nullptr ? shot->parent : nullptr;
    if (parent == nullptr) return nullptr;
    for (int32_t p = 0; p < kPlayerSlotCount; ++p) {
        if (PlayerTasks[p] != parent) continue;
        WalkerWork* own = WalkerOfPlayer(p);
        return IsWalker(own) ? own : nullptr;
    }
    return nullptr;
}

Task* LaunchWalkerBullet(Task* parent, const VxVector* muzzle, const VxVector* velocity) {
    Task* task = LaunchShot(parent, muzzle, velocity, WalkerBulletExecutor, "WalkerBulletExecutor");
    if (task != nullptr) SetupWalkerBullet(task);
    CreateGunfireFlash(velocity, muzzle);
    return task;
}

Task* LaunchWalkerShell(Task* parent, const VxVector* position, const VxVector* velocity) {
    Task* task = LaunchShot(parent, position, velocity, WalkerBazookaExecutor, "WalkerBazookaExecutor");
    if (task != nullptr) SetupWalkerShell(task);
    return task;
}

void SetupWalkerBullet(Task* task) {
    if (!SetupShot(task)) return;
    task->display3 = DisplayWalkerBullet;
}

void SetupWalkerShell(Task* task) {
    if (!SetupShot(task)) return;
    task->display = DisplayWalkerShell;
}

void WalkerBulletExecutor(Task* task) { RunShot(task, false); }
void WalkerBazookaExecutor(Task* task) { RunShot(task, true); }

void DisplayWalkerBullet(Task* task) { DrawShotModel(task, kWalkerBulletModel, true); }

void DisplayWalkerShell(Task* task) {
    const WalkerWork* walker = WalkerShotDrawer(task);
    if (walker == nullptr) return;
    const int16_t model =
        walker->player.characterId == kWalkerIdGrimbolt ? kWalkerGrimboltShellModel : kWalkerFerrinShellModel;
    DrawShotModel(task, model, false);
}

// ---------------------------------------------------------------------------
// Hit spark: ObjectWork position; WalkerFxWork velocity and previous position.

void SpawnWalkerSpark(int32_t player, const VxVector* position, const VxVector* direction) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 3, WalkerSparkExec, "exec");
    if (task == nullptr) return;
    auto* fx = static_cast<WalkerFxWork*>(CallocTagged(1, sizeof(WalkerFxWork), kWalkerShotSource, 210));
    if (fx == nullptr) {
        FreeTask(task);
        return;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(fx);
    fx->player = static_cast<int8_t>(player);
    const int32_t y = 36864 + crt::FloatToInt(crt::Rand01() * 4096.0f);
    const int32_t x = crt::FloatToInt(crt::Rand01() * 8192.0f) - 4096;
    const int32_t z = crt::FloatToInt(crt::Rand01() * 8192.0f) - 4096;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, y);
    if (x & 0xFFFF) vxRotateX(&m, x);
    if (z & 0xFFFF) vxRotateZ(&m, z);
    VxVector turned{};
    vxMatrixTransform(&m, &turned, direction, 1);
    fx->velocity = {turned.x * kWalkerSparkSpeed, turned.y * kWalkerSparkSpeed, turned.z * kWalkerSparkSpeed};
    fx->position = *position;
    fx->size = 0.25f;
    task->objectWork->pos = *position;
    task->display3 = DisplayWalkerSpark;
}

void WalkerSparkExec(Task* task) {
    auto* fx = reinterpret_cast<WalkerFxWork*>(task->userWork);
    ObjectWork* o = task->objectWork;
    const bool alive = fx != nullptr && o != nullptr && fx->player >= 0 && fx->player < kPlayerSlotCount &&
                       PlayerTasks[fx->player] != nullptr && StageEnded == 0;
    if (!alive) {
        FreeTask(task);
        return;
    }
    fx->position = o->pos;
    o->pos.x += fx->velocity.x;
    o->pos.y += fx->velocity.y;
    o->pos.z += fx->velocity.z;
    SpawnWalkerTrail(fx->player, &fx->position, &o->pos);
    ++fx->frame;
    CheckRangeOut(task, 160000.0f);
}

void DisplayWalkerSpark(Task* task) {
    auto* fx = reinterpret_cast<WalkerFxWork*>(task->userWork);
    const ObjectWork* o = task->objectWork;
    if (fx == nullptr || o == nullptr) return;
    const WalkerWork* walker = WalkerOfPlayer(fx->player);
    int32_t entry = kWalkTexShot;
    if (walker != nullptr && (walker->player.upgrades & kWalkerUpgradedLook) != 0)
        entry =
            walker->player.characterId == kWalkerIdGrimbolt ? kWalkTexShotGrimboltUpgraded : kWalkTexShotFerrinUpgraded;
    const bool first = WalkerSpriteRunFirst(task, DisplayWalkerSpark);
    if (first) BeginWalkerSpriteRun();
    const bool textured = BindWalkerTexture(walker != nullptr ? walker->commonTexlist : nullptr, entry);
    DrawWalkerSprite(&o->pos, fx->size, 0, 0xFFFFFFFFu, textured);
    if (WalkerSpriteRunLast(task, DisplayWalkerSpark)) EndWalkerSpriteRun();
}
