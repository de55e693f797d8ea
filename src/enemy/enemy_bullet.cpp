// The enemy bullet: see enemy_bullet.h.
#include "port/vx_math.h"
#include "src/enemy/enemy_bullet.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/enemy/enemy_ground.h"
#include "src/enemy/sphere_chunk.h"
#include "src/enemy/spark/spark.h"
#include "src/object/ef_particles.h"
#include "src/land/pathctrl.h"
#include "src/player/score.h"
#include "src/object/set.h"

namespace {

// Below this length a velocity gives no direction: the angles stay 0.
constexpr float kNoDirection = 1.0e-6f;
constexpr uint16_t kBulletContactBits = 0x0001 | 0x0004 | 0x0008;
constexpr uint16_t kBulletRecordNearList = 0x0040;

// The bullet's sphere: radius 2.0, collision class 3.
const CollisionShape kEnemyBulletShape = {0x0C, 0,    0x70, 0xE2, 0x00808400u, {0.0f, 0.0f, 0.0f},
                                          2.0f, 0.0f, 0.0f, 0,    0,           0};

VxTexName g_bulletNames[1] = {{"ENEMY5", 0, {}}};
VxTexlist g_bulletTexlist = {g_bulletNames, 1};

// ---- The built-in models: a small textured ball for the shot, a smaller one
// for each trail piece, both glowing (source alpha onto the destination). ----

using BulletBallModel = SphereChunkModel<4, 6>;

void BulletBuildBall(BulletBallModel* out, float radius, float stretch) {
    // The ball is drawn along its flight axis (z), stretched by `stretch`;
    // glowing: source alpha onto the destination, unlit.
    BuildSphereChunk(
        out,
        [&](int, int, float theta, float phi, float* f) {
            const float n[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
            const float v[6] = {n[0] * radius, n[1] * radius, n[2] * radius * stretch, n[0], n[1], n[2]};
            std::memcpy(f, v, sizeof v);
        },
        1, kVxStripNoLight | kVxStripNoSpecular | kVxStripBlend, radius * (stretch > 1.0f ? stretch : 1.0f));
}

BulletBallModel* BulletBalls() {
    static BulletBallModel balls[2];
    static bool built = false;
    if (!built) {
        BulletBuildBall(&balls[0], 1.2f, 1.6f);
        BulletBuildBall(&balls[1], 0.9f, 1.0f);
        built = true;
    }
    return balls;
}

void Spend(ObjectWork* object) {
    object->scale.x = 5.0f;
    object->action = kBulletSpent;
    object->spare = 0;
    object->scale.y = 0.0f;
    if (object->collision != nullptr && object->collision->shapes != nullptr)
        object->collision->shapes[0].flags |= kShapeDisabled;
}

// Turns the top matrix by the angles: y, then x, then z, each only when set.
void BulletTurnTop(const VxAngle3& a) {
    if (a.y != 0) vxRotateYTop(a.y, nullptr);
    if (a.x != 0) vxRotateXTop(a.x, nullptr);
    if (a.z != 0) vxRotateZTop(a.z, nullptr);
}

void BulletRealSmokePuff(const VxVector* position, const VxVector* velocity, float size) {
    SpawnSmokePuff(position, velocity, size);
}

// Whether the trail of the bullet being drawn holds a pushed matrix.
bool g_trailPushed = false;

}  // namespace

EnemyTexHolder EnemyBulletTexHolder = {nullptr, "E_BULTEX", &g_bulletTexlist};

EnemyBulletOutsideCalls EnemyBulletCalls = {&BulletRealSmokePuff, &CreateSparks};
void ResetEnemyBulletCalls() { EnemyBulletCalls = {&BulletRealSmokePuff, &CreateSparks}; }

VxChunkModel* EnemyBulletModel() { return &BulletBalls()[0].model; }
VxChunkModel* EnemyBulletTrailModel() { return &BulletBalls()[1].model; }

void FireEnemyBullet(Task* parent, const VxVector* velocity, uint8_t landCheck, const VxVector* position) {
    if (velocity == nullptr || position == nullptr) return;
    Task* task = nullptr;
    if (parent != nullptr) {
        task = CreateChildTask(kTaskWorkObject, &EnemyBulletExecutor, parent);
        if (task == nullptr) return;
        if (task->objectWork == nullptr) {
            task->exec = &FreeTask;
            return;
        }
    } else {
        task = CreateTask(3, &EnemyBulletExecutor, "EnemyBulletExecutor");
        if (task == nullptr) return;
        ObjectWork* object = AllocObjectWork();
        if (object == nullptr) {
            FreeTask(task);
            return;
        }
        task->objectWork = object;
    }
    ObjectWork* object = task->objectWork;
    object->nextAction = landCheck;
    object->pos = *position;
    SetupEnemyBullet(task, velocity);
    LoadEnemyBulletTextures();
    const VxVector smoke = {velocity->x * 0.2f, velocity->y * 0.2f, velocity->z * 0.2f};
    EnemyBulletCalls.smokePuff(position, &smoke, 2.0f);
    const VxVector spark = {velocity->x * 0.1f, velocity->y * 0.1f, velocity->z * 0.1f};
    EnemyBulletCalls.sparks(8, position, &spark);
    EnemyCalls.playSoundAt(position, 0x4000, 0, 0, 127);
}

void SetupEnemyBullet(Task* task, const VxVector* velocity) {
    if (task == nullptr || task->objectWork == nullptr || velocity == nullptr) return;
    ObjectWork* object = task->objectWork;
    const float speed = VecLength(*velocity);
    CollisionInit(task, &kEnemyBulletShape, 1, 3);
    if (object->collision != nullptr) {
        // Class 3 joins the players' near lists by default; a bullet does not.
        object->collision->flags &= uint16_t(~kBulletRecordNearList);
        object->collision->radius = speed + 2.0f;
    }
    EnemyWork* enemy = AllocEnemyWork(task);
    if (enemy != nullptr) enemy->velocity = *velocity;
    object->scale.x = 1.0f;
    object->scale.y = 1.0f;
    AimShotAlong(object, *velocity);
    if (enemy != nullptr) SetShotSurfaces(enemy, object);
    task->destructor = &EnemyDestructor;
    task->display3 = &DisplayEnemyBullet;
}

Task* CreateShotTask(Task* parent, TaskCallback exec, const char* name) {
    if (parent != nullptr) {
        Task* task = CreateChildTask(kTaskWorkObject, exec, parent);
        if (task == nullptr) return nullptr;
        if (task->objectWork == nullptr) {
            FreeTask(task);
            return nullptr;
        }
        return task;
    }
    Task* task = CreateTask(3, exec, name);
    if (task == nullptr) return nullptr;
    ObjectWork* object = AllocObjectWork();
    if (object == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->objectWork = object;
    return task;
}

void AimShotAlong(ObjectWork* object, const VxVector& velocity) {
    const float speed = VecLength(velocity);
    float pitch = 0.0f, yaw = 0.0f;
    if (speed > kNoDirection) {
        pitch = std::asin(-velocity.y / speed) * kAngleUnitsPerRadianF;
        yaw = std::atan2(velocity.x, velocity.z) * kAngleUnitsPerRadianF;
    }
    object->ang.x = crt::FloatToInt(pitch);
    object->ang.y = crt::FloatToInt(yaw);
}

void SetShotSurfaces(EnemyWork* enemy, const ObjectWork* object) {
    enemy->probeOffset = {0.0f, 0.0f, 0.0f};
    enemy->ceilingClearance = 3.0f;
    enemy->wallRadius = 3.0f;
    enemy->groundOffset = -3.0f;
    enemy->home = object->pos;
}

void LoadShotTextures(EnemyTexHolder* holder, void (*release)(Task* task)) {
    if (holder->task != nullptr) return;
    LoadEnemyTexHolder(holder);
    if (holder->task != nullptr) holder->task->destructor = release;
}

void LoadEnemyBulletTextures() { LoadShotTextures(&EnemyBulletTexHolder, &ReleaseEnemyBulletTextures); }

void ReleaseEnemyBulletTextures(Task* task) { EnemyTexHolderDestructor(task); }

void EnemyBulletExecutor(Task* task) {
    ObjectWork* object = task->objectWork;
    EnemyWork* enemy = GetEnemyWork(task);
    if (object == nullptr || enemy == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    // The slot's range, or the default one: bullets have no placement slot.
    if (CheckRangeOutDefault(task) != 0) return;
    if (task->parent != nullptr && task->parent->exec == &FreeTask) {
        if (object->collision != nullptr && object->collision->shapes != nullptr)
            object->collision->shapes[0].flags |= kShapeDisabled;
        task->display3 = nullptr;
        task->exec = &FreeTask;
        return;
    }
    if (object->action == kBulletFlying) {
        EnemyBulletFly(task, object, enemy);
        if (object->action == kBulletSpent) {
            task->display3 = nullptr;  // a spent bullet is not drawn
        } else {
            if (!WorldFrozen()) SpawnEnemyBulletTrail(task, &object->pos, &object->ang, &enemy->velocity);
            CollisionRegister(task);
        }
    } else if (object->action == kBulletSpent) {
        if (!WorldFrozen()) EnemyBulletLinger(object);
        if (object->action != kBulletSpent) {
            task->exec = &FreeTask;
            return;
        }
    } else {
        task->exec = &FreeTask;
        return;
    }
    if (!WorldFrozen()) object->spare = uint16_t(object->spare + 1);
}

void EnemyBulletFly(Task* task, ObjectWork* object, EnemyWork* enemy) {
    (void)task;
    if (object->spare > 20 && (object->flags & kBulletContactBits) != 0) Spend(object);
    if (!WorldFrozen()) {
        object->pos.x += enemy->velocity.x;
        object->pos.y += enemy->velocity.y;
        object->pos.z += enemy->velocity.z;
        enemy->acceleration = {0.0f, 0.0f, 0.0f};
    }
    if (object->nextAction != 0) {
        EnemyProbeSurfaces(enemy, object);
        EnemyCeilingStep(enemy, object);
        EnemyGroundStep(enemy, object);
        EnemyWallStep(enemy, object);
    }
    if ((enemy->flags & (kEnemyHitCeiling | kEnemyOnGround | kEnemyTouchingWall)) != 0) {
        const VxVector spark = {enemy->velocity.x * 0.1f, enemy->velocity.y * 0.1f, enemy->velocity.z * 0.1f};
        EnemyBulletCalls.sparks(16, &object->pos, &spark);
        Spend(object);
    }
    if (!WorldFrozen()) object->ang.z += 0x1400;
}

void EnemyBulletLinger(ObjectWork* object) {
    if (!ShotBurstStep(object)) return;
    object->action = kBulletFinished;
    object->spare = 0;
}

bool ShotBurstStep(ObjectWork* object) {
    bool over = false;
    if (object->scale.x < 25.0f) {
        object->scale.x += 1.0f;
    } else {
        object->scale.y = object->scale.y - 0.05f;
        over = object->scale.y < -1.0f;
    }
    object->ang.y += 256;
    return over;
}

void DisplayEnemyBullet(Task* task) {
    const ObjectWork* object = task->objectWork;
    if (object == nullptr) return;
    if (vxPushMatrix() == 0) return;
    vxSetTexlist(EnemyBulletTexHolder.list);
    vxTranslateTop(&object->pos);
    BulletTurnTop(object->ang);
    EnemyCalls.drawModel(EnemyBulletModel());
    vxPopMatrix();
}

void SpawnEnemyBulletTrail(Task* bullet, const VxVector* position, const VxAngle3* angles, const VxVector* velocity) {
    if ((StageLogicFrames & 1u) != 0) return;
    Task* piece = CreateChildTask(kTaskWorkObject, &EnemyBulletTrailExec, bullet);
    if (piece == nullptr) return;
    ObjectWork* object = piece->objectWork;
    if (object == nullptr) {
        piece->exec = &FreeTask;
        return;
    }
    object->pos = *position;
    object->ang = *angles;
    float fade = 0.3f * VecLength(*velocity) - 1.0f;
    if (fade > -0.5f) fade = -0.5f;
    object->scale.x = fade;
    piece->display3 = &DisplayEnemyBulletTrail;
}

void EnemyBulletTrailExec(Task* task) {
    if (CheckRangeOut(task, kEnemyDefaultRange2) != 0) return;
    ObjectWork* object = task->objectWork;
    if (object == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (WorldFrozen()) return;
    const uint16_t lived = object->spare;
    object->spare = uint16_t(lived + 1);
    if (lived >= 10) task->exec = &FreeTask;
    else object->scale.x -= 0.04f;
}

void DisplayEnemyBulletTrail(Task* task) {
    const ObjectWork* object = task->objectWork;
    Task* parent = task->parent;
    if (object == nullptr || parent == nullptr) return;
    if (parent->child == task) {
        vxSetTexlist(EnemyBulletTexHolder.list);
        g_trailPushed = vxPushMatrix() != 0;
    }
    const bool last = task->next == parent->child;
    if (g_trailPushed && object->scale.x > -1.0f) {
        const uint32_t flags = VxDrawFlags;
        VxDrawFlags = (VxDrawFlags & ~kVxDrawColorReplace) | kVxDrawColorAdd;
        EnemyCalls.materialColour(object->scale.x, 0.0f, 0.0f, 0.0f);
        vxTranslateTop(&object->pos);
        BulletTurnTop(object->ang);
        EnemyCalls.drawModel(EnemyBulletTrailModel());
        VxDrawFlags = flags;
    }
    if (last) {
        if (g_trailPushed) vxPopMatrix();
        g_trailPushed = false;
        if (!vxFogSettings.lock) {
            vxFogSettings.enable = 1;
            vxApplyFog();
        }
        EnemyCalls.materialColour(0.0f, 0.0f, 0.0f, 0.0f);
    } else if (g_trailPushed) {
        vxPopMatrix();
        g_trailPushed = vxPushMatrix() != 0;
    }
}
