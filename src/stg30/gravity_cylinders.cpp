// FCG_CYL0, FCG_CYL1, FCG_CYL_PARTS and FCG_CYL_SPARK: see gravity_cylinders.h.
#include "src/stg30/gravity_cylinders.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/object/set.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chunk_first_texture.h"
#include "src/stagecommon/gravity_cylinder.h"
#include "src/stagecommon/last_kit.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg30/space_data.h"

namespace stg40 {

namespace {

constexpr uint32_t kCylinderWorkFlags = kTaskWorkObject;
constexpr int32_t kCylinderClass = 4;
constexpr uint8_t kCylinderVolumeKind = 17;
constexpr uint32_t kCylinderDrawBits = 0x2400;
constexpr float kCylinderBodyRise = 73.0f;
constexpr float kCylinderPushShare = 0.1f;
constexpr float kCylinderTurnShare = 0.1f;
// The hum's owner: one key for every cylinder's first volume.
constexpr uint32_t kCylinderHumOwner = 0x4743594Cu;
// The plain shapes that stand in for missing models.
constexpr uint32_t kCylinderPlainColour = 0xFF8090A0u;
constexpr uint32_t kSparkPlainColour = 0xFFE0E040u;

CollisionShape VolumeShape(float a, float b) {
    return {kCylinderVolumeKind, kShapeTiltedCylinder, 0x77, 0xE0, 0x302200u, {0.0f, 0.0f, 0.0f}, a, b, 0.0f, 0, 0, 0};
}
const CollisionShape kCylinderPartsShape = {0,    kShapeCapsule, 0x77, 0, 0, {36.0f, 0.0f, 0.0f},
                                            8.0f, 23.0f,         0.0f, 0, 0, 0};
const CollisionShape kSparkSphere = {0,     kShapeSphere, 0x70, 0xE2, 0x400u, {0.0f, 0.0f, 0.0f},
                                     12.0f, 0.0f,         0.0f, 0,    0,      0};
constexpr VxVector kSparkChildPoints[kSparkPoints] = {
    {-38.7f, 0.0f, -37.9f}, {-48.3f, 0.0f, -24.2f}, {-28.3f, 0.0f, -24.0f}, {10.5f, 0.0f, -53.6f},
    {-13.8f, 0.0f, -34.5f}, {-8.5f, 0.0f, -53.4f},  {-54.2f, 0.0f, -6.7f},  {4.4f, 0.0f, -37.1f},
    {-24.2f, 0.0f, -48.6f}, {-36.7f, 0.0f, -7.3f},
};

struct SparkArc {
    VxVector at;
    int32_t turnY;
    SpaceData model, texlist;
};
constexpr SparkArc kSparkArcs[3] = {
    {{-1.25f, 0.0f, -58.25f}, 0, SpaceData::SparkArc1, SpaceData::SparkArc1Texlist},
    {{-34.2384f, 0.0f, -47.1252f}, 6553, SpaceData::SparkArc2, SpaceData::SparkArc2Texlist},
    {{-54.9353f, 0.0f, -19.4268f}, 13107, SpaceData::SparkArc3, SpaceData::SparkArc3Texlist},
};

// The models of one cylinder design.
struct CylinderDesign {
    SpaceData body, ring, rotor, texlist;
    int32_t firstRingTexture;
};
constexpr CylinderDesign kCylinderDesigns[2] = {
    {SpaceData::CylinderBody0, SpaceData::CylinderRing0, SpaceData::CylinderRotor0, SpaceData::CylinderTexlist0,
     kCylinderRingFirstTexture0},
    {SpaceData::CylinderBody1, SpaceData::CylinderRing1, SpaceData::CylinderRotor1, SpaceData::CylinderTexlist1,
     kCylinderRingFirstTexture1},
};
// The ring runs through eight textures from the first: a list of at least 16.
constexpr uint32_t kCylinderTexlistLeast = 16;

int32_t CylinderRangeOut(Task* task) { return CheckRangeOutDefault(task); }

VxChunkModel* CylinderChunk(SpaceData item) {
    VxObject* node = Stg40Finds().ChunkNode(item);
    return node != nullptr ? node->chunkModel() : nullptr;
}

VxMeshModel* CylinderMesh(SpaceData item) {
    VxObject* node = Stg40Finds().MeshNode(item);
    return node != nullptr ? node->meshModel() : nullptr;
}

void CylinderUseTexlist(SpaceData item, uint32_t least = 0) {
    if (VxTexlist* list = Stg40Finds().Texlist(item, least)) vxSetTexlist(list);
}

// The body's land template, its node checked (null: the body is not solid).
const LandTemplate* CylinderBodyTemplate() {
    StageItemFinds<SpaceData>& finds = Stg40Finds();
    if (const void* own = finds.Overridden(SpaceData::CylinderBodyLand)) return static_cast<const LandTemplate*>(own);
    const auto* templ =
        static_cast<const LandTemplate*>(finds.Record(SpaceData::CylinderBodyLand, sizeof(LandTemplate)));
    if (templ == nullptr) return nullptr;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (LandCheckNodeTree(&templ->object, base, size, true) == 0) {
        finds.SayMissing(SpaceData::CylinderBodyLand, " is not a sound land node: the cylinder's body is not solid\n");
        return nullptr;
    }
    return templ;
}

// The placement's theta: the signed low 16 bits of angle x.
int32_t CylinderTheta(int32_t angleX) { return int32_t(int16_t(uint16_t(uint32_t(angleX) & 0xFFFFu))); }
int32_t LowByteCleared(int32_t angle) { return int32_t(uint32_t(angle) & ~0xFFu); }

// translate(position) . rotate Y(ay) . rotate Z(az).
VxMatrix CylinderFrame(const VxVector& at, int32_t ay, int32_t az) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, at.x, at.y, at.z);
    vxRotateY(&m, ay);
    vxRotateZ(&m, az);
    return m;
}

// Makes the cylinder's volumes: player 0's a child of the cylinder, player
// 1's (when that player exists) a child of player 0's. False when a
// creation failed.
bool CreateCylinderVolumes(Task* cylinder, bool copyWholeWork) {
    const ObjectWork* c = cylinder->objectWork;
    Task* first = CreateChildTask(kCylinderWorkFlags, &LoadCylinderVolume, cylinder);
    if (first == nullptr || first->objectWork == nullptr) return false;
    ObjectWork* v = first->objectWork;
    v->pos = c->pos;
    v->scale = c->scale;
    v->ang = c->ang;
    v->scale.x = kCylinderBodyRadius;
    v->scale.y = kCylinderHalfHeight;
    v->action = 0;
    if (PlayerObjectWorks[1] == nullptr) return true;
    Task* second = CreateChildTask(kCylinderWorkFlags, &LoadCylinderVolume, first);
    if (second == nullptr || second->objectWork == nullptr) return false;
    ObjectWork* w = second->objectWork;
    if (copyWholeWork) {
        *w = *v;
        w->collision = nullptr;
    } else {
        w->pos = v->pos;
        w->scale = v->scale;
        w->ang = v->ang;
    }
    w->action = 1;
    return true;
}

// The cylinder's draw up to its body: push, place, turn the body by
// theta / 10 a frame, draw it. False when nothing was pushed.
bool DrawCylinderBody(const Task* task, const CylinderDesign& design) {
    const ObjectWork* o = task->objectWork;
    const int32_t s = int32_t(int16_t(crt::FloatToInt(kCylinderTurnShare * float(CylinderTheta(o->ang.x)))));
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    const int32_t ay = LowByteCleared(o->ang.y);
    if (ay != 0) vxRotateY(m, ay);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    const int32_t spin = -int32_t(StageFrameCounter * uint32_t(s));
    if (spin != 0) vxRotateY(m, spin);
    CylinderUseTexlist(design.texlist, kCylinderTexlistLeast);
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kCylinderDrawBits;
    if (VxChunkModel* body = CylinderChunk(design.body)) vxDrawChunkModel(body);
    else vxDrawPlainBox3D(kCylinderBodyRadius, kCylinderHalfHeight, kCylinderBodyRadius, kCylinderPlainColour);
    VxDrawFlags = saved;
    return true;
}

void CylinderDisplay(Task* task, const CylinderDesign& design) {
    if (task == nullptr || task->objectWork == nullptr) return;
    DisplayPassCode = 1;
    if (DrawCylinderBody(task, design)) {
        if (VxChunkModel* ring = CylinderChunk(design.ring)) {
            SetChunkFirstTexture(ring, uint32_t(CylinderRingTexture(design.firstRingTexture, StageFrameCounter)));
            vxDrawChunkModel(ring);
        }
        const int32_t rotor = int32_t(uint32_t(kCylinderRotorStep) * StageFrameCounter);
        if (rotor != 0) vxRotateY(vxCurrentMatrix(), rotor);
        if (VxChunkModel* model = CylinderChunk(design.rotor)) vxDrawChunkModel(model);
        vxPopMatrix();
    }
    DisplayPassCode = 3;
}

void CylinderSortedDisplay(Task* task, const CylinderDesign& design) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (DrawCylinderBody(task, design)) vxPopMatrix();
}

// Player i's collision centre: the centre of shape 0 of its collision, or
// false when the player has none.
bool PlayerCollisionCentre(int32_t player, VxVector* out) {
    const ObjectWork* p = PlayerObjectWorks[player];
    if (p == nullptr || p->collision == nullptr || p->collision->shapeCount == 0 || p->collision->shapes == nullptr)
        return false;
    CollisionShapeCenter(p, &p->collision->shapes[0], out);
    return true;
}

// The turn of matrix m applied to a direction.
VxVector Turned(VxMatrix* m, const VxVector& d) {
    VxVector out;
    vxMatrixTransform(m, &out, &d, 1);
    return out;
}

// Rotate Z, X, Y by the angles, each skipped when 0.
void TurnZXY(VxMatrix* m, const VxAngle3& a) {
    if (a.z != 0) vxRotateZ(m, a.z);
    if (a.x != 0) vxRotateX(m, a.x);
    if (a.y != 0) vxRotateY(m, a.y);
}

void DrawSparkStrip(SpaceData model, SpaceData texlist) {
    VxMeshModel* mesh = CylinderMesh(model);
    if (mesh == nullptr) return;
    CylinderUseTexlist(texlist);
    epDrawModelUVOffset(mesh, int16_t((32u * StageFrameCounter) % 512u), 0);
}

}  // namespace

int32_t CylinderRingTexture(int32_t first, uint32_t frame) { return first + int32_t((frame / 2u) % 8u); }

// ---- FCG_CYL0 and FCG_CYL1 ----

void LoadGravityCylinder0(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CylinderRangeOut(task) != 0) return;
    // Tried again on a later frame while the cylinder has no volumes.
    if (task->child == nullptr) CreateCylinderVolumes(task, false);
    task->exec = &LoadGravityCylinder0;
    task->display = &GravityCylinder0Display;
    task->sortedDisplay = &GravityCylinder0SortedDisplay;
}

void LoadGravityCylinder1(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CylinderRangeOut(task) != 0) return;
    CreateCylinderVolumes(task, true);
    ObjectWork* o = task->objectWork;
    VxMatrix m = CylinderFrame(o->pos, LowByteCleared(o->ang.y), o->ang.z);
    VxAngle3 angles = {0, 0, 0};
    MatrixToAnglesZXY(&m, &angles.x, &angles.y, &angles.z);
    const VxVector rise = {0.0f, kCylinderBodyRise, 0.0f};
    VxVector at;
    vxMatrixTransform(&m, &at, &rise, 0);
    CreateCylinderLandChild(&at, &angles, task, CylinderBodyTemplate());
    task->display = &GravityCylinder1Display;
    task->sortedDisplay = &GravityCylinder1SortedDisplay;
    task->exec = &RangeCheckAndCollide;
}

void GravityCylinder0Display(Task* task) { CylinderDisplay(task, kCylinderDesigns[0]); }
void GravityCylinder0SortedDisplay(Task* task) { CylinderSortedDisplay(task, kCylinderDesigns[0]); }
void GravityCylinder1Display(Task* task) { CylinderDisplay(task, kCylinderDesigns[1]); }
void GravityCylinder1SortedDisplay(Task* task) { CylinderSortedDisplay(task, kCylinderDesigns[1]); }

// ---- The gravity volumes ----

void LoadCylinderVolume(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    StartPlayerGCylManager(o->action, &ResetPlayerGravity);
    o->nextAction = uint8_t(uint32_t(o->ang.y) & 0xFFu);
    o->spare = uint16_t(uint32_t(o->ang.x) & 0xFFFFu);
    o->ang.x = 0;
    o->ang.y = LowByteCleared(o->ang.y);
    o->ang.z = LowByteCleared(o->ang.z);
    if (task->child == nullptr) {
        const CollisionShape shape = VolumeShape(o->scale.x, o->scale.y);
        CollisionInit(task, &shape, 1, kCylinderClass);
        CollisionCalcRadius(task);
    }
    task->exec = &CylinderVolumeExec;
    task->display = &EmptyFunction;
    task->destructor = &EmptyFunction;
}

void CylinderVolumeExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    const int32_t i = o->action;
    if (i < 0 || i >= kGCylPlayers) return;
    const float a = o->scale.x, b = o->scale.y, c = o->scale.z;
    int32_t n = o->character;
    const int32_t priority = o->nextAction;
    VxMatrix m = CylinderFrame(o->pos, o->ang.y, o->ang.z);
    VxMatrix inverse;
    vxInvertMatrixTo(&m, &inverse);
    VxVector centre;
    const bool present = PlayerCollisionCentre(i, &centre);
    VxVector p = {0.0f, 0.0f, 0.0f};
    if (present) vxMatrixTransform(&inverse, &p, &centre, 0);
    const VxVector q = {0.0f, std::fmin(std::fmax(p.y, -b), b), 0.0f};
    const float r = std::sqrt(p.x * p.x + p.z * p.z);
    const bool onWall = present && std::fabs(a) - kCylinderWallInset < r && r < std::fabs(c);
    // Stage 40 compares the winner's low byte: a frame without claims (256)
    // reads as priority 0.
    const bool current = (GCylPreviousWinner(i) & 0xFF) == priority;
    const bool inside =
        present && (std::fabs(p.y) <= std::fabs(b) || (n > 0 && 0.0f < p.y && p.y <= std::fabs(b) + kCylinderTopWiden));
    bool steered = false;
    if (inside && onWall) {
        GCylClaim(i, priority);
        if (current && !GCylOverridden(i)) {
            steered = true;
            VxVector toward = {-p.x, 0.0f, -p.z};
            vxNormalize(&toward);
            const VxVector g = Turned(&m, toward);
            SetPlayerGravityFromVector(i, g);
            Task* asked = task->child != nullptr ? task->child : task;
            if (PlayerTasks[i] != nullptr && PlayerWorks[i] != nullptr &&
                CollisionNextPlayerHitTask(asked) == PlayerTasks[i]) {
                const int32_t theta = CylinderTheta(o->spare);
                const float cs = vxCos(theta) - 1.0f, sn = vxSin(theta);
                const VxVector local = {p.x * cs - p.z * sn, 0.0f, p.x * sn + p.z * cs};
                VxVector d = Turned(&m, local);
                const VxVector gravity = PlayerGravityVector(i);
                d.x += kCylinderPushShare * gravity.x;
                d.y += kCylinderPushShare * gravity.y;
                d.z += kCylinderPushShare * gravity.z;
                VxVector& carried = PlayerWorks[i]->collisionPush;
                carried.x += d.x;
                carried.y += d.y;
                carried.z += d.z;
                GCylSetOverride(i);
            }
        }
    }
    if (i == 0 && IsPlayerNearPoint(&o->pos, kCylinderHumNear) != 0) {
        VxVector at;
        vxMatrixTransform(&m, &at, &q, 0);
        PlaySoundEffectTimedAt(kCylinderHumOwner, &at, kCylinderHumEffect, 1, 0, kCylinderHumFrames);
    }
    const bool secondPlayer = PlayerObjectWorks[1] != nullptr;
    if ((current || GCylOverridden(i)) && onWall && !secondPlayer) n = n < kCylinderWallMax ? n + 1 : kCylinderWallMax;
    else n = 0;
    o->character = uint8_t(n);
    if (task->child != nullptr || o->collision == nullptr || o->collision->shapes == nullptr) return;
    CollisionShape& shape = o->collision->shapes[0];
    if (n > 1) {
        shape.kind = kCylinderVolumeKind;
        if (steered) shape.flags &= ~kShapeDisabled;
        else shape.flags |= kShapeDisabled;
    } else {
        shape.kind = secondPlayer ? kCylinderVolumeKind : 0;
        shape.flags &= ~kShapeDisabled;
    }
    CollisionRegister(task);
}

// ---- FCG_CYL_PARTS ----

void LoadCylinderParts(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CylinderRangeOut(task) != 0) return;
    task->exec = &BgColi;
    task->display = &CylinderPartsDisplay;
    task->destructor = &EmptyFunction;
    CollisionInit(task, &kCylinderPartsShape, 1, kCylinderClass);
}

void CylinderPartsDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    TurnZXY(m, o->ang);
    CylinderUseTexlist(SpaceData::CylinderPartsTexlist);
    if (VxMeshModel* parts = CylinderMesh(SpaceData::CylinderParts)) {
        epDrawModel(parts);
    } else {
        vxTranslate(m, kCylinderPartsShape.centre.x, 0.0f, 0.0f);
        vxDrawPlainBox3D(kCylinderPartsShape.a, kCylinderPartsShape.b, kCylinderPartsShape.a, kCylinderPlainColour);
    }
    vxPopMatrix();
}

// ---- FCG_CYL_SPARK ----

void LoadCylinderSpark(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CylinderRangeOut(task) != 0) return;
    // No range test after this: the spark stays for the rest of the stage.
    task->exec = &CylinderSparkExec;
    task->display = &CylinderSparkDisplay;
    task->destructor = &EmptyFunction;
}

void CylinderSparkExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const bool near = IsPlayerNearPoint(&o->pos, kSparkNear) != 0;
    if (near && task->child == nullptr) {
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
        TurnZXY(&m, o->ang);
        for (const VxVector& point : kSparkChildPoints) {
            VxVector at;
            vxMatrixTransform(&m, &at, &point, 0);
            Task* child = CreateChildTask(kCylinderWorkFlags, &ComObjExec, task);
            if (child == nullptr || child->objectWork == nullptr) continue;
            SetupComObject(0, child, nullptr, nullptr, &kSparkSphere, 1);
            child->objectWork->pos = at;
        }
    } else if (!near && task->child != nullptr) {
        FreeTaskWhenChildless(task);
    }
    PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kSparkEffect, 1, 0, kSparkFrames);
}

void CylinderSparkDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    TurnZXY(m, o->ang);
    if (vxPushMatrix() != 0) {
        CylinderUseTexlist(SpaceData::SparkSourceTexlist);
        if (VxMeshModel* source = CylinderMesh(SpaceData::SparkSource)) epDrawModel(source);
        else vxDrawPlainBox3D(6.0f, 6.0f, 6.0f, kSparkPlainColour);
        DrawSparkStrip(SpaceData::SparkBeam, SpaceData::SparkBeamTexlist);
        vxPopMatrix();
    }
    for (const SparkArc& arc : kSparkArcs) {
        if (vxPushMatrix() == 0) break;
        VxMatrix* a = vxCurrentMatrix();
        vxTranslate(a, arc.at.x, arc.at.y, arc.at.z);
        if (arc.turnY != 0) vxRotateY(a, arc.turnY);
        // Turned about its own length toward the viewer.
        const VxVector up = {0.0f, 1.0f, 0.0f};
        const VxVector v = Turned(a, up);
        vxRotateX(a, 0x4000 + crt::FloatToInt(std::atan2(v.z, v.y) * kRadiansToAngle2PlacesF));
        DrawSparkStrip(arc.model, arc.texlist);
        vxPopMatrix();
    }
    vxPopMatrix();
}

}  // namespace stg40
