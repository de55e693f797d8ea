// Stage 26's small kinds: see small_kinds.h.
#include "src/stg26/small_kinds.h"

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/common/scaled_draw.h"
#include "src/boss/golem/golem_sub.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/comobj.h"
#include "src/object/ef_tint.h"
#include "src/object/plain_square.h"
#include "src/object/set.h"
#include "src/stagecommon/chamber_machines.h"
#include "src/stagecommon/draw_additive.h"
#include "src/stagecommon/lion_head.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/warp_sequence.h"
#include "src/stg26/stg26_data.h"

namespace stg26 {
namespace {

// ---- ARROW

constexpr float kArrowWidth = 10.0f;  // the scale of x and y; z is 10 x L
constexpr float kArrowGlowLift = 0.0005f;
constexpr uint32_t kArrowDrawBits = 0x2400u;
constexpr uint32_t kArrowGlowDepthWord = 0x8300u;
constexpr int32_t kArrowRiseFrames = 5;

// The tables of rows last found whole: ARROW's bases and glows.
const void* gArrowRowsChecked[2] = {};

VxChunkModel* SmallKindPlainShape() {
    static PlainSquareModel shape(1.0f);
    return &shape.model;
}

const ChamberModelRow* ArrowRow(bool glow, int32_t variant) {
    return ChamberModelRowOf(Stg26Finds(), int32_t(glow ? Stg26Data::ArrowGlows : Stg26Data::ArrowBases),
                             kArrowVariants, variant, !glow, &gArrowRowsChecked[glow]);
}

// ---- VASE

constexpr CollisionShape kVaseShapes[3] = {
    {0, kShapeCylinder, 0x70, 0x00, 0x2400, {0.0f, 2.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, 0, 0},
    {0, kShapeCylinder, 0x27, 0x00, 0x2000, {0.0f, 2.0f, 0.0f}, 0.2f, 4.5f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0x00, 0x0, {0.0f, 2.25f, 0.0f}, 2.25f, 0.0f, 0.0f, 0, 0, 0},
};

// ---- WARPCOLI

constexpr CollisionShape kWarpColiShape = {0,     kShapeCylinder, 0x70, 0x0C, 0x2000, {0.0f, -10.0f, 0.0f},
                                           15.0f, 10.0f,          0.0f, 0,    0,      0};
constexpr int32_t kSmallKindClass = 4;
// Any touch starts it; the camera reset and the scene lights, no sparkles.
const WarpSequenceKind kWarpColiKind = {{0, 0, 0, 0}, 0, kWarpResetsCamera | kWarpSceneLights, 0.0f};

// ---- Shared

void SetSmallKindList(VxTexlist* list) {
    if (list != nullptr) vxSetTexlist(list);
}

// The plain square standing in for a missing model: `half` either side, its
// foot `lift` above the origin, in the colour.
void DrawSmallKindPlain(float half, float lift, uint32_t colour) {
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, 0.0f, lift, 0.0f);
    vxScale(m, half, half, 1.0f);
    DrawChunkModelTinted(colour, SmallKindPlainShape());
}

// Range check and the installed functions (false when out of range).
bool LoadSmallKind(Task* task, TaskCallback exec, TaskCallback display, TaskCallback destructor) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return false;
    task->exec = exec;
    task->display = display;
    task->destructor = destructor;
    return true;
}

void NoColSkullPlainDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    DrawSmallKindPlain(3.0f, 3.0f, kNoColSkullPlainColour);
    vxPopMatrix();
}

}  // namespace

// ---- ARROW

int32_t ArrowGlowLevel(uint32_t frame) {
    const int32_t n = int32_t(frame % uint32_t(kArrowPulseFrames));
    if (n < kArrowRiseFrames) return crt::FloatToInt(float(n) * 0.25f * 255.0f);
    return crt::FloatToInt(float(59 - n) / 54.0f * 255.0f);
}

int32_t ArrowVariant(float scaleZ) { return ChamberSelector(scaleZ, kArrowVariants); }

void LoadObjectArrow(Task* task) { LoadSmallKind(task, CheckRangeOutExec, &ObjectArrowDisplay, &EmptyFunction); }

void ObjectArrowDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const uint32_t b = uint32_t(ArrowGlowLevel(StageFrameCounter)) & 0xFFu;
    const int32_t glowColour = int32_t(b << 24 | b << 16 | b << 8 | b);  // 255: -1, the model's own colours
    const float length = o->scale.x + 1.0f;
    const VxVector scale = {kArrowWidth, kArrowWidth, kArrowWidth * length};
    const VxAngle3 angles = {0, o->ang.y, 0};
    const int32_t v = ArrowVariant(o->scale.z);
    const ChamberModelRow* base = ArrowRow(false, v);
    const ChamberModelRow* glow = ArrowRow(true, v);
    VxMeshModel* mesh = base != nullptr && base->node.get() != nullptr ? base->node.get()->meshModel() : nullptr;
    VxChunkModel* glowModel = glow != nullptr && glow->node.get() != nullptr ? glow->node.get()->chunkModel() : nullptr;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    VxDrawFlags |= kArrowDrawBits;
    SetSmallKindList(base != nullptr ? base->texlist.get() : nullptr);
    if (vxPushMatrix() != 0) {
        if (mesh != nullptr) {
            DrawMeshModelScaledLit(&scale, &o->pos, &angles, mesh);
        } else {
            vxScaleTop(scale.x, scale.y, scale.z);
            DrawSmallKindPlain(0.5f, 0.0f, kArrowPlainColour);
        }
        vxPopMatrix();
    }
    VxDrawFlags &= ~kArrowDrawBits;
    vxTranslate(vxCurrentMatrix(), 0.0f, kArrowGlowLift, 0.0f);
    // The glow: additive, fog off while it draws (unless fog is locked),
    // then the fog as it was.
    const VxFogOffScope fogOff;
    const AdditiveDrawState saved = BeginAdditiveDraw();
    VxStripFlagOrMask = kArrowGlowDepthWord;
    if (glowModel != nullptr) {
        DrawChunkModelScaledTinted(&scale, glowColour, glowModel);
    } else {
        // The stand-in: a plain square tinted by the glow (its chunk takes a tint).
        DrawChunkModelScaledTinted(&scale, glowColour, SmallKindPlainShape());
    }
    for (float& c : VxColorOverride) c = 0.0f;
    EndAdditiveDraw(saved);
    vxPopMatrix();
}

// ---- VASE

void LoadObjectVase(Task* task) {
    static const CarriedAnimalKind kVase = {
        kVaseShapes, 3, kVaseValue, kVaseBounce, &ObjectVaseDisplay, "stage 26: no move record for a vase"};
    LoadCarriedAnimalObject(task, kVase);
}

void ObjectVaseDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    VxObject* node = Stg26Finds().ChunkNode(Stg26Data::VaseModel);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    SetSmallKindList(Stg26Finds().Texlist(Stg26Data::VaseTexlist));
    if (node != nullptr && node->chunkModel() != nullptr) vxDrawChunkModel(node->chunkModel());
    else DrawSmallKindPlain(2.25f, 2.25f, kVasePlainColour);
    vxPopMatrix();
}

// ---- NOREN

void LoadObjectNoren(Task* task) { LoadSmallKind(task, CheckRangeOutExec, &ObjectNorenDisplay, &EmptyFunction); }

void ObjectNorenDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    VxObject* node = Stg26Finds().MeshNode(Stg26Data::NorenModel);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    SetSmallKindList(Stg26Finds().Texlist(Stg26Data::NorenTexlist));
    if (node != nullptr && node->meshModel() != nullptr) vxDrawMeshModel(node->meshModel());
    else DrawSmallKindPlain(10.0f, 5.0f, kNorenPlainColour);
    vxPopMatrix();
}

// ---- WARPCOLI

void LoadObjectWarpColi(Task* task) {
    if (!LoadSmallKind(task, &ObjectWarpColiExec, &EmptyFunction, &EmptyFunction)) return;
    ObjectWork* o = task->objectWork;
    o->spare = uint16_t(o->ang.z);
    o->ang.z = 0;
    CollisionInit(task, &kWarpColiShape, 1, kSmallKindClass);
    TaskSpareWord32(task, 1) = 0;
}

void ObjectWarpColiExec(Task* task) { RunWarpSequence(task, kWarpColiKind); }

int32_t WarpColiCounter(const Task* task) { return WarpCounter(task); }

uint16_t WarpColiExit(const Task* task) {
    return task != nullptr && task->objectWork != nullptr ? task->objectWork->spare : 0;
}

// ---- NOCOLSKULL

void LoadObjectNoColSkull(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    VxChunkModel* model = FindCommonModel(CommonModel::Skull);
    auto* texlist = static_cast<VxTexlist*>(FindCommonObjectData(CommonObjectData::SkullTexlist, sizeof(VxTexlist)));
    if (SetupComObject(kComObjRangeCheck, task, texlist, model, nullptr, 0) == 0) return;
    if (model == nullptr || texlist == nullptr) {
        StageDataSayOnce("stage 26: the common skull or its texture list is missing; a plain shape stands in\n");
        task->display = &NoColSkullPlainDisplay;
    }
}

}  // namespace stg26
