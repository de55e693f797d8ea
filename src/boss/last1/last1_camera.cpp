// The boss's cameras: see last1_camera.h.
#include "src/boss/last1/last1_camera.h"

#include <cmath>

#include "port/vx_math.h"
#include "port/vx_angle.h"
#include "port/vx_motion.h"
#include "src/boss/last1/last1.h"
#include "src/boss/last1/last1_body.h"
#include "src/boss/last1/last1_data.h"
#include "src/boss/last1/last1_draw.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/camera_requests.h"
#include "src/player/player.h"
#include "src/stagecommon/stage_data_finds.h"

Task* BL1CameraTask = nullptr;
Task* BL1PointCameraTask = nullptr;

const BL1CameraView kBL1CameraViewTable[kBL1CameraViews] = {
    {&kBL1ArenaCentre, {0.0f, 0.0f, 0.0f}},   {&BL1NodePoints[0], {0.0f, 40.0f, 0.0f}},
    {&BL1NodePoints[1], {0.0f, 40.0f, 0.0f}}, {&kBL1ArenaCentre, {0.0f, 0.0f, 0.0f}},
    {&BL1NodePoints[2], {0.0f, 0.0f, 0.0f}},  {&BL1NodePoints[kBL1HeadPoint], {0.0f, 40.0f, 0.0f}},
};

const BL1PointCameraRequest kBL1PointCameraFirst = {nullptr, 40.0f, 15.0f, 10, 1, 0.4f, 30.0f, 0};
const BL1PointCameraRequest kBL1PointCameraRoe = {nullptr, 40.0f, 20.0f, 10, 1, 0.5f, 30.0f, 0};

namespace {

constexpr uint32_t kCameraMotionMode = 0x49;
constexpr int32_t kQuarterTurn = 0x4000;
constexpr uint8_t kRidingAction = 71;

// Adjust modes of the views.
constexpr int32_t kAdjustIntroRelease = 10;
constexpr int32_t kAdjustView = 9;
constexpr int32_t kAdjustDamageEnd = 12;

BL1CameraControl* Control() { return BL1CameraControlOf(BL1CameraTask); }

int32_t CameraLayerNow() { return CameraGetTopLayer(0); }

// Copies a view row into base and offset, the adjust, flags, height, view.
void SetView(BL1CameraControl* c, int row, int32_t adjust, uint8_t flags, float height, uint8_t view) {
    if (c == nullptr) return;
    if (row >= 0 && row < kBL1CameraViews) {
        c->base = c->viewTable[row].base;
        c->offset = c->viewTable[row].offset;
    }
    CameraSetAdjust(CameraLayerNow(), 0, adjust);
    c->flags = uint8_t(c->flags | flags);
    if (!std::isnan(height)) c->fixedHeight = height;  // NaN keeps the height
    c->view = view;
}

const float kKeep = std::nanf("");

const VxMotion* CameraMotion(Last1Data item) {
    return static_cast<const VxMotion*>(Last1Finds().Record(item, sizeof(VxMotion)));
}

void StartBossCameraMotion(BL1CameraControl* c, Last1Data item, float speed, int32_t view) {
    const VxMotion* motion = CameraMotion(item);
    const Task* boss = LastBoss1Task;
    const int32_t yaw = boss != nullptr && boss->objectWork != nullptr ? boss->objectWork->ang.y + kQuarterTurn : 0;
    if (c != nullptr) {
        c->flags = uint8_t(c->flags & ~(kBL1CameraHoldHeight | kBL1CameraTrack));
        if (view >= 0) c->view = uint8_t(view);
    }
    if (motion == nullptr) {
        StageDataSayOnce("boss_last1: a camera motion is missing: the camera stays where it is\n");
        return;
    }
    static CameraMotionRequest request;
    request = {speed, yaw, motion, kBL1CameraViewTable[3].base, kCameraMotionMode, nullptr};
    CameraStartMotion(0, &request);
}

bool PlayerRiding() { return PlayerObjectWorks[0] != nullptr && PlayerObjectWorks[0]->action == kRidingAction; }
float PlayerHeight() { return PlayerObjectWorks[0] != nullptr ? PlayerObjectWorks[0]->pos.y : 0.0f; }

// The intro's camera motion gives way to the boss point camera, which stands
// behind the player on the line from the tracked target for the rest of the
// fight (the views below only move that target and ease its values).
void IntroRelease(BL1CameraControl* c) {
    CameraReleaseLayer(CameraLayerNow(), 0);
    CameraSetAdjust(CameraLayerNow(), 0, 0);
    SetView(c, 1, kAdjustIntroRelease, kBL1CameraHoldHeight | kBL1CameraTrack, kKeep, 2);
    CreateBL1BossPointCamera();
}

void EndPointCamera();

// The controller ends with the boss, and with it the boss point camera, whose
// target lies in the boss's work.
void ControlDestructor(Task* task) {
    if (BL1CameraTask == task) BL1CameraTask = nullptr;
    EndPointCamera();
}

// ---- The boss point camera

struct PointCamera {
    BL1PointCameraRequest request;
    float distance, height, blend;  // eased
    VxVector eye, look, lookOffset, previousEye;
    int32_t counter;
    int32_t countdown;
};

constexpr const char* kPointCameraSource = "last1_camera.cpp";

// The point camera's record is a tagged block of its own, held in the task's
// first spare word (it is larger than any of the task's work slots).
PointCamera* PointOf(Task* task) { return task != nullptr ? reinterpret_cast<PointCamera*>(task->spare[0]) : nullptr; }

void PointCameraCallback(CameraBlock*, CameraLayer*) {
    PointCamera* p = PointOf(BL1PointCameraTask);
    if (p == nullptr) return;
    CameraWork& w = CameraWorkRecord;
    w.resolveKind = 0;
    w.collision = 0;
    w.lookAround = 0;
    w.eye = p->eye;
    w.target = p->look;
    w.angleZ = 0;
}

void PointCameraDestructor(Task* task) {
    if (BL1PointCameraTask == task) BL1PointCameraTask = nullptr;
    if (PointCamera* p = PointOf(task)) FreeTagged(p, kPointCameraSource, __LINE__);
    task->spare[0] = 0;
}

void EndPointCamera() {
    Task* t = BL1PointCameraTask;
    PointCamera* p = PointOf(t);
    if (p == nullptr) return;
    p->request.target = nullptr;
    t->exec = &FreeTask;
}

}  // namespace

BL1CameraControl* BL1CameraControlOf(Task* task) {
    static_assert(sizeof(BL1CameraControl) <= sizeof(PlayerVelocityWork), "the control fits the velocity slot");
    return task != nullptr && task->velocityWork != nullptr ? reinterpret_cast<BL1CameraControl*>(task->velocityWork)
                                                            : nullptr;
}

Task* CreateBL1CameraControl(Task* boss, VxVector* target, uint8_t* bossState) {
    if (boss == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkVelocity, &BL1CameraControlExec, boss);
    if (t == nullptr) return nullptr;
    BL1CameraControl* c = BL1CameraControlOf(t);
    if (c == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    *c = {};
    c->bossState = bossState;
    c->lastState = bossState != nullptr ? *bossState : 0;
    c->viewTable = kBL1CameraViewTable;
    c->target = target;
    c->base = &kBL1ArenaCentre;
    c->offset = {0.0f, 0.0f, 0.0f};
    t->destructor = &ControlDestructor;
    BL1CameraTask = t;
    return t;
}

void BL1CameraControlExec(Task* task) {
    BL1CameraControl* c = BL1CameraControlOf(task);
    if (c == nullptr) return;
    const uint8_t state = c->bossState != nullptr ? *c->bossState : c->lastState;
    const ObjectWork* player = PlayerObjectWorks[0];
    // 1. A change of the boss's state.
    if (state != c->lastState && state != 11 && c->lastState != 11) {
        if (c->lastState == 1) IntroRelease(c);
        if (c->lastState == 9) SetBL1PointCameraTargets(&kBL1PointCameraFirst);
        switch (state) {
            case 0: c->view = 0; break;
            case 1:
                c->view = 1;
                BL1CameraIntro();
                break;
            case 4:
                if (player != nullptr && BL1ArenaAngleGap(&BL1NodePoints[0], &player->pos) > 0x4000) BL1CameraBehind();
                else BL1CameraFront();
                break;
            case 7: SetView(c, 1, kAdjustView, kBL1CameraHoldHeight | kBL1CameraTrack, 20.0f, 4); break;
            case 8: SetView(c, 5, kAdjustView, kBL1CameraHoldHeight | kBL1CameraTrack, 20.0f, 8); break;
            case 10:
                c->view = 10;
                c->timer = 30;
                break;
            default: break;
        }
    }
    // 2. The view's own rules.
    switch (c->view) {
        case 6:
            if (BL1BossAttackCode() != 7 && PlayerHeight() > 130.0f)
                SetView(c, 4, kAdjustView, kBL1CameraHoldHeight, 130.0f, 7);
            break;
        case 7:
            if (BL1BossAttackCode() == 7) c->flags |= kBL1CameraReaim;
            else if (PlayerHeight() < 110.0f) SetView(c, 4, kAdjustView, kBL1CameraHoldHeight, 20.0f, 6);
            break;
        case 8:
            if (PlayerRiding() || PlayerHeight() > 60.0f)
                SetView(c, 4, kAdjustView, kBL1CameraHoldHeight | kBL1CameraTrack, 160.0f, 9);
            break;
        case 9:
            c->flags |= kBL1CameraReaim;
            if (!PlayerRiding() && !(PlayerHeight() > 50.0f))
                SetView(c, 5, kAdjustView, kBL1CameraHoldHeight | kBL1CameraTrack, 20.0f, 8);
            break;
        case 10:
            if (c->timer > 0) --c->timer;
            if (c->timer == 0) {
                if (c->viewTable != nullptr) {
                    c->base = c->viewTable[1].base;
                    c->offset = c->viewTable[1].offset;
                }
                CameraSetAdjust(CameraLayerNow(), 0, kAdjustDamageEnd);
                c->flags = uint8_t((c->flags & ~kBL1CameraHoldHeight) | kBL1CameraTrack);
            }
            break;
        default: break;
    }
    // 3. Tracking.
    if (c->target != nullptr && c->base != nullptr && (c->flags & (kBL1CameraTrack | kBL1CameraReaim)) != 0) {
        const VxVector aim = {c->base->x + c->offset.x, c->base->y + c->offset.y, c->base->z + c->offset.z};
        if ((c->flags & kBL1CameraReaim) != 0) {
            if (player != nullptr && VecHorizontalDistance(player->pos, aim) >= 30.0f) {
                const float dx = aim.x - player->pos.x, dz = aim.z - player->pos.z;
                const float d = std::sqrt(dx * dx + dz * dz);
                *c->target = {aim.x + dx / d * 30.0f, aim.y, aim.z + dz / d * 30.0f};
                c->flags = uint8_t(c->flags & ~kBL1CameraReaim);
            }
        } else {
            *c->target = aim;
        }
        if ((c->flags & kBL1CameraHoldHeight) != 0) c->target->y = c->fixedHeight;
    }
    // 5. The state for the next frame.
    c->lastState = state;
}

void BL1CameraIntro() { StartBossCameraMotion(Control(), Last1Data::CameraIntro, 0.55f, -1); }

void BL1CameraFront() { SetView(Control(), 1, kAdjustView, kBL1CameraHoldHeight | kBL1CameraTrack, 20.0f, 2); }

void BL1CameraBehind() { SetView(Control(), 2, kAdjustView, kBL1CameraHoldHeight | kBL1CameraTrack, 20.0f, 3); }

void BL1CameraRoeMotion() { StartBossCameraMotion(Control(), Last1Data::CameraRoe, 0.42f, 5); }

void BL1CameraRoeView(int32_t attackCode) {
    BL1CameraControl* c = Control();
    CameraReleaseLayer(CameraLayerNow(), 0);
    const uint8_t flags = kBL1CameraHoldHeight | kBL1CameraTrack | kBL1CameraReaim;
    if (attackCode == 7) SetView(c, 4, kAdjustView, flags, 150.0f, 6);
    else SetView(c, -1, kAdjustView, flags, 20.0f, 6);
    SetBL1PointCameraTargets(&kBL1PointCameraRoe);
}

void BL1CameraDeath() { StartBossCameraMotion(Control(), Last1Data::CameraDeath, 1.0f, 11); }

Task* CreateBL1BossPointCamera() {
    if (BL1PointCameraTask != nullptr) return nullptr;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &BL2BossPointCameraExec, "BL2BossPointCameraExec");
    if (t == nullptr) return nullptr;
    auto* p = static_cast<PointCamera*>(CallocTagged(1, sizeof(PointCamera), kPointCameraSource, __LINE__));
    if (p == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    *p = {};
    t->spare[0] = reinterpret_cast<uintptr_t>(p);
    t->destructor = &PointCameraDestructor;
    p->request = kBL1PointCameraFirst;
    p->request.target = BL1CameraTask != nullptr && BL1CameraControlOf(BL1CameraTask) != nullptr
                            ? BL1CameraControlOf(BL1CameraTask)->target
                            : &kBL1ArenaCentre;
    p->distance = p->request.distance;
    p->height = p->request.height;
    p->blend = p->request.lookBlend;
    p->countdown = 60;
    CameraEyeForPlayer(0, &p->previousEye);
    t->destructor = &PointCameraDestructor;
    BL1PointCameraTask = t;
    return t;
}

void SetBL1PointCameraTargets(const BL1PointCameraRequest* request) {
    PointCamera* p = PointOf(BL1PointCameraTask);
    if (p == nullptr || request == nullptr) return;
    p->request.distance = request->distance;
    p->request.height = request->height;
    p->request.lookBlend = request->lookBlend;
}

void BL2BossPointCameraExec(Task* task) {
    if (WorldFrozen()) return;
    PointCamera* p = PointOf(task);
    ObjectWork* o = task->objectWork;
    const ObjectWork* player = PlayerObjectWorks[0];
    if (p == nullptr || o == nullptr || player == nullptr) return;
    // 1. The USER mode on its first frame (an INIT layer on top released first).
    if (o->action == 0) {
        if (CameraGetLayerMode(0, CameraGetTopLayer(0)) == kCameraModeInit) CameraReleaseTopLayer(0);
        CameraPushUserMode(0, &PointCameraCallback);
        o->action = 1;
    }
    // 2. The eased values and the eye.
    p->distance += (p->request.distance - p->distance) * 0.1f;
    p->height += (p->request.height - p->height) * 0.1f;
    p->blend += (p->request.lookBlend - p->blend) * 0.1f;
    const VxVector t = p->request.target != nullptr ? *p->request.target : kBL1ArenaCentre;
    const VxVector at = player->pos;
    VxVector away = {at.x - t.x, at.y - t.y, at.z - t.z};
    const float n = std::sqrt(away.x * away.x + away.y * away.y + away.z * away.z);
    if (n > 0.0f) away = {away.x / n, away.y / n, away.z / n};
    VxVector eye = {at.x + away.x * p->distance, at.y + away.y * p->distance + p->height, at.z + away.z * p->distance};
    // 3. The switch's blend from the previous eye.
    if (p->countdown > 0) {
        const float k = float(p->countdown) / 60.0f;
        eye = {eye.x + (p->previousEye.x - eye.x) * k, eye.y + (p->previousEye.y - eye.y) * k,
               eye.z + (p->previousEye.z - eye.z) * k};
        --p->countdown;
    }
    p->eye = eye;
    // 4. The look-at point.
    if (p->counter < 30) ++p->counter;
    const float dx = t.x - eye.x, dy = t.y - eye.y, dz = t.z - eye.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) >= 20.0f) {
        const float w = 1.0f - float(p->counter) * p->blend / 30.0f;
        p->look = {t.x + (at.x - t.x) * w, at.y, t.z + (at.z - t.z) * w};
        p->lookOffset = {p->look.x - at.x, p->look.y - at.y, p->look.z - at.z};
    } else {
        p->look = {at.x + p->lookOffset.x, at.y + p->lookOffset.y, at.z + p->lookOffset.z};
    }
    o->pos = eye;
}
