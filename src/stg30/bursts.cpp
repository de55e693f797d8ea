// Burst debris: see bursts.h.
#include "src/stg30/bursts.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_mesh.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/ef_flash.h"
#include "src/object/ef_tint.h"
#include "src/object/o_trail.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_service.h"
#include "src/stg30/space_data.h"
#include "src/stg30/stg30_bg.h"

int32_t BurstCount = 0;

namespace {

constexpr const char* kBurstSource = "bursts.cpp";
constexpr uint32_t kBurstPlainColour = 0xFF707070u;
constexpr uint32_t kBurstShadeColour = 0xFF000000u;
constexpr int32_t kBurstShadeLightFlags = 2;
constexpr float kBurstShadeHeight = 0.65f;
constexpr float kBurstNearReach = 150.0f;
constexpr float kBurstPuffReach = 200.0f;
constexpr float kBurstFloorClearance = 10.0f;
constexpr float kBurstRollCircumference = 157.0f;

float BurstRandom() { return crt::Rand01(); }

struct BurstKindRow {
    VxVector size;
    float damping;
};
constexpr BurstKindRow kBurstKindRows[kBurstKinds] = {
    {{80.0f, 80.0f, 35.0f}, 0.993f},
    {{25.0f, 5.0f, 25.0f}, 0.996f},
    {{11.0f, 3.0f, 20.0f}, 0.997f},
    {{10.0f, 20.0f, 5.0f}, 0.998f},
};

float BurstLength(const VxVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Player 0's body, when he is there.
const ObjectWork* BurstPlayerZero() { return PlayerObjectWorks[0]; }

// Up (0, 1, 0) turned about Z, then X, its yaw and pitch.
void BurstFrameFromUp(int32_t angleX, int32_t angleZ, BurstFloorFrame* frame) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateZ(&m, angleZ);
    vxRotateX(&m, angleX);
    const VxVector y = {0.0f, 1.0f, 0.0f};
    VxVector up;
    vxTransformVector(&y, &up, &m);
    const float across = std::sqrt(up.x * up.x + up.z * up.z);
    frame->yaw = across > 0.01f ? crt::FloatToInt(kRadiansToAngleF * std::atan2(up.x, up.z)) : 0;
    frame->pitch = crt::FloatToInt(kRadiansToAngleF * std::atan2(across, up.y));
    frame->zero = 0;
}

// Player 0's floor frame: his x and z, the floor height and angles his probe
// keeps. Without him (or his record) the burst's own point with up (0, 1, 0).
void BurstPlayerZeroFrame(const ObjectWork* own, BurstFloorFrame* frame) {
    const ObjectWork* p = BurstPlayerZero();
    const PlayerWork* pw = PlayerWorks[0];
    if (p == nullptr || pw == nullptr) {
        frame->origin = own->pos;
        BurstFrameFromUp(0, 0, frame);
        return;
    }
    frame->origin = {p->pos.x, pw->probes[0].floorHeight, p->pos.z};
    BurstFrameFromUp(pw->probes[0].floorAngleX, pw->probes[0].floorAngleZ, frame);
}

// World to floor: rotate X by -pitch, Y by -yaw, translate by -origin.
void BurstWorldToFloor(const BurstFloorFrame& f, VxMatrix* w) {
    vxIdentityMatrix(w);
    vxRotateX(w, -f.pitch);
    vxRotateY(w, -f.yaw);
    vxTranslate(w, -f.origin.x, -f.origin.y, -f.origin.z);
}

void BurstBounce(const LandSurfaceHit& minus, const LandSurfaceHit& plus, float normalMinus, float normalPlus,
                 float* pos, float* velocity) {
    if (minus.found != 0 && minus.value > *pos && normalMinus > kBurstWallNormal &&
        (minus.attributes & kBurstNoBounceWall) == 0) {
        *pos = minus.value;
        *velocity = std::fabs(*velocity) * 0.7f;
    }
    if (plus.found != 0 && *pos >= plus.value && normalPlus < -kBurstWallNormal &&
        (plus.attributes & kBurstNoBounceWall) == 0) {
        *pos = plus.value;
        *velocity = -std::fabs(*velocity) * 0.7f;
    }
}

// The block's new fragment thrown at player 0.
void BurstShed(Task* block, const BurstWork* w) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectBurst, "ObjectBurst");
    if (t == nullptr) return;
    if (t->objectWork == nullptr) {
        FreeTask(t);
        return;
    }
    const ObjectWork* b = block->objectWork;
    ObjectWork* o = t->objectWork;
    o->pos = {b->pos.x, b->pos.y + 5.0f, b->pos.z};
    o->scale = b->scale;
    o->scale.x = float(crt::FloatToInt(100.0f * BurstRandom()) % 3 + 1);
    o->ang = b->ang;
    o->spare = uint16_t(300 + crt::FloatToInt(150.0f * BurstRandom()));
    if (!SetupObjectBurst(t)) return;
    VxVector d = {0.0f, 0.0f, 0.0f};
    if (const ObjectWork* p = BurstPlayerZero()) {
        const VxVector to = {p->pos.x - b->pos.x, p->pos.y - b->pos.y, p->pos.z - b->pos.z};
        const float length = 3.0f + 6.0f * BurstRandom();
        const float l = BurstLength(to);
        if (l > 0.0f) d = {to.x * length / l, to.y * length / l, to.z * length / l};
    }
    const float jx = 2.0f * (BurstRandom() - 0.5f);
    const float jy = 2.0f * (BurstRandom() - 0.5f);
    const float jz = 2.0f * (BurstRandom() - 0.5f);
    SetObjectBurstVelocity(t, {w->velocity.x + d.x + jx, w->velocity.y + d.y + jy, w->velocity.z + d.z + jz});
    o->action = 1;
}

// Bursts blink through the last frames of their life.
bool BurstBlinking(const ObjectWork* o) {
    return o->spare >= 1 && o->spare <= kBurstBlinkFrames && (StageFrameCounter & 2u) != 0;
}

// The model at the burst's transform (a plain box of the kind's size without
// one), in `colour` when tinted.
void DrawBurstBody(const ObjectWork* o, const BurstWork* w, int32_t kind, bool tinted, uint32_t colour) {
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxMultiplyMatrix(m, m, &w->orientation);
    if (VxMeshModel* model = BurstModel(kind)) {
        vxTranslate(m, -model->center[0], -model->center[1], -model->center[2]);
        if (tinted) DrawModelTinted(model, colour);
        else epDrawModel(model);
    } else {
        const VxVector& s = w->size;
        vxDrawPlainBox3D(s.x, s.y, s.z, tinted ? colour : kBurstPlainColour);
    }
    vxPopMatrix();
}

}  // namespace

// ---- Tables and looks ----

int32_t BurstKindOf(float scaleX) { return int32_t(uint32_t(crt::FloatToInt(scaleX)) & 3u); }

int32_t BurstDelayOf(float scaleZ) {
    const int32_t d = crt::FloatToInt(scaleZ);
    // NaN and delays beyond the integers never run out.
    return d == INT32_MIN ? INT32_MAX : d;
}

VxVector BurstSize(int32_t kind) { return kBurstKindRows[kind & 3].size; }
float BurstDamping(int32_t kind) { return kBurstKindRows[kind & 3].damping; }

VxMeshModel* BurstModel(int32_t kind) {
    static constexpr SpaceData kModels[kBurstKinds] = {SpaceData::Burst0, SpaceData::Burst1, SpaceData::Burst2,
                                                       SpaceData::Burst3};
    return Stg30Finds().Mesh(kModels[kind & 3]);
}

VxTexlist* BurstTexlist(int32_t kind) {
    static constexpr SpaceData kLists[kBurstKinds] = {SpaceData::BurstList0, SpaceData::BurstList1,
                                                      SpaceData::BurstList2, SpaceData::BurstList3};
    return Stg30Finds().Texlist(kLists[kind & 3]);
}

float BurstModelRadius(int32_t kind) {
    const VxMeshModel* m = BurstModel(kind);
    return m != nullptr ? m->r : kBurstPlainRadius;
}

BurstWork* GetBurstWork(Task* task) {
    return task != nullptr ? reinterpret_cast<BurstWork*>(task->velocityWork) : nullptr;
}

void SetObjectBurstVelocity(Task* task, const VxVector& velocity) {
    if (BurstWork* w = GetBurstWork(task)) w->velocity = velocity;
}

// ---- Set-up ----

void ObjectBurst(Task* task) {
    if (task == nullptr) return;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return;
    }
    SetupObjectBurst(task);
}

bool SetupObjectBurst(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || task->destructor == &ObjectBurstDestructor) return false;
    // The record goes into the velocity-work slot; a record the kernel put
    // there first is given back.
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    auto* w = static_cast<BurstWork*>(CallocTagged(1, sizeof(BurstWork), kBurstSource, __LINE__));
    if (w == nullptr) return false;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->exec = &ObjectBurstExec;
    task->display = &ObjectBurstDisplay;
    task->preDisplay = &ObjectBurstShade;
    task->destructor = &ObjectBurstDestructor;
    InitTopDownProjectionTarget(kBurstShadeSize, &w->shade);
    ++BurstCount;
    ObjectWork* o = task->objectWork;
    const int32_t kind = BurstKindOf(o->scale.x);
    const float a = BurstLength(kBurstKindRows[kind].size);
    const CollisionShape shapeA = {0, kShapeSlopeBox, 0x77,  0xE2, 0x8400, {0.0f, 0.0f, 0.0f},
                                   a, 1000.0f,        30.0f, 0,    0x3000, 0};
    const CollisionShape shapeB = {0, kShapeSphere, 0, 0, 0x8000, {0.0f, 0.0f, 0.0f}, a, 0.0f, 0.0f, 0, 0, 0};
    CollisionInit(task, kind == 0 ? &shapeA : &shapeB, 1, 4);
    if (o->collision != nullptr && o->collision->shapes != nullptr) o->collision->shapes[0].a = a;
    CollisionCalcRadius(task);
    vxIdentityMatrix(&w->orientation);
    vxRotateZYX(o->ang.z, &w->orientation, o->ang.y, o->ang.x);
    BurstPlayerZeroFrame(o, &w->floor);
    UpdateBurstFloor(task);
    w->size = kBurstKindRows[kind].size;
    w->damping = kBurstKindRows[kind].damping;
    return true;
}

void UpdateBurstFloor(Task* task) {
    BurstWork* w = GetBurstWork(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    LandSurfaceHit& floor = w->surroundings.hits[kLandMinusY];
    if (floor.found != 0) return;
    const ObjectWork* o = task->objectWork;
    const ObjectWork* p = BurstPlayerZero();
    if (BurstKindOf(o->scale.x) == 0) {
        const VxVector& from = p != nullptr ? p->pos : o->pos;
        w->surroundings.point = {from.x, from.y + 10.0f, from.z};
    } else {
        w->surroundings.point = {o->pos.x + w->velocity.x, o->pos.y + 30.0f, o->pos.z + w->velocity.z};
    }
    FindSurroundingSurfaces(&w->surroundings);
    if (floor.found != 0) {
        w->floor.origin = {o->pos.x, floor.value, o->pos.z};
        BurstFrameFromUp(floor.angleX, floor.angleZ, &w->floor);
    } else if (p != nullptr && (p->flags & kPlayerFlagOnGround) != 0) {
        BurstPlayerZeroFrame(o, &w->floor);
    }
}

// ---- Exec ----

void ObjectBurstExec(Task* task) {
    if (task == nullptr) return;
    BurstWork* w = GetBurstWork(task);
    ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) {
        FreeTask(task);
        return;
    }
    if (FreezeByte != 0) return;
    // Without player 0 (a stage end frees the players first) or below the
    // tunnel's end, the burst goes.
    const ObjectWork* p0 = BurstPlayerZero();
    if (p0 == nullptr || p0->pos.z < kBurstLeaveDepth) {
        task->exec = &FreeTask;
        return;
    }
    if (o->action == 0) {
        if (IsPlayerNearPoint(&o->pos, o->scale.y + 10.0f) == 0) return;
        o->action = 1;
    }
    if (o->action != 1) return;
    UpdateBurstFloor(task);
    if (w->delay < BurstDelayOf(o->scale.z)) {
        ++w->delay;
        return;
    }
    const int32_t kind = BurstKindOf(o->scale.x);
    if (IsPlayerNearPoint(&o->pos, BurstLength(w->size) + kBurstNearReach) != 0)
        w->nearTimer = kind == 0 ? 50 + crt::FloatToInt(30.0f * BurstRandom()) : crt::FloatToInt(10.0f * BurstRandom());
    VxVector& v = w->velocity;
    v.y -= kBurstGravity;
    v = {v.x * w->damping, v.y * w->damping, v.z * w->damping};
    if (o->spare >= 1 && o->spare <= kBurstBlinkFrames) v = {v.x * 0.98f, v.y * 0.98f, v.z * 0.98f};
    if (kind == 0 && v.z <= 0.0f) {
        CollisionResetHitIterator();
        if (CollisionNextPlayerHitTask(task) != nullptr) {
            CreateFlashKindEx(p0->pos.x, p0->pos.y, p0->pos.z, 8.0f, 0, -8.0f);
            v.z = std::fabs(v.z) * 0.2f;
            w->nearTimer = 120;
        }
    }
    if (w->nearTimer > 0) {
        v.z *= 0.9f;
        --w->nearTimer;
    }
    if (w->spin[2] != 0) vxRotateZ(&w->orientation, w->spin[2]);
    if (w->spin[1] != 0) vxRotateY(&w->orientation, w->spin[1]);
    if (w->spin[0] != 0) vxRotateX(&w->orientation, w->spin[0]);
    // The spins slow down, kept as signed 16-bit angles.
    for (int32_t& s : w->spin) s = int32_t(int16_t(crt::FloatToInt(float(s) * 0.99f)));
    o->pos = {o->pos.x + v.x, o->pos.y + v.y, o->pos.z + v.z};
    const LandSurfaceHit* h = w->surroundings.hits;
    BurstBounce(h[kLandMinusX], h[kLandPlusX], h[kLandMinusX].normal.x, h[kLandPlusX].normal.x, &o->pos.x, &v.x);
    BurstBounce(h[kLandMinusZ], h[kLandPlusZ], h[kLandMinusZ].normal.z, h[kLandPlusZ].normal.z, &o->pos.z, &v.z);

    // The floor, in its own frame.
    VxMatrix toFloor, fromFloor;
    BurstWorldToFloor(w->floor, &toFloor);
    vxInvertMatrixTo(&toFloor, &fromFloor);
    VxVector local, localV;
    vxTransformPoint(&toFloor, &local, &o->pos);
    vxTransformVector(&v, &localV, &toFloor);
    VxMatrix turned;
    vxMultiplyMatrix(&toFloor, &turned, &w->orientation);
    const VxVector flat = {w->size.x, 0.0f, w->size.z};
    VxVector flatTurned;
    vxTransformVector(&flat, &flatTurned, &turned);
    const float h0 = std::fabs(flatTurned.y) + kBurstFloorClearance;
    if (local.y < h0) {
        const int32_t a = -o->ang.y - crt::FloatToInt(-kRadiansToAngleF * std::atan2(v.x, v.z));
        const float speed = std::sqrt(v.x * v.x + v.z * v.z);
        const int32_t roll = crt::FloatToInt(speed / kBurstRollCircumference * 360.0f * kDegreesToAngleF);
        VxMatrix r;
        vxIdentityMatrix(&r);
        vxRotateY(&r, a);
        vxRotateX(&r, roll);
        vxRotateY(&r, -a);
        MatrixToAnglesZXY(&r, &w->spin[0], &w->spin[1], &w->spin[2]);
        local.y = h0;
        localV.y = BurstRandom() < kBurstHopChance ? kBurstHopSpeed : 0.0f;
        w->puffs = 5;
    }
    vxTransformPoint(&fromFloor, &o->pos, &local);
    vxTransformVector(&localV, &v, &fromFloor);
    VxVector contactLocal = {local.x, local.y - h0, local.z};
    if (kind == 0) contactLocal.x += 100.0f * (BurstRandom() - 0.5f);
    VxVector contact;
    vxTransformPoint(&fromFloor, &contact, &contactLocal);

    if (w->puffs > 0 && BurstRandom() < 0.5f && IsPlayerNearPoint(&o->pos, kBurstPuffReach) != 0) {
        SpawnExplosionParticle(&contact, &v, 3.0f + 3.0f * BurstRandom());
        --w->puffs;
    }
    if (o->spare > 0) {
        o->spare = uint16_t(o->spare - 1);
        if (o->spare == 0 || TaskSpareWord32(task, 1) > uint32_t(kBurstUnseenFrames)) {
            task->exec = &FreeTask;
            return;
        }
        CollisionRegister(task);
        return;
    }
    CollisionRegister(task);
    if (kind == 0 && BurstRandom() < kBurstShedChance) BurstShed(task, w);
}

// ---- Displays ----

void ObjectBurstDisplay(Task* task) {
    BurstWork* w = GetBurstWork(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (BurstBlinking(o)) return;
    const int32_t kind = BurstKindOf(o->scale.x);
    if (kind != 0) {
        if (IsViewDepthInRange(&o->pos, BurstModelRadius(kind) + 30.0f, 800.0f) == 0) {
            ++TaskSpareWord32(task, 1);
            return;
        }
        TaskSpareWord32(task, 1) = 0;
    }
    if (VxTexlist* list = BurstTexlist(kind)) vxSetTexlist(list);
    // Fog off around the draw, the byte as it was after.
    const uint8_t fog = vxFogSettings.enable;
    vxFogSettings.enable = 0;
    if (vxFogSettings.lock == 0) vxApplyFog();
    DrawBurstBody(o, w, kind, false, 0);
    vxFogSettings.enable = fog;
    if (vxFogSettings.lock == 0) vxApplyFog();
}

void ObjectBurstShade(Task* task) {
    BurstWork* w = GetBurstWork(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (BurstBlinking(o)) return;
    const int32_t kind = BurstKindOf(o->scale.x);
    const float radius = BurstModelRadius(kind);
    if (kind != 0 && IsViewDepthInRange(&o->pos, radius + 30.0f, 800.0f) == 0) return;
    const float half = std::fmax(radius / 20.0f, 1.0f);
    if (!BeginTopDownProjection(&w->shade, half, kBurstShadeHeight, 0.0f, &o->pos)) return;
    DrawBurstBody(o, w, kind, true, kBurstShadeColour);
    EndTopDownProjection();
    AddPointLight(&o->pos, kBurstShadeLightFlags, radius + 10.0f, &w->shade.binding, nullptr, &w->shade.projection);
}

void ObjectBurstDestructor(Task* task) {
    if (task == nullptr) return;
    if (BurstWork* w = GetBurstWork(task)) {
        ReleaseTopDownProjectionTarget(&w->shade);
        FreeTagged(w, kBurstSource, __LINE__);
        task->velocityWork = nullptr;
        if (BurstCount > 0) --BurstCount;
    }
}

// ---- The stage's calls ----

bool SetUpBurst(Task* task) { return SetupObjectBurst(task); }
int32_t CountLiveBursts() { return BurstCount; }
