// The ghost boss's cameras: see bogy_tail.h.
#include <cstring>

#include "src/boss/murkane/bogy_tail.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"

namespace {

constexpr const char* kBogyCameraSource = "bogy_camera";

// The intro's wait before its first extra push.
constexpr int32_t kIntroFirstWait = 240;
// The intro's eye: 150 from the point along the request's angle, at -10.
constexpr float kIntroEyeDistance = 150.0f;
constexpr float kIntroEyeHeight = -10.0f;

// Intro camera states (the ObjectWork action byte); the wait counts down in
// the task's first spare word.
enum : uint8_t { kIntroStart = 0, kIntroWait = 2, kIntroPushed = 3, kIntroIdle = 4 };
// EASYSET camera states.
enum : uint8_t { kGlideStart = 0, kGlideHold = 1, kGlideRun = 2, kGlideDone = 3 };

// The record a camera task keeps in its user work.
struct BogyIntroSlot {
    BogyIntroRequest* request;
};
struct BogyCameraSlot {
    BogyCameraWork* work;
};

BogyIntroSlot* BogyIntroSlotOf(Task* task) { return TaskUserWorkAs<BogyIntroSlot>(task); }
BogyCameraSlot* BogyCameraSlotOf(Task* task) { return TaskUserWorkAs<BogyCameraSlot>(task); }

int32_t& IntroWait(Task* task) { return *reinterpret_cast<int32_t*>(&TaskSpareWord32(task, 0)); }

// The points the EASYSET layer copies into the camera work.
void WriteBogyEasySet(const VxVector& look, const VxVector& eye) {
    CameraWork& e = CameraEasySetBuffer[0];
    e.resolveKind = 0;
    e.collision = 0;
    e.lookAround = 0;
    e.eye = eye;
    e.target = look;
    e.angleZ = 0;
}

void PushBogyEasySet() {
    CameraSetAdjust(CameraGetTopLayer(0), 0, kCameraAdjustNone);
    CameraPushMode(0, kCameraModeEasySet);
}

// The USER-mode camera's points.
const VxVector* gUserFollowed = nullptr;
VxVector gUserEye = {0.0f, 0.0f, 0.0f};

void BogyUserCameraCallback(CameraBlock*, CameraLayer*) {
    CameraWork& w = CameraWorkRecord;
    w.resolveKind = 0;
    w.collision = 0;
    w.lookAround = 0;
    w.eye = gUserEye;
    const VxVector f = gUserFollowed != nullptr ? *gUserFollowed : gUserEye;
    w.target = {f.x, f.y + 5.0f, f.z};
    w.angleZ = 0;
}

}  // namespace

// ---- The intro camera ----

Task* CreateBogyIntroCamera(Task* boss, const BogyIntroRequest* request) {
    if (boss == nullptr || request == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkUser, &BogyIntroCameraExec, boss);
    if (t == nullptr) return nullptr;
    t->destructor = &BogyIntroCameraFree;
    BogyIntroSlot* slot = BogyIntroSlotOf(t);
    auto* copy = static_cast<BogyIntroRequest*>(AllocTagged(sizeof(BogyIntroRequest), kBogyCameraSource, __LINE__));
    if (slot == nullptr || t->objectWork == nullptr || copy == nullptr) {
        if (copy != nullptr) FreeTagged(copy, kBogyCameraSource, __LINE__);
        t->exec = &FreeTask;
        return t;
    }
    *copy = *request;
    slot->request = copy;
    const CameraBossInitRequest init = {copy->timeStep,      copy->baseYaw,     copy->point,
                                        copy->startDistance, copy->endDistance, copy->yawSweep};
    CameraStartBossInit(&init, 0);
    // The shared work the extra pushes show: the point and an eye 150 from
    // it along the request's angle, 30 above the floor.
    const VxVector p = copy->point != nullptr ? *copy->point : VxVector{0.0f, 0.0f, 0.0f};
    const VxVector eye = {p.x + vxSin(copy->baseYaw) * kIntroEyeDistance, kIntroEyeHeight,
                          p.z + vxCos(copy->baseYaw) * kIntroEyeDistance};
    WriteBogyEasySet(p, eye);
    t->objectWork->action = kIntroStart;
    IntroWait(t) = kIntroFirstWait;
    return t;
}

void BogyIntroCameraExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    ObjectWork* o = task->objectWork;
    BogyIntroSlot* slot = BogyIntroSlotOf(task);
    if (o == nullptr || slot == nullptr || slot->request == nullptr) return;
    BogyIntroRequest* r = slot->request;
    switch (o->action) {
        case kIntroStart: o->action = kIntroWait; [[fallthrough]];
        case kIntroWait:
            if (--IntroWait(task) > 0) break;
            if (r->pushes == 0) {
                o->action = kIntroIdle;
                break;
            }
            PushBogyEasySet();
            IntroWait(task) = r->pushFrames;
            --r->pushes;
            o->action = kIntroPushed;
            break;
        case kIntroPushed:
            if (--IntroWait(task) > 0) break;
            CameraSetAdjust(CameraGetTopLayer(0), 0, kCameraAdjustNone);
            CameraReleaseTopLayer(0);
            IntroWait(task) = r->pauseFrames;
            o->action = kIntroWait;
            break;
        default: break;
    }
}

void BogyIntroCameraFree(Task* task) {
    if (CameraGetLayerMode(0, CameraGetTopLayer(0)) == kCameraModeBossInit) CameraReleaseTopLayer(0);
    BogyIntroSlot* slot = BogyIntroSlotOf(task);
    if (slot != nullptr && slot->request != nullptr) {
        BogyIntroRequest* r = slot->request;
        slot->request = nullptr;
        FreeTagged(r, kBogyCameraSource, __LINE__);
    }
}

// ---- The EASYSET camera ----

Task* CreateBogyCamera(Task* boss, const BogyCameraPoints* points) {
    if (boss == nullptr || points == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkUser, &BogyCameraExec, boss);
    if (t == nullptr) return nullptr;
    t->destructor = &BogyCameraFree;
    BogyCameraSlot* slot = BogyCameraSlotOf(t);
    auto* w = static_cast<BogyCameraWork*>(CallocTagged(1, sizeof(BogyCameraWork), kBogyCameraSource, __LINE__));
    if (slot == nullptr || t->objectWork == nullptr || w == nullptr) {
        if (w != nullptr) FreeTagged(w, kBogyCameraSource, __LINE__);
        t->exec = &FreeTask;
        return t;
    }
    slot->work = w;
    w->points = *points;
    w->look = points->startLook;
    w->eye = points->startEye;
    WriteBogyEasySet(w->look, w->eye);
    PushBogyEasySet();
    t->objectWork->action = kGlideStart;
    return t;
}

void BogyCameraGlide(Task* camera, int32_t frames) {
    BogyCameraWork* w = BogyCameraWorkOf(camera);
    if (w == nullptr || camera->objectWork == nullptr) return;
    if (frames < 1) frames = 1;
    const float n = static_cast<float>(frames);
    const BogyCameraPoints& p = w->points;
    w->look = p.startLook;
    w->eye = p.startEye;
    w->lookStep = VecScale(VecSub(p.endLook, p.startLook), 1.0f / n);
    w->eyeStep = VecScale(VecSub(p.endEye, p.startEye), 1.0f / n);
    w->timer = frames;
    camera->objectWork->action = kGlideRun;
}

void BogyCameraExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    ObjectWork* o = task->objectWork;
    BogyCameraWork* w = BogyCameraWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    switch (o->action) {
        case kGlideStart: o->action = kGlideHold; break;
        case kGlideRun:
            w->look = VecAdd(w->look, w->lookStep);
            w->eye = VecAdd(w->eye, w->eyeStep);
            if (--w->timer <= 0) {
                w->look = w->points.endLook;
                w->eye = w->points.endEye;
                o->action = kGlideDone;
            }
            WriteBogyEasySet(w->look, w->eye);
            break;
        case kGlideDone: WriteBogyEasySet(w->look, w->eye); break;
        default: break;
    }
}

void BogyCameraFree(Task* task) {
    // THREE3 on the top, then THREE2 on the layer that becomes the top: the
    // release itself leaves the new top with NONE, so its blend is set after.
    CameraSetAdjust(CameraGetTopLayer(0), 0, kCameraAdjustThree3);
    CameraReleaseTopLayer(0);
    CameraSetAdjust(CameraGetTopLayer(0), 0, kCameraAdjustThree2);
    BogyCameraSlot* slot = BogyCameraSlotOf(task);
    if (slot != nullptr && slot->work != nullptr) {
        BogyCameraWork* w = slot->work;
        slot->work = nullptr;
        FreeTagged(w, kBogyCameraSource, __LINE__);
    }
}

BogyCameraWork* BogyCameraWorkOf(Task* camera) {
    BogyCameraSlot* slot = BogyCameraSlotOf(camera);
    return slot != nullptr ? slot->work : nullptr;
}

// ---- The USER-mode camera ----

void StartBogyUserCamera(const VxVector* followed, const VxVector* eyePoint, int32_t adjust) {
    gUserFollowed = followed;
    gUserEye = eyePoint != nullptr ? *eyePoint : VxVector{0.0f, 0.0f, 0.0f};
    CameraSetAdjust(CameraGetTopLayer(0), 0, adjust);
    CameraPushUserMode(0, &BogyUserCameraCallback);
}

void EndBogyUserCamera(int32_t adjust) {
    CameraSetAdjust(CameraGetTopLayer(0), 0, adjust);
    CameraReleaseTopLayer(0);
    gUserFollowed = nullptr;
}
