// CAMV and CAMH: see security_cameras.h.
#include "src/stagecommon/security_cameras.h"

#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/crash3d.h"
#include "src/object/o_break.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_helpers.h"

const void* SecurityCameraOverride[int(SecurityCameraItem::Count)] = {};

const CollisionShape kCameraSphereShape = {0, kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 8.5f, 0, 0, 0, 0, 0};

namespace {

constexpr const char* kCameraItemNames[] = {"VMount", "VHead", "VLamp", "HMount", "HHead", "HLamp", "Texlist"};
static_assert(std::size(kCameraItemNames) == size_t(SecurityCameraItem::Count), "every item has its name");

constexpr int32_t kCameraClass = 4;
constexpr uint8_t kCameraBroken = 1;
constexpr int32_t kCameraHalfTurn = 0x8000;
constexpr uint32_t kCameraLampDark = 0xFF101010u, kCameraLampLit = 0xFFFFFFFFu;
constexpr int32_t kCamVLampOn = 20, kCamVLampPeriod = 38, kCamVLampFade = 6;
constexpr uint32_t kCamHLampCycle = 160, kCamHLampStepFrames = 20;
constexpr uint32_t kCameraPlainMount = 0xFF707880u, kCameraPlainHead = 0xFFC8C8D0u;
constexpr VxVector kCameraPieceVelocity = {0.0f, 0.2f, 0.0f};

struct CameraStageFinds {
    std::string prefix, label;
    std::unique_ptr<StageDataFinds> finds;
};

StageDataFinds& CameraFinds(int32_t stage) {
    static std::map<int32_t, CameraStageFinds> byStage;
    CameraStageFinds& s = byStage[stage];
    if (!s.finds) {
        char prefix[40], label[48];
        std::snprintf(prefix, sizeof prefix, "korvaleStg%02dCamera", int(stage));
        std::snprintf(label, sizeof label, "stage %d's security cameras", int(stage));
        s.prefix = prefix;
        s.label = label;
        s.finds = std::make_unique<StageDataFinds>(s.prefix.c_str(), s.label.c_str(), kCameraItemNames,
                                                   int32_t(SecurityCameraItem::Count), SecurityCameraOverride);
    }
    return *s.finds;
}

StageDataFinds& CurrentCameraFinds() { return CameraFinds(SecurityCameraStageOf(CurrentStage).dataStage); }

// The items of one kind.
struct CameraParts {
    SecurityCameraItem mount, head, lamp;
    VxVector headPlace, lampPlace;
};
CameraParts PartsOf(bool horizontal) {
    if (horizontal)
        return {SecurityCameraItem::HMount, SecurityCameraItem::HHead, SecurityCameraItem::HLamp, kCamHHeadPlace,
                kCamHLampPlace};
    return {SecurityCameraItem::VMount, SecurityCameraItem::VHead, SecurityCameraItem::VLamp, kCamVHeadPlace,
            kCamVLampPlace};
}

// A node's place in the mount's frame, or the compiled one without the node.
VxVector NodePlace(SecurityCameraItem item, const VxVector& fallback) {
    const VxObject* node = CurrentCameraFinds().MeshNode(int32_t(item));
    return node != nullptr ? VxVector{node->pos[0], node->pos[1], node->pos[2]} : fallback;
}

VxMeshModel* CameraMesh(SecurityCameraItem item) { return CurrentCameraFinds().Mesh(int32_t(item)); }

void DrawCameraModel(SecurityCameraItem item, bool tinted, uint32_t colour, float half, uint32_t plain) {
    VxMeshModel* model = CameraMesh(item);
    if (model == nullptr) {
        StageDataSayOnce("a security camera's model is missing: plain boxes are drawn\n");
        vxDrawPlainBox3D(half, half, half, tinted ? colour : plain);
        return;
    }
    if (tinted) epDrawModelTinted(model, colour);
    else epDrawModel(model);
}

bool CameraIntact(const ObjectWork* o) { return o->action != kCameraBroken; }
int16_t HeadFacing(const ObjectWork* o) { return int16_t(o->spare); }

// The head part (the camera's one child) follows the head.
void MoveHeadPart(Task* task, bool horizontal) {
    if (task->child == nullptr || task->child->objectWork == nullptr) return;
    task->child->objectWork->pos = SecurityCameraHeadPoint(task, horizontal);
}

void LoadCamera(Task* task, bool horizontal) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = horizontal ? &ObjectCamHExec : &ObjectCamVExec;
    task->display = horizontal ? &ObjectCamHDisplay : &ObjectCamVDisplay;
    task->destructor = &ObjectCameraDestroy;
    ObjectWork* o = task->objectWork;
    const VxVector head = SecurityCameraHeadPoint(task, horizontal);
    CreateBreakablePart(task, &head);
    CollisionInit(task, &kCameraSphereShape, 1, kCameraClass);
    if (task->setEntry != nullptr && task->setEntry->savedByte != 0) o->action = kCameraBroken;
    const int32_t facing = (o->ang.x & 1) != 0 ? o->ang.y - kCameraHalfTurn : o->ang.y;
    o->spare = uint16_t(facing);
    if (horizontal) {
        o->scale.y = o->pos.x;
        o->scale.z = o->pos.z;
    } else {
        o->scale.y = o->pos.y;
    }
}

// A player's attack on the camera strikes its head. The head part's target
// shape is never tested against players (only the walkers' lock-on and shots
// reach it), so the camera hands an attacking player's touch on to the part,
// as the dynamite notes such a touch itself; the part then reports the hit.
void PassPlayerAttackToHead(Task* task) {
    Task* part = task->child;
    if (part == nullptr || part->objectWork == nullptr || AttackingPlayerHitTask(task) == nullptr) return;
    part->objectWork->flags = uint16_t(part->objectWork->flags | kBreakablePartHitFlag);
}

// The head part's hit, read from the next-action byte its part sets: 20
// points, the head flying off, the break sound; the camera is broken. Only
// the head part's report counts: the camera's own hit flag breaks nothing.
void BreakCameraWhenHit(Task* task, bool horizontal) {
    ObjectWork* o = task->objectWork;
    if (!CameraIntact(o)) return;
    PassPlayerAttackToHead(task);
    if (o->nextAction == 0) return;
    const VxVector head = SecurityCameraHeadPoint(task, horizontal);
    const float floor = GetFloorBelow(head.x, head.y, head.z, nullptr);
    AddScore(kSecurityCameraScore);
    const CameraParts parts = PartsOf(horizontal);
    if (VxMeshModel* model = CameraMesh(parts.head)) {
        auto* list = static_cast<VxTexlist*>(CurrentCameraFinds().Texlist(int32_t(SecurityCameraItem::Texlist), 0));
        Crash3DSpawnPieceAngled(&head, 0, HeadFacing(o), 0, floor, &kCameraPieceVelocity, nullptr, model, list,
                                kSecurityCameraPieceFlags);
    }
    PlayBreakSound(kSecurityCameraBreakKind, &head);
    o->action = kCameraBroken;
    win::OutputDebugString("a security camera's head breaks off\n");
}

void DisplayCamera(Task* task, bool horizontal) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const CameraParts parts = PartsOf(horizontal);
    if (auto* list = static_cast<VxTexlist*>(CurrentCameraFinds().Texlist(int32_t(SecurityCameraItem::Texlist), 0)))
        vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    DrawCameraModel(parts.mount, false, 0, 6.0f, kCameraPlainMount);
    if (CameraIntact(o) && vxPushMatrix() != 0) {
        const VxVector head = NodePlace(parts.head, parts.headPlace);
        const VxVector lamp = NodePlace(parts.lamp, parts.lampPlace);
        m = vxCurrentMatrix();
        vxTranslate(m, head.x, head.y, head.z);
        vxRotateY(m, int32_t(HeadFacing(o)) - o->ang.y);
        DrawCameraModel(parts.head, false, 0, 4.0f, kCameraPlainHead);
        vxTranslate(m, lamp.x - head.x, lamp.y - head.y, lamp.z - head.z);
        uint32_t colour = 0;
        if (horizontal) {
            const uint32_t t = StageFrameCounter % kCamHLampCycle;
            vxTranslate(m, 0.0f, -kCamHLampStep * float(CamHLampStep(t)), 0.0f);
            colour = LerpColor(kCameraLampDark, kCameraLampLit, 1.0f - CamHLampFade(t));
        } else {
            colour = LerpColor(kCameraLampDark, kCameraLampLit,
                               PeriodicFadeValue(kCamVLampOn, kCamVLampPeriod, kCamVLampFade));
        }
        if (SecurityCameraStageOf(CurrentStage).lampFogOff) {
            VxFogOffScope fogOff;
            DrawCameraModel(parts.lamp, true, colour, 1.5f, 0);
        } else {
            DrawCameraModel(parts.lamp, true, colour, 1.5f, 0);
        }
        vxPopMatrix();
    }
    vxPopMatrix();
}

}  // namespace

const char* SecurityCameraItemName(int32_t stage, SecurityCameraItem item) {
    return CameraFinds(stage).Name(int32_t(item));
}

SecurityCameraStage SecurityCameraStageOf(int32_t stage) {
    // Stage 55 places stage 27's kinds, with stage 27's data.
    if (stage == 27 || stage == 55) return {27, true};
    return {stage, false};
}

VxVector SecurityCameraHeadPoint(const Task* task, bool horizontal) {
    const ObjectWork* o = task->objectWork;
    const CameraParts parts = PartsOf(horizontal);
    const VxVector place = NodePlace(parts.head, parts.headPlace);
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(&m, o->ang.y);
    VxVector out;
    vxTransformPoint(&m, &out, &place);
    return out;
}

float CamVSwayY(float centreY, float degreesPerFrame, uint32_t frame) {
    const int32_t speed = crt::FloatToInt(degreesPerFrame * kDegreesToAngleF);
    return centreY + kCamVAmplitude * vxSin(int32_t(uint32_t(speed) * frame));
}

int32_t CamHLampStep(uint32_t frame) {
    const int32_t m = int32_t((frame % kCamHLampCycle) / kCamHLampStepFrames);
    return m >= 5 ? 8 - m : m;
}

float CamHLampFade(uint32_t t) {
    const uint32_t u = t % kCamHLampStepFrames;
    if (u < 3) return 1.0f - float(u) / 3.0f;
    if (u <= 15) return 0.0f;
    if (u < 18) return float(u - 15) / 3.0f;
    return 1.0f;
}

void LoadObjectCamV(Task* task) { LoadCamera(task, false); }
void LoadObjectCamH(Task* task) { LoadCamera(task, true); }

void ObjectCamVExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    BreakCameraWhenHit(task, false);
    CollisionRegister(task);
    ObjectWork* o = task->objectWork;
    if (!CameraIntact(o)) return;
    o->pos.y = CamVSwayY(o->scale.y, o->scale.x, StageFrameCounter);
    MoveHeadPart(task, false);
}

void ObjectCamHExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    if (!CameraIntact(o)) return;
    BreakCameraWhenHit(task, true);
    if (!CameraIntact(o)) return;
    CollisionRegister(task);
    const float s = vxSin(int32_t(uint32_t(int32_t(o->ang.z)) * StageFrameCounter)) * o->scale.x;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, o->ang.y);
    const VxVector along = {s, 0.0f, 0.0f};
    VxVector turned;
    vxTransformPoint(&m, &turned, &along);
    o->pos = {o->scale.y + turned.x, o->pos.y, o->scale.z + turned.z};
    MoveHeadPart(task, true);
}

void ObjectCamVDisplay(Task* task) { DisplayCamera(task, false); }
void ObjectCamHDisplay(Task* task) { DisplayCamera(task, true); }

void ObjectCameraDestroy(Task* task) { CamDestructor(task); }
