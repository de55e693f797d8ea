// Stage 8's security laser: see security_laser.h.
#include "src/stg08/security_laser.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_immediate.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/comobj.h"
#include "src/object/ef_flash.h"
#include "src/object/ef_particles.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stg08/stg08_data.h"

uint32_t LazerCount = 0;
const void* LazerDataOverride[kLazerItemCount] = {};

namespace {

constexpr const char* kItemNames[kLazerItemCount] = {"korvaleStg08LaserEmitterA", "korvaleStg08LaserEmitterB",
                                                     "korvaleStg08LaserBeam", "korvaleStg08LaserTexlist"};
constexpr uint32_t kLazerTextures = 4;
// The stand-ins' half size and colour.
constexpr float kPlainEmitterHalf = 3.0f;
constexpr uint32_t kPlainBeamColour = 0xFFFF2020u;

// The beam child's shapes; the emitter spheres' centres and the beam's half
// length are set each frame.
const CollisionShape kBeamShapes[3] = {
    {0, kShapeSphere, 0x77, 0, 0x800200, {0.0f, 0.0f, 0.0f}, kLazerEmitterRadius, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0, 0x800200, {0.0f, 0.0f, 0.0f}, kLazerEmitterRadius, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeCapsule, 0x77, 0xE6, 0x800600, {0.0f, 0.0f, 0.0f}, kLazerBeamRadius, 0.0f, 0.0f, 0, 0, 0x4000},
};

// Each look-up is made once for each data module loaded: the displays ask for
// their models every frame.
struct LazerCached {
    uint32_t generation;  // DataModuleGeneration() + 1 when looked up; 0 never
    void* record;
};
LazerCached lazerCache[kLazerItemCount] = {};

void* CachedLookup(LazerItem item) {
    LazerCached& c = lazerCache[int(item)];
    const uint32_t generation = DataModuleGeneration() + 1;
    if (c.generation != generation) {
        c.record = item == LazerItem::Texlist
                       ? static_cast<void*>(Stg08TexlistNamed(LazerDataName(item), kLazerTextures))
                       : static_cast<void*>(Stg08MeshNodeNamed(LazerDataName(item)));
        c.generation = generation;
    }
    return c.record;
}

float Rand() { return float(crt::rand()) / 32768.0f; }

void SetSweep(Task* task, float s) {
    uint32_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    task->spare[0] = bits;
}

// Translated to the laser and turned about y, z and x (zero angles skipped).
void PlaceMatrix(const ObjectWork* o, VxMatrix* m) {
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    if (o->ang.x != 0) vxRotateX(m, o->ang.x);
}

// The point of the segment a-b nearest to p, and its distance.
float NearestOnSegment(const VxVector& a, const VxVector& b, const VxVector& p, VxVector* nearest) {
    const VxVector ab = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float length2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
    float t = 0.0f;
    if (length2 > 0.0f) {
        t = ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y + (p.z - a.z) * ab.z) / length2;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    *nearest = {a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t};
    const float dx = p.x - nearest->x, dy = p.y - nearest->y, dz = p.z - nearest->z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void Touch(Task* task, LazerWork* w) {
    ObjectWork* o = task->objectWork;
    Task* beam = w->beam;
    const bool touched = beam != nullptr && CollisionNextPlayerHitOnShape(beam, kLazerBeamShape) != nullptr;
    if (touched && o->character == 0) {
        w->touch = beam->objectWork->pos;
        CreateFlashKindEx(w->touch.x, w->touch.y, w->touch.z, kLazerFlashSize, kLazerFlashSparks, 0.0f);
        PlaySoundEffect(kLazerTouchEffect, 0, 0, 0);
        o->character = kLazerCooldown;
        return;
    }
    if (o->character > kLazerSparkCooldown) {
        const float r1 = Rand(), r2 = Rand(), r3 = Rand();
        const VxVector velocity = {(r1 - 0.5f) * 0.1f, (r2 - 0.5f) * 0.1f + 0.3f, (r3 - 0.5f) * 0.1f};
        SpawnSmokePuffOffset(&w->touch, &velocity, 1.2f + 0.5f * Rand(), kLazerSparkDepthOffset);
    }
    if (o->character > 0) --o->character;
}

// The beam child follows the beam: at its centre, turned as the laser, its
// spheres on the emitters and the beam as long as they are apart.
void FollowBeam(Task* task, LazerWork* w) {
    Task* beam = w->beam;
    if (beam == nullptr || beam->objectWork == nullptr) return;
    beam->objectWork->pos = w->centre;
    beam->objectWork->ang = task->objectWork->ang;
    CollisionSetShapeCenter(beam, 0, &w->localEnd[0]);
    CollisionSetShapeCenter(beam, 1, &w->localEnd[1]);
    CollisionRecord* c = beam->objectWork->collision;
    if (c != nullptr && c->shapes != nullptr && c->shapeCount > kLazerBeamShape) {
        const float dx = w->worldEnd[1].x - w->worldEnd[0].x, dy = w->worldEnd[1].y - w->worldEnd[0].y,
                    dz = w->worldEnd[1].z - w->worldEnd[0].z;
        c->shapes[kLazerBeamShape].b = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    CollisionCalcRadius(beam);
}

void DrawEmitter(LazerItem item, const VxVector& at, uint16_t counter) {
    VxObject* node = LazerModelNode(item);
    const float radius = node != nullptr && node->meshModel() != nullptr ? node->meshModel()->r : kPlainEmitterHalf;
    float z = 0.0f;
    if (SphereOutsideView(&at, &z, radius) != 0) return;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, at.x, at.y, at.z);
    const int32_t spin = int32_t(uint16_t(0u - uint32_t(counter) * uint32_t(kLazerEmitterSpin)));
    if (spin != 0) vxRotateX(m, spin);
    if (node != nullptr) epDrawModel(node->meshModel());
    else vxDrawPlainBox3D(kPlainEmitterHalf, kPlainEmitterHalf, kPlainEmitterHalf, kSceneryPlainColour);
    vxPopMatrix();
}

// Pushes the laser's drawing matrix: placed and moved along its z by the
// sweep. False with the stack full (nothing pushed).
bool PushSweptPlace(const Task* task) {
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    PlaceMatrix(task->objectWork, m);
    vxTranslate(m, 0.0f, 0.0f, LazerSweep(task));
    return true;
}

}  // namespace

int32_t LazerSweepAngle(float scaleZ, uint32_t frame) {
    // Reduced before it is truncated: exact for any frame, never out of range.
    const double turn = std::fmod(double(scaleZ) * kLazerDegreeUnits * double(frame), 65536.0);
    if (!std::isfinite(turn)) return 0;
    return int32_t(uint16_t(int32_t(turn)));
}

float LazerSweep(const Task* task) {
    if (task == nullptr) return 0.0f;
    const uint32_t bits = uint32_t(task->spare[0]);
    float s;
    std::memcpy(&s, &bits, sizeof s);
    return s;
}

bool LazerBeamShown(uint8_t phase, uint32_t frame) { return ((uint32_t(phase) + frame) & 1u) != 0; }

LazerWork* LazerWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<LazerWork*>(task->velocityWork) : nullptr;
}

void LazerPlace(Task* task, VxMatrix* out) {
    LazerWork* w = LazerWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const float s = vxSin(LazerSweepAngle(o->scale.z, StageFrameCounter)) * o->scale.y;
    SetSweep(task, s);
    const float half = kLazerEndTemplate * (o->scale.x + 1.0f);
    w->localEnd[0] = {half, 0.0f, 0.0f};
    w->localEnd[1] = {-half, 0.0f, 0.0f};
    VxMatrix m;
    vxIdentityMatrix(&m);
    PlaceMatrix(o, &m);
    for (int i = 0; i < 2; ++i) {
        const VxVector swept = {w->localEnd[i].x, w->localEnd[i].y, w->localEnd[i].z + s};
        vxTransformPoint(&m, &w->worldEnd[i], &swept);
    }
    const VxVector middle = {0.0f, 0.0f, s};
    vxTransformPoint(&m, &w->centre, &middle);
    if (out != nullptr) *out = m;
}

void LazerLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* w = static_cast<LazerWork*>(SceneryAttachWork(task, sizeof(LazerWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    task->display = &LazerDisplay;
    task->sortedDisplay = &LazerBeamDisplay;
    task->exec = &LazerExec;
    task->destructor = &LazerDestructor;
    ObjectWork* o = task->objectWork;
    o->action = uint8_t(~LazerCount & 1u);
    ++LazerCount;
    o->character = 0;
    o->spare = 0;
    LazerPlace(task, nullptr);
}

void LazerExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    LazerWork* w = LazerWorkOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    ++o->spare;
    LazerPlace(task, nullptr);
    Touch(task, w);
    // The nearer player's distance from the beam.
    float d = 0.0f;
    VxVector at{};
    bool any = false;
    for (int p = 0; p < 2; ++p) {
        const ObjectWork* player = PlayerObjectWorks[p];
        if (player == nullptr) continue;
        VxVector nearest;
        const float dp = NearestOnSegment(w->worldEnd[0], w->worldEnd[1], player->pos, &nearest);
        if (!any || dp < d) {
            d = dp;
            at = nearest;
            any = true;
        }
    }
    if (any && d < kLazerHumDistance)
        PlaySoundEffectTimedAt(uint32_t(reinterpret_cast<uintptr_t>(task)), &at, kLazerHumEffect, kLazerHumPriority, 0,
                               kLazerHumFrames);
    if (any && d < kLazerCollisionDistance) {
        if (w->beam == nullptr) w->beam = CreateChildCollisionObject(task, kBeamShapes, 3, 0);
        FollowBeam(task, w);
    } else if (w->beam != nullptr) {
        FreeTask(w->beam);
        w->beam = nullptr;
    }
}

void LazerDisplay(Task* task) {
    const LazerWork* w = LazerWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    if (VxTexlist* list = LazerTexlist()) vxSetTexlist(list);
    if (!PushSweptPlace(task)) return;
    DrawEmitter(LazerItem::EmitterA, w->localEnd[0], task->objectWork->spare);
    DrawEmitter(LazerItem::EmitterB, w->localEnd[1], task->objectWork->spare);
    vxPopMatrix();
}

void LazerBeamDisplay(Task* task) {
    const LazerWork* w = LazerWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (!LazerBeamShown(o->action, StageFrameCounter)) return;
    if (VxTexlist* list = LazerTexlist()) vxSetTexlist(list);
    if (!PushSweptPlace(task)) return;
    VxMatrix* m = vxCurrentMatrix();
    vxScale(m, o->scale.x + 1.0f, 1.0f, 1.0f);
    const int32_t spin = int32_t(uint16_t(uint32_t(o->spare) * uint32_t(kLazerBeamSpin)));
    if (spin != 0) vxRotateX(m, spin);
    {
        const VxFogOffScope fogOff;
        if (VxObject* beam = LazerModelNode(LazerItem::Beam)) vxDrawMeshModel(beam->meshModel());
        else vxDrawPlainBox3D(kLazerEndTemplate, kLazerBeamRadius, kLazerBeamRadius, kPlainBeamColour);
    }
    vxPopMatrix();
}

void LazerDestructor(Task* task) {
    if (task == nullptr) return;
    // The child goes with the task; the record's link to it goes with the record.
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    task->spare[0] = 0;
}

// ---- Stage data ----

const char* LazerDataName(LazerItem item) { return int(item) < kLazerItemCount ? kItemNames[int(item)] : nullptr; }

VxObject* LazerModelNode(LazerItem item) {
    if (item == LazerItem::Texlist || int(item) >= kLazerItemCount) return nullptr;
    if (const void* o = LazerDataOverride[int(item)]) return static_cast<VxObject*>(const_cast<void*>(o));
    return static_cast<VxObject*>(CachedLookup(item));
}

VxTexlist* LazerTexlist() {
    if (const void* o = LazerDataOverride[int(LazerItem::Texlist)])
        return static_cast<VxTexlist*>(const_cast<void*>(o));
    return static_cast<VxTexlist*>(CachedLookup(LazerItem::Texlist));
}
