// Bridges and decorations of the station stages: see bridges.h.
#include "src/stagecommon/bridges.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/object/ef_tint.h"
#include "src/object/set.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_services.h"

const void* BridgeDataOverride[kBridgeDataCount] = {};

namespace {

const char* const kBridgeSource = "bridges.cpp";

constexpr const char* kBridgeItemNames[] = {
    "BridgeDeck",     "BridgeDeckTexlist", "BridgeTemplate", "BridgeGlow",     "BridgeGlowTexlist", "KazObjModel0",
    "KazObjModel1",   "KazObjModel2",      "KazObjModel3",   "KazObjModel4",   "KazObjModel5",      "KazObjModel6",
    "KazObjModel7",   "KazObjTexlist0",    "KazObjTexlist1", "KazObjTexlist2", "KazObjTexlist3",    "KazObjTexlist4",
    "KazObjTexlist5", "KazObjTexlist6",    "KazObjTexlist7",
};
static_assert(std::size(kBridgeItemNames) == kBridgeDataCount, "every bridge item has its name");

struct BridgeStageFinds {
    std::string prefix, label;
    std::unique_ptr<StageItemFinds<BridgeData>> finds;
};

StageItemFinds<BridgeData>& BridgeFinds(int32_t stage) {
    static std::map<int32_t, BridgeStageFinds> byStage;
    BridgeStageFinds& s = byStage[stage];
    if (!s.finds) {
        char prefix[40], label[48];
        std::snprintf(prefix, sizeof prefix, "korvaleStg%02d", int(stage));
        std::snprintf(label, sizeof label, "stage %d's bridges", int(stage));
        s.prefix = prefix;
        s.label = label;
        s.finds = std::make_unique<StageItemFinds<BridgeData>>(s.prefix.c_str(), s.label.c_str(), kBridgeItemNames,
                                                               kBridgeDataCount, BridgeDataOverride);
    }
    return *s.finds;
}

// The plain stand-ins of missing models.
constexpr uint32_t kBridgePlainDeckColour = 0xFF808890u;
constexpr float kBridgePlainDeckHalf = 25.0f, kBridgePlainDeckHigh = 2.5f;
constexpr uint32_t kBridgePlainKazObjColour = 0xFF907060u;
constexpr float kBridgePlainKazObjHalf = 10.0f;

// The falling deck's decay per frame, its pull and the speed that ends it.
constexpr float kBridgeFallDecay = 0.995f;
constexpr float kBridgeFallPull = 0.05f;
constexpr float kBridgeFallGoneSpeed = -10000.0f;
// The tumble speeds' ranges in degrees a frame (X, Y, Z).
constexpr float kBridgeTumbleRange[3] = {12.0f, 6.0f, 12.0f};

const BridgeStage* BridgeStageOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<const BridgeStage*>(task->spare[1]) : nullptr;
}

float BridgeRandom() { return static_cast<float>(crt::rand()) / 32768.0f; }

// The template: a node whose tree (the rails included) lies in the data
// module with sound collision models, or the test's record; null (said once)
// otherwise.
const VxObject* BridgeTemplateOf(int32_t stage) {
    StageItemFinds<BridgeData>& finds = BridgeFinds(stage);
    if (const void* over = finds.Overridden(BridgeData::Template)) return static_cast<const VxObject*>(over);
    auto* node = static_cast<const VxObject*>(finds.Record(BridgeData::Template, sizeof(VxObject)));
    if (node == nullptr) return nullptr;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (LandCheckNodeTree(node, base, size, true) == 0) {
        finds.SayMissing(BridgeData::Template, " is not a sound land node: the bridge is not solid\n");
        return nullptr;
    }
    return node;
}

// A rail: a land object under `parent` from a copy of the node.
void BridgeMakeRail(Task* parent, const VxObject* node) {
    if (node == nullptr) return;
    LandTemplate templ{};
    templ.object = *node;
    CreateChildLandObjectEx(parent, &templ, kBridgeRailAttribute);
}

void BridgeMakeRails(Task* task, const BridgeStage& stage, const VxObject* templ) {
    if (stage.rails == BridgeRails::UnderDeck) {
        if (templ == nullptr) return;
        const VxObject* first = templ->child.get();
        BridgeMakeRail(task, first);
        if (first != nullptr) BridgeMakeRail(task, first->sibling.get());
        return;
    }
    if (stage.attachMarker == nullptr) return;
    Task* marker = stage.attachMarker(task);
    if (marker == nullptr || marker->objectWork == nullptr) return;
    // The rails are made at the deck's position, then the marker goes 5 up.
    marker->objectWork->pos = task->objectWork->pos;
    if (templ != nullptr) {
        const VxObject* first = templ->sibling.get();
        BridgeMakeRail(marker, first);
        if (first != nullptr) BridgeMakeRail(marker, first->sibling.get());
    }
    marker->objectWork->pos.y += 5.0f;
}

Task* BridgeMarkerOf(Task* task, const BridgeStage* stage) {
    if (stage == nullptr || stage->rails != BridgeRails::UnderMarker) return nullptr;
    return task->child;
}

void BridgeKeepMarker(Task* task, const BridgeStage* stage) {
    Task* marker = BridgeMarkerOf(task, stage);
    if (marker == nullptr || marker->objectWork == nullptr) return;
    marker->objectWork->pos = task->objectWork->pos;
    marker->objectWork->pos.y += 5.0f;
}

bool BridgeLoadDeck(Task* task, const BridgeStage& stage, TaskCallback exec, TaskCallback display) {
    if (task == nullptr || task->objectWork == nullptr) return false;
    if (CheckRangeOutDefault(task) != 0) return false;
    FreeTaskVelocityWork(task);
    auto* w = static_cast<BridgeWork*>(CallocTagged(1, sizeof(BridgeWork), kBridgeSource, __LINE__));
    if (w == nullptr) return false;
    ObjectWork* o = task->objectWork;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->spare[1] = reinterpret_cast<uintptr_t>(&stage);
    task->exec = exec;
    task->display = display;
    task->destructor = &ObjectBridgeDestroy;
    o->action = kBridgeStanding;
    const VxObject* templ = BridgeTemplateOf(stage.stage);
    const VxAngle3 angles = {0, o->ang.y, 0};
    if (templ != nullptr) {
        PlaceLoneNodeCopy(&w->node, *templ, o->pos, angles);
        w->node.flags = (templ->flags & ~3u) | 0x10u;
    } else {
        w->node.scl[0] = w->node.scl[1] = w->node.scl[2] = 1.0f;
        w->node.pos[0] = o->pos.x;
        w->node.pos[1] = o->pos.y;
        w->node.pos[2] = o->pos.z;
        w->node.ang[1] = o->ang.y;
    }
    // A full list leaves the deck not solid.
    if (w->node.model.get() != nullptr)
        AddDynamicCollision(BridgeDeckAttribute(LandModelOf(&w->node)->radius), task, &w->node);
    BridgeMakeRails(task, stage, templ);
    return true;
}

void BridgeSetNear(ObjectWork* o, bool near) {
    if (near) o->flags = static_cast<uint16_t>(o->flags | 0x100);
    else o->flags = static_cast<uint16_t>(o->flags & ~0x100);
}

int16_t BridgeSpeed16(float v) { return static_cast<int16_t>(crt::FloatToInt(v)); }

// The fall's first frame: the puff at the pivot, a random lift and tumble,
// the fall sound, the marker's rails freed.
void BridgeStartFall(Task* task, BridgeWork* w, const BridgeStage* stage) {
    ObjectWork* o = task->objectWork;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(&m, o->ang.y);
    VxVector p, v;
    const VxVector lift = {0.0f, kBridgeFallLift, 0.0f};
    vxMatrixTransform(&m, &p, &kBridgePivot, 0);
    vxMatrixTransform(&m, &v, &lift, 1);
    SpawnExplosionParticle(&p, &v, kBridgePuffSize);
    w->velocity.x = v.x + (BridgeRandom() - 0.5f) * 2.0f;
    w->velocity.y = v.y + (BridgeRandom() - 0.5f) * 2.0f;
    w->velocity.z = v.z + (BridgeRandom() - 0.5f) * 2.0f;
    for (int i = 0; i < 3; ++i)
        w->tumbleSpeed[i] = BridgeSpeed16((BridgeRandom() - 0.5f) * kBridgeTumbleRange[i] * kDegreesToAngleF);
    if (stage != nullptr && stage->fallSound >= 0) PlaySoundEffect(stage->fallSound, 0, 0, 0);
    if (Task* marker = BridgeMarkerOf(task, stage)) FreeTaskWhenChildless(marker);
    o->action = kBridgeFalling;
}

void BridgeStepFall(ObjectWork* o, BridgeWork* w) {
    for (int i = 0; i < 3; ++i) {
        w->tumble[i] += w->tumbleSpeed[i];
        w->tumbleSpeed[i] = BridgeSpeed16(static_cast<float>(w->tumbleSpeed[i]) * kBridgeFallDecay);
    }
    w->fallOffset.x += w->velocity.x;
    w->fallOffset.y += w->velocity.y;
    w->fallOffset.z += w->velocity.z;
    w->velocity.x *= kBridgeFallDecay;
    w->velocity.z *= kBridgeFallDecay;
    w->velocity.y = w->velocity.y * kBridgeFallDecay - kBridgeFallPull;
    if (w->velocity.y < kBridgeFallGoneSpeed) o->action = kBridgeGone;
    BridgeSetNear(o, false);
}

void BridgeDrawDeck(Task* task, const BridgeStage* stage) {
    StageItemFinds<BridgeData>& finds = BridgeFinds(stage != nullptr ? stage->stage : CurrentStage);
    if (VxTexlist* list = finds.Texlist(BridgeData::DeckTexlist)) vxSetTexlist(list);
    if (VxMeshModel* deck = finds.Mesh(BridgeData::Deck)) {
        epDrawModel(deck);
    } else {
        vxDrawPlainBox3D(kBridgePlainDeckHalf, kBridgePlainDeckHigh, kBridgePlainDeckHalf, kBridgePlainDeckColour);
    }
    if (stage == nullptr || !stage->glow) return;
    VxMeshModel* glow = finds.Mesh(BridgeData::Glow);
    if (glow == nullptr) return;
    VxFogOffScope fogOff;
    if (VxTexlist* list = finds.Texlist(BridgeData::GlowTexlist)) vxSetTexlist(list);
    epDrawModel(glow);
}

// ---- KAZOBJ's tables ----

constexpr CollisionShape BridgeKazObjCube() {
    CollisionShape s{};
    s.form = kShapeBox;
    s.classMask = 0x77;
    s.centre = kKazObjCubeCentre;
    s.a = kKazObjCubeHalf[0];
    s.b = kKazObjCubeHalf[1];
    s.c = kKazObjCubeHalf[2];
    return s;
}
CollisionShape gKazObjCube = BridgeKazObjCube();

struct KazObjEntrySpec {
    uint32_t flags;
    uint32_t textures;  // the least number of textures of the entry's list
    bool solid;
    bool drawn;
};
constexpr KazObjEntrySpec kKazObjEight[8] = {
    {0x1, 1, false, true},  {0x1, 1, false, true}, {0x1, 1, false, true}, {0x1, 1, false, true},
    {0x0, 0, false, false}, {0x1, 1, false, true}, {0x1, 3, true, true},  {0x1, 4, false, true},
};
constexpr KazObjEntrySpec kKazObjSix[6] = {
    {0x1, 1, false, true},  {0x1, 3, true, true},   {0x1, 4, false, true},
    {0x11, 4, false, true}, {0x11, 4, false, true}, {0x11, 4, false, true},
};
ModelObjectEntry gKazObjEight[8] = {};
ModelObjectEntry gKazObjSix[6] = {};
ModelObjectTable gKazObjTables[2] = {{gKazObjEight, 8}, {gKazObjSix, 6}};

// The entry's node, or null when the data lacks it (the plain box stands in).
VxObject* BridgeKazObjNode(const ModelObjectEntry* entry) { return entry != nullptr ? entry->tree : nullptr; }

void BridgeDrawKazObj(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const ModelObjectEntry* entry = ModelObjectEntryOf(task);
    if (o == nullptr || entry == nullptr || (entry->flags & kModelObjectNotDrawn) != 0) return;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    VxObject* node = BridgeKazObjNode(entry);
    if (node != nullptr && node->meshModel() != nullptr) {
        if (entry->texlist != nullptr) vxSetTexlist(entry->texlist);
        epDrawModel(node->meshModel());
    } else {
        vxTranslate(m, 0.0f, kBridgePlainKazObjHalf, 0.0f);
        vxDrawPlainBox3D(kBridgePlainKazObjHalf, kBridgePlainKazObjHalf, kBridgePlainKazObjHalf,
                         kBridgePlainKazObjColour);
    }
    vxPopMatrix();
}

}  // namespace

const char* BridgeDataName(int32_t stage, BridgeData item) { return BridgeFinds(stage).Name(item); }

BridgeWork* BridgeWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<BridgeWork*>(task->velocityWork) : nullptr;
}

uint32_t BridgeDeckAttribute(float radius) {
    const float r = radius + 15.0f;
    if (r > 200.0f) return 0x00000001u;
    if (r > 100.0f) return 0x20000001u;
    if (r > 30.0f) return 0x40000001u;
    return 0x60000001u;
}

void LoadObjectBridge(Task* task, const BridgeStage& stage) {
    BridgeLoadDeck(task, stage, &ObjectBridgeExec, &ObjectBridgeDisplay);
}

void LoadObjectBridgeDyna(Task* task, const BridgeStage& stage) {
    BridgeLoadDeck(task, stage, &ObjectBridgeDynaExec, &ObjectBridgeDynaDisplay);
}

void ObjectBridgeExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    BridgeSetNear(o, IsPlayerNearPoint(&o->pos, kBridgeNear) != 0);
    BridgeKeepMarker(task, BridgeStageOf(task));
}

void ObjectBridgeDynaExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    BridgeWork* w = BridgeWorkOf(task);
    if (w == nullptr) return;
    const BridgeStage* stage = BridgeStageOf(task);
    BridgeKeepMarker(task, stage);
    const int32_t left = CountDynamitesInGroup(o->ang.x & 0xFF);
    if (left > 0 && o->action == kBridgeStanding) {
        BridgeSetNear(o, IsPlayerNearPoint(&o->pos, kBridgeNear) != 0);
        w->fallOffset = {0.0f, 0.0f, 0.0f};
        w->velocity = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < 3; ++i) w->tumble[i] = w->tumbleSpeed[i] = 0;
        return;
    }
    if (o->action == kBridgeStanding) BridgeStartFall(task, w, stage);
    if (o->action == kBridgeFalling) BridgeStepFall(o, w);
    else BridgeSetNear(o, false);
}

void ObjectBridgeDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    BridgeDrawDeck(task, BridgeStageOf(task));
    vxPopMatrix();
}

void ObjectBridgeDynaDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const BridgeWork* w = BridgeWorkOf(task);
    if (o == nullptr || w == nullptr || o->action == kBridgeGone || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    if (o->action == kBridgeFalling) {
        vxTranslate(m, w->fallOffset.x, w->fallOffset.y, w->fallOffset.z);
        vxTranslate(m, kBridgePivot.x, kBridgePivot.y, kBridgePivot.z);
        vxRotateX(m, w->tumble[0]);
        vxRotateZ(m, w->tumble[2]);
        vxTranslate(m, -kBridgePivot.x, -kBridgePivot.y, -kBridgePivot.z);
    }
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kComObjMaterialFlags;
    BridgeDrawDeck(task, BridgeStageOf(task));
    VxDrawFlags = saved;
    vxPopMatrix();
}

void ObjectBridgeDestroy(Task* task) {
    BridgeWork* w = BridgeWorkOf(task);
    if (w == nullptr) return;
    if (w->node.model.get() != nullptr) RemoveDynamicCollision(task, &w->node);
    FreeTagged(w, kBridgeSource, __LINE__);
    task->velocityWork = nullptr;
}

// ---- KAZOBJ ----

const ModelObjectTable* KazObjTable(const BridgeStage& stage) {
    const bool eight = stage.kazObj == KazObjLayout::Eight;
    ModelObjectTable& table = gKazObjTables[eight ? 0 : 1];
    const KazObjEntrySpec* specs = eight ? kKazObjEight : kKazObjSix;
    StageItemFinds<BridgeData>& finds = BridgeFinds(stage.stage);
    for (uint32_t i = 0; i < table.count; ++i) {
        const KazObjEntrySpec& s = specs[i];
        ModelObjectEntry& e = table.rows[i];
        e = ModelObjectEntry{};
        e.flags = s.flags;
        if (s.solid) {
            e.shapes = &gKazObjCube;
            e.shapeCount = 1;
        }
        if (!s.drawn) continue;
        e.display = (s.flags & kModelObjectFogOff) != 0 ? &ObjectKazObjDisplayUnfogged : &ObjectKazObjDisplay;
        e.tree = finds.MeshNode(BridgeData(int(BridgeData::KazObjModel0) + int(i)));
        e.texlist = finds.Texlist(BridgeData(int(BridgeData::KazObjTexlist0) + int(i)), s.textures);
    }
    return &table;
}

void LoadObjectKazObj(Task* task, const BridgeStage& stage) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    FreeTaskVelocityWork(task);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(const_cast<ModelObjectTable*>(KazObjTable(stage)));
    SetupModelObject(task);
}

void ObjectKazObjDisplay(Task* task) { BridgeDrawKazObj(task); }

void ObjectKazObjDisplayUnfogged(Task* task) {
    VxFogOffScope fogOff;
    BridgeDrawKazObj(task);
}
