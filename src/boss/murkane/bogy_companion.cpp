// The ghost boss's small servants: the companion that carries the sand
// timer, the eyes of its model and the pulse of its model's glow. See
// bogy_fire.h.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_object.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/murkane/bogy.h"
#include "src/boss/murkane/bogy_fire.h"
#include "src/boss/murkane/murkane_data.h"
#include "src/enemy/e_ghost.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/ef_particles.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chamber_sandglass.h"

namespace {

constexpr const char* kBogyServantSource = "bogy_companion";

constexpr float kCompHover = -35.0f;
constexpr float kCompFleeHover = -36.0f;
constexpr int32_t kCompTurn = 512;
constexpr int32_t kCompFacing = 0x4000;  // the ghost's model faces along yaw + 0x4000
constexpr float kCompNear = 400.0f;
constexpr int32_t kCompHopSound = 0x4023;
constexpr int32_t kCompCallVoice = 2183;
constexpr int32_t kCompBackVoice = 2184;

// The report's angle thresholds by the boss's health (1 to 4).
constexpr int32_t kCompThresholds[5] = {0, 0x65E9, 0x5062, 0x3D25, 0x32F4};

BogyCompanionMove* CompMove(Task* task) {
    return task != nullptr && task->velocityWork != nullptr ? reinterpret_cast<BogyCompanionMove*>(task->velocityWork)
                                                            : nullptr;
}

bool CompIsChild(const Task* parent, const Task* t) {
    if (parent == nullptr || t == nullptr || parent->child == nullptr) return false;
    const Task* first = parent->child;
    const Task* c = first;
    do {
        if (c == t) return t->exec != nullptr && t->exec != &FreeTask && t->objectWork != nullptr;
        c = c->next;
    } while (c != nullptr && c != first);
    return false;
}

float CompXZ(const VxVector& a, const VxVector& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

int32_t CompHeading(const VxVector& from, const VxVector& to) {
    return crt::FloatToInt(std::atan2(to.x - from.x, to.z - from.z) * kRadiansToAngleF) & 0xFFFF;
}

ObjectWork* CompBossWork(Task* companion) {
    Task* boss = companion != nullptr ? companion->parent : nullptr;
    return boss != nullptr ? boss->objectWork : nullptr;
}

float CompBossHover(Task* companion) {
    BossWork* bw = GetBogyBossWork(companion != nullptr ? companion->parent : nullptr);
    if (bw == nullptr || bw->move == nullptr) return -40.0f;
    return BogyMove(bw->move).hover;
}

void CompSetDefence(Task* ghost, int32_t level) {
    if (ghost != nullptr && ghost->objectWork != nullptr && ghost->objectWork->collision != nullptr)
        CollisionSetShapeDefence(ghost, 0, level);
}

// Moves the ghost toward the target on the XZ plane: accelerate 0.16 a
// frame, the velocity kept at 0.9 of itself. The distance left.
float CompChase(BogyCompanionMove* m, ObjectWork* g, const VxVector& target) {
    VxVector to = {target.x - g->pos.x, 0.0f, target.z - g->pos.z};
    const float d = VecLength(to);
    if (d > 0.0f) to = VecScale(to, 0.16f / d);
    m->velocity = VecAdd(VecScale(m->velocity, 0.9f), to);
    m->velocity.y = 0.0f;
    g->pos.x += m->velocity.x;
    g->pos.z += m->velocity.z;
    return CompXZ(g->pos, target);
}

// ---- Eyes ----
BogyEyeWork*& EyeSlot(Task* eye) { return *reinterpret_cast<BogyEyeWork**>(eye->userWork); }

int32_t EyeRest(const BogyEyeWork* w) { return w->index == 0 ? -0x800 : 0x800; }

int32_t EyeTurnTo(int32_t current, int32_t target, int32_t step) {
    return int16_t(ApproachAngle(target, step, current));
}

// The horizontal angle from the eye's node point to player 0, relative to the
// boss's yaw, and the player's elevation seen from there.
void EyeLookAngles(const BogyEyeWork* w, const ObjectWork* boss, int32_t* direction, int32_t* elevation) {
    const ObjectWork* p = PlayerObjectWorks[0];
    const VxVector from = w->nodePoint != nullptr ? *w->nodePoint : boss->pos;
    if (p == nullptr) {
        *direction = 0;
        *elevation = 0;
        return;
    }
    *direction = SignedAngleDelta(CompHeading(from, p->pos), boss->ang.y);
    const float h = CompXZ(from, p->pos);
    *elevation = crt::FloatToInt(std::atan2(std::fabs(p->pos.y - from.y), h) * kRadiansToAngleF);
}

// ---- Glow ----
struct GlowRecord {
    BogyGlowDescriptor descriptor;
    int32_t phase;
    // The byte lies in the data module: it is put back only while the module
    // still holds it (a stage freed after the module is released must not
    // write into the freed image).
    bool inModule;
};
Task* gBogyGlow = nullptr;
uint8_t gBogyGlowSpareByte = 64;

GlowRecord*& GlowSlot(Task* glow) { return *reinterpret_cast<GlowRecord**>(glow->userWork); }

uint8_t GlowValue(const GlowRecord& r) {
    const float lo = r.descriptor.minimum, hi = r.descriptor.maximum;
    const float v = lo + (hi - lo) / 2.0f * (1.0f + vxSin(r.phase));
    return uint8_t(std::clamp(crt::FloatToInt(v + 0.5f), int32_t(r.descriptor.minimum), int32_t(r.descriptor.maximum)));
}

void BogyEyeFree(Task* task);
void BogyGlowFree(Task* task);

}  // namespace

// ---- Companion ----

Task* CreateBogyCompanion(Task* boss) {
    if (boss == nullptr || boss->objectWork == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkVelocity, &BogyCompanionExec, boss);
    if (t == nullptr) return nullptr;
    if (t->objectWork == nullptr || t->velocityWork == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    BogyCompanionMove* m = CompMove(t);
    m->hover = kCompHover;
    t->objectWork->action = kBogyCompanionIntro;
    MakeBogyCompanionGhost(t);
    return t;
}

Task* MakeBogyCompanionGhost(Task* companion) {
    BogyCompanionMove* m = CompMove(companion);
    ObjectWork* c = companion != nullptr ? companion->objectWork : nullptr;
    ObjectWork* boss = CompBossWork(companion);
    if (m == nullptr || c == nullptr || boss == nullptr) return nullptr;
    if (CompIsChild(companion, m->ghost)) m->ghost->exec = &FreeTask;
    m->ghost = nullptr;
    if (c->action != kBogyCompanionIntro) {
        c->action = kBogyCompanionTrack;
        m->hover = kCompHover;
    }
    c->nextAction = 0;
    c->flags = uint16_t(c->flags & ~kBogyCompanionFleeing);
    m->timer = 0;
    m->sparkleTimer = 0;
    m->velocity = {0.0f, 0.0f, 0.0f};
    m->ghostVelocityY = 0.0f;
    Task* g = CreateChildTask(kTaskWorkObject, &EnemyGhostExec, companion);
    if (g == nullptr) return nullptr;
    if (g->objectWork == nullptr) {
        FreeTask(g);
        return nullptr;
    }
    const VxVector at = BogyTrackPointAhead(boss->pos, kBogyCompanionLead);
    g->objectWork->pos = {at.x, m->hover, at.z};
    g->objectWork->ang = {0, boss->ang.y, 0};
    g->objectWork->scale = {6.0f, 0.0f, 0.0f};
    c->pos = g->objectWork->pos;
    m->ghost = g;
    return g;
}

Task* BogyCompanionGhost(Task* companion) {
    BogyCompanionMove* m = CompMove(companion);
    if (m == nullptr || !CompIsChild(companion, m->ghost)) return nullptr;
    return m->ghost;
}

void BogyCompanionExec(Task* task) {
    if (ObjectFreezeFlag != 0 || MiniEventActive != 0) return;
    ObjectWork* c = task->objectWork;
    BogyCompanionMove* m = CompMove(task);
    ObjectWork* boss = CompBossWork(task);
    Task* ghost = BogyCompanionGhost(task);
    if (c == nullptr || m == nullptr || boss == nullptr || ghost == nullptr) return;
    ObjectWork* g = ghost->objectWork;
    if (c->action == kBogyCompanionFlee) m->hover = kCompFleeHover;
    else if (c->action == kBogyCompanionTrack) m->hover = CompBossHover(task) + 5.0f;
    const ObjectWork* p = PlayerObjectWorks[0];
    switch (c->action) {
        case kBogyCompanionTrack: {
            const VxVector at = BogyTrackPointAhead(boss->pos, kBogyCompanionLead);
            g->pos.x = at.x;
            g->pos.z = at.z;
            const bool toBoss = boss->action == kBogyRegrow;
            if (toBoss || p != nullptr) {
                const int32_t target = CompHeading(g->pos, toBoss ? boss->pos : p->pos) - kCompFacing;
                g->ang.y = ApproachAngle(target, kCompTurn, g->ang.y);
            }
            break;
        }
        case kBogyCompanionFlee:
            if (c->nextAction == 0) {
                CompSetDefence(ghost, 3);
                PlayVoice(0, kCompCallVoice);
                c->nextAction = 1;
            }
            if (c->nextAction == 1) {
                if (CompChase(m, g, m->target) < 50.0f) {
                    m->target = BogyTrackPointAhead(boss->pos, kBogyCompanionLead);
                    c->nextAction = 2;
                }
            } else if (c->nextAction == 2) {
                m->target = BogyTrackPointAhead(boss->pos, kBogyCompanionLead);
                if (CompChase(m, g, m->target) < 40.0f) {
                    m->velocity = {0.0f, 0.0f, 0.0f};
                    g->pos.x = m->target.x;
                    g->pos.z = m->target.z;
                    c->flags = uint16_t(c->flags & ~kBogyCompanionFleeing);
                    PlayVoice(0, kCompBackVoice);
                    CompSetDefence(ghost, 0);
                    c->action = kBogyCompanionTrack;
                    c->nextAction = 0;
                }
            }
            break;
        case kBogyCompanionIntro:
            if (c->nextAction == 0) {
                g->ang.y = (boss->ang.y + kCompFacing) & 0xFFFF;
                m->timer = boss->spare;
                c->nextAction = 1;
            } else {
                if (m->hover < kCompHover) m->hover -= 0.25f;
                if (--m->timer < 60) {
                    g->ang.y = (g->ang.y - kCompFacing) & 0xFFFF;
                    m->hover = kCompHover;
                    c->action = kBogyCompanionTrack;
                    c->nextAction = 0;
                }
            }
            break;
        default: break;
    }
    // The hop.
    if (c->action == kBogyCompanionFlee) {
        m->hopSpeed = 1.0f;
        m->hopGravity = 0.1f;
    } else if (p != nullptr && CompXZ(p->pos, g->pos) <= kCompNear) {
        m->hopSpeed = 1.4f;
        m->hopGravity = 0.08f;
    } else {
        m->hopSpeed = 1.0f;
        m->hopGravity = 0.04f;
    }
    if (g->pos.y <= m->hover) {
        m->ghostVelocityY = m->hopSpeed;
        PlaySoundEffectAt(&g->pos, kCompHopSound, SoundOwnerKey(ghost), 0, 0);
    }
    m->ghostVelocityY -= m->hopGravity;
    g->pos.y += m->ghostVelocityY;
    // The sparkles.
    if (++m->sparkleTimer >= 4) {
        m->sparkleTimer = 0;
        const int32_t r = RandomDegreesAngle(0.0f, 360.0f);
        const VxVector v = {0.5f * vxSin(r), 0.5f, 0.5f * vxCos(r)};
        SpawnRingSparkle(&g->pos, &v, 1.5f);
    }
    c->pos = g->pos;
}

int32_t BogyCompanionThreshold(int32_t health) { return kCompThresholds[std::clamp(health, 1, 4)]; }

int32_t BogyCompanionReport(Task* companion) {
    Task* ghost = BogyCompanionGhost(companion);
    ObjectWork* c = companion != nullptr ? companion->objectWork : nullptr;
    ObjectWork* boss = CompBossWork(companion);
    const ObjectWork* p = PlayerObjectWorks[0];
    if (ghost == nullptr || c == nullptr) return 255;
    if (boss == nullptr || p == nullptr) return 0;
    const BossWork* bw = GetBogyBossWork(companion->parent);
    const int32_t health = bw != nullptr ? crt::FloatToInt(bw->health) : 4;
    const int32_t player = BogyAngleAboutCentre(p->pos);
    const int32_t g = std::abs(SignedAngleDelta(BogyAngleAboutCentre(ghost->objectWork->pos), player));
    const int32_t b = std::abs(SignedAngleDelta(BogyAngleAboutCentre(boss->pos), player));
    if (g < BogyCompanionThreshold(health) && b >= g) {
        BogyCompanionMove* m = CompMove(companion);
        c->flags = uint16_t(c->flags | kBogyCompanionFleeing);
        if (m != nullptr) m->target = boss->pos;
        c->action = kBogyCompanionFlee;
        c->nextAction = 0;
        return 1;
    }
    return 0;
}

int32_t BogyCarrySandTimer(Task* sandTimer, Task* companion) {
    Task* ghost = BogyCompanionGhost(companion);
    const CollisionRecord* col = ghost != nullptr ? ghost->objectWork->collision : nullptr;
    const bool disabled =
        col != nullptr && col->shapes != nullptr && col->shapeCount > 0 && (col->shapes[0].flags & kShapeDisabled) != 0;
    if (ghost == nullptr || disabled) {
        if (sandTimer != nullptr && sandTimer->objectWork != nullptr)
            ThrowSandglass(sandTimer, BogyAngleAboutCentre(sandTimer->objectWork->pos));
        return 0;
    }
    const ObjectWork* g = ghost->objectWork;
    VxVector at = {g->pos.x, g->pos.y + 20.0f, g->pos.z};
    if (companion->objectWork != nullptr && (companion->objectWork->flags & kBogyCompanionFleeing) != 0) {
        const int32_t a = g->ang.y + kCompFacing;
        at = {g->pos.x + 20.0f * vxSin(a), g->pos.y, g->pos.z + 20.0f * vxCos(a)};
    }
    if (sandTimer != nullptr) CarrySandglass(sandTimer, &at, g->ang.y + kCompFacing);
    return 1;
}

int32_t IsBogyCompanionReady(Task* companion) {
    return companion != nullptr && companion->objectWork != nullptr &&
                   companion->objectWork->action == kBogyCompanionTrack
               ? 1
               : 0;
}

int32_t IsBogyCompanionFleeing(Task* companion) {
    return companion != nullptr && companion->objectWork != nullptr &&
                   (companion->objectWork->flags & kBogyCompanionFleeing) != 0
               ? 1
               : 0;
}

// ---- Eyes ----

Task* CreateBogyEye(Task* boss, const BogyEyeDescriptor* descriptor) {
    if (boss == nullptr || boss->objectWork == nullptr || descriptor == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkUser, &BogyEyeExec, boss);
    if (t == nullptr) return nullptr;
    auto* w = static_cast<BogyEyeWork*>(CallocTagged(1, sizeof(BogyEyeWork), kBogyServantSource, __LINE__));
    if (t->objectWork == nullptr || t->userWork == nullptr || w == nullptr) {
        if (w != nullptr) FreeTagged(w, kBogyServantSource, __LINE__);
        FreeTask(t);
        return nullptr;
    }
    EyeSlot(t) = w;
    t->destructor = &BogyEyeFree;
    w->index = descriptor->index;
    w->node = descriptor->node;
    w->nodePoint = descriptor->nodePoint;
    w->bossState = &boss->objectWork->action;
    w->bossSubState = &boss->objectWork->nextAction;
    w->bossYaw = &boss->objectWork->ang.y;
    if (w->node != nullptr)
        for (int i = 0; i < 3; ++i) w->keptAngles[i] = w->node->ang[i];
    w->mode = kBogyEyeIdle;
    w->tilt = 0x1800;
    w->targetTilt = 0x1800;
    w->direction = EyeRest(w);
    w->targetDirection = w->direction;
    return t;
}

BogyEyeWork* BogyEyeWorkOf(Task* eye) { return eye != nullptr && eye->userWork != nullptr ? EyeSlot(eye) : nullptr; }

void SetBogyEyeMode(Task* eye, int32_t mode) {
    BogyEyeWork* w = BogyEyeWorkOf(eye);
    if (w == nullptr || mode == w->mode || mode < 0 || mode > 3) return;
    switch (mode) {
        case kBogyEyeIdle:
            w->targetTilt = 0x1800;
            w->targetDirection = EyeRest(w);
            w->idlePhase = 0;
            break;
        case kBogyEyeLook: {
            w->targetTilt = 0x2000;
            int32_t elevation = 0;
            const ObjectWork* boss = eye->parent != nullptr ? eye->parent->objectWork : nullptr;
            if (boss != nullptr) EyeLookAngles(w, boss, &w->targetDirection, &elevation);
            break;
        }
        case kBogyEyeCentred:
            w->targetTilt = 0;
            w->targetDirection = 0;
            break;
        case kBogyEyeRoll:
            w->targetTilt = 0x1000;
            w->targetDirection = 0;
            w->idlePhase = 0;
            break;
        default: break;
    }
    w->pendingMode = uint8_t(mode);
    w->mode = kBogyEyeChanging;
}

void CloseBogyEye(Task* eye) {
    BogyEyeWork* w = BogyEyeWorkOf(eye);
    if (w == nullptr || w->mode == kBogyEyeChanging || w->mode == kBogyEyeCentred) return;
    SetBogyEyeMode(eye, kBogyEyeCentred);
}

void BogyEyeExec(Task* task) {
    if (ObjectFreezeFlag != 0 || MiniEventActive != 0) return;
    BogyEyeWork* w = BogyEyeWorkOf(task);
    ObjectWork* o = task->objectWork;
    const ObjectWork* boss = task->parent != nullptr ? task->parent->objectWork : nullptr;
    if (w == nullptr || o == nullptr || boss == nullptr) return;
    int32_t elevation = 0;
    // 1. The mode's step.
    switch (w->mode) {
        case kBogyEyeIdle:
            w->direction = EyeRest(w) + crt::FloatToInt(float(0x1800) * vxSin(w->idlePhase));
            w->idlePhase += 0x300;
            break;
        case kBogyEyeLook: {
            int32_t toward = 0;
            EyeLookAngles(w, boss, &toward, &elevation);
            w->direction = EyeTurnTo(w->direction, toward, 0x80);
            break;
        }
        case kBogyEyeCentred: w->direction = 0; break;
        case kBogyEyeRoll:
            w->direction = w->idlePhase;
            w->idlePhase += w->index == 0 ? -0x400 : 0x400;
            break;
        case kBogyEyeChanging:
            w->tilt = EyeTurnTo(w->tilt, w->targetTilt, 0x80);
            w->direction = EyeTurnTo(w->direction, w->targetDirection, 0x80);
            if (w->tilt == w->targetTilt) {
                w->mode = w->pendingMode;
                o->nextAction = 0;
            }
            break;
        default: break;
    }
    // 2. The angles.
    if (w->mode == kBogyEyeCentred) {
        o->ang.x = 0;
        o->ang.z = 0;
    } else {
        o->ang.x = crt::FloatToInt(float(w->tilt) * vxSin(w->direction));
        const int32_t zTilt = w->mode == kBogyEyeLook ? std::min(w->tilt, elevation) : w->tilt;
        o->ang.z = crt::FloatToInt(float(zTilt) * vxCos(w->direction));
    }
    // 3. The mode by the boss's state.
    if (w->mode != kBogyEyeChanging) {
        int32_t want = w->mode;
        const uint8_t s = boss->action;
        if (s == kBogyIntro) {
            want = kBogyEyeIdle;
        } else if (s >= kBogyDrift && s <= kBogyFollow) {
            const ObjectWork* p = PlayerObjectWorks[0];
            const float d = p != nullptr ? CompXZ(p->pos, boss->pos) : 1.0e9f;
            if (w->mode == kBogyEyeIdle) {
                const bool facing =
                    p != nullptr && std::abs(SignedAngleDelta(CompHeading(boss->pos, p->pos), boss->ang.y)) < 0x3000;
                if (d < 200.0f && facing) want = kBogyEyeLook;
            } else if (w->mode == kBogyEyeLook) {
                if (d > 300.0f) want = kBogyEyeIdle;
            } else {
                want = kBogyEyeIdle;
            }
        } else if (s == kBogyVolley) {
            want = kBogyEyeLook;
        } else if (s == kBogyWarp || s == kBogyKnocked) {
            want = kBogyEyeRoll;
        } else {
            want = kBogyEyeCentred;
        }
        if (want != w->mode) SetBogyEyeMode(task, want);
    }
    if (w->node != nullptr) {
        w->node->ang[0] = o->ang.x;
        w->node->ang[1] = o->ang.y;
        w->node->ang[2] = o->ang.z;
    }
}

namespace {

void BogyEyeFree(Task* task) {
    BogyEyeWork* w = BogyEyeWorkOf(task);
    if (w == nullptr) return;
    EyeSlot(task) = nullptr;
    if (w->node != nullptr)
        for (int i = 0; i < 3; ++i) w->node->ang[i] = w->keptAngles[i];
    FreeTagged(w, kBogyServantSource, __LINE__);
}

void BogyGlowFree(Task* task) {
    GlowRecord* r = task->userWork != nullptr ? GlowSlot(task) : nullptr;
    if (gBogyGlow == task) gBogyGlow = nullptr;
    if (r == nullptr) return;
    GlowSlot(task) = nullptr;
    if (r->descriptor.byte != nullptr && (!r->inModule || InsideDataModule(r->descriptor.byte, 1)))
        *r->descriptor.byte = r->descriptor.rest;
    FreeTagged(r, kBogyServantSource, __LINE__);
}

}  // namespace

// ---- Glow ----

Task* CreateBogyGlow(Task* boss, const BogyGlowDescriptor* descriptor) {
    if (boss == nullptr || gBogyGlow != nullptr) return nullptr;
    BogyGlowDescriptor d = {64, 100, 64, 0, 180, nullptr};
    if (descriptor != nullptr) {
        d = *descriptor;
    } else {
        d.byte = static_cast<uint8_t*>(MurkaneFinds().Record(MurkaneData::BossGlowByte, 1));
    }
    static bool saidByte = false;
    if (d.byte == nullptr) {
        SayOnce(saidByte, "ghost boss: no glow byte in the boss model; the glow pulses unseen\n");
        d.byte = &gBogyGlowSpareByte;
    }
    if (d.period < 1) d.period = 1;
    if (d.maximum < d.minimum) std::swap(d.maximum, d.minimum);
    Task* t = CreateChildTask(kTaskWorkUser, &BogyGlowExec, boss);
    if (t == nullptr) return nullptr;
    auto* r = static_cast<GlowRecord*>(CallocTagged(1, sizeof(GlowRecord), kBogyServantSource, __LINE__));
    if (t->userWork == nullptr || r == nullptr) {
        if (r != nullptr) FreeTagged(r, kBogyServantSource, __LINE__);
        FreeTask(t);
        return nullptr;
    }
    r->descriptor = d;
    r->inModule = InsideDataModule(d.byte, 1);
    r->phase = -0x4000;
    GlowSlot(t) = r;
    t->destructor = &BogyGlowFree;
    *d.byte = GlowValue(*r);
    gBogyGlow = t;
    return t;
}

void BogyGlowExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    GlowRecord* r = task->userWork != nullptr ? GlowSlot(task) : nullptr;
    if (r == nullptr) return;
    r->phase = (r->phase + 65536 / r->descriptor.period) & 0xFFFF;
    *r->descriptor.byte = GlowValue(*r);
}

Task* BogyGlowTask() { return gBogyGlow; }
