// The second final boss's beam cannons and bomb volleys: see last2_attack.h.
#include "src/boss/last2/last2_attack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
#include "src/boss/last1/last1_body.h"
#include "src/boss/last2/last2.h"
#include "src/boss/last2/last2_body.h"
#include "src/boss/last2/last2_data.h"
#include "src/boss/last2/last2_manager.h"
#include "src/boss/last2/last2_weak.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/player/player.h"
#include "src/sound/sound.h"

const int16_t kBL2BombCounts[kBL2BombKinds] = {9, 40, 80};
// Dark red 0x330011: alpha 0xFF, 0xE0, then 0x10 less down to 0x10; last
// transparent black.
const uint32_t kBL2SmokeColours[16] = {
    0xFF330011u, 0xE0330011u, 0xD0330011u, 0xC0330011u, 0xB0330011u, 0xA0330011u, 0x90330011u, 0x80330011u,
    0x70330011u, 0x60330011u, 0x50330011u, 0x40330011u, 0x30330011u, 0x20330011u, 0x10330011u, 0x00000000u,
};
Task* BL2BombSlots[kBL2BombTable] = {};
uint32_t BL2VolleySeed = 0;

namespace {

constexpr const char* kBL2AttackSource = "last2_attack";

// Sound effects of the stage's table.
constexpr int32_t kBL2AttackBeamMount = 6;
constexpr int32_t kBL2AttackBeamLine = 7;
constexpr int32_t kBL2AttackBeamTail = 8;
constexpr int32_t kBL2AttackBurst = 10;
constexpr int32_t kBL2AttackFlight = 11;
constexpr int32_t kBL2AttackLaunch = 12;

constexpr float kBL2AttackSweepTop = 2.8f;
constexpr int32_t kBL2AttackSweepRateTop = 0x140;
constexpr float kBL2AttackSlope = 0.57736f;  // tan(0.5236)
constexpr float kBL2AttackArenaReach = 2000.0f;
constexpr float kBL2AttackPausedReach = 1450.0f;
constexpr float kBL2AttackSmokeSight = 500.0f;
constexpr float kBL2AttackNearBomb = 400.0f;
// The largest turn of a launch curve about Z (a quarter of a turn's half).
constexpr float kBL2AttackCurveTurn = 8192.0f;

// A bomb's shape: a sphere of radius 10, attack 3, defence 0, disabled
// until the bomb is launched.
const CollisionShape kBL2AttackBombShape = {
    0, kShapeSphere, 0x70, 0x03, kShapeDisabled, {0.0f, 0.0f, 0.0f}, kBL2BombRadius, 0.0f, 0.0f, 0, 0, 0};

float BL2AttackRand() { return float(crt::rand()) / 32768.0f; }

bool BL2AttackHalted() { return WorldFrozen() || PauseOwner != 0; }

int32_t BL2AttackActive() {
    const int32_t p = PlayersManagerActivePlayer();
    return p == 1 ? 1 : 0;
}

ObjectWork* BL2AttackPlayer() { return PlayerObjectWorks[BL2AttackActive()]; }

bool BL2AttackPaused() { return IsLastBoss2Paused() == 1; }

float BL2AttackLength(const VxVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

VxVector BL2AttackSub(const VxVector& a, const VxVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

VxVector BL2AttackAdd(const VxVector& a, const VxVector& b, float k) {
    return {a.x + b.x * k, a.y + b.y * k, a.z + b.z * k};
}

// The yaw and pitch (16-bit units) of a direction; a zero one keeps them.
void BL2AttackAngles(const VxVector& d, int32_t* yaw, int32_t* pitch) {
    const float l = BL2AttackLength(d);
    if (l <= 0.0f) return;
    *yaw = crt::FloatToInt(std::atan2(d.x, d.z) * kRadiansToAngleF);
    *pitch = crt::FloatToInt(std::asin(std::clamp(-d.y / l, -1.0f, 1.0f)) * kRadiansToAngleF);
}

// The unit vector of angles (yaw, pitch): +z turned by pitch about x, then
// yaw about y.
VxVector BL2AttackDirection(int32_t yaw, int32_t pitch) {
    const float c = vxCos(pitch);
    return {vxSin(yaw) * c, -vxSin(pitch), vxCos(yaw) * c};
}

VxVector BL2AttackBezier(const VxVector& a, const VxVector& b, const VxVector& c, const VxVector& d, float t) {
    const float u = 1.0f - t;
    const float k0 = u * u * u, k1 = 3.0f * u * u * t, k2 = 3.0f * u * t * t, k3 = t * t * t;
    return {a.x * k0 + b.x * k1 + c.x * k2 + d.x * k3, a.y * k0 + b.y * k1 + c.y * k2 + d.y * k3,
            a.z * k0 + b.z * k1 + c.z * k2 + d.z * k3};
}

void BL2AttackFreeOwnBlock(Task* task) {
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
}

template <class T>
T* BL2AttackOwnBlock(Task* task) {
    auto* r = static_cast<T*>(CallocTagged(1, sizeof(T), kBL2AttackSource, __LINE__));
    if (r != nullptr) task->userWork = reinterpret_cast<TaskUserWork*>(r);
    return r;
}

// A chunk node of the fight's data, or the plain stand-in box.
void BL2AttackDrawNode(Last2Data item, float plain, uint32_t colour) {
    VxObject* tree = Last2Finds().ChunkNode(item);
    if (tree == nullptr) {
        vxDrawPlainBox3D(plain, plain, plain, colour);
        return;
    }
    vxResetChunkDrawState();
    vxWalkObjectTree(tree, &vxChunkNodeCallback);
}

// ---- Beams

void BL2AttackGroupFree(Task* group) {
    for (int32_t i = 0; i < kBL2BeamGroupMax; ++i) {
        Task* beam = reinterpret_cast<Task*>(group->spare[0]);
        if (i == 1) beam = reinterpret_cast<Task*>(group->spare[1]);
        if (beam != nullptr) beam->exec = &FreeTask;
    }
}

void BL2AttackBeamFree(Task* beam) {
    // The group forgets a beam that goes first.
    if (Task* g = beam->parent; g != nullptr) {
        if (reinterpret_cast<Task*>(g->spare[0]) == beam) g->spare[0] = 0;
        if (reinterpret_cast<Task*>(g->spare[1]) == beam) g->spare[1] = 0;
    }
    StopOwnerSoundEffects(SoundOwnerKey(beam));
    BL2AttackFreeOwnBlock(beam);
}

// The height band: within 600 of the middle in z, a beam mounted above 0
// aims no lower than the 30-degree slope, one at or below 0 no higher.
void BL2AttackHeightLimit(const VxVector* mount, VxVector* aim) {
    if (std::fabs(aim->z) > 600.0f) return;
    const float h = std::max(aim->x, -300.0f) * kBL2AttackSlope;
    if (mount->y > 0.0f) aim->y = std::max(aim->y, h);
    else aim->y = std::min(aim->y, h);
}

void BL2AttackTurnBeam(Task* beam, BL2Beam* b, const VxVector& toward) {
    ObjectWork* o = beam->objectWork;
    int32_t yaw = o->ang.y, pitch = o->ang.x;
    BL2AttackAngles(BL2AttackSub(toward, *b->mount), &yaw, &pitch);
    o->ang.y = yaw;
    o->ang.x = pitch;
}

VxVector BL2AttackBeamDirection(const ObjectWork* o) { return BL2AttackDirection(o->ang.y, o->ang.x); }

void BL2AttackAimNow(Task* beam, BL2Beam* b, VxVector* into) {
    const ObjectWork* p = PlayerObjectWorks[b->player];
    const VxVector player = p != nullptr ? p->pos : b->playerPosition;
    const VxVector weak = b->weakPosition != nullptr ? *b->weakPosition : VxVector{0.0f, 0.0f, 0.0f};
    AimBeam(&player, b->player, &weak, b->mount, into);
    BL2AttackTurnBeam(beam, b, *into);
}

void BL2AttackBeamSounds(Task* beam, BL2Beam* b) {
    const uint32_t key = SoundOwnerKey(beam);
    const uint8_t state = beam->objectWork->action;
    auto line = [&] {
        PlaySoundEffectTimedAt(key, &b->nearest, kBL2AttackBeamLine, 1, 10, 5);
        if (b->start.y >= 0.0f) SetSoundEffectPitch(0x3000, kBL2AttackBeamLine, key);
        else SetSoundEffectVolume(0, kBL2AttackBeamLine, key);
    };
    switch (state) {
        case kBL2BeamExtending:
            PlaySoundEffectTimedAt(key, b->mount, kBL2AttackBeamMount, 1, 120, 5);
            line();
            PlaySoundEffectTimedAt(key, b->mount, kBL2AttackBeamTail, 1, 120, 5);
            break;
        case kBL2BeamHolding:
            line();
            PlaySoundEffectTimedAt(key, b->mount, kBL2AttackBeamTail, 1, 120, 5);
            PlaySoundEffectTimedAt(key, b->mount, kBL2AttackBeamMount, 1, 60, 5);
            break;
        case kBL2BeamSweep:
            line();
            PlaySoundEffectTimedAt(key, b->mount, kBL2AttackBeamMount, 1, 60, 5);
            break;
        case kBL2BeamRetracting:
            line();
            PlaySoundEffectTimedAt(key, b->mount, kBL2AttackBeamTail, 1, 120, 5);
            break;
        default:
            if ((beam->objectWork->flags & kBL2BeamStopped) == 0)
                PlaySoundEffectTimedAt(key, b->mount, kBL2AttackBeamMount, 1, 120, 5);
            break;
    }
}

// The scroll counts the head's segment in segment lengths.
constexpr float kBL2AttackScrollUnit = 1.0f / kBL2BeamSegment;

void BL2AttackExtend(Task* beam, BL2Beam* b) {
    ObjectWork* o = beam->objectWork;
    b->length += kBL2BeamGrowth;
    if (b->segments == 2) {
        o->scale.x = b->length * 0.5f * kBL2AttackScrollUnit;
        if (o->scale.x > 1.0f) {
            ++b->segments;
            o->scale.x -= 1.0f;
        }
    } else {
        o->scale.x += kBL2BeamGrowth * kBL2AttackScrollUnit;
    }
    if (b->length >= b->maximum) {
        b->length = b->maximum;
        if (b->mode == kBL2BeamFixed) {
            o->spare = 18;
            o->action = kBL2BeamHolding;
        } else {
            b->sweepAngle = 0;
            b->sweepRate = 0;
            b->sweepAim = b->aim;
            o->action = kBL2BeamSweep;
        }
    } else if (b->segments > 2 && b->length > float(b->segments) * kBL2BeamSegment) {
        ++b->segments;
        o->scale.x = (b->length - float(b->segments - 1) * kBL2BeamSegment) * kBL2AttackScrollUnit;
    }
    b->end = BL2AttackAdd(*b->mount, BL2AttackBeamDirection(o), b->length);
}

void BL2AttackSweep(Task* beam, BL2Beam* b) {
    ObjectWork* o = beam->objectWork;
    const bool paused = BL2AttackPaused();
    if (!paused) {
        const ObjectWork* p = PlayerObjectWorks[b->player];
        if (p != nullptr) {
            const VxVector weak = b->weakPosition != nullptr ? *b->weakPosition : VxVector{0.0f, 0.0f, 0.0f};
            AimBeam(&p->pos, b->player, &weak, b->mount, &b->sweepAim);
        }
        b->sweepSpeed = std::min(b->sweepSpeed + 0.1f, kBL2AttackSweepTop);
    } else {
        b->sweepSpeed *= 0.8f;
    }
    const float weakY = b->weakPosition != nullptr ? b->weakPosition->y : 0.0f;
    VxVector a = b->sweepAim;
    a.y += b->mount->y <= weakY ? -50.0f : 50.0f;
    VxVector axis = BL2AttackSub(a, b->start);
    const float al = BL2AttackLength(axis);
    const float s = b->mount->y > 0.0f ? -50.0f : 50.0f;
    VxVector offset = {0.0f, s, 0.0f};
    if (al > 0.0f) {
        axis = {axis.x / al, axis.y / al, axis.z / al};
        // Rodrigues' turn of (0, s, 0) about the axis.
        const float c = vxCos(b->sweepAngle), sn = vxSin(b->sweepAngle);
        const VxVector k = axis;
        const VxVector v = offset;
        const VxVector kxv = {k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
        const float kv = k.x * v.x + k.y * v.y + k.z * v.z;
        offset = {v.x * c + kxv.x * sn + k.x * kv * (1.0f - c), v.y * c + kxv.y * sn + k.y * kv * (1.0f - c),
                  v.z * c + kxv.z * sn + k.z * kv * (1.0f - c)};
    }
    const VxVector target = {a.x + offset.x, a.y + offset.y, a.z + offset.z};
    const VxVector gap = BL2AttackSub(target, b->aim);
    const float gl = BL2AttackLength(gap);
    if (gl <= b->sweepSpeed || gl <= 0.0f) b->aim = target;
    else b->aim = BL2AttackAdd(b->aim, gap, b->sweepSpeed / gl);
    BL2AttackHeightLimit(b->mount, &b->aim);
    BL2AttackTurnBeam(beam, b, b->aim);
    b->end = BL2AttackAdd(*b->mount, BL2AttackBeamDirection(o), b->length);
    if (!paused) b->sweepRate = std::min(b->sweepRate + 0x20, kBL2AttackSweepRateTop);
    else b->sweepRate = crt::FloatToInt(float(b->sweepRate) * 0.8f);
    b->sweepAngle += b->sweepRate;
    if (b->sweepAngle >= 0x10000) b->sweepAngle -= 0x10000;
    if ((o->flags & kBL2BeamStopAsked) != 0) o->action = kBL2BeamRetracting;
}

void BL2AttackRetract(Task* beam, BL2Beam* b) {
    ObjectWork* o = beam->objectWork;
    b->length = std::max(b->length - kBL2BeamGrowth, 0.0f);
    b->start = BL2AttackAdd(*b->mount, BL2AttackBeamDirection(o), b->maximum - b->length);
    if (b->segments > 2) {
        o->scale.x -= kBL2BeamGrowth * kBL2AttackScrollUnit;
        if (o->scale.x < 0.0f) {
            --b->segments;
            o->scale.x += 1.0f;
        }
    } else {
        o->scale.x = b->length * 0.5f * kBL2AttackScrollUnit;
    }
    if (b->segments <= 2 && (o->scale.x < 0.1f || b->length <= 0.0f)) {
        o->spare = 30;
        o->scale.x = 0.0f;
        b->length = 0.0f;
        o->action = kBL2BeamWaiting;
        if ((o->flags & kBL2BeamStopAsked) != 0) o->flags |= kBL2BeamStopped;
    }
}

void BL2AttackWait(Task* beam, BL2Beam* b) {
    ObjectWork* o = beam->objectWork;
    if (PlayersManagerState() != kPlayersManagerPlay || BL2AttackPaused()) return;
    if ((o->flags & kBL2BeamStopAsked) != 0) {
        o->flags |= kBL2BeamStopped;
        return;
    }
    if (o->spare > 0) --o->spare;
    if (o->spare != 0) return;
    BL2AttackAimNow(beam, b, &b->aim);
    b->start = b->end = *b->mount;
    b->segments = 2;
    o->action = kBL2BeamExtending;
}

// The hit: the point of the line nearest the player; past either end no hit.
void BL2AttackBeamHit(Task* beam, BL2Beam* b) {
    if (b->length <= 0.0f) return;
    ObjectWork* p = PlayerObjectWorks[b->player];
    if (p == nullptr) return;
    const VxVector dir = BL2AttackBeamDirection(beam->objectWork);
    const VxLine line = {b->start, dir};
    VxVector nearest;
    const float d = vxPointLineDistance(&line, &nearest, &p->pos);
    b->nearest = nearest;
    if (VectorDistance(&b->start, &nearest, nullptr) > b->length) {
        b->nearest = b->end;
        return;
    }
    if (VectorDistance(&b->end, &nearest, nullptr) > b->length) {
        b->nearest = b->start;
        return;
    }
    if ((p->flags & 0x4) != 0 || d > kBL2BeamReach) return;
    PushPlayerFromBoss(nullptr, kBL2BeamPushSpeed);
    if (IsLastBoss2Finished() != 1) {
        p->flags = uint16_t(p->flags | 0x4);
        PauseLastBoss2Attacks();
    }
}

Task* BL2AttackMakeBeam(Task* group, const VxVector* mount, uint8_t mode, Task* weak) {
    Task* t = CreateChildTask(kTaskWorkObject, &BeamExec, group);
    if (t == nullptr || t->objectWork == nullptr) return nullptr;
    BL2Beam* b = BL2AttackOwnBlock<BL2Beam>(t);
    if (b == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    t->display = &DisplayBeam;
    t->destructor = &BL2AttackBeamFree;
    b->player = int8_t(BL2AttackActive());
    b->mode = int8_t(mode);
    b->segments = 2;
    b->maximum = kBL2BeamMaximum;
    b->mount = mount;
    WeakPointWork* w = WeakPointWorkOf(weak);
    b->weakPosition = w != nullptr ? &w->position : nullptr;
    if (const ObjectWork* p = PlayerObjectWorks[b->player]) b->playerPosition = p->pos;
    b->start = b->end = *mount;
    t->objectWork->pos = *mount;
    BL2AttackAimNow(t, b, &b->aim);
    t->objectWork->action = kBL2BeamWaiting;
    t->objectWork->spare = 1;
    return t;
}

// ---- Bombs

void BL2AttackVolleyFree(Task* volley) {
    if (LastBoss2Work* w = LastBoss2WorkOf(LastBoss2Task); w != nullptr && w->bombs == volley) w->bombs = nullptr;
    for (Task*& slot : BL2BombSlots)
        if (slot != nullptr && slot->parent == volley) slot = nullptr;
}

void BL2AttackBombFree(Task* bomb) {
    if (BL2Bomb* b = BL2BombOf(bomb); b != nullptr && b->index < kBL2BombTable && BL2BombSlots[b->index] == bomb)
        BL2BombSlots[b->index] = nullptr;
    StopOwnerSoundEffects(SoundOwnerKey(bomb));
    BL2AttackFreeOwnBlock(bomb);
}

Task* BL2AttackMakeBomb(Task* volley, int32_t index, const VxVector& home) {
    Task* t = CreateChildTask(kTaskWorkObject, &BombExec, volley);
    if (t == nullptr || t->objectWork == nullptr) return nullptr;
    BL2Bomb* b = BL2AttackOwnBlock<BL2Bomb>(t);
    if (b == nullptr || CollisionInit(t, &kBL2AttackBombShape, 1, 3) == 0) {
        FreeTask(t);
        return nullptr;
    }
    t->display = &DisplayBomb;
    t->destructor = &BL2AttackBombFree;
    b->index = uint8_t(index);
    b->phase = crt::rand() << 1;
    b->home = home;
    b->size = 1.0f;
    b->wobble = {1.0f, 1.0f, 1.0f};
    const Task* boss = volley->parent;
    t->objectWork->pos = boss != nullptr && boss->objectWork != nullptr ? boss->objectWork->pos : VxVector{};
    t->objectWork->scale = b->wobble;
    b->previous = t->objectWork->pos;
    return t;
}

void BL2AttackSpawn(Task* volley, BL2Volley* v) {
    ObjectWork* o = volley->objectWork;
    const int32_t n = std::clamp<int32_t>(v->total, 0, kBL2BombTable);
    const int32_t active = BL2AttackActive();
    int32_t made = 0;
    for (int32_t b = 0; b < n; ++b) {
        Task* bomb = BL2AttackMakeBomb(volley, b, BL2BombHome(n, b, active));
        if (bomb == nullptr) break;
        BL2BombSlots[b] = bomb;
        ++made;
    }
    v->total = int16_t(made);
    v->remaining = int16_t(made);
    v->launched = 0;
    if ((o->flags & kBL2VolleyRepeat) != 0) o->spare = 60;
    o->action = kBL2VolleyWait;
}

// Launches the next bomb not yet launched from a random start; the search
// covers the table once (all bombs launched but some in flight: none).
bool BL2AttackLaunchOne(Task* volley, BL2Volley* v) {
    const int32_t count = std::max<int32_t>(v->total, 1);
    const int32_t start = BL2VolleyRand() % count;
    for (int32_t k = 0; k < kBL2BombTable; ++k) {
        const int32_t i = (start + k) % kBL2BombTable;
        Task* bomb = BL2BombSlots[i];
        if (bomb == nullptr || bomb->parent != volley || bomb->objectWork == nullptr) continue;
        bomb->objectWork->action = kBL2BombLaunched;
        bomb->objectWork->nextAction = 0;
        BL2BombSlots[i] = nullptr;
        if (v->remaining > 0) --v->remaining;
        ++v->launched;
        return true;
    }
    return false;
}

void BL2AttackFire(Task* volley, BL2Volley* v) {
    ObjectWork* o = volley->objectWork;
    if (volley->child == nullptr) {
        if ((o->flags & kBL2VolleyRepeat) != 0) {
            o->spare = 120;
            o->action = kBL2VolleyReload;
        } else {
            o->action = kBL2VolleySpent;
        }
        return;
    }
    if (o->spare > 0) --o->spare;
    if (o->spare != 0) return;
    const int32_t shots = o->kind == 0 ? 1 : 2;
    for (int32_t s = 0; s < shots; ++s) BL2AttackLaunchOne(volley, v);
    o->spare = 30;
}

void BL2AttackPulse(BL2Bomb* b) {
    float& d = b->pulse;
    if (d == 0.0f) {
        d = 0.04f - 0.01f * BL2AttackRand();
    } else if (b->size > 1.1f) {
        d = 0.003f * BL2AttackRand() - 0.005f;
    } else if (b->size <= 0.9f && (b->size < 0.5f || BL2AttackRand() < 0.2f)) {
        d = 0.04f - 0.01f * BL2AttackRand();
    }
    b->size += d;
}

void BL2AttackGather(Task* bomb, BL2Bomb* b) {
    ObjectWork* o = bomb->objectWork;
    if (o->nextAction == 0) {
        o->nextAction = 1;
        VxVector d = BL2AttackSub(b->home, o->pos);
        const float l = BL2AttackLength(d);
        const float speed = 0.2f + 0.3f * BL2AttackRand();
        b->velocity = l > 0.0f ? VxVector{d.x / l * speed, d.y / l * speed, d.z / l * speed} : VxVector{};
        if (l <= 0.0f) {
            o->action = kBL2BombFloating;
            return;
        }
    }
    o->pos = BL2AttackAdd(o->pos, b->velocity, 1.0f);
    if (BL2AttackLength(b->velocity) < 10.0f)
        b->velocity = {b->velocity.x * 1.2f, b->velocity.y * 1.2f, b->velocity.z * 1.2f};
    const VxVector left = BL2AttackSub(b->home, o->pos);
    if (left.x * b->velocity.x + left.y * b->velocity.y + left.z * b->velocity.z <= 0.0f) {
        o->pos = b->home;
        b->velocity = {};
        o->action = kBL2BombFloating;
        o->nextAction = 0;
    }
}

void BL2AttackFloat(Task* bomb, BL2Bomb* b) {
    ObjectWork* o = bomb->objectWork;
    BL2AttackPulse(b);
    b->wobble = {b->size * (1.0f + 0.02f * vxSin(crt::rand() << 1)), b->size * (1.0f + 0.02f * vxSin(crt::rand() << 1)),
                 b->size * (1.0f + 0.02f * vxSin(crt::rand() << 1))};
    o->scale = b->wobble;
    o->ang.y = (o->ang.y + 0x200) & 0xFFFF;
}

void BL2AttackLaunch(Task* bomb, BL2Bomb* b) {
    ObjectWork* o = bomb->objectWork;
    if (o->nextAction == 0) {
        o->spare = 30;
        CollisionEnableShape(bomb, 0);
        CreateBL2LaunchFlash(bomb);
        PlaySoundEffectAt(&o->pos, kBL2AttackLaunch, SoundOwnerKey(bomb), 1, 0);
        o->nextAction = 1;
        return;
    }
    if (o->spare > 0) --o->spare;
    if (o->spare != 0) return;
    const ObjectWork* p = BL2AttackPlayer();
    b->target = p != nullptr ? p->pos : o->pos;
    b->start = o->pos;
    VxVector off = BL2AttackSub(b->target, b->start);
    const int32_t turn = crt::FloatToInt(BL2AttackRand() * kBL2AttackCurveTurn) * (crt::rand() & 1 ? -1 : 1);
    const float c = vxCos(turn), s = vxSin(turn);
    off = {off.x * c - off.y * s, off.x * s + off.y * c, off.z};
    b->control1 = BL2AttackAdd(b->start, off, 0.25f);
    b->control2 = BL2AttackAdd(b->start, off, 0.75f);
    const float dist = VectorDistance(&b->start, &b->target, nullptr);
    b->step = dist > 0.0f ? 2.5f / dist : 1.0f;
    b->t = 0.0f;
    b->speed = 0.0005f;
    o->spare = 10;
    o->action = kBL2BombFlying;
    o->nextAction = 0;
}

// False when the bomb has burst.
bool BL2AttackFly(Task* bomb, BL2Bomb* b) {
    ObjectWork* o = bomb->objectWork;
    const uint32_t key = SoundOwnerKey(bomb);
    RepeatSoundEffectAt(key, &o->pos, kBL2AttackFlight, 1, 0, 5);
    const float toTarget = VectorDistance(&o->pos, &b->target, nullptr);
    if (toTarget < 10.0f) {
        PlaySoundEffectAt(&o->pos, kBL2AttackBurst, key, 1, 30);
        BombExplode(bomb);
        return false;
    }
    const bool paused = BL2AttackPaused();
    if (BL2AttackLength(o->pos) > kBL2AttackArenaReach || (paused && std::fabs(o->pos.z) > kBL2AttackPausedReach)) {
        BombExplode(bomb);
        return false;
    }
    const VxVector before = o->pos;
    if (toTarget < 50.0f || b->t > 1.0f) {
        const float step = std::min(BL2AttackLength(BL2AttackSub(o->pos, b->previous)), toTarget);
        const VxVector d = BL2AttackSub(b->target, o->pos);
        if (toTarget > 0.0f) o->pos = BL2AttackAdd(o->pos, d, step / toTarget);
    } else {
        if (o->spare > 0) {
            --o->spare;
            if (!paused)
                if (const ObjectWork* p = BL2AttackPlayer()) b->target = p->pos;
        }
        o->pos = BL2AttackBezier(b->start, b->control1, b->control2, b->target, b->t);
        b->t += b->step + b->speed;
        b->speed = std::min(b->speed + 0.001f, 0.01f);
    }
    b->previous = before;
    CreateBombSmoke(&before, &o->pos);
    return true;
}

void BL2AttackBombContact(Task* bomb, BL2Bomb* b) {
    ObjectWork* o = bomb->objectWork;
    if (CameraObjectWork != nullptr) b->cameraDistance = VectorDistance(&o->pos, &CameraObjectWork->pos, nullptr);
    b->collisionPoint = o->pos;
    const ObjectWork* p = BL2AttackPlayer();
    b->playerDistance = p != nullptr ? VecHorizontalDistance(o->pos, p->pos) : 1.0e9f;
    if (b->playerDistance > kBL2BombHitReach) return;
    if (CollisionHit* hit = CollisionNextPlayerHit(bomb); hit != nullptr) {
        if (BL1IsHitRebuffed(hit, bomb) != 0) {
            PlaySoundEffectAt(&o->pos, kBL2AttackBurst, SoundOwnerKey(bomb), 1, 30);
            PushPlayerFromBoss(nullptr, 5.0f);
            BombExplode(bomb);
            PauseLastBoss2Attacks();
        } else {
            BombExplode(bomb);
        }
        return;
    }
    CollisionRegister(bomb);
}

// ---- The launch flash: a glow that blinks for 30 frames and a ring

struct BL2AttackFlash {
    int16_t life;
    int16_t spare;
    float ringSize;
    float ringAlpha;
};

void BL2AttackFlashExec(Task* flash) {
    if (BL2AttackHalted()) return;
    BL2AttackFlash* f = TaskUserWorkAs<BL2AttackFlash>(flash);
    ObjectWork* o = flash->objectWork;
    if (f == nullptr || o == nullptr) return;
    if (flash->parent != nullptr && flash->parent->objectWork != nullptr) o->pos = flash->parent->objectWork->pos;
    if (f->life > 0) --f->life;
    if (f->ringSize < 0.625f) f->ringSize = std::min(f->ringSize + 0.05f, 0.625f);
    else f->ringAlpha -= 0.06f;
    if (f->life == 0 && f->ringAlpha < 0.05f) flash->exec = &FreeTask;
}

void BL2AttackFlashDisplay(Task* flash) {
    const BL2AttackFlash* f = TaskUserWorkAs<BL2AttackFlash>(flash);
    const ObjectWork* o = flash->objectWork;
    if (f == nullptr || o == nullptr || vxCurrentMatrix() == nullptr) return;
    if (f->life > 0 && f->life % 10 >= 5 && vxPushMatrix()) {
        vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
        BL2AttackDrawNode(Last2Data::BombFlash, 6.0f, 0xFFFFE0A0u);
        vxPopMatrix();
    }
    if (f->ringAlpha >= 0.05f) {
        static const VxSpriteFrame kRing = {32, 32, 16, 16, 0, 0, 256, 256, 1, 0};
        const float s = f->ringSize * 32.0f;
        const VxSprite sprite = {o->pos.x, o->pos.y, o->pos.z, s, s, 0, BL2EffectTexlist(), &kRing};
        vxDrawSprite3D(0, &sprite, kVxSpriteTranslucent);
    }
}

}  // namespace

Task* CreateBL2LaunchFlash(Task* bomb) {
    if (bomb == nullptr || bomb->objectWork == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkUser, &BL2AttackFlashExec, bomb);
    if (t == nullptr || t->objectWork == nullptr || t->userWork == nullptr) {
        if (t != nullptr) FreeTask(t);
        return nullptr;
    }
    BL2AttackFlash* f = TaskUserWorkAs<BL2AttackFlash>(t);
    *f = {30, 0, 0.25f, 1.0f};
    t->objectWork->pos = bomb->objectWork->pos;
    t->display = &BL2AttackFlashDisplay;
    return t;
}

// ---- Beams

float BL2BeamAimLength(float d) {
    if (d > 600.0f) return d - 400.0f;
    if (d >= 400.0f) return 200.0f;
    return d / 2.0f;
}

void AimBeam(const VxVector* player, int32_t activePlayer, const VxVector* weak, const VxVector* mount, VxVector* aim) {
    VxVector p = *player;
    if (activePlayer == 0) p.z = std::max(p.z, 0.0f);
    else p.z = std::min(p.z, 0.0f);
    p.x = std::max(p.x, -300.0f);
    const VxVector d = BL2AttackSub(*weak, p);
    const float l = BL2AttackLength(d);
    // On the weak point there is no direction: aim at the player.
    *aim = l > 0.0f ? BL2AttackAdd(p, d, BL2BeamAimLength(l) / l) : p;
    BL2AttackHeightLimit(mount, aim);
}

Task* CreateCannonGroup(Task* boss, const BL2CannonRequest* request) {
    if (boss == nullptr || request == nullptr || request->leftMount == nullptr) return nullptr;
    Task* g = CreateChildTask(kTaskWorkObject, &EmptyFunction, boss);
    if (g == nullptr || g->objectWork == nullptr) return nullptr;
    g->destructor = &BL2AttackGroupFree;
    const uint8_t mode = request->mode == kBL2BeamSweeping ? kBL2BeamSweeping : kBL2BeamFixed;
    const VxVector* mounts[kBL2BeamGroupMax] = {request->leftMount, nullptr};
    int32_t count = 1;
    if (request->count >= 2 && request->rightMount != nullptr) {
        mounts[1] = request->rightMount;
        count = 2;
    } else if (request->rightMount != nullptr && request->weakPoint != nullptr &&
               WeakPointCannonSideNow(request->weakPoint) == 1) {
        mounts[0] = request->rightMount;
    }
    g->objectWork->nextAction = uint8_t(count);
    for (int32_t i = 0; i < count; ++i) {
        Task* beam = BL2AttackMakeBeam(g, mounts[i], mode, request->weakPoint);
        g->spare[i] = reinterpret_cast<uintptr_t>(beam);
    }
    return g;
}

Task* CannonGroupBeam(Task* group, int32_t index) {
    if (group == nullptr || index < 0 || index >= kBL2BeamGroupMax) return nullptr;
    return reinterpret_cast<Task*>(group->spare[index]);
}

void StopCannonGroup(Task* group) {
    for (int32_t i = 0; i < kBL2BeamGroupMax; ++i)
        if (Task* beam = CannonGroupBeam(group, i); beam != nullptr && beam->objectWork != nullptr)
            beam->objectWork->flags |= kBL2BeamStopAsked;
}

int32_t CannonGroupDone(Task* group) {
    if (group == nullptr || group->objectWork == nullptr) return 0xFF;
    int32_t result = 0xFF;
    const int32_t count = std::clamp<int32_t>(group->objectWork->nextAction, 0, kBL2BeamGroupMax);
    for (int32_t i = 0; i < count; ++i) {
        Task* beam = CannonGroupBeam(group, i);
        if (beam == nullptr || beam->objectWork == nullptr) result = 0xFF;
        else result = (beam->objectWork->flags & kBL2BeamStopped) != 0 ? 1 : 0;
    }
    return result;
}

BL2Beam* BL2BeamOf(Task* beam) {
    return beam != nullptr && beam->userWork != nullptr && beam->exec != nullptr
               ? reinterpret_cast<BL2Beam*>(beam->userWork)
               : nullptr;
}

void BeamExec(Task* beam) {
    if (ObjectFreezeFlag != 0) return;
    BL2Beam* b = BL2BeamOf(beam);
    if (b == nullptr || beam->objectWork == nullptr || b->mount == nullptr) return;
    ObjectWork* o = beam->objectWork;
    o->pos = *b->mount;
    b->scroll = (b->scroll + 0x800) & 0xFFFF;
    if (!BL2AttackPaused())
        if (const ObjectWork* p = PlayerObjectWorks[b->player]) b->playerPosition = p->pos;
    BL2AttackBeamSounds(beam, b);
    switch (o->action) {
        case kBL2BeamExtending: BL2AttackExtend(beam, b); break;
        case kBL2BeamHolding:
            if (o->spare > 0) --o->spare;
            if (o->spare == 0) {
                if (b->mode == kBL2BeamFixed) {
                    o->action = kBL2BeamRetracting;
                } else {
                    b->sweepAim = b->aim;
                    o->action = kBL2BeamSweep;
                }
            }
            b->end = BL2AttackAdd(*b->mount, BL2AttackBeamDirection(o), b->length);
            break;
        case kBL2BeamSweep: BL2AttackSweep(beam, b); break;
        case kBL2BeamRetracting: BL2AttackRetract(beam, b); break;
        case kBL2BeamWaiting: BL2AttackWait(beam, b); break;
        default: break;
    }
    // Stop while extending or holding: it first retracts.
    if ((o->flags & kBL2BeamStopAsked) != 0 && (o->action == kBL2BeamExtending || o->action == kBL2BeamHolding))
        o->action = kBL2BeamRetracting;
    BL2AttackBeamHit(beam, b);
}

void DisplayBeam(Task* beam) {
    BL2Beam* b = BL2BeamOf(beam);
    const ObjectWork* o = beam->objectWork;
    if (b == nullptr || o == nullptr || b->length <= 0.0f || vxCurrentMatrix() == nullptr) return;
    if (VxTexlist* list = BL2EffectTexlist()) vxSetTexlist(list);
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kVxDrawColorAdd;
    const int32_t n = std::max<int32_t>(1, crt::FloatToInt(b->length / kBL2BeamSegment + 0.999f));
    for (int32_t i = 0; i < n && vxPushMatrix(); ++i) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, b->start.x, b->start.y, b->start.z);
        vxRotateY(m, o->ang.y);
        vxRotateX(m, o->ang.x);
        vxTranslate(m, 0.0f, 0.0f, float(i) * kBL2BeamSegment);
        if (i == n - 1) vxRotateZ(m, 0x8000);
        const float end = (i == 0 || i == n - 1) && b->segments < 3 ? std::max(o->scale.x, 0.05f) : 1.0f;
        vxScale(m, 1.0f, 1.0f, end);
        VxObject* tree = Last2Finds().ChunkNode(Last2Data::BeamSegment);
        if (tree != nullptr) {
            vxResetChunkDrawState();
            vxWalkObjectTree(tree, &vxChunkNodeCallback);
        } else {
            const float len = std::min(kBL2BeamSegment, b->length - float(i) * kBL2BeamSegment);
            vxBeginPolygon3D(1);
            vxDrawColoredBox3D(-3.0f, -3.0f, 0.0f, 3.0f, 3.0f, len, 0xFFFF40FFu, true);
        }
        vxPopMatrix();
    }
    VxDrawFlags = saved;
}

// ---- Bomb volleys

BL2BombLayout BL2BombLayoutOf(int32_t count) {
    if (count <= 0) return {0, 0};
    int32_t k = 1;
    while ((k + 1) * (k + 1) <= count) ++k;
    const int32_t rest = count - k * k;
    return {k, k + (rest + k - 1) / k};
}

VxVector BL2BombHome(int32_t count, int32_t b, int32_t activePlayer) {
    const BL2BombLayout l = BL2BombLayoutOf(count);
    if (l.rings <= 0 || l.perRing <= 0) return {};
    const int32_t ring = b / l.perRing, place = b % l.perRing;
    const int32_t theta = -0x3000 + (ring + 1) * (0x6000 / (l.rings + 1));
    int32_t phi = -0x7000 + (place + 1) * (0x6000 / (l.perRing + 1));
    if (activePlayer == 1) phi += 0x8000;
    const float ct = vxCos(theta);
    return {vxCos(phi) * ct * kBL2BombHomeRadius, -vxSin(theta) * kBL2BombHomeRadius,
            -vxSin(phi) * ct * kBL2BombHomeRadius};
}

int32_t BL2VolleyRand() {
    BL2VolleySeed = BL2VolleySeed * 1103515245u + 12345u;
    return int32_t((BL2VolleySeed >> 16) & 0x7FFFu);
}

BL2Volley* BL2VolleyOf(Task* volley) {
    return volley != nullptr && volley->userWork != nullptr ? reinterpret_cast<BL2Volley*>(volley->userWork) : nullptr;
}

BL2Bomb* BL2BombOf(Task* bomb) {
    return bomb != nullptr && bomb->userWork != nullptr ? reinterpret_cast<BL2Bomb*>(bomb->userWork) : nullptr;
}

Task* CreateBombVolley(Task* boss, int32_t kind) {
    if (boss == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkUser, &BombVolleyExec, boss);
    if (t == nullptr || t->objectWork == nullptr || t->userWork == nullptr) {
        if (t != nullptr) FreeTask(t);
        return nullptr;
    }
    std::fill(std::begin(BL2BombSlots), std::end(BL2BombSlots), nullptr);
    const int32_t k = kind >= 0 && kind < kBL2BombKinds ? kind : 0;
    t->objectWork->kind = uint8_t(k);
    t->objectWork->action = kBL2VolleySpawn;
    BL2Volley* v = BL2VolleyOf(t);
    v->total = kBL2BombCounts[k];
    v->remaining = v->total;
    t->destructor = &BL2AttackVolleyFree;
    return t;
}

void FireBombVolley(Task* volley, bool repeat) {
    if (volley == nullptr || volley->objectWork == nullptr) return;
    ObjectWork* o = volley->objectWork;
    // A volley that has not run yet makes its bombs first.
    if (BL2Volley* v = BL2VolleyOf(volley); v != nullptr && o->action == kBL2VolleySpawn) BL2AttackSpawn(volley, v);
    o->action = kBL2VolleyFire;
    o->spare = 30;
    if (repeat) o->flags |= kBL2VolleyRepeat;
}

int32_t BombVolleyDone(Task* volley) {
    if (volley == nullptr || volley->objectWork == nullptr) return 1;
    if (volley->objectWork->action != kBL2VolleySpent) return 0;
    volley->exec = &FreeTask;
    return 1;
}

void BombVolleyExec(Task* volley) {
    if (BL2AttackHalted() || BL2AttackPaused()) return;
    ObjectWork* o = volley->objectWork;
    BL2Volley* v = BL2VolleyOf(volley);
    if (o == nullptr || v == nullptr) return;
    const int32_t manager = PlayersManagerState();
    if (manager == kPlayersManagerHandOut || manager == kPlayersManagerHandIn) {
        volley->exec = &FreeTask;
        return;
    }
    switch (o->action) {
        case kBL2VolleySpawn:
            v->total = kBL2BombCounts[o->kind < kBL2BombKinds ? o->kind : 0];
            BL2AttackSpawn(volley, v);
            break;
        case kBL2VolleyWait:
            if ((o->flags & kBL2VolleyRepeat) == 0) break;
            if (o->spare > 0) --o->spare;
            if (o->spare == 0) {
                o->spare = 30;
                o->action = kBL2VolleyFire;
            }
            break;
        case kBL2VolleyFire: BL2AttackFire(volley, v); break;
        case kBL2VolleyReload:
            if (o->spare > 0) --o->spare;
            if (o->spare == 0) o->action = kBL2VolleySpawn;
            break;
        default: break;
    }
}

void BombExec(Task* bomb) {
    if (ObjectFreezeFlag != 0) return;
    BL2Bomb* b = BL2BombOf(bomb);
    if (b == nullptr || bomb->objectWork == nullptr) return;
    switch (bomb->objectWork->action) {
        case kBL2BombGathering: BL2AttackGather(bomb, b); break;
        case kBL2BombFloating: BL2AttackFloat(bomb, b); break;
        case kBL2BombLaunched: BL2AttackLaunch(bomb, b); break;
        case kBL2BombFlying:
            if (!BL2AttackFly(bomb, b)) return;
            break;
        default: BombExplode(bomb); return;
    }
    BL2AttackBombContact(bomb, b);
}

void DisplayBomb(Task* bomb) {
    const BL2Bomb* b = BL2BombOf(bomb);
    const ObjectWork* o = bomb->objectWork;
    if (b == nullptr || o == nullptr || vxCurrentMatrix() == nullptr || !vxPushMatrix()) return;
    if (VxTexlist* list = BL2EffectTexlist()) vxSetTexlist(list);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    const bool near = b->cameraDistance < kBL2AttackNearBomb || CameraObjectWork == nullptr;
    if (near) {
        vxRotateY(m, 0x4000);
    } else {
        const VxVector& c = CameraObjectWork->pos;
        vxRotateY(m, crt::FloatToInt(std::atan2(c.x - o->pos.x, c.z - o->pos.z) * kRadiansToAngleF));
        vxRotateX(m, crt::FloatToInt(std::atan2(c.y - o->pos.y, VecHorizontalDistance(c, o->pos)) * kRadiansToAngleF) -
                         0x4000);
    }
    vxScale(m, b->wobble.x, b->wobble.y, b->wobble.z);
    BL2AttackDrawNode(near ? Last2Data::BombNear : Last2Data::BombFar, kBL2BombRadius * 0.6f, 0xFFFF6020u);
    vxPopMatrix();
}

// ---- Smoke streaks

Task* CreateBombSmoke(const VxVector* from, const VxVector* to) {
    if (from == nullptr || to == nullptr) return nullptr;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &BL2IkuraSmokeExec, "BL2IkuraSmokeExec");
    if (t == nullptr || t->objectWork == nullptr) return nullptr;
    ObjectWork* o = t->objectWork;
    o->pos = *from;
    const VxVector d = BL2AttackSub(*to, *from);
    int32_t yaw = 0, pitch = 0;
    BL2AttackAngles(d, &yaw, &pitch);
    o->ang = {pitch, yaw, 0};
    o->scale = {1.2f, 1.2f, BL2AttackLength(d)};
    o->spare = 0;
    t->display = &DisplayBL2IkuraSmoke;
    return t;
}

void BL2IkuraSmokeExec(Task* streak) {
    if (BL2AttackHalted() || streak->objectWork == nullptr) return;
    ObjectWork* o = streak->objectWork;
    ++o->spare;
    if (o->spare >= kBL2SmokeLife) streak->exec = &FreeTask;
}

void DisplayBL2IkuraSmoke(Task* streak) {
    const ObjectWork* o = streak->objectWork;
    if (o == nullptr || vxCurrentMatrix() == nullptr) return;
    if (CameraObjectWork != nullptr && VectorDistance(&CameraObjectWork->pos, &o->pos, nullptr) > kBL2AttackSmokeSight)
        return;
    const int32_t age = std::clamp<int32_t>(o->spare, 0, 14);
    if (!vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    vxScale(m, o->scale.x, o->scale.y, o->scale.z);
    static const float kCorners[4][2] = {{0.0f, 0.5f}, {1.0f, -0.25f}, {-1.0f, -0.25f}, {0.0f, 0.5f}};
    const uint32_t newer = kBL2SmokeColours[age], older = kBL2SmokeColours[age + 1];
    VxColoredVertex3D v[8];
    for (int32_t i = 0; i < 4; ++i) {
        v[2 * i] = {kCorners[i][0], kCorners[i][1], 1.0f, newer};
        v[2 * i + 1] = {kCorners[i][0], kCorners[i][1], 0.0f, older};
    }
    vxBeginPolygon3D(1);
    vxSetBlendFactors(4, 1, 1);
    vxSetColoredVertexFormat();
    vxDrawColoredStrip3D(v, 8);
    vxSetBlendFactors(4, 5, 1);
    vxPopMatrix();
}
