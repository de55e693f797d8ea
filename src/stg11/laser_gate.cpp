// Stage 58's laser gate: see laser_gate.h.
#include "src/stg11/laser_gate.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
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
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stg11/stg11_data.h"

uint32_t LaserGateCount = 0;

namespace {

// The collision child's work flags.
constexpr uint32_t kLaserChildFlags = 1;
// The child's shapes; the post spheres' centres and the beam's half length
// are set each frame.
const CollisionShape kLaserChildShapes[3] = {
    {0, kShapeSphere, 0x77, 0, 0x00800200, {0.0f, 0.0f, 0.0f}, kLaserPostRadius, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0, 0x00800200, {0.0f, 0.0f, 0.0f}, kLaserPostRadius, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeCapsule, 0x77, 0xE6, 0x00800600, {0.0f, 0.0f, 0.0f}, kLaserBeamRadius, 0.0f, 0.0f, 0, 0, 0x4000},
};
// The stand-ins for missing models: half size and colour.
constexpr float kLaserPlainPostHalf = 3.0f;
constexpr uint32_t kLaserPlainBeamColour = 0xFFFF2020u;

void SetLaserSway(Task* task, float s) {
    uint32_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    task->spare[1] = bits;
}

// The offset of a post: its node's position, or +-10 along x without it.
VxVector LaserPostNodeOffset(int post) {
    const Stg11Data item = post == 0 ? Stg11Data::LaserPostA : Stg11Data::LaserPostB;
    if (const VxObject* node = Stg11Finds().MeshNode(item)) return {node->pos[0], node->pos[1], node->pos[2]};
    return {post == 0 ? kLaserPostOffset : -kLaserPostOffset, 0.0f, 0.0f};
}

// The partner of the child's last hit on the beam, or null.
Task* LaserBeamToucher(Task* child) {
    const CollisionRecord* c =
        child != nullptr && child->objectWork != nullptr ? child->objectWork->collision : nullptr;
    if (c == nullptr || (c->flags & kCollisionTouched) == 0 || c->lastOwnShape != kLaserBeamShapeIndex) return nullptr;
    Task* partner = nullptr;
    for (const CollisionHit& hit : c->hits)
        if (hit.partnerShape != 0xFF && hit.ownShape == kLaserBeamShapeIndex) partner = hit.partner;
    return partner;
}

// The child follows the beam: at its centre, turned as the gate about Y and
// Z, its spheres on the posts and the beam as long as they are apart.
void LaserChildFollow(Task* task, const LaserWork* w) {
    Task* child = task->child;
    if (child == nullptr || child->objectWork == nullptr) return;
    child->objectWork->pos = w->beamCentre;
    child->objectWork->ang = {0, task->objectWork->ang.y, task->objectWork->ang.z};
    CollisionSetShapeCenter(child, 0, &w->postLocal[0]);
    CollisionSetShapeCenter(child, 1, &w->postLocal[1]);
    CollisionRecord* c = child->objectWork->collision;
    if (c != nullptr && c->shapes != nullptr && c->shapeCount > kLaserBeamShapeIndex) {
        const float dx = w->postWorld[1].x - w->postWorld[0].x, dy = w->postWorld[1].y - w->postWorld[0].y,
                    dz = w->postWorld[1].z - w->postWorld[0].z;
        c->shapes[kLaserBeamShapeIndex].b = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    CollisionCalcRadius(child);
}

// Pushes the gate's drawing matrix: translated, turned about Y, Z and X and
// moved along its z by the sway. False with the stack full (nothing pushed).
bool PushLaserSwayed(const Task* task) {
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    const ObjectWork* o = task->objectWork;
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    if (o->ang.x != 0) vxRotateX(m, o->ang.x);
    vxTranslate(m, 0.0f, 0.0f, LaserSwayOffset(task));
    return true;
}

void DrawLaserPost(int post, const LaserWork* w, uint16_t spin) {
    if (IsNearCamera(&w->postWorld[post], kLaserPostNearSquared) == 0) return;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, w->postLocal[post].x, w->postLocal[post].y, w->postLocal[post].z);
    const int32_t turn = int32_t(uint16_t(0u - uint32_t(spin) * uint32_t(kLaserPostSpin)));
    if (turn != 0) vxRotateX(m, turn);
    const VxObject* node = Stg11Finds().MeshNode(post == 0 ? Stg11Data::LaserPostA : Stg11Data::LaserPostB);
    if (node != nullptr) epDrawModel(node->meshModel());
    else vxDrawPlainBox3D(kLaserPlainPostHalf, kLaserPlainPostHalf, kLaserPlainPostHalf, kSceneryPlainColour);
    vxPopMatrix();
}

}  // namespace

int32_t LaserSwayAngle(float scaleZ, uint32_t frame) {
    const uint32_t step = uint32_t(crt::FloatToInt(scaleZ * kDegreesToAngle3PlacesF));
    return int32_t((frame * step) & 0xFFFFu);
}

float LaserSwayOffset(const Task* task) {
    if (task == nullptr) return 0.0f;
    const uint32_t bits = uint32_t(task->spare[1]);
    float s;
    std::memcpy(&s, &bits, sizeof s);
    return s;
}

bool LaserBeamLit(uint8_t phase, uint32_t frame) { return ((uint32_t(phase) + frame) & 1u) != 0; }

LaserWork* LaserWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<LaserWork*>(task->velocityWork) : nullptr;
}

void LaserGeometry(Task* task) {
    LaserWork* w = LaserWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const float sway = vxSin(LaserSwayAngle(o->scale.z, StageFrameCounter)) * o->scale.y;
    SetLaserSway(task, sway);
    for (int i = 0; i < 2; ++i) {
        w->postLocal[i] = LaserPostNodeOffset(i);
        w->postLocal[i].x *= o->scale.x + 1.0f;
    }
    VxMatrix& m = w->gate;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(&m, o->ang.y);
    if (o->ang.z != 0) vxRotateZ(&m, o->ang.z);
    for (int i = 0; i < 2; ++i) vxTransformPoint(&m, &w->postWorld[i], &w->postLocal[i]);
    if (o->ang.x != 0) vxRotateX(&m, o->ang.x);
    const VxVector middle = {0.0f, 0.0f, sway};
    vxTransformPoint(&m, &w->beamCentre, &middle);
}

void ObjectLazer58(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* w = static_cast<LaserWork*>(SceneryAttachWork(task, sizeof(LaserWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    o->action = uint8_t((LaserGateCount + 1u) & 1u);
    ++LaserGateCount;
    o->character = 0;
    o->spare = 0;
    task->exec = &LaserGateExec;
    task->display = &LaserGateDisplay;
    task->display3 = &LaserGateBeamDisplay;
    task->destructor = &LaserGateDestructor;
    LaserGeometry(task);
}

void LaserGateExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    LaserWork* w = LaserWorkOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    ++o->spare;
    LaserGeometry(task);
    Task* toucher = LaserBeamToucher(task->child);
    if (toucher != nullptr) {
        if (o->character == 0 && toucher->objectWork != nullptr) {
            w->touch = toucher->objectWork->pos;
            CreateFlashKindEx(w->touch.x, w->touch.y, w->touch.z, kLaserFlashSize, kLaserFlashKind, kLaserFlashDepth);
        }
        o->character = kLaserCooldown;
    } else if (o->character > kLaserSmokeAbove) {
        const float rx = crt::Rand01(), ry = crt::Rand01(), rz = crt::Rand01();
        const VxVector velocity = {(rx - 0.5f) * 0.1f, 0.3f + (ry - 0.5f) * 0.1f, (rz - 0.5f) * 0.1f};
        SpawnSmokePuffOffset(&w->touch, &velocity, 1.2f + crt::Rand01() * 0.5f, kLaserSmokeDepth);
    }
    if (o->character > 0) --o->character;
    if (task->child == nullptr) CreateChildCollisionObject(task, kLaserChildShapes, 3, kLaserChildFlags);
    LaserChildFollow(task, w);
}

void LaserGateDisplay(Task* task) {
    const LaserWork* w = LaserWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    if (VxTexlist* list = Stg11Finds().Texlist(Stg11Data::LaserTexlist)) vxSetTexlist(list);
    if (!PushLaserSwayed(task)) return;
    DrawLaserPost(0, w, task->objectWork->spare);
    DrawLaserPost(1, w, task->objectWork->spare);
    vxPopMatrix();
}

void LaserGateBeamDisplay(Task* task) {
    const LaserWork* w = LaserWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (!LaserBeamLit(o->action, StageFrameCounter)) return;
    if (VxTexlist* list = Stg11Finds().Texlist(Stg11Data::LaserTexlist)) vxSetTexlist(list);
    if (!PushLaserSwayed(task)) return;
    VxMatrix* m = vxCurrentMatrix();
    vxScale(m, o->scale.x + 1.0f, 1.0f, 1.0f);
    const int32_t turn = int32_t(uint16_t(uint32_t(o->spare) * uint32_t(kLaserBeamSpin)));
    if (turn != 0) vxRotateX(m, turn);
    {
        // The beam glows through the fog.
        const VxFogOffScope fogOff;
        if (VxMeshModel* beam = Stg11Finds().Mesh(Stg11Data::LaserBeam)) vxDrawMeshModel(beam);
        else vxDrawPlainBox3D(kLaserPostOffset, kLaserBeamRadius, kLaserBeamRadius, kLaserPlainBeamColour);
    }
    vxPopMatrix();
}

void LaserGateDestructor(Task* task) {
    if (task == nullptr) return;
    // The child goes with the task.
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    task->spare[1] = 0;
}
