// The parts that ride on the boss's body points: see last1_parts.h.
#include "src/boss/last1/last1_parts.h"

#include <algorithm>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/last1/last1.h"
#include "src/boss/last1/last1_body.h"
#include "src/boss/last1/last1_data.h"
#include "src/boss/last1/last1_draw.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/object/objects.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

Task* BL1UpdraftTask = nullptr;

namespace {

// ---- What the parts read of the boss

uint8_t PartsBossState() {
    return LastBoss1Task != nullptr && LastBoss1Task->objectWork != nullptr ? LastBoss1Task->objectWork->action
                                                                            : uint8_t(0xFF);
}
int32_t PartsAttackCode() { return LastBoss1Task != nullptr ? BL1BossAttackCode() : -1; }

float PartsDistance(const VxVector& a, const VxVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A part's record in the velocity slot.
template <class T>
T* PartOf(Task* task) {
    static_assert(sizeof(T) <= sizeof(PlayerVelocityWork), "a part's record fits the velocity slot");
    return task != nullptr && task->velocityWork != nullptr ? reinterpret_cast<T*>(task->velocityWork) : nullptr;
}

// ---- The weak point

struct WeakPoint {
    const VxVector* point;
    Task* boss;
    int32_t pulse;
    float pulseSine;
    float motionFrame;
};

constexpr uint8_t kWeakArmed = 0;
constexpr uint8_t kWeakStruck = 1;
constexpr uint16_t kWeakHurtFlag = 0x4;
constexpr uint8_t kWeakRoeCode = 7;
constexpr uint8_t kWeakDamageState = 10;
constexpr int32_t kWeakPulseStep = 0x200;
constexpr float kWeakDrop = 11.0f;

const CollisionShape kWeakShape = {
    0, kShapeSphere, 0x71, 0x21, 0x8400, {0.0f, -10.0f, 0.0f}, kBL1WeakPointRadius, 0, 0, 0, 0, 0};

void SetShapeLevels(Task* task, uint8_t attack, uint8_t defence) {
    if (task == nullptr || task->objectWork == nullptr || task->objectWork->collision == nullptr) return;
    CollisionRecord* c = task->objectWork->collision;
    if (c->shapes == nullptr || c->shapeCount == 0) return;
    CollisionShape& s = c->shapes[0];
    s.strength = uint8_t((s.strength & 0xF0u) | (attack & 3u) | ((defence & 3u) << 2));
}

void SetShapeAttack(Task* task, uint8_t attack) {
    if (task == nullptr || task->objectWork == nullptr || task->objectWork->collision == nullptr) return;
    CollisionRecord* c = task->objectWork->collision;
    if (c->shapes == nullptr || c->shapeCount == 0) return;
    CollisionShape& s = c->shapes[0];
    s.strength = uint8_t((s.strength & 0xFCu) | (attack & 3u));
}

void PulseWeakPoint(WeakPoint* w) {
    w->pulse = (w->pulse + kWeakPulseStep) & 0xFFFF;
    w->pulseSine = vxSin(w->pulse);
}

// ---- The blocker

const CollisionShape kBlockerShape = {0, kShapeCylinder, 0x77, 0xEC, 0, {0.0f, 0.0f, 0.0f}, 65.0f, 8.0f, 0.0f, 0, 0, 0};
constexpr float kBlockerHeight = 147.0f;

// ---- The splash watchers

struct SplashWatcher {
    const VxVector* point;
    float offset;
    uint8_t latched;
};

// ---- The tail-sound watcher

struct TailWatcher {
    const VxVector* point;
    const VxVector* reference;
    int32_t lastAngle;
    uint16_t flags;
};
constexpr uint16_t kTailSignChanged = 0x100;
constexpr uint16_t kTailRaised = 0x200;
constexpr int32_t kTailEffect = 60;

// ---- The updraft

struct Updraft {
    int16_t timer;
};
constexpr float kUpdraftNearCentre = 40.0f;

bool PlayerLiftable() {
    const ObjectWork* p = PlayerObjectWorks[0];
    const PlayerWork* w = PlayerWorks[0];
    if (p == nullptr) return false;
    if ((p->flags & 0x2000u) != 0) return false;  // riding a path
    const float dx = p->pos.x - kBL1ArenaCentre.x, dz = p->pos.z - kBL1ArenaCentre.z;
    if (std::sqrt(dx * dx + dz * dz) < kUpdraftNearCentre) return false;
    if (p->action == 57 && w != nullptr && w->motion.current == kBL1GlideMotionSlot) return false;
    return true;
}

float PlayerRise() {
    PlayerVelocityWork* v = PlayerVelocityWorks[0];
    return v != nullptr ? PlayerVelocityOf(v)->velocity.y : 0.0f;
}

void Lift(float v) { PushPlayerToAction8(0, 0.0f, v, 0.0f); }

bool BossLeftRoe() {
    const uint8_t s = PartsBossState();
    return s != 9 && s != 11;
}

void UpdraftDestructor(Task* task) {
    if (BL1UpdraftTask == task) BL1UpdraftTask = nullptr;
}

float Unit() { return float(crt::rand()) / 32768.0f; }

}  // namespace

// ---- The weak point

Task* CreateBL1WeakPoint(Task* boss, const VxVector* point) {
    if (boss == nullptr || point == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkVelocity, &BL1WeakPointExec, boss);
    if (t == nullptr || t->objectWork == nullptr) return nullptr;
    WeakPoint* w = PartOf<WeakPoint>(t);
    if (w == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    *w = {point, boss, 0, 0.0f, 0.0f};
    t->objectWork->pos = *point;
    t->objectWork->action = kWeakArmed;
    if (CollisionInit(t, &kWeakShape, 1, 3) != 0) CollisionSetRadius(t, 200.0f);
    t->display = &DisplayBL1WeakPoint;
    return t;
}

void BL1RearmWeakPoint(Task* weakPoint) {
    if (weakPoint == nullptr || weakPoint->objectWork == nullptr) return;
    SetShapeLevels(weakPoint, 1, 0);
    weakPoint->objectWork->flags &= uint16_t(~kWeakHurtFlag);
    weakPoint->objectWork->action = kWeakArmed;
}

void BL1WeakPointExec(Task* task) {
    if (WorldFrozen()) return;
    ObjectWork* o = task->objectWork;
    WeakPoint* w = PartOf<WeakPoint>(task);
    if (o == nullptr || w == nullptr) return;
    if (o->action == kWeakArmed) {
        CollisionRecord* c = o->collision;
        if (c != nullptr && (c->flags & kCollisionDamaged) != 0) {
            if (CollisionNextPlayerHitTask(task) != nullptr) {
                SetShapeLevels(task, 0, 3);
                o->action = kWeakStruck;
            } else {
                o->flags &= uint16_t(~kWeakHurtFlag);
            }
        }
        SetShapeAttack(task, PartsAttackCode() == kWeakRoeCode ? 0 : 1);
        PulseWeakPoint(w);
    } else {
        const uint8_t s = PartsBossState();
        if (s != kWeakDamageState && s != kBL1DefeatState) {
            SetShapeLevels(task, 1, 0);
            o->flags &= uint16_t(~kWeakHurtFlag);
            o->action = kWeakArmed;
        }
        if (w->pulseSine > -0.2f) PulseWeakPoint(w);
        if (GlobalFrameCounter % 5 != 0) {
            const VxVector at = {o->pos.x + (Unit() * 60.0f - 30.0f), o->pos.y + (Unit() * 15.0f - 5.0f),
                                 o->pos.z + (Unit() * 60.0f - 30.0f)};
            const VxVector up = {0.0f, 0.2f, 0.0f};
            SpawnExplosionParticle(&at, &up, 8.0f);
        }
    }
    if (w->point != nullptr) o->pos = *w->point;
    w->motionFrame += 2.0f;
    if (w->motionFrame > 6.0f) w->motionFrame -= 6.0f;
    CollisionRegister(task);
}

void DisplayBL1WeakPoint(Task* task) {
    ObjectWork* o = task->objectWork;
    WeakPoint* w = PartOf<WeakPoint>(task);
    if (o == nullptr || w == nullptr) return;
    VxObject* tree = Last1Finds().ChunkNode(Last1Data::WeakTree);
    VxObject* second = Last1Finds().ChunkNode(Last1Data::WeakSecond);
    const auto* motion = static_cast<const VxMotion*>(Last1Finds().Record(Last1Data::WeakMotion, sizeof(VxMotion)));
    if (tree == nullptr && second == nullptr) return;
    float saved[4];
    std::copy(VxColorOverride, VxColorOverride + 4, saved);
    const uint32_t savedFlags = VxDrawFlags;
    for (float& c : VxColorOverride) c = w->pulseSine;
    VxDrawFlags |= kVxDrawColorAdd;
    if (VxTexlist* list = BL1EffectTexlist()) vxSetTexlist(list);
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y - kWeakDrop, o->pos.z);
    const int32_t yaw = w->boss != nullptr && w->boss->objectWork != nullptr ? w->boss->objectWork->ang.y : 0;
    vxRotateY(vxCurrentMatrix(), yaw);
    vxResetChunkDrawState();
    if (tree != nullptr) vxWalkObjectTree(tree, &vxChunkNodeCallback);
    if (second != nullptr) {
        if (motion != nullptr)
            vxDrawShapeMotion(
                motion, nullptr, second, w->motionFrame,
                [](void* m) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(m)); }, 0);
        else vxWalkObjectTree(second, &vxChunkNodeCallback);
    }
    vxPopMatrix();
    VxDrawFlags = savedFlags;
    std::copy(saved, saved + 4, VxColorOverride);
    SetStageLight(StageLightIndexes.objectIndex);
}

// ---- The blocker

Task* CreateBL1Blocker(Task* boss) {
    if (boss == nullptr || boss->objectWork == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject, &BL1BlockerExec, boss);
    if (t == nullptr || t->objectWork == nullptr) return nullptr;
    ObjectWork* o = t->objectWork;
    o->pos = {boss->objectWork->pos.x, boss->objectWork->pos.y + kBlockerHeight, boss->objectWork->pos.z};
    if (CollisionInit(t, &kBlockerShape, 1, 4) != 0 && o->collision != nullptr) {
        o->collision->flags &= uint16_t(~kCollisionNearList);
        CollisionSetRadius(t, 200.0f);
    }
    return t;
}

void BL1BlockerExec(Task* task) {
    if (WorldFrozen()) return;
    CollisionRegister(task);
}

// ---- The splash watchers

Task* CreateBL1SplashWatcher(Task* boss, const VxVector* point, float heightOffset) {
    if (boss == nullptr || point == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkVelocity, &BL1SplashWatcherExec, boss);
    if (t == nullptr || t->objectWork == nullptr) return nullptr;
    SplashWatcher* s = PartOf<SplashWatcher>(t);
    if (s == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    *s = {point, heightOffset, 0};
    return t;
}

void BL1SplashWatcherExec(Task* task) {
    if (WorldFrozen()) return;
    ObjectWork* o = task->objectWork;
    SplashWatcher* s = PartOf<SplashWatcher>(task);
    if (o == nullptr || s == nullptr || s->point == nullptr) return;
    o->pos = {s->point->x, s->point->y + s->offset, s->point->z};
    if (s->latched == 0 && o->pos.y < kBL1SplashLine) {
        if (auto hook = reinterpret_cast<WaterSurfaceHookFn>(CommonObjectHooks[kHookWaterSurface])) {
            const VxAngle3 flat = {0, 0, 0};
            hook(&o->pos, &flat, 5.8f, 1.2f);
        }
        PlaySoundEffectAt(&o->pos, 4, 0, 0, 25);
        PlaySoundEffectAt(&o->pos, 5, 0, 0, 30);
        if (const ObjectWork* p = PlayerObjectWorks[0]) {
            const float d = PartsDistance(p->pos, o->pos);
            if (d < 150.0f) Vibrate(0, 5, 1, 3);
            else if (d < 250.0f) Vibrate(0, 5, 1, 1);
        }
        s->latched = 1;
    } else if (s->latched != 0 && o->pos.y > kBL1SplashRelease) {
        s->latched = 0;
    }
}

// ---- The tail-sound watcher

Task* CreateBL1TailWatcher(Task* boss, const VxVector* point, const VxVector* reference) {
    if (boss == nullptr || point == nullptr || reference == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkVelocity, &BL1TailWatcherExec, boss);
    if (t == nullptr || t->objectWork == nullptr) return nullptr;
    TailWatcher* w = PartOf<TailWatcher>(t);
    if (w == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    *w = {point, reference, 0, 0};
    return t;
}

void BL1TailWatcherExec(Task* task) {
    if (WorldFrozen()) return;
    ObjectWork* o = task->objectWork;
    TailWatcher* w = PartOf<TailWatcher>(task);
    const ObjectWork* p = PlayerObjectWorks[0];
    if (o == nullptr || w == nullptr || w->point == nullptr) return;
    o->pos = *w->point;
    if (p != nullptr) {
        const int32_t a = BL1ArenaAngleDiff(&o->pos, &p->pos);
        if ((a < 0) != (w->lastAngle < 0)) w->flags |= kTailSignChanged;
        w->lastAngle = a;
        if ((w->flags & kTailSignChanged) != 0 && std::abs(a) > 512) {
            PlaySoundEffectAt(&o->pos, kTailEffect, 0, 0, 0);
            w->flags &= uint16_t(~kTailSignChanged);
        }
    }
    if (w->reference != nullptr) {
        const float rise = o->pos.y - w->reference->y;
        if (rise > 100.0f) w->flags |= kTailRaised;
        if ((w->flags & kTailRaised) != 0 && rise < 5.0f) {
            PlaySoundEffectAt(&o->pos, kTailEffect, 0, 0, 0);
            w->flags &= uint16_t(~kTailRaised);
        }
    }
}

// ---- The updraft

Task* CreateBL1Updraft(Task* boss) {
    if (boss == nullptr || BL1UpdraftTask != nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkVelocity, &BL1UpdraftExec, boss);
    if (t == nullptr || t->objectWork == nullptr) return nullptr;
    Updraft* u = PartOf<Updraft>(t);
    if (u == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    u->timer = 0;
    t->objectWork->action = kBL1UpdraftRising;
    t->objectWork->pos = {kBL1ArenaCentre.x, 0.0f, kBL1ArenaCentre.z};
    t->destructor = &UpdraftDestructor;
    BL1UpdraftTask = t;
    return t;
}

void BL1UpdraftExec(Task* task) {
    if (WorldFrozen()) return;
    ObjectWork* o = task->objectWork;
    Updraft* u = PartOf<Updraft>(task);
    if (o == nullptr || u == nullptr) return;
    const ObjectWork* p = PlayerObjectWorks[0];
    switch (o->action) {
        case kBL1UpdraftRising:
            o->pos.y += kBL1UpdraftRise;
            if (o->pos.y >= kBL1UpdraftTop) {
                o->pos.y = kBL1UpdraftTop;
                o->action = kBL1UpdraftHolding;
            }
            if (BossLeftRoe()) o->action = kBL1UpdraftEnding;
            if (PlayerLiftable() && PlayerRise() <= 0.0f) Lift(4.0f);
            break;
        case kBL1UpdraftHolding:
            if (BossLeftRoe()) o->action = kBL1UpdraftEnding;
            if (PlayerLiftable() && p != nullptr && p->pos.y < o->pos.y && PlayerRise() <= 1.0f) {
                Vibrate(0, 0, 1, 1);
                u->timer = 3;
            }
            if (u->timer > 0 && PlayerLiftable()) {
                Lift(0.22f);
                --u->timer;
            }
            break;
        case kBL1UpdraftEnding: task->exec = &FreeTask; break;
        case kBL1UpdraftTimedPush:
            if (u->timer > 10 && PlayerLiftable()) Lift(0.65f);
            if (--u->timer <= 0) o->action = kBL1UpdraftIdle;
            break;
        default: break;
    }
}

float BL1UpdraftLevel() {
    return BL1UpdraftTask != nullptr && BL1UpdraftTask->objectWork != nullptr ? BL1UpdraftTask->objectWork->pos.y
                                                                              : 0.0f;
}

void BL1UpdraftRelease() {
    if (BL1UpdraftTask == nullptr || BL1UpdraftTask->objectWork == nullptr) return;
    BL1UpdraftTask->objectWork->action = kBL1UpdraftTimedPush;
    if (Updraft* u = PartOf<Updraft>(BL1UpdraftTask)) u->timer = 20;
}

void BL1UpdraftFinish() {
    if (BL1UpdraftTask != nullptr && BL1UpdraftTask->objectWork != nullptr)
        BL1UpdraftTask->objectWork->action = kBL1UpdraftEnding;
}

void BL1EggRideUpdraft(float* height, float* rise, int32_t* counter) {
    if (BL1UpdraftTask == nullptr || BL1UpdraftTask->objectWork == nullptr || height == nullptr || rise == nullptr ||
        counter == nullptr)
        return;
    const uint8_t state = BL1UpdraftTask->objectWork->action;
    const float level = BL1UpdraftTask->objectWork->pos.y;
    if (state == kBL1UpdraftTimedPush || state == kBL1UpdraftIdle) {
        *rise += 0.05f;
        *height += *rise;
        return;
    }
    if (state == kBL1UpdraftRising && *height < level) *height = level + Unit();
    if (std::fabs(*rise) > 0.05f) *rise *= 0.99f + 0.01f * Unit();
    if (*counter > 0) {
        --*counter;
    } else if (*height < level) {
        *rise += level - *height > 4.0f ? 1.8f : 0.005f;
        *counter = 3;
    }
    *rise = std::min(*rise, 2.0f) - 0.01f;
    *height += *rise;
}
