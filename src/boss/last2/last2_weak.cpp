// The second final boss's weak point and its particles: see last2_weak.h.
#include "src/boss/last2/last2_weak.h"

#include <algorithm>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_sprite.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/last2/last2.h"
#include "src/boss/last2/last2_body.h"
#include "src/boss/last2/last2_data.h"
#include "src/boss/last2/last2_manager.h"
#include "src/camera/camera.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/object/plain_box.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/sound/sound.h"

const WeakPointPlace kWeakPointPlaces[2 * kWeakPointSlots] = {
    {0, -0x5C71, -0x2D8, 0x8000, {20, -15, 24}},   {1, -0x2AAA, -0x5B0, 0x8000, {18, 27, 35}},
    {2, -0x65B0, -0xAAA, -0x7777, {68, -36, 43}},  {3, -0x27D2, -0xE38, 0x7C71, {153, 48, 72}},
    {3, -0x6D82, -0x160B, 0x7E93, {117, -60, 85}}, {3, -0x3DDD, -0xC16, 0x8000, {72, -12, 134}},
    {3, -0x638E, -0x444, -0x8AAA, {10, -39, 115}}, {3, -0x20B6, -0xCCC, 0x8000, {29, 48, 109}},
    {0, 0x5111, 0x444, 0x8000, {25, -8, -20}},     {1, 0x4B60, 0x888, 0x838E, {23, -12, -31}},
    {2, 0x1B05, 0x7D2, -0x8CCC, {64, 47, -32}},    {3, 0x67D2, 0xB60, 0x893E, {125, -42, -76}},
    {3, 0x2AAA, 0x71C, -0x8CCC, {100, 49, -90}},   {3, 0x4B60, 0, -0x8E38, {40, -4, -114}},
    {3, 0x238E, 0x2D8, 0x8000, {14, 63, -90}},     {4, 0x5C71, -0x888, -0xB60, {38, 14, -33}},
};

const int8_t kWeakPointCannonSide[2][kWeakPointSlots] = {
    {0, 1, 0, 1, 0, 0, 0, 1},
    {0, 0, 1, 0, 1, 1, 1, 0},
};

namespace {

// The sphere's strength bytes: open attack 1 defence 0, shut attack 0
// defence 3.
constexpr uint8_t kBL2WeakOpenStrength = 0x01;
constexpr uint8_t kBL2WeakShutStrength = 0x0C;
constexpr float kBL2WeakStep = 0.02f;
constexpr float kBL2WeakCollisionBound = 200.0f;
constexpr float kBL2WeakNearReach = 300.0f;
constexpr float kBL2WeakPushSpeed = 10.0f;
constexpr int32_t kBL2WeakEffect = 5;
constexpr float kBL2WeakCameraNear = 100.0f;
constexpr float kBL2WeakExplosionSize = 10.0f;
constexpr uint32_t kBL2WeakPlainColour = 0xFFFF6060u;
constexpr float kBL2WeakPlainHalf = 12.0f;

const CollisionShape kBL2WeakShape = {0,
                                      kShapeSphere,
                                      0x70,
                                      kBL2WeakShutStrength,
                                      kShapeUnrotated | kShapeDisabled,
                                      {0.0f, 0.0f, 0.0f},
                                      kWeakPointRadius,
                                      0.0f,
                                      0.0f,
                                      0,
                                      0,
                                      0};

float BL2WeakRandom() { return float(crt::rand()) / 32768.0f; }
int32_t BL2WeakRandomAngle() { return crt::rand() * 2; }

WeakPointWork* BL2WeakWork(Task* t) {
    static_assert(sizeof(WeakPointWork) <= sizeof(PlayerVelocityWork), "the weak-point work fits its slot");
    return t != nullptr && t->velocityWork != nullptr ? reinterpret_cast<WeakPointWork*>(t->velocityWork) : nullptr;
}

void BL2WeakStrength(Task* t, uint8_t strength) {
    CollisionRecord* r = t->objectWork->collision;
    if (r != nullptr && r->shapes != nullptr && r->shapeCount > 0) r->shapes[0].strength = strength;
}

uint8_t BL2WeakStrengthNow(const Task* t) {
    const CollisionRecord* r = t->objectWork->collision;
    return r != nullptr && r->shapes != nullptr && r->shapeCount > 0 ? r->shapes[0].strength : kBL2WeakShutStrength;
}

const WeakPointPlace& BL2WeakPlace(int32_t player, int32_t slot) {
    const int32_t p = player == 1 ? 1 : 0;
    const int32_t s = slot >= 0 && slot < kWeakPointSlots ? slot : 0;
    return kWeakPointPlaces[p * kWeakPointSlots + s];
}

// The place's matrix relative to the boss: its node frame, the offset, the
// angles (z, y, x).
VxMatrix BL2WeakPlaceMatrix(int32_t player, int32_t slot) {
    const WeakPointPlace& p = BL2WeakPlace(player, slot);
    const int32_t f = p.frame >= 0 && p.frame < kBL2NodeFrameCount ? p.frame : 0;
    VxMatrix m = BL2NodeFrames[f];
    vxTranslate(&m, p.offset.x, p.offset.y, p.offset.z);
    vxRotateZ(&m, p.angleZ);
    vxRotateY(&m, p.angleY);
    vxRotateX(&m, p.angleX);
    return m;
}

VxVector BL2WeakBossPosition() {
    const Task* b = LastBoss2Task;
    return b != nullptr && b->objectWork != nullptr ? b->objectWork->pos : VxVector{0.0f, 0.0f, 0.0f};
}

void BL2WeakPlaceNow(Task* t, WeakPointWork* w) {
    WeakPointPlacePoint(w->player, w->slot, &w->position);
    t->objectWork->pos = w->position;
}

void BL2WeakSound(Task* t, int32_t volume) {
    const uint32_t key = SoundOwnerKey(t);
    PlaySoundEffectTimedAt(key, &t->objectWork->pos, kBL2WeakEffect, 1, 0, 5);
    SetSoundEffectVolume(std::clamp(volume, -128, 70), kBL2WeakEffect, key);
}

void BL2WeakResetCamera() { CameraSetAdjust(CameraGetTopLayer(0), 0, 0); }

// The spin of the open and struck states: random steps of the two spin
// angles, the y wobble's phase.
void BL2WeakSpin(WeakPointWork* w) {
    w->wobble[0] = (w->wobble[0] + (crt::rand() & 0x3FF)) & 0xFFFF;
    w->wobble[1] = (w->wobble[1] + (crt::rand() & 0x3FF)) & 0xFFFF;
    w->wobble[3] = (w->wobble[3] + 0x400) & 0xFFFF;
}

void BL2WeakOpenStep(Task* t, WeakPointWork* w) {
    ObjectWork* o = t->objectWork;
    w->openAmount = vxSin(o->ang.x) * 0.1f;
    o->ang.x = (o->ang.x + 0x400) & 0xFFFF;
    BL2WeakSpin(w);
    w->wobbleSpeed = vxSin(w->wobble[3]) * 0.025f + 0.075f;
    o->scale = {vxSin(w->wobble[0]) * 0.01f + 1.0f, vxSin(w->wobble[2] + w->wobble[3]) * w->wobbleSpeed + 1.0f,
                vxCos(w->wobble[1]) * 0.01f + 1.0f};
    BL2WeakSound(t, 70);
    BL2WeakPlaceNow(t, w);
    // The nearness test: a growl when the active player comes within 300.
    const ObjectWork* p = PlayerObjectWorks[PlayersManagerActivePlayer() & 1];
    const bool near = p != nullptr && VectorDistance(&p->pos, &o->pos, nullptr) <= kBL2WeakNearReach;
    if (near && (o->flags & kWeakPointFlagNear) == 0) {
        const uint32_t key = SoundOwnerKey(t);
        PlaySoundEffectTimedAt(key, &o->pos, 17, 1, 0, 120);
        SetSoundEffectVolume(70, 17, key);
        SetSoundEffectPitch(crt::FloatToInt(vxSin(BL2WeakRandomAngle()) * 16383.0f), 17, key);
    }
    o->flags = uint16_t(near ? o->flags | kWeakPointFlagNear : o->flags & ~kWeakPointFlagNear);
}

void BL2WeakStruckStep(Task* t, WeakPointWork* w) {
    ObjectWork* o = t->objectWork;
    // The pulse runs with the timer; then the open amount falls from where
    // the pulse left it.
    if (o->spare > 0) w->openAmount = vxSin(o->ang.x) * 0.15f;
    BL2WeakSound(t, 70);
    o->ang.x = (o->ang.x + 0x400) & 0xFFFF;
    BL2WeakSpin(w);
    o->scale = {vxSin(w->wobble[0]) * 0.1f + 1.0f, 1.0f - float(kWeakPointStruckFrames - o->spare) * 0.00777f,
                vxCos(w->wobble[1]) * 0.1f + 1.0f};
    if (o->spare > 0) {
        --o->spare;
        return;
    }
    w->openAmount -= kBL2WeakStep;
    if (w->openAmount < 0.05f) o->action = kWeakPointClosing;
}

void BL2WeakAppearStep(Task* t, WeakPointWork* w) {
    ObjectWork* o = t->objectWork;
    w->openAmount += kBL2WeakStep;
    o->scale.y = std::min(o->scale.y + kBL2WeakStep, 1.0f);
    BL2WeakPlaceNow(t, w);
    BL2WeakSound(t, crt::FloatToInt(w->openAmount * 120.0f + 70.0f));
    // Fifty steps of 0.02 from -1 open it; the last step's rounding is not
    // left to keep it shut a frame longer.
    if (w->openAmount < -0.5f * kBL2WeakStep) return;
    w->openAmount = 0.0f;
    o->scale = {1.0f, 1.0f, 1.0f};
    o->ang.x = 0;
    w->wobble[0] = w->wobble[1] = w->wobble[3] = 0;
    w->wobble[2] = 0x4000;
    BL2WeakStrength(t, kBL2WeakOpenStrength);
    o->action = kWeakPointOpen;
}

void BL2WeakCloseStep(Task* t, WeakPointWork* w) {
    ObjectWork* o = t->objectWork;
    w->openAmount -= kBL2WeakStep;
    o->scale.y = std::max(o->scale.y - kBL2WeakStep, 0.0f);
    const int32_t volume = crt::FloatToInt(w->openAmount * 120.0f + 60.0f);
    BL2WeakSound(t, std::min(volume, 60));
    BL2WeakPlaceNow(t, w);
    if (w->openAmount > -1.0f + 0.5f * kBL2WeakStep) return;
    w->openAmount = -1.0f;
    o->scale = {1.0f, 0.0f, 1.0f};
    for (int32_t& a : w->wobble) a = 0;
    w->wobbleSpeed = 0.0f;
    if (w->pendingSlot < 0) {
        CollisionDisableShape(t, 0);
        o->action = kWeakPointHidden;
    } else {
        w->player = w->pendingPlayer;
        w->slot = w->pendingSlot;
        w->pendingPlayer = w->pendingSlot = -1;
        BL2WeakResetCamera();
        o->action = kWeakPointAppearing;
    }
    BL2WeakStrength(t, kBL2WeakOpenStrength);
    o->flags = uint16_t(o->flags & ~kWeakPointFlagStruck);
}

// A player's strike: its attack above the weak point's defence.
void BL2WeakHitTest(Task* t, WeakPointWork* w) {
    ObjectWork* o = t->objectWork;
    if ((o->flags & kWeakPointFlagStruck) != 0) return;
    CollisionHit* hit = CollisionNextPlayerHit(t);
    if (hit == nullptr || hit->partner == nullptr || hit->partner->objectWork == nullptr) return;
    const CollisionRecord* pr = hit->partner->objectWork->collision;
    if (pr == nullptr || pr->shapes == nullptr || hit->partnerShape >= pr->shapeCount) return;
    const uint8_t attack = pr->shapes[hit->partnerShape].strength & 0x3u;
    const uint8_t defence = (BL2WeakStrengthNow(t) >> 2) & 0x3u;
    if (attack <= defence) return;
    // The push is horizontal, away from the weak point; a player with no
    // horizontal offset from it gets the push without a direction.
    const ObjectWork* p = PlayerObjectWorks[PlayersManagerActivePlayer() & 1];
    VxVector d = {0.0f, 0.0f, 0.0f};
    const float l = p != nullptr ? VectorDistance(&o->pos, &p->pos, &d) : 0.0f;
    VxVector push = {0.0f, 0.0f, 0.0f};
    if (l > 0.0f) push = {5.0f * d.x / l, 0.0f, 5.0f * d.z / l};
    const bool along = push.x != 0.0f || push.z != 0.0f;
    PushPlayerFromBoss(along ? &push : nullptr, kBL2WeakPushSpeed);
    BL2WeakStrength(t, kBL2WeakShutStrength);
    SpawnWeakPointSparkEmitter(t, &o->pos);
    o->flags = uint16_t(o->flags | kWeakPointFlagStruck);
    o->spare = kWeakPointStruckFrames;
    PlaySoundEffect(0, 0, 1, 0);
    SetSoundEffectVolume(127, 0, 0);
    o->action = kWeakPointStruck;
    (void)w;
}

// ---- Particles

struct BL2WeakEmitter {
    const VxVector* follow;  // null: the point stays
    int32_t mode;
};

BL2WeakEmitter* BL2WeakEmitterOf(Task* t) {
    static_assert(sizeof(BL2WeakEmitter) <= sizeof(PlayerVelocityWork), "the emitter fits its slot");
    return t != nullptr && t->velocityWork != nullptr ? reinterpret_cast<BL2WeakEmitter*>(t->velocityWork) : nullptr;
}

Task* BL2WeakMakeEmitter(Task* parent, const VxVector* point, const VxVector* follow, int32_t mode, uint16_t frames) {
    if (parent == nullptr || point == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkVelocity, &WeakPointEmitterExec, parent);
    if (t == nullptr) return nullptr;
    BL2WeakEmitter* e = BL2WeakEmitterOf(t);
    if (t->objectWork == nullptr || e == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    *e = {follow, mode};
    t->objectWork->pos = *point;
    t->objectWork->spare = frames;
    return t;
}

// A random place of the boss (either side, slots 0-4) and its matrix.
VxMatrix BL2WeakRandomPlace(VxVector* point) {
    const int32_t player = crt::rand() % 2;
    const int32_t slot = crt::rand() % 5;
    const VxMatrix m = BL2WeakPlaceMatrix(player, slot);
    WeakPointPlacePoint(player, slot, point);
    return m;
}

constexpr VxSpriteFrame kBL2WeakSpriteFrames[2] = {
    {32, 32, 16, 16, 0, 0, 256, 256, 6, 0},
    {32, 32, 16, 16, 0, 0, 256, 256, 7, 0},
};
constexpr uint32_t kBL2WeakBlendMask = (7u << 29) | (7u << 26);
constexpr uint32_t kBL2WeakBlendAdditive = (4u << 29) | (1u << 26);  // source alpha, one

}  // namespace

// ---- Choosing a place

int32_t ChooseWeakPointSlot(int32_t current) {
    const bool has = current >= 0 && current < kWeakPointSlots;
    const int32_t n = has ? kWeakPointSlots - 1 : kWeakPointSlots;
    int32_t r = crt::FloatToInt(BL2WeakRandom() * float(n));
    if (r >= n) r = n - 1;
    for (int32_t s = 0; s < kWeakPointSlots; ++s) {
        if (has && s == current) continue;
        if (r-- == 0) return s;
    }
    return 0;
}

// ---- The weak point

Task* CreateWeakPoint(Task* boss, int32_t player) {
    if (boss == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkVelocity, &WeakPointExec, boss);
    if (t == nullptr) return nullptr;
    WeakPointWork* w = BL2WeakWork(t);
    if (t->objectWork == nullptr || w == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    *w = WeakPointWork{};
    w->player = int8_t(player == 1 ? 1 : 0);
    w->slot = -1;
    w->pendingPlayer = w->pendingSlot = -1;
    w->openAmount = -1.0f;
    ObjectWork* o = t->objectWork;
    o->action = kWeakPointNone;
    o->scale = {1.0f, 0.0f, 1.0f};
    o->pos = BL2WeakBossPosition();
    if (CollisionInit(t, &kBL2WeakShape, 1, 3) != 0) CollisionSetRadius(t, kBL2WeakCollisionBound);
    t->display = &DisplayWeakPoint;
    return t;
}

void ArmWeakPoint(Task* weak, int32_t player) {
    WeakPointWork* w = WeakPointWorkOf(weak);
    if (w == nullptr) return;
    ObjectWork* o = weak->objectWork;
    player = player == 1 ? 1 : 0;
    BL2WeakStrength(weak, kBL2WeakOpenStrength);
    o->flags = uint16_t(o->flags & ~kWeakPointFlagStruck);
    const int32_t slot = ChooseWeakPointSlot(w->player == player ? w->slot : -1);
    if (o->action == kWeakPointOpen) {
        w->pendingPlayer = int8_t(player);
        w->pendingSlot = int8_t(slot);
        o->action = kWeakPointClosing;
    } else {
        w->slot = int8_t(slot);
        w->player = int8_t(player);
        if (o->action != kWeakPointClosing) {
            o->scale.x = o->scale.z = 1.0f;
            CollisionEnableShape(weak, 0);
            BL2WeakResetCamera();
            o->action = kWeakPointAppearing;
        }
    }
    o->nextAction = 0;
    BL2WeakStrength(weak, kBL2WeakShutStrength);
}

void DisarmWeakPoint(Task* weak) {
    WeakPointWork* w = WeakPointWorkOf(weak);
    if (w == nullptr) return;
    w->pendingPlayer = w->pendingSlot = -1;
    BL2WeakStrength(weak, kBL2WeakOpenStrength);
    weak->objectWork->flags = uint16_t(weak->objectWork->flags & ~kWeakPointFlagStruck);
    weak->objectWork->action = kWeakPointClosing;
}

void ResetWeakPoint(Task* weak) {
    if (WeakPointWorkOf(weak) == nullptr) return;
    BL2WeakStrength(weak, kBL2WeakOpenStrength);
    weak->objectWork->flags = uint16_t(weak->objectWork->flags & ~kWeakPointFlagStruck);
}

void WeakPointExec(Task* task) {
    WeakPointWork* w = WeakPointWorkOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (ObjectFreezeFlag == 0) {
        switch (o->action) {
            case kWeakPointAppearing: BL2WeakAppearStep(task, w); break;
            case kWeakPointOpen: BL2WeakOpenStep(task, w); break;
            case kWeakPointClosing: BL2WeakCloseStep(task, w); break;
            case kWeakPointStruck: BL2WeakStruckStep(task, w); break;
            default: break;
        }
    }
    BL2WeakHitTest(task, w);
    CollisionRegister(task);
}

void DisplayWeakPoint(Task* task) {
    WeakPointWork* w = WeakPointWorkOf(task);
    if (w == nullptr || w->slot < 0 || vxCurrentMatrix() == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (o->action == kWeakPointNone || o->action == kWeakPointHidden) return;
    const uint32_t savedFlags = VxDrawFlags;
    float savedColour[4];
    std::copy(std::begin(VxColorOverride), std::end(VxColorOverride), savedColour);
    VxDrawFlags |= kVxDrawColorAdd;
    SetStageLight(StageLightIndexes.objectIndex);
    VxColorOverride[0] = w->openAmount;
    VxColorOverride[1] = VxColorOverride[2] = VxColorOverride[3] = 1.0f;
    if (vxPushMatrix() != 0) {
        const VxVector b = BL2WeakBossPosition();
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, b.x, b.y, b.z);
        const VxMatrix place = BL2WeakPlaceMatrix(w->player, w->slot);
        vxMultiplyMatrix(m, m, &place);
        vxRotateZ(m, o->ang.z);
        vxRotateX(m, o->ang.x);
        vxRotateY(m, o->ang.y);
        vxScale(m, o->scale.x, o->scale.y, o->scale.z);
        if (VxTexlist* list = BL2ModelTexlist()) vxSetTexlist(list);
        StageItemFinds<Last2Data>& f = Last2Finds();
        VxObject* tree = f.ChunkNode(Last2Data::WeakTree);
        VxChunkModel* model = f.ChunkModel(Last2Data::WeakTree);
        uint32_t keys = 0;
        const auto* colours = static_cast<const uint32_t*>(f.CountedTable(Last2Data::WeakColours, 4, 256, &keys));
        if (tree == nullptr) {
            DrawCarBox(kBL2WeakPlainHalf, kBL2WeakPlainHalf, kBL2WeakPlainHalf, kBL2WeakPlainColour, 0xFFFFFFFFu);
        } else if (colours != nullptr && keys > 0 && model != nullptr) {
            // The colour keys step once every four frames.
            DrawChunkModelTinted(colours[(StageFrameCounter >> 2) % keys], model);
        } else {
            vxResetChunkDrawState();
            vxWalkObjectTree(tree, &vxChunkNodeCallback);
        }
        vxPopMatrix();
    }
    std::copy(std::begin(savedColour), std::end(savedColour), std::begin(VxColorOverride));
    VxDrawFlags = savedFlags;
    SetStageLight(StageLightIndexes.objectIndex);
}

void WeakPointCameraTarget(VxVector* out, int32_t player) {
    if (out == nullptr) return;
    Task* weak = LastBoss2WeakPoint();
    if (weak == nullptr || weak->objectWork == nullptr) return;
    const VxVector& p = weak->objectWork->pos;
    *out = {p.x, p.y, -p.z};
    if (std::fabs(out->z) < kBL2WeakCameraNear) out->z = player == 1 ? 100.0f : -120.0f;
}

// ---- What the other parts read

WeakPointWork* WeakPointWorkOf(Task* weak) {
    if (weak == nullptr || weak->objectWork == nullptr) return nullptr;
    return BL2WeakWork(weak);
}

Task* LastBoss2WeakPoint() {
    const LastBoss2Work* x = LastBoss2WorkOf(LastBoss2Task);
    return x != nullptr ? x->weakPoint : nullptr;
}

int32_t IsWeakPointStruck(const Task* weak) {
    if (weak == nullptr || weak->objectWork == nullptr) return 0;
    return (weak->objectWork->flags & kWeakPointFlagStruck) != 0 ? 1 : 0;
}

int32_t IsWeakPointStrikable(const Task* weak) {
    if (weak == nullptr || weak->objectWork == nullptr || weak->objectWork->collision == nullptr) return 0;
    const uint8_t a = weak->objectWork->action;
    if (a == kWeakPointNone || a == kWeakPointHidden || IsWeakPointStruck(weak) != 0) return 0;
    return ((BL2WeakStrengthNow(weak) >> 2) & 0x3u) == 0 ? 1 : 0;
}

int32_t WeakPointCannonSideNow(const Task* weak) {
    const WeakPointWork* w = WeakPointWorkOf(const_cast<Task*>(weak));
    if (w == nullptr || w->slot < 0 || w->slot >= kWeakPointSlots) return 0;
    return kWeakPointCannonSide[w->player == 1 ? 1 : 0][w->slot];
}

void WeakPointPlacePoint(int32_t player, int32_t slot, VxVector* out) {
    if (out == nullptr) return;
    VxMatrix m = BL2WeakPlaceMatrix(player, slot);
    const VxVector origin = {0.0f, 0.0f, 0.0f};
    VxVector p;
    vxTransformPoint(&m, &p, &origin);
    const VxVector b = BL2WeakBossPosition();
    *out = {b.x + p.x, b.y + p.y, b.z + p.z};
}

// ---- The particles

Task* SpawnWeakPointSparkEmitter(Task* source, const VxVector* point) {
    return BL2WeakMakeEmitter(source, point, point, 0, 60);
}

Task* SpawnWeakPointBurst(Task* boss) {
    VxVector p;
    BL2WeakRandomPlace(&p);
    p.y += 1.0f;
    return BL2WeakMakeEmitter(boss, &p, nullptr, 1, 30);
}

void SpawnBossExplosion(Task* boss) {
    if (boss == nullptr) return;
    VxVector p;
    VxMatrix m = BL2WeakRandomPlace(&p);
    const VxVector up = {0.0f, 1.0f, 0.0f};
    VxVector v;
    vxTransformVector(&up, &v, &m);
    if (vxVectorLength(&v) > 0.0f) vxNormalize(&v);
    SpawnExplosionParticle(&p, &v, kBL2WeakExplosionSize);
}

void WeakPointEmitterExec(Task* task) {
    if (ObjectFreezeFlag != 0 || PauseOwner != 0) return;
    BL2WeakEmitter* e = BL2WeakEmitterOf(task);
    ObjectWork* o = task->objectWork;
    if (e == nullptr || o == nullptr) return;
    if (e->follow != nullptr) o->pos = *e->follow;
    if (e->mode == 0) {
        CreateWeakPointParticle(BL2WeakRandom() < 0.4f ? 0 : 1, &o->pos);
        CreateWeakPointParticle(1, &o->pos);
    } else {
        const int32_t r = crt::rand() % 10;
        if (r < 2) {
            CreateWeakPointParticle(0, &o->pos);
            CreateWeakPointParticle(1, &o->pos);
        } else if (r <= 5) {
            CreateWeakPointParticle(1, &o->pos);
            CreateWeakPointParticle(1, &o->pos);
        } else {
            CreateWeakPointParticle(1, &o->pos);
        }
    }
    if (o->spare > 0) --o->spare;
    if (o->spare == 0) task->exec = &FreeTask;
}

Task* CreateWeakPointParticle(int32_t kind, const VxVector* point) {
    if (point == nullptr) return nullptr;
    Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, &BL2WeakPtclExec, "BL2WeakPtclExec");
    if (t == nullptr) return nullptr;
    if (t->objectWork == nullptr || t->velocityWork == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    ObjectWork* o = t->objectWork;
    const float half = kind == 0 ? 15.0f : 25.0f;
    o->pos = {point->x + (BL2WeakRandom() * 2.0f - 1.0f) * half, point->y + (BL2WeakRandom() * 2.0f - 1.0f) * half,
              point->z + (BL2WeakRandom() * 2.0f - 1.0f) * half};
    const float r = BL2WeakRandom();
    VxVector d = {BL2WeakRandom() * 2.0f - 1.0f, BL2WeakRandom() * 2.0f - 1.0f, BL2WeakRandom() * 2.0f - 1.0f};
    if (vxVectorLength(&d) == 0.0f) d = {0.0f, 1.0f, 0.0f};
    VxVector& v = PlayerVelocityOf(t->velocityWork)->velocity;
    SetVectorLength(&d, &v, kind == 0 ? 1.5f * r + 0.04f : 0.3f * r + 0.2f);
    o->scale = {0.02f + 0.02f * BL2WeakRandom(), 0.1f * BL2WeakRandom() + 0.2f, 1.0f};
    o->nextAction = uint8_t(crt::rand() % 2);
    o->character = uint8_t(kind);
    o->spare = 3;
    t->display = &DisplayBL2WeakPtcl;
    return t;
}

void BL2WeakPtclExec(Task* task) {
    if (ObjectFreezeFlag != 0 || PauseOwner != 0) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr || task->velocityWork == nullptr) return;
    VxVector& v = PlayerVelocityOf(task->velocityWork)->velocity;
    o->pos = {o->pos.x + v.x, o->pos.y + v.y, o->pos.z + v.z};
    v = {v.x * 0.4f, v.y * 0.4f, v.z * 0.4f};
    if (o->scale.x < 2.5f) o->scale.x += o->scale.y;
    if (o->spare > 0) {
        --o->spare;
        return;
    }
    o->scale.z -= 0.02f;
    if (o->scale.z < 0.05f) task->exec = &FreeTask;
}

void DisplayBL2WeakPtcl(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    VxTexlist* list = BL2EffectTexlist();
    if (o == nullptr || list == nullptr) return;
    const VxFogOffScope fogOff;
    VxRenderState* rs = vxRenderState;
    uint32_t savedBlend = 0;
    if (rs != nullptr) {
        savedBlend = rs->materialB;
        rs->materialB = (rs->materialB & ~kBL2WeakBlendMask) | kBL2WeakBlendAdditive;
    }
    float savedColour[4];
    std::copy(std::begin(VxColorOverride), std::end(VxColorOverride), savedColour);
    VxColorOverride[0] = o->scale.z;
    VxColorOverride[1] = VxColorOverride[2] = VxColorOverride[3] = 1.0f;
    const float s = o->scale.x * 0.15625f;
    const VxSprite sprite = {o->pos.x, o->pos.y, o->pos.z, s, s, 0, list, kBL2WeakSpriteFrames};
    vxDrawSprite3D(o->nextAction & 1, &sprite, kVxSpriteColorOverride | kVxSpriteTranslucent);
    std::copy(std::begin(savedColour), std::end(savedColour), std::begin(VxColorOverride));
    if (rs != nullptr) rs->materialB = savedBlend;
}
