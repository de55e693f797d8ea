// E SARU, the monkey: see e_saru.h.
#include "src/enemy/e_saru.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_bomb.h"
#include "src/enemy/enemy_debris.h"
#include "src/enemy/enemy_motion.h"
#include "src/enemy/enemy_sight.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/ef_particles.h"
#include "src/object/o_ring.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"

namespace {

VxTexName g_saruNames[2] = {{"enemy_01", 0, {}}, {"saru_body", 0, {}}};
VxTexlist g_saruList = {g_saruNames, 2};

// The motion rows: 0 and 1 run (one per direction), 2 wind up, 3 and 4 turn
// round, 5 raise a large bomb, 6 hold it, 7 blow up, 8 throw.
constexpr int kSaruRows = 9;
constexpr int8_t kRunA = 0, kRunB = 1, kWindUp = 2, kTurnToA = 3, kTurnToB = 4, kSaruRaise = 5, kHold = 6, kBlowUp = 7,
                 kThrow = 8;

// One motion per row: only the hand node is keyed (a position track); the
// body and the head take no motion.
struct HandTrack {
    Ref32<void> keys;
    uint32_t count;
};

struct SaruBodies {
    EnemyBlockModel body, head, hand;
    VxObject nodes[3];  // body (root), head, hand
    VxChunkModel* pieces[4];
    VxVectorKey keys[kSaruRows][8];
    HandTrack tracks[kSaruRows];
    VxMotion motions[kSaruRows];
    EnemyMotionEntry table[kSaruRows];
};

void SaruInitNode(VxObject* node, VxChunkModel* model) {
    std::memset(node, 0, sizeof *node);
    node->model = model;
    node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
}

SaruBodies* SaruModels() {
    static SaruBodies* bodies = [] {
        static SaruBodies b;
        BuildEnemyBlockModel(&b.body, {0, 3.5f, 0}, {4, 4.5f, 3}, kSaruBodyColour[0], kSaruBodyColour[1],
                             kSaruBodyColour[2]);
        BuildEnemyBlockModel(&b.head, {0, 10.5f, 0.5f}, {3, 2.5f, 3}, 230, 190, 150);
        BuildEnemyBlockModel(&b.hand, {0, 0, 0}, {1.2f, 1.2f, 1.2f}, 230, 190, 150);
        SaruInitNode(&b.nodes[0], &b.body.model);
        SaruInitNode(&b.nodes[1], &b.head.model);
        SaruInitNode(&b.nodes[2], &b.hand.model);
        b.nodes[0].flags |= kVxNodeNoMotion;
        b.nodes[1].flags |= kVxNodeNoMotion;
        b.nodes[0].child = &b.nodes[2];
        b.nodes[2].sibling = &b.nodes[1];
        b.pieces[0] = &b.body.model;
        b.pieces[1] = &b.head.model;
        b.pieces[2] = &b.hand.model;
        b.pieces[3] = nullptr;
        // Hand points (model frame: +z ahead, +x the monkey's left) per row.
        struct Row {
            uint32_t frames;
            int16_t mode;
            int8_t next;
            float step;
            float hand[2][3];  // first and last key; the keys between go linearly
        };
        const Row rows[kSaruRows] = {
            {4, 3, kRunA, 0.25f, {{4, 4, 2}, {4, 4, -2}}},    {4, 3, kRunB, 0.25f, {{-4, 4, 2}, {-4, 4, -2}}},
            {3, 4, kThrow, 0.125f, {{4, 5, 0}, {3, 9, -3}}},  {5, 4, kRunA, 0.2f, {{4, 4, 0}, {-4, 4, 0}}},
            {5, 4, kRunB, 0.2f, {{-4, 4, 0}, {4, 4, 0}}},     {5, 4, kHold, 0.125f, {{4, 5, 2}, {0, 15, 0}}},
            {7, 3, kHold, 0.125f, {{0, 15, 0}, {0, 16, 1}}},  {5, 5, kBlowUp, 0.125f, {{0, 15, 0}, {0, 12, 3}}},
            {5, 4, kWindUp, 0.125f, {{3, 9, -3}, {3, 8, 6}}},
        };
        for (int r = 0; r < kSaruRows; ++r) {
            const Row& row = rows[r];
            const uint32_t n = row.frames;
            for (uint32_t f = 0; f < n; ++f) {
                const float t = n > 1 ? float(f) / float(n - 1) : 0.0f;
                b.keys[r][f] = {f, row.hand[0][0] + (row.hand[1][0] - row.hand[0][0]) * t,
                                row.hand[0][1] + (row.hand[1][1] - row.hand[0][1]) * t,
                                row.hand[0][2] + (row.hand[1][2] - row.hand[0][2]) * t};
            }
            b.tracks[r].keys = &b.keys[r][0];
            b.tracks[r].count = n;
            b.motions[r].nodeData = &b.tracks[r];
            b.motions[r].frameCount = n;
            b.motions[r].type = kVxMotionPosition;
            b.motions[r].trackInfo = 1;
            b.table[r] = {&b.motions[r], row.mode, row.next, 1.0f, row.step};
        }
        return &b;
    }();
    return bodies;
}

const CollisionShape kSaruShape = {0, kShapeSphere, 0x77, 0x21, 0x400, {0, 3.0f, 0}, 5.0f, 0, 0, 0, 0, 0};
const CollisionShape kShapeVariant2 = {0, kShapeSphere, 0x71, 0x21, 0x400, {0, 3.0f, 0}, 5.0f, 0, 0, 0, 0, 0};

// The ObjectWork hit flag the damage test reads: set on itself, the monkey
// is destroyed by its own blast.
constexpr uint16_t kOwnHitFlag = 0x4;

void SaruSay(const char* line) { SaruCalls.debugLine(line); }

// ---- The remembered bomb ----
//
// The monkey's second spare word names the bomb; the bomb's first spare word
// names the monkey back, and the bomb's destructor (put in place when it is
// remembered) clears both. So the reference is dropped whenever the bomb
// ends, during a time stop as much as outside it, and a monkey freed first
// unlinks itself from its bomb.

Task* Remembered(const Task* monkey) { return reinterpret_cast<Task*>(monkey->spare[1]); }

void BombDestructor(Task* bomb) {
    Task* monkey = reinterpret_cast<Task*>(bomb->spare[0]);
    bomb->spare[0] = 0;
    if (monkey != nullptr && Remembered(monkey) == bomb) monkey->spare[1] = 0;
    EnemyDestructor(bomb);
}

void Forget(Task* monkey) {
    Task* bomb = Remembered(monkey);
    if (bomb != nullptr) bomb->spare[0] = 0;
    monkey->spare[1] = 0;
}

void Remember(Task* monkey, Task* bomb) {
    Forget(monkey);
    // Only a bomb of the toolkit's (a scattered ring is no bomb), whose
    // destructor the link may take over.
    if (bomb == nullptr || bomb->exec != &EnemyBombExecutor) return;
    if (bomb->destructor != nullptr && bomb->destructor != &EnemyDestructor && bomb->destructor != &BombDestructor)
        return;
    bomb->destructor = &BombDestructor;
    bomb->spare[0] = reinterpret_cast<uintptr_t>(monkey);
    monkey->spare[1] = reinterpret_cast<uintptr_t>(bomb);
}

// The held bomb: the remembered bomb while the holding bit is set.
Task* Held(const Task* monkey) {
    return (monkey->objectWork->flags & kSaruHolding) != 0 ? Remembered(monkey) : nullptr;
}

// The hand's point in the monkey's frame for the current row and frame.
VxVector HandPoint(const EnemyWork* e) {
    const EnemyMotionEntry& row = e->motion.table[e->motion.current < 0 ? 0 : e->motion.current % kSaruRows];
    vxCurrentMotionSlot = &vxMainMotionSlot;
    vxSetMotion(row.motion, e->motion.frame);
    VxAngle3 angles{};
    VxMotionQuat quat{};
    VxVector pos{}, scale{};
    vxEvalMotionNode(SaruHandNode(), &angles, &quat, &pos, &scale);
    return pos;
}

// A point of the monkey's own frame (x ahead) in the world.
VxVector SaruToWorld(const ObjectWork* o, VxVector p) {
    LocalToWorldPoint(o, &p);
    return p;
}

VxVector HandInWorld(const ObjectWork* o, const EnemyWork* e, float lift) {
    const VxVector h = HandPoint(e);
    return SaruToWorld(o, {h.z, h.y + lift, -h.x});
}

void SaruDamage(Task* task, ObjectWork* o, EnemyWork* e) {
    if (EnemyCheckDamage(o, e) == 0) return;
    o->action = kSaruDestroyed;
    CollisionDisableShape(task, 0);
    o->spare = 0;
    e->home = o->pos;
    SaruCalls.spawnDebris(o, SaruDebrisPieces(), SaruTexHolder.list);
    SaruCalls.countDestructed(SaruCalls.spinAttack(task) != 0 ? 200 : 100);
    EnemyDefeated(o, e);
    SaruSay("E SARU: destroyed\n");
    if ((e->flags & kEnemyCaught) != 0) {
        const int32_t player = DoskCheckedPlayer(e->catcherPlayer);
        if (player >= 0) {
            const VxVector scale = {0.55f, 0.55f, 0.55f}, offset = {0.0f, 0.0f, -3.0f};
            SaruCalls.createBall(player, SaruModelTree(), SaruTexHolder.list, &scale, &offset);
        }
    }
}

void CircleStep(Task* task, ObjectWork* o, EnemyWork* e) {
    if (!WorldFrozen()) {
        const float radius = o->scale.y + 40.0f;
        const int8_t row = e->motion.current;
        const bool loopEnd = (e->motion.events & kEnemyMotionEnding) != 0;
        if (e->work5 <= 0) {
            if (loopEnd) {
                const float r = crt::Rand01();
                e->work5 = int16_t(crt::FloatToInt(300.0f + 10.0f * r));
                const int32_t c = crt::FloatToInt(3.0f * crt::Rand01());
                const int32_t speed = crt::FloatToInt(11796.48f / (6.2831855f * radius));
                if (c == 0) {
                    e->turnStep = speed;
                    if (row == kRunB) e->motion.requested = kTurnToA;
                } else if (c == 1) {
                    e->turnStep = -speed;
                    if (row == kRunA) e->motion.requested = kTurnToB;
                } else {
                    e->turnStep = 0;
                    e->motion.requested = crt::Rand01() < 0.5f ? kTurnToA : kTurnToB;
                }
            }
        } else {
            e->work5 = int16_t(e->work5 - 1);
            if (loopEnd && (row == kRunA || row == kRunB) && crt::Rand01() > 0.9f)
                e->motion.requested = row == kRunB ? kTurnToA : kTurnToB;
        }
        int32_t speed = e->work4;
        if (speed < e->turnStep) speed = speed + 64 > e->turnStep ? e->turnStep : speed + 64;
        else if (speed > e->turnStep) speed = speed - 64 < e->turnStep ? e->turnStep : speed - 64;
        e->work4 = speed;
        const int32_t facing = speed > 0 ? e->work3 + 0x4000 : (speed < 0 ? e->work3 + 0xC000 : e->work3 - 0x8000);
        o->ang.y = ApproachAngle(facing & 0xFFFF, 1024, o->ang.y);
        e->work3 = int32_t(uint32_t(e->work3) + uint32_t(speed));
        const int32_t a = e->work3 & 0xFFFF;
        o->pos.x = e->home.x + radius * vxCos(a);
        o->pos.z = e->home.z - radius * vxSin(a);
    }
    SetObjectWorkFlag(o, kSaruPlayerNear, FindPlayerNear(e, o) != 0);
    if (EnemyVariant(o) == 0 && (o->flags & kSaruPlayerNear) != 0) {
        o->action = kSaruAttacking;
        o->spare = 0;
    }
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    SaruDamage(task, o, e);
}

// Takes the held bomb away: its held flag cleared, its exec the free.
void DropHeld(Task* task) {
    Task* held = Held(task);
    if (held != nullptr) {
        if (held->objectWork != nullptr) held->objectWork->flags &= uint16_t(~kBombHeldFlag);
        held->exec = &FreeTask;
    }
    SetObjectWorkFlag(task->objectWork, kSaruHolding, false);
}

// The throw of the small kinds: the held bomb (or the hand) gives the place
// and the kind.
void Throw(Task* task, ObjectWork* o, EnemyWork* e) {
    Task* held = Held(task);
    VxVector at;
    int32_t kind = e->subKind;
    if (held != nullptr && held->objectWork != nullptr) {
        at = held->objectWork->pos;
        kind = held->objectWork->nextAction;
    } else {
        at = HandInWorld(o, e, 1.0f);
    }
    DropHeld(task);
    Forget(task);
    if (held != nullptr && kind == kBombRing) {
        // The ring in the hand scatters 10 below it, toward the nearest player.
        const VxVector ring = {at.x, at.y - 10.0f, at.z};
        int32_t heading = o->ang.y;
        const int32_t player = DoskCheckedPlayer(GetNearestPlayer(&at));
        if (player >= 0) {
            const ObjectWork* p = PlayerObjectWorks[player];
            heading = crt::FloatToInt(std::atan2(p->pos.x - at.x, p->pos.z - at.z) * kRadiansToAngleF) & 0xFFFF;
        }
        if (SaruCalls.createTobitiri(&ring, heading) != nullptr) SaruCalls.addScatteredRing();
    } else {
        Remember(task, SaruCalls.createBomb(nullptr, &at, kind, kBombLob));
    }
    SaruSay("E SARU: throw\n");
    SetObjectWorkFlag(o, kSaruHolding, false);
    o->spare = 0;
}

// Returns false when the attack step ends early.
bool AttackAfterDelay(Task* task, ObjectWork* o, EnemyWork* e) {
    const int8_t row = e->motion.current;
    if (e->subKind == kBombLarge) {
        if (row == kBlowUp) {
            if ((e->motion.events & kEnemyMotionEnded) != 0) {
                Task* held = Held(task);
                const VxVector at =
                    held != nullptr && held->objectWork != nullptr ? held->objectWork->pos : HandInWorld(o, e, 5.0f);
                DropHeld(task);
                Forget(task);
                SaruCalls.createBomb(nullptr, &at, kBombLarge, kBombExplodeNow);
                o->spare = 0;
                SetObjectWorkFlag(o, kSaruHolding, false);
                o->flags |= kOwnHitFlag;
            }
        } else if (row == kHold) {
            const float f = e->motion.frame;
            if (f >= 5.86f && f < 6.0f) {
                if (crt::Rand01() < 0.5f) {
                    e->motion.requested = kBlowUp;
                } else {
                    Task* held = Held(task);
                    const VxVector at = held != nullptr && held->objectWork != nullptr ? held->objectWork->pos
                                                                                       : HandInWorld(o, e, 5.0f);
                    DropHeld(task);
                    Remember(task, SaruCalls.createBomb(nullptr, &at, kBombLarge, kBombLob));
                    SaruSay("E SARU: throw\n");
                    o->spare = 0;
                }
            }
        } else {
            e->motion.requested = kHold;
        }
        return true;
    }
    if (row == kWindUp && e->motion.next == kThrow && Held(task) == nullptr) {
        const VxVector at = HandInWorld(o, e, 1.0f);
        Task* bomb = SaruCalls.createBomb(task, &at, e->subKind, kBombHeld);
        Remember(task, bomb);
        if (Remembered(task) != nullptr) SetObjectWorkFlag(o, kSaruHolding, true);
        return false;
    }
    if (row != kWindUp && row != kThrow) {
        e->motion.requested = kThrow;
        return false;
    }
    const float f = e->motion.frame;
    if (f >= 3.87f && f < 4.0f) Throw(task, o, e);
    return true;
}

void SaruAttackStep(Task* task, ObjectWork* o, EnemyWork* e) {
    SetObjectWorkFlag(o, kSaruPlayerNear, FindPlayerNear(e, o) != 0);
    e->turnStep = 768;
    const int32_t nearest = DoskCheckedPlayer(GetNearestPlayer(&o->pos));
    if (nearest >= 0) TurnToPlayer(e, nearest, o);
    const int8_t row = e->motion.current;
    if (o->spare > uint16_t(e->timer)) {
        if (!AttackAfterDelay(task, o, e)) return;
    } else if ((o->flags & kSaruPlayerNear) == 0 && row != kSaruRaise) {
        o->action = kSaruCircling;
    } else if (e->subKind == kBombLarge && (row < kSaruRaise || row > kBlowUp)) {
        e->motion.requested = kSaruRaise;
        if (Held(task) == nullptr) {
            const VxVector at = HandInWorld(o, e, 5.0f);
            Task* bomb = SaruCalls.createBomb(task, &at, kBombLarge, kBombHeld);
            Remember(task, bomb);
            if (Remembered(task) != nullptr) SetObjectWorkFlag(o, kSaruHolding, true);
        }
    }
    Task* held = Held(task);
    const int8_t now = e->motion.current;
    if (held != nullptr && held->objectWork != nullptr &&
        (now == kWindUp || now == kSaruRaise || now == kHold || now == kBlowUp)) {
        const float k = held->objectWork->nextAction == kBombLarge ? 5.0f : 1.0f;
        held->objectWork->pos = HandInWorld(o, e, k * held->objectWork->scale.y);
    }
    SaruDamage(task, o, e);
}

void SaruLoad(Task* task, ObjectWork* o) {
    const int32_t variant = SaruVariantOfScale(o->scale.x);
    const int32_t angX = o->ang.x;
    if (((angX >> 12) & 0xF) != 0) {
        const float floor = GetFloorBelow(o->pos.x, o->pos.y, o->pos.z, nullptr);
        if (floor != -1000000.0f) o->pos.y = floor;
    }
    EnemyWork* e = AllocEnemyWorkWithId(task);
    if (e == nullptr) return;
    o->nextAction = uint8_t(variant);
    if (CollisionInit(task, variant == 2 ? &kShapeVariant2 : &kSaruShape, 1, 3) == 0) {
        task->exec = &FreeTask;
        return;
    }
    CollisionSetRadius(task, 8.0f);
    if (((angX >> 8) & 0xF) != 0) e->counter = 1;
    if (variant == 0) {
        const int32_t kind = angX & 0xFF;
        e->subKind = uint8_t(kind <= kBombRing ? kind : 0);
        e->timer = int16_t(o->ang.z & 0xFFFF);
    }
    o->ang.x = 0;
    o->ang.z = 0;
    e->flags |= kEnemyDropsAnimal | kEnemyDeathBurst;
    const float reach = o->scale.z + 80.0f;
    e->sightRange2 = reach * reach;
    e->nearRange2 = reach * reach;
    e->velocity.x = 0.0f;
    e->velocity.z = 0.0f;
    e->probeOffset = {0.0f, 8.0f, 0.0f};
    e->ceilingClearance = 6.0f;
    e->wallRadius = 18.0f;
    e->groundOffset = -9.0f;
    e->groundBounce = 0.2f;
    e->groundFriction = 1.0f;
    e->home = o->pos;
    e->work3 = 0;
    e->work4 = 0;
    e->work5 = 0;
    e->motion.table = SaruMotionTable();
    e->motion.object = SaruModelTree();
    e->motion.requested = kRunA;
    UpdateEnemyMotion(&e->motion);
    task->spare[1] = 0;
    LoadEnemyTexHolder(&SaruTexHolder);
    if (variant == 0) LoadEnemyBombTextures();
    o->action = variant == 0 ? kSaruCircling : kSaruCirclingOnly;
    o->spare = 0;
    task->display = &DisplaySaru;
    task->destructor = &EnemySaruDestructor;
}

void Hop(ObjectWork* o, EnemyWork* e) {
    const int8_t row = e->motion.current;
    float h = 0.0f;
    if (row == kRunA || row == kRunB) {
        const float f = e->motion.frame;
        h = f <= 2.0f ? f - 0.5f : (2.5f - f) * 1.5f;
        if (h < 0.0f) h = 0.0f;
        if (e->counter != 0 && f < 0.14f) {
            const VxVector step = {0.2f * (o->pos.x - e->previousPosition.x), 0.2f * (o->pos.y - e->previousPosition.y),
                                   0.2f * (o->pos.z - e->previousPosition.z)};
            SaruCalls.smokePuff(&o->pos, &step, 1.0f);
        }
    }
    o->pos.y = e->home.y + h;
}

void WatchBomb(Task* task) {
    Task* bomb = Remembered(task);
    if (bomb == nullptr) return;
    if (bomb->exec == &FreeTask) {
        Forget(task);
    } else if ((bomb->spare[1] & 0x200) != 0) {
        Forget(task);
        SaruCalls.sound(0x400a, 0, 0, 60);
        SaruSay("E SARU: laugh\n");
    }
}

}  // namespace

const uint8_t kSaruBodyColour[3] = {150, 90, 40};
EnemyTexHolder SaruTexHolder = {nullptr, "E_SARUTEX", &g_saruList};

namespace {
void RealAddScatteredRing() { AddScatteredRing(); }
void SaruRealSmokePuff(const VxVector* p, const VxVector* v, float size) { SpawnSmokePuff(p, v, size); }
constexpr SaruOutsideCalls kRealSaruCalls = {
    &CreateEnemyBomb,       &CreateTobitiri,   &RealAddScatteredRing, &PlaySoundEffect,   &CountDestructedEnemy,
    &IsTaskHitBySpinAttack, &SpawnEnemyDebris, &CreateEnemyBall,      &SaruRealSmokePuff, &win::OutputDebugString,
};
}  // namespace

SaruOutsideCalls SaruCalls = kRealSaruCalls;
void ResetSaruCalls() { SaruCalls = kRealSaruCalls; }

int32_t SaruVariantOfScale(float scaleX) {
    const int32_t v = crt::FloatToInt(scaleX);
    return v >= 0 && v <= 2 ? v : 0;
}

Task* SaruRememberedBomb(const Task* task) { return task != nullptr ? Remembered(task) : nullptr; }

VxObject* SaruModelTree() { return &SaruModels()->nodes[0]; }
VxObject* SaruHandNode() { return &SaruModels()->nodes[2]; }
const EnemyMotionEntry* SaruMotionTable() { return SaruModels()->table; }
VxChunkModel* const* SaruDebrisPieces() { return SaruModels()->pieces; }

void EnemySaruDestructor(Task* task) {
    if (task == nullptr) return;
    Forget(task);
    EnemyDestructor(task);
}

void EnemySaruExec(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (o->action != kSaruLoad && task->child == nullptr && CheckRangeOutDefault(task) != 0) return;
    if (o->action == kSaruLoad) {
        SaruLoad(task, o);
        return;
    }
    EnemyWork* e = GetEnemyWork(task);
    if (e == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    switch (o->action) {
        case kSaruCircling:
        case kSaruCirclingOnly: CircleStep(task, o, e); break;
        case kSaruAttacking: SaruAttackStep(task, o, e); break;
        case kSaruDestroyed: DestroySetObject(task); return;
        default: break;
    }
    o->spare = uint16_t(o->spare + 1);
    if (!WorldFrozen()) {
        UpdateEnemyMotion(&e->motion);
        Hop(o, e);
        EnemySavePosition(e, o);
        WatchBomb(task);
    }
    CollisionRegister(task);
}

void DisplaySaru(Task* task) {
    const ObjectWork* o = task->objectWork;
    const EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr || o->action == kSaruLoad || o->action == kSaruDestroyed) return;
    if (IsPointOutOfCameraView(&o->pos, 20.0f) != 0) return;
    SetStageLight(8);
    vxSetTexlist(SaruTexHolder.list);
    if (vxPushMatrix() != 0) {
        vxTranslateTop(&o->pos);
        const int32_t yaw = o->ang.y & 0xFFFF;
        if (yaw != 0xC000) vxRotateYTop((yaw + 0x4000) & 0xFFFF, nullptr);
        DrawEnemyMotion(&e->motion);
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.objectIndex);
}
