// The deck platform: see deck_platform.h.
#include "src/stg30/deck_platform.h"

#include <cstring>

#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/object/set.h"
#include "src/stagecommon/last_kit.h"
#include "src/stg30/signs_lamps.h"

namespace stg30 {
namespace {

constexpr const char* kDeckSource = "deck_platform.cpp";
constexpr uint32_t kDeckWhite = 0xFFFFFFFFu;
constexpr uint32_t kDeckPlainColour = 0xFF8090A0u;
constexpr uint32_t kDeckLampPlainColour = 0xFFFFFFFFu;

constexpr SpaceData kDeckSideItems[kDeckSidePieces] = {SpaceData::DeckSide0, SpaceData::DeckSide1, SpaceData::DeckSide2,
                                                       SpaceData::DeckSide3};
constexpr SpaceData kDeckShowItems[kDeckSidePieces] = {SpaceData::DeckSideShow0, SpaceData::DeckSideShow1,
                                                       SpaceData::DeckSideShow2, SpaceData::DeckSideShow3};

// A land template of the running stage: the override as it stands, else the
// record when it lies whole in the data module.
const LandTemplate* DeckTemplateOf(SpaceData item) {
    StageItemFinds<SpaceData>& finds = SpaceKindFinds();
    if (const void* over = finds.Overridden(item)) return static_cast<const LandTemplate*>(over);
    auto* templ = static_cast<const LandTemplate*>(finds.Record(item, sizeof(LandTemplate)));
    if (templ == nullptr) return nullptr;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (LandCheckNodeTree(&templ->object, base, size, true) == 0) {
        finds.SayMissing(item, " is not a sound land node: that part of the deck is not solid\n");
        return nullptr;
    }
    return templ;
}

float DeckModelRadius(const VxObject* node) {
    const LandCollisionModel* model = node != nullptr ? LandModelOf(node) : nullptr;
    return model != nullptr ? model->radius : 0.0f;
}

}  // namespace

bool DeckPieceOn(int32_t angleX, int32_t piece) {
    return piece >= 0 && piece < kDeckSidePieces && ((uint32_t(angleX) >> (4 * piece)) & 0xFu) != 0;
}

uint32_t DeckLandAttributes(float radius) {
    const float r = radius + 15.0f;
    if (r > 200.0f) return 0x00000001u;
    if (r > 100.0f) return 0x20000001u;
    if (r > 30.0f) return 0x40000001u;
    return 0x60000001u;
}

VxObject* DeckNode(Task* task) { return task != nullptr ? reinterpret_cast<VxObject*>(task->velocityWork) : nullptr; }

void LoadDeckPlatform(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    // The node goes into the velocity-work slot; a record the kernel put there
    // first is given back.
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    auto* node = static_cast<VxObject*>(CallocTagged(1, sizeof(VxObject), kDeckSource, __LINE__));
    if (node == nullptr) return;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(node);
    task->display = &DeckPlatformDisplay;
    task->exec = &ProximityFlagExec;
    task->destructor = &DeckPlatformDestructor;
    ObjectWork* o = task->objectWork;
    o->action = 0;
    const LandTemplate* deck = DeckTemplateOf(SpaceData::DeckTemplate);
    if (deck != nullptr) {
        *node = deck->object;
        node->flags = (deck->object.flags & ~3u) | 0x10u;
    } else {
        node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
        node->flags = 0x10u;
    }
    node->child = nullptr;
    node->sibling = nullptr;
    node->pos[0] = o->pos.x;
    node->pos[1] = o->pos.y;
    node->pos[2] = o->pos.z;
    node->ang[0] = 0;
    node->ang[1] = o->ang.y;
    node->ang[2] = 0;
    if (node->model != nullptr) AddDynamicCollision(DeckLandAttributes(DeckModelRadius(node)), task, node);
    for (int32_t i = 0; i < kDeckSidePieces; ++i) {
        if (!DeckPieceOn(o->ang.x, i)) continue;
        const LandTemplate* side = DeckTemplateOf(kDeckSideItems[i]);
        if (side == nullptr) continue;
        Task* child = CreateChildLandObject(0, task, side);
        if (child == nullptr || child->objectWork == nullptr) continue;
        child->objectWork->pos = o->pos;
        child->objectWork->ang.y = int32_t(uint32_t(side->object.ang[1]) + uint32_t(o->ang.y));
        if (auto* record = reinterpret_cast<LandObjectRecord*>(child->userWork)) {
            record->object.pos[0] = o->pos.x;
            record->object.pos[1] = o->pos.y;
            record->object.pos[2] = o->pos.z;
            record->object.ang[1] = child->objectWork->ang.y;
        }
    }
}

void DeckPlatformDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    StageItemFinds<SpaceData>& finds = SpaceKindFinds();
    if (VxTexlist* list = finds.Texlist(SpaceData::DeckList)) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    vxPushMatrix();
    VxDrawFlags |= kDeckDrawFlags;
    if (VxMeshModel* deck = finds.Mesh(SpaceData::DeckShow)) epDrawModel(deck);
    else vxDrawPlainBox3D(kDeckPlainHalf, 2.0f, kDeckPlainHalf, kDeckPlainColour);
    VxDrawFlags &= ~kDeckDrawFlags;
    const float t = (vxSin(int32_t(uint32_t(kDeckLampStep) * StageFrameCounter)) + 1.0f) * 0.5f;
    const uint32_t lamp = LerpColor(kDeckWhite, kDeckLampDark, t);
    if (VxMeshModel* lampModel = finds.Mesh(SpaceData::DeckLamp)) epDrawModelTinted(lampModel, lamp);
    else vxDrawPlainBox3D(2.0f, 2.0f, 2.0f, LerpColor(kDeckLampPlainColour, kDeckLampDark, t));
    for (int32_t i = 0; i < kDeckSidePieces; ++i) {
        if (!DeckPieceOn(o->ang.x, i)) continue;
        VxObject* show = finds.MeshNode(kDeckShowItems[i]);
        if (show == nullptr) continue;
        if (show->ang[1] != 0) vxRotateY(vxCurrentMatrix(), show->ang[1]);
        epDrawModel(show->meshModel());
        vxPopMatrix();
        vxPushMatrix();
    }
    vxPopMatrix();
    vxPopMatrix();
}

void DeckPlatformDestructor(Task* task) {
    VxObject* node = DeckNode(task);
    if (node == nullptr) return;
    if (node->model != nullptr) RemoveDynamicCollision(task, node);
    FreeTagged(node, kDeckSource, __LINE__);
    task->velocityWork = nullptr;
}

}  // namespace stg30
