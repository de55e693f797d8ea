// The camera blocks, their layers, the per-frame pass, the views, shake,
// jitter hold, trails and the motion camera. See camera.h.
#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_motion.h"
#include "src/camera/camera.h"
#include "src/camera/camera_internal.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/kernel_hooks.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/score.h"
#include "src/kernel/screen_viewport.h"

using namespace camera_detail;

CameraBlock CameraBlocks[kCameraCount] = {};
CameraWork CameraWorkRecord = {};
int32_t CameraCurrent = 0;
int32_t CameraCountInUse = 0;
int32_t CameraPassCounter = 0;
CameraState* CameraStates[kCameraCount] = {};
Task* CameraTask = nullptr;
ObjectWork* CameraObjectWork = nullptr;
uint8_t CameraFrozen = 0;
uint8_t CameraSingleViewport = 0;
uint8_t CameraSplitLayout = 0;
uint8_t CameraMotionActive = 0;
uint8_t CameraControlBytes[2] = {1, 1};
int32_t CameraJitterHold[kCameraCount] = {};
int32_t CameraColliLR[kCameraCount] = {};
VxVector CameraReferenceVector = {0.0f, 1.0f, 0.0f};
VxVector CameraEditorEye = {};
VxVector CameraEditorTarget = {};
int32_t CameraEditorRoll = 0;
int32_t CameraTrailCounter = 0;
CameraRunTrace CameraZeroTrace = {};

int32_t camera_detail::RadiansToAngleUnits(float radians) { return crt::FloatToInt(radians * kAngleUnitsPerRadianF); }

namespace {

constexpr int kTrailPoints = 50;
struct CameraTrail {
    VxVector points[kTrailPoints];
    int32_t index;
    int32_t actions[16];
};
CameraTrail g_trails[kCameraCount];

// The players' positions and angles at the start of every pass.
struct PlayerRing {
    uint8_t index;
    VxVector positions[256];
    VxAngle3 angles[256];
};
PlayerRing g_rings[2];

// The last ten eyes of each camera, for the jitter check.
struct JitterRing {
    VxVector eyes[10];
    uint32_t counter;
};
JitterRing g_jitter[kCameraCount];

// The MOTION layer's work.
struct MotionWork {
    float frame;
    VxVector origin;
    CameraMotionRequest request;
    CameraState saved;
};
MotionWork* g_motion[kCameraCount] = {};

int32_t g_displayCalls = 0;
uint32_t g_displayFrame = 0xFFFFFFFFu;

constexpr CameraViewportRecord kFullScreen = {0, 0, 640, 480, 320, 240, 320, 240, 0};
constexpr CameraViewportRecord kSplit[16] = {
    {0, 0, 320, 480, 160, 240, 480, 240, 0},     {320, 0, 640, 480, 480, 240, 480, 240, 0},
    {0, 0, 640, 240, 320, 120, 320, 352, 0},     {0, 240, 640, 480, 320, 360, 0, 0, 0},
    {352, 288, 576, 448, 464, 368, 288, 208, 1}, {352, 288, 576, 448, 464, 368, 288, 208, 1},
    {352, 288, 576, 448, 464, 368, 288, 208, 0}, {352, 288, 576, 448, 464, 368, 288, 208, 0},
    {32, 32, 256, 192, 144, 112, 352, 272, 0},   {32, 32, 256, 192, 144, 112, 352, 272, 0},
    {32, 32, 256, 192, 144, 112, 352, 272, 1},   {32, 32, 256, 192, 144, 112, 352, 272, 1},
    {0, 0, 640, 224, 320, 112, 320, 368, 0},     {0, 256, 640, 480, 320, 368, 0, 0, 0},
    {0, 0, 640, 240, 320, 120, 0, 0, 0},         {0, 240, 640, 480, 320, 360, 0, 0, 0},
};
constexpr CameraViewportRecord kQuarter[4] = {
    {0, 0, 320, 224, 160, 112, 0, 0, 0},
    {320, 0, 640, 224, 480, 112, 0, 0, 0},
    {0, 256, 320, 480, 160, 368, 0, 0, 0},
    {320, 256, 640, 480, 480, 368, 0, 0, 0},
};

bool ValidCamera(int32_t camera) { return camera >= 0 && camera < kCameraCount; }
bool ValidLayer(int32_t layer) { return layer >= 0 && layer < kCameraLayerCount; }
bool NoRunStage() { return CurrentStage == 70 || CurrentStage == 71; }

void ClearLayer(CameraLayer& layer) {
    layer.number = 0;
    layer.parameter = 0;
    layer.timer = 0;
    layer.function = nullptr;
    layer.area = nullptr;
    std::memset(layer.work, 0, sizeof layer.work);
}

void CameraConsDestructor(Task* task) {
    if (CameraTask == task) {
        CameraTask = nullptr;
        CameraObjectWork = nullptr;
    }
    // The buffer goes with the task, so that a stage's release of every task
    // leaves no camera block behind.
    if (CameraCollisionBuffer != nullptr) {
        FreeTagged(CameraCollisionBuffer, "newCameraCollision", 0);
        CameraCollisionBuffer = nullptr;
    }
}

void CameraEmptyDisplay(Task*) {}

// The task's first exec: installs its callbacks, sets CARMEL at layer 0 of
// cameras 0 and 1 and runs the pass once.
void CameraCons(Task* task) {
    task->exec = CameraPassExec;
    task->display = CameraDisplay;
    task->display3 = CameraEmptyDisplay;
    task->destructor = CameraConsDestructor;
    for (int32_t camera = 0; camera < 2; ++camera) {
        CameraSetMode(camera, 0, kCameraModeCarmel);
        CameraSetAdjust(0, camera, kCameraAdjustNone);
    }
    CameraPassExec(task);
}

void LoadWork(const CameraState& s) {
    CameraWork& w = CameraWorkRecord;
    w.eye = s.eye;
    w.angleX = s.angleX;
    w.angleY = s.angleY;
    w.angleZ = s.angleZ;
    w.look = s.look;
    w.target = s.target;
    w.distance = s.distance;
}

void WorkToState(const CameraState& before, CameraState* out) {
    const CameraWork& w = CameraWorkRecord;
    out->eye = w.eye;
    out->angleX = w.angleX;
    out->angleY = w.angleY;
    out->angleZ = w.angleZ;
    out->look = w.look;
    out->target = w.target;
    out->distance = w.distance;
    out->eyeVelocity = Sub(w.eye, before.eye);
}

void RecordPlayerRings() {
    for (int32_t p = 0; p < 2; ++p) {
        PlayerRing& r = g_rings[p];
        ++r.index;
        if (const ObjectWork* o = PlayerObject(p)) {
            r.positions[r.index] = o->pos;
            r.angles[r.index] = o->ang;
        }
    }
}

void UpdatePlayerStill(int32_t n) {
    const ObjectWork* o = PlayerObject(n);
    if (o == nullptr || NoRunStage()) return;
    VxVector before{};
    GetPlayerHistoryPosition(n, 1, &before);
    CameraBlocks[n].playerStill = (Length(Sub(o->pos, before)) < 0.1f && (o->flags & kPlayerFlagOnGround) != 0) ? 1 : 0;
}

void UpdateTrail(int32_t n) {
    const ObjectWork* o = PlayerObject(n);
    if (o == nullptr || NoRunStage()) return;
    CameraTrail& t = g_trails[n];
    const VxVector head = PlayerHead(n);
    if (Length(Sub(head, t.points[t.index])) > 1.0f) {
        t.index = (t.index + 1) % kTrailPoints;
        t.points[t.index] = head;
        ++CameraTrailCounter;
    }
    t.actions[StageLogicFrames % 16] = o->action;
}

void StepFieldOfView(CameraBlock& b) {
    const int32_t d = static_cast<int16_t>(b.wantedFieldOfView - b.fieldOfView);
    if (std::abs(d) <= b.fieldOfViewStep) {
        b.fieldOfView = b.wantedFieldOfView;
    } else {
        b.fieldOfView = static_cast<uint16_t>(b.fieldOfView + (d > 0 ? b.fieldOfViewStep : -b.fieldOfViewStep));
    }
}

float ShakeComponent(float amplitude) { return (static_cast<float>(crt::rand()) / 32768.0f - 0.5f) * amplitude; }

void UpdateShake(CameraBlock& b) {
    if (b.shakeState == 1) {
        b.shakeOffset = {ShakeComponent(b.shakeAmplitude), ShakeComponent(b.shakeAmplitude),
                         ShakeComponent(b.shakeAmplitude)};
        if (b.shakeTimer > 0) {
            --b.shakeTimer;
        } else if (b.shakeTimer < 0) {
            b.shakeTimer = -1;
        } else {
            b.shakeState = 2;
            b.shakeTimer = 60;
        }
    } else if (b.shakeState == 2) {
        const float scale = b.shakeAmplitude * static_cast<float>(b.shakeTimer) / 60.0f;
        --b.shakeTimer;
        b.shakeOffset = {ShakeComponent(scale), ShakeComponent(scale), ShakeComponent(scale)};
        if (b.shakeTimer <= 0) {
            b.shakeState = 0;
            b.shakeOffset = {0.0f, 0.0f, 0.0f};
        }
    }
}

bool FollowLikeTop(int32_t mode) {
    return mode == kCameraModeBrakkon || mode == kCameraModeKlamath || mode == kCameraModePoint ||
           mode == kCameraModeCarmel;
}

void TriggerLookAround(int32_t n) {
    CameraBlock& b = CameraBlocks[n];
    if (b.lookAroundActive != 0) {
        if (b.playerStill == 0) {
            CameraReleaseTopLayer(n);
            CameraSetAdjust(b.top, n, kCameraAdjustRelative1);
            b.lookAroundActive = 0;
        }
        return;
    }
    if (CameraWorkRecord.lookAround != 0 && n < 2 && CameraControlBytes[n] != 0 && CameraPassCounter > 300 &&
        b.playerStill != 0 && TriggerHeld(n)) {
        if (CameraPushMode(n, kCameraModeBrakkon) != nullptr) {
            CameraSetAdjust(b.top, n, kCameraAdjustRelative1);
            b.lookAroundActive = 1;
        }
    }
}

void RunModeLayer(int32_t n) {
    CameraBlock& b = CameraBlocks[n];
    if (FollowLikeTop(b.modes[b.top].number) && CurrentStage < 60 && !TriggerHeld(n) && CameraJitterCheck(n)) {
        if (CameraPushMode(n, kCameraModeGakugaku) != nullptr) CameraSetAdjust(b.top, n, kCameraAdjustNone);
    }
    CameraLayer& top = b.modes[b.top];
    if (top.function != nullptr) top.function(&b, &top);
    ++top.timer;
    if (CameraCountInUse == 2 && CameraSplitLayout == 0 && CameraSingleViewport == 0) {
        b.wantedFieldOfView = kCameraSplitFieldOfView;
        b.fieldOfViewStep = 0x4000;
    } else if (b.modes[b.top].number != kCameraModeAshland) {
        b.wantedFieldOfView = kCameraFieldOfView;
        b.fieldOfViewStep = 0x4000;
    }
    TriggerLookAround(n);
}

// Whether the eye lies inside a collision volume rather than on its surface.
// The collision step leaves an eye it pushed out on the volume's face (a
// sphere's radius, a box's half extent), where the volumes' own inclusive
// test still holds it; such an eye is out, to within the rounding of its way
// into the volume's frame and back.
bool EyeInsideCollisionVolume(const CameraAreaEntry* area, const VxVector& eye) {
    constexpr float kSurface = 0.01f;
    if (area->shape == kCameraShapeSphere) {
        const VxVector d = Sub(eye, area->centre);
        return Dot(d, d) < area->halfDepth && Length(d) < area->halfWidth - kSurface;
    }
    if (area->shape != kCameraShapeBox) return false;
    VxVector l;
    CameraAreaToLocal(area, &eye, &l);
    return std::fabs(l.x) < area->halfWidth - kSurface && std::fabs(l.y) < area->halfHeight - kSurface &&
           std::fabs(l.z) < area->halfDepth - kSurface;
}

// Camera 0's eye, and whether it ended inside a collision volume.
void TraceCameraZero() {
    const CameraState* s = CameraStates[0];
    if (s == nullptr) return;
    CameraZeroTrace.valid = 1;
    CameraZeroTrace.eye = s->eye;
    for (int32_t segment = 0; segment < 2; ++segment) {
        int32_t count = 0;
        const CameraAreaEntry* areas = CameraAreaSegment(segment, &count);
        for (int32_t i = 0; i < count; ++i)
            if (areas[i].kind == kCameraModeCollision && EyeInsideCollisionVolume(&areas[i], s->eye)) {
                ++CameraZeroTrace.insideVolume;
                return;
            }
    }
}

void UpdateLandViewers() {
    for (int32_t n = 0; n < 2; ++n) {
        const CameraState* s = CameraStates[n] != nullptr ? CameraStates[n] : CameraStates[0];
        if (s == nullptr) continue;
        LandViewCameras[n] = {s->eye, {s->angleX, s->angleY, s->angleZ}};
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Angle helpers and resolving

void CameraAnglesFromVector(const VxVector* v, int32_t* angleX, int32_t* angleY) {
    *angleY = RadiansToAngleUnits(std::atan2(-v->x, -v->z));
    *angleX = RadiansToAngleUnits(std::atan2(v->y, std::sqrt(v->x * v->x + v->z * v->z)));
}

void CameraFacingVector(VxVector* v, int32_t angleX, int32_t angleY, int32_t angleZ) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateZ(&m, angleZ);
    vxRotateX(&m, angleX);
    vxRotateY(&m, -angleY);
    const VxVector unit{1.0f, 0.0f, 0.0f};
    vxTransformVector(&unit, v, &m);
}

void CameraAnglesFromVectorZUp(const VxVector* v, int32_t* angleA, int32_t* angleB) {
    *angleB = RadiansToAngleUnits(-std::atan2(v->x, v->y));
    *angleA = RadiansToAngleUnits(std::atan2(v->z, std::sqrt(v->x * v->x + v->y * v->y)));
}

void CameraResolveWork(CameraWork* w) {
    switch (w->resolveKind) {
        case 0:
            w->look = Sub(w->target, w->eye);
            w->distance = Length(w->look);
            CameraAnglesFromVector(&w->look, &w->angleX, &w->angleY);
            break;
        case 1: {
            VxVector u;
            CameraVectorFromAngles(&u, w->angleX, w->angleY);
            w->look = Scale(u, w->distance);
            w->target = Add(w->eye, w->look);
            break;
        }
        case 2:
            CameraAnglesFromVector(&w->look, &w->angleX, &w->angleY);
            w->distance = Length(w->look);
            w->target = Add(w->eye, w->look);
            break;
        case 3: {
            VxVector u;
            CameraVectorFromAngles(&u, w->angleX, w->angleY);
            w->look = Scale(u, w->distance);
            w->eye = Sub(w->target, w->look);
            break;
        }
        case 4:
            CameraAnglesFromVector(&w->look, &w->angleX, &w->angleY);
            w->distance = Length(w->look);
            w->eye = Sub(w->target, w->look);
            break;
        default: break;
    }
}

// ---------------------------------------------------------------------------
// Start and layers

void CameraAllocCollisionBuffer() {
    if (CameraCollisionBuffer != nullptr) return;
    CameraCollisionBuffer = static_cast<CameraCollisionEntry*>(
        CallocTagged(kCameraCollisionBufferEntries, sizeof(CameraCollisionEntry), "newCameraCollision", 0));
}

void StartCamera(int32_t count) {
    if (CameraTask == nullptr) {
        CameraTask = CreateTask(0, CameraCons, "cameraCons");
        if (CameraTask != nullptr) {
            CameraTask->objectWork = AllocObjectWork();
            if (CameraTask->objectWork == nullptr) {
                FreeTask(CameraTask);
                CameraTask = nullptr;
            } else {
                CameraTask->destructor = CameraConsDestructor;
            }
        }
        CameraAllocCollisionBuffer();
    }
    CameraObjectWork = CameraTask != nullptr ? CameraTask->objectWork : nullptr;
    std::memset(CameraBlocks, 0, sizeof CameraBlocks);
    std::memset(g_trails, 0, sizeof g_trails);
    std::memset(g_jitter, 0, sizeof g_jitter);
    for (int32_t& hold : CameraJitterHold) hold = 180;
    for (MotionWork*& m : g_motion) m = nullptr;
    CameraMotionActive = 0;
    CameraCountInUse = count <= 1 ? 1 : (count >= 4 ? 4 : 2);
    CameraCurrent = 0;
    CameraPassCounter = 0;
    for (int32_t n = 0; n < kCameraCount; ++n) {
        CameraBlock& b = CameraBlocks[n];
        if (n < CameraCountInUse) {
            CameraStates[n] = &b.state;
            b.fieldOfView = kCameraFieldOfView;
            b.wantedFieldOfView = kCameraFieldOfView;
            b.fieldOfViewStep = 0x4000;
            CameraSetMode(n, 0, kCameraModeCarmel);
        } else {
            CameraStates[n] = nullptr;
        }
        if (CameraStartUpFlag == 0 && CurrentStage < 60) CameraSetMode(n, 14, kCameraModeInit);
    }
    CameraStartUpFlag = 0;
    CameraEditorEye = {};
    CameraEditorTarget = {};
    CameraEditorRoll = 0;
    CameraSplitLayout = 0;
    CameraFrozen = 0;
}

void FreeCamera() {
    if (CameraTask != nullptr) FreeTask(CameraTask);
    CameraTask = nullptr;
    CameraObjectWork = nullptr;
    if (CameraCollisionBuffer != nullptr) {
        FreeTagged(CameraCollisionBuffer, "newCameraCollision", 0);
        CameraCollisionBuffer = nullptr;
    }
    for (CameraState*& s : CameraStates) s = nullptr;
}

void CameraResetLayers(int32_t camera) {
    if (!ValidCamera(camera)) return;
    CameraBlock& b = CameraBlocks[camera];
    b.shakeState = 0;
    b.shakeOffset = {0.0f, 0.0f, 0.0f};
    for (int32_t layer = 1; layer < kCameraLayerCount; ++layer) b.modes[layer].number = 0;
    b.top = 0;
    b.modes[0].timer = 0;
    b.adjusts[0].timer = 0;
    CameraSetMode(camera, 0, kCameraModeCarmel);
    if (CameraStartUpFlag == 0 && CurrentStage < 60) CameraSetMode(camera, 14, kCameraModeInit);
    CameraStartUpFlag = 0;
}

CameraLayer* CameraSetMode(int32_t camera, int32_t layer, int32_t mode) {
    if (!ValidCamera(camera) || !ValidLayer(layer) || mode < 0 || mode >= kCameraModeRows) return nullptr;
    CameraBlock& b = CameraBlocks[camera];
    CameraLayer& l = b.modes[layer];
    ClearLayer(l);
    l.number = mode;
    l.function = CameraModeTable[mode];
    if (layer > b.top) {
        b.adjusts[layer] = b.adjusts[b.top];
        b.top = layer;
    }
    return &l;
}

CameraLayer* CameraPushMode(int32_t camera, int32_t mode) {
    if (!ValidCamera(camera)) return nullptr;
    return CameraSetMode(camera, CameraBlocks[camera].top + 1, mode);
}

CameraLayer* CameraSetAreaMode(int32_t layer, int32_t camera, int32_t mode, int32_t parameter) {
    CameraLayer* l = CameraSetMode(camera, layer, mode);
    if (l != nullptr) l->parameter = parameter;
    return l;
}

CameraLayer* CameraSetUserMode(int32_t camera, int32_t layer, CameraFunction callback) {
    CameraLayer* l = CameraSetMode(camera, layer, kCameraModeUser);
    if (l == nullptr) return nullptr;
    l->function = callback;
    l->parameter = 0;
    l->timer = 0;
    return l;
}

CameraLayer* CameraPushUserMode(int32_t camera, CameraFunction callback) {
    if (!ValidCamera(camera)) return nullptr;
    return CameraSetUserMode(camera, CameraBlocks[camera].top + 1, callback);
}

int32_t CameraSetAdjust(int32_t layer, int32_t camera, int32_t adjust) {
    if (!ValidCamera(camera) || !ValidLayer(layer) || adjust < 0 || adjust >= kCameraAdjustRows) return 0;
    CameraBlock& b = CameraBlocks[camera];
    if (layer > b.top) return 0;
    CameraLayer& a = b.adjusts[layer];
    CameraAreaEntry* area = a.area;
    ClearLayer(a);
    a.number = adjust;
    a.function = CameraAdjustTable[adjust];
    a.area = area;
    return 1;
}

int32_t CameraFindLowerLayer(int32_t camera) {
    if (!ValidCamera(camera)) return -1;
    const CameraBlock& b = CameraBlocks[camera];
    if (b.top == 0) return -1;
    for (int32_t layer = b.top - 1; layer > 0; --layer)
        if (b.modes[layer].number != 0) return layer;
    return 0;
}

void CameraReleaseLayer(int32_t layer, int32_t camera) {
    if (!ValidCamera(camera) || layer <= 0 || layer >= kCameraLayerCount) return;
    CameraBlock& b = CameraBlocks[camera];
    b.modes[layer].number = 0;
    if (layer != b.top) return;
    const int32_t lower = CameraFindLowerLayer(camera);
    b.top = lower < 0 ? 0 : lower;
    b.modes[b.top].timer = 0;
    b.adjusts[b.top].timer = 0;
}

void CameraReleaseTopLayer(int32_t camera) {
    if (!ValidCamera(camera)) return;
    CameraReleaseLayer(CameraBlocks[camera].top, camera);
    CameraSetAdjust(CameraBlocks[camera].top, camera, kCameraAdjustNone);
}

int32_t CameraGetTopLayer(int32_t camera) { return ValidCamera(camera) ? CameraBlocks[camera].top : 0; }

int32_t CameraGetLayerMode(int32_t camera, int32_t layer) {
    return ValidCamera(camera) && ValidLayer(layer) ? CameraBlocks[camera].modes[layer].number : 0;
}

void CameraSetReferenceVector(float x, float y, float z) { CameraReferenceVector = {x, y, z}; }

bool CameraAnglesForPlayer(int32_t player, int32_t* angleX, int32_t* angleY) {
    const int32_t camera = (player >= 0 && player < CameraCountInUse) ? player : 0;
    const CameraState* s = (CameraTask != nullptr && CameraCountInUse > 0) ? CameraStates[camera] : nullptr;
    if (angleX != nullptr) *angleX = s != nullptr ? s->angleX : 0;
    if (angleY != nullptr) *angleY = s != nullptr ? s->angleY : 0;
    return s != nullptr;
}

bool CameraEyeForPlayer(int32_t player, VxVector* eye) {
    const int32_t camera = (player >= 0 && player < CameraCountInUse) ? player : 0;
    const CameraState* s = (CameraTask != nullptr && CameraCountInUse > 0) ? CameraStates[camera] : nullptr;
    if (eye != nullptr) *eye = s != nullptr ? s->eye : VxVector{0.0f, 0.0f, 0.0f};
    return s != nullptr;
}

int32_t IsPointOutOfCameraView(const VxVector* point, float radius) {
    if (CameraCurrent < 0 || CameraCurrent >= kCameraCount) return 0;
    const CameraState* state = CameraStates[CameraCurrent];
    if (state == nullptr || point == nullptr) return 0;
    VxVector look = state->look;
    VxVector toPoint{point->x - state->eye.x, point->y - state->eye.y, point->z - state->eye.z};
    const float distance = vxVectorLength(&toPoint);
    vxNormalize(&look);
    vxNormalize(&toPoint);
    const int32_t angle = AngleBetweenVectors(nullptr, &look, &toPoint);
    return angle >= 9102 && radius * radius + distance * distance >= 2500.0f ? 1 : 0;
}

void CameraResetBehindPlayer(int32_t player, const VxVector* eye) {
    if (!ValidCamera(player) || eye == nullptr || PlayerObject(player) == nullptr) return;
    CameraBlock& b = CameraBlocks[player];
    const VxVector head = PlayerHead(player);
    CameraWork w{};
    w.eye = *eye;
    w.target = head;
    CameraResolveWork(&w);
    CameraWork kept = CameraWorkRecord;
    CameraWorkRecord = w;
    const CameraState before = b.state;
    b.previous = b.state;
    WorkToState(before, &b.state);
    CameraWorkRecord = kept;
    for (int32_t back = 0; back < 8; ++back) SetPlayerHistoryPosition(player, &head, back);
    if (b.top < kCameraLayerCount) {
        CameraSetMode(player, b.top, kCameraModeBrakkon);
        CameraSetAdjust(b.top, player, kCameraAdjustNone);
    }
}

// ---------------------------------------------------------------------------
// Trails and rings

void CameraFillTrail(int32_t camera) {
    if (!ValidCamera(camera)) return;
    const ObjectWork* o = PlayerObject(camera);
    if (o == nullptr) return;
    for (VxVector& p : g_trails[camera].points) p = o->pos;
    g_trails[camera].index = 0;
}

VxVector CameraGetTrailPoint(int32_t camera, int32_t back) {
    if (!ValidCamera(camera)) return {0.0f, 0.0f, 0.0f};
    const CameraTrail& t = g_trails[camera];
    int32_t i = (t.index - back) % kTrailPoints;
    if (i < 0) i += kTrailPoints;
    return t.points[i];
}

int32_t CameraRecordedAction(int32_t camera, int32_t framesBack) {
    if (!ValidCamera(camera)) return 0;
    return g_trails[camera].actions[(StageLogicFrames - static_cast<uint32_t>(framesBack)) % 16];
}

VxVector CameraGetDelayedPlayerPosition(int32_t player) {
    const ObjectWork* o = PlayerObject(player);
    if (player < 0 || player >= 2) return o != nullptr ? o->pos : VxVector{0.0f, 0.0f, 0.0f};
    if (o != nullptr && CameraRecordedAction(player, 3) == 40) return o->pos;
    const PlayerRing& r = g_rings[player];
    return r.positions[static_cast<uint8_t>(r.index - 1)];
}

// ---------------------------------------------------------------------------
// Jitter

bool CameraJitterCheck(int32_t camera) {
    if (!ValidCamera(camera)) return false;
    if (CameraMotionActive != 0 || Gravity.direction.y > -0.999f) return false;
    if (CameraJitterHold[camera] > 0) {
        --CameraJitterHold[camera];
        return false;
    }
    const ObjectWork* o = PlayerObject(camera);
    if (o != nullptr && o->action == 69) {
        CameraJitterHold[camera] = 180;
        return false;
    }
    JitterRing& r = g_jitter[camera];
    const uint32_t newest = r.counter % 10;
    r.eyes[newest] = CameraBlocks[camera].state.eye;
    ++r.counter;
    if (CameraBlocks[camera].playerStill == 0) return false;
    VxVector lo{}, hi{};
    bool first = true;
    for (uint32_t i = 0; i < 10; ++i) {
        if (i == newest) continue;
        const VxVector& e = r.eyes[i];
        if (first) {
            lo = hi = e;
            first = false;
            continue;
        }
        lo = {std::fmin(lo.x, e.x), std::fmin(lo.y, e.y), std::fmin(lo.z, e.z)};
        hi = {std::fmax(hi.x, e.x), std::fmax(hi.y, e.y), std::fmax(hi.z, e.z)};
    }
    const VxVector& e = r.eyes[newest];
    return e.x >= lo.x && e.x <= hi.x && e.y >= lo.y && e.y <= hi.y && e.z >= lo.z && e.z <= hi.z;
}

void CameraModeGakugaku(CameraBlock* block, CameraLayer* layer) {
    const int32_t n = BlockIndex(block);
    const ObjectWork* o = PlayerObject(n);
    if (layer->timer == 0 && o != nullptr) {
        CameraCollisionQuery q{};
        q.from = {o->pos.x, o->pos.y + 10.0f, o->pos.z};
        q.to = block->state.eye;
        q.radius = 1.0f;
        if (CameraProbeSphere(&q) > 0 && Dot(Sub(q.to, q.from), q.slides[0].normal) > 0.0f) block->state.eye = q.result;
    }
    if (!CameraJitterCheck(n)) CameraReleaseTopLayer(n);
    if (!TriggerHeld(n)) CameraReleaseTopLayer(n);
    if (CameraMotionActive != 0) CameraReleaseTopLayer(n);
}

// ---------------------------------------------------------------------------
// The pass and the views

void CameraPassExec(Task*) {
    if (CameraFrozen != 0) return;
    RecordPlayerRings();
    CameraWork& w = CameraWorkRecord;
    for (int32_t n = 0; n < CameraCountInUse; ++n) {
        CameraCurrent = n;
        CameraBlock& b = CameraBlocks[n];
        UpdatePlayerStill(n);
        LoadWork(b.state);
        if (n < 2) {
            CameraAreaExitCheck(n);
            CameraAreaEntryScan();
        }
        RunModeLayer(n);
        CameraResolveWork(&w);
        if (CameraPassCounter != 0) {
            CameraLayer& adjust = b.adjusts[b.top];
            if (adjust.function != nullptr) {
                adjust.function(&b, &adjust);
                ++adjust.timer;
            }
            CameraResolveWork(&w);
            const CameraState before = b.adjusted;
            WorkToState(before, &b.adjusted);
            if (w.collision != 0) {
                CameraCollide();
                CameraResolveWork(&w);
            }
        }
        b.previous = b.state;
        WorkToState(b.previous, &b.state);
        UpdateTrail(n);
        StepFieldOfView(b);
        UpdateShake(b);
    }
    ++CameraPassCounter;
    if (CameraObjectWork != nullptr && CameraStates[0] != nullptr) {
        const CameraState& s = *CameraStates[0];
        CameraObjectWork->pos = s.eye;
        CameraObjectWork->ang = {s.angleX, s.angleY, s.angleZ};
        CameraObjectWork->scale = {1.0f, 1.0f, 1.0f};
    }
    UpdateLandViewers();
    TraceCameraZero();
    CameraCurrent = 0;
    CameraApplyView(0);
}

const CameraViewportRecord* CameraViewportOf(int32_t camera) {
    if (CameraSingleViewport != 0 || CameraCountInUse <= 1) return &kFullScreen;
    if (CameraCountInUse == 4) return &kQuarter[camera & 3];
    return &kSplit[(2 * (CameraSplitLayout & 7) + (camera & 1)) & 15];
}

void CameraApplyView(int32_t camera) {
    if (!ValidCamera(camera)) return;
    CameraBlock& b = CameraBlocks[camera];
    const CameraViewportRecord* r = CameraViewportOf(camera);
    if (r == &kFullScreen) {
        SetScreenViewport(&FullScreenViewportRecord);
        ApplyScreenViewport(0);
    } else {
        const ScreenViewportRecord rec = {r->x0,      r->y0,      r->x1,          r->y1,
                                          r->centerX, r->centerY, r->gridCenterX, r->gridCenterY};
        SetScreenViewport(&rec);
        ApplyScreenViewport(1);
    }
    const CameraState& s = b.state;
    VxView& v = b.view;
    v.px = s.eye.x + b.shakeOffset.x;
    v.py = s.eye.y + b.shakeOffset.y;
    v.pz = s.eye.z + b.shakeOffset.z;
    v.vx = s.look.x;
    v.vy = s.look.y;
    v.vz = s.look.z;
    if (v.vx == 0.0f && v.vy == 0.0f && v.vz == 0.0f) v.vx = 0.01f;
    v.roll = s.angleZ;
    v.fov = b.fieldOfView;
    vxSetView(&v);
    if (GameHooks.setDefaultStageLight != nullptr) GameHooks.setDefaultStageLight();
}

void CameraDisplay(Task*) {
    if (g_displayFrame != DrawnFrameCount) {
        g_displayFrame = DrawnFrameCount;
        g_displayCalls = 0;
    }
    if (CameraCountInUse <= 0) return;
    const int32_t n = g_displayCalls++ % CameraCountInUse;
    CameraCurrent = n;
    CameraApplyView(n);
}

// ---------------------------------------------------------------------------
// Motion camera

int32_t CameraStartMotion(int32_t camera, const CameraMotionRequest* request) {
    // Without motion data there is nothing to play: the camera stays as it is.
    if (!ValidCamera(camera) || request == nullptr || request->motion == nullptr) return 0;
    CameraLayer* layer = CameraSetMode(camera, kCameraMotionLayer, kCameraModeMotion);
    if (layer == nullptr) return 0;
    CameraSetAdjust(kCameraMotionLayer, camera,
                    (request->flags & kCameraMotionStartRelative) ? kCameraAdjustRelative1 : kCameraAdjustNone);
    MotionWork* m = LayerWork<MotionWork>(layer);
    m->frame = 0.0f;
    m->origin = request->origin != nullptr ? *request->origin : VxVector{0.0f, 0.0f, 0.0f};
    m->request = *request;
    m->saved = CameraBlocks[CameraCurrent].state;
    g_motion[camera] = m;
    CameraMotionActive = 1;
    return 1;
}

float CameraMotionFrame(int32_t camera) {
    if (!ValidCamera(camera) || g_motion[camera] == nullptr) return -1.0f;
    const CameraBlock& b = CameraBlocks[camera];
    if (b.modes[kCameraMotionLayer].number != kCameraModeMotion) return -1.0f;
    return g_motion[camera]->frame;
}

void CameraModeMotion(CameraBlock* block, CameraLayer* layer) {
    const int32_t camera = BlockIndex(block);
    MotionWork* m = LayerWork<MotionWork>(layer);
    const CameraMotionRequest& r = m->request;
    if ((r.flags & kCameraMotionFollowOrigin) && r.origin != nullptr) m->origin = *r.origin;
    const float last = r.motion != nullptr ? static_cast<float>(r.motion->frameCount) - 1.0f : 0.0f;
    m->frame += r.frameStep;
    bool ended = false;
    if (m->frame + r.frameStep > last) {
        if (r.flags & kCameraMotionHold) m->frame = last;
        else if (r.flags & kCameraMotionLoop) m->frame = 0.0f;
        else ended = true;
    }
    CameraWork& w = CameraWorkRecord;
    w.resolveKind = 0;
    w.collision = 0;
    w.lookAround = 0;
    if (r.motion != nullptr) {
        CameraDefaults defaults{};
        defaults.look = {0.0f, 0.0f, -1.0f};
        defaults.viewAngle = 0x2AAA;
        const float further[2] = {-1.0f, -60000.0f};
        std::memcpy(defaults.spare, further, sizeof further);
        VxVector eye{}, look{};
        int32_t roll = 0, fov = 0;
        vxEvalCameraMotion(&eye, &look, &roll, &fov, &defaults, r.motion, m->frame);
        w.eye = eye;
        w.look = look;
        w.angleZ = roll;
        if (r.origin != nullptr) {
            w.eye = Add(w.eye, m->origin);
            w.target = Add(w.eye, look);
            if (r.yaw != 0) {
                const bool aboutOrigin = (r.flags & kCameraMotionRotateAboutOrigin) != 0;
                const VxVector pivot = aboutOrigin ? m->origin : w.target;
                VxMatrix rot;
                vxIdentityMatrix(&rot);
                vxRotateY(&rot, r.yaw);
                auto turn = [&](VxVector& p) {
                    const VxVector d = Sub(p, pivot);
                    VxVector out;
                    vxTransformVector(&d, &out, &rot);
                    p = Add(pivot, out);
                };
                turn(w.eye);
                if (aboutOrigin) turn(w.target);
            }
        }
    }
    if (ended) CameraEndMotion(camera);
}

void CameraEndMotion(int32_t camera) {
    if (!ValidCamera(camera)) return;
    CameraBlock& b = CameraBlocks[camera];
    MotionWork* m = g_motion[camera];
    if (b.top != kCameraMotionLayer || m == nullptr) {
        CameraMotionActive = 0;
        CameraJitterHold[CameraCurrent] = 60;
        return;
    }
    const CameraMotionRequest request = m->request;
    const CameraState saved = m->saved;
    g_motion[camera] = nullptr;
    if ((request.flags & kCameraMotionCallEnd) && request.onEnd != nullptr) request.onEnd();
    CameraReleaseLayer(kCameraMotionLayer, camera);
    if (request.flags & kCameraMotionEndRelative) {
        CameraSetAdjust(b.top, camera, kCameraAdjustRelative1);
    } else {
        CameraSetAdjust(b.top, camera, kCameraAdjustNone);
        CameraWorkRecord.eye = saved.eye;
        CameraWorkRecord.target = saved.target;
    }
    CameraMotionActive = 0;
    CameraJitterHold[CameraCurrent] = 60;
}
