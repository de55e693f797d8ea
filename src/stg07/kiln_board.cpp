// Stage 7's kiln, information board, door panel and sign: see kiln_board.h.
#include "src/stg07/kiln_board.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/stagecommon/model_colli.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/static_model.h"
#include "src/stagecommon/street_objects.h"
#include "src/stg07/objects_data.h"

namespace {

constexpr float kKilnBoardNearMargin = 15.0f;
constexpr uint32_t kSolidBits = 0x81u;
constexpr int32_t kKilnBoardObjectClass = 4;
constexpr float kKilnPlainHalf = 12.0f;
constexpr float kBoardPlainHalf = 8.0f;

// The kiln's shapes: the door first (struck by stronger shapes), then two
// upright capsules.
const CollisionShape kKilnShapes[3] = {
    {0, kShapeBox, 0x77, 0x20, kShapeVulnerable, {0.0f, 6.0f, 18.0f}, 11.0f, 6.0f, 1.0f, 0, 0, 0},
    {0, kShapeCapsule, 0x77, 0, 0, {0.0f, 37.5f, 4.0f}, 5.0f, 10.5f, 0.0f, 0, 0, 0},
    {0, kShapeCapsule, 0x77, 0, 0, {0.0f, 26.0f, 4.0f}, 14.0f, 0.0f, 0.0f, 0, 0, 0},
};
// The door panel's box.
const CollisionShape kDoorShape = {0, kShapeBox, 0x77, 0, 0, {1.5f, -13.0f, 0.0f}, 3.0f, 18.0f, 25.0f, 0, 0, 0};

// A hit by a treasure hunter in one of the opening actions.
bool HunterOpens(const CollisionHit* hit) {
    const Task* partner = hit->partner;
    if (partner == nullptr) return false;
    const int32_t character = GetPlayerCharacterOfTask(partner);
    if (character < kKilnFirstHunter || character > kKilnLastHunter) return false;
    // A player's child task acts for its player.
    const Task* player = partner->parent != nullptr ? partner->parent : partner;
    if (player->objectWork == nullptr) return false;
    const uint8_t action = player->objectWork->action;
    return action >= kKilnFirstAction && action <= kKilnLastAction;
}

void EnterSolid(Task* task, VxObject* copy) {
    if (copy->model == nullptr) return;
    const uint32_t attribute = ModelColliSizeAttribute(SceneryCopyRadius(copy) + kKilnBoardNearMargin, kSolidBits);
    // A full list leaves the object drawn but not solid.
    if (AddDynamicCollision(attribute, task, copy) != 0) copy->model = nullptr;
}

}  // namespace

// ---- Kiln ----

void MikilnLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* w = static_cast<MikilnWork*>(SceneryAttachWork(task, sizeof(MikilnWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->display = &MikilnDisplay;
    task->exec = &MikilnExec;
    task->destructor = &MikilnDestructor;
    o->nextAction = kKilnClosed;
    o->spare = 0;
    w->body = Stg07ObjectMesh(Stg07ObjectItem::KilnBody);
    w->door = Stg07ObjectMeshNode(Stg07ObjectItem::KilnDoor);
    w->texlist = Stg07ObjectTexlist(Stg07ObjectItem::KilnTexlist);
    if (const VxObject* solid = Stg07ObjectSolid(Stg07ObjectItem::KilnSolid)) {
        SceneryUprightCopy(solid, &w->copy, o, 0);
        EnterSolid(task, &w->copy);
    }
    CollisionInit(task, kKilnShapes, 3, kKilnBoardObjectClass);
}

void MikilnExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    MikilnWork* w = reinterpret_cast<MikilnWork*>(task->velocityWork);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    switch (o->nextAction) {
        case kKilnClosed:
            if ((o->flags & kKilnStruckFlag) != 0) {
                CollisionResetHitIterator();
                for (const CollisionHit* hit = CollisionNextPlayerHit(task); hit != nullptr;
                     hit = CollisionNextPlayerHit(task)) {
                    if (!HunterOpens(hit)) continue;
                    o->nextAction = kKilnBreaking;
                    o->spare = kKilnCountdown;
                }
            }
            break;
        case kKilnBreaking:
            if (o->spare == 0) {
                o->nextAction = kKilnOpening;
                o->spare = 0;
                // The door no longer stands in the way.
                CollisionDisableShape(task, 0);
            } else {
                --o->spare;
            }
            break;
        case kKilnOpening:
            o->spare = o->spare + kKilnDoorStep < kKilnDoorOpen ? uint16_t(o->spare + kKilnDoorStep) : kKilnDoorOpen;
            break;
        default: break;
    }
    CollisionRegister(task);
    SceneryMarkNear(o, &w->copy, o->pos, kKilnBoardNearMargin);
}

void MikilnDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const MikilnWork* w = task != nullptr ? reinterpret_cast<const MikilnWork*>(task->velocityWork) : nullptr;
    if (o == nullptr || w == nullptr) return;
    if (w->texlist != nullptr) vxSetTexlist(w->texlist);
    if (!SceneryPushYaw(o)) return;
    VxMatrix* m = vxCurrentMatrix();
    if (w->body != nullptr) epDrawModel(w->body);
    else DrawStg07PlainBox(kKilnPlainHalf);
    if (w->door != nullptr) {
        vxTranslate(m, w->door->pos[0], w->door->pos[1], w->door->pos[2]);
        if (o->nextAction == kKilnOpening && o->spare != 0) vxRotateX(m, o->spare);
        epDrawModel(w->door->meshModel());
    }
    vxPopMatrix();
}

void MikilnDestructor(Task* task) {
    MikilnWork* w = task != nullptr ? reinterpret_cast<MikilnWork*>(task->velocityWork) : nullptr;
    if (w == nullptr) return;
    SceneryDropCopy(task, &w->copy);
}

// ---- Board ----

int32_t BoardPictureIndex(float scaleX) {
    const float a = std::fabs(scaleX);
    // Beyond the integer range (or not a number) the picture is the first.
    if (!(a < 2147483648.0f)) return 0;
    return crt::FloatToInt(a) % kBoardPictures;
}

void MiinfoLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* w = static_cast<MiinfoWork*>(SceneryAttachWork(task, sizeof(MiinfoWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    task->display = &MiinfoDisplay;
    task->exec = &MiinfoExec;
    task->destructor = &MiinfoDestructor;
    if (const VxObject* picture = Stg07ObjectChunkNode(Stg07ObjectItem::BoardPicture))
        w->picture = picture->chunkModel();
    w->pictures = Stg07ObjectTexlist(Stg07ObjectItem::BoardPictureTexlist, uint32_t(kBoardPictures));
    w->frame = Stg07ObjectMesh(Stg07ObjectItem::BoardFrame);
    w->frameTexlist = Stg07ObjectTexlist(Stg07ObjectItem::BoardFrameTexlist);
    if (const VxObject* solid = Stg07ObjectSolid(Stg07ObjectItem::BoardSolid)) {
        ModelColliPlaceCopy(task, solid, &w->copy, w->centre);
        EnterSolid(task, &w->copy);
    }
}

void MiinfoExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    const MiinfoWork* w = reinterpret_cast<const MiinfoWork*>(task->velocityWork);
    if (w == nullptr) return;
    const VxVector centre = {w->centre[0], w->centre[1], w->centre[2]};
    SceneryMarkNear(task->objectWork, &w->copy, centre, kKilnBoardNearMargin);
}

void MiinfoDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const MiinfoWork* w = task != nullptr ? reinterpret_cast<const MiinfoWork*>(task->velocityWork) : nullptr;
    if (o == nullptr || w == nullptr) return;
    if (vxPushMatrix() == 0) return;
    SceneryPlaceZYX(vxCurrentMatrix(), o);
    if (w->picture != nullptr) {
        // The placement's scale x picks the picture.
        SetFirstStripTexture(w->picture, BoardPictureIndex(o->scale.x));
        if (w->pictures != nullptr) vxSetTexlist(w->pictures);
        vxDrawChunkModel(w->picture);
    }
    if (w->frame != nullptr) {
        if (w->frameTexlist != nullptr) vxSetTexlist(w->frameTexlist);
        vxDrawMeshModel(w->frame);
    }
    if (w->picture == nullptr && w->frame == nullptr) DrawStg07PlainBox(kBoardPlainHalf);
    vxPopMatrix();
}

void MiinfoDestructor(Task* task) {
    MiinfoWork* w = task != nullptr ? reinterpret_cast<MiinfoWork*>(task->velocityWork) : nullptr;
    if (w == nullptr) return;
    SceneryDropCopy(task, &w->copy);
}

// ---- Door panel ----

void CmdoorLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (!StaticModelSetup(task, Stg07ObjectMesh(Stg07ObjectItem::DoorModel),
                          Stg07ObjectTexlist(Stg07ObjectItem::DoorTexlist)))
        return;
    // Turned about y alone, never swaying.
    task->objectWork->nextAction = 0;
    task->objectWork->action = 0;
    task->display = &CmdoorDisplay;
    CollisionInit(task, &kDoorShape, 1, kKilnBoardObjectClass);
}

void CmdoorDisplay(Task* task) { StaticModelDisplay(task); }

// ---- Sign ----

void SignLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, StaticModelRange(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    o->action = kComObjRangeCheck;
    FreeWorkSlotsBeforeBorrowing(task, false);
    VxMeshModel* model = Stg07ObjectMesh(Stg07ObjectItem::SignModel);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(model);
    task->auxWork = reinterpret_cast<TaskAuxWork*>(Stg07ObjectTexlist(Stg07ObjectItem::SignTexlist));
    // Without its model the sign is a plain box.
    task->display = model != nullptr ? &ComObjDisplayMeshY : &StaticModelDisplay;
    task->exec = &ComObjExec;
    task->destructor = &StaticModelDestructor;
}
