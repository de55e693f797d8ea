// The first final boss's roe rain and its smaller effects: see last1_roe.h.
#include "src/boss/last1/last1_roe.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_screen2d.h"
#include "port/vx_sprite.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/last1/last1.h"
#include "src/boss/last1/last1_body.h"
#include "src/boss/last1/last1_data.h"
#include "src/boss/last1/last1_draw.h"
#include "src/boss/last1/last1_parts.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_helpers.h"

Task* BL1RoeSlots[kBL1RoeSlotCount] = {};
uint32_t BL1RoeSeed = 0;

// ARGB: 0xff330011, five of alpha 0xe0, then 0xd0 down to 0x10, then 0.
const uint32_t kBL1SmokeColours[21] = {
    0xFF330011u, 0xE0330011u, 0xE0330011u, 0xE0330011u, 0xE0330011u, 0xE0330011u, 0xD0330011u,
    0xC0330011u, 0xB0330011u, 0xA0330011u, 0x90330011u, 0x80330011u, 0x70330011u, 0x60330011u,
    0x50330011u, 0x40330011u, 0x30330011u, 0x20330011u, 0x10330011u, 0x00000000u, 0x00000000u,
};

namespace {

constexpr const char* kRoeSource = "last1_roe";

// The mode in the manager's kind byte.
constexpr uint8_t kRoeAllAround = 1;

// Scatter bands: inner and outer radius, height, share.
struct RoeBand {
    float inner, outer, height, share;
};
constexpr RoeBand kRoeBandsNormal[4] = {{150.0f, 220.0f, 30.0f, 0.2f},
                                        {150.0f, 220.0f, 80.0f, 0.3f},
                                        {95.0f, 180.0f, 130.0f, 0.3f},
                                        {45.0f, 130.0f, 175.0f, 0.1f}};
constexpr RoeBand kRoeBandsAllAround[4] = {{215.0f, 220.0f, 30.0f, 0.2f},
                                           {165.0f, 200.0f, 80.0f, 0.3f},
                                           {115.0f, 150.0f, 130.0f, 0.3f},
                                           {85.0f, 100.0f, 170.0f, 0.1f}};
constexpr int32_t kRoeSectorBounds[8] = {11264, 16384, 21504, 32767, 44032, 49152, 54272, 65535};
constexpr int32_t kRoeSpanAllAround = 0x3C00;
constexpr int32_t kRoeSpanNormal = 0x2800;
constexpr int32_t kRoeRevolveStep = 4;
constexpr int32_t kRoeRevolveTop = 64;
constexpr float kRoeWeakReach = 80.0f;
constexpr float kRoeThrowReach = 500.0f;
constexpr float kRoeFloatTop = 400.0f;
constexpr float kRoeNearPair = 150.0f;

// Stage effects.
constexpr int32_t kRoeBurst = 10;
constexpr int32_t kRoeFlight = 11;
constexpr int32_t kRoeAim = 12;
constexpr int32_t kRoePop = 0x8015;

// An egg's shape: sphere 5.0, class mask 0x71, attack 1 and defence 0.
const CollisionShape kRoeEggShape = {0,    kShapeSphere, 0x71, 0x21, 0, {0.0f, 0.0f, 0.0f}, kBL1EggRadius,
                                     0.0f, 0.0f,         0,    0,    0};

bool RoeHalted() { return WorldFrozen() || PauseOwner != 0; }

float RoeUnit() { return float(crt::rand()) / 32768.0f; }

float RoeLength(const VxVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

VxVector RoeAt(const VxVector& a, const VxVector& d, float k) { return {a.x + d.x * k, a.y + d.y * k, a.z + d.z * k}; }

VxVector RoeSub(const VxVector& a, const VxVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

template <class T>
T* RoeOwnBlock(Task* task) {
    auto* r = static_cast<T*>(CallocTagged(1, sizeof(T), kRoeSource, __LINE__));
    if (r != nullptr) task->userWork = reinterpret_cast<TaskUserWork*>(r);
    return r;
}

void RoeFreeOwnBlock(Task* task) {
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
}

VxVector RoeBezier(const VxVector& a, const VxVector& b, const VxVector& c, const VxVector& d, float t) {
    const float u = 1.0f - t;
    const float k0 = u * u * u, k1 = 3.0f * u * u * t, k2 = 3.0f * u * t * t, k3 = t * t * t;
    return {a.x * k0 + b.x * k1 + c.x * k2 + d.x * k3, a.y * k0 + b.y * k1 + c.y * k2 + d.y * k3,
            a.z * k0 + b.z * k1 + c.z * k2 + d.z * k3};
}

// Turns a point about the world's y axis by v.
void RoeRevolve(VxVector* p, int32_t v) {
    if (v == 0) return;
    const float c = vxCos(v), s = vxSin(v);
    const float x = p->x * c + p->z * s, z = p->z * c - p->x * s;
    p->x = x;
    p->z = z;
}

int32_t RoeRevolveSpeed(Task* egg) {
    const BL1RoeManager* m = egg->parent != nullptr ? BL1RoeManagerOf(egg->parent) : nullptr;
    return m != nullptr ? m->revolveSpeed : 0;
}

void RoeDrawNode(Last1Data item, float plain, uint32_t colour) {
    VxObject* tree = Last1Finds().ChunkNode(item);
    if (tree == nullptr) {
        vxDrawPlainBox3D(plain, plain, plain, colour);
        return;
    }
    vxResetChunkDrawState();
    vxWalkObjectTree(tree, &vxChunkNodeCallback);
}

// ---- The manager

void RoeManagerFree(Task* task) {
    if (BL1BossExtra* x = BL1ExtraOf(LastBoss1Task); x != nullptr && x->attackObject == task) x->attackObject = nullptr;
    StopOwnerSoundEffects(SoundOwnerKey(task));
    RoeFreeOwnBlock(task);
}

// Moves a point outward along (ca, 0, -sa) out of every launch row's sphere
// that contains it: to where that line leaves the sphere (for a sphere on
// the point's radial line this is its radius less the point's distance). A
// move can reach into an earlier row's sphere, so the rows are looked at
// again, a few times at most.
void RoeKeepOutOfRows(const BL1RoeManager* m, float ca, float sa, VxVector* p) {
    if (m->rows == nullptr) return;
    const VxVector u = {ca, 0.0f, -sa};
    for (int32_t pass = 0; pass < 4; ++pass) {
        bool moved = false;
        for (int32_t k = 0; k < m->rowCount; ++k) {
            const BL1SphereRow& row = m->rows[k];
            const VxVector w = RoeSub(*p, row.centre);
            const float d2 = w.x * w.x + w.y * w.y + w.z * w.z;
            if (!(d2 < row.radius * row.radius)) continue;
            const float wu = w.x * u.x + w.z * u.z;
            const float t = -wu + std::sqrt(std::max(wu * wu - d2 + row.radius * row.radius, 0.0f));
            *p = RoeAt(*p, u, t + 1e-3f);
            moved = true;
        }
        if (!moved) return;
    }
}

void RoeScatter(Task* task, BL1RoeManager* m) {
    const bool allAround = m->allAround != 0;
    const RoeBand* bands = allAround ? kRoeBandsAllAround : kRoeBandsNormal;
    const int32_t span = allAround ? kRoeSpanAllAround : kRoeSpanNormal;
    const int32_t n = std::clamp<int32_t>(m->eggCount, 0, kBL1RoeSlotCount);
    int32_t counts[4];
    BL1RoeBandCounts(n, counts);
    const int32_t head = BL1BossHeadAngle();
    int32_t made = 0;
    for (int32_t band = 0; band < 4 && made < n; ++band) {
        const RoeBand& b = bands[band];
        for (int32_t q = 0; q < 4 && made < n; ++q) {
            const int32_t eggs = counts[band] / 4 + (q < counts[band] % 4 ? 1 : 0);
            if (eggs <= 0) continue;
            const int32_t start = head + (q < 2 ? 0x8000 : 0);
            const float step = float(span) / float(eggs);
            const float sign = (q == 0 || q == 2) ? 1.0f : -1.0f;
            for (int32_t i = 0; i < eggs && made < n; ++i) {
                const int32_t a = (start + crt::FloatToInt(sign * step * (float(i) + 0.5f))) & 0xFFFF;
                const float r = b.inner + float(BL1RoeRand()) / 32768.0f * (b.outer - b.inner);
                const float ca = vxCos(a), sa = vxSin(a);
                VxVector p = {kBL1ArenaCentre.x + r * ca, b.height, kBL1ArenaCentre.z - r * sa};
                RoeKeepOutOfRows(m, ca, sa, &p);
                CreateBL1RoeEgg(task, &p, BL1RoeSector(a), made);
                ++made;
            }
        }
    }
    task->objectWork->action = kBL1RoeWaiting;
}

bool RoeLive(const Task* egg) {
    return egg != nullptr && egg->objectWork != nullptr && egg->exec == &BL1RoeEggExec &&
           egg->objectWork->action != kBL1EggPop && egg->objectWork->action != kBL1EggSink;
}

// A random live egg of the slots from a random start (roe generator), at
// most the egg count looked at; -1 when none.
int32_t RoePickRandom(const BL1RoeManager* m) {
    const int32_t n = std::clamp<int32_t>(m->eggCount, 1, kBL1RoeSlotCount);
    const int32_t start = std::min(crt::FloatToInt(float(BL1RoeRand()) / 32768.0f * float(n)), n - 1);
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = (start + k) % n;
        if (RoeLive(BL1RoeSlots[i])) return i;
    }
    return -1;
}

void RoeSendToAim(Task* egg, int32_t slot, BL1RoeManager* m) {
    egg->objectWork->action = kBL1EggAim;
    egg->objectWork->nextAction = 0;
    BL1RoeSlots[slot] = nullptr;
    if (m->eggsLeft > 0) --m->eggsLeft;
}

void RoeTurn(BL1RoeManager* m) {
    const int32_t n = std::clamp<int32_t>(m->eggCount, 1, kBL1RoeSlotCount);
    const int32_t s = BL1PlayerSector();
    const int32_t below = (s + 7) % 8, above = (s + 1) % 8;
    const bool allAround = m->allAround != 0;
    int32_t toPick = allAround ? 2 : 1;
    int32_t i = std::min(crt::FloatToInt(float(BL1RoeRand()) / 32768.0f * float(n)), n - 1);
    int32_t budget = n;
    int32_t lastLive = -1;
    while (toPick > 0) {
        Task* egg = BL1RoeSlots[i];
        bool picked = false;
        if (RoeLive(egg)) {
            lastLive = i;
            const BL1RoeEgg* e = BL1RoeEggOf(egg);
            const int32_t sector = e != nullptr ? e->sector : -1;
            if (allAround || sector == s || sector == below || sector == above) {
                RoeSendToAim(egg, i, m);
                picked = true;
            }
        }
        if (picked) {
            --toPick;
            lastLive = -1;
            if (toPick > 0) {
                i = std::min(crt::FloatToInt(RoeUnit() * float(n)), n - 1);
                budget = n;
            }
            continue;
        }
        if (--budget <= 0) {
            if (lastLive >= 0 && RoeLive(BL1RoeSlots[lastLive])) {
                RoeSendToAim(BL1RoeSlots[lastLive], lastLive, m);
                --toPick;
                lastLive = -1;
                if (toPick > 0) {
                    i = std::min(crt::FloatToInt(RoeUnit() * float(n)), n - 1);
                    budget = n;
                    continue;
                }
            }
            break;
        }
        i = (i + 1) % n;
    }
}

float RoeWeakDistance() {
    const BL1BossExtra* x = BL1ExtraOf(LastBoss1Task);
    const ObjectWork* p = PlayerObjectWorks[0];
    if (x == nullptr || x->weakPoint == nullptr || x->weakPoint->objectWork == nullptr || p == nullptr) return 1.0e9f;
    return VecHorizontalDistance(p->pos, x->weakPoint->objectWork->pos);
}

void RoeThrow(Task* task, BL1RoeManager* m) {
    ObjectWork* o = task->objectWork;
    const bool allAround = m->allAround != 0;
    if (m->eggsLeft <= m->eggCount / 2) {
        if (allAround) {
            o->action = kBL1RoeRelease;
            BL1UpdraftRelease();
            Vibrate(0, 10, 1, 2);
        } else {
            o->action = kBL1RoeSinking;
        }
        o->nextAction = 0;
        return;
    }
    if (allAround && RoeWeakDistance() < kRoeWeakReach) return;
    if (o->spare > 0) {
        --o->spare;
    } else {
        RoeTurn(m);
        o->spare = uint16_t(kBL1RoeTurnFrames);
    }
    if (allAround) m->revolveSpeed = std::min(m->revolveSpeed + kRoeRevolveStep, kRoeRevolveTop);
}

}  // namespace

int32_t BL1RoeRand() {
    BL1RoeSeed = BL1RoeSeed * 0x41C64E6Du + 0x3039u;
    crt::srand(BL1RoeSeed);
    return crt::rand();
}

BL1RoeManager* BL1RoeManagerOf(Task* manager) {
    return manager != nullptr && manager->userWork != nullptr ? reinterpret_cast<BL1RoeManager*>(manager->userWork)
                                                              : nullptr;
}

BL1RoeEgg* BL1RoeEggOf(Task* egg) {
    return egg != nullptr && egg->userWork != nullptr ? reinterpret_cast<BL1RoeEgg*>(egg->userWork) : nullptr;
}

void BL1RoeBandCounts(int32_t eggs, int32_t out[4]) {
    const RoeBand* b = kRoeBandsNormal;
    out[0] = crt::FloatToInt(float(eggs) * b[0].share);
    out[3] = crt::FloatToInt(float(eggs) * b[3].share);
    out[1] = out[2] = (eggs - out[0] - out[3]) / 2;
}

int32_t BL1RoeSector(int32_t angle) {
    const int32_t a = angle & 0xFFFF;
    for (int32_t i = 0; i < 8; ++i)
        if (kRoeSectorBounds[i] > a) return i;
    return 7;
}

int32_t BL1PlayerSector() {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return 0;
    const VxVector head = BL1NodePoints[kBL1HeadPoint];
    return BL1RoeSector(BL1ArenaAngleDiff(&head, &p->pos) & 0xFFFF);
}

Task* CreateBL1RoeManager(Task* boss, int32_t rowCount, int32_t allAround, const BL1SphereRow* rows) {
    if (boss == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject, &BL1RoeManagerExec, boss);
    if (t == nullptr || t->objectWork == nullptr) return nullptr;
    BL1RoeManager* m = RoeOwnBlock<BL1RoeManager>(t);
    if (m == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    std::fill(std::begin(BL1RoeSlots), std::end(BL1RoeSlots), nullptr);
    m->allAround = allAround != 0 ? 1 : 0;
    m->eggCount = m->allAround != 0 ? kBL1RoeAllAroundEggs : kBL1RoeNormalEggs;
    m->eggsLeft = m->eggCount;
    m->rows = rows;
    m->rowCount = int16_t(rows != nullptr ? std::clamp<int32_t>(rowCount, 0, kBL1BodySpheres) : 0);
    m->revolveSpeed = 0;
    t->objectWork->action = kBL1RoeScatter;
    t->objectWork->kind = m->allAround != 0 ? kRoeAllAround : 0;
    t->destructor = &RoeManagerFree;
    return t;
}

void BL1RoeManagerExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || RoeHalted()) return;
    ObjectWork* o = task->objectWork;
    BL1RoeManager* m = BL1RoeManagerOf(task);
    if (m == nullptr) return;
    switch (o->action) {
        case kBL1RoeScatter: RoeScatter(task, m); break;
        case kBL1RoeThrowing:
            if (BL1RebuffFlag == 1) break;
            RoeThrow(task, m);
            break;
        case kBL1RoeEnding:
            for (int32_t k = 0; k < 2; ++k) {
                const int32_t i = RoePickRandom(m);
                if (i < 0) {
                    o->action = kBL1RoeFinishedState;
                    break;
                }
                BL1RoeSlots[i]->objectWork->action = kBL1EggPop;
                BL1RoeSlots[i]->objectWork->nextAction = 0;
            }
            break;
        case kBL1RoeSinking:
            if (o->nextAction++ % 5 != 0) break;
            for (int32_t k = 0; k < 2; ++k) {
                const int32_t i = RoePickRandom(m);
                if (i < 0) {
                    o->action = kBL1RoeFinishedState;
                    break;
                }
                BL1RoeSlots[i]->objectWork->action = kBL1EggSink;
                BL1RoeSlots[i]->objectWork->nextAction = 0;
                BL1RoeSlots[i] = nullptr;
            }
            break;
        case kBL1RoeRelease:
            if (o->nextAction == 0) {
                for (Task* c = task->child; c != nullptr;) {
                    if (c->objectWork != nullptr && c->exec == &BL1RoeEggExec) {
                        c->objectWork->action = kBL1EggFloat;
                        c->objectWork->nextAction = 0;
                    }
                    c = c->next;
                    if (c == task->child) break;
                }
                std::fill(std::begin(BL1RoeSlots), std::end(BL1RoeSlots), nullptr);
                o->nextAction = 1;
            } else if (task->child == nullptr) {
                o->action = kBL1RoeFinishedState;
            }
            break;
        default: break;
    }
}

void BL1RoeStartThrow(Task* manager, int32_t timer) {
    if (manager == nullptr || manager->objectWork == nullptr) return;
    manager->objectWork->action = kBL1RoeThrowing;
    manager->objectWork->nextAction = 0;
    manager->objectWork->spare = uint16_t(timer);
}

void BL1RoeEnd(Task* manager) {
    if (manager == nullptr || manager->objectWork == nullptr) return;
    manager->objectWork->action = kBL1RoeEnding;
    manager->objectWork->nextAction = 0;
}

int32_t BL1RoeFinished(Task* manager) {
    if (manager == nullptr || manager->objectWork == nullptr) return 1;
    if (manager->objectWork->action != kBL1RoeFinishedState) return 0;
    const bool allAround = manager->objectWork->kind == kRoeAllAround;
    manager->exec = &FreeTask;
    if (allAround) BL1UpdraftFinish();
    return 1;
}

// ---- The eggs

namespace {

void RoeEggFree(Task* egg) {
    if (BL1RoeEgg* e = BL1RoeEggOf(egg); e != nullptr && e->slot < kBL1RoeSlotCount && BL1RoeSlots[e->slot] == egg)
        BL1RoeSlots[e->slot] = nullptr;
    StopOwnerSoundEffects(SoundOwnerKey(egg));
    RoeFreeOwnBlock(egg);
}

void RoeSetLevels(Task* egg, int32_t attack, int32_t defence) {
    CollisionRecord* c = egg->objectWork->collision;
    if (c == nullptr || c->shapes == nullptr || c->shapeCount == 0) return;
    c->shapes[0].strength = uint8_t((c->shapes[0].strength & ~0x0Fu) | (attack & 3) | ((defence & 3) << 2));
}

void RoeEggRise(Task* egg, BL1RoeEgg* e) {
    ObjectWork* o = egg->objectWork;
    if (o->nextAction == 0) {
        const float h = e->target.y;
        e->lastStep.y = h * h * (7.0f + 3.0f * RoeUnit()) * 0.00015f;
        o->nextAction = 1;
    }
    o->pos.y += e->lastStep.y;
    e->lastStep.y = std::max(e->lastStep.y * 0.8f, 1.5f);
    if (o->pos.y >= e->target.y) {
        o->pos.y = e->target.y;
        CreateBL1EggFlash(egg, 1);
        o->action = kBL1EggHover;
        o->nextAction = 0;
    }
}

void RoeEggHover(Task* egg, BL1RoeEgg* e) {
    ObjectWork* o = egg->objectWork;
    const float before = e->coreScale.x;
    const float s = BL1EggPulse(before, &e->pulseStep);
    e->coreScale = {s, s, s};
    e->wobblePhase = (e->wobblePhase + crt::FloatToInt((before - 1.0f) * 20480.0f + 4096.0f)) & 0xFFFF;
    const int32_t p = e->wobblePhase;
    e->shellScale = {1.0f + 0.02f * vxSin(p), 1.0f + 0.02f * vxSin(p + 0x8000), 1.0f + 0.02f * vxSin(p)};
    if (e->allAround != 0) {
        int32_t counter = e->rideCounter;
        BL1EggRideUpdraft(&o->pos.y, &e->lastStep.y, &counter);
        e->rideCounter = int16_t(counter);
        RoeRevolve(&o->pos, RoeRevolveSpeed(egg));
    } else {
        e->bobPhase = (e->bobPhase + e->bobSpeed) & 0xFFFF;
    }
}

void RoeEggAim(Task* egg, BL1RoeEgg* e) {
    ObjectWork* o = egg->objectWork;
    if (o->nextAction == 0) {
        o->spare = 30;
        e->bobPhase = 0;
        CreateBL1EggFlash(egg, 0);
        PlaySoundEffectAt(&o->pos, kRoeAim, SoundOwnerKey(egg), 1, 0);
        o->nextAction = 1;
        return;
    }
    if (o->spare > 0) {
        --o->spare;
        return;
    }
    const ObjectWork* p = PlayerObjectWorks[0];
    e->target = p != nullptr ? p->pos : o->pos;
    e->throwStart = o->pos;
    const float reach = std::max(RoeLength(e->throwStart), RoeLength(e->target));
    const VxVector d = RoeSub(e->target, e->throwStart);
    VxVector c1 = RoeAt(e->throwStart, d, 0.5f), c2 = RoeAt(e->throwStart, d, 0.75f);
    SetVectorLength(&c1, &c1, reach);
    SetVectorLength(&c2, &c2, reach);
    e->control1 = c1;
    e->control2 = c2;
    const float dist = RoeLength(d);
    e->throwSpeed = dist > 0.0f ? 4.5f / dist : 1.0f;
    e->throwAcceleration = 0.0005f;
    e->t = 0.0f;
    RoeSetLevels(egg, 3, 3);
    o->action = kBL1EggFly;
    o->nextAction = 0;
}

// False when the egg has burst.
bool RoeEggFly(Task* egg, BL1RoeEgg* e) {
    ObjectWork* o = egg->objectWork;
    const uint32_t key = SoundOwnerKey(egg);
    RepeatSoundEffectAt(key, &o->pos, kRoeFlight, 1, 0, 5);
    const float toTarget = RoeLength(RoeSub(e->target, o->pos));
    if (toTarget < 10.0f) {
        BombExplode(egg);
        PlaySoundEffectAt(&o->pos, kRoeBurst, key, 1, 10);
        PlaySoundEffectAt(&o->pos, kRoePop, key, 1, 0);
        return false;
    }
    if (RoeLength(o->pos) > kRoeThrowReach) {
        PlaySoundEffectAt(&o->pos, kRoeBurst, key, 1, -10);
        BombExplode(egg);
        return false;
    }
    const VxVector before = o->pos;
    if (e->t <= 1.0f) {
        o->pos = RoeBezier(e->throwStart, e->control1, e->control2, e->target, e->t);
    } else if (toTarget > 0.0f) {
        o->pos = RoeAt(o->pos, RoeSub(e->target, o->pos), RoeLength(e->lastStep) / toTarget);
    }
    e->t += e->throwSpeed + e->throwAcceleration;
    if (e->throwAcceleration < 0.01f) e->throwAcceleration += 0.001f;
    e->lastStep = RoeSub(o->pos, before);
    CreateBL1IkuraSmoke(egg, &before, &o->pos);
    return true;
}

// False when the egg has ended.
bool RoeEggSink(Task* egg, BL1RoeEgg* e) {
    ObjectWork* o = egg->objectWork;
    if (o->nextAction == 0) {
        CreateBL1EggFlash(egg, 0);
        o->spare = 60;
        o->nextAction = 1;
    }
    if (o->spare > 0) --o->spare;
    if (o->spare == 30) CreateBL1EggFlash(egg, 0);
    e->fade -= 0.016f;
    if (o->spare == 0 || e->fade < -1.0f) {
        egg->exec = &FreeTask;
        return false;
    }
    return true;
}

void RoeEggContact(Task* egg, BL1RoeEgg* e) {
    ObjectWork* o = egg->objectWork;
    if (CameraObjectWork != nullptr) e->cameraDistance = RoeLength(RoeSub(CameraObjectWork->pos, o->pos));
    e->collisionCentre = {o->pos.x, o->pos.y + 10.0f * vxSin(e->bobPhase), o->pos.z};
    const ObjectWork* p = PlayerObjectWorks[0];
    e->playerDistance = p != nullptr ? VecHorizontalDistance(p->pos, o->pos) : 1.0e9f;
    if (e->playerDistance >= kBL1EggContactReach) return;
    if (CollisionHit* hit = CollisionNextPlayerHit(egg); hit != nullptr) {
        const uint32_t key = SoundOwnerKey(egg);
        if (BL1IsHitRebuffed(hit, egg) != 0) {
            VxVector v = e->lastStep;
            SetVectorLength(&v, &v, 5.0f);
            SetPlayerVelocity(0, v.x, 1.0f, v.z);
            BombExplode(egg);
            PlaySoundEffectAt(&o->pos, kRoeBurst, key, 1, 30);
            BL1RebuffFlag = 1;
        } else {
            SetPlayerVelocity(0, 0.0f, 3.5f, 0.0f);
            PlaySoundEffectAt(&o->pos, kRoeBurst, key, 1, -10);
            BombExplode(egg);
        }
        Vibrate(0, 10, 1, 1);
        return;
    }
    const VxVector local = {0.0f, e->collisionCentre.y - o->pos.y, 0.0f};
    CollisionSetShapeCenter(egg, 0, &local);
    CollisionRegister(egg);
}

}  // namespace

Task* CreateBL1RoeEgg(Task* manager, const VxVector* point, int32_t sector, int32_t slot) {
    if (manager == nullptr || point == nullptr || slot < 0 || slot >= kBL1RoeSlotCount) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject, &BL1RoeEggExec, manager);
    if (t == nullptr || t->objectWork == nullptr) return nullptr;
    BL1RoeEgg* e = RoeOwnBlock<BL1RoeEgg>(t);
    if (e == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    t->destructor = &RoeEggFree;
    e->sector = uint8_t(sector & 7);
    e->slot = uint8_t(slot);
    const BL1RoeManager* m = BL1RoeManagerOf(manager);
    e->allAround = m != nullptr ? m->allAround : 0;
    e->bobSpeed = 256 + crt::FloatToInt(256.0f * RoeUnit());
    e->coreScale = e->shellScale = {1.0f, 1.0f, 1.0f};
    e->target = {point->x, point->y, point->z};
    t->objectWork->pos = {point->x, kBL1EggStartHeight, point->z};
    t->objectWork->scale = {1.0f, 1.0f, 1.0f};
    t->display = &DisplayBL1RoeEgg;
    if (CollisionInit(t, &kRoeEggShape, 1, 3) == 0) {
        t->exec = &FreeTask;
        return t;
    }
    BL1RoeSlots[slot] = t;
    return t;
}

float BL1EggPulse(float scale, float* step) {
    float& d = *step;
    if (d == 0.0f) {
        d = 0.04f - 0.01f * RoeUnit();
    } else if (scale >= 1.1f) {
        d = 0.003f * RoeUnit() - 0.005f;
    } else if (scale <= 0.9f && (scale < 0.5f || RoeUnit() < 0.2f)) {
        d = 0.04f - 0.01f * RoeUnit();
    }
    return scale + d;
}

void BL1RoeEggExec(Task* egg) {
    if (WorldFrozen()) return;
    BL1RoeEgg* e = BL1RoeEggOf(egg);
    ObjectWork* o = egg->objectWork;
    if (e == nullptr || o == nullptr) return;
    switch (o->action) {
        case kBL1EggRise: RoeEggRise(egg, e); break;
        case kBL1EggHover: RoeEggHover(egg, e); break;
        case kBL1EggAim: RoeEggAim(egg, e); break;
        case kBL1EggFly:
            if (!RoeEggFly(egg, e)) return;
            break;
        case kBL1EggPop:
            PlaySoundEffectAt(&o->pos, kRoePop, SoundOwnerKey(egg), 1, -10);
            BombExplode(egg);
            return;
        case kBL1EggSink:
            if (!RoeEggSink(egg, e)) return;
            break;
        case kBL1EggFloat: {
            int32_t counter = e->rideCounter;
            BL1EggRideUpdraft(&o->pos.y, &e->lastStep.y, &counter);
            e->rideCounter = int16_t(counter);
            RoeRevolve(&o->pos, RoeRevolveSpeed(egg));
            if (o->pos.y > kRoeFloatTop) {
                egg->exec = &FreeTask;
                return;
            }
            break;
        }
        default: break;
    }
    RoeEggContact(egg, e);
}

void DisplayBL1RoeEgg(Task* egg) {
    const BL1RoeEgg* e = BL1RoeEggOf(egg);
    const ObjectWork* o = egg->objectWork;
    if (e == nullptr || o == nullptr || vxCurrentMatrix() == nullptr || !vxPushMatrix()) return;
    float saved[4];
    std::copy(VxColorOverride, VxColorOverride + 4, saved);
    const uint32_t savedFlags = VxDrawFlags;
    if (e->fade < 0.0f) {
        for (float& c : VxColorOverride) c = e->fade;
        VxDrawFlags |= kVxDrawColorAdd;
    }
    VxDrawFlags |= 0x2400u;
    SetStageLight(kBL1FlashLight);
    if (VxTexlist* list = BL1EffectTexlist()) vxSetTexlist(list);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + 10.0f * vxSin(e->bobPhase), o->pos.z);
    vxRotateY(m, 0x4000);
    const bool near = e->cameraDistance < kRoeNearPair;
    if (vxPushMatrix()) {
        vxScale(vxCurrentMatrix(), e->coreScale.x, e->coreScale.y, e->coreScale.z);
        RoeDrawNode(near ? Last1Data::EggNearCore : Last1Data::EggFarCore, 3.0f, 0xFFFF3020u);
        vxPopMatrix();
    }
    if (vxPushMatrix()) {
        vxScale(vxCurrentMatrix(), e->shellScale.x, e->shellScale.y, e->shellScale.z);
        RoeDrawNode(near ? Last1Data::EggNearShell : Last1Data::EggFarShell, 4.5f, 0x80FF8040u);
        vxPopMatrix();
    }
    vxPopMatrix();
    SetStageLight(StageLightIndexes.objectIndex);
    std::copy(saved, saved + 4, VxColorOverride);
    VxDrawFlags = savedFlags;
}

// ---- Angles and smoke streaks

void BL1DirectionToAngles(const VxVector* direction, VxAngle3* angles) {
    if (direction == nullptr || angles == nullptr) return;
    const float l = RoeLength(*direction);
    if (l <= 0.0f) return;
    angles->y = crt::FloatToInt(std::atan2(direction->x, direction->z) * kRadiansToAngleF);
    angles->x = crt::FloatToInt(std::asin(std::clamp(-direction->y / l, -1.0f, 1.0f)) * kRadiansToAngleF);
    angles->z = 0;
}

Task* CreateBL1IkuraSmoke(Task* parent, const VxVector* start, const VxVector* end) {
    if (start == nullptr || end == nullptr) return nullptr;
    Task* t = parent != nullptr ? CreateChildTask(kTaskWorkObject, &BL1IkuraSmokeExec, parent)
                                : CreateTaskWithWorks(kTaskWorkObject, 3, &BL1IkuraSmokeExec, "BL1IkuraSmokeExec");
    if (t == nullptr || t->objectWork == nullptr) return nullptr;
    ObjectWork* o = t->objectWork;
    o->pos = *start;
    const VxVector d = RoeSub(*end, *start);
    BL1DirectionToAngles(&d, &o->ang);
    o->scale = {1.2f, 1.2f, RoeLength(d)};
    o->spare = 0;
    t->display = &DisplayBL1IkuraSmoke;
    return t;
}

void BL1IkuraSmokeExec(Task* streak) {
    if (RoeHalted() || streak->objectWork == nullptr) return;
    ObjectWork* o = streak->objectWork;
    ++o->spare;
    if (o->spare > kBL1SmokeLife - 1) streak->exec = &FreeTask;
}

void DisplayBL1IkuraSmoke(Task* streak) {
    const ObjectWork* o = streak->objectWork;
    if (o == nullptr || vxCurrentMatrix() == nullptr) return;
    const int32_t t = std::clamp<int32_t>(o->spare, 0, 19);
    static const float kCorners[4][2] = {{0.0f, 0.5f}, {1.0f, -0.25f}, {-1.0f, -0.25f}, {0.0f, 0.5f}};
    VxColoredVertex3D v[8];
    for (int32_t i = 0; i < 4; ++i) {
        v[2 * i] = {kCorners[i][0], kCorners[i][1], 1.0f, kBL1SmokeColours[t]};
        v[2 * i + 1] = {kCorners[i][0], kCorners[i][1], 0.0f, kBL1SmokeColours[t + 1]};
    }
    for (int32_t pass = 0; pass < 2; ++pass) {
        if (!vxPushMatrix()) return;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(m, o->ang.y);
        vxRotateX(m, o->ang.x);
        // The second tube turned a quarter about the streak's own axis.
        if (pass == 1) vxRotateZ(m, 0x4000);
        vxScale(m, o->scale.x, o->scale.y, o->scale.z);
        vxBeginPolygon3D(1);
        vxSetBlendFactors(4, 1, 1);
        vxSetColoredVertexFormat();
        vxDrawColoredStrip3D(v, 8);
        vxPopMatrix();
    }
    vxSetBlendFactors(4, 5, 1);
}

// ---- The egg flash

namespace {

struct RoeFlashType {
    uint16_t life, blink;
    uint32_t rings;
    float ringStart, ringEnd, ringStep, ringFade, flashFade;
};
constexpr RoeFlashType kRoeFlashTypes[2] = {
    {30, 10, 1, 0.25f, 0.625f, 0.05f, 0.06f, 0.0f},
    {60, 6, 2, 0.1f, 0.42f, 0.02f, 0.1f, 0.008f},
};

struct RoeFlash {
    uint16_t life;
    uint8_t type;
    uint8_t ringsLeft;
    float alpha;
    float ringSize;
    float ringAlpha;
};

void RoeFlashExec(Task* flash) {
    RoeFlash* f = TaskUserWorkAs<RoeFlash>(flash);
    ObjectWork* o = flash->objectWork;
    if (f == nullptr || o == nullptr || RoeHalted()) return;
    const RoeFlashType& k = kRoeFlashTypes[f->type & 1];
    if (const BL1RoeEgg* e = BL1RoeEggOf(flash->parent)) o->pos = e->collisionCentre;
    f->alpha -= k.flashFade;
    if (f->life > 0) --f->life;
    if (f->ringsLeft > 0) {
        if (f->ringSize < k.ringEnd) {
            f->ringSize = std::min(f->ringSize + k.ringStep, k.ringEnd);
        } else {
            f->ringAlpha -= k.ringFade;
            if (f->ringAlpha < 0.05f) {
                --f->ringsLeft;
                f->ringSize = k.ringStart;
                f->ringAlpha = 1.0f;
            }
        }
    }
    if ((f->alpha <= -1.0f || f->life == 0) && f->ringsLeft == 0) flash->exec = &FreeTask;
}

void RoeFlashDisplay(Task* flash) {
    const RoeFlash* f = TaskUserWorkAs<RoeFlash>(flash);
    const ObjectWork* o = flash->objectWork;
    if (f == nullptr || o == nullptr || vxCurrentMatrix() == nullptr) return;
    const RoeFlashType& k = kRoeFlashTypes[f->type & 1];
    if (f->life > 0 && f->alpha > -1.0f && f->life % k.blink < k.blink / 2 && vxPushMatrix()) {
        float saved[4];
        std::copy(VxColorOverride, VxColorOverride + 4, saved);
        const uint32_t savedFlags = VxDrawFlags;
        for (float& c : VxColorOverride) c = f->alpha;
        VxDrawFlags |= kVxDrawColorAdd;
        SetStageLight(kBL1FlashLight);
        vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
        RoeDrawNode(Last1Data::EggFlash, 5.0f, 0xC0FFFFFFu);
        SetStageLight(StageLightIndexes.objectIndex);
        std::copy(saved, saved + 4, VxColorOverride);
        VxDrawFlags = savedFlags;
        vxPopMatrix();
    }
    if (f->ringsLeft > 0) {
        static const VxSpriteFrame kRoeRing = {64, 64, 32, 32, 0, 0, 256, 256, 6, 0};
        const float s = f->ringSize;
        const VxSprite sprite = {o->pos.x, o->pos.y, o->pos.z, s, s, 0, BL1EffectTexlist(), &kRoeRing};
        vxDrawSprite3D(0, &sprite, kVxSpriteTranslucent);
    }
}

}  // namespace

Task* CreateBL1EggFlash(Task* egg, int32_t type) {
    if (egg == nullptr || egg->objectWork == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkUser, &RoeFlashExec, egg);
    if (t == nullptr || t->objectWork == nullptr || t->userWork == nullptr) {
        if (t != nullptr) FreeTask(t);
        return nullptr;
    }
    const RoeFlashType& k = kRoeFlashTypes[type & 1];
    *TaskUserWorkAs<RoeFlash>(t) = {k.life, uint8_t(type & 1), uint8_t(k.rings), 0.0f, k.ringStart, 1.0f};
    t->objectWork->pos = egg->objectWork->pos;
    t->display = &RoeFlashDisplay;
    return t;
}

// ---- Breath puffs

namespace {

struct RoeBreath {
    uint8_t kind;
    uint8_t frame;
    uint8_t phase;
    uint8_t ticks;
    float travelled;
    float travel;
    VxVector velocity;
};

void RoeBreathExec(Task* puff) {
    if (WorldFrozen()) return;
    ObjectWork* o = puff->objectWork;
    auto* b = reinterpret_cast<RoeBreath*>(puff->velocityWork);
    if (o == nullptr || b == nullptr) return;
    if (b->phase == 0) {
        o->pos = RoeAt(o->pos, b->velocity, 1.0f);
        b->travelled += RoeLength(b->velocity);
        if (b->travelled >= b->travel) b->phase = 1;
    } else {
        b->velocity.x *= 0.95f;
        b->velocity.z *= 0.95f;
        b->velocity.y += 0.008f;
        o->pos = RoeAt(o->pos, b->velocity, 1.0f);
        o->scale.x = std::max(o->scale.x - 0.075f, 0.15f);
        o->scale.y += 0.075f;
    }
    if (++b->ticks >= 6) {
        b->ticks = 0;
        if (++b->frame >= 8) puff->exec = &FreeTask;
    }
}

void RoeBreathDisplay(Task* puff) {
    const ObjectWork* o = puff->objectWork;
    const auto* b = reinterpret_cast<const RoeBreath*>(puff->velocityWork);
    if (o == nullptr || b == nullptr || vxCurrentMatrix() == nullptr) return;
    static const VxSpriteFrame kRoeSmoke = {32, 32, 16, 16, 0, 0, 256, 256, 7, 0};
    const VxSprite sprite = {o->pos.x,          o->pos.y, o->pos.z,           o->scale.x * 0.1f,
                             o->scale.y * 0.1f, 0,        BL1EffectTexlist(), &kRoeSmoke};
    vxDrawSprite3D(0, &sprite, kVxSpriteTranslucent);
}

void RoeSpawnBreath(const VxVector* point, const VxVector* direction, float travel, int32_t kind) {
    if (point == nullptr || direction == nullptr) return;
    const int32_t spread = kind == 0 ? 6144 : 12288;
    const int32_t a = crt::FloatToInt(std::atan2(direction->x, direction->z) * kRadiansToAngleF) + spread -
                      crt::FloatToInt(float(2 * spread) * RoeUnit());
    const float r = 5.0f + 5.0f * RoeUnit();
    const float up = kind == 0 ? 20.0f - 10.0f * RoeUnit() : 20.0f - 20.0f * RoeUnit();
    const VxVector start = {point->x + r * vxSin(a), point->y + up, point->z + r * vxCos(a)};
    VxVector v = {start.x - point->x, 0.0f, start.z - point->z};
    SetVectorLength(&v, &v, kind == 0 ? 0.84f : 1.2f);
    v.y = kind == 0 ? 0.01f : 0.05f;
    CreateBL1Breath(&start, &v, travel - RoeLength(RoeSub(start, *point)), kind);
}

}  // namespace

Task* CreateBL1Breath(const VxVector* start, const VxVector* velocity, float travel, int32_t kind) {
    if (start == nullptr || velocity == nullptr) return nullptr;
    Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, &RoeBreathExec, "BL1BreathExec");
    if (t == nullptr || t->objectWork == nullptr || t->velocityWork == nullptr) {
        if (t != nullptr) FreeTask(t);
        return nullptr;
    }
    static_assert(sizeof(RoeBreath) <= sizeof(PlayerVelocityWork), "the puff's record fits the slot");
    auto* b = reinterpret_cast<RoeBreath*>(t->velocityWork);
    *b = {uint8_t(kind & 1), 0, 0, 0, 0.0f, travel, *velocity};
    t->objectWork->pos = *start;
    t->objectWork->scale = kind == 0 ? VxVector{11.2f, 14.0f, 1.0f} : VxVector{14.0f, 14.0f, 1.0f};
    t->display = &RoeBreathDisplay;
    return t;
}

void SpawnBL1BreathPuff(const VxVector* point, const VxVector* direction, float travel) {
    RoeSpawnBreath(point, direction, travel, 0);
}

void SpawnBL1BreathBurst(const VxVector* point, const VxVector* direction, float travel) {
    RoeSpawnBreath(point, direction, travel, 1);
}

// Every glide segment starts its own air current when it is made
// (last1_glide.cpp: a spawner child laying a particle every 10 frames along
// the segment's path copy); a second one here would double it.
Task* CreateBL1Tube(Task*) { return nullptr; }

// ---- The spark set object

namespace {

void RoeSparkDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || vxCurrentMatrix() == nullptr || !vxPushMatrix()) return;
    if (VxTexlist* list = BL1EffectTexlist()) vxSetTexlist(list);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
    RoeDrawNode(o->kind == 1 ? Last1Data::SparkModel1 : Last1Data::SparkModel0, 4.0f, 0xFFFFFF60u);
    vxPopMatrix();
}

}  // namespace

void LoadBL1Spark(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    // Out of range (the slot's, or 410 without one) it is told to go.
    if (CheckRangeOutDefault(task) != 0) return;
    const SetFileEntry* entry = task->setEntry != nullptr ? task->setEntry->entry : nullptr;
    task->objectWork->kind = entry != nullptr && entry->scaleX >= 1.0f ? 1 : 0;
    task->exec = CheckRangeOutExec;
    task->display = &RoeSparkDisplay;
}

// ---- Ending a bomb or an egg

void BombExplode(Task* bomb) {
    if (bomb == nullptr || bomb->objectWork == nullptr) return;
    ObjectWork* o = bomb->objectWork;
    const VxVector up = {0.0f, 0.2f, 0.0f};
    SpawnExplosionParticle(&o->pos, &up, 5.0f);
    if (o->action <= 1 && bomb->parent != nullptr && bomb->parent->userWork != nullptr) {
        int16_t* left = reinterpret_cast<int16_t*>(bomb->parent->userWork) + 1;
        if (*left > 0) --*left;
    }
    bomb->exec = &FreeTask;
}
