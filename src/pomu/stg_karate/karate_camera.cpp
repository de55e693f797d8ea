// The karate camera: a user layer on camera 0 that takes its eye and target
// from this task's work, and the script that moves them.
#include <cmath>

#include "port/vx_angle.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/pomu/stg_karate/karate_fighter.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "src/pomu/stg_karate/karate_props.h"
#include "src/pomu/stg_karate/karate_util.h"

const KarateCameraPoint KarateCameraPoints[8] = {
    {{0.0f, 20.0f, 127.0f}, {0.0f, 11.5f, 0.0f}},    // menus
    {{0.0f, 15.0f, 35.0f}, {0.0f, 0.0f, -20.0f}},    // fighters appear
    {{0.0f, 13.0f, 36.0f}, {0.0f, 11.0f, 19.0f}},    // bout start
    {{0.0f, 13.0f, 37.0f}, {0.0f, 6.0f, -20.0f}},    // result view
    {{4.0f, 11.0f, 22.5f}, {-24.0f, 7.0f, 12.0f}},   // left fighter
    {{-3.8f, 11.0f, 22.2f}, {24.0f, 7.0f, 12.0f}},   // right fighter
    {{-7.0f, 13.0f, 28.0f}, {-7.0f, 9.0f, 15.0f}},   // course won, first goal
    {{-7.0f, 14.5f, 28.0f}, {-7.0f, 10.0f, 15.0f}},  // course won, second goal
};

namespace {

constexpr const char* kKarateCameraSource = "Pomu/stg_karate/alo_karate_camera";
constexpr float kKarateCameraDistance = 15.0f;
constexpr int32_t kKarateCameraFreeMode = kCameraModeEasySet;

// The script's counters and step lengths.
constexpr uint16_t kKarateCameraAppearWait = 170;
constexpr uint16_t kKarateCameraIntroFrames = 300;
constexpr uint16_t kKarateCameraLeftAt = 194;  // 106 frames into the intro
constexpr uint16_t kKarateCameraRightAt = 97;
constexpr float kKarateCameraSweepStep = 0.8f;
constexpr float kKarateCameraSweepLimit = 1.0f;
constexpr uint16_t kKarateCameraBoutStartFrames = 120;
constexpr float kKarateCameraBoutStartStep = 0.05f;
constexpr uint16_t kKarateCameraCourseWonFrames = 240;
constexpr float kKarateCameraCourseWonStep = 0.13f;
constexpr float kKarateCameraSlowEyeStep = 0.02f;
constexpr float kKarateCameraSlowTargetStep = 0.1f;
// The bout framing.
constexpr float kKarateFramingMargin = 12.0f;
constexpr float kKarateFramingFar = 3.0f;
constexpr float kKarateFramingNear = 0.03f;
constexpr float kKarateFramingAccel = 0.05f;
constexpr float kKarateFramingFastest = 0.2f;
constexpr float kKarateFramingSlowest = 0.03f;
constexpr float kKarateFramingEyeStep = 0.03f;

// The two points a karate layer follows, kept in the layer's work.
struct KarateCameraLayerPoints {
    VxVector* eye;
    VxVector* target;
};
static_assert(sizeof(KarateCameraLayerPoints) <= sizeof(CameraLayer::work), "the points fit the layer's work");

KarateCameraLayerPoints* KarateCameraPointsOf(CameraLayer* layer) {
    return reinterpret_cast<KarateCameraLayerPoints*>(layer->work);
}

int32_t KarateCameraFlowState() {
    return KarateMainTask != nullptr && KarateMainTask->objectWork != nullptr ? KarateMainTask->objectWork->action : -1;
}
int32_t KarateCameraScene() { return KarateMain != nullptr ? KarateMain->sceneRequest : 0; }

// A step of `length` from `from` toward `to`.
VxVector KarateCameraStepToward(const VxVector& from, const VxVector& to, float length) {
    VxVector d;
    VectorDistance(&from, &to, &d);
    vxNormalize(&d);
    SetVectorLength(&d, &d, length);
    return d;
}

void KarateCameraGoals(KarateCameraWork* w, const KarateCameraPoint& p, float eyeStep, float targetStep) {
    w->eyeGoal = p.eye;
    w->targetGoal = p.target;
    w->eyeStep = KarateCameraStepToward(w->eye, w->eyeGoal, eyeStep);
    w->targetStep = KarateCameraStepToward(w->target, w->targetGoal, targetStep);
}

// Moves the point by its step while it is farther than `limit` from its goal;
// true when it was.
bool KarateCameraMove(VxVector* point, const VxVector& goal, const VxVector& step, float limit) {
    if (VectorDistance(point, &goal, nullptr) <= limit) return false;
    *point = VecAdd(*point, step);
    return true;
}

// The free mode above the karate layer, at a fixed eye and target.
void KarateCameraPushFree(const KarateCameraPoint& p) {
    CameraWork& e = CameraEasySetBuffer[0];
    e = CameraWork{};
    e.resolveKind = 0;
    e.eye = p.eye;
    e.target = p.target;
    CameraPushMode(0, kKarateCameraFreeMode);
}

void KarateCameraReleaseTop() {
    const int32_t top = CameraGetTopLayer(0);
    CameraSetAdjust(top, 0, kCameraAdjustNone);
    CameraReleaseLayer(top, 0);
}

// The eye and target goals that frame both fighters.
void KarateCameraFrame(KarateCameraWork* w) {
    if (KarateMain == nullptr) return;
    const Task* leftTask = KarateMain->fighter[0];
    if (leftTask == nullptr || leftTask->objectWork == nullptr) return;
    VxVector m = w->targetGoal;
    KarateFighterMidpoint(&m);
    m.y = kKarateFramingTargetHeight;
    VxVector offset = {0.0f, 0.0f, 0.0f};
    KarateFighterOffset(&offset);
    const int32_t a = Atan2Angle(offset.x, offset.z);
    const VxVector& left = leftTask->objectWork->pos;
    float d = std::sqrt((m.x - left.x) * (m.x - left.x) + (m.z - left.z) * (m.z - left.z)) + kKarateFramingMargin;
    if (d > kKarateFramingMaxDistance) d = kKarateFramingMaxDistance;
    const VxVector one = {m.x + d * vxSin(a - 0x4000), 0.0f, m.z + d * vxCos(a - 0x4000)};
    const VxVector two = {m.x + d * vxSin(a + 0x4000), 0.0f, m.z + d * vxCos(a + 0x4000)};
    VxVector eye = one.z >= two.z ? one : two;
    if (eye.x < -kKarateFramingMaxX) eye.x = -kKarateFramingMaxX;
    if (eye.x > kKarateFramingMaxX) eye.x = kKarateFramingMaxX;
    eye.y = kKarateFramingHeight;
    if (eye.z < kKarateFramingMinZ) eye.z = kKarateFramingMinZ;
    w->targetGoal = m;
    w->eyeGoal = eye;
}

void KarateCameraFollow(KarateCameraWork* w) {
    const float toTarget = VectorDistance(&w->target, &w->targetGoal, nullptr);
    if (toTarget > kKarateFramingFar) {
        w->targetSpeed += kKarateFramingAccel;
        if (w->targetSpeed > kKarateFramingFastest) w->targetSpeed = kKarateFramingFastest;
    } else if (toTarget <= kKarateFramingNear) {
        w->target = w->targetGoal;
    } else {
        w->targetSpeed -= kKarateFramingAccel;
        if (w->targetSpeed < kKarateFramingSlowest) w->targetSpeed = kKarateFramingSlowest;
    }
    w->target = VecAdd(w->target, KarateCameraStepToward(w->target, w->targetGoal, w->targetSpeed));
    if (VectorDistance(&w->eye, &w->eyeGoal, nullptr) <= kKarateFramingNear) w->eye = w->eyeGoal;
    else w->eye = VecAdd(w->eye, KarateCameraStepToward(w->eye, w->eyeGoal, kKarateFramingEyeStep));
}

bool KarateCameraReleaseOnFade(ObjectWork* o) {
    if (KarateCameraScene() != kKarateSceneFadedOut) return false;
    KarateCameraRelease();
    o->action = kKarateCameraStart;
    return true;
}

// While the layer of this camera is still on camera 0, it is taken off with
// the task: the layer would otherwise read the freed work.
void KarateCameraDestructor(Task* task) {
    KarateCameraWork* w = KarateCameraWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr || task->objectWork->action == kKarateCameraStart) return;
    const int32_t layer = w->layer;
    if (layer <= 0 || layer >= kCameraLayerCount) return;
    CameraLayer& l = CameraBlocks[0].modes[layer];
    if (l.number == 0 || l.function != &KarateCameraUserFunction || KarateCameraPointsOf(&l)->eye != &w->eye) return;
    while (CameraGetTopLayer(0) > layer) KarateCameraReleaseTop();
    KarateCameraReleaseTop();
}

}  // namespace

KarateCameraWork* KarateCameraWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<KarateCameraWork*>(task->userWork) : nullptr;
}

Task* CreateKarateCamera() {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &KarateCameraExec, "KarateCameraExec");
    if (task == nullptr) return nullptr;
    auto* w = static_cast<KarateCameraWork*>(CallocTagged(1, sizeof(KarateCameraWork), kKarateCameraSource, 0));
    if (w == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    task->destructor = &KarateCameraDestructor;
    return task;
}

void KarateCameraUserFunction(CameraBlock*, CameraLayer* layer) {
    CameraWork& c = CameraWorkRecord;
    c = CameraWork{};
    c.resolveKind = 0;
    const KarateCameraLayerPoints* p = layer != nullptr ? KarateCameraPointsOf(layer) : nullptr;
    if (p != nullptr && p->eye != nullptr) c.eye = *p->eye;
    if (p != nullptr && p->target != nullptr) c.target = *p->target;
    c.distance = kKarateCameraDistance;
}

void KarateCameraPush(VxVector* target, VxVector* eye) {
    CameraSetAdjust(CameraGetTopLayer(0), 0, kCameraAdjustNone);
    CameraLayer* layer = CameraPushUserMode(0, &KarateCameraUserFunction);
    if (layer == nullptr) return;
    KarateCameraLayerPoints* p = KarateCameraPointsOf(layer);
    p->eye = eye;
    p->target = target;
}

void KarateCameraRelease() { KarateCameraReleaseTop(); }

void KarateCameraResultView(Task* task) {
    KarateCameraWork* w = KarateCameraWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    const KarateCameraPoint& p = KarateCameraPoints[kKarateViewResult];
    task->objectWork->pos = p.eye;
    w->eye = p.eye;
    w->target = p.target;
    task->objectWork->action = kKarateCameraResult;
}

void KarateCameraExec(Task* task) {
    ObjectWork* o = task->objectWork;
    KarateCameraWork* w = KarateCameraWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    switch (o->action) {
        case kKarateCameraStart: {
            const KarateCameraPoint& p = KarateCameraPoints[kKarateViewMenus];
            o->pos = w->eye = p.eye;
            w->target = p.target;
            KarateCameraPush(&w->target, &w->eye);
            w->layer = int16_t(CameraGetTopLayer(0));
            o->action = kKarateCameraMenus;
            break;
        }
        case kKarateCameraMenus:
            if (KarateCameraFlowState() == kKarateStateIntro) {
                o->spare = kKarateCameraAppearWait;
                o->action = kKarateCameraAppear;
            }
            break;
        case kKarateCameraAppear:
            if (o->spare > 0) --o->spare;
            if (o->spare == 0) {
                KarateCameraGoals(w, KarateCameraPoints[kKarateViewAppear], kKarateCameraSweepStep,
                                  kKarateCameraSweepStep);
                o->spare = kKarateCameraIntroFrames;
                o->action = kKarateCameraIntro;
            }
            break;
        case kKarateCameraIntro:
            if (o->spare > 0) --o->spare;
            if (o->spare == kKarateCameraLeftAt) {
                KarateCameraPushFree(KarateCameraPoints[kKarateViewLeftFighter]);
                KarateFighterIntroVoice(0);
            } else if (o->spare == kKarateCameraRightAt) {
                KarateCameraReleaseTop();
                KarateCameraPushFree(KarateCameraPoints[kKarateViewRightFighter]);
                KarateFighterIntroVoice(1);
            }
            KarateCameraMove(&w->eye, w->eyeGoal, w->eyeStep, kKarateCameraSweepLimit);
            KarateCameraMove(&w->target, w->targetGoal, w->targetStep, kKarateCameraSweepLimit);
            if (o->spare == 0) {
                KarateCameraReleaseTop();
                o->action = kKarateCameraWaitBout;
            }
            break;
        case kKarateCameraWaitBout:
            if (KarateCameraFlowState() == kKarateStateBout) {
                KarateCameraGoals(w, KarateCameraPoints[kKarateViewBoutStart], kKarateCameraBoutStartStep,
                                  kKarateCameraBoutStartStep);
                o->spare = kKarateCameraBoutStartFrames;
                o->action = kKarateCameraBoutStart;
            }
            break;
        case kKarateCameraBoutStart:
            KarateCameraMove(&w->eye, w->eyeGoal, w->eyeStep, kKarateCameraBoutStartStep);
            KarateCameraMove(&w->target, w->targetGoal, w->targetStep, kKarateCameraBoutStartStep);
            if (o->spare > 0) --o->spare;
            if (o->spare == 0) {
                o->character = 0;
                o->action = kKarateCameraFraming;
            }
            break;
        case kKarateCameraFraming:
            // The framing is worked out every second frame.
            if (o->character == 0) {
                KarateCameraFrame(w);
                o->character = 2;
            }
            --o->character;
            KarateCameraFollow(w);
            KarateCameraReleaseOnFade(o);
            break;
        case kKarateCameraResult:
            if (KarateCameraScene() == kKarateSceneCourseWon) {
                KarateCameraGoals(w, KarateCameraPoints[kKarateViewCourseWon1], kKarateCameraCourseWonStep,
                                  kKarateCameraCourseWonStep);
                o->spare = kKarateCameraCourseWonFrames;
                o->action = kKarateCameraCourseWon;
            }
            KarateCameraReleaseOnFade(o);
            break;
        case kKarateCameraCourseWon: {
            const bool eyeMoved = KarateCameraMove(&w->eye, w->eyeGoal, w->eyeStep, kKarateCameraCourseWonStep);
            const bool targetMoved =
                KarateCameraMove(&w->target, w->targetGoal, w->targetStep, kKarateCameraCourseWonStep);
            if (o->spare > 0) --o->spare;
            if (o->spare == 0 || (!eyeMoved && !targetMoved)) {
                KarateCameraGoals(w, KarateCameraPoints[kKarateViewCourseWon2], kKarateCameraSlowEyeStep,
                                  kKarateCameraSlowTargetStep);
                o->action = kKarateCameraCourseWonSlow;
            }
            KarateCameraReleaseOnFade(o);
            break;
        }
        case kKarateCameraCourseWonSlow:
            KarateCameraMove(&w->target, w->targetGoal, w->targetStep, kKarateCameraSlowTargetStep);
            KarateCameraMove(&w->eye, w->eyeGoal, w->eyeStep, kKarateCameraSlowEyeStep);
            KarateCameraReleaseOnFade(o);
            break;
        default: break;
    }
}
