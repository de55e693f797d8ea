// Stage 7's breakable cart and wall torch: see cart_torch.h.
#include "src/stg07/cart_torch.h"

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "port/vx_state.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/enemy_work.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/model_colli.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/static_model.h"
#include "src/stg07/objects_data.h"

namespace {

constexpr float kCartTorchNearMargin = 15.0f;
constexpr float kCartPlainHalf = 8.0f;
constexpr float kTorchPlainHalf = 4.0f;
constexpr int32_t kCartTorchObjectClass = 4;

// The cart's box: solid for players only through its land copy; the box
// takes the attacks.
const CollisionShape kCartShape = {0, kShapeBox, 0x70, 0xE0, 0, {0.0f, 4.0f, 0.0f}, 15.0f, 4.0f, 10.0f, 0, 0, 0};
// The torch's sphere.
const CollisionShape kTorchShape = {0, kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 9.0f, 0.0f, 0.0f, 0, 0, 0};

void CartTorchMarkNear(ObjectWork* o, const MovingCollisionRecord* r) {
    const VxVector centre = {r->centre[0], r->centre[1], r->centre[2]};
    SceneryMarkNear(o, &r->copy, centre, kCartTorchNearMargin);
}

bool AttackedByPlayer(Task* task) {
    const CollisionRecord* c = task->objectWork->collision;
    if (c == nullptr || (c->flags & kCollisionTouched) == 0 || c->lastPartner == nullptr) return false;
    Task* by = c->lastPartner->owner;
    return by != nullptr && IsObjectHitByPlayerAttack(task, by) != 0;
}

void Burst(Task* task) {
    ObjectWork* o = task->objectWork;
    const VxVector centre = {o->pos.x, o->pos.y + 10.0f, o->pos.z};
    for (int32_t i = 0; i < kCartPuffs; ++i) {
        const float size = 3.0f + 4.0f * crt::Rand01();
        const float speed = 1.0f + 0.7f * crt::Rand01();
        const float offset = 6.0f + 3.0f * crt::Rand01();
        SpawnSmokePuffRandomDir(&centre, offset, speed, size);
    }
    o->character = 1;
    // Player 0 is bounced whoever broke the cart.
    BouncePlayerAfterHit(0);
    AddScore(kCartScore);
    PlaySoundEffect(kCartBreakEffect, 0, 0, 0);
}

// The matrix of the object's place: translated, turned about z, y and x.
bool PushPlace(const ObjectWork* o) {
    if (o == nullptr || vxPushMatrix() == 0) return false;
    SceneryPlaceZYX(vxCurrentMatrix(), o);
    return true;
}

}  // namespace

// ---- Cart ----

MitruckWork* MitruckWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<MitruckWork*>(task->velocityWork) : nullptr;
}

void MitruckLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* w = static_cast<MitruckWork*>(SceneryAttachWork(task, sizeof(MitruckWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->display = &MitruckDisplay;
    task->exec = &MitruckExec;
    task->destructor = &MitruckDestructor;
    o->nextAction = 0;
    o->character = kCartWhole;
    w->model = Stg07ObjectMesh(Stg07ObjectItem::CartModel);
    w->texlist = Stg07ObjectTexlist(Stg07ObjectItem::CartTexlist);
    w->pieces = Stg07ObjectPieces(Stg07ObjectItem::CartPieces, &w->pieceCount);
    if (const VxObject* solid = Stg07ObjectSolid(Stg07ObjectItem::CartSolid)) {
        ModelColliPlaceCopy(task, solid, &w->moving.copy, w->moving.centre);
        const uint32_t attribute =
            ModelColliSizeAttribute(SceneryCopyRadius(&w->moving.copy) + kCartTorchNearMargin, kCartBits);
        // A full list leaves the cart drawn but not solid.
        if (AddDynamicCollision(attribute, task, &w->moving.copy) != 0) w->moving.copy.model = nullptr;
    }
    CollisionInit(task, &kCartShape, 1, kCartTorchObjectClass);
}

void MitruckExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    MitruckWork* w = MitruckWorkOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o->character == kCartWhole) {
        if (AttackedByPlayer(task)) Burst(task);
        else CollisionRegister(task);
    } else {
        const uint8_t count = o->character;
        if (count == kCartPiecesAt && w->pieces != nullptr && w->pieceCount > 0) {
            const VxVector velocity = {0.0f, 0.4f, 0.0f};
            Crash3DSpawnPieces(o->ang.y, &o->pos, w->pieces, w->pieceCount, 0.9f, 0.5f, o->pos.y - 10000.0f, &velocity,
                               0);
        }
        if (count > kCartLastCount) {
            // Gone for good: the placement never brings it back.
            if (task->setEntry != nullptr) DestroySetObject(task);
            else task->exec = &FreeTask;
        }
        o->character = uint8_t(count + 1);
    }
    CartTorchMarkNear(o, &w->moving);
}

void MitruckDisplay(Task* task) {
    MitruckWork* w = MitruckWorkOf(task);
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || o == nullptr) return;
    if (w->texlist != nullptr) vxSetTexlist(w->texlist);
    if (!PushPlace(o)) return;
    if (w->model != nullptr) epDrawModel(w->model);
    else DrawStg07PlainBox(kCartPlainHalf);
    vxPopMatrix();
}

void MitruckDestructor(Task* task) {
    MitruckWork* w = MitruckWorkOf(task);
    if (w == nullptr) return;
    SceneryDropCopy(task, &w->moving.copy);
}

// ---- Torch ----

int32_t TorchFlameFrame(uint32_t stageFrame) { return int32_t(stageFrame & uint32_t(kTorchFlameFrames - 1)); }

void MilumpLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    FreeWorkSlotsBeforeBorrowing(task, true);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(Stg07ObjectMesh(Stg07ObjectItem::TorchModel));
    task->auxWork = reinterpret_cast<TaskAuxWork*>(Stg07ObjectTexlist(Stg07ObjectItem::TorchTexlist));
    task->userWork = reinterpret_cast<TaskUserWork*>(
        Stg07ObjectTexlist(Stg07ObjectItem::TorchFlameTexlist, uint32_t(kTorchFlameFrames)));
    task->display = &MilumpDisplay;
    task->sortedDisplay = &MilumpFlameDisplay;
    task->destructor = &MilumpDestructor;
    task->exec = &MilumpExec;
    CollisionInit(task, &kTorchShape, 1, kCartTorchObjectClass);
}

void MilumpExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    const ObjectWork* o = task->objectWork;
    for (int32_t p = 0; p < 2; ++p) {
        // In one-player play there is no second player to light.
        if (PlayerTasks[p] == nullptr || PlayerObjectWorks[p] == nullptr) continue;
        if (StageLight* light = AddObjectLightForPlayer(p, &o->pos, &kTorchLight, kTorchLightRange))
            JitterObjectLight(light);
    }
    CollisionRegister(task);
}

void MilumpDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    if (task->auxWork != nullptr) vxSetTexlist(reinterpret_cast<VxTexlist*>(task->auxWork));
    if (!PushPlace(o)) return;
    if (task->velocityWork != nullptr) epDrawModel(reinterpret_cast<VxMeshModel*>(task->velocityWork));
    else DrawStg07PlainBox(kTorchPlainHalf);
    vxPopMatrix();
}

void MilumpFlameDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    auto* flames = task != nullptr ? reinterpret_cast<VxTexlist*>(task->userWork) : nullptr;
    if (o == nullptr || flames == nullptr) return;
    vxSetTexlist(flames);
    if (!PushPlace(o)) return;
    {
        const VxFogOffScope fogOff;
        if (vxRenderState != nullptr)
            vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | kTorchFlameBlendBits;
        const VxVector at = {0.0f, 0.0f, 0.0f};
        DrawTexlistBillboard(TorchFlameFrame(StageFrameCounter), &at, 0, kTorchFlameHalf, kTorchFlameHalf, 0xFFFFFFFFu,
                             1, 0.0f);
        if (vxRenderState != nullptr)
            vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | kTorchAfterBlendBits;
    }
    vxPopMatrix();
}

void MilumpDestructor(Task* task) {
    if (task == nullptr) return;
    // Borrowed stage data, not records of the task's.
    task->velocityWork = nullptr;
    task->auxWork = nullptr;
    task->userWork = nullptr;
}
