// The guard robots' energy gun, energy bombs and 3D cursor: see grobo_energy.h.
#include "src/boss/sentinark/grobo_energy.h"

#include <algorithm>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_texlist.h"
#include "port/vx_immediate.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/boss/sentinark/grobo_gun.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/world_freeze.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_data_finds.h"

const CollisionShape kGroboEShotShape = {0,    kShapeSphere, 0x01, 0xA0, 0x400, {0.0f, 0.0f, 0.0f},
                                         5.0f, 0.0f,         0.0f, 0,    0,     0};
const CollisionShape kGroboEBombShape = {0,     kShapeSphere, 0x01, 0xAF, 0x400, {0.0f, 0.0f, 0.0f},
                                         15.0f, 0.0f,         0.0f, 0,    0,     0};
const CollisionShape kGrobo3DCursorShape = {0,     kShapeSphere, 0x10, 0xAC, 0, {0.0f, 0.0f, 0.0f},
                                            12.0f, 0.0f,         0.0f, 0,    0, 0};

Task* GroboActive3DCursor = nullptr;

namespace {

constexpr const char* kGroboEnergySource = "grobo_energy";
constexpr uint16_t kCursorArmed = 0x100;
constexpr uint16_t kCursorHidden = 0x200;
constexpr uint32_t kEnergyAdditive = (4u << 29) | (1u << 26);
constexpr uint32_t kEnergyBlendMask = (7u << 29) | (7u << 26);

// Each 3D cursor's number: the explosions tell a live cursor from a newer one
// at the same address by it.
uint32_t g3DCursorSerial = 0;

// The explosion's user work.
struct EBombWork {
    int32_t* busyFlag;
    Task* cursor;
    uint32_t cursorSerial;
};
// A charge particle's velocity work.
struct EBallSparkWork {
    float growth;
};
static_assert(sizeof(EBombWork) <= sizeof(TaskUserWork), "the explosion's record fits the user work");
static_assert(sizeof(GroboHumState) <= sizeof(TaskUserWork), "the hum's record fits the user work");
static_assert(sizeof(GroboEGunWork) <= sizeof(TaskUserWork), "the gun's record fits the user work");

float EnergyRand() { return float(crt::rand()) / 32768.0f; }

float EnergyLength(const VxVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

VxVector EnergyUnit(const VxVector& v) {
    const float l = EnergyLength(v);
    return l > 0.0f ? VxVector{v.x / l, v.y / l, v.z / l} : VxVector{0.0f, 0.0f, 0.0f};
}

void EnergyFreeUserWork(Task* task) {
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
}

// Every channel playing `effect` without an owner.
template <class Fn>
void EnergyForUnownedEffect(int32_t effect, Fn fn) {
    for (SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect && c.owner == 0) fn(c);
}

void EnergyForOwnedEffect(uint32_t owner, int32_t effect, void (*fn)(SoundChannel&, int32_t), int32_t value) {
    for (SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect && c.owner == owner) fn(c, value);
}

void EnergyWriteChannelPitch(SoundChannel& c, int32_t pitch) {
    c.pitch = int16_t(pitch);
    c.mode = uint16_t((c.mode & ~0x100u) | 0x200u);
}

void EnergyWriteChannelVolume(SoundChannel& c, int32_t volume) {
    c.volumeOffset = int8_t(std::clamp(volume, -128, 127));
    c.mode = uint16_t((c.mode & ~0x10u) | 0x20u);
}

// Additive drawing with fog off around `draw`, the colour offset (alpha, r, g, b).
template <class Fn>
void DrawEnergyAdditive(float alpha, float red, float green, float blue, Fn draw) {
    const uint32_t oldMaterial = vxRenderState->materialB;
    const uint32_t oldFlags = VxDrawFlags;
    float oldColour[4];
    std::copy(VxColorOverride, VxColorOverride + 4, oldColour);
    vxRenderState->materialB = (oldMaterial & ~kEnergyBlendMask) | kEnergyAdditive;
    VxColorOverride[0] = alpha;
    VxColorOverride[1] = red;
    VxColorOverride[2] = green;
    VxColorOverride[3] = blue;
    VxDrawFlags |= kVxDrawColorAdd;
    vxLockFogOff();
    draw();
    vxUnlockFog();
    VxDrawFlags = oldFlags;
    std::copy(oldColour, oldColour + 4, VxColorOverride);
    vxRenderState->materialB = oldMaterial;
}

uint32_t EnergyPlainColour(float alpha, uint32_t rgb) {
    const int32_t a = std::clamp(crt::FloatToInt(alpha * 255.0f), 0, 255);
    return (uint32_t(a) << 24) | (rgb & 0xFFFFFFu);
}

void DrawEBall(Task* ball);
void DrawEBallSpark(Task* spark);
void DrawEShot(Task* shot);
void DrawEBeam(Task* beam);
void DrawEBomb(Task* bomb);
void DrawETorus(Task* torus);
void DrawEPillar(Task* pillar);
void EBallSparkExec(Task* spark);
void BossGroboEBeamCExec(Task* beam);
void BossGroboETorusExec(Task* torus);
void BossGroboEHasiraExec(Task* pillar);
void GroboEBallEnd(Task* ball);
void GroboEBallHumEnd(Task* hum);
void BossGroboEBombEnd(Task* bomb);

}  // namespace

GroboEGunWork* GroboEGunOf(Task* gun) { return TaskUserWorkAs<GroboEGunWork>(gun); }
GroboEBallWork* GroboEBallOf(Task* ball) {
    return ball != nullptr && ball->userWork != nullptr ? reinterpret_cast<GroboEBallWork*>(ball->userWork) : nullptr;
}
GroboEShotWork* GroboEShotOf(Task* shot) {
    return shot != nullptr && shot->userWork != nullptr ? reinterpret_cast<GroboEShotWork*>(shot->userWork) : nullptr;
}
Grobo3DCursorWork* Grobo3DCursorOf(Task* cursor) {
    return cursor != nullptr && cursor->velocityWork != nullptr
               ? reinterpret_cast<Grobo3DCursorWork*>(cursor->velocityWork)
               : nullptr;
}
GroboHumState* GroboHumOf(Task* hum) { return TaskUserWorkAs<GroboHumState>(hum); }

// ---- The gun ----

Task* CreateGroboEGun(Task* robot, VxVector* muzzle, VxAngle3* angles) {
    if (robot == nullptr || muzzle == nullptr || angles == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkUser, &GroboEGunExec, robot);
    if (t == nullptr) return nullptr;
    GroboEGunWork* w = GroboEGunOf(t);
    if (w == nullptr || t->objectWork == nullptr) {
        t->exec = &FreeTask;
        return nullptr;
    }
    w->muzzle = muzzle;
    w->angles = angles;
    t->objectWork->pos = *muzzle;
    t->objectWork->ang = *angles;
    ChargeGroboEGun(t);
    return t;
}

void ChargeGroboEGun(Task* gun) {
    GroboEGunWork* w = GroboEGunOf(gun);
    if (w == nullptr) return;
    const VxVector offset = {-8.0f, -6.0f, 0.0f};
    w->ball = CreateGroboEBall(gun, &offset);
}

void GroboEGunExec(Task* gun) {
    if (ObjectFreezeFlag != 0) return;
    GroboEGunWork* w = GroboEGunOf(gun);
    if (w == nullptr || gun->objectWork == nullptr) return;
    gun->objectWork->pos = *w->muzzle;
    gun->objectWork->ang = *w->angles;
}

void FireGroboEGun(Task* gun, int32_t* busyFlag, VxVector* target) {
    GroboEGunWork* w = GroboEGunOf(gun);
    if (w == nullptr || w->ball == nullptr || w->ball->objectWork == nullptr || target == nullptr) return;
    if (busyFlag != nullptr) *busyFlag = 1;
    CreateGroboEShot(gun, &w->ball->objectWork->pos, target, busyFlag);
    PlaySoundEffect(13, 0, 1, 0);
    EnergyForUnownedEffect(13, [](SoundChannel& c) {
        if (c.volumeOffset != 120) EnergyWriteChannelVolume(c, 120);
    });
    w->ball->objectWork->spare = uint16_t(kGroboEBallLaunchTimer);
    w->ball->objectWork->action = kGroboEBallFired;
    w->ball = nullptr;
}

// ---- The ball ----

Task* CreateGroboEBall(Task* gun, const VxVector* offset) {
    GroboEGunWork* g = GroboEGunOf(gun);
    if (g == nullptr || offset == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject, &GroboEBallExec, gun);
    if (t == nullptr) return nullptr;
    t->destructor = &GroboEBallEnd;
    auto* w = static_cast<GroboEBallWork*>(CallocTagged(1, sizeof(GroboEBallWork), kGroboEnergySource, __LINE__));
    if (w == nullptr || t->objectWork == nullptr) {
        if (w != nullptr) FreeTagged(w, kGroboEnergySource, __LINE__);
        t->exec = &FreeTask;
        return nullptr;
    }
    t->userWork = reinterpret_cast<TaskUserWork*>(w);
    w->muzzle = g->muzzle;
    w->angles = g->angles;
    w->offset = *offset;
    ObjectWork* o = t->objectWork;
    o->action = kGroboEBallCharging;
    o->spare = 120;
    o->scale.x = kGroboEBallStartScale;
    o->ang = *w->angles;
    o->pos = *w->muzzle;
    t->display = &DrawEBall;
    w->hum = CreateGroboEBallHum(t);
    return t;
}

void GroboEBallExec(Task* ball) {
    if (ObjectFreezeFlag != 0) return;
    GroboEBallWork* w = GroboEBallOf(ball);
    if (w == nullptr || ball->objectWork == nullptr) return;
    ObjectWork* o = ball->objectWork;
    switch (o->action) {
        case kGroboEBallCharging:
            o->scale.x += kGroboEBallGrowth;
            if (o->scale.x > kGroboEBallMaxScale) {
                o->scale.x = kGroboEBallMaxScale;
            } else {
                w->offset.x += -0.012f;
                w->offset.y += -0.005f;
            }
            break;
        case kGroboEBallWaiting:
            if (o->spare == 0) {
                if (w->hum != nullptr) {
                    FreeTask(w->hum);
                    w->hum = nullptr;
                }
                o->action = kGroboEBallFired;
            } else {
                o->spare = uint16_t(o->spare - 1);
            }
            break;
        default:
            o->scale.x -= kGroboEBallShrink;
            if (o->scale.x < kGroboEBallFreeScale) {
                ball->exec = &FreeTask;
                return;
            }
            break;
    }
    o->ang = *w->angles;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, w->muzzle->x, w->muzzle->y, w->muzzle->z);
    vxRotateY(&m, o->ang.y);
    vxRotateZ(&m, o->ang.z);
    vxRotateX(&m, o->ang.x);
    vxRotateY(&m, 0x4000);
    vxTransformPoint(&m, &o->pos, &w->offset);
    if (o->action != kGroboEBallFired) {
        const float full = 8.0f * kGroboEBallMaxScale;
        const int32_t n = o->scale.x > 0.6f * full ? 3 : (o->scale.x > 0.3f * full ? 2 : 1);
        for (int32_t i = 0; i < n; ++i) {
            const float s = 0.02f + 0.05f * EnergyRand();
            const float reach = full * 50.0f * s;
            const VxVector start = {(1.0f - 2.0f * EnergyRand()) * reach, (1.0f - 2.0f * EnergyRand()) * reach,
                                    (1.0f - 2.0f * EnergyRand()) * reach};
            CreateGroboEBallSpark(ball, &start, s);
        }
    }
    w->frameCount = uint16_t(w->frameCount + 1);
}

namespace {

void GroboEBallEnd(Task* ball) {
    // The hum is a child and goes with the ball; the record is the ball's own.
    if (GroboEBallWork* w = GroboEBallOf(ball)) w->hum = nullptr;
    EnergyFreeUserWork(ball);
}

void DrawEBall(Task* ball) {
    if (ball->objectWork == nullptr || vxPushMatrix() == 0) return;
    const ObjectWork* o = ball->objectWork;
    const float alpha = o->action == kGroboEBallFired ? -0.2f : std::min(-0.2f, 0.02f * float(o->spare) - 1.0f);
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateX(vxCurrentMatrix(), 0x4000);
    vxScaleTop(o->scale.x, o->scale.x, o->scale.x);
    DrawEnergyAdditive(alpha, 0.0f, 0.4f, 0.0f, [&] {
        DrawGroboPart(SentinarkData::EBallModel, {1.0f, 1.0f, 1.0f}, EnergyPlainColour(1.0f + alpha, 0x40FF60u));
    });
    vxPopMatrix();
}

}  // namespace

// ---- The hum ----

Task* CreateGroboEBallHum(Task* ball) {
    if (ball == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkUser, &GroboEBallHumExec, ball);
    if (t == nullptr) return nullptr;
    GroboHumState* h = GroboHumOf(t);
    if (h == nullptr) {
        t->exec = &FreeTask;
        return nullptr;
    }
    h->timer = 40;
    h->pitch = 0;
    h->volume = -20;
    t->destructor = &GroboEBallHumEnd;
    const uint32_t key = SoundOwnerKey(t);
    HoldSoundEffect(12, key, -20);
    HoldSoundEffect(12, key + 1, -20);
    EnergyForOwnedEffect(key, 12, &EnergyWriteChannelPitch, -64);
    EnergyForOwnedEffect(key + 1, 12, &EnergyWriteChannelPitch, 64);
    return t;
}

void GroboEBallHumExec(Task* hum) {
    GroboHumState* h = GroboHumOf(hum);
    if (h == nullptr) return;
    h->timer -= 1;
    if (h->timer > 0) return;
    h->timer = 40;
    if (ObjectFreezeFlag != 0) return;
    const uint32_t key = SoundOwnerKey(hum);
    if (h->pitch < 0x800) {
        h->pitch += 0x100;
        EnergyForOwnedEffect(key, 12, &EnergyWriteChannelPitch, h->pitch);
        EnergyForOwnedEffect(key + 1, 12, &EnergyWriteChannelPitch, h->pitch);
    }
    if (h->volume < 127) {
        h->volume += 10;
        // The channels' volume offset is a signed byte: the written value
        // stops at its largest.
        const int32_t written = std::min(h->volume, kGroboHumVolumeCap);
        EnergyForOwnedEffect(key, 12, &EnergyWriteChannelVolume, written);
        EnergyForOwnedEffect(key + 1, 12, &EnergyWriteChannelVolume, written);
    }
}

namespace {

void GroboEBallHumEnd(Task* hum) {
    const uint32_t key = SoundOwnerKey(hum);
    StopSoundEffect(key, 12);
    StopSoundEffect(key + 1, 12);
}

}  // namespace

// ---- Charge particles ----

Task* CreateGroboEBallSpark(Task* ball, const VxVector* offset, float pull) {
    if (ball == nullptr || ball->objectWork == nullptr || offset == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkVelocity, &EBallSparkExec, ball);
    if (t == nullptr) return nullptr;
    if (t->objectWork == nullptr || t->velocityWork == nullptr) {
        t->exec = &FreeTask;
        return nullptr;
    }
    reinterpret_cast<EBallSparkWork*>(t->velocityWork)->growth = pull;
    ObjectWork* o = t->objectWork;
    o->pos = VecAdd(ball->objectWork->pos, *offset);
    o->scale = {0.002f, 1.0f, 0.0f};  // size, alpha, pull
    t->display3 = &DrawEBallSpark;
    return t;
}

namespace {

void EBallSparkExec(Task* spark) {
    if (ObjectFreezeFlag != 0 || spark->objectWork == nullptr || spark->velocityWork == nullptr) return;
    Task* ball = spark->parent;
    ObjectWork* o = spark->objectWork;
    o->scale.x = std::min(o->scale.x + 0.002f, 0.045f);
    if (o->action == 0 && ball != nullptr && ball->objectWork != nullptr) {
        const VxVector d = EnergyUnit(VecSub(ball->objectWork->pos, o->pos));
        o->scale.z += reinterpret_cast<EBallSparkWork*>(spark->velocityWork)->growth;
        o->pos = {o->pos.x + d.x * o->scale.z, o->pos.y + d.y * o->scale.z, o->pos.z + d.z * o->scale.z};
        o->spare = uint16_t(o->spare + 1);
        if (vxDistance(&o->pos, &ball->objectWork->pos) < 0.8f * ball->objectWork->scale.x || o->spare >= 180)
            o->action = 1;
        return;
    }
    o->action = 1;
    o->scale.y -= 0.08f;
    if (o->scale.y < 0.05f) spark->exec = &FreeTask;
}

void DrawEBallSpark(Task* spark) {
    if (spark->objectWork == nullptr || vxPushMatrix() == 0) return;
    const ObjectWork* o = spark->objectWork;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    const float half = 10.0f * o->scale.x;
    DrawEnergyAdditive(0.0f, 0.0f, 0.0f, 0.0f,
                       [&] { vxDrawPlainBox3D(half, half, half, EnergyPlainColour(o->scale.y, 0x80FFA0u)); });
    vxPopMatrix();
}

}  // namespace

// ---- The shot and its beam ----

Task* CreateGroboEShot(Task* gun, const VxVector* start, VxVector* target, int32_t* busyFlag) {
    if (gun == nullptr || start == nullptr || target == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject, &GroboEShotExec, gun);
    if (t == nullptr) return nullptr;
    t->destructor = &EnergyFreeUserWork;
    auto* w = static_cast<GroboEShotWork*>(CallocTagged(1, sizeof(GroboEShotWork), kGroboEnergySource, __LINE__));
    if (w == nullptr || t->objectWork == nullptr || CollisionInit(t, &kGroboEShotShape, 1, 3) == 0) {
        if (w != nullptr) FreeTagged(w, kGroboEnergySource, __LINE__);
        t->exec = &FreeTask;
        return nullptr;
    }
    t->userWork = reinterpret_cast<TaskUserWork*>(w);
    ObjectWork* o = t->objectWork;
    o->collision->flags &= uint16_t(~kCollisionNearList);
    o->kind = 6;
    o->pos = *start;
    if (gun->objectWork != nullptr) o->ang = gun->objectWork->ang;
    w->target = target;
    w->busyFlag = busyFlag;
    w->cursor = GroboActive3DCursor;
    const Grobo3DCursorWork* c = Grobo3DCursorOf(GroboActive3DCursor);
    w->cursorSerial = c != nullptr ? c->serial : 0;
    const VxVector d = VecSub(*target, *start);
    if (EnergyLength(d) > kGroboEShotReach) {
        const VxVector f = GroboTurnY({0.0f, 0.0f, 1.0f}, o->ang.y);
        w->velocity = {f.x * kGroboEShotReach, f.y * kGroboEShotReach, f.z * kGroboEShotReach};
    } else {
        w->velocity = {d.x * 0.5f, d.y * 0.5f, d.z * 0.5f};
    }
    t->display3 = &DrawEShot;
    return t;
}

void GroboEShotExec(Task* shot) {
    if (ObjectFreezeFlag != 0) return;
    GroboEShotWork* w = GroboEShotOf(shot);
    if (w == nullptr || shot->objectWork == nullptr) return;
    ObjectWork* o = shot->objectWork;
    const VxVector d = VecSub(*w->target, o->pos);
    VxVector step = d;
    if (EnergyLength(d) > kGroboEShotReach) {
        const VxVector u = EnergyUnit(d), v = EnergyUnit(w->velocity);
        const float b = std::min(w->blend, 1.0f);
        step = {(v.x * (1.0f - b) + u.x * b) * kGroboEShotReach, (v.y * (1.0f - b) + u.y * b) * kGroboEShotReach,
                (v.z * (1.0f - b) + u.z * b) * kGroboEShotReach};
    }
    const VxVector from = o->pos;
    o->pos = VecAdd(o->pos, step);
    CreateBossGroboEBeam(&from, &o->pos);
    w->blend = std::min(w->blend + 0.05f, 1.0f);
    w->velocity = step;
    if (CollisionNextPlayerHitTask(shot) != nullptr || CollisionNextClass45HitTask(shot) != nullptr) {
        CreateBossGroboEBomb(&o->pos, w->busyFlag, w->cursor, w->cursorSerial);
        shot->exec = &FreeTask;
        return;
    }
    CollisionRegister(shot);
}

Task* CreateBossGroboEBeam(const VxVector* from, const VxVector* to) {
    if (from == nullptr || to == nullptr) return nullptr;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, &BossGroboEBeamCExec, "BossGroboEBeamCExec");
    if (t == nullptr) return nullptr;
    if (t->objectWork == nullptr) {
        t->exec = &FreeTask;
        return nullptr;
    }
    ObjectWork* o = t->objectWork;
    o->pos = *from;
    const VxVector d = VecSub(*to, *from);
    const float length = EnergyLength(d);
    if (length > 0.0f) {
        o->ang.y = GroboAtan2(d.x, d.z);
        o->ang.x = AngleFromRadians(std::asin(std::clamp(-d.y / length, -1.0f, 1.0f)));
    }
    o->scale.x = 1.1f * length;
    t->display3 = &DrawEBeam;
    return t;
}

namespace {

void BossGroboEBeamCExec(Task* beam) {
    if (ObjectFreezeFlag != 0 || beam->objectWork == nullptr) return;
    ObjectWork* o = beam->objectWork;
    o->spare = uint16_t(o->spare + 1);
    if (o->spare >= 16) beam->exec = &FreeTask;
}

void DrawBeamStrip(float sx, float sy, float length, uint32_t colour) {
    const VxColoredVertex3D strip[4] = {
        {-sx, -sy, 0.0f, colour}, {sx, sy, 0.0f, colour}, {-sx, -sy, length, colour}, {sx, sy, length, colour}};
    const VxColoredVertex3D back[4] = {strip[1], strip[0], strip[3], strip[2]};
    vxDrawColoredStrip3D(strip, 4);
    vxDrawColoredStrip3D(back, 4);
}

void DrawEBeam(Task* beam) {
    if (beam->objectWork == nullptr || vxPushMatrix() == 0) return;
    const ObjectWork* o = beam->objectWork;
    const float fade = 1.0f - float(o->spare) / 16.0f;
    const uint32_t colour = EnergyPlainColour(0.5f * fade, 0x60FF90u);
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    vxRotateX(vxCurrentMatrix(), o->ang.x);
    vxLockFogOff();
    vxBeginPolygon3D(1);
    DrawBeamStrip(2.5f, 0.0f, o->scale.x, colour);
    DrawBeamStrip(0.0f, 2.5f, o->scale.x, colour);
    vxUnlockFog();
    vxPopMatrix();
}

void DrawEShot(Task* shot) {
    if (shot->objectWork == nullptr || vxPushMatrix() == 0) return;
    const ObjectWork* o = shot->objectWork;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    DrawEnergyAdditive(0.0f, 0.0f, 0.0f, 0.0f, [] { vxDrawPlainBox3D(3.0f, 3.0f, 3.0f, 0xFFA0FFC0u); });
    vxPopMatrix();
}

}  // namespace

// ---- The explosion, its torus and pillar ----

Task* CreateBossGroboEBomb(const VxVector* position, int32_t* busyFlag, Task* cursor, uint32_t cursorSerial) {
    if (position == nullptr) return nullptr;
    Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 3, &BossGroboEBombExec, "BossGroboEBombExec");
    if (t == nullptr) return nullptr;
    EBombWork* w = TaskUserWorkAs<EBombWork>(t);
    if (w == nullptr || t->objectWork == nullptr || CollisionInit(t, &kGroboEBombShape, 1, 3) == 0) {
        t->exec = &FreeTask;
        return nullptr;
    }
    w->busyFlag = busyFlag;
    w->cursor = cursor;
    w->cursorSerial = cursorSerial;
    t->destructor = &BossGroboEBombEnd;
    ObjectWork* o = t->objectWork;
    o->collision->flags &= uint16_t(~kCollisionNearList);
    o->pos = *position;
    o->scale = {0.0f, 1.0f, 0.0f};  // scale, alpha
    o->kind = 6;
    t->display = &DrawEBomb;
    PlaySoundEffectAt(&o->pos, 14, 0, 1, 100);
    return t;
}

void BossGroboEBombExec(Task* bomb) {
    if (ObjectFreezeFlag != 0 || bomb->objectWork == nullptr) return;
    ObjectWork* o = bomb->objectWork;
    if (o->scale.x < 0.8f) {
        o->scale.x += 0.1f;
        if (o->scale.x >= 0.8f) {
            o->scale.x = 0.8f;
            o->spare = 30;
            CreateBossGroboEHasira(&o->pos, 0.8f);
            CreateBossGroboETorus(&o->pos, 0.8f);
        }
    } else {
        o->scale.x += 0.04f;
        if (o->spare > 0) {
            o->spare = uint16_t(o->spare - 1);
        } else {
            o->scale.y -= 0.1f;
            if (o->scale.y < -1.0f) {
                bomb->exec = &FreeTask;
                return;
            }
        }
    }
    o->ang.y += 1;
    CollisionRegister(bomb);
}

namespace {

void BossGroboEBombEnd(Task* bomb) {
    // The busy flag lives in the 3D cursor's work: written only while the very
    // cursor the shot was fired for still lives.
    EBombWork* w = TaskUserWorkAs<EBombWork>(bomb);
    if (w != nullptr && w->busyFlag != nullptr && GroboActive3DCursor != nullptr &&
        Grobo3DCursorLive(w->cursor, w->cursorSerial))
        *w->busyFlag = 0;
}

void DrawEBomb(Task* bomb) {
    if (bomb->objectWork == nullptr || vxPushMatrix() == 0) return;
    const ObjectWork* o = bomb->objectWork;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxScaleTop(o->scale.x, o->scale.x, o->scale.x);
    const float alpha = o->scale.y;
    DrawEnergyAdditive(alpha - 1.0f, 0.0f, 0.0f, 0.0f, [&] {
        DrawGroboPart(SentinarkData::EBombModel, {15.0f, 15.0f, 15.0f}, EnergyPlainColour(alpha, 0x60FFA0u));
    });
    vxPopMatrix();
}

// A fading energy effect: a task of three work slots at `position` with the
// scale record `scale`, drawn by `display`; null when it cannot be made.
Task* CreateEnergyFade(const VxVector* position, TaskCallback exec, const char* name, TaskCallback display,
                       const VxVector& scale) {
    if (position == nullptr) return nullptr;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, exec, name);
    if (t == nullptr) return nullptr;
    if (t->objectWork == nullptr) {
        t->exec = &FreeTask;
        return nullptr;
    }
    ObjectWork* o = t->objectWork;
    o->pos = *position;
    o->scale = scale;
    t->display = display;
    return t;
}

}  // namespace

Task* CreateBossGroboETorus(const VxVector* position, float scale) {
    // scale, alpha
    Task* t = CreateEnergyFade(position, &BossGroboETorusExec, "BossGroboETorusExec", &DrawETorus, {scale, 1.0f, 0.0f});
    if (t == nullptr) return nullptr;
    PlaySoundEffectAt(&t->objectWork->pos, 14, 0, 1, 120);
    EnergyForUnownedEffect(
        14, [](SoundChannel& c) { EnergyWriteChannelPitch(c, 256 + crt::FloatToInt(256.0f * EnergyRand())); });
    return t;
}

Task* CreateBossGroboEHasira(const VxVector* position, float scale) {
    // scale, alpha, height
    return CreateEnergyFade(position, &BossGroboEHasiraExec, "BossGroboEHasiraExec", &DrawEPillar,
                            {scale, 1.0f, scale});
}

namespace {

void BossGroboETorusExec(Task* torus) {
    if (ObjectFreezeFlag != 0 || torus->objectWork == nullptr) return;
    ObjectWork* o = torus->objectWork;
    o->scale.y -= 0.07f;
    o->scale.x += 0.04f;
    if (o->scale.y < -1.0f) torus->exec = &FreeTask;
}

void BossGroboEHasiraExec(Task* pillar) {
    if (ObjectFreezeFlag != 0 || pillar->objectWork == nullptr) return;
    ObjectWork* o = pillar->objectWork;
    o->scale.y -= 0.07f;
    o->scale.z += 0.08f;
    if (o->scale.y < -1.0f) pillar->exec = &FreeTask;
}

void DrawETorus(Task* torus) {
    if (torus->objectWork == nullptr || vxPushMatrix() == 0) return;
    const ObjectWork* o = torus->objectWork;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxScaleTop(o->scale.x, o->scale.x, o->scale.x);
    const float alpha = o->scale.y;
    DrawEnergyAdditive(alpha - 1.0f, 0.0f, 0.0f, 0.0f, [&] {
        DrawGroboPart(SentinarkData::ETorusModel, {25.0f, 1.5f, 25.0f}, EnergyPlainColour(alpha, 0x80FFC0u));
    });
    vxPopMatrix();
}

void DrawEPillar(Task* pillar) {
    if (pillar->objectWork == nullptr || vxPushMatrix() == 0) return;
    const ObjectWork* o = pillar->objectWork;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxScaleTop(o->scale.x, o->scale.z, o->scale.x);
    const float alpha = o->scale.y;
    DrawEnergyAdditive(alpha - 1.0f, 0.0f, 0.0f, 0.0f, [&] {
        if (vxPushMatrix() == 0) return;
        vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, 0.0f);
        DrawGroboPart(SentinarkData::EPillarModel, {6.0f, 40.0f, 6.0f}, EnergyPlainColour(alpha, 0xA0FFD0u));
        vxPopMatrix();
    });
    vxPopMatrix();
}

}  // namespace

// ---- The 3D cursor ----

bool Grobo3DCursorLive(const Task* cursor, uint32_t serial) {
    if (cursor == nullptr || cursor != GroboActive3DCursor) return false;
    const Grobo3DCursorWork* w = Grobo3DCursorOf(GroboActive3DCursor);
    return w != nullptr && w->serial == serial;
}

Task* CreateGrobo3DCursor(Task* robot, VxVector* target, float speed) {
    if (robot == nullptr || target == nullptr) return nullptr;
    Task* t = CreateGroboVelocityChild(robot, &Grobo3DCursorExec, &Grobo3DCursorEnd, sizeof(Grobo3DCursorWork),
                                       kGroboEnergySource, __LINE__, &kGrobo3DCursorShape, 4);
    if (t == nullptr) return nullptr;
    auto* w = reinterpret_cast<Grobo3DCursorWork*>(t->velocityWork);
    w->target = target;
    w->speed = speed;
    w->frameStep = 0.05f;
    w->lastTarget = *target;
    w->serial = ++g3DCursorSerial;
    ObjectWork* o = t->objectWork;
    o->pos = *target;
    o->scale = {1.0f, 1.0f, 1.0f};
    t->display = &DisplayGrobo3DCursor;
    GroboActive3DCursor = t;
    return t;
}

void Grobo3DCursorExec(Task* cursor) {
    if (ObjectFreezeFlag != 0) return;
    Grobo3DCursorWork* w = Grobo3DCursorOf(cursor);
    if (w == nullptr || cursor->objectWork == nullptr) return;
    ObjectWork* o = cursor->objectWork;
    if (w->hold != 0) {
        w->frameCount = 0;
        w->animationFrame += 0.6f;
        w->frameStep = 0.05f;
    } else {
        VxVector step = VecSub(w->lastTarget, o->pos);
        const float length = EnergyLength(step);
        if (length > w->speed) {
            const float cut = (length > 80.0f ? 0.97f * w->speed : w->speed) / length;
            step = {step.x * cut, step.y * cut, step.z * cut};
        }
        o->pos = VecAdd(o->pos, step);
        w->lastTarget = *w->target;
        w->animationFrame += w->frameStep;
        w->frameCount = uint16_t(w->frameCount + 1);
        if (w->frameCount >= 61) {
            w->frameCount = 0;
            w->frameStep += 0.01f;
        }
    }
    if (w->animationFrame >= 3.0f) w->animationFrame -= 3.0f;
    w->spin = {w->spin.x + 8192, w->spin.y + 2048, w->spin.z - 12800};
    const float j = 0.5f + 0.5f * EnergyRand();
    w->jitter = {w->jitter.x + crt::FloatToInt(j * -576.0f), w->jitter.y + crt::FloatToInt(j * 32.0f),
                 w->jitter.z + crt::FloatToInt(j * 1616.0f)};
    SetPlayerLight(0);
    const bool touched = CollisionNextPlayerHitTask(cursor) != nullptr;
    SetPlayerLightIndex(0, touched ? 4 : 0);
    if (touched && (o->flags & kCursorArmed) != 0 && PlayerObjectWorks[0] != nullptr) {
        ObjectWork* player = PlayerObjectWorks[0];
        player->flags |= kPlayerFlagDamaged;
        const VxVector speed = {-1.0f, 1.0f, 0.0f};
        const VxAngle3 angles = {player->ang.x, player->ang.y + 0x8000, player->ang.z};
        KnockPlayerBack(&speed, &angles, 0, 60);
    }
    o->flags &= uint16_t(~kCursorArmed);
    CollisionRegister(cursor);
}

namespace {

// The number of nodes of the cursor's tree, 0 when the walk runs past its
// limits or a node lies outside the data module.
uint32_t Cursor3DTreeNodes(const VxObject* node, int32_t depth) {
    uint32_t n = 0;
    for (; node != nullptr; node = node->sibling) {
        if (depth >= 32 || n >= 256 || !InsideDataModule(node, sizeof *node)) return 0;
        ++n;
        if (node->child != nullptr) {
            const uint32_t below = Cursor3DTreeNodes(node->child, depth + 1);
            if (below == 0) return 0;
            n += below;
        }
    }
    return n;
}

// The cursor's motion when the data module holds it whole (its node records
// and keys for every node of the model), else null, said once. A motion given
// in memory is taken as it stands.
const VxMotion* Cursor3DMotionFor(const VxObject* model) {
    StageItemFinds<SentinarkData>& finds = SentinarkFinds();
    const auto* motion = static_cast<const VxMotion*>(finds.Record(SentinarkData::Cursor3DMotion, sizeof(VxMotion)));
    if (motion == nullptr || model == nullptr) return motion;
    if (finds.Overridden(SentinarkData::Cursor3DMotion) != nullptr) return motion;
    const uint32_t nodes = Cursor3DTreeNodes(model, 0);
    if (nodes != 0 && MotionKeysInsideDataModule(motion, nodes)) return motion;
    StageDataSayOnce("guard robots: the 3D cursor's motion does not lie whole in the data module: drawn still\n");
    return nullptr;
}

}  // namespace

void DisplayGrobo3DCursor(Task* cursor) {
    Grobo3DCursorWork* w = Grobo3DCursorOf(cursor);
    if (w == nullptr || cursor->objectWork == nullptr || (cursor->objectWork->flags & kCursorHidden) != 0) return;
    if (vxPushMatrix() == 0) return;
    const ObjectWork* o = cursor->objectWork;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateX(vxCurrentMatrix(), w->spin.x + w->jitter.x);
    vxRotateY(vxCurrentMatrix(), w->spin.y + w->jitter.y);
    vxRotateZ(vxCurrentMatrix(), w->spin.z + w->jitter.z);
    VxObject* model = SentinarkFinds().ChunkNode(SentinarkData::Cursor3DModel);
    const VxMotion* motion = Cursor3DMotionFor(model);
    if (model != nullptr && motion != nullptr) vxDrawMotion(motion, model, w->animationFrame);
    else if (model != nullptr) vxDrawChunkObject(model);
    else vxDrawPlainBox3D(6.0f, 6.0f, 6.0f, 0xFFFF3030u);
    vxPopMatrix();
}

void Grobo3DCursorEnd(Task* cursor) {
    SetPlayerLightIndex(0, 0);
    if (GroboActive3DCursor == cursor) GroboActive3DCursor = nullptr;
    // The cursor's own record hangs in the velocity-work slot: freed here and
    // the slot cleared.
    if (cursor->velocityWork != nullptr) FreeTaskWorkSlot(cursor, &cursor->velocityWork);
}

int32_t HideGrobo3DCursor(Task* cursor) {
    Grobo3DCursorWork* w = Grobo3DCursorOf(cursor);
    if (w == nullptr || cursor->objectWork == nullptr || w->hold != 0) return 0;
    cursor->objectWork->flags |= kCursorHidden;
    return 1;
}
