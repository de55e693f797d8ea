// Stage 24's blow-out hatches and their air stream: see hatches.h.
#include "src/stg24/hatches.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_mesh.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/object/ef_tint.h"
#include "src/object/o_asioto.h"
#include "src/object/o_trail.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg24/stg24_hatch_data.h"

namespace stg24 {

namespace {

const char* const kHatchSource = "hatches.cpp";

// One drawn part of a hatch: its model, what moves it, and the plain box that
// stands in for a missing model (half sizes over an offset, in a colour).
enum class HatchPartRole : uint8_t { OpenLamp, Lid, ClosedLamp, Lamp, Pop };
struct HatchPart {
    Stg24HatchData item;
    HatchPartRole role;
    VxVector plainAt;
    float plainHalf[3];
    uint32_t plainColour;
};

// One kind's compiled values.
struct HatchKind {
    bool wall;
    Stg24HatchData land;
    Stg24HatchData texlist;
    const HatchPart* parts;
    int32_t partCount;
    VxVector blastPoint;
    VxVector blastVelocity;
    VxVector airOrigin;
    ForceFieldCallback force;
};

constexpr uint32_t kPlainLidColour = 0xFF707880u, kPlainPopColour = 0xFF909090u, kPlainLampColour = 0xFFFFC040u;

const HatchPart kHatchAParts[] = {
    {Stg24HatchData::HatchAOpenLamp, HatchPartRole::OpenLamp, {-24.0f, 0.0f, -24.0f}, {3, 1, 3}, kPlainLampColour},
    {Stg24HatchData::HatchALid, HatchPartRole::Lid, {0.0f, -2.0f, 0.0f}, {28, 1, 28}, kPlainLidColour},
    {Stg24HatchData::HatchALamp, HatchPartRole::Lamp, {24.0f, 0.0f, 24.0f}, {3, 1, 3}, kPlainLampColour},
    {Stg24HatchData::HatchAPop, HatchPartRole::Pop, {24.0f, 0.0f, -24.0f}, {3, 2, 3}, kPlainPopColour},
};
const HatchPart kHatchBParts[] = {
    {Stg24HatchData::HatchBOpenLamp, HatchPartRole::OpenLamp, {10.0f, 40.0f, -15.0f}, {1, 3, 3}, kPlainLampColour},
    {Stg24HatchData::HatchBLid, HatchPartRole::Lid, {10.0f, 5.0f, 0.0f}, {1, 15, 20}, kPlainLidColour},
    {Stg24HatchData::HatchBClosedLamp, HatchPartRole::ClosedLamp, {10.0f, 40.0f, 15.0f}, {1, 3, 3}, kPlainLampColour},
    {Stg24HatchData::HatchBLamp, HatchPartRole::Lamp, {10.0f, 40.0f, 0.0f}, {1, 3, 3}, kPlainLampColour},
    {Stg24HatchData::HatchBPop, HatchPartRole::Pop, {10.0f, 0.0f, 25.0f}, {2, 3, 3}, kPlainPopColour},
};

const HatchKind kHatchA = {false,
                           Stg24HatchData::HatchALand,
                           Stg24HatchData::HatchATexlist,
                           kHatchAParts,
                           4,
                           {0.0f, -5.0f, 0.0f},
                           {0.0f, 2.0f, 0.0f},
                           {0.0f, -20.0f, 0.0f},
                           &HatchAForce};
const HatchKind kHatchB = {true,
                           Stg24HatchData::HatchBLand,
                           Stg24HatchData::HatchBTexlist,
                           kHatchBParts,
                           5,
                           {5.0f, 15.0f, 0.0f},
                           {2.0f, 0.0f, 0.0f},
                           {-30.0f, 12.0f, 0.0f},
                           &HatchBForce};

// The force fields' reach and pulls.
constexpr float kHatchPullReach = 130.0f, kHatchFallReach = 250.0f, kHatchDrawnIn = 100.0f;
constexpr float kHatchAPull = 1.5f, kHatchAFall = -2.25f, kHatchBPull = 2.0f, kHatchBPush = -3.0f;
constexpr float kHatchForceLeast = 0.00001f;
// The air's spawn angles, in degrees each way.
constexpr float kHatchAirTiltX = 40.0f, kHatchAirTiltY = 45.0f;
constexpr float kHatchAirInner = 0.07f;
constexpr float kHatchAirNear = 100.0f, kHatchAirFar = 300.0f;
constexpr float kHatchAirLifeMost = 65000.0f;
// The blend words of the additive passes (source 4, destination 1) and of
// the normal draw after them (source 4, destination 5).
constexpr uint32_t kHatchAirAdditive = 0x84000000u, kHatchAirNormal = 0x94000000u;

// The turn of a hatch-frame vector by the Y angle (x' = x c + z s, z' = z c - x s).
VxVector HatchTurnY(int32_t angle, const VxVector& v) {
    VxVector out = {0.0f, v.y, 0.0f};
    RotateOffsetY(int16_t(angle), v.x, v.z, &out.x, &out.z);
    return out;
}

// The kind's collision node: a node whose tree lies in the data module over
// sound land models, or the test's record; null (said once) otherwise.
const VxObject* HatchLandNode(Stg24HatchData item) {
    auto& finds = Stg24HatchFinds();
    if (const void* over = finds.Overridden(item)) return static_cast<const VxObject*>(over);
    auto* node = static_cast<const VxObject*>(finds.Record(item, sizeof(VxObject)));
    if (node == nullptr) return nullptr;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (LandCheckNodeTree(node, base, size, true) == 0) {
        finds.SayMissing(item, " is not a sound land node: the hatch is not solid\n");
        return nullptr;
    }
    return node;
}

// A mesh node of the hatch data (the test's record, or the module's).
const VxObject* HatchMeshNode(Stg24HatchData item) {
    auto& finds = Stg24HatchFinds();
    if (const void* over = finds.Overridden(item)) return static_cast<const VxObject*>(over);
    return finds.MeshNode(item);
}

VxTexlist* HatchTexlist(Stg24HatchData item) {
    auto& finds = Stg24HatchFinds();
    if (const void* over = finds.Overridden(item)) return static_cast<VxTexlist*>(const_cast<void*>(over));
    return finds.Texlist(item, 1);
}

void LoadHatch(Task* task, const HatchKind& kind, TaskCallback exec, TaskCallback display, TaskCallback destroy) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    FreeTaskVelocityWork(task);
    auto* w = static_cast<HatchWork*>(CallocTagged(1, sizeof(HatchWork), kHatchSource, __LINE__));
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->exec = exec;
    task->display = display;
    task->sortedDisplay = &EmptyFunction;
    task->destructor = destroy;
    o->action = 0;
    const VxAngle3 angles = {0, o->ang.y, 0};
    if (const VxObject* templ = HatchLandNode(kind.land)) {
        PlaceLoneNodeCopy(&w->node, *templ, o->pos, angles);
        w->node.flags = templ->flags & ~3u;
    } else {
        w->node.scl[0] = w->node.scl[1] = w->node.scl[2] = 1.0f;
        w->node.pos[0] = o->pos.x;
        w->node.pos[1] = o->pos.y;
        w->node.pos[2] = o->pos.z;
        w->node.ang[1] = o->ang.y;
    }
    if (w->node.model.get() != nullptr) {
        const uint32_t attributes = GetLandRadiusClass(LandModelOf(&w->node)->radius + 15.0f) | 1u;
        AddDynamicCollision(attributes, task, &w->node);
    }
    // The force callback and the link go into the spare words.
    RegisterForceField(task, kind.force);
}

void ResetHatch(ObjectWork* o, HatchWork* w) {
    o->action = 0;
    w->popSpeed = 0.0f;
    w->popOffset = 0.0f;
    w->lidSpeed = 0.0f;
    w->lidTravel = 0.0f;
}

void HatchExec(Task* task, const HatchKind& kind) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    HatchWork* w = HatchWorkOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    const bool closedEnough = o->action == 0 || w->lidTravel < kHatchSuckTravel;
    if (closedEnough && IsPlayerNearPoint(&o->pos, kHatchSolidDistance) != 0) o->flags = uint16_t(o->flags | 0x100);
    else o->flags = uint16_t(o->flags & ~0x100);

    const int32_t group = o->ang.x & 0xFF;
    if (group == 0 || CountDynamitesInGroup(group) != 0) {
        ResetHatch(o, w);
        // The wall hatch's stream goes with the lid; the floor hatch's stays.
        if (kind.wall && task->child != nullptr) task->child->exec = &FreeTask;
        return;
    }
    if (o->action == 0) {
        const VxVector p = HatchTurnY(o->ang.y, kind.blastPoint);
        const VxVector at = {o->pos.x + p.x, o->pos.y + p.y, o->pos.z + p.z};
        const VxVector v = HatchTurnY(o->ang.y, kind.blastVelocity);
        SpawnExplosionParticle(&at, &v, kHatchBlastSize);
        w->lidSpeed = kHatchLidStart;
        w->popOffset = 0.0f;
        w->popSpeed = 0.0f;
        SayOnce("stg24: a hatch blows open\n");
    }
    o->action = 1;
    PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kHatchHiss, 1, 0, kHatchHissFrames);
    w->lidSpeed = w->lidSpeed * kHatchLidDecay + kHatchLidPull;
    w->lidTravel += w->lidSpeed;
    if (w->lidTravel > kHatchLidMost) w->lidTravel = kHatchLidMost;
    w->popOffset += w->popSpeed;
    w->popSpeed = (kHatchPopTop - w->popOffset) * kHatchPopPull + w->popSpeed * kHatchPopDecay;
    if (w->popOffset > kHatchPopTop) {
        w->popOffset = kHatchPopTop;
        w->popSpeed = kHatchPopBounce * std::fabs(w->popSpeed);
    }
    if (task->child == nullptr) {
        const VxVector p = HatchTurnY(o->ang.y, kind.airOrigin);
        const VxVector at = {o->pos.x + p.x, o->pos.y + p.y, o->pos.z + p.z};
        const VxAngle3 angles =
            kind.wall ? VxAngle3{0, int32_t(int16_t(o->ang.y + 0x4000)), 0} : VxAngle3{-0x4000, 0, 0};
        CreateHatchAir(&angles, &at, kHatchAirLength, kHatchAirSize, task);
    }
}

// The hatch frame's offset of the query point, or false when the hatch does
// not suck.
bool HatchQuery(Task* task, const VxVector* query, VxVector* p) {
    if (task == nullptr || task->objectWork == nullptr || query == nullptr) return false;
    const HatchWork* w = HatchWorkOf(task);
    const ObjectWork* o = task->objectWork;
    if (w == nullptr || o->action != 1 || !(w->lidTravel > kHatchSuckTravel)) return false;
    p->y = query->y - o->pos.y;
    RotateOffsetY(int16_t(-o->ang.y), query->x - o->pos.x, query->z - o->pos.z, &p->x, &p->z);
    return true;
}

float HatchLength(const VxVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

VxVector HatchScaled(const VxVector& v, float k) { return {v.x * k, v.y * k, v.z * k}; }

// The unit vector of v times k (0 for a zero vector).
VxVector HatchUnitTimes(const VxVector& v, float k) {
    const float n = HatchLength(v);
    return n > 0.0f ? HatchScaled(v, k / n) : VxVector{0.0f, 0.0f, 0.0f};
}

void HatchWriteForce(const Task* task, VxVector v, uint32_t extraFlags, ForceFieldResult* result) {
    v = HatchTurnY(task->objectWork->ang.y, v);
    if (HatchLength(v) > kHatchForceLeast) {
        result->flags |= 2u | extraFlags;
        result->vector = v;
    }
}

VxMeshModel* HatchPartModel(const HatchPart& part, const VxObject** node) {
    *node = HatchMeshNode(part.item);
    return *node != nullptr ? (*node)->meshModel() : nullptr;
}

// One part at its node's position (plus `move`) and rotation (Z, Y, X) in
// the hatch frame, tinted when asked; its plain box when the model is
// missing (said once).
void DrawHatchPart(const HatchPart& part, const VxVector& move, bool tinted, uint32_t tint) {
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    const VxObject* node = nullptr;
    VxMeshModel* model = HatchPartModel(part, &node);
    if (model != nullptr) {
        vxTranslate(m, node->pos[0] + move.x, node->pos[1] + move.y, node->pos[2] + move.z);
        if (node->ang[2] != 0) vxRotateZ(m, node->ang[2]);
        if (node->ang[1] != 0) vxRotateY(m, node->ang[1]);
        if (node->ang[0] != 0) vxRotateX(m, node->ang[0]);
        if (tinted) epDrawModelTinted(model, tint);
        else epDrawModel(model);
    } else {
        Stg24HatchFinds().SayMissing(part.item, " is missing: a plain box is drawn\n");
        vxTranslate(m, part.plainAt.x + move.x, part.plainAt.y + move.y, part.plainAt.z + move.z);
        DrawCarBox(part.plainHalf[0], part.plainHalf[1], part.plainHalf[2], part.plainColour,
                   tinted ? tint : kHatchLampLit);
    }
    vxPopMatrix();
}

void HatchDisplay(Task* task, const HatchKind& kind) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const HatchWork* w = HatchWorkOf(task);
    if (o == nullptr || w == nullptr || vxPushMatrix() == 0) return;
    const uint32_t c = LerpColor(kHatchLampDark, kHatchLampLit, PeriodicFadeValue(20, 38, 6));
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (VxTexlist* list = HatchTexlist(kind.texlist)) vxSetTexlist(list);
    const bool open = o->action != 0;
    const float t = w->lidTravel;
    const float d = t < kHatchSuckTravel ? 0.2f * t : t - 20.0f;
    const VxVector still = {0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < kind.partCount; ++i) {
        const HatchPart& part = kind.parts[i];
        switch (part.role) {
            case HatchPartRole::OpenLamp:
                if (open) DrawHatchPart(part, still, true, c);
                break;
            case HatchPartRole::Lid: {
                VxVector move = still;
                if (open) move = kind.wall ? VxVector{-d, -0.6f * d, 0.25f * d} : VxVector{0.0f, -d, 0.0f};
                DrawHatchPart(part, move, false, 0);
                break;
            }
            case HatchPartRole::ClosedLamp:
                if (!open) DrawHatchPart(part, still, true, c);
                break;
            case HatchPartRole::Lamp: DrawHatchPart(part, still, true, c); break;
            case HatchPartRole::Pop: DrawHatchPart(part, {0.0f, w->popOffset, 0.0f}, false, 0); break;
        }
    }
    vxPopMatrix();
}

void HatchDestroy(Task* task) {
    if (task == nullptr) return;
    if (HatchWork* w = HatchWorkOf(task)) {
        if (w->node.model.get() != nullptr) RemoveDynamicCollision(task, &w->node);
        FreeTagged(w, kHatchSource, __LINE__);
        task->velocityWork = nullptr;
    }
    UnregisterForceField(task);
}

void FreeAirParts(HatchAirWork* w) {
    if (w == nullptr) return;
    if (w->points != nullptr) FreeTagged(w->points, kHatchSource, __LINE__);
    if (w->lives != nullptr) FreeTagged(w->lives, kHatchSource, __LINE__);
    FreeTagged(w, kHatchSource, __LINE__);
}

}  // namespace

HatchWork* HatchWorkOf(const Task* hatch) {
    return hatch != nullptr ? reinterpret_cast<HatchWork*>(hatch->velocityWork) : nullptr;
}

HatchAirWork* HatchAirWorkOf(const Task* air) {
    return air != nullptr ? reinterpret_cast<HatchAirWork*>(air->velocityWork) : nullptr;
}

float HatchAirLength(const Task* air) { return air != nullptr ? FloatOfWord(air->spare[0]) : 0.0f; }
float HatchAirSize(const Task* air) { return air != nullptr ? FloatOfWord(air->spare[1]) : 0.0f; }

void LoadObjectHatchA(Task* task) {
    LoadHatch(task, kHatchA, &ObjectHatchAExec, &ObjectHatchADisplay, &ObjectHatchADestroy);
}
void LoadObjectHatchB(Task* task) {
    LoadHatch(task, kHatchB, &ObjectHatchBExec, &ObjectHatchBDisplay, &ObjectHatchBDestroy);
}
void ObjectHatchAExec(Task* task) { HatchExec(task, kHatchA); }
void ObjectHatchBExec(Task* task) { HatchExec(task, kHatchB); }
void ObjectHatchADisplay(Task* task) { HatchDisplay(task, kHatchA); }
void ObjectHatchBDisplay(Task* task) { HatchDisplay(task, kHatchB); }
void ObjectHatchADestroy(Task* task) { HatchDestroy(task); }
void ObjectHatchBDestroy(Task* task) { HatchDestroy(task); }

void HatchAForce(Task* task, const VxVector* query, ForceFieldResult* result) {
    VxVector p;
    if (result == nullptr || !HatchQuery(task, query, &p)) return;
    const float f = HatchLength(p);
    uint32_t flags = 0;
    VxVector v = {0.0f, 0.0f, 0.0f};
    if (p.y > -5.0f) {
        // Toward a point 5 below the centre, weaker farther out.
        if (!(f > kHatchPullReach))
            v = HatchUnitTimes({-p.x, -p.y - 5.0f, -p.z}, kHatchAPull * (1.0f - f / kHatchPullReach));
    } else {
        if (!(f > kHatchFallReach)) v = {0.0f, kHatchAFall, 0.0f};
        if (f < kHatchDrawnIn && p.y < -20.0f) result->flags |= 8u;
    }
    HatchWriteForce(task, v, flags, result);
}

void HatchBForce(Task* task, const VxVector* query, ForceFieldResult* result) {
    VxVector p;
    if (result == nullptr || !HatchQuery(task, query, &p)) return;
    const float f = HatchLength(p);
    uint32_t flags = 0;
    VxVector v = {0.0f, 0.0f, 0.0f};
    if (p.x > 8.0f) {
        if (!(f > kHatchPullReach))
            v = HatchUnitTimes(HatchScaled(p, -1.0f), kHatchBPull * (1.0f - f / kHatchPullReach));
        if (f < kHatchPullReach && p.y < -5.0f) result->flags |= 8u;
    } else {
        if (!(f > kHatchPullReach)) {
            v = {kHatchBPush, 0.0f, 0.0f};
            flags = 4u;
        }
        if (f < kHatchPullReach && (p.x < -5.0f || p.y < -5.0f)) result->flags |= 8u;
    }
    HatchWriteForce(task, v, flags, result);
}

void HatchAirStepMatrix(VxMatrix* out) {
    vxIdentityMatrix(out);
    vxRotateZ(out, kHatchAirTurn);
    vxScale(out, kHatchAirShrinkXY, kHatchAirShrinkXY, kHatchAirShrinkZ);
}

void SpawnHatchAirParticle(VxVector* point, uint16_t* life, float length, int32_t flags) {
    if (point == nullptr || life == nullptr) return;
    const float u = crt::Rand01();
    const float inner = kHatchAirInner * length;
    const float z = inner + length * ((flags & 2) != 0 ? u : 0.8f + 0.2f * u);
    const int32_t ax = crt::FloatToInt((crt::Rand01() * 2.0f - 1.0f) * kHatchAirTiltX * kDegreesToAngleF);
    const int32_t ay = crt::FloatToInt((crt::Rand01() * 2.0f - 1.0f) * kHatchAirTiltY * kDegreesToAngleF);
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, ay);
    vxRotateX(&m, ax);
    const VxVector along = {0.0f, 0.0f, z};
    vxMatrixTransform(&m, point, &along, 1);
    // The frames until the point has shrunk to the stream's inner end; a
    // stream without length has none to cover.
    float frames = 1.0f;
    if (z > 0.0f && inner > 0.0f) frames = std::log(inner / z) / std::log(kHatchAirShrinkZ);
    if (!(frames >= 1.0f)) frames = 1.0f;  // NaN too
    if (frames > kHatchAirLifeMost) frames = kHatchAirLifeMost;
    *life = uint16_t(crt::FloatToInt(frames));
    if ((flags & 1) != 0 && z > 0.0f) *point = HatchScaled(*point, inner / z);
}

Task* CreateHatchAir(const VxAngle3* angles, const VxVector* position, float length, float size, Task* parent) {
    if (angles == nullptr || position == nullptr) return nullptr;
    Task* task = parent != nullptr ? CreateChildTask(kTaskWorkObject, &HatchAirExec, parent)
                                   : CreateTaskWithWorks(kTaskWorkObject, 3, &HatchAirExec, "HatchAirExec");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->objectWork->pos = *position;
    task->objectWork->ang = *angles;
    if (parent == nullptr && CheckRangeOutDefault(task) != 0) return nullptr;
    auto* w = static_cast<HatchAirWork*>(CallocTagged(1, sizeof(HatchAirWork), kHatchSource, __LINE__));
    if (w != nullptr) {
        w->points = static_cast<VxVector*>(CallocTagged(kHatchAirPoints, sizeof(VxVector), kHatchSource, __LINE__));
        w->lives = static_cast<uint16_t*>(CallocTagged(kHatchAirPoints, sizeof(uint16_t), kHatchSource, __LINE__));
    }
    if (w == nullptr || w->points == nullptr || w->lives == nullptr) {
        FreeAirParts(w);
        FreeTask(task);
        return nullptr;
    }
    w->count = kHatchAirPoints;
    FreeTaskVelocityWork(task);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    // The length and the size in the spare words: the kernel frees the work
    // slots, so they hold no plain values.
    task->spare[0] = WordOfFloat(length);
    task->spare[1] = WordOfFloat(size);
    task->display = &HatchAirDisplay;
    task->destructor = &HatchAirDestroy;
    for (uint32_t i = 0; i < w->count; ++i) SpawnHatchAirParticle(&w->points[i], &w->lives[i], length, 2);
    return task;
}

void HatchAirExec(Task* task) {
    HatchAirWork* w = HatchAirWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    if (task->objectWork->character > kHatchAirUnseenFrames) return;
    VxMatrix m;
    HatchAirStepMatrix(&m);
    const float length = HatchAirLength(task);
    const uint32_t n = w->count <= uint32_t(kHatchAirPoints) ? w->count : uint32_t(kHatchAirPoints);
    for (uint32_t i = 0; i < n; ++i) {
        vxMatrixTransform(&m, &w->points[i], &w->points[i], 1);
        if (w->lives[i] == 0) SpawnHatchAirParticle(&w->points[i], &w->lives[i], length, 0);
        else w->lives[i] = uint16_t(w->lives[i] - 1);
    }
}

void HatchAirDisplay(Task* task) {
    HatchAirWork* w = HatchAirWorkOf(task);
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || o == nullptr) return;
    if (IsViewDepthInRange(&o->pos, kHatchAirNear, kHatchAirFar) == 0) {
        if (o->character < 0xFF) o->character = uint8_t(o->character + 1);
        return;
    }
    o->character = 0;
    const uint8_t fog = vxFogSettings.enable;
    vxFogSettings.enable = 0;
    if (!vxFogSettings.lock) vxApplyFog();
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
        if (o->ang.y != 0) vxRotateY(m, o->ang.y);
        if (o->ang.x != 0) vxRotateX(m, o->ang.x);
        VxTexlist* list = HatchTexlist(Stg24HatchData::HatchAirTexlist);
        if (list != nullptr) {
            vxSetTexlist(list);
            vxSetTextureNum(0);
        }
        if (list != nullptr && vxRenderState != nullptr && vxRenderState->texture != nullptr) {
            const uint32_t n = w->count <= uint32_t(kHatchAirPoints) ? w->count : uint32_t(kHatchAirPoints);
            vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | kHatchAirAdditive;
            BeginBillboardDraw(1);
            const float size = HatchAirSize(task);
            // First the points one step ahead, smaller and greyer, then the
            // points themselves at full size in white: one batch a pass.
            VxMatrix step;
            HatchAirStepMatrix(&step);
            VxVector ahead[kHatchAirPoints];
            for (uint32_t i = 0; i < n; ++i) vxMatrixTransform(&step, &ahead[i], &w->points[i], 1);
            DrawBillboardArray(ahead, int32_t(n), 0.0f, 0.75f * size, 0.75f * size, kHatchAirInnerColour);
            DrawBillboardArray(w->points, int32_t(n), 0.0f, size, size, kHatchAirOuterColour);
            vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | kHatchAirNormal;
        }
        vxPopMatrix();
    }
    vxFogSettings.enable = fog;
    if (!vxFogSettings.lock) vxApplyFog();
}

void HatchAirDestroy(Task* task) {
    HatchAirWork* w = HatchAirWorkOf(task);
    if (w == nullptr) return;
    FreeAirParts(w);
    task->velocityWork = nullptr;
}

}  // namespace stg24
