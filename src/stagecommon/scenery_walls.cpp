#include "src/stagecommon/scenery_walls.h"

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/minimal.h"
#include "src/object/o_carry.h"
#include "src/object/set.h"
#include "src/object/slot_value.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/stagecommon/scenery_data.h"

namespace {

constexpr uint32_t kGraveBits = 0x21u;
constexpr uint32_t kWallDrawControl = 0x2400u;
constexpr float kWallPlainHalf = 15.0f;
constexpr float kGravePlainHalf = 7.0f;
constexpr float kFruitPlainHalf = 3.0f;
constexpr int32_t kObjectCollisionClass = 4;
constexpr int32_t kCarriableContactKind = 10;

// The gravestone's one shape, kept in static data (CollisionInitShared).
CollisionShape GraveShape[1] = {
    {0, kShapeSlopeBox, 0x77, 0, 0x780000, {0.0f, 10.0f, 0.0f}, 7.0f, 10.0f, 1.0f, 0, 0, 0},
};

// The fruit's shapes: the carry cylinders and the small solid sphere.
const CollisionShape kFruitShapes[3] = {
    {0, kShapeCylinder, 0x70, 0, 0x2400, {0.0f, 2.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, 0, 0},
    {0, kShapeCylinder, 0x27, 0, 0x2000, {0.0f, 2.0f, 0.0f}, 0.2f, 4.5f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 3.8f, 0.0f, 0.0f, 0, 0, 0},
};

GraveStoneWork* GraveOf(const Task* task) { return reinterpret_cast<GraveStoneWork*>(task->velocityWork); }
ModelColliWork* WallOf(const Task* task) { return reinterpret_cast<ModelColliWork*>(task->velocityWork); }

void LoadWall(Task* task, SceneryItem solid, SceneryItem model, VxTexlist* texlist, uint32_t extraBits,
              WallPieceLook look) {
    VxMeshModel* drawModel = SceneryMesh(model);
    WallPieceInit(task, ScenerySolid(solid), texlist, drawModel, extraBits, look);
    ModelColliWork* w = WallOf(task);
    if (drawModel == nullptr && w != nullptr && task->exec == &WallPieceExec) {
        w->plain = 1;
        task->display = &WallPieceDisplay;
    }
}

// The first pick-up of a placed fruit: its slot remembers it, and the animal
// the byte hides comes out at the byte's chance.
void FirstPickUp(Task* task) {
    SetObjectSlot* slot = task->setEntry;
    if (slot == nullptr || slot->savedByte != 0) return;
    slot->savedByte = 1;
    const uint8_t code = task->objectWork->character;
    if (code <= 15) return;
    const float chance = float(code >> 4) * 0.1f + 0.05f;
    if (chance > crt::Rand01()) {
        const VxVector& p = task->objectWork->pos;
        SpawnMinimal((code & 0x0F) % 3, p.x, p.y + kFruitAnimalRise, p.z);
    }
}

bool SetUpCarriable(Task* task, void* model, bool groundFlag) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return false;
    ObjectWork* o = task->objectWork;
    task->exec = &CarryFruitExec;
    task->destructor = &CarryFruitDestructor;
    o->nextAction = 0;
    o->character = uint8_t(o->ang.z & 0xFF);
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    task->userWork = reinterpret_cast<TaskUserWork*>(model);
    task->spare[0] = reinterpret_cast<uintptr_t>(SceneryTexlist());
    CollisionInit(task, kFruitShapes, 3, kObjectCollisionClass);
    if (task->velocityWork != nullptr) SetObjectContactKind(o, kCarriableContactKind);
    FreeObjectMoveWork(task);
    if (ObjectMoveWork* w = AllocObjectMoveWork(&o->pos)) {
        w->floorRestitution = kFruitFloorRestitution;
        if (groundFlag) w->flags |= kCarryMayRest;
        task->auxWork = reinterpret_cast<TaskAuxWork*>(w);
    }
    return true;
}

}  // namespace

// ---- Wall pieces ----

void WallPieceInit(Task* task, const VxObject* collision, VxTexlist* texlist, VxMeshModel* drawModel,
                   uint32_t extraBits, WallPieceLook look) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (task->objectWork->nextAction == 0 && SceneryRangeOut(task)) return;
    ModelColliWork* w = ModelColliAttach(task, texlist, drawModel);
    if (w == nullptr) return;
    w->display = uint8_t(look);
    if (drawModel != nullptr) task->display = &WallPieceDisplay;
    task->exec = &WallPieceExec;
    task->destructor = &WallPieceDestructor;
    ModelColliEnter(task, w, collision, extraBits);
}

void WallPieceExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o->nextAction == 0 && SceneryRangeOut(task)) return;
    ModelColliWork* w = WallOf(task);
    if (w == nullptr) return;
    ModelColliMarkNear(o, w);
    if (o->collision != nullptr) CollisionRegister(task);
}

void WallPieceDisplay(Task* task) {
    ModelColliWork* w = task != nullptr ? WallOf(task) : nullptr;
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || o == nullptr) return;
    if (w->drawModel == nullptr) {
        if (w->plain == 0 || vxPushMatrix() == 0) return;
        SceneryPlaceZYX(vxCurrentMatrix(), o);
        DrawSceneryPlainBox(kWallPlainHalf);
        vxPopMatrix();
        return;
    }
    // The draw model's centre in the world, for the choice of lights.
    VxMatrix placed;
    vxIdentityMatrix(&placed);
    SceneryPlaceZYX(&placed, o);
    const VxVector local = {w->drawModel->center[0], w->drawModel->center[1], w->drawModel->center[2]};
    VxVector centre;
    vxTransformPoint(&placed, &centre, &local);
    vxSetTexlist(w->texlist);
    if (vxPushMatrix() == 0) return;
    SceneryPlaceZYX(vxCurrentMatrix(), o);
    EnableNearPointLights(&centre, w->drawModel->r);
    SetPointLightTransform(&o->pos, &o->ang);
    const bool control = w->display == uint8_t(WallPieceLook::kLitControl);
    if (control) VxDrawFlags |= kWallDrawControl;
    vxDrawMeshModel(w->drawModel);
    if (control) VxDrawFlags &= ~kWallDrawControl;
    DisablePointLights();
    vxPopMatrix();
}

// The record is a model object's: its entry leaves the list the same way.
void WallPieceDestructor(Task* task) { ModelColliDestructor(task); }

void ObjectPumWall(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    LoadWall(task, SceneryItem::WallSolid, SceneryItem::WallModel, SceneryTexlist(), 0, WallPieceLook::kLit);
}

void ObjectPumSasi(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    if (task->child == nullptr) {
        Task* child = CreateChildTask(kTaskWorkObject | kTaskWorkAux, &WallPieceExec, task);
        if (child != nullptr) {
            // The second part stands where the first does and never checks
            // the range itself: it goes with its parent.
            ObjectWork* c = child->objectWork;
            c->pos = task->objectWork->pos;
            c->ang = task->objectWork->ang;
            c->scale = task->objectWork->scale;
            c->nextAction = 1;
            LoadWall(child, SceneryItem::WallPairSolid2, SceneryItem::WallPairModel2, nullptr, 0,
                     WallPieceLook::kLitControl);
        }
    }
    LoadWall(task, SceneryItem::WallPairSolid1, SceneryItem::WallPairModel1, SceneryTexlist(), kWallPairExtraBits,
             WallPieceLook::kLitControl);
}

// ---- Gravestone ----

int32_t GraveStoneSway(uint16_t phase, uint32_t frame) {
    const uint32_t angle = (uint32_t(phase) + frame) * 2560u;
    return crt::FloatToInt(vxSin(int32_t(angle & 0xFFFFu)) * 3.0f * kDegreesToAngleF);
}

void GraveStoneLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* w = static_cast<GraveStoneWork*>(SceneryAttachWork(task, sizeof(GraveStoneWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->display = &GraveStoneDisplay;
    task->exec = &GraveStoneExec;
    task->destructor = &GraveStoneDestructor;
    o->spare = uint16_t(crt::FloatToInt(crt::Rand01() * 60.0f));
    w->set = uint8_t(o->ang.x & 1);
    const bool second = w->set != 0;
    w->texlist = SceneryTexlist();
    w->base = SceneryMesh(second ? SceneryItem::GraveBase1 : SceneryItem::GraveBase0);
    w->swing = SceneryMeshNode(second ? SceneryItem::GraveSwing1 : SceneryItem::GraveSwing0);
    w->lightRadius =
        SceneryFloat(second ? SceneryItem::GraveLight1 : SceneryItem::GraveLight0, kGraveDefaultLightRadius);
    if (const VxObject* solid = ScenerySolid(second ? SceneryItem::GraveSolid1 : SceneryItem::GraveSolid0)) {
        SceneryUprightCopy(solid, &w->copy, o, 0);
        const uint32_t attribute = ModelColliSizeAttribute(SceneryCopyRadius(&w->copy) + kGraveNearMargin, kGraveBits);
        w->entered = AddDynamicCollision(attribute, task, &w->copy) == 0 ? 1 : 0;
    }
    CollisionInitShared(task, GraveShape, 1, kObjectCollisionClass);
}

void GraveStoneExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    GraveStoneWork* w = GraveOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    const VxVector at = {w->copy.pos[0], w->copy.pos[1], w->copy.pos[2]};
    SceneryMarkNear(o, &w->copy, at, kGraveNearMargin);
    CollisionRegister(task);
}

void GraveStoneDisplay(Task* task) {
    GraveStoneWork* w = task != nullptr ? GraveOf(task) : nullptr;
    if (w == nullptr || !SceneryPushYaw(task->objectWork)) return;
    const ObjectWork* o = task->objectWork;
    if (w->texlist != nullptr) vxSetTexlist(w->texlist);
    if (w->base != nullptr) {
        EnableNearPointLights(&o->pos, w->lightRadius);
        SetPointLightTransform(&o->pos, &o->ang);
        vxDrawMeshModel(w->base);
        DisablePointLights();
    } else {
        DrawSceneryPlainBox(kGravePlainHalf);
    }
    if (w->swing != nullptr) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, w->swing->pos[0], w->swing->pos[1], w->swing->pos[2]);
        const int32_t sway = GraveStoneSway(o->spare, StageFrameCounter);
        if (sway != 0) vxRotateZ(m, sway);
        vxDrawMeshModel(w->swing->meshModel());
    }
    vxPopMatrix();
}

void GraveStoneDestructor(Task* task) {
    GraveStoneWork* w = task != nullptr ? GraveOf(task) : nullptr;
    if (w == nullptr) return;
    SceneryDropCopy(task, &w->copy);
}

// ---- Carriable fruit and skull ----

void CarryFruitLoad(Task* task) {
    if (!SetUpCarriable(task, SceneryChunk(SceneryItem::FruitModel), true)) return;
    task->display = &CarryFruitDisplay;
}

void CarrySkullLoad(Task* task) {
    if (!SetUpCarriable(task, SceneryMesh(SceneryItem::CarrySkullModel), false)) return;
    task->display = &CarrySkullDisplay;
}

void CarryFruitExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    if ((o->flags & kObjectFlagHeld) != 0) {
        const int32_t carrier = GetPlayerCarrying(task);
        if (carrier >= 0 && PlayerObjectWorks[carrier] != nullptr) {
            o->ang.y = 0x4000 - PlayerObjectWorks[carrier]->ang.y;
            FirstPickUp(task);
        }
    }
    // The physics step registers the collision while the fruit is not held.
    UpdateObjectMoveWork(task);
}

void CarryFruitDisplay(Task* task) {
    if (task == nullptr || !SceneryPushYaw(task->objectWork)) return;
    if (task->spare[0] != 0) vxSetTexlist(reinterpret_cast<VxTexlist*>(task->spare[0]));
    if (task->userWork != nullptr) vxDrawChunkModel(reinterpret_cast<VxChunkModel*>(task->userWork));
    else DrawSceneryPlainBox(kFruitPlainHalf);
    vxPopMatrix();
}

void CarrySkullDisplay(Task* task) {
    if (task == nullptr || !SceneryPushYaw(task->objectWork)) return;
    if (task->spare[0] != 0) vxSetTexlist(reinterpret_cast<VxTexlist*>(task->spare[0]));
    if (task->userWork != nullptr) epDrawModel(reinterpret_cast<VxMeshModel*>(task->userWork));
    else DrawSceneryPlainBox(kFruitPlainHalf);
    vxPopMatrix();
}

void CarryFruitDestructor(Task* task) {
    if (task == nullptr) return;
    FreeObjectMoveWork(task);
    // The model and the texture list are the stage data's.
    task->userWork = nullptr;
    task->spare[0] = 0;
}
