// Stage 22's gravity boxes and containers: see gravity_boxes.h.
#include "src/stg22/gravity_boxes.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/minimal.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_powerup.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stg22/stg22.h"
#include "src/stg22/stg22_kinds_data.h"

namespace {

constexpr const char* kGravityBoxSource = "gravity_boxes";
constexpr int32_t kGravityBoxClass = 4;
constexpr uint32_t kGravityBoxDrawBits = 0x2400u;
constexpr uint32_t kGravityBoxShapeFlag = 0x4000u;
constexpr float kGravityBoxLightRadius = 14.1421f;
constexpr float kGravityBoxNoFloor = -1000000.0f;
constexpr float kGravityBoxLift = 10.0f;  // the box's centre above its position
constexpr int32_t kGravityBoxPuffs = 14;
constexpr int32_t kGravityBoxVibrateValue = 10;
constexpr int32_t kGravityBoxVibrateStrength = 3;

struct GravityBoxLook {
    Stg22KindData mesh, texlist, pieces;
    uint32_t plainColour;
};
constexpr GravityBoxLook kGravityBoxLooks[3] = {
    {Stg22KindData::BoxModel, Stg22KindData::BoxTexlist, Stg22KindData::Count, 0xFFC8C8D2u},
    {Stg22KindData::WoodModel, Stg22KindData::WoodTexlist, Stg22KindData::WoodPieces, 0xFFA06E32u},
    {Stg22KindData::IronModel, Stg22KindData::IronTexlist, Stg22KindData::IronPieces, 0xFF5A6478u},
};

// The one shape of each kind: a gravity box of half size 10 over its centre.
const CollisionShape kGravityBoxShapes[3] = {
    {0, kShapeGravityBox, 0x77, 0x4, 0x400, {0, 10, 0}, 10, 10, 10, 0, 0, 0},
    {0, kShapeGravityBox, 0x77, 0x4, 0x4400, {0, 10, 0}, 10, 10, 10, 0, 0, 0},
    {0, kShapeGravityBox, 0x77, 0x4, 0x4400, {0, 10, 0}, 10, 10, 10, 0, 0, 0},
};

float GbRandom() { return float(crt::rand()) / 32768.0f; }

float GbComponent(const VxVector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
float& GbComponent(VxVector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// The first player's upgrade word, which the shape flag 0x4000 follows.
uint32_t GbFirstPlayerBits() { return PlayerWorks[0] != nullptr ? PlayerWorks[0]->upgrades : 0u; }

bool GbShapeFlagWanted(GravityBoxKind kind) {
    const uint32_t bits = GbFirstPlayerBits();
    if (kind == GravityBoxKind::Wood) return (bits & 0x2000410u) != 0;
    return (bits & 0x8001000u) != 0 || ((bits & 0x10u) != 0 && (bits & 0x40008u) != 0);
}

// Sets or clears the shape's flag 0x4000; answers whether it is set.
bool GbFollowFirstPlayer(Task* task, GravityBoxKind kind) {
    CollisionRecord* r = task->objectWork->collision;
    const bool set = GbShapeFlagWanted(kind);
    if (r != nullptr && r->shapes != nullptr) {
        if (set) r->shapes[0].flags |= kGravityBoxShapeFlag;
        else r->shapes[0].flags &= ~kGravityBoxShapeFlag;
    }
    return set;
}

VxVector GbCentre(const ObjectWork* o) { return {o->pos.x, o->pos.y + kGravityBoxLift, o->pos.z}; }

void GbStopBreaker(Task* hitter) {
    if (hitter == nullptr || hitter->objectWork == nullptr || hitter->objectWork->kind != 1) return;
    const int32_t p = GetPlayerNumberOfTask(hitter);
    if (!ValidPlayerSlot(p)) return;
    const PlayerWork* w = PlayerWorks[p];
    if (w != nullptr && w->characterId == 0 && hitter->objectWork->action == kGravityBoxBreakerKeepAction) return;
    SetPlayerVelocity(p, 0.0f, 0.0f, 0.0f);
}

// The partner whose hit breaks the container this frame, or null.
Task* GbBreakingPartner(Task* task, GravityBoxKind kind) {
    const int32_t count = CollisionGetHitCount(task);
    if (kind == GravityBoxKind::Wood) {
        for (int32_t i = count - 1; i >= 0; --i) {
            const CollisionHit* hit = CollisionGetHit(task, i);
            if (hit != nullptr && hit->partner != nullptr && IsObjectHitByPlayerAttack(task, hit->partner) != 0)
                return hit->partner;
        }
        return nullptr;
    }
    if (count <= 0) return nullptr;
    // A hit may come without a partner: then nothing breaks.
    const CollisionHit* hit = CollisionGetHit(task, 0);
    Task* partner = hit != nullptr ? hit->partner : nullptr;
    if (partner == nullptr) return nullptr;
    return IsObjectHitByPlayerAttack(task, partner) != 0 && PlayerHasIronBreakUpgrade(partner) != 0 ? partner : nullptr;
}

void GbStartBreak(Task* task, GravityBoxKind kind, Task* hitter) {
    ObjectWork* o = task->objectWork;
    const VxVector at = GbCentre(o);
    for (int32_t i = 0; i < kGravityBoxPuffs; ++i) {
        const float offset = 2.5f + 4.0f * GbRandom();
        const float speed = 0.5f + GbRandom();
        const float size = 7.0f + 3.0f * GbRandom();
        SpawnSmokePuffRandomDir(&at, offset, speed, size);
    }
    o->spare = 0;
    o->nextAction = kGravityBoxBreaking;
    PlaySoundEffectTimedAt(
        0, &o->pos, kind == GravityBoxKind::Wood ? kWoodContainerBreakSound : kIronContainerBreakSound, 1, 127, 80);
    GbStopBreaker(hitter);
    SayOnce(kind == GravityBoxKind::Wood ? "stg22: a wooden container breaks\n" : "stg22: an iron container breaks\n");
}

// The container's piece table from the data (or the tests'), each row's
// records inside the data module; null (said once) otherwise.
const GravityBoxPieceRow* GbPieceTable(Stg22KindData item) {
    auto& finds = Stg22KindFinds();
    if (const void* over = finds.Overridden(item)) return static_cast<const GravityBoxPieceRow*>(over);
    const auto* rows =
        static_cast<const GravityBoxPieceRow*>(finds.Record(item, kGravityBoxPieceRows * sizeof(GravityBoxPieceRow)));
    if (rows == nullptr) return nullptr;
    for (int32_t r = 0; r < kGravityBoxPieceRows; ++r) {
        if (rows[r].model == nullptr || !InsideDataModule(rows[r].model.get(), sizeof(VxChunkModel)) ||
            (rows[r].texlist != nullptr && !InsideDataModule(rows[r].texlist.get(), sizeof(VxTexlist)))) {
            finds.SayMissing(item, " has a piece outside the data module: no pieces fly\n");
            return nullptr;
        }
    }
    return rows;
}

// The coordinate, along the axis gravity points along, of the point 10 past
// the box's centre in gravity's direction; far below without such an axis.
float GbFloorLevel(const ObjectWork* o) {
    const VxVector& g = Gravity.direction;
    const VxVector c = GbCentre(o);
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(GbComponent(g, axis)) > 0.9f) return GbComponent(c, axis) + 10.0f * GbComponent(g, axis);
    return kGravityBoxNoFloor;
}

void GbSpawnPieces(Task* task, GravityBoxKind kind) {
    const ObjectWork* o = task->objectWork;
    const GravityBoxPieceRow* rows = GbPieceTable(kGravityBoxLooks[int(kind)].pieces);
    if (rows == nullptr) return;
    const VxVector at = GbCentre(o);
    const VxVector velocity = {10.0f, 10.0f, 10.0f};
    const float floor = GbFloorLevel(o);
    for (int32_t r = 0; r < kGravityBoxPieceRows; ++r)
        for (int32_t i = 0; i < kGravityBoxPieceCounts[r]; ++i)
            Crash3DSpawnPiece(&at, 1, &velocity, o->ang.y, 0.7f + GbRandom() * 1.2f, floor, rows[r].model.get(),
                              rows[r].texlist.get(), kCrashGravityRelative);
}

// Position, bounds and bounces along each axis, then damping and gravity.
void GbMove(Task* task) {
    ObjectWork* o = task->objectWork;
    GravityBoxWork* w = GravityBoxWorkOf(task);
    if (w == nullptr) return;
    const float bounce = GravityBoxBounceFactor(task);
    o->pos.x += w->velocity.x;
    o->pos.y += w->velocity.y;
    o->pos.z += w->velocity.z;
    for (int axis = 0; axis < 3; ++axis) {
        const float s = GbComponent(w->start, axis), e = s + GbComponent(o->scale, axis);
        const float lo = std::min(s, e), hi = std::max(s, e);
        float& p = GbComponent(o->pos, axis);
        float& v = GbComponent(w->velocity, axis);
        if (p > hi) {
            if (v > kGravityBoxImpactSpeed) GravityBoxImpact(task);
            p = hi;
            v = -std::fabs(v) * bounce;
        } else if (p < lo) {
            if (v < -kGravityBoxImpactSpeed) GravityBoxImpact(task);
            p = lo;
            v = std::fabs(v) * bounce;
        }
    }
    // A resting box only trembles at its end (a few hundredths a frame); one
    // moving faster than 1 a frame slides under a turned gravity.
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(GbComponent(w->velocity, axis)) > 1.0f) {
            SayOnce("stg22: a gravity box slides\n");
            break;
        }
    const VxVector& g = Gravity.direction;
    w->velocity.x = w->velocity.x * 0.99f + g.x * 0.055f;
    w->velocity.y = w->velocity.y * 0.99f + g.y * 0.055f;
    w->velocity.z = w->velocity.z * 0.99f + g.z * 0.055f;
}

void GbLoad(Task* task, GravityBoxKind kind) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    auto* w = static_cast<GravityBoxWork*>(CallocTagged(1, sizeof(GravityBoxWork), kGravityBoxSource, __LINE__));
    if (w == nullptr) return;
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    ObjectWork* o = task->objectWork;
    switch (kind) {
        case GravityBoxKind::Solid:
            task->exec = &GravityBoxExec;
            task->display = &GravityBoxDisplay;
            task->destructor = &ReleaseGravityBox;
            break;
        case GravityBoxKind::Wood:
            task->exec = &WoodContainerExec;
            task->display = &WoodContainerDisplay;
            task->destructor = &ReleaseWoodContainer;
            break;
        case GravityBoxKind::Iron:
            task->exec = &IronContainerExec;
            task->display = &IronContainerDisplay;
            task->destructor = &ReleaseIronContainer;
            break;
    }
    o->nextAction = kGravityBoxStanding;
    if (kind != GravityBoxKind::Solid) o->character = uint8_t(o->ang.z & 0xFF);
    CollisionInit(task, &kGravityBoxShapes[int(kind)], 1, kGravityBoxClass);
    w->start = o->pos;
    const VxVector& g = Gravity.direction;
    for (int axis = 0; axis < 3; ++axis) {
        const float s = GbComponent(w->start, axis), e = s + GbComponent(o->scale, axis);
        GbComponent(o->pos, axis) =
            std::min(std::max(s + 1000.0f * GbComponent(g, axis), std::min(s, e)), std::max(s, e));
    }
    task->spare[1] = std::bit_cast<uint32_t>(0.1f + GbRandom() * 0.02f);
}

void GbBroken(Task* task) {
    const ObjectWork* o = task->objectWork;
    const int32_t n = o->character >> 4;
    if (n != 0 && (GbRandom() < float(n) * 0.01f || n > 9)) {
        const VxVector at = GbCentre(o);
        SpawnMinimal((o->character & 0x0F) % 3, at.x, at.y, at.z);
    }
    if (task->setEntry != nullptr) DestroySetObject(task);
    else task->exec = &FreeTask;
}

void GbContainerExec(Task* task, GravityBoxKind kind) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    switch (o->nextAction) {
        case kGravityBoxStanding:
            if (Task* hitter = GbBreakingPartner(task, kind)) {
                GbStartBreak(task, kind, hitter);
            } else {
                o->spare = uint16_t(o->spare + 1);
                GbFollowFirstPlayer(task, kind);
                CollisionRegister(task);
            }
            break;
        case kGravityBoxBreaking:
            o->spare = uint16_t(o->spare + 1);
            if (o->spare >= kGravityBoxPieceFrame) {
                GbSpawnPieces(task, kind);
                o->nextAction = kGravityBoxBroken;
            }
            if (!GbFollowFirstPlayer(task, kind)) CollisionRegister(task);
            break;
        default: GbBroken(task); return;
    }
    GbMove(task);
}

const CameraState* GbScreenCamera() { return CameraStates[CurrentViewportIndex == 1 ? 1 : 0]; }

void GbDisplay(Task* task, GravityBoxKind kind) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    // Drawn only from the same side of the gravity room as the box.
    const CameraState* camera = GbScreenCamera();
    if (camera != nullptr && IsInStage22GravityRoom(camera->eye) != IsInStage22GravityRoom(o->pos)) return;
    const GravityBoxLook& look = kGravityBoxLooks[int(kind)];
    auto& finds = Stg22KindFinds();
    if (VxTexlist* list = finds.Texlist(look.texlist)) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    EnableNearPointLights(&o->pos, kGravityBoxLightRadius);
    const VxAngle3 turn = {0, o->ang.y, 0};
    SetPointLightTransform(&o->pos, &turn);
    VxDrawFlags |= kGravityBoxDrawBits;
    if (VxMeshModel* mesh = finds.Mesh(look.mesh)) {
        vxDrawMeshModel(mesh);
    } else {
        StageDataSayOnce("a gravity box's model is missing: a plain box is drawn\n");
        vxTranslate(m, 0.0f, kGravityBoxLift, 0.0f);
        vxDrawPlainBox3D(10.0f, 10.0f, 10.0f, look.plainColour);
    }
    VxDrawFlags &= ~kGravityBoxDrawBits;
    DisablePointLights();
    vxPopMatrix();
}

void GbRelease(Task* task) {
    if (task == nullptr || task->userWork == nullptr) return;
    FreeTagged(task->userWork, kGravityBoxSource, __LINE__);
    task->userWork = nullptr;
}

}  // namespace

GravityBoxWork* GravityBoxWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<GravityBoxWork*>(task->userWork) : nullptr;
}

float GravityBoxBounceFactor(const Task* task) {
    return task != nullptr ? std::bit_cast<float>(uint32_t(task->spare[1])) : 0.0f;
}

void LoadGravityBox(Task* task) { GbLoad(task, GravityBoxKind::Solid); }
void LoadWoodContainer(Task* task) { GbLoad(task, GravityBoxKind::Wood); }
void LoadIronContainer(Task* task) { GbLoad(task, GravityBoxKind::Iron); }

// The solid box never breaks: it stands, collides and moves with gravity.
void GravityBoxExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    o->spare = uint16_t(o->spare + 1);
    CollisionRegister(task);
    GbMove(task);
}
void WoodContainerExec(Task* task) { GbContainerExec(task, GravityBoxKind::Wood); }
void IronContainerExec(Task* task) { GbContainerExec(task, GravityBoxKind::Iron); }

void GravityBoxDisplay(Task* task) { GbDisplay(task, GravityBoxKind::Solid); }
void WoodContainerDisplay(Task* task) { GbDisplay(task, GravityBoxKind::Wood); }
void IronContainerDisplay(Task* task) { GbDisplay(task, GravityBoxKind::Iron); }

void ReleaseGravityBox(Task* task) { GbRelease(task); }
void ReleaseWoodContainer(Task* task) { GbRelease(task); }
void ReleaseIronContainer(Task* task) { GbRelease(task); }

void GravityBoxImpact(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const VxVector& g = Gravity.direction;
    const VxVector c = GbCentre(o);
    const VxVector p = {c.x + 10.0f * g.x, c.y + 10.0f * g.y, c.z + 10.0f * g.z};
    PlaySoundEffectTimedAt(SoundOwnerKey(task), &p, kGravityBoxImpactSound, 1, 50, 80);
    const VxAngle3 turn = {Gravity.angleX, 0, Gravity.angleZ};
    SpawnSmokePuffRectOutlineNear(&p, 10.0f, 10.0f, &turn, 8.0f, 1.2f, 0.5f);
    for (int32_t player = 0; player < 2; ++player) {
        const ObjectWork* w = PlayerObjectWorks[player];
        if (PlayerTasks[player] == nullptr || w == nullptr) continue;
        const float dx = w->pos.x - o->pos.x, dy = w->pos.y - o->pos.y, dz = w->pos.z - o->pos.z;
        if (dx * dx + dy * dy + dz * dz < kGravityBoxVibrateDistance * kGravityBoxVibrateDistance)
            Vibrate(player, kGravityBoxVibrateValue, 0, kGravityBoxVibrateStrength);
    }
}
