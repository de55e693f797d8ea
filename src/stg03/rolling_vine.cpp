// The rolling vine of stages 3 and 4 (see rolling_vine.h).
#include "src/stg03/rolling_vine.h"

#include <cmath>

#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stg03/vine_geometry.h"
#include "src/stg03/vine_ride.h"

namespace {

constexpr const char* kRollingVineSource = "rolling_vine";
constexpr float kRollingVinePi = 3.14f;
constexpr float kRollingVineDegToRad = 3.14159265f / 180.0f;

// The task's second spare word: byte 0 the kept TimeStopMask, byte 1 stage
// 3's held frames, byte 2 stage 3's thrown flag; stage 4's held frames in
// the upper 16 bits.
constexpr int kRollingVineWord = 1;

struct RollingVineStage {
    int32_t grabTimerAtLoad;
    VxVector holdOffset;
    VxAngle3 riderAdjust;
    int32_t grabFrames;
    int32_t throwValue, throwFrames, throwStrength;
};
constexpr RollingVineStage kRollingVineStage3 = {30, {-2.0f, -7.0f, 0.0f}, {0, 0, 0}, 2, 15, 0, 4};
constexpr RollingVineStage kRollingVineStage4 = {0, {0.0f, 0.0f, 0.0f}, {-2, -7, 0}, 1, 30, 0, 5};

const RollingVineStage& RollingVineStageOf(const RollingVineWork* w) {
    return w->stage == 4 ? kRollingVineStage4 : kRollingVineStage3;
}

void RollingVineLoadFor(Task* task, int32_t stage) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    VxObject* chain = RideVineStaticChain(kRollingVineChain, stage);
    if (chain == nullptr) return;
    // A failed allocation leaves the task on its loader: it tries again next
    // frame.
    auto* w = static_cast<RollingVineWork*>(CallocTagged(1, sizeof(RollingVineWork), kRollingVineSource, 0));
    if (w == nullptr) return;
    const int32_t count = CountVineNodes(chain);
    w->nodes = CopyVineChain(chain, count);
    if (w->nodes == nullptr) {
        FreeTagged(w, kRollingVineSource, 0);
        return;
    }
    w->nodeCount = count;
    w->stage = stage;
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    task->exec = &RollingVineExec;
    task->display = &RollingVineDisplay;
    task->destructor = &RollingVineDestructor;
    o->action = 1;
    w->grabTimer = RollingVineStageOf(w).grabTimerAtLoad;
    w->easeStart = o->scale.z * 360.0f;
    w->rollEnd = (std::trunc(o->scale.z) + 1.0f) * 360.0f;
    w->rolled = 0.0f;
    w->amplitude = float(int16_t(o->ang.x)) / 32768.0f * 180.0f;
    const float r = (o->scale.y + 1.0f) * 100.0f;
    w->hub = {o->pos.x - vxSin(o->ang.x) * r - o->scale.x, o->pos.y + vxCos(o->ang.x) * r, o->pos.z};
    MarkVineSlot(task);
}

// The held-frames counting and the roll sound.
void RollingVineSound(Task* task, RollingVineWork* w, bool held) {
    uint32_t& word = TaskSpareWord32(task, kRollingVineWord);
    const uint32_t owner = SoundOwnerKey(task->objectWork);
    if (w->stage == 4) {
        uint32_t frames = word >> 16;
        if (!held) frames = 0;
        else if (frames < 600) ++frames;
        word = (word & 0xFFFFu) | (frames << 16);
        if (held && frames >= 30) PlaySoundEffectTimed(0x1, owner + (frames - 30) / 120, 1, 0, 10);
        return;
    }
    uint8_t frames = VineSpareByte(task, kRollingVineWord, 1);
    if (!held) frames = 0;
    else if (frames < 30) ++frames;
    SetVineSpareByte(task, kRollingVineWord, 1, frames);
    if (held && frames >= 30) PlaySoundEffectTimed(0x1, owner, 1, 120, 10);
}

// One frame of the wheel's roll and the vine's swing.
void RollingVineRoll(const ObjectWork* o, RollingVineWork* w) {
    const float rim = o->scale.x * 2.0f * kRollingVinePi;
    float d = rim != 0.0f ? w->rollSpeed / rim * 360.0f : 0.0f;
    if (!std::isfinite(d)) d = 0.0f;
    w->rolled += std::fabs(d);
    float swing = 0.0f;
    if (w->rolled >= w->rollEnd) {
        w->rolled = w->rollEnd;
        d = 0.0f;
        w->rollSpeed *= 0.95f;
        w->swingStep *= 0.95f;
    } else {
        float p = 0.0f;
        if (w->rolled <= w->easeStart) {
            if (w->easeStart > 0.0f) p = w->rolled / w->easeStart * 100.0f;
        } else {
            p = 100.0f + (w->rolled - w->easeStart) / (w->rollEnd - w->easeStart) * 80.0f;
        }
        swing = std::sin(p * kRollingVineDegToRad) * w->amplitude;
        w->swingStep = swing - w->lastSwing;
    }
    w->lastSwing = swing;
    w->swingAngle = VineDegrees(swing);
    w->rollAngle = int32_t(uint32_t(w->rollAngle) + uint32_t(VineDegrees(d)));
}

void RollingVineShape(Task* task, const ObjectWork* o, RollingVineWork* w) {
    const float factor = o->scale.y + 1.0f;
    const float length = factor * 100.0f * 2.0f * kRollingVinePi;
    const float rim = o->scale.x * 2.0f * kRollingVinePi;
    const int32_t step = length != 0.0f ? VineDegrees(w->swingStep / length * 360.0f * -25.0f) : 0;
    const int32_t turn = rim != 0.0f ? VineDegrees(w->rollSpeed / rim * 360.0f * -2.0f) : 0;
    BendRollingVine(w->nodes, w->nodeCount, step, turn, w->swingAngle, factor);
    SolveRollingVineTip(task, w->hub, w->nodes, w->nodeCount - 1, o->scale.x, w->rollAngle, &w->tip, &w->tipAngleA,
                        &w->tipAngleB);
}

void RollingVineGrab(Task* task, ObjectWork* o, RollingVineWork* w) {
    const int32_t p = FindPlayerAtPoint(&w->tip, kRollingVineGrabRadiusSquared);
    if (p < 0) {
        if (w->stage == 4 && w->grabTimer >= kRollingVineWait) {
            w->rolled = 0.0f;
            w->rollAngle = 0;
            w->swingAngle = 0;
            w->lastSwing = 0.0f;
            w->swingStep = 0.0f;
            w->rollSpeed = 0.0f;
        }
        return;
    }
    if (w->grabTimer < kRollingVineWait) {
        if (w->stage != 4) w->grabTimer = 0;
        return;
    }
    o->character = uint8_t(p);
    float speed = VinePlayerSpeed(p);
    if (!(speed >= kRollingVineMinSpeed)) speed = kRollingVineMinSpeed;
    if (speed > kRollingVineMaxSpeed) speed = kRollingVineMaxSpeed;
    w->rollSpeed = speed;
    RequestPlayerAction(p, 9, kRollingVineHoldMotion);
    Vibrate(p, 15, RollingVineStageOf(w).grabFrames, 2);
    w->grabTimer = -1;
    SetVineSpareByte(task, kRollingVineWord, 0, TimeStopMask);
    if (w->stage != 4) w->rolled = 0.0f;
}

void RollingVineHeld(Task* task, const ObjectWork* o, RollingVineWork* w) {
    const RollingVineStage& s = RollingVineStageOf(w);
    const int32_t holder = o->character;
    const int32_t turnY = w->rollAngle + o->ang.y;
    const VxVector at = VineHoldPoint(w->tip, w->tipAngleA, w->tipAngleB, turnY, s.holdOffset);
    PlaceVineRider(holder, at, w->tipAngleA + 0x8000 + s.riderAdjust.x, -w->rollAngle - o->ang.y + s.riderAdjust.y,
                   -w->tipAngleB + s.riderAdjust.z);
    const bool release =
        (w->easeStart > 0.01f && w->rolled > w->easeStart) || (w->easeStart < 0.01f && std::fabs(w->rollSpeed) < 0.1f);
    if (release) {
        if (std::fabs(w->rollSpeed) > 0.5f) {
            VxVector dir = {-w->swingStep, 1.0f, -w->rollSpeed};
            vxNormalize(&dir);
            dir = VineTurnY(dir, turnY);
            RequestPlayerAction(holder, 15, 0);
            Vibrate(holder, s.throwValue, s.throwFrames, s.throwStrength);
            LaunchPlayerAlong(holder, &dir, std::fabs(w->rollSpeed) + float(int16_t(o->ang.z) + 1) * 0.1f);
            if (w->stage != 4) SetVineSpareByte(task, kRollingVineWord, 2, 1);
        }
        w->grabTimer = 0;
    } else if (VineRiderForcedOff(holder)) {
        RequestPlayerAction(holder, 15, 0);
        w->grabTimer = 0;
    }
}

}  // namespace

RollingVineWork* RollingVineWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<RollingVineWork*>(task->userWork) : nullptr;
}

void RolTutaLoad(Task* task) { RollingVineLoadFor(task, 3); }
void RolTutaLoadStg04(Task* task) { RollingVineLoadFor(task, 4); }

void RollingVineExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    RollingVineWork* w = RollingVineWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    if (VineSlotGone(task)) {
        task->exec = &FreeTask;
        return;
    }
    if (IsPlayerNearPoint(&o->pos, kRollingVineNear) == 0) return;
    const bool runs = VineMotionRuns(task, kRollingVineWord);
    if (runs) {
        RollingVineSound(task, w, w->grabTimer < 0);
        RollingVineRoll(o, w);
        RollingVineShape(task, o, w);
    }
    if (w->grabTimer >= 0) RollingVineGrab(task, o, w);
    if (w->grabTimer < 0 && runs) RollingVineHeld(task, o, w);
    if (w->grabTimer >= 0 && TimeStopMask == 0) {
        if (w->grabTimer < kRollingVineWait) ++w->grabTimer;
        if (w->stage != 4 && VineSpareByte(task, kRollingVineWord, 2) != 0) task->exec = &FreeTask;
    }
}

void RollingVineDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    RollingVineWork* w = RollingVineWorkOf(task);
    if (o == nullptr || w == nullptr || w->nodes == nullptr) return;
    if (IsPlayerNearPoint(&o->pos, kRollingVineNear) == 0) return;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, w->hub.x, w->hub.y, w->hub.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (w->rollAngle != 0) vxRotateY(m, w->rollAngle);
    vxTranslate(m, o->scale.x, 0.0f, 0.0f);
    vxRotateZ(m, -0x4000);
    DrawRideVineChain(w->nodes, w->nodeCount);
    vxPopMatrix();
}

void RollingVineDestructor(Task* task) {
    RollingVineWork* w = RollingVineWorkOf(task);
    if (w == nullptr) return;
    FreeVineChain(w->nodes);
    w->nodes = nullptr;
    FreeTagged(w, kRollingVineSource, 0);
    task->userWork = nullptr;
}

void BendRollingVine(VxObject* nodes, int32_t count, int32_t step, int32_t turn, int32_t swing, float lengthFactor) {
    if (nodes == nullptr) return;
    for (int32_t i = 0; i < count && i < kRollingVineChain.count; ++i) {
        VxObject& n = nodes[i];
        n.flags &= ~kVxNodeNoRotate;
        n.pos[0] = lengthFactor * kRollingVineChain.rows[i].length;
        if (i == 0) {
            n.ang[1] = 0;
            n.ang[2] = swing;
        } else {
            n.ang[1] = turn;
            n.ang[2] = i == count - 1 ? step / 2 : step;
        }
    }
}

void SolveRollingVineTip(const Task* task, const VxVector& hub, const VxObject* nodes, int32_t lastIndex, float radius,
                         int32_t rollAngle, VxVector* tip, int32_t* angleA, int32_t* angleB) {
    if (task == nullptr || task->objectWork == nullptr || nodes == nullptr || lastIndex < 1) return;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, hub.x, hub.y, hub.z);
    if (task->objectWork->ang.y != 0) vxRotateY(&m, task->objectWork->ang.y);
    if (rollAngle != 0) vxRotateY(&m, rollAngle);
    vxTranslate(&m, radius, 0.0f, 0.0f);
    vxRotateZ(&m, -0x4000);
    ApplyVineNodes(&m, nodes, lastIndex);
    VineTipFromMatrix(&m, &nodes[lastIndex - 1], tip, angleA, angleB);
}
