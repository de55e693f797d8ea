// The twining vine of stage 3 (see twining_vine.h).
#include "src/stg03/twining_vine.h"

#include <algorithm>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stg03/looping_vine.h"
#include "src/stg03/vine_geometry.h"
#include "src/stg03/vine_ride.h"

namespace {

constexpr const char* kTwiningVineSource = "twining_vine";
constexpr float kTwiningVinePi = 3.14f;
constexpr float kTwiningVineNear = 4000.0f;
constexpr int32_t kTwiningVineWait = 30;
constexpr int kTwiningVineWord = 1;  // byte 0 the kept TimeStopMask, byte 2 the thrown flag
constexpr VxVector kTwiningVineHold = {-2.0f, -7.0f, 0.0f};
constexpr uint8_t kTwiningVineHoldMotion = 185;

int32_t TwiningVineUnits(float v) { return crt::FloatToInt(v * kDegreesToAngleF); }

// Degrees a rim of the given length turns per frame at the speed (0 when the
// rim is shorter than one unit: a length of 0 or next to it).
float TwiningVineDegreesPerFrame(float speed, float length) {
    // No placement's float makes the hub length exactly 0, only a few
    // hundred-thousandths next to it, whose turn would be beyond any angle.
    const float rim = length * 2.0f * kTwiningVinePi;
    if (!(std::fabs(rim) >= 1.0f)) return 0.0f;
    const float d = speed / rim * 360.0f;
    return std::isfinite(d) ? d : 0.0f;
}

float TwiningVineSwingRim(int32_t swing) { return 210.0f - std::fabs(float(swing) / 65535.0f * 94.2478f); }

bool TwiningVineMirrored(const ObjectWork* o) { return (o->ang.z & 0x8000) != 0; }
int32_t TwiningVineLimit(const ObjectWork* o) { return int32_t(uint16_t(o->ang.x)); }
int32_t TwiningVineTurn(const ObjectWork* o, int32_t unwound) {
    return (TwiningVineMirrored(o) ? -unwound : unwound) + o->ang.y;
}

void TwiningVineThrow(Task* task, const ObjectWork* o, TwiningVineWork* w) {
    const int32_t holder = o->nextAction;
    VxVector dir = {1.0f, 0.3f, 0.0f};
    vxNormalize(&dir);
    dir = VineTurnY(dir, TwiningVineTurn(o, w->unwound));
    RequestPlayerAction(holder, 15, 0);
    Vibrate(holder, 15, 0, 4);
    SetVineSpareByte(task, kTwiningVineWord, 2, 1);
    LaunchPlayerAlong(holder, &dir, o->scale.z + w->speed);
    w->grabTimer = 0;
}

// Steps 1 to 3: the swing-out, the unwinding and the shape.
void TwiningVineMove(Task* task, const ObjectWork* o, TwiningVineWork* w, bool held) {
    const int32_t limit = TwiningVineLimit(o);
    const float length = LoopingVineLength(o->scale.y);
    const int32_t before = w->unwound + w->swing;
    if (w->unwound >= limit) {
        const int32_t old = w->swing;
        w->swing -= TwiningVineUnits(TwiningVineDegreesPerFrame(w->speed, TwiningVineSwingRim(w->swing)) * -1.0f);
        if (held && vxCos(old) < 0.0f && vxCos(w->swing) >= 0.0f) PlaySoundEffect(0x0, 0, 0, 0);
        if (w->swing >= 0x4000) {
            w->speed = kTwiningVineThrowSpeed;
            w->swing = 0x4000;
            if (held) TwiningVineThrow(task, o, w);
        }
        if (w->swing < 0) {
            w->swing = 0;
            w->unwound += TwiningVineUnits(TwiningVineDegreesPerFrame(w->speed, length));
        }
    }
    if (w->unwound < limit) {
        w->unwound -= TwiningVineUnits(TwiningVineDegreesPerFrame(w->speed, length) * -1.0f);
        if (w->unwound > limit) w->unwound = limit;
        w->swing = 0;
        if (w->unwound < 0) {
            w->unwound = 0;
            w->swing = 0;
            w->speed = 0.0f;
        }
    }
    w->step = float(w->unwound + w->swing - before) / 16384.0f * 90.0f;
    w->lean = TwiningVineLean(w->unwound, limit, o->ang.z & 0x7FFF);
    const int32_t sway = TwiningVineUnits(TwiningVineDegreesPerFrame(w->speed, TwiningVineSwingRim(w->swing)) * -2.0f);
    const int32_t bend = TwiningVineUnits(TwiningVineDegreesPerFrame(w->step, length) * -25.0f);
    BendTwiningVine(w->swing, w->lean, w->nodes, w->nodeCount, sway, bend, o->scale.y + 1.0f, TwiningVineMirrored(o));
    SolveTwiningVineTip(task, w->hub, w->nodes, w->nodeCount - 1, o->scale.x, w->unwound, TwiningVineMirrored(o),
                        &w->tip, &w->tipAngleA, &w->tipAngleB);
}

void TwiningVineGrab(Task* task, ObjectWork* o, TwiningVineWork* w) {
    const int32_t p = FindPlayerAtPoint(&w->tip, 100.0f);
    if (p < 0) return;
    if (w->grabTimer < kTwiningVineWait) {
        w->grabTimer = 0;
        return;
    }
    float speed = 2.5f * VinePlayerSpeed(p);
    if (!(speed >= kTwiningVineMinSpeed)) speed = kTwiningVineMinSpeed;
    if (speed > kTwiningVineMaxSpeed) speed = kTwiningVineMaxSpeed;
    w->speed = speed;
    o->nextAction = uint8_t(p);
    PlaySoundEffect(0x0, 0, 0, 0);
    RequestPlayerAction(p, 9, kTwiningVineHoldMotion);
    SetVineSpareByte(task, kTwiningVineWord, 0, TimeStopMask);
    w->grabTimer = -1;
    Vibrate(p, 15, 2, 2);
}

}  // namespace

TwiningVineWork* TwiningVineWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<TwiningVineWork*>(task->userWork) : nullptr;
}

int32_t TwiningVinePieces(int32_t lean) {
    // At rest the cosine is 0 (the table may give it a hair below): the
    // quotient is infinite, so the count is bounded in floating point before
    // it becomes an integer, and a cosine at or below 0 counts as 0.
    const float c = vxCos(0x4000 - lean);
    if (!(c > 0.0f)) return kTwiningVineMostPieces;
    const float g = std::clamp(3.14159265f / 15.0f / c + 1.0f, 1.0f, float(kTwiningVineMostPieces));
    return std::isfinite(g) ? int32_t(g) : kTwiningVineMostPieces;
}

int32_t TwiningVineLean(int32_t unwound, int32_t limit, int32_t amplitude) {
    if (limit == 0) return 0;
    const int32_t a = crt::FloatToInt(float(unwound) / float(limit) * float(0x4000));
    return crt::FloatToInt(vxSin(a) * float(amplitude));
}

void KaramiLoad(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    VxObject* chain = RideVineStaticChain(kLoopingVineChain, 3);
    if (chain == nullptr) return;
    // A failed allocation leaves the task on its loader for the next frame.
    auto* w = static_cast<TwiningVineWork*>(CallocTagged(1, sizeof(TwiningVineWork), kTwiningVineSource, 0));
    if (w == nullptr) return;
    const int32_t count = CountVineNodes(chain);
    w->nodes = CopyVineChain(chain, count);
    if (w->nodes == nullptr) {
        FreeTagged(w, kTwiningVineSource, 0);
        return;
    }
    w->nodeCount = count;
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    task->exec = &TwiningVineExec;
    task->display = &TwiningVineDisplay;
    task->destructor = &TwiningVineDestructor;
    o->action = 1;
    o->spare = 0;
    w->grabTimer = kTwiningVineWait;
    w->hub = {o->pos.x, o->pos.y + LoopingVineLength(o->scale.y), o->pos.z};
    w->unwound = 0;
    MarkVineSlot(task);
}

void TwiningVineExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    TwiningVineWork* w = TwiningVineWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    if (VineSlotGone(task)) {
        task->exec = &FreeTask;
        return;
    }
    MarkVineSlot(task);
    if (IsPlayerNearPoint(&o->pos, kTwiningVineNear) == 0) return;
    const bool active = VineMotionRuns(task, kTwiningVineWord);
    if (active) TwiningVineMove(task, o, w, w->grabTimer < 0);
    if (w->grabTimer < 0) {
        const int32_t turnY = TwiningVineTurn(o, w->unwound);
        const VxVector at = VineHoldPoint(w->tip, w->tipAngleA, w->tipAngleB, turnY, kTwiningVineHold);
        PlaceVineRider(o->nextAction, at, w->tipAngleA + 0x8000, -turnY, -w->tipAngleB);
        if (VineRiderForcedOff(o->nextAction)) {
            RequestPlayerAction(o->nextAction, 15, 0);
            w->grabTimer = 0;
        }
    } else {
        TwiningVineGrab(task, o, w);
    }
    if (w->grabTimer >= 0 && TimeStopMask == 0) {
        if (w->grabTimer < kTwiningVineWait) ++w->grabTimer;
        if (w->grabTimer >= kTwiningVineWait && VineSpareByte(task, kTwiningVineWord, 2) != 0) task->exec = &FreeTask;
    }
}

void TwiningVineDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    TwiningVineWork* w = TwiningVineWorkOf(task);
    if (o == nullptr || w == nullptr || w->nodes == nullptr) return;
    if (IsPlayerNearPoint(&o->pos, kTwiningVineNear) == 0) return;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, w->hub.x, w->hub.y, w->hub.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    const int32_t unwound = TwiningVineMirrored(o) ? -w->unwound : w->unwound;
    if (unwound != 0) vxRotateY(m, unwound);
    vxTranslate(m, o->scale.x, 0.0f, 0.0f);
    vxRotateZ(m, -0x4000);
    DrawRideVineChain(w->nodes, w->nodeCount);
    vxPopMatrix();
}

void TwiningVineDestructor(Task* task) {
    TwiningVineWork* w = TwiningVineWorkOf(task);
    if (w == nullptr) return;
    FreeVineChain(w->nodes);
    w->nodes = nullptr;
    FreeTagged(w, kTwiningVineSource, 0);
    task->userWork = nullptr;
}

void BendTwiningVine(int32_t swing, int32_t lean, VxObject* nodes, int32_t count, int32_t sway, int32_t bend,
                     float lengthFactor, bool mirrored) {
    if (nodes == nullptr) return;
    const int32_t piece = 0x4000 / TwiningVinePieces(lean);
    // The wrap is counted on the swing's size; a mirrored vine wraps the
    // other way round (its pieces negated).
    const int32_t n = swing / piece;
    const int32_t r = swing % piece;
    const int32_t sign = mirrored ? -1 : 1;
    for (int32_t i = 0; i < count && i < kLoopingVineChain.count; ++i) {
        VxObject& node = nodes[i];
        node.flags &= ~kVxNodeNoRotate;
        if (i <= 3) {
            node.pos[0] = lengthFactor * kLoopingVineChain.rows[i].length;
            node.ang[1] = 0;
            node.ang[2] = lean / 3;
        } else if (i <= 3 + kLoopingVineWrapNodes) {
            const int32_t k = i - 4;
            node.ang[1] = sign * (k < n ? piece : (k == n ? r : 0));
            node.ang[2] = 0;
        } else {
            const bool end = i == count - 1;
            node.ang[1] = sign * (end ? sway / 2 : sway);
            node.ang[2] = end ? bend / 2 : bend;
        }
    }
}

void SolveTwiningVineTip(const Task* task, const VxVector& hub, const VxObject* nodes, int32_t lastIndex, float radius,
                         int32_t unwound, bool mirrored, VxVector* tip, int32_t* angleA, int32_t* angleB) {
    if (task == nullptr || task->objectWork == nullptr || nodes == nullptr || lastIndex < 1) return;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, hub.x, hub.y, hub.z);
    if (task->objectWork->ang.y != 0) vxRotateY(&m, task->objectWork->ang.y);
    const int32_t turn = mirrored ? -unwound : unwound;
    if (turn != 0) vxRotateY(&m, turn);
    vxTranslate(&m, radius, 0.0f, 0.0f);
    vxRotateZ(&m, -0x4000);
    ApplyVineNodes(&m, nodes, lastIndex);
    VineTipFromMatrix(&m, &nodes[lastIndex - 1], tip, angleA, angleB);
}
