// The golem fight's camera: see golem_camera.h.
#include "src/boss/golem/golem_camera.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/boss/golem/golem.h"
#include "src/camera/camera.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/kernel/task.h"

namespace {

constexpr int32_t kHangAction = 51;  // hanging from a pulley handle

struct View {
    GolemWork* g;
    Task* golem;
    ObjectWork* player;
    PlayerWork* playerWork;
    VxVector p;         // player 0's position
    float distance;     // horizontal, from the arena centre
    int32_t direction;  // player 0's direction from the centre
};

bool Hero(const View& v) { return v.g->variant == 0; }
bool Low(const View& v) { return v.p.y < (Hero(v) ? kGolemCameraLowHero : kGolemCameraLowScientist); }
bool Near(const View& v) { return v.distance < kGolemCameraNear; }
bool VeryNear(const View& v) { return v.distance < kGolemCameraVeryNear; }
bool Hanging(const View& v) { return v.player != nullptr && v.player->action == kHangAction; }
int32_t YawDifference(const View& v) {
    const int16_t d = static_cast<int16_t>((v.g->yaw - v.direction) & 0xffff);
    return d < 0 ? -static_cast<int32_t>(d) : d;
}
bool Behind(const View& v) { return YawDifference(v) > kGolemCameraBehindAngle; }

VxVector GolemPosition(const View& v) {
    if (v.golem != nullptr && v.golem->objectWork != nullptr) return v.golem->objectWork->pos;
    return {0.0f, 0.0f, 0.0f};
}

void Request(GolemWork* g, int32_t state) { g->cameraNextState = state; }

void EasySet() { CameraSetMode(0, 2, kCameraModeEasySet); }
void AdjustRelative5() { CameraSetAdjust(CameraGetTopLayer(0), 0, kCameraAdjustRelative5); }

void SetEasy(const VxVector& target, int32_t pitch, int32_t yaw, float distance) {
    CameraWork& e = CameraEasySetBuffer[0];
    e.resolveKind = 3;
    e.target = target;
    e.angleX = pitch;
    e.angleY = yaw & 0xffff;
    e.angleZ = 0;
    e.distance = distance;
}

void CameraHeightRule(const View& v) {
    GolemWork* g = v.g;
    if (v.playerWork != nullptr && v.playerWork->probes[0].floorHeight > 100.0f)
        g->cameraHeight = v.playerWork->probes[0].floorHeight;
    g->smoothedCameraHeight = (g->smoothedCameraHeight * 8.0f + g->cameraHeight) / 9.0f;
}

// The boss-point camera's point: the player's direction turned into a point
// 100 behind the centre, at the given height.
void ClosePoint(const View& v, float height) {
    GolemWork* g = v.g;
    g->cameraPoint = {-100.0f * vxSin(g->cameraYaw), height, -100.0f * vxCos(g->cameraYaw)};
}

void StartClose(const View& v, float distance, int32_t adjust, float height) {
    GolemWork* g = v.g;
    g->cameraYaw = v.direction;
    ClosePoint(v, height);
    CameraBossPointRequest r{};
    r.point = &g->cameraPoint;
    r.distance = distance;
    r.height = 0.0f;
    r.adjust = adjust;
    r.collision = 0;
    r.lookAround = 0;
    r.lean = 1.0f;
    r.targetRaise = 0.0f;
    r.hold = 0;
    CameraStartBossPoint(0, &r);
    PlayerInputEnabled = 1;
}

// ---- Entry actions ----

void EnterIntro(const View& v) {
    GolemWork* g = v.g;
    const VxVector at = GolemPosition(v);
    g->cameraPoint = {at.x, at.y + 280.0f, at.z};
    CameraBossInitRequest r{};
    r.timeStep = 0.8f;
    r.baseYaw = (g->yaw + 0x5800) & 0xffff;
    r.point = &g->cameraPoint;
    r.startDistance = 375.0f;
    r.endDistance = 300.0f;
    r.yawSweep = 0x6800;
    CameraStartBossInit(&r, 0);
    PlayerInputEnabled = 0;
}

void EnterWatch(const View& v) {
    PlayerInputEnabled = 1;
    EasySet();
    if (v.g->cameraAdjustSet != 0) CameraSetAdjust(CameraGetTopLayer(0), 0, kCameraAdjustRelative3);
    v.g->cameraAdjustSet = 1;
}

void EnterEasy(const View&) {
    EasySet();
    AdjustRelative5();
}

void EnterClose(const View& v) { StartClose(v, 120.0f, kCameraAdjustRelative5, v.p.y * 0.5f); }
void EnterThrow(const View& v) { StartClose(v, 50.0f, kCameraAdjustRelative4, v.p.y); }

void EnterPit(const View& v) {
    PlayerInputEnabled = 1;
    EnterEasy(v);
}

// ---- Per-frame actions ----

void StepWatch(const View& v) {
    CameraHeightRule(v);
    const VxVector at = GolemPosition(v);
    SetEasy({at.x, v.g->smoothedCameraHeight + 40.0f, at.z}, -256, v.direction, 330.0f);
    if (Low(v) && !Hanging(v)) Request(v.g, kGolemCameraPit);
    else if (Near(v)) Request(v.g, kGolemCameraClose);
    else if (Hero(v) && Behind(v)) Request(v.g, kGolemCameraBehind);
}

void StepWeakSpot(const View& v) {
    const GolemWork* g = v.g;
    const VxVector& w = g->weakSpot;
    const VxVector target = {(v.p.x + w.x * 0.5f) / 1.5f, (v.p.y + w.y * 0.5f) / 1.5f, (v.p.z + w.z * 0.5f) / 1.5f};
    const VxVector d = {w.x - v.p.x, w.y - v.p.y, w.z - v.p.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    CameraWork& e = CameraEasySetBuffer[0];
    e.resolveKind = 3;
    e.target = target;
    if (length > 35.0f) {
        e.angleX = -5120;
        e.angleY = GolemDirectionOf(d.x, d.z);
        e.angleZ = 0;
    }
    e.distance = std::fmax(length + 50.0f, 75.0f);
    if (g->throwActive != 0) Request(v.g, kGolemCameraThrow);
    else if (Low(v)) Request(v.g, kGolemCameraPit);
    else if (!VeryNear(v)) Request(v.g, kGolemCameraClose);
}

void FollowClose(const View& v, float height) {
    if (v.distance > 35.0f) v.g->cameraYaw = v.direction;
    ClosePoint(v, height);
}

void LeaveClose(const View& v) {
    if (Hero(v) && Behind(v)) Request(v.g, kGolemCameraBehind);
    else Request(v.g, kGolemCameraWatch);
}

void StepClose(const View& v) {
    FollowClose(v, v.p.y * 0.5f);
    if (Low(v)) Request(v.g, kGolemCameraPit);
    else if (!Near(v) && v.g->throwActive == 0) LeaveClose(v);
    else if (Near(v) && Hero(v) && VeryNear(v)) Request(v.g, kGolemCameraWeakSpot);
}

void StepThrow(const View& v) {
    FollowClose(v, v.p.y);
    if (Low(v)) Request(v.g, kGolemCameraPit);
    else if (!Near(v) && v.g->throwActive == 0) LeaveClose(v);
}

void StepBehind(const View& v) {
    CameraHeightRule(v);
    const VxVector at = GolemPosition(v);
    SetEasy({at.x, v.g->smoothedCameraHeight - 70.0f, at.z}, -5120, v.direction, 350.0f);
    if (!Low(v)) {
        if (Near(v)) Request(v.g, kGolemCameraClose);
        else if (YawDifference(v) < kGolemCameraFrontAngle) Request(v.g, kGolemCameraWatch);
    } else {
        Request(v.g, kGolemCameraPit);
    }
}

void StepPit(const View& v) {
    const float r = ((v.distance - 50.0f) / 250.0f) * 30.0f + 125.0f;
    SetEasy({vxSin(v.direction) * r, v.p.y - 30.0f, vxCos(v.direction) * r}, -4096, v.direction, 225.0f);
    if (Hanging(v)) Request(v.g, kGolemCameraClimb);
    else if (!Low(v)) Request(v.g, kGolemCameraWatch);
}

void StepClimb(const View& v) {
    const VxVector at = GolemPosition(v);
    SetEasy({at.x, v.p.y, at.z}, -256, v.direction, 310.0f);
    if (!(Hanging(v) && Low(v))) Request(v.g, kGolemCameraWatch);
}

void Nothing(const View&) {}

using Action = void (*)(const View&);
constexpr Action kEntries[kGolemCameraStates] = {EnterIntro, EnterWatch, EnterEasy, EnterClose, EnterEasy,
                                                 EnterThrow, Nothing,    EnterPit,  EnterEasy};
constexpr Action kSteps[kGolemCameraStates] = {Nothing,   StepWatch, StepWeakSpot, StepClose, StepBehind,
                                               StepThrow, Nothing,   StepPit,      StepClimb};

bool MakeView(Task* golem, View* v) {
    GolemWork* g = GolemWorkPtr;
    if (g == nullptr) return false;
    v->g = g;
    v->golem = golem;
    v->player = PlayerObjectWorks[0];
    v->playerWork = PlayerWorks[0];
    v->p = v->player != nullptr ? v->player->pos : VxVector{0.0f, 0.0f, 0.0f};
    v->distance = std::sqrt(v->p.x * v->p.x + v->p.z * v->p.z);
    v->direction = GolemDirectionOf(v->p.x, v->p.z);
    return true;
}

bool ValidState(int32_t s) { return s >= 0 && s < kGolemCameraStates; }

}  // namespace

int32_t GolemDirectionOf(float x, float z) {
    const int32_t angle = crt::FloatToInt(std::atan2(z, x) * kRadiansToAngleF);
    return (0x4000 - angle) & 0xffff;
}

void InitGolemCamera(Task* golem) {
    GolemWork* g = GolemWorkPtr;
    if (g == nullptr) return;
    g->cameraState = kGolemCameraIntro;
    g->cameraNextState = -1;
    g->cameraPreviousState = 0;
    g->cameraFrames = 0;
    View v;
    if (MakeView(golem, &v)) EnterIntro(v);
}

void StepGolemCamera(Task* golem) {
    View v;
    if (!MakeView(golem, &v)) return;
    GolemWork* g = v.g;
    if (g->cameraNextState != -1) {
        g->cameraPreviousState = g->cameraState;
        g->cameraState = g->cameraNextState;
        g->cameraNextState = -1;
        g->cameraFrames = 0;
        const int32_t top = CameraGetTopLayer(0);
        if (CameraGetLayerMode(0, top) == kCameraModeBossPoint) {
            CameraReleaseLayer(top, 0);
            CameraSetAdjust(CameraGetTopLayer(0), 0, kCameraAdjustRelative3);
        }
        if (ValidState(g->cameraState)) kEntries[g->cameraState](v);
    }
    if (ValidState(g->cameraState)) kSteps[g->cameraState](v);
    ++g->cameraFrames;
}
