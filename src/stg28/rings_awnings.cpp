// HANGRING and AWNING: see rings_awnings.h.
#include "src/stg28/rings_awnings.h"

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "src/boss/common/boss_land_object.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/key_anim.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg28/fire28_common.h"
#include "src/stg28/snake_fire.h"
#include "src/stg28/stg28_data.h"

namespace stg28 {

namespace {

constexpr uint32_t kSpokeWorkFlags = 0x02;
constexpr int32_t kHalfTurn = 0x8000;
// The half length of the plain bar a missing spoke model is drawn as.
constexpr float kRingPlainSpokeHalf = 27.0f;

float RingWidth(const ObjectWork* o) { return o->scale.x; }

void RingShapes(CollisionShape* shapes, float w) {
    const uint8_t form = kShapeTiltedCylinder;
    shapes[0] = Fire28Shape(form, 0x77, 0x0C, 0x200, {41.0f + w / 2.0f, 0, 0}, 2.0f, 19.0f + w / 2.0f, 0.0f, 0x4000);
    shapes[1] = Fire28Shape(form, 0x77, 0x0C, 0x200, {-41.0f - w / 2.0f, 0, 0}, 2.0f, 19.0f + w / 2.0f, 0.0f, 0x4000);
    shapes[2] = Fire28Shape(kShapeSphere, 0x77, 0x0C, 0x200, {kHangRingSphereX + w, 0, 0}, 10.0f, 0.0f);
    shapes[3] = Fire28Shape(kShapeSphere, 0x77, 0x0C, 0x200, {-kHangRingSphereX - w, 0, 0}, 10.0f, 0.0f);
}

int32_t SpokeAngleOf(const Task* child) { return int32_t(child->spare[0] & 0xFFFFu); }

void DrawRingPart(VxChunkModel* model, float x, float stretch, float hx) {
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, x, 0.0f, 0.0f);
    if (stretch != 1.0f) vxScale(m, stretch, 1.0f, 1.0f);
    Fire28DrawChunk(model, hx, 10.0f, 10.0f);
    vxPopMatrix();
}

}  // namespace

int32_t HangRingTurnStep(float parameterZ) { return crt::FloatToInt(parameterZ * 256.0f); }

void LoadHangRing(Task* task) {
    if (!Fire28BeginLoad(task)) return;
    ObjectWork* o = task->objectWork;
    task->exec = &HangRingExec;
    task->display = &HangRingDisplay;
    task->destructor = &EmptyFunction;
    CollisionShape shapes[4];
    RingShapes(shapes, RingWidth(o));
    CollisionInit(task, shapes, 4, kFire28Class);
    for (int32_t k = 0; k < kHangRingSpokes; ++k) {
        Task* child = CreateChildTask(kSpokeWorkFlags, &HangRingSpokeExec, task);
        if (child == nullptr || child->objectWork == nullptr) break;
        child->spare[0] = uintptr_t(k * kHangRingSpokeStep);
        child->objectWork->pos = o->pos;
        const CollisionShape spoke[2] = {
            Fire28Shape(kShapeTiltedCylinder, 0x77, 0x0C, 0x200, {20.1849f, 0, 0}, 2.1115f, 7.1774f),
            Fire28Shape(kShapeTiltedCylinder, 0x77, 0x0C, 0x200, {-20.1849f, 0, 0}, 2.1115f, 7.1774f),
        };
        CollisionInit(child, spoke, 2, kFire28Class);
    }
}

void HangRingExec(Task* task) {
    if (!Fire28InRange(task)) return;
    ObjectWork* o = task->objectWork;
    CollisionRegister(task);
    // A 16-bit angle: kept within one turn, so that the float sum never loses
    // the step as the turns add up.
    const int32_t turned = crt::FloatToInt(o->scale.z * 256.0f + float(o->ang.x));
    o->ang.x = int32_t(uint32_t(turned) & 0xFFFFu);
}

void HangRingSpokeExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const Task* ring = task->parent;
    if (ring == nullptr || ring->objectWork == nullptr) return;
    const ObjectWork* r = ring->objectWork;
    ObjectWork* o = task->objectWork;
    o->pos = r->pos;
    VxMatrix m;
    vxIdentityMatrix(&m);
    if (r->ang.y != 0) vxRotateY(&m, r->ang.y);
    if (r->ang.z != 0) vxRotateZ(&m, r->ang.z);
    if (r->ang.x != 0) vxRotateX(&m, r->ang.x);
    const int32_t s = SpokeAngleOf(task);
    if (s != 0) vxRotateZ(&m, s);
    int32_t x = 0, y = 0, z = 0;
    MatrixToAnglesZXY(&m, &x, &y, &z);
    o->ang = {x, y, z};
    CollisionRegister(task);
}

void HangRingDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const float w = RingWidth(o);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    Fire28UseTexlist(Stg28Data::RingHubTexlist);
    VxChunkModel* hub = Fire28Chunk(Stg28Data::RingHub);
    DrawRingPart(hub, -(w + 60.0f), 1.0f, 10.0f);
    if (vxPushMatrix() != 0) {
        vxRotateY(vxCurrentMatrix(), kHalfTurn);
        DrawRingPart(hub, -(w + 60.0f), 1.0f, 10.0f);
        vxPopMatrix();
    }
    if (o->ang.x != 0) vxRotateX(m, o->ang.x);
    Fire28UseTexlist(Stg28Data::RingHalfTexlist);
    VxChunkModel* half = Fire28Chunk(Stg28Data::RingHalf);
    const float stretch = (w + 38.0f) / 38.0f;
    DrawRingPart(half, -22.0f, stretch, 19.0f);
    if (vxPushMatrix() != 0) {
        vxRotateY(vxCurrentMatrix(), kHalfTurn);
        DrawRingPart(half, -22.0f, stretch, 19.0f);
        vxPopMatrix();
    }
    Fire28UseTexlist(Stg28Data::RingSpokeTexlist);
    // Without its model the spoke is a plain bar across the ring (the miss
    // said once by the look-up).
    if (VxChunkModel* spoke = Fire28Chunk(Stg28Data::RingSpoke)) vxDrawChunkModel(spoke);
    else vxDrawPlainBox3D(kRingPlainSpokeHalf, 1.0f, 1.0f, kFire28PlainBody);
    vxPopMatrix();
}

// ---- AWNING ----

namespace {

struct AwningFlame {
    VxVector at;
    uint32_t frameStep;
    bool large;
};
constexpr AwningFlame kAwningFlames[3] = {
    {{0.0f, 16.2601f, 20.4154f}, 0, true},
    {{-20.3932f, 17.2136f, 13.0681f}, 5, false},
    {{20.3932f, 17.2136f, 13.0681f}, 10, false},
};

}  // namespace

void LoadAwning(Task* task) {
    if (!Fire28BeginLoad(task)) return;
    ObjectWork* o = task->objectWork;
    task->exec = &AwningExec;
    task->display = &AwningDisplay;
    task->display3 = &AwningFlameDisplay;
    task->destructor = &FreeTaskLandObject;
    const CollisionShape shapes[3] = {
        Fire28Shape(kShapeCapsule, 0x70, 0x22, 0x400, kAwningFlames[0].at, 3.5f, 5.0f),
        Fire28Shape(kShapeCapsule, 0x70, 0x22, 0x400, kAwningFlames[1].at, 3.0f, 3.0f),
        Fire28Shape(kShapeCapsule, 0x70, 0x22, 0x400, kAwningFlames[2].at, 3.0f, 3.0f),
    };
    CollisionInit(task, shapes, 3, kFire28Class);
    o->ang.x = 0;
    o->ang.z = 0;
    Fire28TakeSolid(task, Stg28Data::AwningTemplate, kAwningAttribute, kFire28LowTwo, o->pos, 0, o->ang.y, 0);
    Fire28StartFrame(task);
}

void AwningExec(Task* task) {
    if (!Fire28InRange(task)) return;
    const ObjectWork* o = task->objectWork;
    Fire28NearSolid(task, kAwningNear);
    CollisionRegister(task);
    const VxVector p = {o->pos.x + kAwningSoundOut * vxSin(o->ang.y), o->pos.y + kAwningSoundOut,
                        o->pos.z + kAwningSoundOut * vxCos(o->ang.y)};
    Fire28Crackle(SoundOwnerKey(task), p);
    Fire28AdvanceFrame(task);
}

void AwningDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (!Fire28PushAt(task->objectWork, 0.0f)) return;
    Fire28UseTexlist(Stg28Data::AwningTexlist);
    Fire28DrawChunk(Fire28Chunk(Stg28Data::Awning), 25.0f, 3.0f, 12.0f);
    vxPopMatrix();
}

void AwningFlameDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    VxChunkModel* large = Fire28Chunk(Stg28Data::AwningFlameLarge);
    VxChunkModel* small = Fire28Chunk(Stg28Data::AwningFlameSmall);
    const uint32_t f = FlameFrameOf(task);
    if (!Fire28PushAt(o, 0.0f)) return;
    Fire28BeginFlames();
    for (const AwningFlame& flame : kAwningFlames) {
        if (vxPushMatrix() == 0) break;
        vxTranslate(vxCurrentMatrix(), flame.at.x, flame.at.y, flame.at.z);
        Fire28FaceCamera(o->ang.y);
        Fire28DrawBillboard(flame.large ? large : small, (f + flame.frameStep) % kFire28FlameFrames,
                            flame.large ? 5.0f : 3.0f);
        vxPopMatrix();
    }
    Fire28EndFlames();
    vxPopMatrix();
}

}  // namespace stg28
