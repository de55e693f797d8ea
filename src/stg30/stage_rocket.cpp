// The stage rocket STROCKET: see stage_rocket.h.
#include "src/stg30/stage_rocket.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/say_once.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/o_switch.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

namespace stg30 {

namespace {

constexpr const char* kStrSource = "stg30_stage_rocket";
constexpr int32_t kStrCarrierClass = 4;
constexpr uint16_t kStrSolidFlag = 0x100;
constexpr float kStrSolidMargin = 32.0f;
constexpr float kStrCarrierDrop = 1.5f;       // the resting carrier sits this far below the base
constexpr float kStrSteepReach = 10.0f;       // a steep carrier stands this far ahead of the base
constexpr int16_t kStrControlLockFrames = 5;  // a near player's controls held while it opens
constexpr int32_t kStrLetGoAfter = 7;         // turning frames before the rider may be let go
constexpr uint32_t kStrAttackAfter = 10;      // frames with a rider before the body attacks
constexpr int32_t kStrSteepClimb = 0x2000;    // above this (unsigned) the rocket is steep
constexpr uint8_t kStrHangAction = 9;
constexpr int32_t kStrHangArgument = 76, kStrFlyArgument = 77;
constexpr int32_t kStrVibrateValue = 60;
constexpr uint32_t kStrPuffColour = 0xA0FFFFFFu;

// The body (it attacks once flying) and the handle.
const CollisionShape kStrCarrierShapes[2] = {
    {0, kShapeCapsule, 0x77, 0xE6, 0x00800600, {4.5f, 9.4f, 0.0f}, 2.4f, 6.0f, 0.0f, 0, 0, 0x4000},
    {0, kShapeSphere, 0x77, 0, 0x00800200, {0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, 0, 0x4000},
};

// Plain shapes standing in for the common rocket's models (half sizes).
constexpr float kStrBaseHalf = 9.0f, kStrBaseHalfHeight = 4.0f;
constexpr uint32_t kStrBaseColour = 0xFF506878u;
constexpr float kStrCarrierHalfLength = 6.0f, kStrCarrierHalfWidth = 2.0f;
constexpr uint32_t kStrCarrierColour = 0xFFD03030u;

bool StrSteep(const ObjectWork* o) { return o->nextAction == kStRocketSteep; }
uint16_t& StrTurnFrames(ObjectWork* o) { return o->spare; }
uint32_t& StrRiderFrames(Task* carrier) { return TaskSpareWord32(carrier, 1); }

int32_t StrWrap16(int32_t a) { return a & 0xFFFF; }
int32_t StrDiff16(int32_t a, int32_t b) { return static_cast<int16_t>(static_cast<uint16_t>((a - b) & 0xFFFF)); }

int32_t StrHeadingTo(const VxVector& d) { return crt::FloatToInt(-kRadiansToAngleF * std::atan2(d.z, d.x)); }
int32_t StrClimbTo(const VxVector& d) {
    return crt::FloatToInt(kRadiansToAngleF * std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)));
}

// Turns `angle` toward `want` by at most 0x300 (a difference within it is
// taken whole).
void StrTurnToward(int32_t* angle, int32_t want) {
    const int32_t d = StrDiff16(want, *angle);
    if (d > kStRocketTurnStep) *angle = StrWrap16(*angle + kStRocketTurnStep);
    else if (d < -kStRocketTurnStep) *angle = StrWrap16(*angle - kStRocketTurnStep);
    else *angle = StrWrap16(want);
}

VxVector StrTurnedY(int32_t heading, VxVector offset) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, heading);
    VxVector out;
    vxTransformVector(&offset, &out, &m);
    return out;
}

// The nozzle frame: the carrier's pose, the model's fixed turns and the
// nozzle's offset (its side by the steep mark).
void StrNozzleFrame(const ObjectWork* c, bool steep, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxTranslate(m, c->pos.x, c->pos.y, c->pos.z);
    vxRotateY(m, c->ang.y);
    vxRotateZ(m, c->ang.z);
    vxRotateX(m, c->ang.x);
    vxRotateY(m, 0x4000);
    vxRotateZ(m, -0x4000);
    vxRotateX(m, 0x4000);
    vxTranslate(m, steep ? 8.1f : -8.1f, 5.0f, 0.0f);
}

VxVector StrJitter(float scale) {
    const float x = (crt::Rand01() - 0.5f) * scale;
    const float y = (crt::Rand01() - 0.5f) * scale;
    const float z = (crt::Rand01() - 0.5f) * scale;
    return {x, y, z};
}

float StrSolidRadius(const RocketWork* w) { return LandModelRadius(&w->solid); }

uint32_t StrBaseSolidAttribute(float radius) {
    const float r = radius + 5.0f;
    if (r > 200.0f) return 0x101u;
    if (r > 100.0f) return 0x20000101u;
    if (r > 30.0f) return 0x40000101u;
    return 0x60000101u;
}

bool StrRiderPresent(int32_t p) { return p >= 0 && p < kPlayerSlotCount && PlayerObjectWorks[p] != nullptr; }

// The resting carrier in its place on the base.
void StrRestCarrier(const ObjectWork* o, ObjectWork* c) {
    const bool steep = StrSteep(o);
    const VxVector ahead = steep ? StrTurnedY(o->ang.y, {kStrSteepReach, 0.0f, 0.0f}) : VxVector{0.0f, 0.0f, 0.0f};
    c->pos = {o->pos.x + ahead.x, o->pos.y + ahead.y, o->pos.z + ahead.z};
    c->ang = {0, StrWrap16(o->ang.y), steep ? 0x4000 : 0};
}

void StrWaiting(Task* task, RocketWork* w) {
    ObjectWork* o = task->objectWork;
    if (w->rocket == nullptr) {
        // A carrier that cannot be made is tried again next frame.
        w->rocket = CreateChildTask(kTaskWorkObject, &LoadStRocketCarrier, task);
        return;
    }
    ObjectWork* c = w->rocket->objectWork;
    c->nextAction = kStCarrierNoRider;
    StrRestCarrier(o, c);
    c->pos.y -= kStrCarrierDrop;
    w->frame = 0.0f;
    w->ramp = 0.0f;
    const bool waits = (o->ang.x & 1) != 0 && (SwitchChannelStates[o->ang.z & 0x1F] & kSwitchChannelOn) == 0;
    if (waits) return;
    o->action = kStRocketOpening;
    PlaySoundEffect(kStRocketArmedSound, 0, 0, 0);
}

void StrOpening(Task* task, RocketWork* w, int32_t near) {
    ObjectWork* o = task->objectWork;
    if (w->rocket == nullptr) {
        o->action = kStRocketWaiting;
        return;
    }
    ObjectWork* c = w->rocket->objectWork;
    const bool frozen = FreezeByte != 0;
    if (!frozen) {
        w->ramp += kStRocketGripStep;
        if (near != 0 && PlayerWorks[near - 1] != nullptr)
            PlayerWorks[near - 1]->noControlTimer = kStrControlLockFrames;
    }
    if (w->ramp < 1.0f) return;
    w->ramp = 1.0f;
    if (!frozen) c->pos.y += kStRocketRiseStep;
    const float top = o->pos.y + kStRocketRiseTop;
    if (c->pos.y < top) return;
    c->pos.y = top;
    if (!frozen) w->frame += kStRocketOpenStep;
    if (w->frame < kStRocketOpened) return;
    w->frame = kStRocketOpened;
    if (task->child == nullptr || near == 0) return;
    const int32_t p = near - 1;
    c->scale = o->scale;
    c->nextAction = static_cast<uint8_t>(p);
    c->action = kStCarrierHeld;
    RequestPlayerAction(p, kStrHangAction, kStrHangArgument);
    ++w->rides;
    o->action = kStRocketTurning;
    StrTurnFrames(o) = 0;
    if (ObjectWork* rider = PlayerObjectWorks[p]) rider->ang = {0, c->ang.y, 0};
    o->character = 1;
}

void StrTurning(Task* task, RocketWork* w) {
    ObjectWork* o = task->objectWork;
    if (w->rocket == nullptr) {
        o->action = kStRocketWaiting;
        o->character = 0;
        return;
    }
    ObjectWork* c = w->rocket->objectWork;
    const VxVector e{o->scale.x - c->pos.x, o->scale.y - c->pos.y, o->scale.z - c->pos.z};
    const int32_t h = StrHeadingTo(e), pitch = StrClimbTo(e);
    StrTurnToward(&c->ang.y, h);
    StrTurnToward(&c->ang.z, pitch);
    c->pos.y = o->pos.y + kStRocketRiseTop;
    if (crt::Rand01() < 0.6f) {
        VxMatrix m;
        StrNozzleFrame(c, StrSteep(o), &m);
        const VxVector local{0.0f, -0.3f, 0.0f}, exhaust{0.0f, -2.7f, 0.0f};
        VxVector at, v;
        vxTransformPoint(&m, &at, &local);
        vxTransformVector(&exhaust, &v, &m);
        const VxVector j = StrJitter(0.8f);
        v = {v.x + j.x, v.y + j.y, v.z + j.z};
        const float size = 2.0f + crt::Rand01();
        SpawnRocketThrustTrail(&at, &v, size, o->pos.y + 1.0f + size);
    }
    uint16_t& frames = StrTurnFrames(o);
    ++frames;
    const bool aimed = StrDiff16(c->ang.y, h) == 0 && StrDiff16(c->ang.z, pitch) == 0;
    if (!aimed || frames <= kStrLetGoAfter) return;
    w->ramp -= kStRocketGripStep;
    if (w->ramp > 0.0f) return;
    w->ramp = 0.0f;
    RequestPlayerAction(c->nextAction, kStrHangAction, kStrFlyArgument);
    o->action = kStRocketWaiting;
    frames = 0;
    c->action = kStCarrierFlying;
    c->character = 1;
    w->rocket = nullptr;  // it flies on by itself; the base makes a new one
    o->character = 0;
}

// Flying: 9 a frame toward the destination; within 9 it bursts and ends
// (its destructor drops the rider). False when it has burst.
bool StrFly(Task* carrier, int32_t rider, bool present, bool steep) {
    ObjectWork* c = carrier->objectWork;
    const VxVector e{c->scale.x - c->pos.x, c->scale.y - c->pos.y, c->scale.z - c->pos.z};
    const float length = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
    // A destination that is not finite is never reached: it bursts where it is.
    if (length <= kStRocketSpeed || !std::isfinite(length)) {
        const VxVector still{0.0f, 0.0f, 0.0f};
        SpawnExplosionParticle(&c->pos, &still, 15.0f);
        carrier->exec = &FreeTask;
        return false;
    }
    const float k = kStRocketSpeed / length;
    const VxVector step{e.x * k, e.y * k, e.z * k};
    c->pos.x += step.x;
    c->pos.y += step.y;
    c->pos.z += step.z;
    if (present && StrRiderFrames(carrier) % kStRocketVibrateEvery == 0) Vibrate(rider, kStrVibrateValue, 1, 1);
    VxMatrix m;
    StrNozzleFrame(c, steep, &m);
    const VxVector local{0.0f, -0.2f, 0.0f};
    VxVector at;
    vxTransformPoint(&m, &at, &local);
    const VxVector j = StrJitter(0.25f);
    at = {at.x + j.x, at.y + j.y, at.z + j.z};
    const float bx = 0.5f + 0.5f * crt::Rand01();
    const float by = 0.5f + 0.5f * crt::Rand01();
    const float bz = 0.5f + 0.5f * crt::Rand01();
    const VxVector v{step.x * bx, step.y * by, step.z * bz};
    if (ParticleNode* puff = SpawnRocketThrust(&at, &v, 3.5f + 3.0f * crt::Rand01())) puff->color = kStrPuffColour;
    return true;
}

void StrSayPlainRocket() { SayOnce("stage rocket: the rocket's models are missing; plain shapes are drawn\n"); }

}  // namespace

RocketWork* StRocketWorkOf(const Task* task) {
    return task != nullptr && task->exec == &StRocketExec ? RocketWorkOf(task) : nullptr;
}

Task* StRocketBaseOf(const Task* carrier) {
    return carrier != nullptr && StRocketWorkOf(carrier->parent) != nullptr ? carrier->parent : nullptr;
}

void LoadStRocket(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    FreeTaskVelocityWork(task);
    auto* w = static_cast<RocketWork*>(CallocTagged(1, sizeof(RocketWork), kStrSource, __LINE__));
    if (w == nullptr) return;  // the loader runs again next frame
    ObjectWork* o = task->objectWork;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->exec = &StRocketExec;
    task->display = &StRocketDisplay;
    task->destructor = StRocketDestructor;
    o->action = kStRocketWaiting;
    w->rocket = nullptr;
    const VxVector d{o->scale.x - o->pos.x, o->scale.y - o->pos.y, o->scale.z - o->pos.z};
    o->ang.y = StrWrap16(StrHeadingTo(d));
    o->nextAction = static_cast<uint32_t>(StrWrap16(StrClimbTo(d))) > uint32_t(kStrSteepClimb) ? kStRocketSteep : 0;
    if (TakeStageSolid(&w->solid, kRocketBaseSolidName, o->pos, {0, o->ang.y, 0})) {
        if (AddDynamicCollision(StrBaseSolidAttribute(StrSolidRadius(w)), task, &w->solid) != 0) {
            SayOnce("stage rocket: the dynamic collision list is full; a base has no solid\n");
            w->solid.model = nullptr;
        }
    } else {
        SayOnce("stage rocket: no base solid in the data; the bases have no collision\n");
    }
    o->ang.x &= 1;
    o->ang.z &= 0x1F;
    w->frame = 0.0f;
    w->ramp = 0.0f;
    w->rides = 0;
    o->character = 0;
    StrTurnFrames(o) = 0;
}

void StRocketExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    RocketWork* w = StRocketWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    if (w->rides == 0 && CheckRangeOutDefault(task) != 0) return;
    const int32_t n = GetNearestPlayer(&o->pos);
    const bool nearN = StrRiderPresent(n) && vxDistance(&PlayerObjectWorks[n]->pos, &o->pos) < kStRocketBoardReach;
    const int32_t near = nearN ? n + 1 : 0;
    const bool skip = o->action != kStRocketOpening && o->character == 0 && FreezeByte != 0;
    if (!skip) {
        switch (o->action) {
            case kStRocketWaiting: StrWaiting(task, w); break;
            case kStRocketOpening: StrOpening(task, w, near); break;
            case kStRocketTurning: StrTurning(task, w); break;
            default: o->action = kStRocketWaiting; break;
        }
    }
    const VxVector at{w->solid.pos[0], w->solid.pos[1], w->solid.pos[2]};
    const bool solid = w->solid.model != nullptr && IsPlayerNearPoint(&at, StrSolidRadius(w) + kStrSolidMargin) != 0;
    if (solid) o->flags = uint16_t(o->flags | kStrSolidFlag);
    else o->flags = uint16_t(o->flags & ~kStrSolidFlag);
}

void LoadStRocketCarrier(Task* carrier) {
    Task* base = StRocketBaseOf(carrier);
    ObjectWork* c = carrier != nullptr ? carrier->objectWork : nullptr;
    if (base == nullptr || c == nullptr) return;
    if (CollisionInit(carrier, kStrCarrierShapes, 2, kStrCarrierClass) == 0) return;  // tried again next frame
    CollisionShape* shapes = c->collision->shapes;
    shapes[0].strength = uint8_t(shapes[0].strength & ~3);
    carrier->exec = &StRocketCarrierExec;
    carrier->destructor = &RocketDestructor;
    carrier->display = &StRocketCarrierDisplay;
    const ObjectWork* o = base->objectWork;
    StrRestCarrier(o, c);
    if (StrSteep(o)) {
        const VxVector centre{4.5f, -9.4f, 0.0f};
        CollisionSetShapeCenter(carrier, 0, &centre);
    }
    c->nextAction = kStCarrierNoRider;
    c->action = kStCarrierResting;
    c->character = 0;
    StrRiderFrames(carrier) = 0;
}

uint8_t StRocketFlownRiders = 0;

void StRocketCarrierExec(Task* carrier) {
    Task* base = StRocketBaseOf(carrier);
    RocketWork* w = StRocketWorkOf(base);
    ObjectWork* c = carrier != nullptr ? carrier->objectWork : nullptr;
    if (w == nullptr || c == nullptr || c->collision == nullptr) return;
    CollisionShape* shapes = c->collision->shapes;
    const int32_t rider = c->nextAction;
    if (rider == kStCarrierNoRider) {
        CollisionEnableShape(carrier, 0);
        shapes[0].strength = uint8_t(shapes[0].strength & ~3);
        CollisionRegister(carrier);
        return;
    }
    const bool held = w->rocket == carrier;
    // The freeze test reads the base's mark, which the let-go clears: a
    // carrier in flight holds still while the world is frozen, unless its
    // base is setting up a new ride meanwhile.
    if (base->objectWork->character == 0 && FreezeByte != 0) {
        CollisionRegister(carrier);
        return;
    }
    ++StrRiderFrames(carrier);
    // A rider freed meanwhile (a second player leaving) is placed no more;
    // the carrier flies on, and its end still lowers the ride count.
    const bool present = StrRiderPresent(rider);
    // On arrival its exec becomes FreeTask; the rider is held to the last.
    if (c->action >= kStCarrierFlying) StrFly(carrier, rider, present, StrSteep(base->objectWork));
    if (present) {
        if (c->action >= kStCarrierFlying && rider < 2) StRocketFlownRiders |= uint8_t(1u << rider);
        CollisionDisableShape(carrier, 0);
        if (StrRiderFrames(carrier) > kStrAttackAfter) shapes[0].strength = uint8_t((shapes[0].strength | 2) & ~1);
        const VxVector hand = StrTurnedY(c->ang.y, held ? VxVector{-3.0f, -6.0f, 0.0f} : VxVector{-4.0f, -6.0f, 0.0f});
        SetPlayerPosition(rider, c->pos.x + hand.x, c->pos.y + hand.y, c->pos.z + hand.z);
        PlayerObjectWorks[rider]->ang = {0, StrWrap16(-c->ang.y), 0};
        PlaySoundEffectTimed(kStRocketThrustSound, SoundOwnerKey(carrier), 1, 0, 30);
    }
    CollisionRegister(carrier);
}

void StRocketDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || StRocketWorkOf(task) == nullptr || vxPushMatrix() == 0) return;
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags |= 0x2400u;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    if (!DrawStageChunkModel(kRocketBaseModelName)) {
        StrSayPlainRocket();
        vxTranslate(m, 0.0f, -kStrBaseHalfHeight, 0.0f);
        vxDrawPlainBox3D(kStrBaseHalf, kStrBaseHalfHeight, kStrBaseHalf, kStrBaseColour);
    }
    vxPopMatrix();
    VxDrawFlags = savedFlags;
}

void StRocketCarrierDisplay(Task* carrier) {
    const ObjectWork* c = carrier != nullptr ? carrier->objectWork : nullptr;
    if (c == nullptr || StRocketBaseOf(carrier) == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, c->pos.x, c->pos.y, c->pos.z);
    vxRotateY(m, c->ang.y);
    vxRotateZ(m, c->ang.z);
    vxRotateX(m, c->ang.x);
    // The common rocket's model lies along the carrier's x with its handle
    // at the origin.
    if (!DrawStageChunkModel(kRocketModelName)) {
        StrSayPlainRocket();
        vxTranslate(m, 3.0f, 5.0f, 0.0f);
        vxDrawPlainBox3D(kStrCarrierHalfLength, kStrCarrierHalfWidth, kStrCarrierHalfWidth, kStrCarrierColour);
    }
    vxPopMatrix();
}

}  // namespace stg30
