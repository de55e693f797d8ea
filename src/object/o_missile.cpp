// The missile launcher: see o_missile.h.
#include "src/object/o_missile.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "port/vx_chunk.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/enemy_work.h"
#include "src/object/o_container.h"
#include "src/object/o_switch.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

namespace {

constexpr const char* kMissileSource = "..\\..\\src\\OBJECT\\o_rocketmissile";
constexpr int32_t kMissileClass = 4;
constexpr int32_t kMissileTurnStep = 320;
constexpr float kStep = 0.05f;  // the ramp's and the rise's step per frame
constexpr float kMissileUnfoldStep = 0.3f;
constexpr float kMissileUnfolded = 7.0f;
constexpr float kChargeStep = 0.07f;
constexpr uint32_t kAttackFrame = 17;  // the child attacks from this frame of flight
constexpr float kRollAmplitude = 10.0f * 65536.0f / 360.0f;

// The missile: a capsule shape, kind 0, class mask 0x77, strength 0xF6 (its
// attack bits cleared until the 17th frame of flight), flags 0x600.
const CollisionShape kMissileShape = {0,    kShapeCapsule, 0x77, 0xF6 & ~3, 0x600, {4.7f, 0.4f, 0.0f},
                                      2.4f, 6.0f,          5.0f, 0,         0,     0x4000};

// Plain shapes that stand in for the models: half sizes and colours.
constexpr float kBaseHalf = 8.0f, kBaseHalfHeight = 5.0f;
constexpr uint32_t kBaseColour = 0xFF607080u;
constexpr float kButtonHalf = 3.0f, kButtonHalfHeight = 0.5f;
constexpr uint32_t kButtonColour = 0xFFE02020u;
constexpr float kBodyHalfLength = 5.0f, kBodyHalfWidth = 1.2f;
constexpr uint32_t kMissileBodyColour = 0xFFE0E0E0u;
constexpr float kFlameHalf = 1.0f;

bool Reversed(const ObjectWork* o) { return (o->ang.x & 0x10) != 0; }
int32_t MissileMode(const ObjectWork* o) { return o->ang.x & 3; }
int32_t MissileChannel(const ObjectWork* o) { return o->ang.z & 0x1F; }
uint16_t& MissileCounter(ObjectWork* o) { return o->spare; }

float MissileSolidRadius(const MissileWork* w) {
    const LandCollisionModel* model = w->solid.model != nullptr ? LandModelOf(&w->solid) : nullptr;
    return model != nullptr ? model->radius : 0.0f;
}

// The missile back in its base.
void ResetMissile(const ObjectWork* o, MissileWork* w) {
    w->position = o->pos;
    w->yaw = o->ang.y & 0xFFFF;
    w->pitch = 0;
    w->roll = 0;
    w->ramp = 0.0f;
    w->frame = 0.0f;
}

// A receiver slot in use on the launcher's channel. Never-used slots are
// zeroed (channel 0) but hold no variable, so they do not count.
bool HasReceiver(int32_t channel) {
    for (const SignalReceiver& slot : SignalReceiverTable)
        if (slot.variable != nullptr && (slot.channel & 0xFFFF) == channel) return true;
    return false;
}

// The missile's frame: translated to it, turned by yaw about y and pitch about z.
void MissileMatrix(const MissileWork* w, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxTranslate(m, w->position.x, w->position.y, w->position.z);
    vxRotateY(m, w->yaw);
    vxRotateZ(m, w->pitch);
}

// The tail point and the exhaust's direction.
void Exhaust(const MissileWork* w, VxVector* tail, VxVector* direction) {
    VxMatrix m;
    MissileMatrix(w, &m);
    const VxVector back{-0.2f, 0.0f, 0.0f};
    const VxVector out{-2.7f, 0.0f, 0.0f};
    vxTransformPoint(&m, tail, &back);
    vxTransformVector(&out, direction, &m);
}

void ThrustSound(Task* task, const VxVector* at) {
    PlaySoundEffectTimedAt(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(task->objectWork)), at,
                           kMissileThrustSound, 1, 0, 30);
}

// The pad: pressed while player 0, else player 1, stands within 6.5 of it.
void TestPad(Task* task, MissileWork* w) {
    ObjectWork* o = task->objectWork;
    const VxVector pad = MissilePadPoint(o->pos, o->ang.y, Reversed(o));
    bool pressed = false;
    for (int32_t p = 0; p < 2 && !pressed; ++p) {
        const ObjectWork* pw = PlayerObjectWorks[p];
        w->padPlayer = p;
        if (pw == nullptr) continue;
        const float dx = pw->pos.x - pad.x, dy = pw->pos.y - pad.y, dz = pw->pos.z - pad.z;
        pressed = dx * dx + dy * dy + dz * dz < kMissilePadRadius * kMissilePadRadius && (pw->flags & 3) != 0;
    }
    if (pressed) {
        if (o->nextAction == 0 && w->padFree == 1.0f) o->nextAction = 1;
        w->padFree = 0.0f;
    } else {
        w->padFree = 1.0f;
    }
}

void Waiting(Task* task, MissileWork* w) {
    ObjectWork* o = task->objectWork;
    ResetMissile(o, w);
    o->action = kMissileArmed;
    const int32_t channel = MissileChannel(o);
    if (MissileMode(o) == 2 && (SwitchChannelStates[channel] & kSwitchChannelOn) == 0) o->action = kMissileWaiting;
    if (MissileMode(o) == 3 && (IsPlayerNearPoint(&o->pos, 100.0f) == 0 || EnemyGroupCounts[channel] != 0))
        o->action = kMissileWaiting;
    if (!HasReceiver(channel)) o->action = kMissileWaiting;
    if (o->action == kMissileArmed) {
        PlaySoundEffectAt(&o->pos, kMissileArmSound, 0, 0, 0);
        MissileCounter(o) = 0;
    }
}

// Armed: 20 frames of delay, the rise of 9 at 0.05 a frame, the unfolding,
// then the wait for a player on the pad. The counter numbers the frames since
// arming, so that the ramp and the rise land on their ends exactly.
void Armed(ObjectWork* o, MissileWork* w) {
    if (w->ramp < 1.0f) {
        const uint16_t n = ++MissileCounter(o);
        w->ramp = n >= 20 ? 1.0f : static_cast<float>(n) * kStep;
        return;
    }
    const float sign = Reversed(o) ? -1.0f : 1.0f;
    const float risen = (w->position.y - o->pos.y) * sign;
    if (risen < kMissileRise) {
        const uint16_t n = ++MissileCounter(o);
        const float rise = static_cast<float>(n - 20) * kStep;
        w->position.y = o->pos.y + sign * (rise >= kMissileRise - 0.001f ? kMissileRise : rise);
        return;
    }
    if (w->frame < kMissileUnfolded) {
        w->frame += kMissileUnfoldStep;
        if (w->frame > kMissileUnfolded) w->frame = kMissileUnfolded;
        return;
    }
    if (w->padFree == 0.0f) {
        w->charge = 0.0f;
        MissileCounter(o) = 0;
        o->action = kMissileAiming;
    }
}

void MissileAiming(Task* task, MissileWork* w) {
    ObjectWork* o = task->objectWork;
    const bool reversed = Reversed(o);
    const float dx = o->scale.x - w->position.x, dy = o->scale.y - w->position.y, dz = o->scale.z - w->position.z;
    int32_t yaw = crt::FloatToInt(-std::atan2(dz, dx) * kRadiansToAngleF);
    int32_t pitch = crt::FloatToInt(std::atan2(dy, std::sqrt(dx * dx + dz * dz)) * kRadiansToAngleF);
    if (reversed) {
        yaw = 0x8000 - yaw;
        pitch = -pitch;
    }
    const bool yawDone = TurnAngleToward(&w->yaw, yaw, kMissileTurnStep);
    bool pitchDone = false;
    if (yawDone) pitchDone = TurnAngleToward(&w->pitch, pitch, kMissileTurnStep);
    uint16_t& counter = MissileCounter(o);
    w->roll = static_cast<int32_t>(kRollAmplitude * std::sin(static_cast<float>(counter * 1024) * kAngleToRadiansF));
    ++counter;
    w->position.y = o->pos.y + (reversed ? -kMissileRise : kMissileRise) +
                    0.3f * std::sin(static_cast<float>(counter * 1536) * kAngleToRadiansF);
    VxVector tail, direction;
    Exhaust(w, &tail, &direction);
    ThrustSound(task, &tail);
    VxVector v{direction.x + (crt::Rand01() - 0.5f) * 0.8f, direction.y + (crt::Rand01() - 0.5f) * 0.8f,
               direction.z + (crt::Rand01() - 0.5f) * 0.8f};
    SpawnRocketThrustTrail(&tail, &v, 3.5f + 2.0f * crt::Rand01(), o->pos.y);
    if (!yawDone || !pitchDone) return;
    if (w->ramp > 0.0f) {
        w->ramp -= kStep;
        if (w->ramp < 0.001f) w->ramp = 0.0f;
        return;
    }
    w->charge += kChargeStep;
    if (w->charge >= 1.0f) {
        w->charge = 1.0f;
        counter = 0;
        o->action = kMissileFlying;
        Vibrate(w->padPlayer, 50, 0, 5);
    }
}

void Flying(Task* task, MissileWork* w) {
    ObjectWork* o = task->objectWork;
    VxVector d{o->scale.x - w->position.x, o->scale.y - w->position.y, o->scale.z - w->position.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    Task* child = MissileChildOf(task);
    // A target the set file gives out of range (not finite) is never reached:
    // the missile blows up where it is, signalling nothing.
    const bool hit =
        (child != nullptr && TaskSpareWord32(child, 0) > 15 && CollisionWasHit(child) != 0) || !std::isfinite(length);
    if (length < kMissileSpeed || hit) {
        if (!hit) {
            w->position = o->scale;
            const int32_t channel = MissileChannel(o);
            for (SignalReceiver& slot : SignalReceiverTable)
                if (slot.variable != nullptr && (slot.channel & 0xFFFF) == channel) *slot.variable = &w->position;
        }
        o->action = kMissileExploded;
        const VxVector v = std::isfinite(length) ? VxVector{d.x * 0.2f, d.y * 0.2f, d.z * 0.2f} : VxVector{};
        SpawnExplosionParticle(&w->position, &v, 15.0f);
        return;
    }
    const float k = kMissileSpeed / length;
    w->position.x += d.x * k;
    w->position.y += d.y * k;
    w->position.z += d.z * k;
    VxVector tail, direction;
    Exhaust(w, &tail, &direction);
    ThrustSound(task, &tail);
    VxVector v{direction.x + (crt::Rand01() - 0.5f) * 0.3f, direction.y + (crt::Rand01() - 0.5f) * 0.3f,
               direction.z + (crt::Rand01() - 0.5f) * 0.3f};
    SpawnRocketThrust(&tail, &v, 3.0f + 2.0f * crt::Rand01());
}

void Exploded(ObjectWork* o, MissileWork* w) {
    switch (MissileMode(o)) {
        case 0: o->action = kMissileWaiting; break;
        case 1: o->action = kMissileSpent; break;
        case 2: {
            o->action = kMissileWaiting;
            uint8_t& state = SwitchChannelStates[MissileChannel(o)];
            state = static_cast<uint8_t>((state & ~kSwitchChannelOn) | kSwitchChannelChanged);
            break;
        }
        default: break;
    }
    ResetMissile(o, w);
    o->nextAction = 0;
    // The signal is withdrawn from every receiver still pointing at it.
    for (SignalReceiver& slot : SignalReceiverTable)
        if (slot.variable != nullptr && *slot.variable == &w->position) *slot.variable = nullptr;
}

// The missile's collision child: follows the missile and attacks from the
// 17th frame of flight. Its first spare word counts the frames of flight.
void MissileChildExec(Task* child) {
    Task* parent = child->parent;
    const MissileWork* w = MissileWorkOf(parent);
    ObjectWork* c = child->objectWork;
    if (w == nullptr || c == nullptr || c->collision == nullptr) return;
    const ObjectWork* o = parent->objectWork;
    c->pos = w->position;
    c->ang.y = (w->yaw + (Reversed(o) ? 0x8000 : 0)) & 0xFFFF;
    c->ang.z = w->pitch;
    uint32_t& flown = TaskSpareWord32(child, 0);
    CollisionShape& shape = c->collision->shapes[0];
    if (o->action == kMissileFlying) {
        ++flown;
        if (flown >= kAttackFrame) shape.strength = static_cast<uint8_t>((shape.strength | 2) & ~1);
    } else {
        shape.strength = static_cast<uint8_t>(shape.strength & ~3);
        flown = 0;
    }
    if (o->action != kMissileWaiting && o->action != kMissileSpent && o->action != kMissileExploded)
        CollisionRegister(child);
}

void SayMissilePlainShapes() {
    static bool said = false;
    SayOnce(said, "missile launcher: models missing from the data; plain shapes are drawn\n");
}

void Box(float hx, float hy, float hz, uint32_t colour, float y0) {
    if (!vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, y0 + hy, 0.0f);
    vxDrawPlainBox3D(hx, hy, hz, colour);
    vxPopMatrix();
}

}  // namespace

VxVector MissilePadPoint(const VxVector& position, int32_t heading, bool reversed) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, heading);
    const VxVector offset = reversed ? VxVector{-15.1f, 2.6f, 0.0f} : VxVector{15.1f, -2.6f, 0.0f};
    VxVector turned;
    vxTransformVector(&offset, &turned, &m);
    return {position.x + turned.x, position.y + turned.y, position.z + turned.z};
}

MissileWork* MissileWorkOf(const Task* task) {
    return task != nullptr && task->destructor == &MissileLauncherDestructor
               ? reinterpret_cast<MissileWork*>(task->velocityWork)
               : nullptr;
}

Task* MissileChildOf(const Task* task) {
    if (MissileWorkOf(task) == nullptr || task->child == nullptr) return nullptr;
    Task* c = task->child;
    do {
        if (c->exec == &MissileChildExec) return c;
        c = c->next;
    } while (c != nullptr && c != task->child);
    return nullptr;
}

void ObjectMissileLauncher(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    auto* w = static_cast<MissileWork*>(CallocTagged(1, sizeof(MissileWork), kMissileSource, 60));
    if (w == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    ObjectWork* o = task->objectWork;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->exec = &MissileLauncherExec;
    task->display = &DisplayMissileLauncher;
    task->destructor = &MissileLauncherDestructor;
    o->action = kMissileWaiting;
    o->nextAction = 0;
    MissileCounter(o) = 0;
    o->ang.x &= 0x1F;
    o->ang.z = (o->ang.z & 0x1F) + (Reversed(o) ? 0x8000 : 0);
    ResetMissile(o, w);
    w->charge = 0.0f;
    w->padFree = 1.0f;
    w->padPlayer = 0;
    // The base's solid: the data's template at the launcher.
    if (TakeStageSolid(&w->solid, kMissileBaseSolidName, o->pos, {0, o->ang.y, Reversed(o) ? 0x8000 : 0})) {
        if (AddDynamicCollision(SolidSizeAttributes(MissileSolidRadius(w), 0x1u), task, &w->solid) != 0) {
            SayOnce("missile launcher: the dynamic collision list is full; a base has no solid\n");
            w->solid.model = nullptr;
        }
    } else {
        SayOnce("missile launcher: no base solid in the data; the bases have no collision\n");
    }
    if (Task* child = CreateChildTask(kTaskWorkObject, &MissileChildExec, task)) {
        TaskSpareWord32(child, 0) = 0;
        if (CollisionInit(child, &kMissileShape, 1, kMissileClass) == 0) child->exec = &FreeTask;
        MissileChildExec(child);
    }
    if (task->setEntry != nullptr && task->setEntry->savedByte != 0) o->action = kMissileSpent;
}

void MissileLauncherExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    MissileWork* w = MissileWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    if (o->action < kMissileFlying && CheckRangeOutDefault(task) != 0) return;
    TestPad(task, w);
    if (FreezeByte == 0 || o->nextAction != 0) {
        switch (o->action) {
            case kMissileWaiting: Waiting(task, w); break;
            case kMissileArmed: Armed(o, w); break;
            case kMissileAiming: MissileAiming(task, w); break;
            case kMissileFlying: Flying(task, w); break;
            case kMissileExploded: Exploded(o, w); break;
            default: break;
        }
    }
    const VxVector at{w->solid.pos[0], w->solid.pos[1], w->solid.pos[2]};
    if (w->solid.model != nullptr && IsPlayerNearPoint(&at, MissileSolidRadius(w) + 32.0f) != 0)
        o->flags = static_cast<uint16_t>(o->flags | 0x100);
    else o->flags = static_cast<uint16_t>(o->flags & ~0x100);
}

void DisplayMissileLauncher(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const MissileWork* w = MissileWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    const bool reversed = Reversed(o);
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags |= kComObjMaterialFlags;
    if (vxPushMatrix()) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(m, o->ang.y);
        if (reversed) vxRotateZ(m, 0x8000);
        if (!DrawStageChunkModel(kMissileBaseModelName)) {
            Box(kBaseHalf, kBaseHalfHeight, kBaseHalf, kBaseColour, -kBaseHalfHeight);
            SayMissilePlainShapes();
        }
        // The pad button beside the base.
        if (vxPushMatrix()) {
            vxTranslate(vxCurrentMatrix(), 15.1f, -2.6f, 0.0f);
            Box(kButtonHalf, kButtonHalfHeight, kButtonHalf, kButtonColour, -kButtonHalfHeight);
            vxPopMatrix();
        }
        vxPopMatrix();
    }
    if (o->action != kMissileWaiting && o->action != kMissileSpent && o->action != kMissileExploded && vxPushMatrix()) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, w->position.x, w->position.y, w->position.z);
        vxRotateY(m, w->yaw);
        vxRotateZ(m, w->pitch);
        vxRotateX(m, w->roll);
        if (reversed) vxRotateZ(m, 0x8000);
        // The body grows out of the base as it unfolds, along +x (the data's
        // model is drawn whole).
        const bool model = DrawStageChunkModel(kMissileModelName);
        if (!model) SayMissilePlainShapes();
        const float unfold = 0.5f + 0.5f * w->frame / kMissileUnfolded;
        if (!model && vxPushMatrix()) {
            vxTranslate(vxCurrentMatrix(), kBodyHalfLength * unfold - 0.5f, 0.0f, 0.0f);
            vxDrawPlainBox3D(kBodyHalfLength * unfold, kBodyHalfWidth, kBodyHalfWidth, kMissileBodyColour);
            vxPopMatrix();
        }
        // The flame: its brightness is the launch charge, x 0.6 on odd frames.
        const float bright = w->charge * ((StageFrameCounter & 1) != 0 ? 0.6f : 1.0f);
        if (bright > 0.0f && vxPushMatrix()) {
            const auto c = static_cast<uint32_t>(crt::FloatToInt(bright * 255.0f) & 0xFF);
            vxTranslate(vxCurrentMatrix(), -1.5f, 0.0f, 0.0f);
            vxDrawPlainBox3D(kFlameHalf, kFlameHalf * 0.8f, kFlameHalf * 0.8f,
                             0xFF000000u | c << 16 | (c * 3 / 4) << 8);
            vxPopMatrix();
        }
        vxPopMatrix();
    }
    VxDrawFlags = savedFlags;
}

void MissileLauncherDestructor(Task* task) {
    if (task == nullptr) return;
    auto* w = reinterpret_cast<MissileWork*>(task->velocityWork);
    if (task->objectWork != nullptr && task->objectWork->action == kMissileSpent && task->setEntry != nullptr)
        task->setEntry->savedByte = 1;
    if (w != nullptr) {
        // A receiver still pointing at the missile loses the signal with it.
        for (SignalReceiver& slot : SignalReceiverTable)
            if (slot.variable != nullptr && *slot.variable == &w->position) *slot.variable = nullptr;
        if (w->solid.model != nullptr) RemoveDynamicCollision(task, &w->solid);
        FreeTaskWhenChildless(task);  // the missile child
        FreeTagged(w, kMissileSource, 400);
    }
    task->velocityWork = nullptr;
}
