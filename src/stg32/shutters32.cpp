// BIGSHUTTER and METEOSHUT: see shutters32.h.
#include "src/stg32/shutters32.h"

#include <cmath>
#include <cstring>

#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/object/o_switch.h"
#include "src/object/o_trail.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/riding_platforms.h"
#include "src/stg32/stg32_objects_data.h"

namespace stg32 {

namespace {

constexpr const char* kShutterSource = "shutters32";
constexpr int32_t kShutterMostLeaves = 16;
constexpr float kShutterHalfNearMargin = 130.0f;
constexpr uint32_t kShutterDrawBits = 0x2400u;
constexpr uint32_t kLampDark = 0xFF101010u, kLampLit = 0xFFFFFFFFu;
constexpr VxVector kMeteoShutLampAt[2] = {{0.0f, 40.0f, 0.5f}, {0.0f, 40.0f, 0.0f}};

BigShutterRecord* ShutterRecordOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<BigShutterRecord*>(task->userWork) : nullptr;
}
BigShutterHalfRecord* HalfRecordOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<BigShutterHalfRecord*>(task->userWork) : nullptr;
}

// A tree of leaves (siblings, each with its inner panel as its child) whose
// nodes lie whole in the data module (the program's own trees as they are);
// null otherwise, said once.
const VxObject* ShutterTree(Stg32Item item, bool solid) {
    StageItemFinds<Stg32Item>& finds = Stg32Finds();
    const VxObject* root = finds.Node(item);
    if (root == nullptr) return nullptr;
    if (finds.Overridden(item) != nullptr) return root;
    if (solid) {
        if (!RidingPlatformTemplateSound(root)) {
            finds.SayMissing(item, " is not a sound land tree: the shutter is not solid\n");
            return nullptr;
        }
        return root;
    }
    int32_t n = 0;
    for (const VxObject* leaf = root; leaf != nullptr; leaf = leaf->sibling.get()) {
        if (++n > kShutterMostLeaves || !InsideDataModule(leaf, sizeof(VxObject)) ||
            (leaf->child != nullptr && !InsideDataModule(leaf->child.get(), sizeof(VxObject))) ||
            (leaf->model != nullptr && !InsideDataModule(leaf->model.get(), sizeof(VxMeshModel))) ||
            (leaf->child != nullptr && leaf->child->model != nullptr &&
             !InsideDataModule(leaf->child->model.get(), sizeof(VxMeshModel)))) {
            finds.SayMissing(item, " has a node outside the data module: plain boxes are drawn\n");
            return nullptr;
        }
    }
    return root;
}

// The horizontal direction of a node's position (y = 0, normalised; 0 at the centre).
VxVector Outward(const VxObject* node) {
    const float x = node->pos[0], z = node->pos[2];
    const float d = std::sqrt(x * x + z * z);
    if (d <= 0.0f) return {0.0f, 0.0f, 0.0f};
    return {x / d, 0.0f, z / d};
}

// The point of a leaf (panel null) or of its inner panel in the shutter's frame.
VxVector LocalHalfPoint(const BigShutterRecord& r, const VxObject* leaf, const VxObject* panel) {
    const VxVector out = Outward(leaf);
    VxVector p = {leaf->pos[0] + out.x * r.leafOpening, leaf->pos[1], leaf->pos[2] + out.z * r.leafOpening};
    if (panel != nullptr) {
        const VxVector in = Outward(panel);
        p.x += panel->pos[0] - in.x * r.panelOpening;
        p.y += panel->pos[1];
        p.z += panel->pos[2] - in.z * r.panelOpening;
    }
    return p;
}

bool PushAtTurnedY32(const ObjectWork* o) {
    if (vxPushMatrix() == 0) return false;
    vxTranslateTop(&o->pos);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    return true;
}

bool PlayerWithinHeight(const ObjectWork* o, float height) {
    for (int p = 0; p < 2; ++p) {
        const ObjectWork* w = PlayerTasks[p] != nullptr ? PlayerObjectWorks[p] : nullptr;
        if (w != nullptr && std::fabs(w->pos.y - o->pos.y) <= height) return true;
    }
    return false;
}

void DrawShutterPart(const VxObject* node, float w, float h, float l) {
    if (node != nullptr && node->model != nullptr) epDrawModel(node->meshModel());
    else DrawCarBox(w, h, l, 0xFF909090u, 0xFFFFFFFFu);
}

// The copy of a node entered as solid ground: flag bits 0 and 1 cleared (and
// 0x10 set for a shutter half), no links, angles (0, y, 0), at `at`.
void PrepareSolidCopy(VxObject* copy, const VxObject& from, const VxVector& at, int32_t angleY, bool half) {
    *copy = from;
    copy->flags = (from.flags & ~3u) | (half ? 0x10u : 0u);
    copy->child = nullptr;
    copy->sibling = nullptr;
    copy->ang[0] = 0;
    copy->ang[1] = angleY;
    copy->ang[2] = 0;
    copy->pos[0] = at.x;
    copy->pos[1] = at.y;
    copy->pos[2] = at.z;
}

float SolidRadius(const VxObject* node) {
    const LandCollisionModel* m = node != nullptr ? LandModelOf(node) : nullptr;
    return m != nullptr ? m->radius : 0.0f;
}

}  // namespace

uint32_t ShutterAttributes(float radius) {
    const float r = radius + 15.0f;
    if (r > 200.0f) return 0x08000001u;
    if (r > 100.0f) return 0x28000001u;
    if (r > 30.0f) return 0x48000001u;
    return 0x68000001u;
}

float ShutterPanelOpening(const Task* shutter) {
    const BigShutterRecord* r = ShutterRecordOf(shutter);
    return r != nullptr ? r->panelOpening : 0.0f;
}
float ShutterLeafOpening(const Task* shutter) {
    const BigShutterRecord* r = ShutterRecordOf(shutter);
    return r != nullptr ? r->leafOpening : 0.0f;
}

// ---- BIGSHUTTER ----

void LoadBigShutter(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    auto* record = static_cast<BigShutterRecord*>(AllocTagged(sizeof(BigShutterRecord), kShutterSource, __LINE__));
    if (record == nullptr) return;  // tried again next frame
    std::memset(record, 0, sizeof *record);
    task->userWork = reinterpret_cast<TaskUserWork*>(record);
    task->objectWork->action = 0;
    task->exec = &BigShutterExec;
    task->display = &BigShutterDisplay;
    task->destructor = &BigShutterDestructor;
}

void BigShutterExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    BigShutterRecord* r = ShutterRecordOf(task);
    if (r == nullptr) return;
    const uint32_t channel = uint32_t(o->ang.x) & 0xFFu;
    const bool on = channel < uint32_t(kSwitchChannelCount) && (SwitchChannelStates[channel] & kSwitchChannelOn) != 0;
    if (on) {
        if (r->panelOpening < kShutterPanelTravel) {
            r->panelOpening += kShutterPanelStep;
            if (r->panelOpening >= kShutterPanelTravel) r->panelOpening = kShutterPanelTravel;
        }
        if (r->panelOpening >= kShutterPanelTravel) {
            r->leafOpening += kShutterLeafStep;
            if (r->leafOpening >= kShutterLeafTravel) {
                r->leafOpening = kShutterLeafTravel;
                o->action = 2;
                // Gone for good: the placement never comes back.
                DestroySetObject(task);
                return;
            }
        }
        if (o->action == 0) {
            PlaySoundEffectAt(&o->pos, kShutterEffect, 0, 0, kShutterVolume);
            o->action = 1;
            for (int p = 0; p < 2; ++p) {
                const ObjectWork* w = PlayerTasks[p] != nullptr ? PlayerObjectWorks[p] : nullptr;
                if (w == nullptr) continue;
                const float dx = w->pos.x - o->pos.x, dy = w->pos.y - o->pos.y, dz = w->pos.z - o->pos.z;
                if (dx * dx + dy * dy + dz * dz < kShutterNear * kShutterNear) VibrateDecay(p, 5, 20, 7);
            }
        }
    } else {
        o->action = 0;
        r->panelOpening = 0.0f;
        r->leafOpening = 0.0f;
    }
    if (o->action == 2) return;
    if (PlayerWithinHeight(o, kShutterNearHeight) && IsPlayerNearPoint(&o->pos, kShutterNear) != 0) {
        if (task->child != nullptr) return;
        const VxObject* tree = ShutterTree(Stg32Item::BigShutterSolid, true);
        for (const VxObject* leaf = tree; leaf != nullptr; leaf = leaf->sibling.get()) {
            for (int half = 0; half < (leaf->child != nullptr ? 2 : 1); ++half) {
                Task* child = CreateChildTask(kTaskWorkObject | kTaskWorkAux, &CreateBigShutterHalf, task);
                if (child == nullptr) return;
                child->objectWork->nextAction = half == 0 ? 1 : 0;
                child->objectWork->pos = o->pos;
                child->spare[0] = reinterpret_cast<uintptr_t>(leaf);
            }
        }
        return;
    }
    if (task->child != nullptr) FreeTaskWhenChildless(task);
}

void BigShutterDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const BigShutterRecord* r = ShutterRecordOf(task);
    if (o == nullptr || r == nullptr) return;
    const VxObject* tree = ShutterTree(Stg32Item::BigShutter, false);
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kShutterDrawBits;
    if (VxTexlist* list = Stg32Finds().Texlist(Stg32Item::BigShutterTexlist)) vxSetTexlist(list);
    if (PushAtTurnedY32(o)) {
        if (tree == nullptr) {
            Stg32Finds().SayMissing(Stg32Item::BigShutter, " is missing: a plain box is drawn\n");
            DrawCarBox(97.5f, 50.0f, 97.5f, 0xFF909090u, 0xFFFFFFFFu);
        }
        for (const VxObject* leaf = tree; leaf != nullptr; leaf = leaf->sibling.get()) {
            if (vxPushMatrix() == 0) break;
            const VxVector p = LocalHalfPoint(*r, leaf, nullptr);
            vxTranslate(vxCurrentMatrix(), p.x, p.y, p.z);
            DrawShutterPart(leaf, 16.0f, 50.0f, 16.0f);
            if (const VxObject* panel = leaf->child.get()) {
                const VxVector in = Outward(panel);
                vxTranslate(vxCurrentMatrix(), panel->pos[0] - in.x * r->panelOpening, panel->pos[1],
                            panel->pos[2] - in.z * r->panelOpening);
                DrawShutterPart(panel, 16.0f, 50.0f, 16.0f);
            }
            vxPopMatrix();
        }
        vxPopMatrix();
    }
    VxDrawFlags = saved;
}

void BigShutterDestructor(Task* task) {
    if (task == nullptr) return;
    if (task->child != nullptr) FreeTaskWhenChildless(task);
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
}

VxVector PlaceBigShutterHalf(const Task* shutter, const VxObject* leaf, const VxObject* panel) {
    const ObjectWork* o = shutter != nullptr ? shutter->objectWork : nullptr;
    const BigShutterRecord* r = ShutterRecordOf(shutter);
    if (o == nullptr || r == nullptr || leaf == nullptr) return o != nullptr ? o->pos : VxVector{0.0f, 0.0f, 0.0f};
    const VxVector local = LocalHalfPoint(*r, leaf, panel);
    return RidingPlatformPoint(o->pos, o->ang.y, local);
}

namespace {

const VxObject* HalfLeaf(const Task* task) { return reinterpret_cast<const VxObject*>(task->spare[0]); }
const VxObject* HalfNode(const Task* task) {
    const VxObject* leaf = HalfLeaf(task);
    if (leaf == nullptr) return nullptr;
    return task->objectWork->nextAction == 1 ? leaf : leaf->child.get();
}
VxVector HalfPoint(const Task* task) {
    const VxObject* leaf = HalfLeaf(task);
    return PlaceBigShutterHalf(task->parent, leaf, task->objectWork->nextAction == 1 ? nullptr : leaf->child.get());
}

}  // namespace

void CreateBigShutterHalf(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || task->parent == nullptr) return;
    const VxObject* node = HalfNode(task);
    if (node == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    auto* record =
        static_cast<BigShutterHalfRecord*>(AllocTagged(sizeof(BigShutterHalfRecord), kShutterSource, __LINE__));
    if (record == nullptr) return;  // tried again next frame
    std::memset(record, 0, sizeof *record);
    task->userWork = reinterpret_cast<TaskUserWork*>(record);
    task->exec = &BigShutterHalfExec;
    task->destructor = &BigShutterHalfDestructor;
    const VxVector at = HalfPoint(task);
    task->objectWork->pos = at;
    PrepareSolidCopy(&record->node, *node, at, task->parent->objectWork->ang.y, true);
    record->attributes = ShutterAttributes(SolidRadius(node));
    if (record->node.model != nullptr && AddDynamicCollision(record->attributes, task, &record->node) != 0)
        record->node.model = nullptr;  // the list is full: this half is not solid
}

void BigShutterHalfExec(Task* task) {
    BigShutterHalfRecord* record = HalfRecordOf(task);
    if (record == nullptr || task->objectWork == nullptr || task->parent == nullptr) return;
    const VxVector at = HalfPoint(task);
    MoveRidingPlatform(task, &record->node, at, 2);
    task->objectWork->pos = at;
    const bool near = IsPlayerNearPoint(&at, SolidRadius(&record->node) + kShutterHalfNearMargin) != 0;
    if (near) task->objectWork->flags = uint16_t(task->objectWork->flags | 0x100);
    else task->objectWork->flags = uint16_t(task->objectWork->flags & ~0x100);
}

void BigShutterHalfDestructor(Task* task) {
    BigShutterHalfRecord* record = HalfRecordOf(task);
    if (record == nullptr) return;
    if (record->node.model != nullptr) RemoveDynamicCollision(task, &record->node);
    FreeTaskWorkSlot(task, &task->userWork);
}

// ---- METEOSHUT ----

namespace {

struct MeteoShutRecord {
    VxObject node;
    uint32_t attributes;
};

MeteoShutRecord* MeteoRecordOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<MeteoShutRecord*>(task->userWork) : nullptr;
}

const VxObject* MeteoSolid(bool open) {
    const Stg32Item item = open ? Stg32Item::MeteoShutSolidOpen : Stg32Item::MeteoShutSolidClosed;
    StageItemFinds<Stg32Item>& finds = Stg32Finds();
    const VxObject* node = finds.Node(item);
    if (node == nullptr || finds.Overridden(item) != nullptr) return node;
    if (!RidingPlatformTemplateSound(node)) {
        finds.SayMissing(item, " is not a sound land node: the meteor shutter is not solid\n");
        return nullptr;
    }
    return node;
}

void DrawMeteoPart(Stg32Item item, float w, float h, float l, uint32_t tint, bool tinted) {
    if (VxMeshModel* mesh = Stg32Finds().Mesh(item)) {
        if (tinted) epDrawModelTinted(mesh, tint);
        else epDrawModel(mesh);
        return;
    }
    Stg32Finds().SayMissing(item, " is missing: a plain box is drawn\n");
    DrawCarBox(w, h, l, 0xFFA0A0A0u, tinted ? tint : 0xFFFFFFFFu);
}

}  // namespace

void LoadMeteoShut(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    auto* record = static_cast<MeteoShutRecord*>(AllocTagged(sizeof(MeteoShutRecord), kShutterSource, __LINE__));
    if (record == nullptr) return;  // tried again next frame
    std::memset(record, 0, sizeof *record);
    task->userWork = reinterpret_cast<TaskUserWork*>(record);
    ObjectWork* o = task->objectWork;
    o->action = 0;
    task->exec = &MeteoShutExec;
    task->display = &MeteoShutDisplay;
    task->destructor = &MeteoShutDestructor;
    if (const VxObject* closed = MeteoSolid(false)) {
        PrepareSolidCopy(&record->node, *closed, o->pos, o->ang.y, false);
        record->attributes = ShutterAttributes(SolidRadius(closed));
        if (record->node.model != nullptr && AddDynamicCollision(record->attributes, task, &record->node) != 0)
            record->node.model = nullptr;
    }
    const CollisionShape box = {0, kShapeBox, 0x70, 0, 0, {0.0f, 40.0f, 0.0f}, 30.0f, 40.0f, 5.0f, 0, 0, 0};
    CollisionInit(task, &box, 1, 4);
}

void MeteoShutExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    MeteoShutRecord* record = MeteoRecordOf(task);
    if (o->action == 0) {
        const CollisionHit* hit = CollisionNextHitByPartnerKind(task, kMeteorShapeKind);
        if (hit != nullptr && hit->partner != nullptr) o->action = 1;
    }
    // The entry's model follows the state (a copy without a model stays out of the list).
    if (record != nullptr && record->node.model != nullptr) {
        if (const VxObject* solid = MeteoSolid(o->action == 1)) record->node.model = solid->model;
    }
    if (IsPlayerNearPoint(&o->pos, kMeteoShutNear) != 0) o->flags = uint16_t(o->flags | 0x100);
    else o->flags = uint16_t(o->flags & ~0x100);
    CollisionRegister(task);
}

void MeteoShutDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    if (VxTexlist* list = Stg32Finds().Texlist(Stg32Item::MeteoShutTexlist)) vxSetTexlist(list);
    if (!PushAtTurnedY32(o)) return;
    if (o->action == 1) {
        DrawMeteoPart(Stg32Item::MeteoShutOpen, 30.0f, 2.0f, 5.0f, 0, false);
    } else {
        DrawMeteoPart(Stg32Item::MeteoShutClosed, 30.0f, 40.0f, 5.0f, 0, false);
        const uint32_t tints[2] = {LerpColor(kLampDark, kLampLit, PeriodicFadeValue(20, 38, 6)),
                                   LerpColor(kLampDark, kLampLit, PeriodicFadeValue(15, 30, 5))};
        const Stg32Item lamps[2] = {Stg32Item::MeteoShutLamp0, Stg32Item::MeteoShutLamp1};
        for (int i = 0; i < 2; ++i) {
            if (vxPushMatrix() == 0) break;
            vxTranslate(vxCurrentMatrix(), kMeteoShutLampAt[i].x, kMeteoShutLampAt[i].y, kMeteoShutLampAt[i].z);
            DrawMeteoPart(lamps[i], 2.0f, 2.0f, 1.0f, tints[i], true);
            vxPopMatrix();
        }
    }
    vxPopMatrix();
}

void MeteoShutDestructor(Task* task) {
    MeteoShutRecord* record = MeteoRecordOf(task);
    if (record == nullptr) return;
    if (record->node.model != nullptr) RemoveDynamicCollision(task, &record->node);
    FreeTaskWorkSlot(task, &task->userWork);
}

}  // namespace stg32
