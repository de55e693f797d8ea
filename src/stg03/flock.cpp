// "KAZANI", the wandering flock: see flock.h.
#include "src/stg03/flock.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/object/set.h"
#include "src/stg03/dragonfly.h"

namespace {

constexpr const char* kFlockSource = "flock.cpp";
constexpr float kFlockRangeSquared = 168100.0f;
constexpr float kFlockDegrees = kDegreesToAngleF;

int32_t FlockClamp(int32_t v, int32_t limit) { return v > limit ? limit : (v < -limit ? -limit : v); }
// The 16-bit wrapped difference b - a.
int32_t FlockWrapDelta(int32_t a, int32_t b) { return int16_t(uint16_t(uint32_t(b) - uint32_t(a))); }
int32_t FlockHeadingOf(float x, float z) { return crt::FloatToInt(std::atan2(x, z) * kRadiansToAngleF); }
float FlockRange(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kFlockRangeSquared;
}
// One smoothing step from `from` toward `to`: the wrapped difference clamped,
// 0.3 of it (truncated) added, kept a 16-bit angle.
int32_t FlockSmooth(int32_t from, int32_t to, int32_t limit) {
    const int32_t d = FlockClamp(FlockWrapDelta(from, to), limit);
    return int16_t(uint16_t(uint32_t(from) + uint32_t(crt::FloatToInt(0.3f * float(d)))));
}

// The member's transform below the placement's: its offset, the bob about
// the body pivot, the heading, pitch and roll.
void FlockMemberTransform(VxMatrix* m, const FlockMember& f, int32_t index, const VxVector& pivot) {
    const int32_t w = 55 * index + int32_t(StageFrameCounter);
    vxTranslate(m, f.offset.x, f.offset.y, f.offset.z);
    vxTranslate(m, pivot.x, pivot.y + 12.0f * vxSin(w * 256 + 0x4000), pivot.z);
    if (f.heading != 0) vxRotateY(m, f.heading);
    const int32_t tilt = crt::FloatToInt(12.0f * vxSin(w * 256) * kFlockDegrees) - f.pitch - 512;
    if (tilt != 0) vxRotateX(m, tilt);
    const int32_t bank = f.roll + crt::FloatToInt(15.0f * vxSin(w * 224) * kFlockDegrees);
    if (bank != 0) vxRotateZ(m, bank);
    vxTranslate(m, -pivot.x, -pivot.y, -pivot.z);
}

// Whether the member's offset lies at most the draw depth deep in view
// space under the current matrix.
bool FlockMemberShown(const FlockMember& f) {
    VxVector v;
    vxMatrixTransform(vxCurrentMatrix(), &v, &f.offset, 0);
    return v.z <= kFlockDrawDepth;
}

void FlockDraw(Task* task, bool wings) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const FlockWork* w = FlockWorkOf(task);
    if (o == nullptr || w == nullptr || w->members == nullptr) return;
    const CreatureLook look = CreatureLookNow();
    if (look.texlist != nullptr) vxSetTexlist(look.texlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* base = vxCurrentMatrix();
    vxTranslate(base, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(base, o->ang.y);
    for (int32_t i = 0; i < w->count; ++i) {
        const FlockMember& f = w->members[i];
        if (!FlockMemberShown(f)) continue;
        if (vxPushMatrix() == 0) break;
        FlockMemberTransform(vxCurrentMatrix(), f, i, look.pivot);
        const int32_t t = 55 * i + int32_t(StageFrameCounter);
        if (wings) DrawCreatureWings(look, crt::FloatToInt(20.0f * vxSin(t * 0x2E00) * kFlockDegrees));
        else DrawCreatureBody(look);
        vxPopMatrix();
    }
    vxPopMatrix();
}

}  // namespace

FlockWork* FlockWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<FlockWork*>(task->velocityWork) : nullptr;
}

void PickFlockTarget(const Task* task, FlockMember* member) {
    if (task == nullptr || task->objectWork == nullptr || member == nullptr) return;
    const VxVector& s = task->objectWork->scale;
    const float z = (crt::Rand01() - 0.5f) * 1.9f;
    const float y = (crt::Rand01() - 0.5f) * 2.0f;
    const int32_t quarter = crt::FloatToInt(crt::Rand01() * 16.0f);
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, int32_t(uint32_t(quarter) * 0x4000u));
    const VxVector local = {0.0f, y, z};
    VxVector turned;
    vxMatrixTransform(&m, &turned, &local, 1);
    member->target = {turned.x * s.x, turned.y * s.y, turned.z * s.z};
    member->wingSpeed += 0.5f + 0.01f * crt::Rand01();
    member->retarget = 120 + crt::FloatToInt(crt::Rand01() * 1000.0f);
}

void SteerFlockMember(FlockMember* f) {
    if (f == nullptr) return;
    VxVector d = VecSub(f->target, f->offset);
    const VxVector& v = f->velocity;
    if (v.x * v.x + v.z * v.z > 0.0001f) {
        const int32_t h = FlockHeadingOf(v.x, v.z);
        int32_t g = FlockWrapDelta(h, FlockHeadingOf(d.x, d.z));
        if (g > kFlockMaxTurn || g < -kFlockMaxTurn) {
            g = FlockClamp(g, kFlockMaxTurn);
            const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
            const float a = float(h + g) / kRadiansToAngleF;
            d.x = horizontal * std::sin(a);
            d.z = horizontal * std::cos(a);
        }
        f->roll = -g / 2;
    } else {
        f->roll = crt::FloatToInt(float(f->roll) * 0.97f);
    }
    const float len = VecLength(d);
    if (len <= 0.0001f) return;
    d = VecScale(d, f->wingSpeed / len);
    if (d.y > 0.0f) d.y *= 0.5f;
    else d.y *= 0.7f;
    f->velocity = VecAdd(f->velocity, d);
}

void StepFlockMember(const Task* task, FlockMember* f) {
    if (f == nullptr) return;
    const int32_t pitch0 = f->pitch, heading0 = f->heading, roll0 = f->roll;
    // 1. The wing's phase.
    float step = 5.0f * f->wingSpeed;
    if (step < 0.01f && f->wingPhase > 1.0f) step = 0.01f;
    f->wingPhase += step;
    while (f->wingPhase > 9.0f) f->wingPhase -= 9.0f;
    // 2. Flaps, or the velocity's decay.
    const VxVector moved = VecAdd(f->offset, f->velocity);
    const float closing = VecDistance(f->offset, f->target) - VecDistance(moved, f->target);
    if (f->flap > 0) {
        --f->flap;
        f->wingSpeed += 0.005f;
    }
    if (closing < 0.1f && crt::Rand01() < 0.1f && f->flap == 0) {
        f->flap = 6 + crt::FloatToInt(12.0f * crt::Rand01());
    } else {
        f->velocity.x *= 0.98f;
        f->velocity.y *= 0.98f * 0.99f;
        f->velocity.z *= 0.98f;
    }
    // 3. Steering and the move, the speed held to 3.
    SteerFlockMember(f);
    const int32_t rollWanted = f->roll;
    f->wingSpeed *= 0.95f;
    f->offset = VecAdd(f->offset, f->velocity);
    const float speed = VecLength(f->velocity);
    if (speed > kFlockMaxSpeed) f->velocity = VecScale(f->velocity, kFlockMaxSpeed / speed);
    // 4. A new target on arrival or when the countdown had run out.
    if (VecDistance(f->offset, f->target) < kFlockArriveDistance) {
        PickFlockTarget(task, f);
        f->flap = crt::FloatToInt(crt::Rand01() * 10.0f);
    } else {
        const int32_t before = f->retarget;
        f->retarget = before - 1;
        if (before <= 0) {
            PickFlockTarget(task, f);
            f->flap = crt::FloatToInt(crt::Rand01() * 10.0f);
        }
    }
    // 5. The wanted attitude from the velocity.
    int32_t pitchWanted = pitch0, headingWanted = heading0;
    const VxVector& v = f->velocity;
    if (VecLength(v) > 0.001f) {
        const float h = std::sqrt(v.x * v.x + v.z * v.z);
        pitchWanted = FlockClamp(crt::FloatToInt(std::atan2(v.y, h) * kRadiansToAngleF), kFlockPitchLimit);
        headingWanted = FlockHeadingOf(v.x, v.z);
    }
    // 6. Smoothing from the values this update started with.
    f->pitch = FlockSmooth(pitch0, pitchWanted, kFlockPitchRollStep);
    f->heading = FlockSmooth(heading0, headingWanted, kFlockHeadingStep);
    f->roll = FlockSmooth(roll0, rollWanted, kFlockPitchRollStep);
}

void LoadWanderingFlock(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, FlockRange(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    const int32_t count = (o->ang.x & 0xFF) + 1;
    auto* w = static_cast<FlockWork*>(CallocTagged(1, sizeof(FlockWork), kFlockSource, __LINE__));
    if (w == nullptr) return;
    w->members = static_cast<FlockMember*>(CallocTagged(uint32_t(count), sizeof(FlockMember), kFlockSource, __LINE__));
    if (w->members == nullptr) {
        // Tried again next frame: the loader stays the exec.
        FreeTagged(w, kFlockSource, __LINE__);
        return;
    }
    w->count = count;
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    const VxVector& s = o->scale;
    for (int32_t i = 0; i < count; ++i) {
        FlockMember& f = w->members[i];
        PickFlockTarget(task, &f);
        f.offset.x = (crt::Rand01() - 0.5f) * 2.5f * s.x;
        f.offset.y = (crt::Rand01() - 0.5f) * 2.5f * s.y;
        f.offset.z = (crt::Rand01() - 0.5f) * 2.5f * s.z;
        f.velocity.x = (crt::Rand01() - 0.5f) * 0.2f;
        f.velocity.y = (crt::Rand01() - 0.5f) * 0.2f;
        f.velocity.z = (crt::Rand01() - 0.5f) * 0.2f;
        f.flap += 20 + crt::FloatToInt(50.0f * crt::Rand01());
        f.wingSpeed += 0.1f * crt::Rand01();
    }
    task->display = &FlockDisplay;
    task->display3 = &FlockDisplay3;
    task->exec = &FlockExec;
    task->destructor = &FlockDestructor;
    o->spare = 0;
}

void FlockExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, FlockRange(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    int32_t stored = o->ang.x & 0xFF;
    if (stored > kFlockStoredAngleCap) stored = kFlockStoredAngleCap;
    o->ang.x = stored;
    FlockWork* w = FlockWorkOf(task);
    if (w == nullptr || w->members == nullptr || TimeStopMask != 0) return;
    for (int32_t i = 0; i < w->count; ++i) StepFlockMember(task, &w->members[i]);
}

void FlockDisplay(Task* task) { FlockDraw(task, false); }
void FlockDisplay3(Task* task) { FlockDraw(task, true); }

void FlockDestructor(Task* task) {
    FlockWork* w = FlockWorkOf(task);
    if (w == nullptr) return;
    if (w->members != nullptr) FreeTagged(w->members, kFlockSource, __LINE__);
    w->members = nullptr;
    w->count = 0;
    FreeTaskWorkSlot(task, &task->velocityWork);
}
