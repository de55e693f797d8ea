// ARROW, PIC, LIGHT_A, LIGHT_BCDE and CAPSULE: see small_kinds22.h.
#include "src/stg22/small_kinds22.h"

#include <algorithm>

#include "platform/crt.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/object/o_carry.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg22/stg22_kinds_data.h"

namespace stg22 {

namespace {

constexpr uint32_t kSmallBlack = 0xFF000000u, kSmallWhite = 0xFFFFFFFFu;
constexpr uint32_t kSmallPlainColour = 0xFF8C8C8Cu;
constexpr float kChaseLeast = 0.001f;
constexpr int32_t kChaseFrames = 30, kChaseFadeFrames = 7;
constexpr int32_t kChainCounts[kLightBcdeVariants] = {4, 2, 2, 4};
constexpr Stg22KindData kChainFirst[kLightBcdeVariants] = {
    Stg22KindData::LightBcdeChain0Node0, Stg22KindData::LightBcdeChain1Node0, Stg22KindData::LightBcdeChain2Node0,
    Stg22KindData::LightBcdeChain3Node0};

Stg22KindData Item(Stg22KindData first, int32_t offset) { return Stg22KindData(int(first) + offset); }

bool OutOfRange(Task* task) { return CheckRangeOutDefault(task) != 0; }

void UseList(Stg22KindData item, uint32_t least) {
    if (VxTexlist* list = Stg22KindFinds().Texlist(item, least)) vxSetTexlist(list);
}

// The item's model at the current matrix (tinted when asked), or a plain box
// of these half sizes in its stead (said once).
void DrawItem(Stg22KindData item, float hx, float hy, float hz, bool tinted = false, uint32_t tint = kSmallWhite) {
    if (VxMeshModel* mesh = Stg22KindFinds().Mesh(item)) {
        if (tinted) epDrawModelTinted(mesh, tint);
        else epDrawModel(mesh);
        return;
    }
    Stg22KindFinds().SayMissing(item, " is missing: a plain box is drawn\n");
    DrawCarBox(hx, hy, hz, kSmallPlainColour, tinted ? tint : kSmallWhite);
}

void PlaceZyx(const ObjectWork* o) {
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
}

void PlaceY(const ObjectWork* o) {
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
}

// The flicker: the counter is the word after the flags, the index the
// next-action byte.
void StepFlicker(ObjectWork* o) {
    o->spare = uint16_t(o->spare + 1);
    if (o->spare < kFlickerFrames) return;
    o->spare = 0;
    o->nextAction = uint8_t(crt::FloatToInt(float(crt::rand()) / 32768.0f * 100.0f) % kFlickerLists);
}

int32_t FlickerOf(const ObjectWork* o) { return o->nextAction < kFlickerLists ? o->nextAction : 0; }

// LIGHT_BCDE keeps its clamped variant in the character byte.
int32_t StoredVariant(const ObjectWork* o) { return std::clamp(int32_t(o->character), 0, kLightBcdeVariants - 1); }

}  // namespace

int32_t ArrowScrollOf(uint32_t frame) { return int32_t((frame / 18u * 16u) % 512u); }

int32_t FlickerIndexOf(const Task* task) {
    return task != nullptr && task->objectWork != nullptr ? FlickerOf(task->objectWork) : 0;
}

int32_t LightBcdeVariantOf(float scaleX) {
    if (!(scaleX == scaleX) || scaleX < 0.0f) return 0;
    if (scaleX >= float(kLightBcdeVariants - 1)) return kLightBcdeVariants - 1;
    return crt::FloatToInt(scaleX);
}

int32_t LightBcdeChainCount(int32_t variant) { return kChainCounts[std::clamp(variant, 0, kLightBcdeVariants - 1)]; }

float ChaseLightIntensity(int32_t count, int32_t node, uint32_t frame) {
    if (count <= 0 || node < 0 || node >= count) return 0.0f;
    const uint32_t d = frame % uint32_t(count * kChaseFrames);
    const int32_t p = int32_t(d / kChaseFrames), f = int32_t(d % kChaseFrames);
    const int32_t lit = count - 1 - p, before = (count - p) % count;
    float intensity = 0.0f;
    if (node == lit) intensity = f <= kChaseFadeFrames ? 0.125f * float(f) : 1.0f;
    else if (node == before && f <= kChaseFadeFrames) intensity = 0.125f * float(8 - f);
    return intensity;
}

int32_t CapsuleFramesOf(float scaleX) {
    const int32_t n = scaleX == scaleX ? crt::FloatToInt(scaleX) : 1;
    return std::max(n, 1);
}

void CapsuleHeights(int32_t frames, uint32_t frame, float* first, float* second) {
    const uint32_t n = uint32_t(std::max(frames, 1));
    *first = float(frame % n) / float(n) * kCapsuleRise;
    *second = float((frame + n / 2u) % n) / float(n) * kCapsuleRise;
}

// ---- ARROW

void LoadArrowSign(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || OutOfRange(task)) return;
    task->exec = CheckRangeOutExec;
    task->display = &ArrowSignDisplay;
    task->destructor = &EmptyFunction;
}

void ArrowSignDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !vxPushMatrix()) return;
    UseList(Stg22KindData::KindsTexlist, 0);
    PlaceY(o);
    DrawItem(Stg22KindData::ArrowBase, 10.0f, 10.0f, 2.0f);
    if (VxMeshModel* face = Stg22KindFinds().Mesh(Stg22KindData::ArrowFace)) {
        epDrawModelUVOffset(face, 0, int16_t(ArrowScrollOf(StageFrameCounter)));
    } else {
        Stg22KindFinds().SayMissing(Stg22KindData::ArrowFace, " is missing: nothing is drawn\n");
    }
    vxPopMatrix();
}

// ---- PIC

void LoadPickObject(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    VxTexlist* list = Stg22KindFinds().Texlist(Stg22KindData::PicTexlist, 2);
    VxMeshModel* model = Stg22KindFinds().Mesh(Stg22KindData::PicModel);
    if (model == nullptr)
        Stg22KindFinds().SayMissing(Stg22KindData::PicModel, " is missing: the pick-up is not drawn\n");
    SetupPickableObject(task, list, model, kPicValue, kPicFlags);
}

// ---- LIGHT_A

void LoadLightA(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || OutOfRange(task)) return;
    task->exec = &LightAExec;
    task->sortedDisplay = &LightASortedDisplay;
    task->destructor = &EmptyFunction;
    task->objectWork->spare = 0;
    task->objectWork->nextAction = 0;
}

void LightAExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || OutOfRange(task)) return;
    StepFlicker(task->objectWork);
}

void LightASortedDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !vxPushMatrix()) return;
    UseList(Item(Stg22KindData::LightATexlist0, FlickerOf(o)), 1);
    PlaceZyx(o);
    vxScale(vxCurrentMatrix(), o->scale.x + 1.0f, o->scale.y + 1.0f, 1.0f);
    if (VxMeshModel* mesh = Stg22KindFinds().Mesh(Stg22KindData::LightAModel)) {
        // The culling sphere covers the widened light for this draw.
        const float radius = mesh->r;
        mesh->r = radius * (std::max(o->scale.x, o->scale.y) + 1.0f);
        epDrawModel(mesh);
        mesh->r = radius;
    } else {
        DrawItem(Stg22KindData::LightAModel, 5.0f, 5.0f, 1.0f);
    }
    vxPopMatrix();
}

// ---- LIGHT_BCDE

void LoadLightBcde(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || OutOfRange(task)) return;
    task->exec = &LightBcdeExec;
    task->display = &LightBcdeDisplay;
    task->destructor = &EmptyFunction;
    ObjectWork* o = task->objectWork;
    o->spare = 0;
    o->nextAction = 0;
    o->character = uint8_t(LightBcdeVariantOf(o->scale.x));
}

void LightBcdeExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || OutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    StepFlicker(o);
    o->character = uint8_t(LightBcdeVariantOf(o->scale.x));
}

void LightBcdeDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !vxPushMatrix()) return;
    const int32_t variant = StoredVariant(o);
    PlaceZyx(o);
    if (variant < kLightBcdeVariants - 1) {
        UseList(Item(Stg22KindData::LightBcdeTexlist0, FlickerOf(o)), 2);
        DrawItem(Item(Stg22KindData::LightBcdeModel0, variant), 6.0f, 6.0f, 2.0f);
    }
    const int32_t count = kChainCounts[variant];
    for (int32_t i = 0; i < count; ++i) {
        const float intensity = ChaseLightIntensity(count, i, StageFrameCounter);
        if (intensity <= kChaseLeast) continue;
        const uint32_t tint = LerpColor(kSmallBlack, kSmallWhite, intensity);
        const Stg22KindData item = Item(kChainFirst[variant], i);
        const VxObject* node = Stg22KindFinds().MeshNode(item);
        if (!vxPushMatrix()) break;
        if (node != nullptr) {
            vxTranslate(vxCurrentMatrix(), node->pos[0], node->pos[1], node->pos[2]);
            epDrawModelTinted(node->meshModel(), tint);
        } else {
            // A plain lamp per node, one after the other along x above the light.
            vxTranslate(vxCurrentMatrix(), float(i) * 6.0f, 14.0f, 0.0f);
            DrawItem(item, 2.0f, 2.0f, 2.0f, true, tint);
        }
        vxPopMatrix();
    }
    vxPopMatrix();
}

// ---- CAPSULE

void LoadCapsule(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || OutOfRange(task)) return;
    task->exec = CheckRangeOutExec;
    task->display = &CapsuleDisplay;
    task->destructor = &EmptyFunction;
}

void CapsuleDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !vxPushMatrix()) return;
    UseList(Stg22KindData::KindsTexlist, 0);
    PlaceY(o);
    float heights[2] = {};
    CapsuleHeights(CapsuleFramesOf(o->scale.x), StageFrameCounter, &heights[0], &heights[1]);
    for (float h : heights) {
        if (!vxPushMatrix()) break;
        vxTranslate(vxCurrentMatrix(), 0.0f, h, 0.0f);
        DrawItem(Stg22KindData::CapsuleModel, 4.0f, 4.0f, 4.0f);
        vxPopMatrix();
    }
    vxPopMatrix();
}

}  // namespace stg22
