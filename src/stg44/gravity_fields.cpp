// Stage 44's gravity fields: see gravity_fields.h.
#include "src/stg44/gravity_fields.h"

#include <cmath>

#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/gravity_cylinder.h"

namespace stg44 {
namespace {

// The shortest offset a field gives a direction to: below it the point lies at
// the centre or on the axis, and the field adds nothing.
constexpr float kGravityFieldDeadLength = 1.0e-4f;

// Turns about Z and Y by an angle (65,536 a turn).
VxVector TurnZ(const VxVector& v, int32_t angle) {
    const float c = vxCos(angle), s = vxSin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
VxVector TurnY(const VxVector& v, int32_t angle) {
    const float c = vxCos(angle), s = vxSin(angle);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

// Into the capsule's frame and back out of it.
VxVector IntoField(const VxVector& v, const ObjectWork& o) { return TurnY(TurnZ(v, -o.ang.z), -o.ang.y); }
VxVector OutOfField(const VxVector& v, const ObjectWork& o) { return TurnZ(TurnY(v, o.ang.y), o.ang.z); }

float Length(const VxVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Adds d / |d| to the sum and claims the point; nothing for a zero offset.
void AddPull(const VxVector& d, float length, ForceFieldResult* sum) {
    if (!(length > kGravityFieldDeadLength)) return;
    sum->flags |= 1u;
    sum->vector.x += d.x / length;
    sum->vector.y += d.y / length;
    sum->vector.z += d.z / length;
}

// The fields' shared owner for the rare hum.
const uint8_t gRareHumOwner = 0;

}  // namespace

GravityFieldKind GravityFieldKindOf(int32_t angleX) {
    return static_cast<GravityFieldKind>((uint32_t(angleX) & 0xFu) % 3u);
}

uint32_t GravityHumSharedOwner() { return SoundOwnerKey(&gRareHumOwner); }

void GravityFieldCallback(Task* field, const VxVector* point, ForceFieldResult* sum) {
    if (field == nullptr || field->objectWork == nullptr || point == nullptr || sum == nullptr) return;
    const ObjectWork& o = *field->objectWork;
    const float r = o.scale.x + kGravityFieldReachPad;
    VxVector d = {o.pos.x - point->x, o.pos.y - point->y, o.pos.z - point->z};
    switch (GravityFieldKindOf(o.ang.x)) {
        case GravityFieldKind::DownZone:
            if (Length(d) < r) {
                sum->flags |= 1u;
                sum->vector = {0.0f, -1.0f, 0.0f};
            }
            return;
        case GravityFieldKind::Sphere: {
            if ((sum->flags & 1u) != 0) return;
            const float length = Length(d);
            if (length < r) AddPull(d, length, sum);
            return;
        }
        case GravityFieldKind::Capsule: {
            if ((sum->flags & 1u) != 0) return;
            VxVector local = IntoField(d, o);
            const float half = o.scale.y;
            if (std::fabs(local.y) <= half) local.y = 0.0f;
            else local.y += local.y > 0.0f ? -half : half;
            const float length = Length(local);
            if (length < r) AddPull(OutOfField(local, o), length, sum);
            return;
        }
    }
}

void ObjectGravitySwitch(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    // A field placed out of range is not linked: it would pull for a step.
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = &GravitySwitchExec;
    task->display = &EmptyFunction;
    task->destructor = &GravitySwitchDestructor;
    RegisterForceField(task, &GravityFieldCallback);
}

void GravitySwitchDestructor(Task* task) { UnregisterForceField(task); }

void GravitySwitchExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    const ObjectWork& o = *task->objectWork;
    if (GravityFieldKindOf(o.ang.x) != GravityFieldKind::Capsule) return;
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return;
    const VxVector offset = {p->pos.x - o.pos.x, p->pos.y - o.pos.y, p->pos.z - o.pos.z};
    VxVector local = IntoField(offset, o);
    const float ends = o.scale.x + o.scale.y;
    bool outside = false;
    if (local.y > ends) local.y = ends, outside = true;
    else if (local.y < -ends) local.y = -ends, outside = true;
    const float across = local.x * local.x + local.z * local.z;
    if (outside || across > o.scale.x * o.scale.x) return;
    // A point on the tube's wall: the player's offset across the axis pushed
    // out to the radius, at a random height along the tube.
    const float reach = std::sqrt(across);
    VxVector wall = {0.0f, 0.0f, 0.0f};
    if (reach > kGravityFieldDeadLength) {
        wall.x = local.x / reach * o.scale.x;
        wall.z = local.z / reach * o.scale.x;
    }
    const float span = o.scale.x * 0.5f + o.scale.y;
    wall.y = (float(crt::rand()) / 16384.0f - 1.0f) * span;
    const VxVector out = OutOfField(wall, o);
    const VxVector at = {o.pos.x + out.x, o.pos.y + out.y, o.pos.z + out.z};
    PlaySoundEffectTimedAt(SoundOwnerKey(task), &at, kGravityHumEffect, 1, 0, kGravityHumFrames);
    if (float(crt::rand()) / 32768.0f < kGravityHumRareChance)
        PlaySoundEffectTimedAt(GravityHumSharedOwner(), &at, kGravityHumRareEffect, 1, 0, kGravityHumRareFrames);
}

VxVector GravityDirectionAt(const VxVector& point) {
    ForceFieldResult sum;
    SumForceFields(&sum, &point);
    if ((sum.flags & 1u) == 0) return {0.0f, -1.0f, 0.0f};
    // A claimed point whose pulls cancel out keeps plain gravity.
    if (!(Length(sum.vector) > kGravityFieldDeadLength)) return {0.0f, -1.0f, 0.0f};
    return sum.vector;
}

void UpdatePlayerGravity() {
    for (int32_t i = 0; i < 2; ++i) {
        const ObjectWork* p = PlayerObjectWorks[i];
        if (p == nullptr) continue;
        const VxVector g = GravityDirectionAt(p->pos);
        const VxVector last = PlayerGravityVector(i);
        if (g.x * last.x + g.y * last.y + g.z * last.z < kGravityTurnDot)
            Vibrate(i, kGravityTurnVibrateValue, kGravityTurnVibrateFrames, kGravityTurnVibrateStrength);
        SetPlayerGravityFromVector(i, g);
    }
}

}  // namespace stg44
