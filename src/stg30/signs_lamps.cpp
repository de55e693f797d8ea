// The signs, lamps and pick-ups of the space stages: see signs_lamps.h.
#include "src/stg30/signs_lamps.h"

#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/o_carry.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_land.h"
#include "src/stagecommon/stage_services.h"

namespace stg30 {

const float kLightBarLampOffsets[kLightBarLamps][3] = {{-60.0f, 4.5f, 0.5f}, {-40.0f, 4.5f, 0.5f}, {-20.0f, 4.5f, 0.5f},
                                                       {0.0f, 4.5f, 0.5f},   {20.0f, 4.5f, 0.5f},  {40.0f, 4.5f, 0.5f},
                                                       {60.0f, 4.5f, 0.5f}};

namespace {

constexpr uint32_t kSignWhite = 0xFFFFFFFFu;
constexpr uint32_t kSignPlainColour = 0xFF80A0C0u;
constexpr float kSignPlainHalf = 10.0f;
constexpr float kLampPlainHalf = 3.0f;
constexpr int32_t kSignUvWrap = 512;
// Stage 40's SIGNEND chimes are its own effects; it counts on while frozen.
constexpr int32_t kSignEndChimeHigh30 = 0x0003, kSignEndChimeLow30 = 0x0002;
constexpr int32_t kSignEndChimeHigh40 = 0x000B, kSignEndChimeLow40 = 0x000A;
constexpr int32_t kArrowOn = 25, kArrowPeriod = 50, kArrowFade = 8;

const CollisionShape kSignEndSphere = {0, kShapeSphere, 0x77, 0, 0, {0, 0, 0}, 20.0f, 0, 0, 0, 0, 0};
const CollisionShape kSignShipShape = {0, kShapeCapsule, 0x77, 0, 0, {0, 0, 0}, 20.0f, 40.0f, 0, 0x4000, 0, 0};
const CollisionShape kLightBarShape = {
    0, kShapeTiltedCylinder, 0x77, 0, 0, {0, kLightBarShapeY, 0}, 10.0f, 70.0f, 0, 0, 0, 0x4000};

bool SignsOnStage40() { return CurrentStage == 40; }

// The texture list's item, made current when found.
void SignsUseList(StageItemFinds<SpaceData>& finds, SpaceData item) {
    if (VxTexlist* list = finds.Texlist(item)) vxSetTexlist(list);
}

// A node tree of the stage's data (an override as it stands), or null.
VxObject* SignTree(StageItemFinds<SpaceData>& finds, SpaceData item) {
    if (const void* over = finds.Overridden(item)) return static_cast<VxObject*>(const_cast<void*>(over));
    VxObject* node = finds.Node(item);
    if (node == nullptr) return nullptr;
    if (!SoundLandNode(node)) {
        finds.SayMissing(item, " does not lie whole in the data module: a plain shape stands in\n");
        return nullptr;
    }
    return node;
}

VxMeshModel* SignMeshOf(const VxObject* node) { return node != nullptr ? node->meshModel() : nullptr; }

// The model drawn as it is, tinted or scrolled; a missing model draws a plain
// box of the colour it would show.
void SignDrawMeshOrBox(VxMeshModel* model, float half) {
    if (model != nullptr) epDrawModel(model);
    else vxDrawPlainBox3D(half, half, half, kSignPlainColour);
}
void SignDrawMeshTinted(VxMeshModel* model, uint32_t colour, float half) {
    if (model != nullptr) epDrawModelTinted(model, colour);
    else vxDrawPlainBox3D(half, half, half, colour);
}
void SignDrawMeshScrolled(VxMeshModel* model, int32_t u, int32_t v) {
    if (model != nullptr) epDrawModelUVOffset(model, int16_t(u), int16_t(v));
    else vxDrawPlainBox3D(kSignPlainHalf, kSignPlainHalf, kSignPlainHalf, kSignPlainColour);
}

int32_t SignScrollOf(int32_t step) { return int32_t((uint32_t(step) * StageFrameCounter) % uint32_t(kSignUvWrap)); }

// Pushes and moves to the object, lifted by `lift`; false when no matrix.
bool SignBeginAt(const ObjectWork* o, float lift) {
    if (vxPushMatrix() == 0) return false;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y + lift, o->pos.z);
    return true;
}
void SignTurnZYX(const VxAngle3& a) {
    VxMatrix* m = vxCurrentMatrix();
    if (a.z != 0) vxRotateZ(m, a.z);
    if (a.y != 0) vxRotateY(m, a.y);
    if (a.x != 0) vxRotateX(m, a.x);
}
void SignTurnZXY(const VxAngle3& a) {
    VxMatrix* m = vxCurrentMatrix();
    if (a.z != 0) vxRotateZ(m, a.z);
    if (a.x != 0) vxRotateX(m, a.x);
    if (a.y != 0) vxRotateY(m, a.y);
}

// The loaders' common start: in range, the three functions, the collision.
bool SignStart(Task* task, TaskCallback exec, TaskCallback display, const CollisionShape* shape) {
    if (task == nullptr || task->objectWork == nullptr) return false;
    if (CheckRangeOutDefault(task) != 0) return false;
    task->exec = exec;
    task->display = display;
    task->destructor = &EmptyFunction;
    if (shape != nullptr) CollisionInit(task, shape, 1, 4);
    return true;
}

void PlainPickUpDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (!SignBeginAt(task->objectWork, 0.0f)) return;
    vxDrawPlainBox3D(kSignPlainHalf, kSignPlainHalf, kSignPlainHalf, kSignPlainColour);
    vxPopMatrix();
}

}  // namespace

StageItemFinds<SpaceData>& SpaceKindFinds() { return SignsOnStage40() ? Stg40Finds() : Stg30Finds(); }

uint32_t SignBlinkColour(uint32_t frame) {
    return LerpColor(kSignWhite, kSignBlinkDark, (vxSin(int32_t(uint32_t(kSignBlinkStep) * frame)) + 1.0f) * 0.5f);
}

float SignBob(uint32_t frame) { return kSignBobHeight * vxSin(int32_t(uint32_t(kSignBobStep) * frame)); }

int32_t SignEndChime(float scaleX) {
    const bool high = scaleX >= 1.0f;
    if (SignsOnStage40()) return high ? kSignEndChimeHigh40 : kSignEndChimeLow40;
    return high ? kSignEndChimeHigh30 : kSignEndChimeLow30;
}

// ---- SIGNTRICK ----

void LoadSignTrick(Task* task) { SignStart(task, CheckRangeOutExec, &SignTrickDisplay, nullptr); }

void SignTrickDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    StageItemFinds<SpaceData>& finds = SpaceKindFinds();
    SignsUseList(finds, SpaceData::SignTrickList);
    if (!SignBeginAt(o, 0.0f)) return;
    SignTurnZYX(o->ang);
    SignDrawMeshScrolled(finds.Mesh(SpaceData::SignTrick), SignScrollOf(kSignScrollStep), 0);
    vxPopMatrix();
}

// ---- SIGNENDE (stage 30's models on both stages) ----

void LoadSignEndE(Task* task) { SignStart(task, CheckRangeOutExec, &SignEndEDisplay, nullptr); }

void SignEndEDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    StageItemFinds<SpaceData>& finds = Stg30Finds();
    SignsUseList(finds, o->scale.x >= 1.0f ? SpaceData::SignEndEListA : SpaceData::SignEndEListB);
    if (!SignBeginAt(o, 0.0f)) return;
    SignTurnZYX(o->ang);
    SignDrawMeshScrolled(finds.Mesh(SpaceData::SignEndE), SignScrollOf(kSignScrollStep), 0);
    vxPopMatrix();
}

// ---- SIGNSHIP and stage 40's PIC board ----

void LoadSignShip(Task* task) { SignStart(task, &RangeCheckAndCollide, &SignShipDisplay, &kSignShipShape); }

void SignShipDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    StageItemFinds<SpaceData>& finds = SpaceKindFinds();
    SignsUseList(finds, SpaceData::SignShipList);
    if (!SignBeginAt(o, 0.0f)) return;
    SignTurnZXY(o->ang);
    SignDrawMeshOrBox(finds.Mesh(SpaceData::SignShipBoard), kSignPlainHalf);
    SignDrawMeshTinted(finds.Mesh(SpaceData::SignShipLamp), SignBlinkColour(StageFrameCounter), kLampPlainHalf);
    if (VxMeshModel* screen = finds.Mesh(SpaceData::SignShipScreen))
        epDrawModelUVOffset(screen, 0, int16_t(SignScrollOf(kScreenScrollStep)));
    vxPopMatrix();
}

// ---- SIGNEND ----

void LoadSignEnd(Task* task) { SignStart(task, &SignEndExec, &SignEndDisplay, &kSignEndSphere); }

void SignEndExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    CollisionRegister(task);
    ObjectWork* o = task->objectWork;
    const int32_t chime = SignEndChime(o->scale.x);
    // Stage 30's sign rests while the world is frozen; stage 40's never does.
    if (FreezeByte != 0 && !SignsOnStage40()) return;
    const uint16_t before = o->spare++;
    if (before > kSignEndChimeAfter) {
        PlaySoundEffectTimedAt(SoundOwnerKey(o), &o->pos, chime, 1, 0, kSignEndChimeFrames);
        o->spare = 0;
    }
}

void SignEndDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    StageItemFinds<SpaceData>& finds = SpaceKindFinds();
    const bool a = o->scale.x > 0.0f;
    SignsUseList(finds, a ? SpaceData::SignEndListA : SpaceData::SignEndListB);
    const VxObject* root = SignTree(finds, a ? SpaceData::SignEndA : SpaceData::SignEndB);
    if (!SignBeginAt(o, SignBob(StageFrameCounter))) return;
    SignTurnZYX(o->ang);
    SignDrawMeshOrBox(SignMeshOf(root), kSignPlainHalf);
    const VxObject* lamp = root != nullptr ? root->child.get() : nullptr;
    if (root == nullptr || lamp != nullptr)
        SignDrawMeshTinted(SignMeshOf(lamp), SignBlinkColour(StageFrameCounter), kLampPlainHalf);
    vxPopMatrix();
}

// ---- LIGHTBAR (stage 30's models on both stages) ----

void LoadLightBar(Task* task) { SignStart(task, &LightBarExec, &LightBarDisplay, &kLightBarShape); }

void LightBarExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    CollisionRecord* c = task->objectWork->collision;
    if (c != nullptr && c->shapes != nullptr && c->shapeCount > 0)
        c->shapes[0].centre.y = kLightBarShapeY + SignBob(StageFrameCounter);
    CollisionRegister(task);
}

void LightBarDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    StageItemFinds<SpaceData>& finds = Stg30Finds();
    SignsUseList(finds, SpaceData::LightBarList);
    if (!SignBeginAt(o, SignBob(StageFrameCounter))) return;
    if (o->ang.y != 0) vxRotateY(vxCurrentMatrix(), o->ang.y);
    vxPushMatrix();
    SignDrawMeshOrBox(finds.Mesh(SpaceData::LightBar), kSignPlainHalf);
    const uint32_t f = StageFrameCounter;
    const int32_t step = int32_t((f / 16u) % uint32_t(kLightBarLamps));
    const int32_t next = (step + 1) % kLightBarLamps;
    const int32_t phase = int32_t(f % 16u);
    const float fade = phase < 8 ? 1.0f - float(phase) / 8.0f : 0.0f;
    const bool reversed = o->scale.x >= 1.0f;
    // The chain of lamp nodes; without it, plain lamps at the seven places.
    const VxObject* lamp = SignTree(finds, SpaceData::LightBarLamps);
    const bool plain = lamp == nullptr;
    for (int32_t k = 0; k < kLightBarLamps && (plain || lamp != nullptr); ++k) {
        const int32_t number = reversed ? kLightBarLamps - 1 - k : k;
        const float* at = kLightBarLampOffsets[k];
        vxTranslate(vxCurrentMatrix(), at[0], at[1], at[2]);
        VxMeshModel* model = SignMeshOf(lamp);
        if (number == step) SignDrawMeshTinted(model, LerpColor(kLampGrey, kSignWhite, fade), kLampPlainHalf);
        else if (number == next) SignDrawMeshTinted(model, kSignWhite, kLampPlainHalf);
        else SignDrawMeshTinted(model, kLampGrey, kLampPlainHalf);
        vxPopMatrix();
        vxPushMatrix();
        if (lamp != nullptr) lamp = lamp->sibling.get();
    }
    vxPopMatrix();
    vxPopMatrix();
}

// ---- ARROW ----

void LoadArrowLamps(Task* task) { SignStart(task, CheckRangeOutExec, &ArrowLampsDisplay, nullptr); }

void ArrowLampsDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    StageItemFinds<SpaceData>& finds = SpaceKindFinds();
    const bool a = o->scale.x >= 1.0f;
    SignsUseList(finds, a ? SpaceData::ArrowListA : SpaceData::ArrowListB);
    const VxObject* root = SignTree(finds, a ? SpaceData::ArrowA : SpaceData::ArrowB);
    if (!SignBeginAt(o, 0.0f)) return;
    SignTurnZYX(o->ang);
    vxPushMatrix();
    SignDrawMeshOrBox(SignMeshOf(root), kSignPlainHalf);
    const float t = PeriodicFadeValue(kArrowOn, kArrowPeriod, kArrowFade);
    const VxObject* first = root != nullptr ? root->child.get() : nullptr;
    if (first != nullptr) {
        vxTranslate(vxCurrentMatrix(), first->pos[0], first->pos[1], first->pos[2]);
        SignDrawMeshTinted(SignMeshOf(first), LerpColor(kSignWhite, kLampGrey, t), kLampPlainHalf);
        vxPopMatrix();
        vxPushMatrix();
        if (const VxObject* second = first->sibling.get()) {
            vxTranslate(vxCurrentMatrix(), second->pos[0], second->pos[1], second->pos[2]);
            SignDrawMeshTinted(SignMeshOf(second), LerpColor(kLampGrey, kSignWhite, t), kLampPlainHalf);
        }
    }
    vxPopMatrix();
    vxPopMatrix();
}

// ---- PIC, the pick-up ----

void LoadSpacePickUp(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    StageItemFinds<SpaceData>& finds = SpaceKindFinds();
    VxMeshModel* model = finds.Mesh(SpaceData::PickUp);
    if (SetupPickableObject(task, finds.Texlist(SpaceData::PickUpList), model, kPickUpValue, kPickUpFlags) == 0) return;
    if (model == nullptr) task->display = &PlainPickUpDisplay;
}

}  // namespace stg30
