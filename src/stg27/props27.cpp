#include "src/stg27/props27.h"

#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task_display.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/object/o_trail.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg27/stg27_props_data.h"

const CollisionShape kContShape = {
    0, kShapeTiltedCylinder, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 50.0f, 85.0f, 0.0f, 0, 0, 0x4000};

namespace {

constexpr int32_t kContClass = 4;
// The plain boxes of missing models: the drum's, a lamp body's and a glass's
// half sizes (ARGB colours).
constexpr float kContPlainHalf = 40.0f;
constexpr uint32_t kContPlainColour = 0xFF707880u;
constexpr float kLampPlainHalf = 4.0f, kGlassPlainHalf = 2.0f;
constexpr uint32_t kLampPlainColour = 0xFF505050u, kGlassPlainColour = 0xFFFF2020u;
constexpr uint32_t kSparkColour = 0xFFFFFFFFu;

void EmptyDestroy27(Task*) {}

bool RangeOut27(Task* task) { return CheckRangeOutDefault(task) != 0; }

void FogOffProps27() {
    vxFogSettings.enable = 0;
    vxApplyFog();
}
void FogOnProps27() {
    vxFogSettings.enable = 1;
    vxApplyFog();
}

void UseList27(Stg27PropData item, uint32_t least) {
    if (VxTexlist* list = Stg27PropFinds().Texlist(item, least)) vxSetTexlist(list);
}

// A mesh model, or the plain box of half size `half` in its place.
void DrawMeshOrBox27(VxMeshModel* model, float half, uint32_t colour, bool tinted, uint32_t tint) {
    if (model != nullptr) {
        if (tinted) epDrawModelTinted(model, tint);
        else epDrawModel(model);
        return;
    }
    vxTranslate(vxCurrentMatrix(), 0.0f, -half, 0.0f);
    DrawCarBox(half, half, half, colour, tinted ? tint : 0xFFFFFFFFu);
    vxTranslate(vxCurrentMatrix(), 0.0f, half, 0.0f);
}

// The spark's frame F lives in the task's second spare word as a float.
void SetSparkFrame(Task* task, float f) {
    task->spare[1] = 0;
    std::memcpy(&task->spare[1], &f, sizeof f);
}

void DrawRedLamp27(Task* task, bool fullTurn) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    if (-TaskViewDepth(o->pos) < kRedLampNearestDepth) return;
    UseList27(Stg27PropData::LampTexlist, 0);
    FogOffProps27();
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        if (fullTurn) {
            if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
            if (o->ang.y != 0) vxRotateY(m, o->ang.y);
            if (o->ang.x != 0) vxRotateX(m, o->ang.x);
        } else if (o->ang.y != 0) {
            vxRotateY(m, o->ang.y);
        }
        StageItemFinds<Stg27PropData>& finds = Stg27PropFinds();
        const Stg27PropData body = fullTurn ? Stg27PropData::LampBBody : Stg27PropData::LampABody;
        const Stg27PropData glassItem = fullTurn ? Stg27PropData::LampBGlass : Stg27PropData::LampAGlass;
        DrawMeshOrBox27(finds.Mesh(body), kLampPlainHalf, kLampPlainColour, false, 0);
        const VxObject* glass = finds.MeshNode(glassItem);
        if (glass != nullptr) vxTranslate(m, glass->pos[0], glass->pos[1], glass->pos[2]);
        else vxTranslate(m, 0.0f, kLampPlainHalf, 0.0f);
        const uint32_t tint =
            LerpColor(0xFF000000u, 0xFFFFFFFFu, PeriodicFadeValue(kRedLampOn, kRedLampPeriod, kRedLampFade));
        DrawMeshOrBox27(glass != nullptr ? glass->meshModel() : nullptr, kGlassPlainHalf, kGlassPlainColour, true,
                        tint);
        vxPopMatrix();
    }
    FogOnProps27();
}

void LoadRedLamp27(Task* task, TaskCallback display) {
    if (task == nullptr || task->objectWork == nullptr || RangeOut27(task)) return;
    task->exec = CheckRangeOutExec;
    task->display = display;
    task->destructor = &EmptyDestroy27;
}

}  // namespace

int32_t ContTurnStep(float degreesPerFrame) { return crt::FloatToInt(degreesPerFrame * kDegreesToAngle3PlacesF); }

// ---- CONT ----

void LoadObjectCont(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || RangeOut27(task)) return;
    task->exec = &ObjectContExec;
    task->display = &ObjectContDisplay;
    task->destructor = &EmptyDestroy27;
    CollisionInit(task, &kContShape, 1, kContClass);
}

void ObjectContExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || RangeOut27(task)) return;
    ObjectWork* o = task->objectWork;
    CollisionRegister(task);
    o->spare = uint16_t(uint32_t(o->spare) + uint32_t(ContTurnStep(o->scale.x)));
}

void ObjectContDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    UseList27(Stg27PropData::DrumTexlist, 0);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (o->spare != 0) vxRotateX(m, int32_t(o->spare));
    DrawMeshOrBox27(Stg27PropFinds().Mesh(Stg27PropData::DrumModel), kContPlainHalf, kContPlainColour, false, 0);
    vxPopMatrix();
}

// ---- REDLA, REDLB ----

void LoadObjectRedLampA(Task* task) { LoadRedLamp27(task, &ObjectRedLampADisplay); }
void LoadObjectRedLampB(Task* task) { LoadRedLamp27(task, &ObjectRedLampBDisplay); }
void ObjectRedLampADisplay(Task* task) { DrawRedLamp27(task, false); }
void ObjectRedLampBDisplay(Task* task) { DrawRedLamp27(task, true); }

// ---- SPARK ----

float SparkFrameOf(const Task* task) {
    if (task == nullptr) return 0.0f;
    float f = 0.0f;
    std::memcpy(&f, &task->spare[1], sizeof f);
    return f;
}

int32_t SparkShownFrame(float f) {
    int32_t frame = crt::FloatToInt(f);
    if (frame > int32_t(kStg27SparkFrames) - 1) frame = int32_t(kStg27SparkFrames) - 1;
    return frame < 0 ? 0 : frame;
}

void LoadObjectSpark(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || RangeOut27(task)) return;
    task->exec = &ObjectSparkExec;
    task->display = &ObjectSparkDisplay;
    task->destructor = &EmptyDestroy27;
    SetSparkFrame(task, 0.0f);
}

void ObjectSparkExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || RangeOut27(task)) return;
    float f = SparkFrameOf(task) + task->objectWork->scale.x;
    if (f >= float(kStg27SparkFrames) || f < 0.0f) f = 0.0f;
    SetSparkFrame(task, f);
}

void ObjectSparkDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    if (vxRenderState != nullptr) vxRenderState->materialB = WithBlendCodes(vxRenderState->materialB, 4, 1);
    vxSetBlendFactors(4, 1, 1);
    const int32_t frame = SparkShownFrame(SparkFrameOf(task));
    UseList27(Stg27PropData::SparkTexlist, kStg27SparkFrames);
    FogOffProps27();
    const float half = o->scale.y + 1.0f;
    DrawTexlistBillboard(frame, &o->pos, o->ang.z, half, half, kSparkColour, 0, 0.0f);
    FogOnProps27();
    if (vxRenderState != nullptr) vxRenderState->materialB = WithBlendCodes(vxRenderState->materialB, 4, 5);
    vxSetBlendFactors(4, 5, 1);
}
