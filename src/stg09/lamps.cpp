// Stage 9's lighting props: see lamps.h.
#include "src/stg09/lamps.h"

#include <algorithm>
#include <string>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg09/stg09_data.h"

namespace {

// Half size of the plain box a lamp without its model stands as.
constexpr float kLampPlainHalf = 4.0f;

const CollisionShape kSirenShape = {0, kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, kSirenRadius, 0.0f, 0.0f, 0, 0, 0};
const CollisionShape kMechaShape = {0, kShapeBox, 0x77, 0, 0, {0.0f, 0.0f, 2.0f}, 10.0f, 10.0f, 5.0f, 0, 0, 0};

// The loaders' range test: the placement's unload range, or 168,100.
bool LampOutOfRange(Task* task) {
    return task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0;
}

// A chunk model item: its node's model when the node and the model record lie
// in the data module (or the program supplied the node), else null (said
// once).
VxChunkModel* LampChunk(Stg09Data item) {
    VxObject* node = Stg09Node(item);
    if (node == nullptr || node->model == nullptr) return nullptr;
    if (Stg09DataOverride[int(item)] == nullptr && !InsideDataModule(node->model.get(), sizeof(VxChunkModel))) {
        Stg09SayOnce(
            (std::string("stage 9: ") + Stg09DataName(item) + "'s model does not fit the data module\n").c_str());
        return nullptr;
    }
    return node->chunkModel();
}

void LampTexlist(Stg09Data item) {
    if (VxTexlist* list = Stg09Texlist(item)) vxSetTexlist(list);
}

// The placement's position with its angles about z, y and x (zero angles
// skipped) on a pushed matrix; false (nothing pushed) with the stack full.
bool LampPushZYX(const ObjectWork* o) {
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    SceneryTurnZYX(m, o->ang);
    return true;
}

// The same turned about y alone.
bool LampPushY(const ObjectWork* o) {
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    return true;
}

// A body of mesh model drawn in the sorted pass, or the plain box.
void DrawLampBody(VxMeshModel* model) {
    if (model != nullptr) epDrawModel(model);
    else DrawSceneryPlainBox(kLampPlainHalf);
}

// A lamp node (its position on the body) drawn tinted at that position.
void DrawLampAtNode(Stg09Data item, uint32_t tint) {
    VxObject* node = Stg09MeshNode(item);
    if (node == nullptr || node->model == nullptr) return;
    vxTranslate(vxCurrentMatrix(), node->pos[0], node->pos[1], node->pos[2]);
    epDrawModelTinted(node->meshModel(), tint);
}

void DrawLampChunkOrBox(VxChunkModel* model) {
    if (model != nullptr) vxDrawChunkModel(model);
    else DrawSceneryPlainBox(kLampPlainHalf);
}

}  // namespace

// ---- The tube

int32_t FluoTubeGrey(float brightness) { return std::min(255, crt::FloatToInt((0.2f * brightness + 0.8f) * 255.0f)); }

int32_t FluoLightGrey(float brightness) { return std::min(255, crt::FloatToInt((0.8f * brightness + 0.2f) * 255.0f)); }

uint32_t FluoGreyTint(int32_t grey) { return 0xFF000000u + uint32_t(grey) * 0x010101u; }

void FluoLoad(Task* task) {
    if (LampOutOfRange(task)) return;
    task->exec = &FlickerExec;
    task->display = &FluoDisplay;
    task->destructor = &EmptyFunction;
    task->objectWork->scale.z = kFluoStartBrightness;
    task->objectWork->spare = kFluoStartCounter;
}

void FluoDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !LampPushZYX(o)) return;
    LampTexlist(Stg09Data::FluoTexlist);
    VxMeshModel* tube = Stg09Mesh(Stg09Data::FluoTube);
    VxMeshModel* light = Stg09Mesh(Stg09Data::FluoLight);
    if (tube != nullptr) epDrawModelTinted(tube, FluoGreyTint(FluoTubeGrey(o->scale.z)));
    else DrawSceneryPlainBox(kLampPlainHalf);
    if (light != nullptr) epDrawModelTinted(light, FluoGreyTint(FluoLightGrey(o->scale.z)));
    vxPopMatrix();
}

// ---- The signal lamp

void SignaLoad(Task* task) {
    if (LampOutOfRange(task)) return;
    task->exec = &RangeCheckAndCollide;
    task->display = &SignaDisplay;
    task->destructor = &EmptyFunction;
}

void SignaDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !LampPushZYX(o)) return;
    LampTexlist(Stg09Data::SignaTexlist);
    DrawLampBody(Stg09Mesh(Stg09Data::SignaBody));
    DrawLampAtNode(Stg09Data::SignaLamp, BlinkingGreyColour());
    vxPopMatrix();
}

// ---- The searchlight

int32_t SearchlightPitch(uint16_t phase) {
    return crt::FloatToInt((vxSin(int32_t(phase)) + 1.0f) * 45.0f * 0.5f * kDegreesToAngle5PlacesF);
}

void SearchlightLoad(Task* task) {
    if (LampOutOfRange(task)) return;
    task->exec = &SearchlightExec;
    task->display = &SearchlightDisplay;
    task->destructor = &EmptyFunction;
}

void SearchlightExec(Task* task) {
    if (LampOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    o->spare = uint16_t(o->spare + uint16_t(o->ang.x));
}

void SearchlightDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    LampTexlist(Stg09Data::SearchlightTexlist);
    if (!LampPushY(o)) return;
    VxMatrix* m = vxCurrentMatrix();
    DrawLampChunkOrBox(LampChunk(Stg09Data::SearchlightBase));
    vxTranslate(m, 0.0f, 0.0f, kSearchlightHeadZ);
    const int32_t pitch = SearchlightPitch(o->spare);
    if (pitch != 0) vxRotateX(m, pitch);
    if (VxChunkModel* beam = LampChunk(Stg09Data::SearchlightBeam)) {
        const VxVector centre = {beam->center[0], beam->center[1], beam->center[2]};
        epQueueCallback(&centre, task, &SearchlightBeamDraw, beam->r + kSearchlightBeamMargin);
    }
    if (VxChunkModel* head = LampChunk(Stg09Data::SearchlightHead)) vxDrawChunkModel(head);
    vxPopMatrix();
}

void SearchlightBeamDraw(Task*) {
    VxChunkModel* beam = LampChunk(Stg09Data::SearchlightBeam);
    if (beam == nullptr) return;
    LampTexlist(Stg09Data::SearchlightTexlist);
    // The beam is never fogged: the fog is off for its draw and given back
    // with the stored settings after it.
    vxFogSettings.enable = 0;
    if (!vxFogSettings.lock) vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
    vxDrawChunkModel(beam);
    vxFogSettings.enable = 1;
    if (!vxFogSettings.lock) vxSetFog(vxFogSettings.mode, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
}

// ---- The warning light

void SirenLoad(Task* task) {
    if (LampOutOfRange(task)) return;
    task->exec = &SirenExec;
    task->display = &SirenDisplay;
    task->destructor = &EmptyFunction;
    // A random start angle, so that the lights do not turn in step.
    task->objectWork->spare = uint16_t(crt::FloatToInt(crt::Rand01() * 360.0f * kDegreesToAngleF));
    CollisionInit(task, &kSirenShape, 1, 4);
}

void SirenDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    LampTexlist(Stg09Data::SirenTexlist);
    if (!LampPushZYX(o)) return;
    VxMatrix* m = vxCurrentMatrix();
    DrawLampChunkOrBox(LampChunk(Stg09Data::SirenBase));
    if (o->spare != 0) vxRotateY(m, o->spare);
    // The light is queued at the turned matrix (refused with the queue full
    // or while the task is being freed).
    if (VxChunkModel* light = LampChunk(Stg09Data::SirenLight)) {
        const VxVector origin = {0.0f, 0.0f, 0.0f};
        epQueueCallback(&origin, task, &SirenLightDraw, light->r + kSirenLightMargin);
    }
    vxPopMatrix();
}

void SirenLightDraw(Task*) {
    VxChunkModel* light = LampChunk(Stg09Data::SirenLight);
    if (light == nullptr) return;
    LampTexlist(Stg09Data::SirenTexlist);
    vxDrawChunkModel(light);
}

// ---- The machine

uint32_t MechaLampTint(uint32_t stageFrame) { return stageFrame % 40u < 20u ? 0xFFFFFFFFu : 0xFF808080u; }

void MechaLoad(Task* task) {
    if (LampOutOfRange(task)) return;
    task->exec = &RangeCheckAndCollide;
    task->display = &MechaDisplay;
    task->destructor = &EmptyFunction;
    CollisionInit(task, &kMechaShape, 1, 4);
}

void MechaDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    LampTexlist(Stg09Data::MechaTexlist);
    if (!LampPushY(o)) return;
    DrawLampBody(Stg09Mesh(Stg09Data::MechaBody));
    DrawLampAtNode(Stg09Data::MechaLamp, MechaLampTint(StageFrameCounter));
    vxPopMatrix();
}
