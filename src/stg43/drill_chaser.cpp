// Stage 43's drill chaser: see drill_chaser.h.
#include "src/stg43/drill_chaser.h"

#include <bit>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/sequence.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/object/ef_flash.h"
#include "src/object/enemy_work.h"
#include "src/object/stage_lights.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stg43/path_carts.h"
#include "src/stg43/targets43.h"

namespace stg43 {
namespace {

constexpr const char* kDrillSource = "drill_chaser";
constexpr float kDrillLookAhead = 30.0f;
constexpr float kDrillTurnShare = 0.3f;
constexpr float kDrillDrawRangeSquared = 4000000.0f;
constexpr float kDrillSlowNear = 335.0f;
constexpr int32_t kDrillStageLight = 4;
constexpr int32_t kDrillHexStep = 10922;  // a sixth of a turn, whole units
constexpr int32_t kDrillHexHalf = 5461;
constexpr uint32_t kDrillBladeDebrisFlags = 0x80010u;
constexpr float kDrillNoFloor = -1000000.0f;
constexpr uint32_t kDrillPlainColour = 0xFF909098u;
constexpr uint32_t kDrillHeadPlainColour = 0xFFB0B0B8u;
constexpr uint32_t kDrillBladePlainColour = 0xFFE0E0E8u;

// The drill's own shape when the stage data lacks it (class 4), and the
// blades' target shape (class 2, the breakable parts' kind and flags).
const CollisionShape kDrillPlainShape = {0, kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 100.0f}, 120.0f, 0, 0, 0, 0, 0};
const CollisionShape kDrillBladeShape = {12,    kShapeSphere, 0x77, 0, 0x00FC0000u, {0.0f, 0.0f, 0.0f},
                                         25.0f, 0.0f,         0.0f, 0, 0,           0};

float DrillRandom() { return float(crt::rand()) / 32768.0f; }

// Eases an angle 0.3 of its 16-bit difference toward the target.
int32_t DrillEaseAngle(int32_t from, int32_t to) {
    const int32_t diff = int16_t(uint16_t(uint32_t(to) - uint32_t(from)));
    return int32_t(uint32_t(from) + uint32_t(crt::FloatToInt(float(diff) * kDrillTurnShare)));
}

// The cart's placement on its path: the midpoint of two samples 30 apart,
// angles toward the samples'. 1 when the first step took a sample beyond an
// end. A path that is not followed leaves the drill where it is.
int32_t PlaceDrillOnPath(Task* task, float distance, VxVector* direction) {
    DrillWork* w = DrillWorkOf(task);
    const PathRecord* path = DrillPathOf(task);
    if (w == nullptr || !CartPathFollowed(path)) {
        if (direction != nullptr) *direction = {0.0f, 0.0f, 0.0f};
        return 0;
    }
    ObjectWork* o = task->objectWork;
    VxVector a{}, b{};
    int32_t ax = 0, az = 0, bx = 0, bz = 0;
    const int32_t end = StepCartPath(path, &w->index, &w->fraction, distance, &a, nullptr, &ax, &az);
    int32_t index = w->index;
    float fraction = w->fraction;
    StepCartPath(path, &index, &fraction, kDrillLookAhead, &b, nullptr, &bx, &bz);
    VxVector d = {b.x - a.x, b.y - a.y, b.z - a.z};
    if (direction != nullptr) {
        *direction = d;
        vxNormalize(direction);
    }
    o->pos = {0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z)};
    const int32_t pitch = ax + int16_t(uint16_t(uint32_t(bx) - uint32_t(ax))) / 2;
    const int32_t bank = az + int16_t(uint16_t(uint32_t(bz) - uint32_t(az))) / 2;
    // The heading of d seen without the pitch and the bank.
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateZ(&m, -bank);
    vxRotateX(&m, -pitch);
    VxVector flat{};
    vxTransformVector(&d, &flat, &m);
    const int32_t heading = Atan2Angle(flat.x, flat.z);
    if (distance == 0.0f) {
        o->ang = {pitch, heading, bank};
    } else {
        o->ang.x = DrillEaseAngle(o->ang.x, pitch);
        o->ang.y = DrillEaseAngle(o->ang.y, heading);
        o->ang.z = DrillEaseAngle(o->ang.z, bank);
    }
    return end;
}

int32_t DrillSpin() { return int32_t(StageFrameCounter * uint32_t(kDrillSpinStep)); }

// The drill's frame as a matrix (translate, rotate Z, X, Y, then Z by the spin).
void DrillFrameMatrix(const ObjectWork* o, int32_t spin, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
    vxRotateZ(m, spin);
}

// A blade's point where its collision sits: its hexagon point brought to
// 90 from the axis, 170 along it.
VxVector DrillBladeRingPoint(int32_t blade, int32_t spin) {
    const VxVector p = GetDrillBladeOffset(DrillBladeNode(blade), spin);
    const float len = std::sqrt(p.x * p.x + p.y * p.y);
    if (!(len > 0.0f)) return {0.0f, 0.0f, kDrillBladeDepth};
    return {p.x * kDrillBladeRing / len, p.y * kDrillBladeRing / len, kDrillBladeDepth};
}

// The stage's blade node chain (six siblings) when it lies in the data.
const VxObject* DrillBladeNodeChain() {
    StageItemFinds<Stg43Data>& finds = Stg43StageFinds();
    if (const void* over = finds.Overridden(Stg43Data::DrillBladeNodes)) return static_cast<const VxObject*>(over);
    return finds.Node(Stg43Data::DrillBladeNodes);
}

const CollisionShape* DrillShapeOfData() {
    StageItemFinds<Stg43Data>& finds = Stg43StageFinds();
    const void* shape = finds.Overridden(Stg43Data::DrillShape);
    if (shape == nullptr) shape = finds.Record(Stg43Data::DrillShape, sizeof(CollisionShape));
    return shape != nullptr ? static_cast<const CollisionShape*>(shape) : &kDrillPlainShape;
}

VxChunkModel* DrillChunk(Stg43Data item) {
    VxObject* node = Stg43StageFinds().ChunkNode(item);
    return node != nullptr ? node->chunkModel() : nullptr;
}

void DrillDrawChunk(VxChunkModel* model, float half, uint32_t colour) {
    if (model != nullptr) vxDrawChunkModel(model);
    else vxDrawPlainBox3D(half, half, half, colour);
}

void DrillCreateBlades(Task* task) {
    VxMatrix m;
    const int32_t spin = DrillSpin();
    DrillFrameMatrix(task->objectWork, spin, &m);
    for (int32_t i = 0; i < kDrillBlades; ++i) {
        const VxVector local = GetDrillBladeOffset(DrillBladeNode(i), spin);
        VxVector at{};
        vxTransformPoint(&m, &at, &local);
        CreateDrillBlade(task, at, i);
    }
}

// The blades' flashes and flying models for the bits that changed.
void DrillThrowLostBlades(Task* task, uint8_t changed, const VxMatrix& frame, float speed) {
    const ObjectWork* o = task->objectWork;
    PlaySoundEffectAt(&o->pos, kDrillBladeLostEffect, 0, 0, 0);
    SayOnce(CurrentStage == 53 ? "stg53: a blade comes off the drill\n" : "stg43: a blade comes off the drill\n");
    StageItemFinds<Stg43Data>& finds = Stg43StageFinds();
    VxChunkModel* model = DrillChunk(Stg43Data::DrillBlade);
    VxTexlist* list = finds.Texlist(Stg43Data::DrillList);
    const int32_t spin = DrillSpin();
    for (int32_t i = 0; i < kDrillBlades; ++i) {
        if ((changed & (1u << i)) == 0) continue;
        const VxVector local = DrillBladeRingPoint(i, spin);
        VxVector at{};
        VxMatrix m = frame;
        vxTransformPoint(&m, &at, &local);
        CreateFlashKindEx(at.x, at.y, at.z, 55.0f + 15.0f * DrillRandom(), 1, 120.0f);
        if (model == nullptr) continue;
        const VxVector push = {2.0f, 8.0f, speed + 12.0f};
        VxVector velocity{};
        vxTransformVector(&push, &velocity, &frame);
        Crash3DSpawnPieceAngled(&at, o->ang.x, o->ang.y, o->ang.z, kDrillNoFloor, &velocity, nullptr, model, list,
                                kDrillBladeDebrisFlags);
    }
}

}  // namespace

DrillWork* DrillWorkOf(Task* drill) {
    return drill != nullptr ? reinterpret_cast<DrillWork*>(drill->velocityWork) : nullptr;
}

const PathRecord* DrillPathOf(const Task* drill) {
    return drill != nullptr ? reinterpret_cast<const PathRecord*>(drill->spare[1]) : nullptr;
}

Task* StartDrillChaser(Task* cart, int32_t delay) {
    if (cart == nullptr || cart->objectWork == nullptr) return nullptr;
    const PathCartWork* c = CartWorkOf(cart);
    if (c == nullptr) return nullptr;
    Task* drill = CreateChildTask(kTaskWorkObject, &EmptyFunction, cart);
    if (drill == nullptr) return nullptr;
    drill->spare[1] = reinterpret_cast<uintptr_t>(CartPathOf(cart));
    drill->objectWork->action = cart->objectWork->action;
    drill->objectWork->spare = uint16_t(int16_t(delay));
    drill->objectWork->pos = cart->objectWork->pos;
    drill->objectWork->ang = cart->objectWork->ang;
    CreateDrill(drill, c->fraction, c->speed, c->index);
    if (DrillWorkOf(drill) == nullptr) {
        drill->exec = &FreeTask;
        return nullptr;
    }
    return drill;
}

void CreateDrill(Task* drill, float fraction, float speed, int32_t index) {
    if (drill == nullptr || drill->objectWork == nullptr) return;
    auto* w = static_cast<DrillWork*>(CallocTagged(1, sizeof(DrillWork), kDrillSource, __LINE__));
    if (w == nullptr) return;
    FreeTaskVelocityWork(drill);
    drill->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    drill->exec = &DrillExec;
    drill->display = &DrillDisplay;
    drill->destructor = &DrillDestructor;
    w->index = index;
    w->fraction = fraction;
    w->speed = speed;
    CollisionInit(drill, DrillShapeOfData(), 1, 4);
    PlaceDrillOnPath(drill, 0.0f, nullptr);
}

void DrillDestructor(Task* task) {
    DrillWork* w = DrillWorkOf(task);
    if (w == nullptr) return;
    FreeTagged(w, kDrillSource, __LINE__);
    task->velocityWork = nullptr;
}

VxVector GetDrillBladeOffset(const VxVector& v, int32_t spin) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(len > 0.0f) || !std::isfinite(len)) return {0.0f, 0.0f, 0.0f};
    const int32_t theta = Atan2Angle(v.y, v.x);
    const int32_t phi = int32_t((uint32_t(spin) - uint32_t(theta)) & 0xFFFFu) % kDrillHexStep - kDrillHexHalf;
    const float length = kDrillHexInradius / std::cos(float(phi) * kAngleToRadiansF);
    const float k = length / len;
    return {v.x * k, v.y * k, v.z * k};
}

VxVector DrillBladeNode(int32_t blade) {
    const VxObject* node = DrillBladeNodeChain();
    for (int32_t i = 0; node != nullptr && i < blade; ++i)
        node = Stg43LinkedNode(Stg43StageFinds(), Stg43Data::DrillBladeNodes, node->sibling.get());
    if (node != nullptr && blade >= 0) return {node->pos[0], node->pos[1], node->pos[2]};
    // Six directions a sixth of a turn apart.
    const float a = float(blade) * float(kDrillHexStep) * kAngleToRadiansF;
    return {100.0f * std::cos(a), 100.0f * std::sin(a), 0.0f};
}

VxVector DrillFramePoint(const ObjectWork* drill, int32_t spin, const VxVector& local) {
    VxMatrix m;
    DrillFrameMatrix(drill, spin, &m);
    VxVector at{};
    vxTransformPoint(&m, &at, &local);
    return at;
}

void DrillExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    DrillWork* w = DrillWorkOf(task);
    if (w == nullptr || StageEnded != 0) return;
    ObjectWork* o = task->objectWork;
    // 1. The appearance delay.
    const int16_t delay = int16_t(o->spare);
    if (delay != 0) {
        o->spare = uint16_t(int16_t(delay - 1));
        if (delay - 1 == 0) DrillCreateBlades(task);
        return;
    }
    // 2. The blades lost, and whether that changed since the last frame.
    const int32_t lost = std::popcount(uint32_t(o->nextAction & 0x3Fu));
    const bool lostNow = lost != w->lostBlades;
    w->lostBlades = lost;
    // 3. The blades follow the turning frame.
    const int32_t spin = DrillSpin();
    VxMatrix frame;
    DrillFrameMatrix(o, spin, &frame);
    if (task->child != nullptr) {
        if (w->speed >= 2.0f) {
            const VxVector a = DrillFramePoint(o, spin, {20.0f, -20.0f, 180.0f});
            const VxVector b = DrillFramePoint(o, spin, {20.0f, 20.0f, 180.0f});
            PlaySoundEffectTimedAt(kDrillEngineOwnerA, &a, kDrillEngineEffectA, 1, 30, 15);
            PlaySoundEffectTimedAt(kDrillEngineOwnerB, &b, kDrillEngineEffectB, 1, 30, 15);
        }
        Task* blade = task->child;
        do {
            if (blade->objectWork != nullptr) {
                const VxVector local = DrillBladeRingPoint(blade->objectWork->character, spin);
                VxMatrix m = frame;
                vxTransformPoint(&m, &blade->objectWork->pos, &local);
                blade->objectWork->nextAction = w->stagger != 0 ? 1 : 0;
            }
            blade = blade->next;
        } while (blade != task->child && blade != nullptr);
        if (w->stagger > 10) w->glow = 1.0f;
    }
    // 4. The blades lost since the last frame fly off.
    const uint8_t changed = uint8_t(o->nextAction ^ o->character);
    if (changed != 0) DrillThrowLostBlades(task, changed, frame, w->speed);
    // 5. The zone the drill is in.
    const Task* zone = FindDrillZone(o->pos);
    const ObjectWork* z = zone != nullptr ? zone->objectWork : nullptr;
    const int32_t zoneKind = z != nullptr ? (z->ang.x & 1) : -1;
    // 6. - 10. The speed law.
    if (o->action == kDrillStopped) w->speed = 0.1f;
    VxVector direction{};
    const int32_t end = PlaceDrillOnPath(task, w->speed, &direction);
    w->speed += 0.28f * -direction.y;
    if (lost < kDrillLameBlades) w->speed = (w->speed + 0.03f) * 0.9982f;
    else w->speed = (w->speed + 0.025f) * 0.998f;
    if (IsPlayerNearPoint(&o->pos, kDrillSlowNear) != 0) w->speed *= 0.97f;
    if (zoneKind == 1) w->speed += (z->scale.z - w->speed) * 0.05f;
    // 11. Stagger: a lost blade (30 with a player's contact, else 13), or a
    // player's contact (a second contact 30, else 13).
    CollisionResetHitIterator();
    bool decided = false, touched = false;
    if (lostNow) {
        decided = true;
        touched = CollisionNextPlayerHit(task) != nullptr;
    } else if (CollisionNextPlayerHit(task) != nullptr) {
        decided = true;
        touched = CollisionNextPlayerHit(task) != nullptr;
    }
    if (decided) {
        w->stagger += touched ? kDrillStaggerTouched : kDrillStaggerLost;
        w->speed *= 0.8f;
    }
    // 12. The speed limits.
    if (w->stagger > 0) {
        --w->stagger;
        if (w->speed > 3.0f) w->speed *= 0.8f;
        if (w->speed < 2.0f) w->speed = 2.0f;
    } else if (lost < kDrillLameBlades) {
        w->speed = std::fmin(std::fmax(w->speed, kDrillMinSpeed), kDrillMaxSpeed);
    } else {
        w->speed = std::fmin(std::fmax(w->speed, kDrillMinSpeedLame), kDrillMaxSpeedLame);
    }
    if (!std::isfinite(w->speed)) w->speed = kDrillMinSpeed;
    // 13.
    o->character = o->nextAction;
    // A drill at rest takes part in no collision pass: its record is emptied
    // so that the contacts of its last pass are not counted again.
    if (o->action == kDrillRunning && w->index > 1 && end != 0) o->action = kDrillStopped;
    if (o->action != kDrillStopped) CollisionRegister(task);
    else CollisionResetHits(task);
    w->glow *= 0.97f;
}

void DrillDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || DrillWorkOf(task) == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (o->spare != 0) return;
    const VxVector& eye = LandViewCameras[CurrentViewportIndex == 1 ? 1 : 0].pos;
    const float dx = o->pos.x - eye.x, dy = o->pos.y - eye.y, dz = o->pos.z - eye.z;
    if (dx * dx + dy * dy + dz * dz >= kDrillDrawRangeSquared) return;
    StageItemFinds<Stg43Data>& finds = Stg43StageFinds();
    SetStageLight(kDrillStageLight);
    if (VxTexlist* list = finds.Texlist(Stg43Data::DrillList)) vxSetTexlist(list);
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateZ(m, o->ang.z);
        vxRotateX(m, o->ang.x);
        vxRotateY(m, o->ang.y);
        DrillDrawChunk(DrillChunk(Stg43Data::DrillBody), 60.0f, kDrillPlainColour);
        const int32_t spin = DrillSpin();
        vxRotateZ(m, spin);
        DrillDrawChunk(DrillChunk(Stg43Data::DrillHead), 40.0f, kDrillHeadPlainColour);
        VxChunkModel* blade = DrillChunk(Stg43Data::DrillBlade);
        for (int32_t i = 0; i < kDrillBlades; ++i) {
            if ((o->nextAction & (1u << i)) != 0) continue;
            const VxVector p = GetDrillBladeOffset(DrillBladeNode(i), spin);
            if (vxPushMatrix() == 0) break;
            vxTranslate(vxCurrentMatrix(), p.x, p.y, p.z);
            DrillDrawChunk(blade, 15.0f, kDrillBladePlainColour);
            vxPopMatrix();
        }
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.objectIndex);
}

Task* CreateDrillBlade(Task* drill, const VxVector& position, int32_t number) {
    if (drill == nullptr) return nullptr;
    Task* blade = CreateChildTask(kTaskWorkObject, &DrillBladeExec, drill);
    if (blade == nullptr) return nullptr;
    blade->objectWork->pos = position;
    blade->objectWork->character = uint8_t(number);
    blade->destructor = &EnemyDestructor;
    CollisionInit(blade, &kDrillBladeShape, 1, kBreakablePartClassOfBlade);
    if (AllocEnemyWork(blade) == nullptr) blade->exec = &FreeTask;
    return blade;
}

void DrillBladeExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    Task* drill = task->parent;
    ObjectWork* o = task->objectWork;
    if (drill == nullptr || drill->objectWork == nullptr) return;
    ObjectWork* d = drill->objectWork;
    const DrillWork* w = DrillWorkOf(drill);
    const bool staggering = o->nextAction != 0 || (w != nullptr && w->stagger > 0);
    if ((o->flags & kDrillBladeHitFlag) != 0) {
        if (d->nextAction != d->character || int8_t(d->nextAction) < 0 || staggering) {
            o->flags = uint16_t(o->flags & ~kDrillBladeHitFlag);
            return;
        }
        if (o->character < kDrillBlades) d->nextAction = uint8_t(d->nextAction | (1u << o->character));
        task->exec = &FreeTask;
        return;
    }
    if (!staggering) CollisionRegister(task);
}

}  // namespace stg43
