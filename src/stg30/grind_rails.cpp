// The space stages' placed grind rails: see grind_rails.h.
#include "src/stg30/grind_rails.h"

#include <cstring>

#include "platform/crt.h"
#include "port/vx_immediate.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/say_once.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_path.h"
#include "src/player/player_service.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg30/space_data.h"

namespace stg30 {

const PathPoint kCurvedRailTemplatePoints[kCurvedRailPoints] = {
    {0, -15723, 6.241f, {5.25f, 0.0f, 0.0f}},     {0, -12626, 6.047f, {5.25f, 6.24f, 0.0f}},
    {0, -6984, 6.598f, {3.0f, 11.86f, 0.0f}},     {0, -2166, 7.243f, {-2.65f, 15.25f, 0.0f}},
    {0, -1665, 5.791f, {-9.9f, 15.25f, 0.0f}},    {0, -4903, 6.104f, {-15.61f, 16.2f, 0.0f}},
    {0, -9815, 6.104f, {-21.07f, 18.93f, 0.0f}},  {0, -13909, 5.791f, {-23.8f, 24.39f, 0.0f}},
    {0, -15148, 47.137f, {-24.75f, 30.1f, 0.0f}}, {0, -12358, 6.162f, {-24.75f, 77.24f, 0.0f}},
    {0, -6150, 6.162f, {-27.04f, 82.96f, 0.0f}},  {0, -1323, 7.241f, {-32.76f, 85.25f, 0.0f}},
    {0, -1323, 0.0f, {-40.0f, 85.25f, 0.0f}},
};
const PathRecord kCurvedRailTemplate = {1, kCurvedRailPoints, kCurvedRailLength, kCurvedRailTemplatePoints, nullptr};

namespace {

const PathPoint kGrStraightRail100[2] = {{0, 0, 100.0f, {50.0f, 0.0f, 0.0f}}, {0, 0, 0.0f, {-50.0f, 0.0f, 0.0f}}};
const PathPoint kGrStraightRail150[2] = {{0, 0, 150.0f, {75.0f, 0.0f, 0.0f}}, {0, 0, 0.0f, {-75.0f, 0.0f, 0.0f}}};
const PathPoint kGrStraightRail200[2] = {{0, 0, 200.0f, {100.0f, 0.0f, 0.0f}}, {0, 0, 0.0f, {-100.0f, 0.0f, 0.0f}}};

}  // namespace

const PathRecord kStraightRailTemplates[kStraightRailCount] = {
    {1, 2, 100.0f, kGrStraightRail100, nullptr},
    {1, 2, 150.0f, kGrStraightRail150, nullptr},
    {1, 2, 200.0f, kGrStraightRail200, nullptr},
};

namespace {

constexpr const char* kGrGlindSource = "stg30_grind_rails";
constexpr uint16_t kGrSolidFlag = 0x100;
constexpr uint32_t kGrGlindBAttribute = 0x00400000u;
constexpr int32_t kGrFlipLimit = 0x3000;
constexpr uint32_t kGrRailLampDim = 0xFF303030u, kGrRailLampLit = 0xFFFFFFFFu;
// Plain shapes standing in for missing models: the curve's long leg, the
// straight rails' bodies (half sizes).
constexpr float kGrRailPlainHalf = 1.5f;
constexpr uint32_t kGrRailPlainColour = 0xFF8090A0u;

StageItemFinds<SpaceData>& GrRailFinds() { return CurrentStage == 40 ? Stg40Finds() : Stg30Finds(); }

// The variant of a curved piece: 0 GLIND, 1 GLIND_B (the next-action byte).
bool GrIsPieceB(const ObjectWork* o) { return o->nextAction == 1; }

int16_t GrAngle16(int32_t a) { return static_cast<int16_t>(static_cast<uint16_t>(a & 0xFFFF)); }

// The size class of a rail solid by its radius + 15, over `base`.
uint32_t GrRailSolidAttribute(float radius, uint32_t base) {
    const float r = radius + kGlindSolidMargin;
    if (r > 200.0f) return base | 0x00000001u;
    if (r > 100.0f) return base | 0x20000001u;
    if (r > 30.0f) return base | 0x40000001u;
    return base | 0x60000001u;
}

void GrPlacementMatrix(VxMatrix* m, const VxVector& position, const VxAngle3& angles) {
    vxIdentityMatrix(m);
    vxTranslate(m, position.x, position.y, position.z);
    if (angles.z != 0) vxRotateZ(m, angles.z);
    if (angles.y != 0) vxRotateY(m, angles.y);
    if (angles.x != 0) vxRotateX(m, angles.x);
}

// The template's points turned and moved by the placement (steps 1-3, 5);
// the caller makes the angles continuous.
PathRecord* GrBuildRail(const VxVector& position, const VxAngle3& angles, const PathRecord& templ) {
    if (templ.count <= 0 || templ.points == nullptr) return nullptr;
    auto* rail = static_cast<PathRecord*>(CallocTagged(1, sizeof(PathRecord), kGrGlindSource, __LINE__));
    auto* points =
        static_cast<PathPoint*>(CallocTagged(uint32_t(templ.count), sizeof(PathPoint), kGrGlindSource, __LINE__));
    if (rail == nullptr || points == nullptr || !FitsRef32(points)) {
        if (points != nullptr) FreeTagged(points, kGrGlindSource, __LINE__);
        if (rail != nullptr) FreeTagged(rail, kGrGlindSource, __LINE__);
        return nullptr;
    }
    VxMatrix m;
    GrPlacementMatrix(&m, position, angles);
    const auto* from = static_cast<const PathPoint*>(templ.points.get());
    for (int16_t i = 0; i < templ.count; ++i) {
        VxMatrix turn = m;
        if (from[i].angleY != 0) vxRotateZ(&turn, from[i].angleY);
        if (from[i].angleX != 0) vxRotateX(&turn, from[i].angleX);
        int32_t ax = 0, ay = 0, az = 0;
        MatrixToAnglesYXZ(&turn, &ax, &ay, &az);
        points[i].angleX = GrAngle16(ax);
        points[i].angleY = GrAngle16(az);
        points[i].length = from[i].length;
        VxVector local = from[i].position;
        vxTransformPoint(&m, &points[i].position, &local);
    }
    rail->kind = templ.kind;
    rail->count = templ.count;
    rail->totalLength = templ.totalLength;
    rail->control = templ.control;
    rail->points = points;
    return rail;
}

void GrFreeRail(PathRecord* rail) {
    if (rail == nullptr) return;
    if (rail->points != nullptr) FreeTagged(const_cast<void*>(rail->points.get()), kGrGlindSource, __LINE__);
    FreeTagged(rail, kGrGlindSource, __LINE__);
}

// The curved rail's angle pairs made continuous: a jump of more than 0x3000
// in x (or else in z) from the previous point flips the pair to its
// equivalent on the other side, and the flip carries over.
void GrSmoothCurvedAngles(PathRecord* rail) {
    auto* points = static_cast<PathPoint*>(const_cast<void*>(rail->points.get()));
    bool flipX = false, flipZ = false;
    int32_t prevX = 0, prevZ = 0;
    for (int16_t i = 0; i < rail->count; ++i) {
        int32_t x = points[i].angleX, z = points[i].angleY;
        if (flipX) x -= 0x8000, z = 0x8000 - z;
        if (flipZ) x = 0x8000 - x, z -= 0x8000;
        if (i > 0) {
            const int32_t dx = GrAngle16(x - prevX), dz = GrAngle16(z - prevZ);
            if (dx > kGrFlipLimit || dx < -kGrFlipLimit) {
                flipX = true, flipZ = false;
                x -= 0x8000, z = 0x8000 - z;
            } else if (dz > kGrFlipLimit || dz < -kGrFlipLimit) {
                flipZ = true, flipX = false;
                x = 0x8000 - x, z -= 0x8000;
            }
        }
        points[i].angleX = GrAngle16(x);
        points[i].angleY = GrAngle16(z);
        prevX = points[i].angleX;
        prevZ = points[i].angleY;
    }
}

PathRecord* GrRailSlot(const Task* task) { return reinterpret_cast<PathRecord*>(task->userWork); }

// The rail child of the common rail kind riding `rail`: its path work in
// the user-work slot (the child is freed again when the work cannot be had).
void GrStartRailChild(Task* task, PathRecord* rail) {
    Task* child = CreateChildTask(0, &RailPathInit, task);
    if (child == nullptr) return;
    auto* work = static_cast<PathWork*>(CallocTagged(1, sizeof(PathWork), kGrGlindSource, __LINE__));
    if (work == nullptr) {
        FreeTask(child);
        return;
    }
    work->path = rail;
    child->userWork = reinterpret_cast<TaskUserWork*>(work);
}

// The rail kept in the user-work slot (any record a placement row left there
// is given back first).
void GrKeepRail(Task* task, PathRecord* rail) {
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    task->userWork = reinterpret_cast<TaskUserWork*>(rail);
    if (rail != nullptr) GrStartRailChild(task, rail);
}

// A piece's end: its rail child goes first and a player grinding the rail is
// let go (the ride reads the points every frame, so it ends as at the rail's
// end), then the world rail is freed and the slot cleared.
void GrEndRail(Task* task, void (*free)(PathRecord*)) {
    PathRecord* rail = GrRailSlot(task);
    if (rail == nullptr) return;
    if (Task* child = GlindRailChild(task)) FreeTask(child);
    LetPlayersOffPath(rail);
    task->userWork = nullptr;
    free(rail);
}

// The solid `tmpl` copied into the record at the placement and entered into
// the dynamic collision list, and its world centre.
void GrPlaceRailSolid(Task* task, GlindPiece* piece, const VxObject* tmpl, uint32_t base) {
    const ObjectWork* o = task->objectWork;
    piece->node = VxObject{};
    if (tmpl == nullptr || tmpl->model == nullptr) {
        SayOnce("grind rails: a rail solid is missing from the data; the piece has no collision\n");
    } else {
        piece->node = *tmpl;
        piece->node.flags = (piece->node.flags & ~3u) | 0x10u;
        piece->node.pos[0] = o->pos.x, piece->node.pos[1] = o->pos.y, piece->node.pos[2] = o->pos.z;
        piece->node.ang[0] = o->ang.x, piece->node.ang[1] = o->ang.y, piece->node.ang[2] = o->ang.z;
        piece->node.child = nullptr;
        if (AddDynamicCollision(GrRailSolidAttribute(LandModelRadius(&piece->node), base), task, &piece->node) != 0) {
            SayOnce("grind rails: the dynamic collision list is full; a rail piece has no solid\n");
            piece->node.model = nullptr;
        }
    }
    const LandCollisionModel* model = LandModelOf(&piece->node);
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(&m, o->ang.z);
    vxRotateY(&m, o->ang.y);
    vxRotateX(&m, o->ang.x);
    VxVector local = model != nullptr ? model->centre : VxVector{0.0f, 0.0f, 0.0f};
    vxTransformPoint(&m, &piece->centre, &local);
}

GlindPiece* GrTakePieceRecord(Task* task) {
    FreeTaskVelocityWork(task);
    auto* piece = static_cast<GlindPiece*>(CallocTagged(1, sizeof(GlindPiece), kGrGlindSource, __LINE__));
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(piece);
    return piece;
}

void GrFreePieceRecord(Task* task) {
    GlindPiece* piece = GlindPieceOf(task);
    if (piece == nullptr) return;
    if (piece->node.model != nullptr) RemoveDynamicCollision(task, &piece->node);
    FreeTagged(piece, kGrGlindSource, __LINE__);
    task->velocityWork = nullptr;
}

// Flag 0x100 (solid) while a player is within the solid's radius + 15 of the
// piece's centre.
void GrSetSolidWhileNear(Task* task) {
    const GlindPiece* piece = GlindPieceOf(task);
    ObjectWork* o = task->objectWork;
    const bool near =
        piece != nullptr && IsPlayerNearPoint(&piece->centre, LandModelRadius(&piece->node) + kGlindSolidMargin) != 0;
    if (near) o->flags = uint16_t(o->flags | kGrSolidFlag);
    else o->flags = uint16_t(o->flags & ~kGrSolidFlag);
}

// (p x f) mod 512, p the truncated scroll speed, f the stage frame counter.
int16_t GrStripScroll(float speed) {
    const uint32_t product = uint32_t(crt::FloatToInt(speed)) * StageFrameCounter;
    return int16_t(int32_t(product) % 512);
}

void GrPlacePiece(const ObjectWork* o) {
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
}

VxMeshModel* GrMeshOf(const VxObject* node) { return node != nullptr ? node->meshModel() : nullptr; }

void GrSayPlainRails() { SayOnce("grind rails: a rail model is missing from the data; a plain shape stands in\n"); }

// A straight rail's body as a plain bar along x (a missing model).
void GrDrawPlainRail(float length) {
    GrSayPlainRails();
    vxDrawPlainBox3D(length * 0.5f, kGrRailPlainHalf, kGrRailPlainHalf, kGrRailPlainColour);
}

// The players grinding the piece's rail join GlindRailRiders.
void GrNoteRiders(const Task* task) {
    if (const PathRecord* rail = GrRailSlot(task)) GlindRailRiders |= uint8_t(GetPlayersOnPath(rail) & 3);
}

}  // namespace

uint8_t GlindRailRiders = 0;

int32_t GlindRbSelector(float parameter) {
    return static_cast<int32_t>(static_cast<uint32_t>(crt::FloatToInt(parameter)) % kStraightRailCount);
}

PathRecord* BuildGlindPath(const VxVector& position, const VxAngle3& angles) {
    PathRecord* rail = GrBuildRail(position, angles, kCurvedRailTemplate);
    if (rail != nullptr) GrSmoothCurvedAngles(rail);
    return rail;
}
void FreeGlindPath(PathRecord* rail) { GrFreeRail(rail); }
PathRecord* BuildGlindRBPath(const VxVector& position, const VxAngle3& angles, const PathRecord& templ) {
    return GrBuildRail(position, angles, templ);
}
void FreeGlindRBPath(PathRecord* rail) { GrFreeRail(rail); }

const PathRecord* GlindRailOf(const Task* task) {
    if (task == nullptr) return nullptr;
    const bool ours = task->destructor == &GlindDestructor || task->destructor == &GlindRBDestructor;
    return ours ? GrRailSlot(task) : nullptr;
}

Task* GlindRailChild(Task* task) { return FindRailPathChild(task, GlindRailOf(task)); }

GlindPiece* GlindPieceOf(const Task* task) {
    const bool ours =
        task != nullptr && (task->destructor == &GlindDestructor || task->destructor == &GlindB2Destructor);
    return ours ? reinterpret_cast<GlindPiece*>(task->velocityWork) : nullptr;
}

// ---- The curved pieces

void LoadGlind(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->objectWork->nextAction = 0;
    LoadGlindPiece(task);
}

void LoadGlindB(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->objectWork->nextAction = 1;
    LoadGlindPiece(task);
}

void LoadGlindPiece(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    GlindPiece* piece = GrTakePieceRecord(task);
    if (piece == nullptr) return;  // the loader runs again next frame
    ObjectWork* o = task->objectWork;
    task->exec = &GlindExec;
    task->display = &GlindDisplay;
    task->destructor = &GlindDestructor;
    GrKeepRail(task, BuildGlindPath(o->pos, o->ang));
    const bool b = GrIsPieceB(o);
    GrPlaceRailSolid(task, piece, GrRailFinds().Node(b ? SpaceData::RailGBSolid : SpaceData::RailGSolid), 0);
    if (!b) return;
    if (Task* part = CreateChildTask(kTaskWorkObject, &LoadGlindB2, task)) {
        part->objectWork->pos = o->pos;
        part->objectWork->ang = o->ang;
    }
}

void GlindExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    GrNoteRiders(task);
    GrSetSolidWhileNear(task);
}

void GlindDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    auto& finds = GrRailFinds();
    const bool b = GrIsPieceB(o);
    GrPlacePiece(o);
    if (VxTexlist* list = finds.Texlist(b ? SpaceData::RailGBList : SpaceData::RailGList)) vxSetTexlist(list);
    const VxObject* tree = finds.MeshNode(b ? SpaceData::RailGB : SpaceData::RailG);
    if (VxMeshModel* body = GrMeshOf(tree)) {
        epDrawModel(body);
        if (VxMeshModel* strip = GrMeshOf(tree->child.get())) epDrawModelUVOffset(strip, GrStripScroll(o->scale.x), 0);
    } else {
        GrSayPlainRails();
        // The curve's long leg.
        vxTranslate(vxCurrentMatrix(), -24.75f, 53.67f, 0.0f);
        vxDrawPlainBox3D(kGrRailPlainHalf, 23.57f, kGrRailPlainHalf, kGrRailPlainColour);
    }
    vxPopMatrix();
}

void GlindDestructor(Task* task) {
    if (task == nullptr) return;
    GrEndRail(task, &FreeGlindPath);
    GrFreePieceRecord(task);
}

void LoadGlindB2(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    GlindPiece* piece = GrTakePieceRecord(task);
    if (piece == nullptr) return;
    task->exec = &GlindB2Exec;
    task->destructor = &GlindB2Destructor;
    const VxObject* tree = GrRailFinds().Node(SpaceData::RailGBSolid);
    GrPlaceRailSolid(task, piece, tree != nullptr ? tree->child.get() : nullptr, kGrGlindBAttribute);
}

void GlindB2Exec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    GrSetSolidWhileNear(task);
}

void GlindB2Destructor(Task* task) {
    if (task == nullptr) return;
    GrFreePieceRecord(task);
}

// ---- The straight rail

void LoadGlindRB(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    task->exec = &GlindRBExec;
    task->display = &GlindRBDisplay;
    task->destructor = &GlindRBDestructor;
    o->nextAction = uint8_t(GlindRbSelector(o->scale.x));
    GrKeepRail(task, BuildGlindRBPath(o->pos, o->ang, kStraightRailTemplates[o->nextAction % kStraightRailCount]));
}

void GlindRBExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    GrNoteRiders(task);
    // Stage 30's lamps hold while the world is frozen; stage 40's pulse on.
    if (CurrentStage == 40 || FreezeByte == 0)
        task->objectWork->spare = uint16_t(task->objectWork->spare + kGlindRbPhaseStep);
}

void GlindRBDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    auto& finds = GrRailFinds();
    const int k = o->nextAction % kStraightRailCount;
    const SpaceData lists[kStraightRailCount] = {SpaceData::RailR0List, SpaceData::RailR1List, SpaceData::RailR2List};
    const SpaceData trees[kStraightRailCount] = {SpaceData::RailR0, SpaceData::RailR1, SpaceData::RailR2};
    if (VxTexlist* list = finds.Texlist(lists[k])) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    GrPlacePiece(o);
    const VxObject* tree = finds.MeshNode(trees[k]);
    if (VxMeshModel* body = GrMeshOf(tree)) {
        epDrawModel(body);
        const VxObject* strip = tree->child.get();
        if (VxMeshModel* m = GrMeshOf(strip)) epDrawModelUVOffset(m, GrStripScroll(o->scale.y), 0);
        const VxObject* lamps = strip != nullptr ? strip->sibling.get() : nullptr;
        if (VxMeshModel* m = GrMeshOf(lamps)) {
            const float t = (1.0f + vxSin(o->spare)) * 0.5f;
            epDrawModelTinted(m, LerpColor(kGrRailLampDim, kGrRailLampLit, t));
        }
    } else {
        GrDrawPlainRail(kStraightRailTemplates[k].totalLength);
    }
    vxPopMatrix();
}

void GlindRBDestructor(Task* task) {
    if (task == nullptr) return;
    GrEndRail(task, &FreeGlindRBPath);
}

}  // namespace stg30
