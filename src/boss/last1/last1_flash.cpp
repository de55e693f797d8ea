// The defence flash: see last1_flash.h.
#include "src/boss/last1/last1_flash.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_sprite.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/last1/last1.h"
#include "src/boss/last1/last1_data.h"
#include "src/boss/last1/last1_draw.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/stage_lights.h"
#include "src/player/key_anim.h"

Task* BL1DefendMark = nullptr;

namespace {

constexpr float kFlashStartSize = 0.3f;
constexpr float kFlashStartAlpha = 0.8f;
constexpr int16_t kFlashStepFrames = 2;
constexpr float kFlashGrowth = 0.02f;
constexpr float kFlashFrameStep = 0.66f;
constexpr float kFlashFrameWrap = 5.0f;
constexpr float kFlashFade = 0.1f;
constexpr float kSparkFade = 0.06f;
constexpr float kSparkEnd = 0.05f;
constexpr float kSparkSizeScale = 0.109f;
constexpr float kSparkLift = 2.0f;

float RandomUnit() { return float(crt::rand()) / 32768.0f; }

void AnglesFrom(ObjectWork* o, const VxVector& d) {
    int32_t a = 0, b = 0;
    // b turns the up axis about z, a then about x.
    VectorToAnglesZY(&a, d.x, d.y, d.z, &b);
    o->ang.z = b;
    o->ang.x = a;
}

// `p` + `d` scaled to `length` (p itself for a zero direction).
VxVector Along(const VxVector& p, const VxVector& d, float length) {
    const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(n > 0.0f)) return p;
    const float k = length / n;
    return {p.x + d.x * k, p.y + d.y * k, p.z + d.z * k};
}

void DefendCtlDestructor(Task*) { BL1DefendMark = nullptr; }

// The flash's models are drawn pre-transformed.
int PreTransformed(void* model) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)); }

const VxSpriteFrame kSparkFrames[kBL1SparkLastFrame + 1] = {
    {32, 32, 16, 16, 0, 0, 256, 256, 0, 0},  {32, 32, 16, 16, 0, 0, 256, 256, 1, 0},
    {32, 32, 16, 16, 0, 0, 256, 256, 2, 0},  {32, 32, 16, 16, 0, 0, 256, 256, 3, 0},
    {32, 32, 16, 16, 0, 0, 256, 256, 4, 0},  {32, 32, 16, 16, 0, 0, 256, 256, 5, 0},
    {32, 32, 16, 16, 0, 0, 256, 256, 6, 0},  {32, 32, 16, 16, 0, 0, 256, 256, 7, 0},
    {32, 32, 16, 16, 0, 0, 256, 256, 8, 0},  {32, 32, 16, 16, 0, 0, 256, 256, 9, 0},
    {32, 32, 16, 16, 0, 0, 256, 256, 10, 0}, {32, 32, 16, 16, 0, 0, 256, 256, 11, 0},
    {32, 32, 16, 16, 0, 0, 256, 256, 12, 0}, {32, 32, 16, 16, 0, 0, 256, 256, 13, 0},
};

// The blend field of the material word: additive for the sparks, the normal
// alpha blend after them.
constexpr uint32_t kBlendMask = (7u << 29) | (7u << 26);
constexpr uint32_t kBlendAdditive = (4u << 29) | (1u << 26);  // source alpha, one
constexpr uint32_t kBlendNormal = (4u << 29) | (5u << 26);    // source alpha, inverse source alpha

}  // namespace

Task* CreateBL1DefendCtl(const VxVector* point, const VxVector* direction) {
    if (BL1DefendMark != nullptr || point == nullptr) return nullptr;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, &BL1DefendCtlExec, "BL1DefendCtlExec");
    if (t == nullptr || t->objectWork == nullptr) return nullptr;
    ObjectWork* o = t->objectWork;
    o->pos = *point;
    o->scale = direction != nullptr ? *direction : VxVector{0.0f, 1.0f, 0.0f};
    AnglesFrom(o, o->scale);
    o->spare = uint16_t(kBL1DefendFrames);
    t->destructor = &DefendCtlDestructor;
    return t;
}

void BL1DefendCtlExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const int16_t timer = int16_t(o->spare);
    if (timer <= 0) {
        task->exec = &FreeTask;
        return;
    }
    if (timer == kBL1DefendFrames) CreateBL1Defend(&o->pos, &o->scale, 0);
    if (timer > kBL1DefendSparkUntil && GlobalFrameCounter % 3 == 0) {
        const VxVector q = Along(o->pos, o->scale, kSparkLift);
        const float reach = 4.0f + RandomUnit();
        const int32_t yaw = crt::FloatToInt(RandomUnit() * 65536.0f);
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxRotateZ(&m, o->ang.z);
        vxRotateX(&m, o->ang.x);
        vxRotateY(&m, yaw);
        const VxVector local = {reach, 0.0f, 0.0f};
        VxVector r;
        vxTransformVector(&local, &r, &m);
        const VxVector at = {q.x + r.x, q.y + r.y, q.z + r.z};
        CreateBL1DefendPika(&at);
    }
    o->spare = uint16_t(timer - 1);
}

Task* CreateBL1Defend(const VxVector* point, const VxVector* direction, int32_t offset) {
    if (BL1DefendMark != nullptr || point == nullptr) return nullptr;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, &BL1DefendExec, "BL1DefendExec");
    if (t == nullptr || t->objectWork == nullptr) return nullptr;
    ObjectWork* o = t->objectWork;
    const VxVector d = direction != nullptr ? *direction : VxVector{0.0f, 1.0f, 0.0f};
    o->pos = offset == 1 ? Along(*point, d, -2.0f) : *point;
    AnglesFrom(o, d);
    o->scale = {kFlashStartSize, 0.0f, kFlashStartAlpha};
    o->kind = 0;
    o->spare = uint16_t(kFlashStepFrames);
    t->display = &DisplayBL1Defend;
    BL1DefendMark = t;
    return t;
}

void BL1DefendExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || WorldFrozen()) return;
    if (o->kind == kBL1DefendLastFrame) {
        o->scale.z -= kFlashFade;
        if (o->scale.z < kFlashFade) {
            task->exec = &FreeTask;
            task->display = nullptr;
            return;
        }
    } else {
        o->spare = uint16_t(o->spare - 1);
        if (o->spare == 0) {
            ++o->kind;
            o->spare = uint16_t(kFlashStepFrames);
        }
    }
    o->scale.x += kFlashGrowth;
    o->scale.y += kFlashFrameStep;
    if (o->scale.y >= kFlashFrameWrap) o->scale.y -= kFlashFrameWrap;
}

void DisplayBL1Defend(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    VxObject* tree = Last1Finds().ChunkNode(Last1Data::FlashTree);
    if (tree == nullptr) return;
    const auto* motion = static_cast<const VxMotion*>(Last1Finds().Record(Last1Data::FlashMotion, sizeof(VxMotion)));
    const auto* shape =
        static_cast<const VxShapeMotion*>(Last1Finds().Record(Last1Data::FlashShape, sizeof(VxShapeMotion)));
    // The flash's texture frame is its count.
    if (int16_t* word = BL1TextureWord(tree)) *word = int16_t((uint16_t(*word) & 0x4000u) | o->kind);
    SetStageLight(kBL1FlashLight);
    if (VxTexlist* list = BL1Effect2Texlist()) vxSetTexlist(list);
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(vxCurrentMatrix(), o->ang.z);
    vxRotateX(vxCurrentMatrix(), o->ang.x);
    vxScale(vxCurrentMatrix(), o->scale.x * 0.8f, o->scale.x * 0.8f, o->scale.x * 1.2f);
    vxResetChunkDrawState();
    if (motion != nullptr && shape != nullptr) vxDrawShapeMotion(motion, shape, tree, o->scale.y, &PreTransformed, 0);
    else vxWalkObjectTree(tree, &PreTransformed);
    vxPopMatrix();
    SetStageLight(StageLightIndexes.objectIndex);
}

Task* CreateBL1DefendPika(const VxVector* point) {
    if (point == nullptr) return nullptr;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, &BL1DefendPikaExec, "BL1DefendPikaExec");
    if (t == nullptr || t->objectWork == nullptr) return nullptr;
    ObjectWork* o = t->objectWork;
    o->pos = *point;
    o->scale = {0.25f + 0.5f * RandomUnit(), 0.0f, 1.0f};
    o->kind = kBL1SparkFirstFrame;
    o->spare = uint16_t(kFlashStepFrames);
    t->display = &DisplayBL1DefendPika;
    return t;
}

void BL1DefendPikaExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || WorldFrozen()) return;
    if (o->kind < kBL1SparkLastFrame) {
        o->spare = uint16_t(o->spare - 1);
        if (o->spare == 0) {
            ++o->kind;
            o->spare = uint16_t(kFlashStepFrames);
        }
    }
    o->scale.z -= kSparkFade;
    if (o->scale.z < kSparkEnd) {
        task->exec = &FreeTask;
        task->display = nullptr;
    }
}

void DisplayBL1DefendPika(Task* task) {
    ObjectWork* o = task->objectWork;
    VxTexlist* list = BL1Effect2Texlist();
    if (o == nullptr || list == nullptr) return;
    const VxFogOffScope fogOff;
    VxRenderState* rs = vxRenderState;
    if (rs != nullptr) rs->materialB = (rs->materialB & ~kBlendMask) | kBlendAdditive;
    for (float& c : VxColorOverride) c = o->scale.z;
    const float s = o->scale.x * kSparkSizeScale;
    const VxSprite sprite = {o->pos.x, o->pos.y, o->pos.z, s, s, 0, list, kSparkFrames};
    const int32_t frame = o->kind <= kBL1SparkLastFrame ? o->kind : kBL1SparkLastFrame;
    vxDrawSprite3D(frame, &sprite, kVxSpriteColorOverride | kVxSpriteTranslucent);
    for (float& c : VxColorOverride) c = 0.0f;
    if (rs != nullptr) rs->materialB = (rs->materialB & ~kBlendMask) | kBlendNormal;
}
