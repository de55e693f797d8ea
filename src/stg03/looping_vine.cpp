// The looping vine of stage 3 (see looping_vine.h).
#include "src/stg03/looping_vine.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stg03/vine_geometry.h"
#include "src/stg03/vine_ride.h"

namespace {

constexpr const char* kLoopingVineSource = "looping_vine";
constexpr float kLoopingVinePi = 3.14f;
constexpr float kLoopingVineNear = 4000.0f;
constexpr int32_t kLoopingVineWait = 30;
constexpr int kLoopingVineWord = 1;  // byte 0 the kept TimeStopMask, byte 2 the thrown flag
constexpr VxVector kLoopingVineHold = {-2.0f, -7.0f, 0.0f};

// Degrees x 182.04445 truncated (also for values already in degrees per
// frame that the rules scale the same way).
int32_t LoopingVineUnits(float v) { return crt::FloatToInt(v * kDegreesToAngleF); }

// The per-frame turn of a rim of the given length at the speed, in degrees
// (0 when the rim is shorter than one unit: a length of 0 or next to it).
float LoopingVineDegreesPerFrame(float speed, float length) {
    // No placement's float makes the hub length exactly 0, only a few
    // hundred-thousandths next to it, whose turn would be beyond any angle.
    const float rim = length * 2.0f * kLoopingVinePi;
    if (!(std::fabs(rim) >= 1.0f)) return 0.0f;
    const float d = speed / rim * 360.0f;
    return std::isfinite(d) ? d : 0.0f;
}

int32_t LoopingVineRestSwing(const ObjectWork* o) { return -int32_t(uint16_t(o->ang.x)); }

void LoopingVineThrow(Task* task, const ObjectWork* o, LoopingVineWork* w) {
    const int32_t holder = o->nextAction;
    VxMatrix m;
    vxIdentityMatrix(&m);
    if (o->ang.y != 0) vxRotateY(&m, o->ang.y);
    if (w->swing + w->turn != 0) vxRotateZ(&m, w->swing + w->turn);
    const VxVector down = {0.0f, -1.0f, 0.0f};
    VxVector dir{};
    vxTransformVector(&down, &dir, &m);
    RequestPlayerAction(holder, 15, 0);
    Vibrate(holder, 15, 0, 4);
    SetVineSpareByte(task, kLoopingVineWord, 2, 1);
    LaunchPlayerAlong(holder, &dir, o->scale.z + w->speed);
    w->grabTimer = 0;
    w->speed = 0.0f;
}

// Step 1: the swing up to its limit, then the turn round the hub.
void LoopingVineSwing(Task* task, const ObjectWork* o, LoopingVineWork* w, bool held) {
    const int32_t limit = LoopingVineRestSwing(o) + LoopingVineUnits(o->scale.x);
    if (w->swing < limit) {
        w->turn = 0;
        return;
    }
    w->swing = limit;
    const int32_t before = w->turn;
    const float wrapped = std::fabs(float(w->turn) / 65535.0f * 94.2478f);
    const float k = vxSin(-limit - w->turn) * 0.7f + 1.0f;
    w->turn -= LoopingVineUnits(k * LoopingVineDegreesPerFrame(w->speed, 210.0f - wrapped) * -1.0f);
    if (held && vxCos(before) < 0.0f && vxCos(w->turn) >= 0.0f) PlaySoundEffect(0x0, 0, 0, 0);
    const int32_t release = 0x18000 - o->ang.z;
    if (w->turn > release) {
        w->turn = release;
        if (held) LoopingVineThrow(task, o, w);
    }
}

void LoopingVineShape(Task* task, const ObjectWork* o, LoopingVineWork* w) {
    const float length = LoopingVineLength(o->scale.y);
    const int32_t st = w->swing + w->turn;
    const float k = vxSin(-st) * 0.7f + 1.0f;
    const int32_t step = LoopingVineUnits(-vxSin(st) * 5.0f) -
                         LoopingVineUnits(k * LoopingVineDegreesPerFrame(w->speed, length) * -25.0f * -1.0f);
    const int32_t sway = LoopingVineUnits(vxSin(VineDegrees(float(w->frames) * 3.0f)) * w->speed);
    BendLoopingVine(w->turn, w->nodes, w->nodeCount, step, sway, w->swing, o->scale.y + 1.0f);
    SolveLoopingVineTip(task, w->hub, w->nodes, w->nodeCount - 1, &w->tip, &w->tipAngleA, &w->tipAngleB);
}

void LoopingVineGrab(Task* task, ObjectWork* o, LoopingVineWork* w) {
    const int32_t p = FindPlayerAtPoint(&w->tip, 100.0f);
    if (p < 0) return;
    if (w->grabTimer < kLoopingVineWait) {
        w->grabTimer = 0;
        return;
    }
    float speed = 2.5f * VinePlayerSpeed(p);
    if (!(speed >= kLoopingVineMinSpeed)) speed = kLoopingVineMinSpeed;
    if (speed > kLoopingVineMaxSpeed) speed = kLoopingVineMaxSpeed;
    w->speed = speed;
    o->nextAction = uint8_t(p);
    PlaySoundEffect(0x0, 0, 0, 0);
    RequestPlayerAction(p, 9, kLoopingVineHoldMotion);
    Vibrate(p, 15, 2, 2);
    SetVineSpareByte(task, kLoopingVineWord, 0, TimeStopMask);
    w->grabTimer = -1;
}

}  // namespace

float LoopingVineLength(float scaleY) { return (scaleY + 1.0f) * 285.0f + 210.0f; }

LoopingVineWork* LoopingVineWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<LoopingVineWork*>(task->userWork) : nullptr;
}

void RolTutaTLoad(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    VxObject* chain = RideVineStaticChain(kLoopingVineChain, 3);
    if (chain == nullptr) return;
    // A failed allocation leaves the task on its loader for the next frame.
    auto* w = static_cast<LoopingVineWork*>(CallocTagged(1, sizeof(LoopingVineWork), kLoopingVineSource, 0));
    if (w == nullptr) return;
    const int32_t count = CountVineNodes(chain);
    w->nodes = CopyVineChain(chain, count);
    if (w->nodes == nullptr) {
        FreeTagged(w, kLoopingVineSource, 0);
        return;
    }
    w->nodeCount = count;
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    task->exec = &LoopingVineExec;
    task->display = &LoopingVineDisplay;
    task->destructor = &LoopingVineDestructor;
    o->action = 1;
    o->spare = 0;
    w->grabTimer = kLoopingVineWait;
    w->hub = {o->pos.x, o->pos.y + LoopingVineLength(o->scale.y), o->pos.z};
    w->swing = LoopingVineRestSwing(o);
    MarkVineSlot(task);
}

void LoopingVineExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    LoopingVineWork* w = LoopingVineWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    if (VineSlotGone(task)) {
        task->exec = &FreeTask;
        return;
    }
    MarkVineSlot(task);
    if (IsPlayerNearPoint(&o->pos, kLoopingVineNear) == 0) return;
    const bool active = VineMotionRuns(task, kLoopingVineWord);
    if (active) LoopingVineSwing(task, o, w, w->grabTimer < 0);
    if (active) ++w->frames;
    LoopingVineShape(task, o, w);
    if (w->grabTimer < 0) {
        const VxVector at = VineHoldPoint(w->tip, w->tipAngleA, w->tipAngleB, o->ang.y, kLoopingVineHold);
        PlaceVineRider(o->nextAction, at, w->tipAngleA + 0x8000, -o->ang.y, -w->tipAngleB);
        if (active) {
            const float k = vxSin(-w->swing - w->turn) * 0.7f + 1.0f;
            w->swing -=
                LoopingVineUnits(k * LoopingVineDegreesPerFrame(w->speed, LoopingVineLength(o->scale.y)) * -1.0f);
        }
        if (VineRiderForcedOff(o->nextAction)) {
            RequestPlayerAction(o->nextAction, 15, 0);
            w->grabTimer = 0;
        }
    } else {
        if (active && w->turn > 0x4000)
            w->speed = w->speed * 0.98f - float(w->swing + w->turn - 0x10000) / 65535.0f * 0.5f;
        LoopingVineGrab(task, o, w);
    }
    if (w->grabTimer >= 0 && TimeStopMask == 0) {
        if (w->grabTimer < kLoopingVineWait) ++w->grabTimer;
        if (w->grabTimer >= kLoopingVineWait && VineSpareByte(task, kLoopingVineWord, 2) != 0) task->exec = &FreeTask;
    }
}

void LoopingVineDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    LoopingVineWork* w = LoopingVineWorkOf(task);
    if (o == nullptr || w == nullptr || w->nodes == nullptr) return;
    if (IsPlayerNearPoint(&o->pos, kLoopingVineNear) == 0) return;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, w->hub.x, w->hub.y, w->hub.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    vxRotateZ(m, -0x4000);
    DrawRideVineChain(w->nodes, w->nodeCount);
    vxPopMatrix();
}

void LoopingVineDestructor(Task* task) {
    LoopingVineWork* w = LoopingVineWorkOf(task);
    if (w == nullptr) return;
    FreeVineChain(w->nodes);
    w->nodes = nullptr;
    FreeTagged(w, kLoopingVineSource, 0);
    task->userWork = nullptr;
}

void BendLoopingVine(int32_t turn, VxObject* nodes, int32_t count, int32_t step, int32_t sway, int32_t swing,
                     float lengthFactor) {
    if (nodes == nullptr) return;
    const int32_t n = turn / kLoopingVinePiece;
    const int32_t r = turn % kLoopingVinePiece;
    for (int32_t i = 0; i < count && i < kLoopingVineChain.count; ++i) {
        VxObject& node = nodes[i];
        if (i <= 3) {
            node.flags &= ~kVxNodeNoRotate;
            node.pos[0] = lengthFactor * kLoopingVineChain.rows[i].length;
            node.ang[1] = 0;
            node.ang[2] = swing / 3;
        } else if (i <= 3 + kLoopingVineWrapNodes) {
            const int32_t k = i - 4;
            node.flags &= ~kVxNodeNoRotate;
            node.ang[2] = k < n ? kLoopingVinePiece : (k == n ? r : 0);
        } else {
            node.flags &= ~kVxNodeNoRotate;
            const bool end = i == count - 1;
            node.ang[1] = end ? sway / 2 : sway;
            node.ang[2] = end ? step / 2 : step;
        }
    }
}

void SolveLoopingVineTip(const Task* task, const VxVector& hub, const VxObject* nodes, int32_t lastIndex, VxVector* tip,
                         int32_t* angleA, int32_t* angleB) {
    if (task == nullptr || task->objectWork == nullptr || nodes == nullptr || lastIndex < 1) return;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, hub.x, hub.y, hub.z);
    if (task->objectWork->ang.y != 0) vxRotateY(&m, task->objectWork->ang.y);
    vxRotateZ(&m, -0x4000);
    ApplyVineNodes(&m, nodes, lastIndex);
    VineTipFromMatrix(&m, &nodes[lastIndex - 1], tip, angleA, angleB);
}
