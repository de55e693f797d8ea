// The capturing bullet: see capture_bullet.h.
#include "src/enemy/capture_bullet.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/enemy/enemy_bullet.h"
#include "src/enemy/enemy_ground.h"
#include "src/enemy/enemy_sight.h"
#include "src/enemy/sphere_chunk.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"

namespace {

constexpr const char* kCaptureSource = "e_capt";
constexpr int32_t kPieceLine = 731;

// ObjectWork flags of a touch this frame (the collision pass sets them).
constexpr uint16_t kCaptureTouchBits = 0x0001 | 0x0004 | 0x0008;
// Catches and touches count only once the bullet has lived this many frames.
constexpr uint16_t kCatchAfterFrames = 5;
// The player action request of a catch, and the action of a held player.
constexpr uint8_t kRequestHeld = 22;
constexpr uint8_t kPlayerActionHeld = 38;
constexpr int32_t kCapturePieces = 8;

// The bullet's sphere: radius 2.0, collision class 3, harmless.
const CollisionShape kCaptureShape = {0x0C, kShapeSphere, 0x70, 0x20, 0x00808000u, {0.0f, 0.0f, 0.0f},
                                      2.0f, 0.0f,         0.0f, 0,    0,           0};

VxTexName g_captureNames[1] = {{"ENEMY5", 0, {}}};
VxTexlist g_captureTexlist = {g_captureNames, 1};

// Moves the value toward the target by at most the step.
float Approach(float value, float target, float step) {
    if (value < target) return value + step < target ? value + step : target;
    if (value > target) return value - step > target ? value - step : target;
    return value;
}

CollisionShape* CaptureShape(ObjectWork* object) {
    if (object->collision == nullptr || object->collision->shapes == nullptr || object->collision->shapeCount == 0)
        return nullptr;
    return &object->collision->shapes[0];
}

// A player number from another object's bytes: only a player 0 or 1 whose
// records exist counts; anything else is nobody (-1).
int32_t CaptureCheckedPlayer(int32_t player) {
    if (player != 0 && player != 1) return -1;
    if (PlayerObjectWorks[player] == nullptr || PlayerWorks[player] == nullptr) return -1;
    return player;
}

// Y, then X, then Z, each only when it is not 0.
void CaptureTurnTop(const VxAngle3& a) {
    if (a.y != 0) vxRotateYTop(a.y, nullptr);
    if (a.x != 0) vxRotateXTop(a.x, nullptr);
    if (a.z != 0) vxRotateZTop(a.z, nullptr);
}

// The models' own colour (a pale cyan): the material's diffuse words (blue and
// green, then red and alpha), which the texture then tints.
template <class Model>
void CaptureTint(Model* model, uint32_t argb = 0xFF60F0D0u) {
    model->plist[2] = int16_t((argb & 0xFFu) | (((argb >> 8) & 0xFFu) << 8));
    model->plist[3] = int16_t(((argb >> 16) & 0xFFu) | (((argb >> 24) & 0xFFu) << 8));
}

// ---- The built-in models: a glowing ball for the shot, a clear shell for
// the capsule and a smaller one for the burst, all unlit and blended. ----

using CaptureBallModel = SphereChunkModel<5, 8>;

void CaptureBuildBall(CaptureBallModel* out, float radius) {
    BuildSphereChunk(
        out,
        [radius](int, int, float theta, float phi, float* f) {
            const float n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            const float v[6] = {n[0] * radius, n[1] * radius, n[2] * radius, n[0], n[1], n[2]};
            std::memcpy(f, v, sizeof v);
        },
        1, kVxStripNoLight | kVxStripNoSpecular | kVxStripBlend, radius);
}

CaptureBallModel* CaptureBalls() {
    static CaptureBallModel balls[3];
    static bool built = false;
    if (!built) {
        CaptureBuildBall(&balls[0], 2.0f);  // the bullet, as large as its sphere
        CaptureBuildBall(&balls[1], 6.0f);  // the capsule: (width, 2, 1 / sqrt(width)) around a player
        CaptureBuildBall(&balls[2], 3.0f);  // the burst shell
        for (CaptureBallModel& ball : balls) CaptureTint(&ball);
        built = true;
    }
    return balls;
}

// The bullet fades where it is: on a wall or floor, or a touch.
void StartFade(ObjectWork* object) {
    object->action = kCaptureFading;
    object->scale.x = 1.0f;
    object->scale.y = 0.0f;
    if (CollisionShape* shape = CaptureShape(object); shape != nullptr) shape->flags |= kShapeDisabled;
    // On along the flight direction its angles keep: the surface steps may
    // have stopped the velocity already (no bounce).
    const float pitch = float(object->ang.x) * kAngleToRadiansF;
    const float yaw = float(object->ang.y) * kAngleToRadiansF;
    object->pos.x += 3.0f * std::cos(pitch) * std::sin(yaw);
    object->pos.y -= 3.0f * std::sin(pitch);
    object->pos.z += 3.0f * std::cos(pitch) * std::cos(yaw);
}

// The player number the bullet's last partner stands for, checked; -1 when
// the bullet touched nobody it may catch.
int32_t PartnerPlayer(const ObjectWork* object) {
    const CollisionRecord* record = object->collision;
    if (record == nullptr || (record->flags & kCollisionTouched) == 0 || record->lastPartner == nullptr) return -1;
    return CaptureCheckedPlayer(GetPlayerNumberOfTask(record->lastPartner->owner));
}

void Catch(Task* task, ObjectWork* object, int32_t player) {
    ObjectWork* held = PlayerObjectWorks[player];
    RequestPlayerAction(player, kRequestHeld, 0);
    object->action = kCaptureHolding;
    object->nextAction = uint8_t(player);
    if (task->parent != nullptr && task->parent->objectWork != nullptr)
        task->parent->objectWork->flags |= kCaptureParentCaught;
    object->pos = EnemyPlayerCentre(held);
    object->ang = held->ang;
    const int8_t character = PlayerWorks[player]->characterId;
    // The two walking machines need a capsule three times as wide.
    object->scale.x = (character == 6 || character == 7) ? 3.0f : 1.0f;
    EnemyCalls.vibrate(player, 7, 0, 3);
}

void CaptureFly(Task* task, ObjectWork* object, EnemyWork* enemy) {
    if (object->spare > kCatchAfterFrames) {
        const int32_t player = PartnerPlayer(object);
        if (player != -1) {
            Catch(task, object, player);
        } else if ((object->flags & kCaptureTouchBits) != 0) {
            StartFade(object);
        }
    }
    // A caught bullet sits on the player from now on: it neither moves nor
    // probes, so no floor under the player can fade the capsule away.
    if (object->action == kCaptureHolding) return;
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
    // (A bullet that faded by a touch this frame is moved on only once.)
    if (object->action == kCaptureFlying && (enemy->flags & (kEnemyOnGround | kEnemyTouchingWall)) != 0)
        StartFade(object);
    if (!WorldFrozen()) object->ang.z += 0x1400;
}

void CaptureHold(ObjectWork* object, EnemyWork* enemy) {
    // A player who left the held action, or whose records went, is free:
    // the capsule bursts.
    const int32_t player = CaptureCheckedPlayer(object->nextAction);
    if (player == -1 || PlayerObjectWorks[player]->action != kPlayerActionHeld) {
        object->action = kCaptureFinished;
        CreateCapturePieces(&object->pos, &object->ang);
    } else {
        const ObjectWork* held = PlayerObjectWorks[player];
        object->pos = EnemyPlayerCentre(held);
        object->ang = held->ang;
    }
    object->scale.x += 0.02f * vxSin(enemy->work0);
    enemy->work0 = int32_t(uint32_t(enemy->work0) + 0x400u);
}

void FadeStep(ObjectWork* object) {
    object->scale.x = Approach(object->scale.x, 0.0f, 0.02f);
    object->scale.y = Approach(object->scale.y, -1.0f, 0.02f);
    if (object->scale.y == -1.0f) object->action = kCaptureFinished;
}

CapturePiece* CapturePieceOf(const Task* task) { return reinterpret_cast<CapturePiece*>(task->userWork); }

}  // namespace

EnemyTexHolder CaptureTexHolder = {nullptr, "E_CAPTEX", &g_captureTexlist};

CaptureOutsideCalls CaptureCalls = {&PlaySoundEffectTimedAt};
void ResetCaptureCalls() { CaptureCalls = {&PlaySoundEffectTimedAt}; }

VxChunkModel* CaptureBulletModel() { return &CaptureBalls()[0].model; }
VxChunkModel* CaptureCapsuleModel() { return &CaptureBalls()[1].model; }
VxChunkModel* CaptureShellModel() { return &CaptureBalls()[2].model; }

uint32_t CaptureSoundOwner(const Task* bullet) { return EnemyTaskSoundOwner(bullet); }

void FireCapturingBullet(Task* parent, const VxVector* position, const VxVector* velocity) {
    if (position == nullptr || velocity == nullptr) return;
    Task* task = CreateShotTask(parent, &EnemyCapturingBulletExecutor, "EnemyCapturingBulletExecutor");
    if (task == nullptr) return;
    task->objectWork->pos = *position;
    SetupCapturingBullet(task, velocity);
    if (GetEnemyWork(task) == nullptr) {
        // No record: the shot cannot fly; it goes before it is seen or heard.
        task->display = nullptr;
        task->exec = &FreeTask;
        return;
    }
    LoadCapturingBulletTextures();
    EnemyCalls.playSoundAt(position, 0x4000, 0, 0, 15);
}

void SetupCapturingBullet(Task* task, const VxVector* velocity) {
    if (task == nullptr || task->objectWork == nullptr || velocity == nullptr) return;
    ObjectWork* object = task->objectWork;
    CollisionInit(task, &kCaptureShape, 1, 3);
    if (object->collision != nullptr) {
        // Class 3 joins the players' near lists by default; the bullet does not.
        object->collision->flags &= uint16_t(~kCollisionNearList);
        object->collision->radius = 40.0f;
    }
    EnemyWork* enemy = AllocEnemyWork(task);
    if (enemy != nullptr) enemy->velocity = *velocity;
    object->scale.x = 1.0f;
    object->scale.y = 1.0f;
    AimShotAlong(object, *velocity);
    if (enemy != nullptr) {
        SetShotSurfaces(enemy, object);
        enemy->wallBounce = 0.0f;
        enemy->groundBounce = 0.0f;
        enemy->float7 = 0.0f;
        enemy->wallTurnStep = 0;
    }
    task->destructor = &EnemyDestructor;
    task->display = &DisplayCapturingBullet;
}

void LoadCapturingBulletTextures() { LoadShotTextures(&CaptureTexHolder, &ReleaseCapturingBulletTextures); }

void ReleaseCapturingBulletTextures(Task* task) { EnemyTexHolderDestructor(task); }

void EnemyCapturingBulletExecutor(Task* task) {
    ObjectWork* object = task->objectWork;
    EnemyWork* enemy = GetEnemyWork(task);
    if (object == nullptr || enemy == nullptr) {
        task->display = nullptr;
        task->exec = &FreeTask;
        return;
    }
    if (CheckRangeOutDefault(task) != 0) return;
    switch (object->action) {
        case kCaptureFlying: CaptureFly(task, object, enemy); break;
        case kCaptureHolding:
            CaptureHold(object, enemy);
            if (object->action != kCaptureHolding) {
                task->display = nullptr;
                task->exec = &FreeTask;
                return;
            }
            // Renewed every frame: it sounds as long as the hold lasts.
            CaptureCalls.soundTimedAt(CaptureSoundOwner(task), &object->pos, 0x4007, 1, 10, 2);
            break;
        case kCaptureFading:
            if (!WorldFrozen()) FadeStep(object);
            if (object->action != kCaptureFading) {
                task->display = nullptr;
                task->exec = &FreeTask;
                return;
            }
            break;
        default:
            task->display = nullptr;
            task->exec = &FreeTask;
            return;
    }
    CollisionRegister(task);
    if (!WorldFrozen()) object->spare = uint16_t(object->spare + 1);
}

void DisplayCapturingBullet(Task* task) {
    const ObjectWork* object = task->objectWork;
    if (object == nullptr || object->action > kCaptureFading) return;
    vxSetTexlist(CaptureTexHolder.list);
    const bool fading = object->action == kCaptureFading;
    const uint32_t savedFlags = VxDrawFlags;
    if (fading) {
        VxDrawFlags = (VxDrawFlags & ~kVxDrawColorReplace) | kVxDrawColorAdd;
        EnemyCalls.materialColour(object->scale.y, 0.0f, 0.0f, 0.0f);
    }
    if (vxPushMatrix() != 0) {
        vxTranslateTop(&object->pos);
        CaptureTurnTop(object->ang);
        if (object->action == kCaptureFlying) {
            EnemyCalls.drawModel(CaptureBulletModel());
        } else if (object->action == kCaptureHolding) {
            const float width = object->scale.x > 0.0f ? object->scale.x : 1.0f;
            vxScaleTop(width, 2.0f, 1.0f / std::sqrt(width));
            EnemyCalls.drawModel(CaptureCapsuleModel());
        } else {
            vxScaleTop(object->scale.x, object->scale.x, object->scale.x);
            EnemyCalls.drawModel(CaptureShellModel());
        }
        vxPopMatrix();
    }
    if (fading) {
        EnemyCalls.materialColour(0.0f, 0.0f, 0.0f, 0.0f);
        VxDrawFlags = savedFlags;
    }
}

void CreateCapturePieces(const VxVector* position, const VxAngle3* angles) {
    if (position == nullptr || angles == nullptr) return;
    // The frame the pieces spread in: the given angles (Y, X, Z, each only
    // when set), turned a further eighth about Y for every piece.
    VxMatrix m;
    vxIdentityMatrix(&m);
    if (angles->y != 0) vxRotateY(&m, angles->y);
    if (angles->x != 0) vxRotateX(&m, angles->x);
    if (angles->z != 0) vxRotateZ(&m, angles->z);
    for (int32_t i = 0; i < kCapturePieces; ++i) {
        Task* task = CreateTask(3, &EnemyCapturingBulletPiecesExecutor, "EnemyCapturingBulletPiecesExecutor");
        if (task == nullptr) return;
        auto* piece = static_cast<CapturePiece*>(AllocTagged(sizeof(CapturePiece), kCaptureSource, kPieceLine));
        if (piece == nullptr) {
            FreeTask(task);
            return;
        }
        task->userWork = reinterpret_cast<TaskUserWork*>(piece);
        task->destructor = &CapturePieceDestructor;
        vxRotateY(&m, 0x2000);
        const float a = 0.4f + 0.6f * crt::Rand01();
        const float b = 0.4f * crt::Rand01() - 0.6f;
        const VxVector local = {a, b, 0.0f};
        vxTransformVector(&local, &piece->velocity, &m);
        piece->position = {position->x + a, position->y + b, position->z};
        piece->size = 0.8f + 0.4f * crt::Rand01();
        piece->fade = 1.0f;
        task->display = &DisplayCapturePiece;
    }
}

void EnemyCapturingBulletPiecesExecutor(Task* task) {
    CapturePiece* piece = CapturePieceOf(task);
    if (piece == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (WorldFrozen()) return;
    piece->position.x += piece->velocity.x;
    piece->position.y += piece->velocity.y;
    piece->position.z += piece->velocity.z;
    piece->velocity.x += 0.04f * Gravity.direction.x;
    piece->velocity.y += 0.04f * Gravity.direction.y;
    piece->velocity.z += 0.04f * Gravity.direction.z;
    piece->size = Approach(piece->size, 0.0f, 0.025f);
    piece->fade = Approach(piece->fade, -1.0f, 0.05f);
    if (piece->fade == -1.0f) {
        task->display = nullptr;
        task->exec = &FreeTask;
    }
}

void DisplayCapturePiece(Task* task) {
    const CapturePiece* piece = CapturePieceOf(task);
    if (piece == nullptr) return;
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags = (VxDrawFlags & ~kVxDrawColorReplace) | kVxDrawColorAdd;
    EnemyCalls.materialColour(piece->fade, 0.0f, 0.0f, 0.0f);
    vxSetTexlist(CaptureTexHolder.list);
    if (vxPushMatrix() != 0) {
        vxTranslateTop(&piece->position);
        vxScaleTop(piece->size, piece->size, piece->size);
        EnemyCalls.drawModel(CaptureShellModel());
        vxPopMatrix();
    }
    EnemyCalls.materialColour(0.0f, 0.0f, 0.0f, 0.0f);
    VxDrawFlags = savedFlags;
}

void CapturePieceDestructor(Task* task) {
    if (task == nullptr || task->userWork == nullptr) return;
    FreeTagged(task->userWork, kCaptureSource, kPieceLine);
    task->userWork = nullptr;
}

int32_t CapturedPlayer(const Task* bullet) {
    if (bullet == nullptr || bullet->objectWork == nullptr || bullet->objectWork->action != kCaptureHolding) return -1;
    return CaptureCheckedPlayer(bullet->objectWork->nextAction);
}
