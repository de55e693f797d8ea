// The scientist-side golem's weak points. Each sits armoured on the golem's
// body until the golem's chip count reaches its threshold; then the armour
// bursts and three small mechanism parts can be shot, but only from in front
// of the weak point. With all three parts gone the weak point explodes and
// the golem loses 1.501 health.
#include "src/boss/golem/golem_weak.h"

#include <cmath>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "port/vx_object.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_stair.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/enemy/enemy.h"
#include "src/enemy/explosion/explosion.h"
#include "src/player/key_anim.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/ef_flash.h"
#include "src/object/ef_particles.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"

Task* GolemWeakPoints[3] = {};

namespace {

constexpr const char* kWeakSourceFile = "golem_weak";
constexpr float kWeakDamage = 1.501f;
constexpr int32_t kFrontHalfWidth = 11264;  // 61.9 degrees

struct WeakSetup {
    VxVector offset;
    float angleX, angleY, angleZ;  // degrees
    int32_t threshold;
    const char* model;
    const char* texlist;
};

const WeakSetup kWeakSetup[3] = {
    {{-50.0f, 60.6f, 55.5f},
     -16.0f,
     -26.0f,
     0.0f,
     20,
     "model_weakpoint_weakp0_weakp0",
     "texlist_weakpoint_weakp0_boss_golemE"},
    {{16.0f, 57.5f, 66.5f},
     -5.0f,
     11.5f,
     0.0f,
     40,
     "model_weakpoint_weakp1_weakp1",
     "texlist_weakpoint_weakp1_boss_golemE"},
    {{77.0f, 47.0f, 37.0f},
     12.5f,
     40.0f,
     -3.0f,
     60,
     "model_weakpoint_weakp2_weakp2",
     "texlist_weakpoint_weakp2_boss_golemE"},
};

const VxVector kPartOffsets[3] = {{0.0f, 10.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {-10.0f, 0.0f, 0.0f}};

const CollisionShape kWeakShape = {0, kShapeSphere, 0x70, 0x0c, 0x2000, {0.0f, 0.0f, 25.0f}, 35.0f, 0, 0, 0, 0, 0};
const CollisionShape kPartShape = {0x0c, kShapeSphere, 0x00, 0x00, 0x800000, {0.0f, 0.0f, 0.0f}, 2.0f, 0, 0, 0, 0, 0};

// The body node's world matrix of this frame and of the one before.
VxMatrix g_node;
VxMatrix g_previousNode;
bool g_haveNode = false;

template <class T>
T* WeakSymbol(const char* name) {
    return static_cast<T*>(QTX_GetDataDllSymbol(name));
}

int32_t Degrees(float d) { return crt::FloatToInt(d * kDegreesToAngleF); }

int32_t AngleOf(float x, float z) { return crt::FloatToInt(std::atan2(z, x) * kRadiansToAngleF); }

// The weak point's world matrix from a node matrix.
void WeakMatrix(const VxMatrix& node, const GolemWeakWork* w, VxMatrix* out) {
    *out = node;
    vxTranslate(out, w->offset.x, w->offset.y, w->offset.z);
    vxRotateZYX(w->angles.z, out, w->angles.y, w->angles.x);
}

// ---- Mechanism parts ----

void PartExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    Task* weak = task->parent;
    GolemWeakWork* w = GetGolemWeakWork(weak);
    EnemyWork* enemy = GetEnemyWork(task);
    if (w == nullptr || enemy == nullptr || enemy->work3 < 0 || enemy->work3 > 2) return;
    ObjectWork* o = task->objectWork;
    const VxVector& base = weak->objectWork->pos;
    const VxVector& off = kPartOffsets[enemy->work3];
    o->pos = {base.x + off.x, base.y + off.y, base.z + off.z};
    if (EnemyCheckDamage(o, enemy)) {
        const int32_t a = crt::FloatToInt((crt::Rand01() * 2.0f - 1.0f) * 32768.0f);
        const float k = (0.8f + 0.4f * crt::Rand01()) * 0.9f;
        const VxVector v{vxSin(a) * k, 0.6f * k, vxCos(a) * k};
        SpawnSmokePuff(&o->pos, &v, 12.0f + 3.0f * crt::Rand01());
        // The screen flash 15 units ahead of the part, along the weak point's
        // facing (the part's own frame is its weak point's).
        VxMatrix frame;
        WeakMatrix(g_node, w, &frame);
        const VxVector axis{0.0f, 0.0f, 1.0f};
        VxVector forward{};
        vxMatrixTransform(&frame, &forward, &axis, 1);
        const float len = std::sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z);
        const float reach = len > 0.0f ? 15.0f / len : 0.0f;  // the node's scale does not stretch it
        CreateFlash(o->pos.x + forward.x * reach, o->pos.y + forward.y * reach, o->pos.z + forward.z * reach, 25.0f);
        w->partDestroyed[enemy->work3] = 1;
        PlaySoundEffect(13, reinterpret_cast<uintptr_t>(weak), 0, 50);
        task->exec = FreeTask;
        return;
    }
    const int32_t yaw = GolemWorkPtr != nullptr ? GolemWorkPtr->yaw : 0;
    if (PlayerInFrontOfWeakPoint(yaw, w->angles.y)) CollisionRegister(task);
}

void CreateParts(Task* weak) {
    for (int i = 0; i < 3; ++i) {
        Task* part = CreateChildTask(kTaskWorkObject, PartExec, weak);
        if (part == nullptr) continue;
        part->destructor = EnemyDestructor;
        EnemyWork* enemy = AllocEnemyWork(part);
        if (enemy == nullptr || !CollisionInit(part, &kPartShape, 1, 2)) {
            FreeTask(part);
            continue;
        }
        enemy->work3 = i;
        const VxVector& base = weak->objectWork->pos;
        part->objectWork->pos = {base.x + kPartOffsets[i].x, base.y + kPartOffsets[i].y, base.z + kPartOffsets[i].z};
    }
}

// ---- Weak point ----

void Enter(Task* task, GolemWeakWork* w) {
    ObjectWork* o = task->objectWork;
    switch (w->state) {
        case 1: {
            VxMatrix frame;
            WeakMatrix(g_node, w, &frame);
            VxMatrix before;
            WeakMatrix(g_previousNode, w, &before);
            const VxVector movement{frame.m[0][3] - before.m[0][3], frame.m[1][3] - before.m[1][3],
                                    frame.m[2][3] - before.m[2][3]};
            CreateGolemBurst(task, kGolemBurstArmour, o->pos, &frame, movement);
            PlaySoundEffect(12, reinterpret_cast<uintptr_t>(task), 0, 25);
            for (int32_t& f : w->partDestroyed) f = 0;
            CreateParts(task);
            break;
        }
        case 2:
            CreateExplosion(&o->pos, 3);
            PlaySoundEffect(13, reinterpret_cast<uintptr_t>(task), 0, 75);
            if (GolemWorkPtr != nullptr) GolemWorkPtr->health -= kWeakDamage;
            break;
        default: break;
    }
}

void WeakExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    GolemWeakWork* w = GetGolemWeakWork(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    VxMatrix world;
    WeakMatrix(g_node, w, &world);
    o->pos = {world.m[0][3], world.m[1][3], world.m[2][3]};
    MatrixToAnglesZXY(&world, &o->ang.x, &o->ang.y, &o->ang.z);
    w->chipTarget = 0;
    // The golem's chip-damage test keeps the cooldown; the record mirrors it.
    w->cooldown = GolemWeakChipCooldown[w->index];
    if (w->nextState >= 0) {
        w->state = w->nextState;
        w->nextState = -1;
        w->stateFrames = 0;
        Enter(task, w);
    }
    switch (w->state) {
        case 0:
            if (GolemWorkPtr != nullptr && GolemWorkPtr->chipCount >= w->threshold) w->nextState = 1;
            CollisionRegister(task);
            w->chipTarget = 1;
            break;
        case 1:
            if (w->partDestroyed[0] && w->partDestroyed[1] && w->partDestroyed[2]) w->nextState = 2;
            break;
        case 2:
            if (crt::Rand01() < 0.07f) {
                const int32_t a = crt::FloatToInt(crt::Rand01() * 65536.0f);
                const VxVector v{vxSin(a) * 0.5f, 0.5f + 0.5f * crt::Rand01(), vxCos(a) * 0.5f};
                SpawnDarkSmoke(&o->pos, &v, 15.0f);
            }
            break;
        default: break;
    }
    GolemWeakChipTarget[w->index] = w->chipTarget;
    ++w->stateFrames;
}

void WeakDisplay(Task* task) {
    GolemWeakWork* w = GetGolemWeakWork(task);
    if (w == nullptr) return;
    VxChunkModel* model = w->state == 0 ? w->model : WeakSymbol<VxChunkModel>("model_weakpoint_w_mech_w_mech");
    VxMatrix world;
    WeakMatrix(g_node, w, &world);
    vxPushMatrix();
    vxMultiplyMatrix(vxCurrentMatrix(), vxCurrentMatrix(), &world);
    if (model == nullptr) {
        const uint32_t colour = w->state == 0   ? kGolemPlainArmour
                                : w->state == 1 ? kGolemPlainMechanism
                                                : kGolemPlainWreck;
        const float half = w->state == 0 ? 15.0f : 10.0f;
        DrawGolemPlainBox(half, half, half, colour);
        vxPopMatrix();
        return;
    }
    bool tinted = false;
    if (w->state == 0 && (w->cooldown > 0 || (GolemWorkPtr != nullptr && GolemWorkPtr->hitLock))) {
        const int32_t c = w->cooldown > 0 ? w->cooldown : GolemWorkPtr->hitCooldown;
        const float t = static_cast<float>(c) / 6.0f;
        const float red = w->cooldown > 0 ? 1.0f : 1.0f - 0.2f * t;
        SetMaterialColorOffset(0.0f, red - 1.0f, -0.8f * t, -0.8f * t);
        tinted = true;
    } else if (w->state == 2) {
        const float pulse = 0.25f + 0.5f * (vxCos(static_cast<int32_t>(GlobalFrameCounter) * 1024) + 1.0f) / 2.0f;
        SetMaterialColorOffset(0.0f, pulse - 1.0f, 0.3f - 1.0f, 0.25f - 1.0f);
        tinted = true;
    }
    vxDrawChunkModel(model);
    if (tinted) SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f);
    vxPopMatrix();
}

void WeakDestructor(Task* task) {
    for (int i = 0; i < 3; ++i)
        if (GolemWeakPoints[i] == task) {
            GolemWeakPoints[i] = nullptr;
            GolemWeakChipTarget[i] = 0;
        }
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
}

}  // namespace

GolemWeakWork* GetGolemWeakWork(Task* weak) {
    return weak != nullptr && weak->userWork != nullptr ? reinterpret_cast<GolemWeakWork*>(weak->userWork) : nullptr;
}

bool PlayerInFrontOfWeakPoint(int32_t golemYaw, int32_t weakYaw) {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return false;
    const int32_t direction = 0x4000 - AngleOf(p->pos.x, p->pos.z);
    const int16_t difference = static_cast<int16_t>(direction - golemYaw - weakYaw);
    return difference >= -kFrontHalfWidth && difference <= kFrontHalfWidth;
}

void CreateGolemWeakPoints() {
    if (!g_haveNode) {
        vxIdentityMatrix(&g_node);
        g_previousNode = g_node;
    }
    for (int i = 0; i < 3; ++i) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, WeakExec, "GolemWeakExec");
        GolemWeakPoints[i] = task;
        if (task == nullptr) continue;
        auto* w = static_cast<GolemWeakWork*>(CallocTagged(1, sizeof(GolemWeakWork), kWeakSourceFile, 260));
        if (w == nullptr || !CollisionInit(task, &kWeakShape, 1, 4)) {
            if (w != nullptr) FreeTagged(w, kWeakSourceFile, 263);
            FreeTask(task);
            continue;
        }
        task->userWork = reinterpret_cast<TaskUserWork*>(w);
        task->display = WeakDisplay;
        task->destructor = WeakDestructor;
        const WeakSetup& s = kWeakSetup[i];
        w->nextState = -1;
        w->index = i;
        w->offset = s.offset;
        w->angles = {Degrees(s.angleX), Degrees(s.angleY), Degrees(s.angleZ)};
        w->threshold = s.threshold;
        w->model = WeakSymbol<VxChunkModel>(s.model);
        w->texlist = WeakSymbol<VxTexlist>(s.texlist);
    }
}

void UpdateWeakPoints(const VxMatrix& node) {
    g_previousNode = g_haveNode ? g_node : node;
    g_node = node;
    g_haveNode = true;
}

Task* CreateGolemBurst(Task* parent, int32_t kind, const VxVector& point, const VxMatrix* frame,
                       const VxVector& movement) {
    const bool armour = kind == kGolemBurstArmour;
    VxChunkModel* model = WeakSymbol<VxChunkModel>(armour ? "model_weakpoint_weakcube_weakcube"
                                                          : "model_stand0_particle_particle_boss_golemE");
    VxTexlist* texlist =
        WeakSymbol<VxTexlist>(armour ? "texlist_weakpoint_weakcube" : "texlist_stand0_particle_boss_golemE");
    // Burst pieces stay outside the golem's debris count.
    Task* task = CreateGolemPieceTask(parent, 7, 0, 0, 0, model, texlist);
    GolemPieceSet* set = GetGolemPieceSet(task);
    if (set == nullptr) return task;
    int32_t baseYaw = 0;
    if (!armour) {
        int32_t cameraX = 0;
        CameraAnglesForPlayer(CurrentViewportIndex, &cameraX, &baseYaw);
    }
    const float k = armour ? 1.5f : 1.75f;
    for (int i = 0; i < 7; ++i) {
        GolemPiece& p = set->pieces[i];
        const float u = (crt::Rand01() * 180.0f - 90.0f) * kDegreesToAngleF;
        const float v = (crt::Rand01() * 180.0f - 90.0f) * kDegreesToAngleF;
        const int32_t yaw = baseYaw + crt::FloatToInt(vxSin(crt::FloatToInt(u)) * 16384.0f);
        const int32_t pitch = crt::FloatToInt(vxSin(crt::FloatToInt(v)) * 8192.0f);
        VxMatrix r;
        if (armour && frame != nullptr) {
            r = *frame;
            r.m[0][3] = r.m[1][3] = r.m[2][3] = 0.0f;
        } else {
            vxIdentityMatrix(&r);
        }
        vxRotateY(&r, yaw + 0x8000);
        vxRotateX(&r, pitch);
        const float d = (0.9f + 0.2f * crt::Rand01()) * (armour ? 10.0f : 0.25f);
        const float s = (0.8f + 0.4f * crt::Rand01()) * (armour ? 1.0f : 0.75f);
        const VxVector along{0.0f, 0.0f, -1.0f};
        VxVector axis;
        vxTransformVector(&along, &axis, &r);
        p.position = {point.x + axis.x * d, point.y + axis.y * d, point.z + axis.z * d};
        p.velocity = {axis.x * s, axis.y * s, axis.z * s};
        if (armour) {
            p.velocity.x += movement.x;
            p.velocity.y += movement.y;
            p.velocity.z += movement.z;
        }
        int32_t* spins[3] = {&p.spins.x, &p.spins.y, &p.spins.z};
        for (int32_t* sp : spins) {
            *sp = crt::FloatToInt((0.9f + 0.2f * crt::Rand01()) * 1024.0f);
            if (crt::Rand01() < 0.5f) *sp = -*sp;
        }
        p.scale = {(0.75f + 0.5f * crt::Rand01()) * k, (0.75f + 0.5f * crt::Rand01()) * k,
                   (0.75f + 0.5f * crt::Rand01()) * k};
        p.lifetime = armour ? 150 : 90;
        p.live = 1;
    }
    set->liveCount = 7;
    return task;
}

Task* CreateGolemChipSparks(Task* golem, const VxVector& point) {
    return CreateGolemBurst(golem, kGolemBurstSparks, point, nullptr, VxVector{0.0f, 0.0f, 0.0f});
}
