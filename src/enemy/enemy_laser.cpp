// The enemy laser: see enemy_laser.h.
#include "port/vx_math.h"
#include "src/enemy/enemy_laser.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/enemy/enemy_bullet.h"
#include "src/enemy/enemy_ground.h"
#include "src/enemy/sphere_chunk.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"

namespace {

// ObjectWork flags of a touch this frame (the collision pass sets them).
constexpr uint16_t kLaserTouchBits = 0x0001 | 0x0004 | 0x0008;
// Touches end the flight only once the laser has lived this many frames.
constexpr uint16_t kTouchAfterFrames = 20;

// The beam: a capsule along its own axis, collision class 3. Size b follows
// the half length while the beam extends.
const CollisionShape kLaserShape = {0x0C,  kShapeCapsule, 0x70, 0xEE, 0x00808600u, {0.0f, 0.0f, 0.0f},
                                    0.25f, 0.5f,          0.0f, 0,    0,           0};

VxTexName g_laserNames[1] = {{"ENEMY5", 0, {}}};
VxTexlist g_laserTexlist = {g_laserNames, 1};

CollisionShape* LaserShape(ObjectWork* object) {
    if (object->collision == nullptr || object->collision->shapes == nullptr || object->collision->shapeCount == 0)
        return nullptr;
    return &object->collision->shapes[0];
}

// The models' own colour (a hot red): the material's diffuse words (blue and
// green, then red and alpha), which the texture then tints.
template <class Model>
void LaserTint(Model* model, uint32_t argb = 0xFFFF6038u) {
    model->plist[2] = int16_t((argb & 0xFFu) | (((argb >> 8) & 0xFFu) << 8));
    model->plist[3] = int16_t(((argb >> 16) & 0xFFu) | (((argb >> 24) & 0xFFu) << 8));
}

// ---- The built-in models: a glowing ball for the charge and a long glowing
// spindle for the beam, both unlit and blended onto what is behind. ----

using GlowModel = SphereChunkModel<4, 8>;
using BeamModel = SphereChunkModel<6, 8>;

// The glow: a unit ball.
void BuildGlow(GlowModel* out) {
    BuildSphereChunk(
        out,
        [](int, int, float theta, float phi, float* f) {
            const float n[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
            const float v[6] = {n[0], n[1], n[2], n[0], n[1], n[2]};
            std::memcpy(f, v, sizeof v);
        },
        1, kVxStripNoLight | kVxStripNoSpecular | kVxStripBlend, 1.0f);
}

// The beam: 0.6 thick, from z -5 to z +5, so that a z scale of 0.2 x the half
// length makes it the beam's whole length. Its sides stay full almost to the
// tips (the radius follows the sine's fifth root).
void BuildBeam(BeamModel* out) {
    BuildSphereChunk(
        out,
        [](int, int, float theta, float phi, float* f) {
            const float s = std::sin(theta);
            const float r = 0.6f * std::pow(s < 0.0f ? 0.0f : s, 0.2f);
            const float v[6] = {r * std::cos(phi), r * std::sin(phi), 5.0f * std::cos(theta),
                                s * std::cos(phi), s * std::sin(phi), std::cos(theta)};
            std::memcpy(f, v, sizeof v);
        },
        1, kVxStripNoLight | kVxStripNoSpecular | kVxStripBlend, 5.0f);
}

GlowModel* Glow() {
    static GlowModel glow;
    static bool built = false;
    if (!built) {
        BuildGlow(&glow);
        LaserTint(&glow);
        built = true;
    }
    return &glow;
}

BeamModel* Beam() {
    static BeamModel beam;
    static bool built = false;
    if (!built) {
        BuildBeam(&beam);
        LaserTint(&beam);
        built = true;
    }
    return &beam;
}

Task* MakeLaser(Task* parent, const VxVector* position, float length, const VxVector* velocity) {
    if (position == nullptr || velocity == nullptr) return nullptr;
    Task* task = CreateShotTask(parent, &EnemyLaserExecutor, "EnemyLaserExecutor");
    if (task == nullptr) return nullptr;
    task->objectWork->pos = *position;
    SetupEnemyLaser(task, length, velocity);
    if (GetEnemyWork(task) == nullptr) {
        // No record: the laser cannot fly; it goes before it is seen.
        task->display3 = nullptr;
        task->exec = &FreeTask;
        return nullptr;
    }
    LoadEnemyLaserTextures();
    return task;
}

void Impact(Task* task, ObjectWork* object) {
    object->action = kLaserFade;
    object->scale.x = 5.0f;
    object->scale.y = 0.0f;
    object->spare = 0;
    if (CollisionShape* shape = LaserShape(object); shape != nullptr) shape->flags |= kShapeDisabled;
    // From now on nothing of it is drawn.
    task->display3 = nullptr;
}

void LaserCharge(Task* task, ObjectWork* object) {
    if (object->scale.x >= 1.0f) {
        object->scale.x = 1.0f;
        object->action = kLaserExtend;
        EnemyCalls.playSoundAt(&object->pos, 0x4002, 0, 0, 0);
    } else if (!WorldFrozen()) {
        object->scale.x += 0.02f;
    }
    if (task->parent != nullptr && task->parent->objectWork != nullptr)
        task->parent->objectWork->flags |= kLaserParentCharging;
}

void Extend(Task* task, ObjectWork* object, EnemyWork* enemy) {
    if (object->scale.z >= enemy->float2) {
        object->scale.z = enemy->float2;
        object->action = kLaserFly;
    } else if (!WorldFrozen()) {
        // The rear stays at the muzzle while the front advances at full speed.
        object->pos.x += enemy->velocity.x * 0.5f;
        object->pos.y += enemy->velocity.y * 0.5f;
        object->pos.z += enemy->velocity.z * 0.5f;
        object->scale.z += VecLength(enemy->velocity) * 0.5f;
    }
    if (CollisionShape* shape = LaserShape(object); shape != nullptr) shape->b = object->scale.z;
    CollisionCalcRadius(task);
}

void LaserFly(Task* task, ObjectWork* object, EnemyWork* enemy) {
    bool impact = false;
    if (object->spare > kTouchAfterFrames) {
        const bool touched = (object->flags & kLaserTouchBits) != 0 ||
                             (object->collision != nullptr && (object->collision->flags & kCollisionTouched) != 0);
        if (touched) impact = true;
    }
    if (!WorldFrozen()) {
        object->pos.x += enemy->velocity.x;
        object->pos.y += enemy->velocity.y;
        object->pos.z += enemy->velocity.z;
        enemy->acceleration = {0.0f, 0.0f, 0.0f};
    }
    EnemyProbeSurfaces(enemy, object);
    EnemyCeilingStep(enemy, object);
    EnemyGroundStep(enemy, object);
    EnemyWallStep(enemy, object);
    if ((enemy->flags & (kEnemyHitCeiling | kEnemyOnGround | kEnemyTouchingWall)) != 0) impact = true;
    if (!WorldFrozen()) object->ang.z += 0x1400;
    if (impact) Impact(task, object);
}

void Fade(ObjectWork* object) {
    if (!ShotBurstStep(object)) return;
    object->action = kLaserDone;
    object->spare = 0;
}

}  // namespace

EnemyTexHolder EnemyLaserTexHolder = {nullptr, "E_LASTEX", &g_laserTexlist};

VxChunkModel* EnemyLaserGlowModel() { return &Glow()->model; }
VxChunkModel* EnemyLaserBeamModel() { return &Beam()->model; }

Task* CreateEnemyLaser(Task* parent, const VxVector* position, float length, const VxVector* velocity) {
    Task* task = MakeLaser(parent, position, length, velocity);
    if (task == nullptr) return nullptr;
    EnemyCalls.playSoundAt(position, 0x4001, 0, 0, 0);
    return task;
}

Task* CreateEnemyLaserShot(Task* parent, const VxVector* position, float length, const VxVector* velocity) {
    Task* task = MakeLaser(parent, position, length, velocity);
    if (task == nullptr) return nullptr;
    task->objectWork->action = kLaserExtend;
    task->objectWork->scale.x = 1.0f;
    EnemyCalls.playSoundAt(position, 0x4002, 0, 0, 0);
    return task;
}

Task* FireEnemyLaser(Task* owner, const VxVector* origin, float length, const VxVector* direction) {
    return CreateEnemyLaserShot(owner, origin, length, direction);
}

void AimEnemyLaser(Task* parent, const VxVector* position, const VxVector* velocity) {
    if (parent == nullptr || parent->child == nullptr) return;
    Task* child = parent->child;
    do {
        if (child->exec == &EnemyLaserExecutor && child->objectWork != nullptr &&
            child->objectWork->action == kLaserCharge) {
            EnemyWork* enemy = GetEnemyWork(child);
            if (enemy == nullptr) return;
            if (position != nullptr) child->objectWork->pos = *position;
            if (velocity != nullptr) {
                enemy->velocity = *velocity;
                AimShotAlong(child->objectWork, *velocity);
            }
            return;
        }
        child = child->next;
    } while (child != parent->child && child != nullptr);
}

void SetupEnemyLaser(Task* task, float length, const VxVector* velocity) {
    if (task == nullptr || task->objectWork == nullptr || velocity == nullptr) return;
    ObjectWork* object = task->objectWork;
    CollisionInit(task, &kLaserShape, 1, 3);
    if (object->collision != nullptr) {
        // Class 3 joins the players' near lists by default; a laser does not.
        object->collision->flags &= uint16_t(~kCollisionNearList);
        object->collision->radius = length;
    }
    EnemyWork* enemy = AllocEnemyWork(task);
    if (enemy != nullptr) {
        enemy->velocity = *velocity;
        enemy->float2 = length * 0.5f;
    }
    object->scale.z = 0.0f;
    object->action = kLaserCharge;
    object->scale.x = 0.02f;
    AimShotAlong(object, *velocity);
    if (enemy != nullptr) SetShotSurfaces(enemy, object);
    task->destructor = &EnemyDestructor;
    task->display3 = &DisplayEnemyLaser;
}

void LoadEnemyLaserTextures() { LoadShotTextures(&EnemyLaserTexHolder, &ReleaseEnemyLaserTextures); }

void ReleaseEnemyLaserTextures(Task* task) { EnemyTexHolderDestructor(task); }

void EnemyLaserExecutor(Task* task) {
    ObjectWork* object = task->objectWork;
    EnemyWork* enemy = GetEnemyWork(task);
    if (object == nullptr || enemy == nullptr) {
        task->display3 = nullptr;
        task->exec = &FreeTask;
        return;
    }
    // The slot's range, or the default one: a laser has no placement slot.
    if (CheckRangeOutDefault(task) != 0) return;
    switch (object->action) {
        case kLaserCharge: LaserCharge(task, object); break;
        case kLaserExtend: Extend(task, object, enemy); break;
        case kLaserFly: LaserFly(task, object, enemy); break;
        case kLaserFade:
            if (!WorldFrozen()) Fade(object);
            if (object->action != kLaserFade) task->exec = &FreeTask;
            break;
        default:
            task->display3 = nullptr;
            task->exec = &FreeTask;
            break;
    }
    if (CollisionShape* shape = LaserShape(object); shape != nullptr) {
        shape->angleX = object->ang.x + 0x4000;
        shape->angleY = object->ang.y;
    }
    CollisionRegister(task);
    if (!WorldFrozen()) object->spare = uint16_t(object->spare + 1);
}

void DisplayEnemyLaser(Task* task) {
    const ObjectWork* object = task->objectWork;
    if (object == nullptr) return;
    VxChunkModel* model = nullptr;
    if (object->action == kLaserCharge) model = EnemyLaserGlowModel();
    else if (object->action == kLaserExtend || object->action == kLaserFly) model = EnemyLaserBeamModel();
    if (model == nullptr) return;
    // Fog off (mode 0) for the draw, unless the fog settings are locked.
    const bool fogFree = vxFogSettings.lock == 0;
    const uint8_t fogEnable = vxFogSettings.enable;
    const int32_t fogMode = vxFogSettings.mode;
    if (fogFree) {
        vxFogSettings.enable = 0;
        vxFogSettings.mode = 0;
        vxApplyFog();
    }
    vxSetTexlist(EnemyLaserTexHolder.list);
    if (vxPushMatrix() != 0) {
        vxTranslateTop(&object->pos);
        vxRotateYTop(object->ang.y, nullptr);
        if (object->action == kLaserCharge) {
            // The glow shrinks from about 14 times its size to twice it.
            const float s = object->scale.x > 0.0f ? 2.0f / std::sqrt(object->scale.x) : 2.0f;
            vxScaleTop(s, s, 5.0f);
        } else {
            vxRotateXTop(object->ang.x, nullptr);
            vxScaleTop(1.0f, 1.0f, 0.2f * object->scale.z);
        }
        EnemyCalls.drawModel(model);
        vxPopMatrix();
    }
    if (fogFree) {
        vxFogSettings.enable = fogEnable;
        vxFogSettings.mode = fogMode;
        vxApplyFog();
    }
}
