// Rings: see o_ring.h.
#include "src/object/o_ring.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/object/o_degring_linear.h"
#include "src/object/ef_particles.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/player/player_miss.h"
#include "src/player/player_powerup.h"
#include "src/player/score.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"

RingModel* RingModelHead = nullptr;
uint8_t RingModelsDirty = 0;
Task* RingModelTask = nullptr;
int32_t RingFloorPhase = 0;
uint8_t HiddenObjectMask = 0;
uint8_t ShowHiddenObjects = 0;
VxChunkModel* RingLodModels[3] = {nullptr, nullptr, nullptr};
VxChunkModel* RingFloorMarkModel = nullptr;
VxChunkModel* HiddenRingModel = nullptr;

namespace {

constexpr const char* kRingSource = "..\\..\\src\\OBJECT\\o_ring";
constexpr float kNoFloorMark = 1000000.0f;

int32_t TakeFloorPhase() {
    const int32_t phase = RingFloorPhase;
    RingFloorPhase = RingFloorPhase >= 8 ? 0 : RingFloorPhase + 1;
    return phase;
}

CollisionShape RingShape() {
    CollisionShape s{};
    s.form = kShapeSphere;
    s.classMask = 0xB0;
    s.flags = 0x680000;
    s.a = 5.0f;
    return s;
}

int32_t InitRingCollision(Task* task, int32_t collisionClass) {
    const CollisionShape shape = RingShape();
    if (!CollisionInit(task, &shape, 1, collisionClass)) return 0;
    CollisionSetRadius(task, 5.0f);
    return 1;
}

// Registers the collision with the position lowered by 2 in y.
void RegisterLowered(Task* task) {
    ObjectWork* o = task->objectWork;
    o->pos.y -= 2.0f;
    CollisionRegister(task);
    o->pos.y += 2.0f;
}

bool PlayerMissed(int32_t p) {
    const PlayerWork* w = PlayerWorks[p];
    return w && (w->status & kPlayerStatusMissed) != 0;
}

// The player task that touched the ring in the last pass, or -2 when none; the
// player's number (or -1 when it has none) otherwise.
int32_t RingTouchingPlayer(Task* task) {
    if (!task->objectWork->collision || !CollisionWasHit(task)) return -2;
    Task* player = CollisionNextPlayerHitTask(task);
    if (!player) return -2;
    return GetPlayerNumberOfTask(player);
}

// The range test of every ring: the slot's unload range, 410 squared without.
int32_t RingRangeOut(Task* task) {
    const float range = task->setEntry ? task->setEntry->unloadRangeSquared : kSetUnloadRangeSquared;
    return CheckRangeOut(task, range);
}

RingWork* AllocRingWork(Task* task) {
    auto* w = static_cast<RingWork*>(CallocTagged(1, sizeof(RingWork), kRingSource, 20));
    if (w) task->auxWork = reinterpret_cast<TaskAuxWork*>(w);
    return w;
}

void SetHidden(RingModel* m, bool hidden) {
    if (!m) return;
    if (hidden) m->object.flags |= kRingModelHidden;
    else m->object.flags &= ~kRingModelHidden;
}

// The floor coordinate 100 units from the position along the gravity axis.
float FloorAlongAxis(const VxVector& p, int32_t axis) {
    switch (axis) {
        case 0: return p.x - 100.0f;
        case 1: return p.x + 100.0f;
        case 2: return p.y - 100.0f;
        case 3: return p.y + 100.0f;
        case 4: return p.z - 100.0f;
        case 5: return p.z + 100.0f;
        default: return p.y - 100.0f;
    }
}

float& AxisCoordinate(VxVector& v, int32_t axis) {
    switch (axis) {
        case 0:
        case 1: return v.x;
        case 4:
        case 5: return v.z;
        default: return v.y;
    }
}

float Clamp4(float v) { return v < -4.0f ? -4.0f : (v > 4.0f ? 4.0f : v); }

TobitiriFloor* RingFloorOf(Task* task) { return reinterpret_cast<TobitiriFloor*>(task->userWork); }

// Gives the rewards of a collected ring to player p (0 or 1, not missed).
void Reward(int32_t p, bool score) {
    if (p != 0 && p != 1) return;
    if (PlayerMissed(p)) return;
    if (score) AddScore(10);
    AddRings(p, 1);
    if (!score) PlayRingCollectSound(p);
    AddPlayerHealth(p, 0.1f);
    if (score) PlayRingCollectSound(p);
}

void DrawWithFogOff(void (*draw)()) {
    const uint8_t fog = vxFogSettings.enable;
    if (fog && !vxFogSettings.lock) {
        vxFogSettings.enable = 0;
        vxApplyFog();
    }
    draw();
    if (fog && !vxFogSettings.lock) {
        vxFogSettings.enable = fog;
        vxApplyFog();
    }
}

}  // namespace

RingWork* RingWorkOf(Task* ring) { return ring ? reinterpret_cast<RingWork*>(ring->auxWork) : nullptr; }
RingModel* RingModelOf(Task* ring) { return ring ? reinterpret_cast<RingModel*>(ring->spare[1]) : nullptr; }

namespace {
void SetRingModel(Task* ring, RingModel* m) { ring->spare[1] = reinterpret_cast<uintptr_t>(m); }

// The start step both placed kinds share: the floor-check phase (scale X -1
// takes one), the floor below (angle X 1: a floating ring that never checks
// it), then idle with the ring's collision kind and its destructor.
void SettleRing(Task* task, RingWork* w) {
    ObjectWork* o = task->objectWork;
    o->nextAction = static_cast<uint8_t>(o->scale.x == -1.0f ? TakeFloorPhase() : -1);
    if (o->ang.x == 1) {
        w->flags |= 1;
        o->scale.y = kNoFloor;
    } else {
        VxAngle3 slope{};
        o->scale.y = GetFloorBelow(o->pos.x, o->pos.y, o->pos.z, &slope);
        o->ang.x = slope.x;
        o->ang.z = slope.z;
    }
    o->action = kRingIdle;
    o->kind = 17;
    o->scale.x = -2.0f;
    o->scale.z = -4.0f;
    task->destructor = ReleaseRing;
}
}  // namespace

int32_t GetGravityAxis(const VxVector* g) {
    if (g->z < -0.9f) return 4;
    if (g->z > 0.9f) return 5;
    if (g->y < -0.9f) return 2;
    if (g->y > 0.9f) return 3;
    if (g->x < -0.9f) return 0;
    return g->x > 0.9f ? 1 : 0;
}

// ---------------------------------------------------------------- line links

// A child of a ring line or circle keeps its entry in the velocity-work slot,
// which it does not own; the task's first spare word says the slot holds one.
namespace {
constexpr uint32_t kLineLinked = 0x4C494E4Bu;

// The collected ring's entry: marked collected, without a task; the link dropped.
void MarkLineEntryCollected(Task* ring) {
    if (RingLineEntry* e = RingLineLinkOf(ring)) {
        e->flags |= kRingLineCollected;
        if (e->task == ring) e->task = nullptr;
    }
    UnlinkRingFromLine(ring);
}
}  // namespace

RingLineEntry* RingLineLinkOf(Task* ring) {
    if (!ring || ring->spare[0] != kLineLinked) return nullptr;
    return reinterpret_cast<RingLineEntry*>(ring->velocityWork);
}

void LinkRingToLine(Task* ring, RingLineEntry* entry) {
    if (!ring || !entry || !ring->objectWork || ring->objectWork->action != kRingStart) return;
    ring->velocityWork = reinterpret_cast<PlayerVelocityWork*>(entry);
    ring->spare[0] = kLineLinked;
    ring->destructor = ReleaseRing;  // clears the entry's task whenever the child goes
    entry->task = ring;
    ring->objectWork->action = kRingLineChild;
}

void UnlinkRingFromLine(Task* ring) {
    if (!ring) return;
    if (ring->spare[0] == kLineLinked) ring->velocityWork = nullptr;
    ring->spare[0] = 0;
}

// ---------------------------------------------------------------- placed rings

void Ring(Task* task) {
    if (RingRangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    if (RingModel* m = RingModelOf(task)) {
        std::memcpy(m->object.pos, &o->pos, sizeof m->object.pos);
        m->object.ang[0] = o->ang.x;
        m->object.ang[1] = o->ang.y;
        m->object.ang[2] = o->ang.z;
        m->floorAngles = o->ang;
        m->floorHeight = o->scale.y != kNoFloor ? o->scale.y : kNoFloor;
    }
    switch (o->action) {
        case kRingStart:
        case kRingLineChild: {
            if (o->action == kRingStart) UnlinkRingFromLine(task);  // no line link
            RingWork* w = AllocRingWork(task);
            if (!w) return;
            if (!InitRingCollision(task, 6)) return;
            o->collision->flags |= 0x40;
            SettleRing(task, w);
            if (RingModel* m = AllocRingModel()) {
                SetRingModel(task, m);
                m->object.model = task;  // the alive marker
                std::memcpy(m->object.pos, &o->pos, sizeof m->object.pos);
                m->object.ang[0] = o->ang.x;
                m->object.ang[1] = o->ang.y;
                m->object.ang[2] = o->ang.z;
                m->floorAngles = o->ang;
                m->floorHeight = kNoFloor;
            }
            return;
        }
        case kRingIdle: {
            const int32_t p = RingTouchingPlayer(task);
            if (p != -2) {
                o->action = kRingGone;
                Reward(p, true);
                SpawnRingCollectSparkle(task);
                return;
            }
            if (AttractRingToPlayer(task)) {
                o->scale.y = kNoFloor;
            } else {
                CollisionRegister(task);
                if (!WorldFrozen()) o->ang.y += 364;
            }
            const RingWork* w = RingWorkOf(task);
            int8_t phase = static_cast<int8_t>(o->nextAction);
            if (o->scale.y != kNoFloor && w && !(w->flags & 1) && phase >= 0) {
                --phase;
                if (phase < 0) {
                    phase = 8;
                    const ObjectWork* cam = CameraObjectWork;
                    bool near = true;
                    if (cam) {
                        const float dx = cam->pos.x - o->pos.x, dy = cam->pos.y - o->pos.y, dz = cam->pos.z - o->pos.z;
                        near = dx * dx + dy * dy + dz * dz < 160000.0f;
                    }
                    if (near) {
                        VxAngle3 slope{};
                        const float floor = GetFloorBelow(o->pos.x, o->pos.y, o->pos.z, &slope);
                        if (std::fabs(floor - o->scale.y) < 8.0f) {
                            o->pos.y += floor - o->scale.y;
                            o->scale.y = floor;
                        } else {
                            o->action = kRingGone;
                            const VxVector at{o->pos.x, o->pos.y - 10.0f, o->pos.z};
                            CreateTobitiri(&at, crt::FloatToInt(crt::Rand01() * 360.0f * kDegreesToAngleF));
                        }
                    }
                }
                o->nextAction = static_cast<uint8_t>(phase);
            }
            return;
        }
        case kRingGone:
        default:
            MarkLineEntryCollected(task);
            if (task->setEntry) DestroySetObject(task);
            else task->exec = FreeTask;
            return;
    }
}

// ---------------------------------------------------------------- hidden rings

void SGRing(Task* task) {
    if (RingRangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    switch (o->action) {
        case kRingStart:
        case kRingLineChild: {
            if (o->action == kRingStart) UnlinkRingFromLine(task);
            RingWork* w = AllocRingWork(task);
            if (!w) return;
            SettleRing(task, w);
            task->display = DisplaySGRing;
            return;
        }
        case kRingIdle:
            for (int32_t p = 0; p < 2; ++p) {
                ObjectWork* po = PlayerObjectWorks[p];
                if (!po || !po->collision || !po->collision->shapes || po->collision->shapeCount == 0) break;
                if (!(HiddenObjectMask & (1u << p))) continue;
                VxVector centre{};
                CollisionShapeCenter(po, &po->collision->shapes[0], &centre);
                if (vxDistance(&o->pos, &centre) < 14.0f) {
                    o->action = kRingGone;
                    Reward(p, true);
                    SpawnRingCollectSparkle(task);
                    return;
                }
            }
            if (!WorldFrozen()) o->ang.y += 364;
            return;
        default:
            MarkLineEntryCollected(task);
            if (task->setEntry) DestroySetObject(task);
            else task->exec = FreeTask;
            return;
    }
}

void DisplaySGRing(Task* task) {
    ObjectWork* o = task->objectWork;
    if (!o) return;
    if (!(HiddenObjectMask & (1u << (CurrentViewportIndex & 1))) && !ShowHiddenObjects) return;
    static ObjectWork* s_ring;
    s_ring = o;
    DrawWithFogOff([] {
        ObjectWork* r = s_ring;
        if (r->scale.y != kNoFloor && RingFloorMarkModel && vxPushMatrix()) {
            VxMatrix* m = vxCurrentMatrix();
            vxTranslate(m, r->pos.x, r->scale.y + 0.2f, r->pos.z);
            vxRotateZ(m, r->ang.z);
            vxRotateX(m, r->ang.x);
            vxRotateY(m, r->ang.y);
            vxScale(m, 0.8f, 1.0f, 0.4f);
            vxDrawChunkModel(RingFloorMarkModel);
            vxPopMatrix();
        }
        if (HiddenRingModel && vxPushMatrix()) {
            vxTranslate(vxCurrentMatrix(), r->pos.x, r->pos.y, r->pos.z);
            vxRotateY(vxCurrentMatrix(), r->ang.y);
            vxDrawChunkModel(HiddenRingModel);
            vxPopMatrix();
        }
    });
}

// ---------------------------------------------------------------- scattered rings

Task* CreateTobitiri(const VxVector* position, int32_t heading) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 2, Tobitiri, "Tobitiri");
    if (!t) return nullptr;
    t->objectWork->pos = *position;
    t->objectWork->ang.y = heading;
    return t;
}

void ScatterPlayerRings(int32_t player) {
    if (player < 0 || player >= kPlayerSlotCount) return;
    const int32_t n = LiveCounters.rings[player & 1];
    if (n <= 0) {
        const PlayerWork* w = PlayerWorks[player];
        if (w && (w->characterId == 6 || w->characterId == 7)) return;
        KillPlayer(player);
        return;
    }
    AddRings(player, -n);
    const int32_t count = n < 20 ? n : 20;
    const float r = crt::Rand01() * 360.0f;
    const ObjectWork* po = PlayerObjectWorks[player];
    const VxVector at = po ? po->pos : VxVector{0.0f, 0.0f, 0.0f};
    for (int32_t k = 0; k < count; ++k) {
        const float degrees = static_cast<float>(k * 360 / count) + r;
        CreateTobitiri(&at, crt::FloatToInt(degrees * kDegreesToAngleF));
    }
    PlaySoundEffect(0x8014, 0, 0, 0);
}

void Tobitiri(Task* task) {
    if (CheckRangeOut(task, kSetUnloadRangeSquared)) return;
    ObjectWork* o = task->objectWork;
    TobitiriFloor* floor = RingFloorOf(task);
    RingWork* w = RingWorkOf(task);
    if (!floor) {
        task->exec = FreeTask;
        return;
    }
    uint16_t& age = o->spare;
    if (RingModel* m = RingModelOf(task); m && w) {
        std::memcpy(m->object.pos, &o->pos, sizeof m->object.pos);
        const int32_t spin = crt::FloatToInt(w->spin * kDegreesToAngleF);
        m->object.ang[1] = spin;
        m->floorAngles = {o->ang.x, spin, o->ang.z};
        m->floorHeight = (o->action == kTobitiriFlying ? floor->floor : w->restHeight) + 0.4f;
        if (o->action != kTobitiriFlying) SetHidden(m, (age & 2) == 0);
        else SetHidden(m, WorldFrozen() && !w->frozenBorn && o->nextAction <= 46);
    }
    const int32_t axis = GetGravityAxis(&Gravity.direction);
    switch (o->action) {
        case kTobitiriNew: {
            w = AllocRingWork(task);
            if (!w) return;
            w->frozenBorn = ParticleFreeze;
            floor->floor = FloorAlongAxis(o->pos, axis);
            floor->countdown = static_cast<float>(TakeFloorPhase());
            if (!InitRingCollision(task, 7)) return;
            o->action = kTobitiriFlying;
            const VxVector& g = Gravity.direction;
            o->pos = {o->pos.x - g.x * 10.0f, o->pos.y - g.y * 10.0f, o->pos.z - g.z * 10.0f};
            const VxVector local{0.4f * vxSin(o->ang.y), 1.8f, 0.4f * vxCos(o->ang.y)};
            VxMatrix turn;
            vxIdentityMatrix(&turn);
            if (Gravity.angleZ & 0xFFFF) vxRotateZ(&turn, Gravity.angleZ);
            if (Gravity.angleX & 0xFFFF) vxRotateX(&turn, Gravity.angleX);
            vxMatrixTransform(&turn, &o->scale, &local, 1);
            w->spin = crt::Rand01() * 360.0f;
            o->collision->flags &= static_cast<uint16_t>(~0x40u);
            task->destructor = ReleaseRing;
            if (RingModel* m = AllocRingModel()) {
                SetRingModel(task, m);
                m->object.model = task;
                std::memcpy(m->object.pos, &o->pos, sizeof m->object.pos);
                m->floorAngles = {0, 0, 0};
                m->floorHeight = o->pos.y - 2.0f;
            }
            return;
        }
        case kTobitiriFlying: {
            if (!w) return;
            if (!WorldFrozen()) w->spin += 5.0f;
            const int32_t p = RingTouchingPlayer(task);
            if (p != -2) {
                o->collision->flags &= static_cast<uint16_t>(~kCollisionTouched);
                w->spin = 0.0f;
                o->action = kTobitiriCollected;
                o->scale.x = -2.0f;
                o->scale.z = -4.0f;
                o->pos.y -= 2.0f;
                Reward(p, false);
                return;
            }
            floor->countdown -= 1.0f;
            if (floor->countdown < 0.0f) {
                LandSurroundQuery q{};
                const VxVector& g = Gravity.direction;
                q.point = {o->pos.x + g.x * 2.0f, o->pos.y + g.y * 2.0f, o->pos.z + g.z * 2.0f};
                FindSurroundingSurfaces(&q);
                if (axis >= 0 && axis < 6 && q.hits[axis].found) {
                    floor->floor = q.hits[axis].value;
                    o->ang.x = q.hits[axis].angleX;
                    o->ang.z = q.hits[axis].angleZ;
                } else {
                    floor->floor = FloorAlongAxis(o->pos, axis);
                }
                floor->countdown = 8.0f;
            }
            if (!WorldFrozen()) {
                ++age;
                if (age > 240) {
                    o->action = kTobitiriResting;
                    w->restHeight = floor->floor;
                    age = 0;
                    o->scale.x = 0.0f;
                    o->scale.z = 0.0f;
                    return;
                }
                VxVector& v = o->scale;
                const VxVector& g = Gravity.direction;
                v.x += g.x * 0.08f;
                v.y += g.y * 0.08f;
                v.z += g.z * 0.08f;
                v.y = Clamp4(v.y);
                o->pos.y += v.y;
                v.x = Clamp4(v.x);
                o->pos.x += v.x;
                v.z = Clamp4(v.z);
                o->pos.z += v.z;
                v.x *= 0.995f;
                v.y *= 0.995f;
                v.z *= 0.995f;
                // Bounce in the floor's frame.
                VxVector floorPoint = o->pos;
                AxisCoordinate(floorPoint, axis) = floor->floor;
                VxMatrix toLocal;
                vxIdentityMatrix(&toLocal);
                if (o->ang.x & 0xFFFF) vxRotateX(&toLocal, -o->ang.x);
                if (o->ang.z & 0xFFFF) vxRotateZ(&toLocal, -o->ang.z);
                VxVector rel{o->pos.x - floorPoint.x, o->pos.y - floorPoint.y, o->pos.z - floorPoint.z};
                VxVector lp{}, lv{};
                vxMatrixTransform(&toLocal, &lp, &rel, 1);
                vxMatrixTransform(&toLocal, &lv, &v, 1);
                if (lp.y < -2.0f) {
                    lp.y = 3.44f;
                    lv.y = std::fabs(lv.y) * 0.4f;
                    lv.x *= 0.95f;
                    lv.z *= 0.95f;
                    VxMatrix back;
                    vxTransposeRotationTo(&back, &toLocal);
                    VxVector wp{}, wv{};
                    vxMatrixTransform(&back, &wp, &lp, 1);
                    vxMatrixTransform(&back, &wv, &lv, 1);
                    o->pos = {wp.x + floorPoint.x, wp.y + floorPoint.y, wp.z + floorPoint.z};
                    v = wv;
                }
                if (o->nextAction < 47) ++o->nextAction;
            }
            if (o->nextAction <= 46) return;
            o->nextAction = 47;
            RegisterLowered(task);
            return;
        }
        case kTobitiriResting: {
            if (!w) return;
            if (!WorldFrozen()) w->spin += 5.0f;
            const int32_t p = RingTouchingPlayer(task);
            if (p != -2) {
                o->collision->flags &= static_cast<uint16_t>(~kCollisionTouched);
                w->spin = 0.0f;
                o->action = kTobitiriCollected;
                o->scale.x = -2.0f;
                o->scale.z = -4.0f;
                Reward(p, false);
                return;
            }
            RegisterLowered(task);
            if (!WorldFrozen() && ++age >= 180) o->action = kTobitiriExpired;
            return;
        }
        case kTobitiriCollected:
            SpawnRingCollectSparkle(task);
            FreeTask(task);
            return;
        case kTobitiriExpired:
        default: FreeTask(task); return;
    }
}

// ---------------------------------------------------------------- sparkle, magnet

void SpawnRingCollectSparkle(Task* ring) {
    if (!ring || !ring->objectWork) return;
    const VxVector& c = ring->objectWork->pos;
    const VxVector up{0.0f, 0.02f, 0.0f};
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t a = i * 16384;
        const VxVector at{c.x + 4.0f * vxSin(a), c.y + 1.8f * static_cast<float>(4 - i) - 1.5f, c.z + 4.0f * vxCos(a)};
        SpawnRingSparkleFast(&at, &up, 2.5f);
    }
}

int32_t AttractRingToPlayer(Task* ring) {
    ObjectWork* o = ring->objectWork;
    int32_t chosen = -1;
    float best = 0.0f;
    bool tie = false;
    for (int32_t p = 0; p < 2; ++p) {
        const PlayerWork* w = PlayerWorks[p];
        const ObjectWork* po = PlayerObjectWorks[p];
        if (!w || !po || !(w->status & kPlayerStatusTBarrier)) continue;
        const float d = vxDistance(&o->pos, &po->pos);
        if (chosen < 0 || d < best) {
            tie = false;
            chosen = p;
            best = d;
        } else if (d == best) {
            tie = true;
        }
    }
    if (chosen < 0 || tie) return 0;
    ObjectWork* po = PlayerObjectWorks[chosen];
    if (best < 50.0f || o->spare != 0) {
        VxVector target = po->pos;
        if (po->collision && po->collision->shapes && po->collision->shapeCount > 0)
            CollisionShapeCenter(po, &po->collision->shapes[0], &target);
        float s = (best < 50.0f ? best : 50.0f) * 1.3f / 50.0f;
        if (s < 0.85f) s = 0.85f;
        float speed = 0.0f;
        if (PlayerVelocityWorks[chosen])
            speed = vxVectorLength(&PlayerVelocityOf(PlayerVelocityWorks[chosen])->velocity);
        const float step = s * (1.0f + 0.5f * speed);
        VxVector d{target.x - o->pos.x, target.y - o->pos.y, target.z - o->pos.z};
        const float len = vxVectorLength(&d);
        if (len > 0.0f) {
            const float k = (step < len ? step : len) / len;
            o->pos = {o->pos.x + d.x * k, o->pos.y + d.y * k, o->pos.z + d.z * k};
        }
        ++o->spare;
    }
    CollisionRegister(ring);
    return 1;
}

// ---------------------------------------------------------------- ring models

RingModel* AllocRingModel() {
    auto* m = static_cast<RingModel*>(CallocTagged(1, sizeof(RingModel), kRingSource, 2002));
    if (!m) return nullptr;
    CreateRingModelTask();
    m->object.flags &= ~3u;
    m->object.scl[0] = m->object.scl[1] = m->object.scl[2] = 1.0f;
    m->floorHeight = kNoFloor;
    m->object.sibling = reinterpret_cast<VxObject*>(RingModelHead);
    RingModelHead = m;
    return m;
}

void CreateRingModelTask() {
    if (RingModelTask) return;
    // The ring models come with the stage's data: taken when the list starts.
    RingLodModels[0] = FindCommonModel(CommonModel::RingNear);
    RingLodModels[1] = FindCommonModel(CommonModel::RingMiddle);
    RingLodModels[2] = FindCommonModel(CommonModel::RingFar);
    RingFloorMarkModel = FindCommonModel(CommonModel::RingFloorMark);
    HiddenRingModel = FindCommonModel(CommonModel::HiddenRing);
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 1, RingModelExec, "RingModelExec");
    if (!t) return;
    t->display = DisplayRingModels;
    t->display3 = DisplayRingFloorMarks;
    t->destructor = FreeRingModels;
    RingModelTask = t;
}

void RingModelExec(Task* task) {
    if (RingModelsDirty) {
        // The records link through their nodes' 32-bit sibling references.
        RingModel* previous = nullptr;
        RingModel* m = RingModelHead;
        while (m != nullptr) {
            RingModel* next = reinterpret_cast<RingModel*>(m->object.sibling.get());
            if (!m->object.model) {
                if (previous != nullptr) previous->object.sibling = reinterpret_cast<VxObject*>(next);
                else RingModelHead = next;
                FreeTagged(m, kRingSource, 2040);
            } else {
                previous = m;
            }
            m = next;
        }
        RingModelsDirty = 0;
    }
    if (!RingModelHead) FreeTask(task);
}

void ReleaseRing(Task* task) {
    if (RingModel* m = RingModelOf(task)) {
        m->object.flags |= kRingModelHidden;
        m->object.model = nullptr;
        RingModelsDirty = 1;
        SetRingModel(task, nullptr);
    }
    // A line child leaves its entry without a task; the group makes a new one.
    if (RingLineEntry* e = RingLineLinkOf(task); e && e->task == task) e->task = nullptr;
    UnlinkRingFromLine(task);
    if (task->auxWork) {
        FreeTagged(task->auxWork, kRingSource, 1697);
        task->auxWork = nullptr;
    }
}

namespace {

void DrawRingList() {
    for (RingModel* m = RingModelHead; m; m = reinterpret_cast<RingModel*>(m->object.sibling.get())) {
        if (m->object.flags & kRingModelHidden) continue;
        const VxVector at{m->object.pos[0], m->object.pos[1], m->object.pos[2]};
        VxVector view{};
        vxMatrixTransform(nullptr, &view, &at, 0);
        const float depth = -view.z;
        if (!(depth > -10.0f)) continue;
        VxChunkModel* model = depth < 65.0f ? RingLodModels[0] : (depth < 130.0f ? RingLodModels[1] : RingLodModels[2]);
        if (!model || !vxPushMatrix()) continue;
        vxTranslate(vxCurrentMatrix(), at.x, at.y, at.z);
        if (m->object.ang[1] & 0xFFFF) vxRotateY(vxCurrentMatrix(), m->object.ang[1]);
        vxDrawChunkModel(model);
        vxPopMatrix();
    }
}

void DrawFloorMarks() {
    if (!RingFloorMarkModel) return;
    for (RingModel* m = RingModelHead; m; m = reinterpret_cast<RingModel*>(m->object.sibling.get())) {
        if (m->floorHeight == kNoFloor || m->floorHeight == kNoFloorMark) continue;
        if (!vxPushMatrix()) continue;
        VxMatrix* mat = vxCurrentMatrix();
        vxTranslate(mat, m->object.pos[0], m->floorHeight, m->object.pos[2]);
        vxRotateZ(mat, m->floorAngles.z);
        vxRotateX(mat, m->floorAngles.x);
        vxRotateY(mat, m->floorAngles.y);
        vxTranslate(mat, 0.0f, 0.5f, 0.0f);
        vxScale(mat, 0.8f, 1.0f, 0.4f);
        vxDrawChunkModel(RingFloorMarkModel);
        vxPopMatrix();
    }
}

}  // namespace

void DisplayRingModels(Task*) {
    if (ObjectLevelsHidden()) return;
    DrawWithFogOff(DrawRingList);
}

void DisplayRingFloorMarks(Task*) {
    if (ObjectLevelsHidden()) return;
    DrawWithFogOff(DrawFloorMarks);
}

void FreeRingModels(Task* task) {
    while (RingModel* m = RingModelHead) {
        RingModelHead = reinterpret_cast<RingModel*>(m->object.sibling.get());
        FreeTagged(m, kRingSource, 2080);
    }
    RingModelsDirty = 0;
    if (RingModelTask == task) RingModelTask = nullptr;
}
