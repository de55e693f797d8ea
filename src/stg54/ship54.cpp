// Stage 54's ship ("SHIP"): see stg54.h.
//
// Placement: position, Y angle, scale X = size - 1, scale Y = speed - 1 (the
// motion's frame advances by (scale Y + 1) x 0.667 a frame: -1 stands, -2
// runs backwards), scale Z: an even whole part of |Z| collides (a land node
// scaled by the size, rocking with the motion's root), an odd one never.
// The engine is heard within 1,500 of the nearer player.
#include <cmath>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_land_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg54/stg54.h"
#include "src/stg54/stg54_data.h"

namespace stg54 {
namespace {

constexpr uint32_t kShipLandAttributes = 1u;
constexpr uint32_t kShipPlainColour = 0xFF806040u;
constexpr uint32_t kShipTreeMostNodes = 4096;

float& ShipFrameWord(Task* task) { return *reinterpret_cast<float*>(&task->spare[0]); }
float ShipSize(const ObjectWork* o) { return o->scale.x + 1.0f; }

// The nodes of a tree of the data module (0 when a node lies outside it or
// the tree is too deep), or of a program's own tree.
uint32_t ShipTreeNodes(const VxObject* root, bool own) {
    bool whole = false;
    const uint32_t n = CountModuleTreeNodes(root, own, kShipTreeMostNodes, &whole);
    return whole ? n : 0;
}

VxObject* ShipTree() {
    StageItemFinds<Stg54Data>& finds = Stg54Finds();
    VxObject* tree = finds.Node(Stg54Data::ShipTree);
    if (tree == nullptr) return nullptr;
    if (ShipTreeNodes(tree, finds.Overridden(Stg54Data::ShipTree) != nullptr) == 0) {
        finds.SayMissing(Stg54Data::ShipTree, " has a node outside the data module: a plain hull stands in\n");
        return nullptr;
    }
    return tree;
}

const VxMotion* ShipMotion(const VxObject* tree) {
    if (tree == nullptr) return nullptr;
    StageItemFinds<Stg54Data>& finds = Stg54Finds();
    const auto* motion = static_cast<const VxMotion*>(finds.Record(Stg54Data::ShipMotion, sizeof(VxMotion)));
    if (motion == nullptr || motion->frameCount == 0) return nullptr;
    if (finds.Overridden(Stg54Data::ShipMotion) != nullptr) return motion;
    if (!MotionKeysInsideDataModule(motion, ShipTreeNodes(tree, false))) {
        finds.SayMissing(Stg54Data::ShipMotion, " is not a motion of its tree: the ship stands still\n");
        return nullptr;
    }
    return motion;
}

int DrawShipPart(void* model) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)); }

// The solid: a land node from the collision tree at the placement, scaled by
// the size, angles (0, yaw, 0), in the user-work slot.
void AddShipSolid(Task* task) {
    ObjectWork* o = task->objectWork;
    VxObject* templ = Stg54Finds().Node(Stg54Data::ShipLand);
    if (templ == nullptr || task->userWork != nullptr) return;
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) return;
    PlaceSolidNode(&n->node, templ, o);
    n->node.flags &= ~kVxNodeNoTransform;
    const float s = ShipSize(o);
    n->node.scl[0] = n->node.scl[1] = n->node.scl[2] = s;
    n->node.ang[0] = 0;
    n->node.ang[1] = o->ang.y;
    n->node.ang[2] = 0;
    n->user = 0;
    if (AddDynamicCollision(kShipLandAttributes, task, &n->node) != 0) {
        FreeLandObject(n);
        return;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(n);
}

// The distance from the ship to the nearer player (both in two-player play),
// or a negative value without one.
float NearestPlayer(const ObjectWork* o) {
    float best = -1.0f;
    const int players = TwoPlayerMode != 0 ? 2 : 1;
    for (int p = 0; p < players; ++p) {
        const ObjectWork* w = PlayerObjectWorks[p];
        if (PlayerTasks[p] == nullptr || w == nullptr) continue;
        const float dx = w->pos.x - o->pos.x, dy = w->pos.y - o->pos.y, dz = w->pos.z - o->pos.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (best < 0.0f || d < best) best = d;
    }
    return best;
}

}  // namespace

int32_t ShipVolumeAt(float distance) {
    if (distance <= kShipFullWithin) return kShipFullVolume;
    return crt::FloatToInt((kShipHearing - distance) / kShipFullWithin * 110.0f - 25.0f);
}

bool ShipCollides(float scaleZ) { return (uint32_t(crt::FloatToInt(std::fabs(scaleZ))) & 1u) == 0; }

float ShipFrame(const Task* task) { return *reinterpret_cast<const float*>(&task->spare[0]); }

void ObjectShip(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->display = &ObjectShipDisplay;
    task->exec = &ObjectShipExec;
    task->destructor = &FreeTaskLandObject;
    ShipFrameWord(task) = 0.0f;
    if (ShipCollides(task->objectWork->scale.z)) AddShipSolid(task);
}

void ObjectShipExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    if (LandObjectNode* solid = TaskLandObject(task)) {
        VxObject* tree = ShipTree();
        if (const VxMotion* motion = ShipMotion(tree)) {
            VxAngle3 angles = {0, 0, 0};
            VxMotionQuat quat = {};
            VxVector pos = {0.0f, 0.0f, 0.0f}, scale = {1.0f, 1.0f, 1.0f};
            vxSetMotion(motion, ShipFrame(task));
            vxEvalMotionNode(tree, &angles, &quat, &pos, &scale);
            // The hull rocks with the motion's root.
            solid->node.ang[0] = angles.x;
        }
        const VxVector at = {solid->node.pos[0], solid->node.pos[1], solid->node.pos[2]};
        if (IsPlayerNearPoint(&at, ShipSize(o) * 500.0f + 10.0f) != 0) o->flags = uint16_t(o->flags | kShipNearFlag);
        else o->flags = uint16_t(o->flags & ~kShipNearFlag);
    }
    const float d = NearestPlayer(o);
    if (d >= 0.0f && d < kShipHearing) {
        const int32_t v = ShipVolumeAt(d);
        PlaySoundEffectTimed(kShipEffect, SoundOwnerKey(task), 1, v, kShipEffectFrames);
        SetSoundEffectVolume(v, kShipEffect, SoundOwnerKey(task));
    }
    float frame = ShipFrame(task) + (o->scale.y + 1.0f) * kShipFrameStep;
    if (frame > kShipFrames - 1.0f) frame = 0.0f;
    else if (frame < 0.0f) frame = kShipFrames - 1.0f;
    ShipFrameWord(task) = frame;
}

void ObjectShipDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (VxTexlist* list = Stg54Finds().Texlist(Stg54Data::ShipTexlist, 1)) vxSetTexlist(list);
    const float s = ShipSize(o);
    vxScale(m, s, s, s);
    VxObject* tree = ShipTree();
    if (tree == nullptr) {
        vxTranslate(m, 0.0f, 20.0f, 0.0f);
        vxDrawPlainBox3D(60.0f, 20.0f, 20.0f, kShipPlainColour);
    } else {
        // The root model's radius grows with the ship for the draw.
        VxChunkModel* first = tree->chunkModel();
        const bool own = Stg54Finds().Overridden(Stg54Data::ShipTree) != nullptr;
        const bool scaleRadius = first != nullptr && (own || InsideDataModule(first, sizeof(VxChunkModel)));
        const float radius = scaleRadius ? first->r : 0.0f;
        if (scaleRadius) first->r = radius * s;
        vxSetMotionModelCallback(&DrawShipPart);
        if (const VxMotion* motion = ShipMotion(tree)) {
            vxSetMotion(motion, ShipFrame(task));
            vxDrawMotionTree(tree);
        } else {
            vxWalkObjectTree(tree, &DrawShipPart);
        }
        vxSetMotionModelCallback(nullptr);
        if (scaleRadius) first->r = radius;
    }
    vxPopMatrix();
}

}  // namespace stg54
