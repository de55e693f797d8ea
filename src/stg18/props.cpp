// Stage 18's solid props, pots and the pool: see props.h.
#include "src/stg18/props.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_land_object.h"
#include "src/boss/common/scaled_draw.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/crash3d.h"
#include "src/object/o_carry.h"
#include "src/object/set.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chunk_first_texture.h"
#include "src/stagecommon/solid_template.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg18/stg18_data.h"

namespace stg18 {
namespace {

constexpr int32_t kPropClass = 4;
constexpr uint16_t kPropNearFlag = 0x100;
constexpr uint32_t kPropDrawBits = 0x2400u;
constexpr float kPropNearMargin = 10.0f;
constexpr float kPalmDrawRadius = 150.0f;
constexpr uint8_t kPropNoRequest = 0xFF;
constexpr uint32_t kPropPlainColour = 0xFF7A5A3Au;
constexpr uint32_t kPotPlainColour = 0xFFB0603Au;
constexpr uint32_t kPoolPlainColour = 0xFF8A8A8Au;
constexpr uint32_t kPoolWaterPlainColour = 0x804080E0u;
constexpr int32_t kPotVibration = 7, kPotVibrationStrength = 3;
constexpr uint32_t kPotPieceFlags = 0x50;
constexpr uint32_t kPotPieceCapacity = 64;
constexpr float kPoolFloorHalf = 50.0f;
constexpr float kPoolFloorNearHeight = 20.0f;
constexpr uint32_t kPoolFloorAttribute = 3;
constexpr int32_t kPoolWaterFirstFrame = 15, kPoolWaterFrames = 14;
constexpr int32_t kCarriableKind = 10;
constexpr float kMiniPotRestitution = 0.39f;

enum class Turn : uint8_t { ZXY, ZYX, YOnly };
struct PropRow {
    uint32_t attribute;
    float nearBase;
    Turn turn;
    bool mesh;
    bool drawBits;
};
constexpr PropRow kPropRows[kPropKindCount] = {
    {1u, 87.0f, Turn::ZXY, true, true},              // palm
    {0x20000001u, 110.0f, Turn::ZYX, true, true},    // canoe
    {0x20000001u, 87.0f, Turn::ZYX, false, false},   // rock
    {0x20000001u, 45.0f, Turn::ZYX, false, false},   // second rock
    {0x20000001u, 39.0f, Turn::ZYX, false, false},   // stump
    {0x20000001u, 60.0f, Turn::YOnly, true, false},  // shelf
};

constexpr CollisionShape kPotShapes[2] = {
    {0, kShapeBox, 0x70, 0x0C, 0x2000, {0.0f, 20.0f, 0.0f}, 15.0f, 15.0f, 10.0f, 0, 0, 0},
    {0, kShapeCylinder, 0x77, 0x0C, 0x2000, {0.0f, 10.0f, 0.0f}, 10.0f, 10.0f, 0.0f, 0, 0, 0},
};
constexpr CollisionShape kMiniPotShapes[3] = {
    {0, kShapeCylinder, 0x70, 0, 0x2400, {0.0f, 2.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, 0, 0},
    {0, kShapeCylinder, 0x27, 0, 0x2000, {0.0f, 2.0f, 0.0f}, 0.2f, 4.5f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 3.8f, 0.0f, 0.0f, 0, 0, 0},
};
constexpr CollisionShape kPoolRim[kPoolRimBoxes] = {
    {0, kShapeBox, 0x77, 0x0C, 0x2000, {0.0f, 4.5f, 25.0f}, 25.0f, 4.5f, 5.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0x0C, 0x2000, {0.0f, 4.5f, -25.0f}, 25.0f, 4.5f, 5.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0x0C, 0x2000, {20.0f, 4.5f, 0.0f}, 5.0f, 4.5f, 30.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0x0C, 0x2000, {-20.0f, 4.5f, 0.0f}, 5.0f, 4.5f, 30.0f, 0, 0, 0},
};

float PropSize(const ObjectWork* o) { return o->scale.x + 1.0f; }
PropKind PropKindOf(const ObjectWork* o) { return PropKind(o->character < kPropKindCount ? o->character : 0); }
// A prop kind's texture list, model and land template follow each other.
Stg18Data PropItem(PropKind kind, int32_t part) {
    return Stg18Data(int32_t(Stg18Data::PalmTexlist) + 3 * int32_t(kind) + part);
}

void SelectPropTexlist(Stg18Data item) {
    if (VxTexlist* list = Stg18Finds().Texlist(item)) vxSetTexlist(list);
}

// A land template: a node whose model is a land collision model lying in the
// data module (the program's own as it is); null, said once, otherwise.
const VxObject* PropTemplate(Stg18Data item) { return FindSolidTemplate(Stg18Finds(), int32_t(item)); }

// A land node from the template at the placement, scaled, with the given
// angles, entered in the dynamic list; kept in the user-work slot.
LandObjectNode* AddPropSolid(Task* task, const VxObject* templ, const int32_t angles[3], const VxVector& scale,
                             uint32_t attribute) {
    if (templ == nullptr || task->userWork != nullptr) return nullptr;
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) {
        StageDataSayOnce("stage 18: no free land node; an object stands without its solid\n");
        return nullptr;
    }
    PlaceSolidNode(&n->node, templ, task->objectWork);
    n->node.flags = templ->flags & ~7u;
    for (int a = 0; a < 3; ++a) n->node.ang[a] = angles[a];
    n->node.scl[0] = scale.x;
    n->node.scl[1] = scale.y;
    n->node.scl[2] = scale.z;
    n->user = 0;
    if (AddDynamicCollision(attribute, task, &n->node) != 0) {
        FreeLandObject(n);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(n);
    return n;
}

void TurnProp(VxMatrix* m, const ObjectWork* o, Turn turn) {
    switch (turn) {
        case Turn::ZXY:
            vxRotateZ(m, o->ang.z);
            vxRotateX(m, o->ang.x);
            vxRotateY(m, o->ang.y);
            return;
        case Turn::ZYX:
            vxRotateZ(m, o->ang.z);
            vxRotateY(m, o->ang.y);
            vxRotateX(m, o->ang.x);
            return;
        case Turn::YOnly: vxRotateY(m, o->ang.y); return;
    }
}

void LoadProp(Task* task, PropKind kind) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    task->exec = &PropExec;
    task->display = &PropDisplay;
    task->destructor = &FreeTaskLandObject;
    o->character = uint8_t(kind);
    const float k = PropSize(o);
    int32_t angles[3] = {o->ang.x, o->ang.y, o->ang.z};
    if (kind == PropKind::Palm) {
        // The palm's solid takes the angles of its drawn turn (Z, X, Y).
        VxMatrix m;
        vxIdentityMatrix(&m);
        TurnProp(&m, o, Turn::ZXY);
        MatrixToAnglesZXY(&m, &angles[0], &angles[1], &angles[2]);
        if (VxMeshModel* mesh = Stg18Finds().Mesh(PropItem(kind, 1))) mesh->r = kPalmDrawRadius;
    }
    AddPropSolid(task, PropTemplate(PropItem(kind, 2)), angles, VxVector{k, k, k}, kPropRows[int32_t(kind)].attribute);
}

const CrashPiece* PotPieces() {
    StageItemFinds<Stg18Data>& finds = Stg18Finds();
    uint32_t rows = 0;
    const auto* pieces = static_cast<const CrashPiece*>(
        finds.CountedTable(Stg18Data::PotPieces, sizeof(CrashPiece), kPotPieceCapacity, &rows));
    if (pieces == nullptr) return nullptr;
    if (rows < uint32_t(kPotPieceCount)) {
        finds.SayMissing(Stg18Data::PotPieces, " has fewer than six pieces: the pot breaks without them\n");
        return nullptr;
    }
    if (finds.Overridden(Stg18Data::PotPieces) != nullptr) return pieces;
    for (int32_t i = 0; i < kPotPieceCount; ++i) {
        const CrashPiece& p = pieces[i];
        if (p.model == nullptr || !InsideDataModule(p.model, sizeof(VxChunkModel)) ||
            (p.texlist != nullptr && !InsideDataModule(p.texlist, sizeof(VxTexlist)))) {
            finds.SayMissing(Stg18Data::PotPieces, " has a piece outside the data module: none fly\n");
            return nullptr;
        }
    }
    return pieces;
}

void ChunkOrPlainBox(Stg18Data item, float hx, float hy, float hz, uint32_t colour) {
    VxObject* node = Stg18Finds().ChunkNode(item);
    if (node != nullptr && node->model != nullptr) {
        vxDrawChunkModel(node->chunkModel());
        return;
    }
    vxTranslate(vxCurrentMatrix(), 0.0f, hy, 0.0f);
    vxDrawPlainBox3D(hx, hy, hz, colour);
}

}  // namespace

float PropNearRadius(PropKind kind, float k) { return kPropRows[int32_t(kind)].nearBase * k + kPropNearMargin; }
uint32_t PropAttribute(PropKind kind) { return kPropRows[int32_t(kind)].attribute; }

void ObjectPalm_stg18(Task* task) { LoadProp(task, PropKind::Palm); }
void ObjectCanoe(Task* task) { LoadProp(task, PropKind::Canoe); }
void ObjectChin(Task* task) { LoadProp(task, PropKind::Chin); }
void ObjectChin2(Task* task) { LoadProp(task, PropKind::Chin2); }
void ObjectChin3(Task* task) { LoadProp(task, PropKind::Chin3); }
void ObjectShelf(Task* task) { LoadProp(task, PropKind::Shelf); }

void PropExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    const LandObjectNode* n = TaskLandObject(task);
    if (n == nullptr) return;
    const VxVector at = {n->node.pos[0], n->node.pos[1], n->node.pos[2]};
    if (IsPlayerNearPoint(&at, PropNearRadius(PropKindOf(o), PropSize(o))) != 0)
        o->flags = uint16_t(o->flags | kPropNearFlag);
    else o->flags = uint16_t(o->flags & ~kPropNearFlag);
}

void PropDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const PropKind kind = PropKindOf(o);
    const PropRow& row = kPropRows[int32_t(kind)];
    const float k = PropSize(o);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    TurnProp(m, o, row.turn);
    SelectPropTexlist(PropItem(kind, 0));
    const uint32_t saved = VxDrawFlags;
    if (row.drawBits) VxDrawFlags |= kPropDrawBits;
    StageItemFinds<Stg18Data>& finds = Stg18Finds();
    VxMeshModel* mesh = row.mesh ? finds.Mesh(PropItem(kind, 1)) : nullptr;
    VxObject* chunk = row.mesh ? nullptr : finds.ChunkNode(PropItem(kind, 1));
    if (mesh != nullptr) {
        DrawMeshModelUniformScaled(mesh, k);
    } else if (chunk != nullptr && chunk->model != nullptr) {
        DrawChunkModelUniformScaled(chunk->chunkModel(), k);
    } else {
        const float half = 0.5f * row.nearBase * k;
        vxTranslate(m, 0.0f, half * 0.5f, 0.0f);
        vxDrawPlainBox3D(half, half * 0.5f, half, kPropPlainColour);
    }
    VxDrawFlags = saved;
    vxPopMatrix();
}

// ---- The stake ----

void ObjectStake(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    task->exec = &RangeCheckAndCollide;
    task->display = &StakeDisplay;
    task->destructor = &EmptyFunction;
    const float k = PropSize(o);
    const CollisionShape pole = {0,        kShapeCapsule, 0x77, 0x0C, 0x2000, {0.0f, 7.25f * k, 0.0f},
                                 2.5f * k, 7.25f * k,     0.0f, 0,    0,      0};
    CollisionInit(task, &pole, 1, kPropClass);
}

void StakeDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const int32_t look = (crt::FloatToInt(std::fabs(o->scale.z)) & 1) != 0 ? 1 : 0;
    const float k = PropSize(o);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
    SelectPropTexlist(Stg18Data(int32_t(Stg18Data::StakeTexlist0) + look));
    if (VxMeshModel* mesh = Stg18Finds().Mesh(Stg18Data(int32_t(Stg18Data::StakeModel0) + look))) {
        DrawMeshModelUniformScaled(mesh, k);
    } else {
        vxTranslate(m, 0.0f, 7.25f * k, 0.0f);
        vxDrawPlainBox3D(2.5f * k, 7.25f * k, 2.5f * k, kPropPlainColour);
    }
    vxPopMatrix();
}

// ---- The breakable pot ----

void ObjectTsubo_stg18(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    task->exec = &ObjectTsuboExec_stg18;
    task->display = &ObjectTsuboDisplay_stg18;
    task->destructor = &EmptyFunction;
    if (GetSetObjectSavedByte(task) != 0) {
        o->action = kPotBroken;
    } else {
        CollisionInit(task, kPotShapes, 2, kPropClass);
        o->action = kPotWhole;
    }
    o->nextAction = kPropNoRequest;
}

void BreakTsubo(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    const float floor = GetFloorBelow(o->pos.x, o->pos.y + 1.0f, o->pos.z, nullptr);
    const VxVector velocity = {0.0f, 0.3f, 0.0f};
    if (const CrashPiece* pieces = PotPieces())
        Crash3DSpawnPieces(o->ang.y, &o->pos, pieces, kPotPieceCount, 0.7f, 0.35f, floor, &velocity, kPotPieceFlags);
    if (task->setEntry != nullptr) task->setEntry->savedByte = 1;
}

void ObjectTsuboExec_stg18(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    if (o->nextAction != kPropNoRequest) {
        o->action = o->nextAction;
        o->nextAction = kPropNoRequest;
    }
    if (o->action != kPotWhole) return;
    if (CollisionWasHit(task) != 0) {
        CollisionResetHitIterator();
        for (const CollisionHit* hit = CollisionNextPlayerHit(task); hit != nullptr;
             hit = CollisionNextPlayerHit(task)) {
            if (hit->partner == nullptr || IsPlayerBreakingPot(hit->partner) == 0) continue;
            BreakTsubo(task);
            o->nextAction = kPotBroken;
            const uint32_t owner = SoundOwnerKey(o);
            PlaySoundEffect(kPotSound, owner, 0, 0);
            SetSoundEffectVolume(kPotSoundVolume, -1, owner);
            Vibrate(GetPlayerNumberOfTask(hit->partner), kPotVibration, 0, kPotVibrationStrength);
            return;
        }
    }
    CollisionRegister(task);
}

void ObjectTsuboDisplay_stg18(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || o->action != kPotWhole || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    SelectPropTexlist(Stg18Data::PotTexlist);
    ChunkOrPlainBox(Stg18Data::PotModel, 12.0f, 15.0f, 12.0f, kPotPlainColour);
    vxPopMatrix();
}

// ---- The small pot ----

void ObjectMiniTsubo(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    task->exec = &CarriableObjectExec;
    task->display = &MiniTsuboDisplay;
    task->destructor = &FreeCarriableObject;
    o->character = uint8_t(o->ang.z & 0xFF);
    CollisionInit(task, kMiniPotShapes, 3, kPropClass);
    if (task->velocityWork != nullptr) SetObjectContactKind(o, kCarriableKind);
    if (ObjectMoveWork* w = AllocObjectMoveWork(&o->pos)) {
        w->floorRestitution = kMiniPotRestitution;
        w->flags |= kCarryMayRest;
        if (task->auxWork != nullptr) FreeTaskWorkSlot(task, &task->auxWork);
        task->auxWork = reinterpret_cast<TaskAuxWork*>(w);
    }
    o->nextAction = 0;
}

void MiniTsuboDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    SelectPropTexlist(Stg18Data::MiniPotTexlist);
    ChunkOrPlainBox(Stg18Data::MiniPotModel, 4.0f, 4.0f, 4.0f, kPotPlainColour);
    vxPopMatrix();
}

// ---- The pool ----

void PoolRimShapes(float k, CollisionShape out[kPoolRimBoxes]) {
    for (int32_t i = 0; i < kPoolRimBoxes; ++i) {
        out[i] = kPoolRim[i];
        out[i].centre.x *= k;
        out[i].centre.z *= k;
        out[i].a *= k;
        out[i].c *= k;
    }
}

void ObjectPool(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (CreateChildTask(kTaskWorkObject, &ObjectPoolFloorExec, task) == nullptr) return;
    task->display = &PoolDisplay;
    task->display3 = &PoolWaterDisplay;
    task->exec = &RangeCheckAndCollide;
    task->destructor = &EmptyFunction;
    CollisionShape rim[kPoolRimBoxes];
    PoolRimShapes(PropSize(task->objectWork), rim);
    CollisionInit(task, rim, kPoolRimBoxes, kPropClass);
    CollisionRegister(task);
}

void ObjectPoolFloorExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || task->parent == nullptr ||
        task->parent->objectWork == nullptr)
        return;
    ObjectWork* o = task->objectWork;
    const ObjectWork* pool = task->parent->objectWork;
    o->pos = pool->pos;
    o->ang = pool->ang;
    o->scale = pool->scale;
    const float k = PropSize(o);
    if (task->destructor != &FreeTaskLandObject) {
        task->destructor = &FreeTaskLandObject;
        const int32_t angles[3] = {o->ang.x, o->ang.y, o->ang.z};
        AddPropSolid(task, PropTemplate(Stg18Data::PoolFloorTemplate), angles, VxVector{k, 1.0f, k},
                     GetLandRadiusClass(kPoolFloorHalf * k) | kPoolFloorAttribute);
    }
    LandObjectNode* n = TaskLandObject(task);
    if (n != nullptr) {
        n->node.pos[0] = o->pos.x;
        n->node.pos[1] = o->pos.y;
        n->node.pos[2] = o->pos.z;
        for (int a = 0; a < 3; ++a) n->node.ang[a] = (&o->ang.x)[a];
        n->node.scl[0] = k;
        n->node.scl[1] = 1.0f;
        n->node.scl[2] = k;
    }
    bool near = false;
    if (const ObjectWork* p = PlayerObjectWorks[0]) {
        const float dx = p->pos.x - o->pos.x, dz = p->pos.z - o->pos.z;
        near = std::sqrt(dx * dx + dz * dz) < kPoolFloorHalf * k + kPropNearMargin &&
               std::fabs(p->pos.y - o->pos.y) < kPoolFloorNearHeight;
    }
    o->flags = near ? uint16_t(o->flags | kPropNearFlag) : uint16_t(o->flags & ~kPropNearFlag);
}

void PoolDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const float k = PropSize(o);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxScale(m, k, 1.0f, k);
    SelectPropTexlist(Stg18Data::PoolTexlist);
    ChunkOrPlainBox(Stg18Data::PoolBasin, 25.0f, 1.0f, 30.0f, kPoolPlainColour);
    vxPopMatrix();
}

void PoolWaterDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const float k = PropSize(o);
    StageItemFinds<Stg18Data>& finds = Stg18Finds();
    VxObject* water = finds.ChunkNode(Stg18Data::PoolWater);
    if (water != nullptr && water->model != nullptr)
        SetChunkFirstTexture(water->chunkModel(),
                             uint32_t(kPoolWaterFirstFrame + int32_t(StageFrameCounter % uint32_t(kPoolWaterFrames))));
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxScale(m, k, 1.0f, k);
    SelectPropTexlist(Stg18Data::PoolWaterTexlist);
    if (water != nullptr && water->model != nullptr) {
        vxDrawChunkModel(water->chunkModel());
    } else {
        vxTranslate(m, 0.0f, 4.0f, 0.0f);
        vxDrawPlainBox3D(20.0f, 0.2f, 25.0f, kPoolWaterPlainColour);
    }
    vxPopMatrix();
}

}  // namespace stg18
