// Stage 6's propeller float: see propeller.h.
#include "src/stg06/propeller.h"

#include <cmath>
#include <string>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/ef_particles.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stg06/stage_say.h"

namespace {

constexpr const char* kPropellerSource = "propeller.cpp";
// A third of a turn, and the blades' offset from it.
constexpr int32_t kThirdTurn = 21845;
constexpr int32_t kBladeOffset = 5461;
constexpr float kBladeRadius = 9.0f;
constexpr float kBladeHeight = -16.0f;

const CollisionShape kPropellerShapes[kPropellerShapeCount] = {
    {kPropellerShapeKind, kShapeSphere, 0x70, 0, 0, {0.0f, -8.0f, 0.0f}, 8.0f, 0.0f, 0.0f, 0, 0, 0},
    {kPropellerShapeKind, kShapeCapsule, 0x77, 0, 0, {0.0f, -16.44f, 0.0f}, 6.0f, 10.0f, 0.0f, 0, 0, 0},
    {kPropellerShapeKind, kShapeBox, 0x77, 0, 0, {0.0f, kBladeHeight, 0.0f}, 7.0f, 6.5f, 1.0f, 0, 0, 0},
    {kPropellerShapeKind, kShapeBox, 0x77, 0, 0, {0.0f, kBladeHeight, 0.0f}, 7.0f, 6.5f, 1.0f, 0, 0, 0},
    {kPropellerShapeKind, kShapeBox, 0x77, 0, 0, {0.0f, kBladeHeight, 0.0f}, 7.0f, 6.5f, 1.0f, 0, 0, 0},
};

// The float's model tree, or null (said once for each data module).
VxObject* FloatTree() {
    VxObject* node = FindStageModelNode(kPropellerModelName);
    if (node != nullptr && node->model != nullptr) return node;
    SayOncePerDataModule(std::string("stage 6: no propeller float model ") + kPropellerModelName +
                         ", a plain box stands in\n");
    return nullptr;
}

VxObject* ColumnNode() {
    VxObject* node = FindStageModelNode(kPropellerColumnName);
    return node != nullptr && node->model != nullptr ? node : nullptr;
}

VxTexlist* FloatTexlist() {
    auto* list = static_cast<VxTexlist*>(FindStageData(kPropellerTexlistName));
    return list != nullptr && InsideDataModule(list, sizeof(VxTexlist)) ? list : nullptr;
}

// The landing on the pad (or a touch of the body) by the player of the last
// contact, as the collision pass left it.
void HandleContact(Task* task, PropellerWork* w) {
    ObjectWork* o = task->objectWork;
    CollisionRecord* record = o->collision;
    if (record == nullptr || record->lastPartner == nullptr) return;
    const int32_t player = GetPlayerNumberOfTask(record->lastPartner->owner);
    if (player < 0 || player >= kPlayerSlotCount) return;
    ObjectWork* po = PlayerObjectWorks[player];
    PlayerWork* pw = PlayerWorks[player];
    PlayerVelocityWork* pv = PlayerVelocityWorks[player];
    if (po == nullptr || pw == nullptr || pv == nullptr) return;

    const VxVector padCentre = {o->pos.x, o->pos.y - 8.0f, o->pos.z};
    if (record->lastOwnShape != kPropellerPadShape && IsPlayerNearPoint(&padCentre, 8.0f) == 0) {
        // A touch of the body or the blades from the side: only the spin.
        if ((record->flags & kCollisionCarries) != 0) w->spinSpeed += 0.05f;
        return;
    }

    PlaySoundEffect(kPropellerLandEffect, SoundOwnerKey(task), 0, 0);
    VxVector v = PlayerVelocityOf(pv)->velocity;
    float s = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    PropellerLimitHorizontal(s, &v.x, &v.z);
    w->spinSpeed = 0.7f * s;
    if (v.y < 0.0f) {
        if (s < 1.0f) s = 1.0f;
        SetPlayerPosition(player, po->pos.x, po->pos.y + 0.1f, po->pos.z);
        SetPlayerVelocity(player, -v.x, s + 0.1f, -v.z);
        if (s > 2.0f) {
            const float dx = po->pos.x - o->pos.x, dz = po->pos.z - o->pos.z;
            const int32_t heading = crt::FloatToInt(std::atan2(dx, dz) * kRadiansToAngle2PlacesF);
            po->ang.y = int32_t(uint32_t(0xC000) - uint32_t(heading));
        }
        pw->noControlTimer = kPropellerNoControlFrames;
    }
    w->riseSpeed = -0.33f * s;
    o->character = kPropellerDipFrames;
    w->recoverStep = 1.75f * s / float(kPropellerDipFrames);
    const VxVector ring = {o->pos.x, o->pos.y - 9.0f, o->pos.z};
    SpawnSmokePuffRing(&ring, 5.0f, 2.8f, 7);
    Vibrate(player, 15, 0, 4);
}

void StepFloat(Task* task, PropellerWork* w) {
    ObjectWork* o = task->objectWork;
    CollisionRecord* record = o->collision;
    // The dip.
    if (o->character > 0) {
        --o->character;
        w->riseSpeed += w->recoverStep;
        if (record != nullptr) {
            if (o->character > 17) record->flags = uint16_t(record->flags & ~kCollisionNearList);
            else record->flags = uint16_t(record->flags | kCollisionNearList);
        }
        if (o->character == 10) PlaySoundEffect(kPropellerDipEffect, SoundOwnerKey(task), 0, 0);
    }
    // The float's bob.
    const float lastY = o->pos.y;
    const float rest = w->baseHeight + kPropellerRestHeight;
    w->spinSpeed *= 0.98f;
    if (o->character == 0) w->riseSpeed *= 0.99f;
    w->riseSpeed -= 0.1f;
    o->pos.y += w->riseSpeed;
    if (o->pos.y < rest) {
        w->riseSpeed += 0.1f;
        if (std::fabs(w->riseSpeed) > 1.0f) {
            const VxVector at = {o->pos.x, o->pos.y - 22.0f, o->pos.z};
            SpawnSmokePuffRing(&at, 8.0f, 2.5f, 8);
            SpawnSmokePuffHexRing(&at, 5.0f, 1.5f);
            PlaySoundEffect(kPropellerBumpEffect, SoundOwnerKey(task), 0, 0);
        }
        if (w->riseSpeed > 1.0f) w->riseSpeed = 1.0f;
        if (w->riseSpeed < -1.0f) w->riseSpeed = -1.0f;
        w->riseSpeed *= 0.97f;
        o->pos.y = rest;
    }
    const float top = w->baseHeight + o->scale.y + 50.0f;
    if (o->pos.y > top) o->pos.y = top;
    // The propeller follows the motion.
    w->spinSpeed = (o->pos.y - lastY) * 0.02f + w->spinSpeed * 0.98f;
    w->angle =
        int32_t(uint32_t(w->angle) + uint32_t(crt::FloatToInt(w->spinSpeed / 31.4f * 360.0f * kDegreesToAngleF)));
    // The blades turn with it.
    if (record != nullptr && record->shapes != nullptr && record->shapeCount >= kPropellerShapeCount) {
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t a =
                int32_t(uint32_t(0) - uint32_t(w->angle) - uint32_t(kBladeOffset) + uint32_t(kThirdTurn) * uint32_t(k));
            CollisionShape& blade = record->shapes[2 + k];
            blade.angleY = a;
            VxMatrix m;
            vxIdentityMatrix(&m);
            vxRotateY(&m, a);
            const VxVector out = {kBladeRadius, 0.0f, 0.0f};
            VxVector c;
            vxTransformPoint(&m, &c, &out);
            blade.centre.x = c.x;
            blade.centre.z = c.z;
        }
    }
}

// The float's data, taken at each load (the data module stays loaded while
// the stage's tasks live), so that no draw looks names up.
struct PropellerLook {
    VxObject* tree;
    VxObject* column;
    VxTexlist* texlist;
};
PropellerLook gPropellerLook = {};

void DrawNodeModel(const VxObject* node) {
    if (node != nullptr && node->model != nullptr) epDrawModel(node->meshModel());
}

}  // namespace

void PropellerLimitHorizontal(float speed, float* vx, float* vz) {
    if (!(speed > 2.0f)) return;
    const float h = std::sqrt(*vx * *vx + *vz * *vz);
    float to = 0.0f;
    if (h > 0.4f) to = 0.4f;
    else if (h > 0.01f) to = 0.2f;
    else return;
    *vx = *vx / h * to;
    *vz = *vz / h * to;
}

PropellerWork* PropellerWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<PropellerWork*>(task->velocityWork) : nullptr;
}

void PropellerLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    auto* w = static_cast<PropellerWork*>(CallocTagged(1, sizeof(PropellerWork), kPropellerSource, __LINE__));
    if (w == nullptr) return;
    // The slot may hold a velocity record of the row's work flags: it gives way.
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    ObjectWork* o = task->objectWork;
    o->nextAction = 0;
    if (CollisionInit(task, kPropellerShapes, kPropellerShapeCount, 4) != 0 && o->collision != nullptr)
        o->collision->flags = uint16_t(o->collision->flags | kCollisionNearList);
    task->display = PropellerDisplay;
    task->sortedDisplay = PropellerSortedDisplay;
    task->exec = PropellerExec;
    task->destructor = PropellerDestructor;
    w->baseHeight = o->pos.y;
    o->pos.y += kPropellerRestHeight;
    o->kind = kPropellerKind;
    gPropellerLook = {FloatTree(), ColumnNode(), FloatTexlist()};
}

void PropellerExec(Task* task) {
    if (CheckRangeOutDefault(task) != 0) return;
    PropellerWork* w = PropellerWorkOf(task);
    ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) return;
    HandleContact(task, w);
    if (TimeStopMask == 0 || task->spare[1] != 0) StepFloat(task, w);
    if (TimeStopMask == 0) task->spare[1] = 0;
    CollisionCalcRadius(task);
    CollisionRegister(task);
}

void PropellerDisplay(Task* task) {
    const PropellerWork* w = PropellerWorkOf(task);
    const ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) return;
    if (gPropellerLook.texlist != nullptr) vxSetTexlist(gPropellerLook.texlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y - kPropellerRestHeight, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    const VxObject* tree = gPropellerLook.tree;
    if (tree == nullptr) {
        vxTranslate(m, 0.0f, kPropellerRestHeight - 8.0f, 0.0f);
        vxDrawPlainBox3D(8.0f, 8.0f, 8.0f, kPropellerPlainColour);
        vxPopMatrix();
        return;
    }
    DrawNodeModel(tree);
    const VxObject* propeller = tree->child.get();
    if (propeller != nullptr) {
        if (vxPushMatrix() != 0) {
            VxMatrix* p = vxCurrentMatrix();
            vxTranslate(p, propeller->pos[0], propeller->pos[1], propeller->pos[2]);
            vxRotateY(p, -w->angle);
            DrawNodeModel(propeller);
            vxPopMatrix();
        }
        const VxObject* pad = propeller->sibling.get();
        if (pad != nullptr && vxPushMatrix() != 0) {
            VxMatrix* p = vxCurrentMatrix();
            vxTranslate(p, pad->pos[0], pad->pos[1] - kPropellerPadDipPerFrame * float(o->character), pad->pos[2]);
            DrawNodeModel(pad);
            vxPopMatrix();
        }
    }
    vxPopMatrix();
}

void PropellerSortedDisplay(Task* task) {
    const PropellerWork* w = PropellerWorkOf(task);
    const ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) return;
    VxObject* column = gPropellerLook.column;
    if (column == nullptr) return;
    VxFogOffScope fogOff;
    if (gPropellerLook.texlist != nullptr) vxSetTexlist(gPropellerLook.texlist);
    const float heights[2] = {o->pos.y, w->baseHeight + o->scale.y + 50.0f};
    for (float y : heights) {
        if (vxPushMatrix() == 0) return;
        vxTranslate(vxCurrentMatrix(), o->pos.x, y, o->pos.z);
        vxDrawMeshModel(column->meshModel());
        vxPopMatrix();
    }
}

void PropellerDestructor(Task* task) {
    if (task != nullptr && task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
}
