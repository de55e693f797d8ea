// Stage 4's torch, waterfall and stone gate: see stg04_fixtures.h.
#include "src/stg03/stg04_fixtures.h"

#include <string>

#include "platform/crt.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg03/jungle_trees.h"
#include "src/stg03/stg04_data.h"

namespace {

constexpr int32_t kStg04TorchObjectClass = 4;
constexpr float kStg04TorchPlainHalf = 3.0f;
constexpr float kStg04GatePlainHalf = 10.0f;
constexpr uint32_t kStg04GateLandBits = 0x00800001u;

// The pole (a tilted cylinder) and the flame's sphere.
const CollisionShape kStg04TorchShapes[2] = {
    {0, kShapeTiltedCylinder, 0x77, 0, 0, {0.0f, 20.0f, 0.0f}, 4.0f, 20.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0x22, 0x780000u, {0.0f, 50.0f, 0.0f}, 6.0f, 0.0f, 0.0f, 0, 0, 0},
};

float Stg04FixtureRange(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kStg04FixtureRangeSquared;
}

bool Stg04FixtureRangeOut(Task* task) { return CheckRangeOut(task, Stg04FixtureRange(task)) != 0; }

void Stg04SetTexlist(Stg04Data item) {
    if (VxTexlist* list = Stg04Texlist(item)) vxSetTexlist(list);
}

// The torch's object tree, every node lying in the data module (or the
// test's own tree), else null (said once: a plain post stands in).
VxObject* Stg04TorchTree() {
    VxObject* root = Stg04MeshNode(Stg04Data::TorchTree);
    if (root == nullptr || Stg04DataOverride[int(Stg04Data::TorchTree)] != nullptr) return root;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (LandCheckNodeTree(root, base, size, false) == 0) {
        Stg04SayOnce((std::string("stage 4: ") + Stg04DataName(Stg04Data::TorchTree) +
                      " does not lie in the data module: a plain post stands in\n")
                         .c_str());
        return nullptr;
    }
    return root;
}

// The gate's collision object: a node over a land collision model lying
// whole in the data module (or the test's own record), else null (said
// once: the gate is drawn but not solid).
VxObject* Stg04GateSolid() {
    VxObject* node = Stg04Node(Stg04Data::GateSolid);
    if (node == nullptr || node->model == nullptr) return nullptr;
    if (Stg04DataOverride[int(Stg04Data::GateSolid)] != nullptr) return node;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (LandCheckNodeTree(node, base, size, true) == 0) {
        Stg04SayOnce((std::string("stage 4: ") + Stg04DataName(Stg04Data::GateSolid) +
                      " is not a collision object: the gate is drawn but not solid\n")
                         .c_str());
        return nullptr;
    }
    return node;
}

// Draws the item's mesh model, or a plain box of half width `half` in its
// place.
void Stg04DrawMeshOrBox(Stg04Data item, float half) {
    if (VxMeshModel* model = Stg04Mesh(item)) epDrawModel(model);
    else DrawSceneryPlainBox(half);
}

LandObjectNode* Stg04GateNodeOf(const Task* task) { return reinterpret_cast<LandObjectNode*>(task->velocityWork); }

}  // namespace

// ---- Torch ----

int32_t TorchFlameTexture(uint32_t stageFrame) { return int32_t(stageFrame & uint32_t(kStg04TorchFlameTextures - 1)); }

void LoadTorch(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || Stg04FixtureRangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    task->display = &TorchDisplay;
    task->display3 = &TorchFlameDisplay;
    task->exec = &TorchExec;
    task->destructor = &TorchDestructor;
    CollisionInit(task, kStg04TorchShapes, 2, kStg04TorchObjectClass);
    // Held until the destructor ends it.
    HoldSoundEffectAt(SoundOwnerKey(o), &o->pos, kStg04TorchCrackleEffect, 0);
}

void TorchExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || Stg04FixtureRangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    const VxVector source = {o->pos.x, o->pos.y + kStg04TorchLightLift, o->pos.z};
    const auto* light = static_cast<const StageLight*>(Stg04Record(Stg04Data::TorchLight, sizeof(StageLight)));
    if (light != nullptr) {
        for (int32_t p = 0; p < 2; ++p) {
            if (StageLight* entry = AddObjectLightForPlayer(p, &source, light, kStg04TorchLightRange))
                JitterObjectLight(entry);
        }
    }
    CollisionRegister(task);
    o->spare = uint16_t(o->spare + 1);
}

void TorchDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    Stg04SetTexlist(Stg04Data::TorchTexlist);
    if (!SceneryPushYaw(o)) return;
    if (VxObject* tree = Stg04TorchTree()) vxDrawMeshObject(tree);
    else DrawSceneryPlainBox(kStg04TorchPlainHalf);
    vxPopMatrix();
}

void TorchFlameDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    VxTexlist* flames = Stg04Texlist(Stg04Data::FlameTexlist, uint32_t(kStg04TorchFlameTextures));
    if (flames == nullptr) return;
    vxSetTexlist(flames);
    const VxFogOffScope fogOff;
    if (vxRenderState != nullptr)
        vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | kStg04TorchFlameBlendBits;
    const VxVector at = {o->pos.x, o->pos.y + kStg04TorchFlameLift, o->pos.z};
    DrawTexlistBillboard(TorchFlameTexture(StageFrameCounter), &at, 0, kStg04TorchFlameHalf, kStg04TorchFlameHalf,
                         0xFFFFFFFFu, 1, 0.0f);
    if (vxRenderState != nullptr)
        vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | kStg04TorchAfterBlendBits;
}

void TorchDestructor(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    // The crackle ends with the torch.
    StopOwnerSoundEffects(SoundOwnerKey(task->objectWork));
}

// ---- Waterfall ----

int16_t WaterfallVOffset(float scaleX, uint32_t stageFrame) {
    // The speed times the counter as a 16-bit product, wrapped to 0..511.
    const uint16_t product = uint16_t(uint32_t(crt::FloatToInt(scaleX)) * stageFrame);
    return int16_t(product & 0x1FFu);
}

void LoadWaterfall(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || Stg04FixtureRangeOut(task)) return;
    task->display = &WaterfallDisplay;
    task->exec = CheckRangeOutExec;
    task->destructor = &EmptyFunction;
}

void WaterfallDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    Stg04SetTexlist(Stg04Data::WaterfallTexlist);
    if (!SceneryPushYaw(o)) return;
    if (VxMeshModel* water = Stg04Mesh(Stg04Data::WaterfallWater))
        epDrawModelUVOffset(water, 0, WaterfallVOffset(o->scale.x, StageFrameCounter));
    if (VxMeshModel* fixed = Stg04Mesh(Stg04Data::WaterfallFixed)) epDrawModel(fixed);
    vxPopMatrix();
}

// ---- Stone gate ----

uint32_t StoneGateAttribute(float radius) { return kStg04GateLandBits | JungleSizeClass(radius); }

void LoadStoneGate(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || Stg04FixtureRangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    task->display = &GateDisplay;
    task->exec = &GateExec;
    task->destructor = &GateDestructor;
    FreeTaskVelocityWork(task);
    // Null with no collision object or an empty pool (said once): drawn, never
    // solid.
    LandObjectNode* node = JungleTakeLand(Stg04GateSolid(), 0x3u);
    if (node != nullptr) {
        node->node.pos[0] = o->pos.x;
        node->node.pos[1] = o->pos.y;
        node->node.pos[2] = o->pos.z;
        node->node.ang[0] = 0;
        node->node.ang[1] = o->ang.y;
        node->node.ang[2] = 0;
        node = JungleEnterLand(task, node, StoneGateAttribute(LandModelRadius(&node->node)));
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(node);
}

void GateExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || Stg04FixtureRangeOut(task)) return;
    const LandObjectNode* node = Stg04GateNodeOf(task);
    const LandCollisionModel* model = node != nullptr ? LandModelOf(&node->node) : nullptr;
    if (model == nullptr) return;
    ObjectWork* o = task->objectWork;
    const VxAngle3 yaw = {0, o->ang.y, 0};
    const VxVector centre = JunglePointZYX(o->pos, yaw, model->centre);
    JungleMarkNear(o, centre, model->radius + kStoneGateNearMargin);
}

void GateDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    Stg04SetTexlist(Stg04Data::GateTexlist);
    if (!SceneryPushYaw(o)) return;
    Stg04DrawMeshOrBox(Stg04Data::GateModel, kStg04GatePlainHalf);
    vxPopMatrix();
}

void GateDestructor(Task* task) {
    if (task == nullptr) return;
    LandObjectNode* node = Stg04GateNodeOf(task);
    // The slot held the pool's node, not a block of the task's.
    task->velocityWork = nullptr;
    JungleDropLand(task, node);
}
