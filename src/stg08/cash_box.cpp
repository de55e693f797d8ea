// Stage 8's cash boxes: see cash_box.h.
#include "src/stg08/cash_box.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/render/frame_end.h"
#include "port/vx_mesh.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/ef_particles.h"
#include "src/object/set.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stg08/stg08.h"
#include "src/stg08/stg08_data.h"

CashboxStripTable CashboxStrips = {};
const void* CashboxDataOverride[kCashboxItemCount][kCashboxChoices] = {};

const VxTexturedVertex3D kCashboxPlainStrip[4] = {
    {-20.0f, 0.5f, -20.0f, 0.0f, 0.0f, 0xFFFFFFFFu},
    {20.0f, 0.5f, -20.0f, 1.0f, 0.0f, 0xFFFFFFFFu},
    {-20.0f, 0.5f, 20.0f, 0.0f, 1.0f, 0xFFFFFFFFu},
    {20.0f, 0.5f, 20.0f, 1.0f, 1.0f, 0xFFFFFFFFu},
};

namespace {

constexpr int32_t kObjectClass = 4;
constexpr uint16_t kNearFlag = 0x100;
constexpr float kPlainHalf = 10.0f;

// The box's collision: a sphere before its front, hit by the players'
// attacks.
const CollisionShape kCashboxShape = {0,     kShapeSphere, 0x70, 0xE0, 0x780000, {0.0f, 20.0f, -20.0f},
                                      12.0f, 0.0f,         0.0f, 0,    0,        0};

// The puffs of an opening box: box-local point, velocity, size.
struct OpeningPuff {
    VxVector at;
    VxVector velocity;
    float size;
};
const OpeningPuff kOpeningPuffs[5] = {
    {{20.0f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.8f}, 5.0f},    {{-20.0f, 0.0f, 0.0f}, {-0.1f, 0.0f, 0.8f}, 5.0f},
    {{-20.0f, 40.0f, 0.0f}, {-0.1f, 0.0f, 0.8f}, 5.0f}, {{20.0f, 40.0f, 0.0f}, {0.1f, 0.0f, 0.8f}, 5.0f},
    {{0.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 0.9f}, 7.0f},
};

constexpr const char* kItemNames[kCashboxItemCount] = {
    "Solid", "Body",        "Lamp",        "Lid",          "HalfA",        "HalfB",        "StripVertices",
    "Glow",  "GlowTexlist", "BodyTexlist", "HalfATexlist", "HalfBTexlist", "StripTexlist",
};

// Each look-up is made once for each data module loaded: the displays ask for
// their models every frame.
struct CashboxCached {
    uint32_t generation;  // DataModuleGeneration() + 1 when looked up; 0 never
    void* record;
};
CashboxCached cashboxCache[kCashboxItemCount][kCashboxChoices] = {};

template <class Lookup>
void* CachedLookup(CashboxItem item, int32_t index, Lookup lookup) {
    CashboxCached& c = cashboxCache[int(item)][CashboxItemIndexed(item) ? index : 0];
    const uint32_t generation = DataModuleGeneration() + 1;
    if (c.generation != generation) {
        c.record = lookup();
        c.generation = generation;
    }
    return c.record;
}

const void* Override(CashboxItem item, int32_t index) {
    if (int(item) >= kCashboxItemCount) return nullptr;
    return CashboxDataOverride[int(item)][CashboxItemIndexed(item) ? index : 0];
}

bool ValidIndex(CashboxItem item, int32_t index) {
    return int(item) < kCashboxItemCount && (!CashboxItemIndexed(item) || (index >= 0 && index < kCashboxChoices));
}

bool Active(const ObjectWork* o) { return o->nextAction != 0; }

// The box's matrix: translated to it and turned about y.
void BoxMatrix(const ObjectWork* o, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
}

// The y-angle turn alone (for directions).
VxVector TurnY(const ObjectWork* o, const VxVector& v) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    if (o->ang.y != 0) vxRotateY(&m, o->ang.y);
    VxVector out;
    vxTransformPoint(&m, &out, &v);
    return out;
}

float BoxRadius(const CashboxWork* w) {
    const LandCollisionModel* model = LandModelOf(&w->copy);
    return model != nullptr ? model->radius : kCashboxPlainRadius;
}

VxVector Centre(const CashboxWork* w) { return {w->centre[0], w->centre[1], w->centre[2]}; }

// Whether the box is to be active: every box in two-player play, else those
// of the colour the switches chose.
bool WantsActive(const ObjectWork* o) {
    return TwoPlayerMode != 0 || CashboxColourGroup(o->ang.x) == Stg08SwitchColour;
}

SetObjectSlot* SlotOf(const Task* task) { return task != nullptr ? task->setEntry : nullptr; }

void Open(Task* task) {
    ObjectWork* o = task->objectWork;
    o->spare = kCashboxLidTimer;
    o->action = kCashboxLidSpinning;
    PlaySoundEffect(kCashboxOpenEffect, 0, 0, 0);
    VxMatrix m;
    BoxMatrix(o, &m);
    for (const OpeningPuff& p : kOpeningPuffs) {
        VxVector at;
        vxTransformPoint(&m, &at, &p.at);
        const VxVector velocity = TurnY(o, p.velocity);
        SpawnSmokePuffNear(&at, &velocity, p.size);
    }
}

// The closed box's frame: a hit by a player in action 62 or 66 opens it; a box
// whose active flag no longer matches frees itself; else it stays hittable.
void ClosedStep(Task* task) {
    ObjectWork* o = task->objectWork;
    const Task* by = CollisionNextPlayerHitTask(task);
    if (by != nullptr && by->objectWork != nullptr &&
        (by->objectWork->action == kCashboxOpeningAction1 || by->objectWork->action == kCashboxOpeningAction2)) {
        Open(task);
        return;
    }
    if (WantsActive(o) != Active(o)) {
        // The placement manager makes it again with the new flag.
        task->exec = &FreeTask;
        return;
    }
    CollisionRegister(task);
}

// States 1 to 3: the step, then the timer; a state ends in the frame in which
// its timer was already 0.
void TimedStep(Task* task, CashboxWork* w) {
    ObjectWork* o = task->objectWork;
    const bool ends = o->spare == 0;
    switch (o->action) {
        case kCashboxLidSpinning:
            o->ang.z = int32_t(uint16_t(uint32_t(o->ang.z) + uint32_t(kCashboxLidStep)));
            if (ends) {
                o->action = kCashboxSliding;
                o->spare = kCashboxSlideTimer;
                o->character = 1;
                PlaySoundEffect(kCashboxGlowEffect, 0, 0, 0);
                return;
            }
            break;
        case kCashboxSliding: {
            const VxVector step = TurnY(o, {0.0f, 0.0f, kCashboxSlideStep});
            o->pos.x += step.x;
            o->pos.y += step.y;
            o->pos.z += step.z;
            if (ends) {
                o->action = kCashboxSplitting;
                o->spare = kCashboxSplitTimer;
                return;
            }
            break;
        }
        default:  // splitting
            w->split += kCashboxSplitStep;
            if (ends) {
                o->action = kCashboxOpen;
                o->spare = 0;
                o->character = 0;
                return;
            }
            break;
    }
    --o->spare;
}

void DrawModelOrBox(VxObject* node, float half) {
    if (node != nullptr) epDrawModel(node->meshModel());
    else DrawSceneryPlainBox(half);
}

void SetList(VxTexlist* list) {
    if (list != nullptr) vxSetTexlist(list);
}

void DrawGlow(const ObjectWork* o) {
    VxObject* glow = CashboxModelNode(CashboxItem::Glow, 0);
    if (glow == nullptr) return;
    float r = 0.0f, a = 0.0f;
    CashboxGlowFactors(o->character, &r, &a);
    SetList(CashboxTexlist(CashboxItem::GlowTexlist, 0));
    if (vxPushMatrix() == 0) return;
    vxScale(vxCurrentMatrix(), 1.0f, 1.0f, 1.5f * r);
    {
        const VxFogOffScope fogOff;
        const uint32_t alpha = uint32_t(crt::FloatToInt(254.0f * a)) & 0xFFu;
        epDrawModelTinted(glow->meshModel(), (alpha << 24) | 0x00FFFFFFu);
    }
    vxPopMatrix();
}

void DrawModels(const ObjectWork* o, const CashboxWork* w) {
    const int32_t g = CashboxColourGroup(o->ang.x);
    const int32_t set = CashboxTextureSet(o->ang.x);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (o->character != 0) DrawGlow(o);
    if (w->split != 0.0f || o->action >= kCashboxSliding) {
        VxDrawFlags |= kCashboxDrawControl;
        vxTranslate(m, w->split, 0.0f, 0.0f);
        SetList(CashboxTexlist(CashboxItem::HalfATexlist, set));
        DrawModelOrBox(CashboxModelNode(CashboxItem::HalfA, g), kPlainHalf * 0.5f);
        vxTranslate(m, -2.0f * w->split, 0.0f, 0.0f);
        SetList(CashboxTexlist(CashboxItem::HalfBTexlist, set));
        DrawModelOrBox(CashboxModelNode(CashboxItem::HalfB, g), kPlainHalf * 0.5f);
        VxDrawFlags &= ~kCashboxDrawControl;
    } else {
        SetList(CashboxTexlist(CashboxItem::BodyTexlist, set));
        VxDrawFlags |= kCashboxDrawControl;
        DrawModelOrBox(CashboxModelNode(CashboxItem::Body, g), kPlainHalf);
        VxDrawFlags &= ~kCashboxDrawControl;
        if (o->action == kCashboxClosed && Active(o) && StageFrameCounter % kCashboxLampPeriod > kCashboxLampDark) {
            if (VxObject* lamp = CashboxModelNode(CashboxItem::Lamp, g)) epDrawModel(lamp->meshModel());
        }
        if (VxObject* lid = CashboxModelNode(CashboxItem::Lid, g)) {
            if (o->ang.z != 0) {
                vxTranslate(m, lid->pos[0], lid->pos[1], lid->pos[2]);
                vxRotateZ(m, o->ang.z);
                vxTranslate(m, -lid->pos[0], -lid->pos[1], -lid->pos[2]);
            }
            epDrawModel(lid->meshModel());
        }
    }
    vxPopMatrix();
}

}  // namespace

// ---- Choices and factors ----

int32_t CashboxColourGroup(int32_t angleX) { return ((angleX >> 4) & 0xF) % 3; }
int32_t CashboxLookVariant(int32_t angleX) { return (angleX & 0xF) % 3; }
int32_t CashboxTextureSet(int32_t angleX) { return (CashboxColourGroup(angleX) + CashboxLookVariant(angleX)) % 3; }

uint32_t CashboxCollisionAttribute(float radius, bool active) {
    const float r = radius + kCashboxNearMargin;
    uint32_t size = 0x60000001u;
    if (r > 200.0f) size = 0x00000001u;
    else if (r > 100.0f) size = 0x20000001u;
    else if (r > 30.0f) size = 0x40000001u;
    return size + (active ? kCashboxActiveBit : 0u);
}

void CashboxGlowFactors(int32_t e, float* r, float* a) {
    float size = 0.0f, alpha = 0.0f;
    if (e >= 1 && e <= 14) {
        size = float(e) / 30.0f;
        alpha = 1.0f;
    } else if (e >= 15) {
        alpha = 1.0f - float(e - 15) / 13.0f;
        size = 0.5f + (1.0f - alpha) * 0.5f;
    }
    *r = size < 0.0f ? 0.0f : (size > 1.0f ? 1.0f : size);
    *a = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
}

// ---- The box ----

CashboxWork* CashboxWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<CashboxWork*>(task->velocityWork) : nullptr;
}

void CashboxLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (SceneryRangeOut(task)) {
        CashboxRegisterStrip(task);
        return;
    }
    auto* w = static_cast<CashboxWork*>(SceneryAttachWork(task, sizeof(CashboxWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->display = &CashboxDisplay;
    task->exec = &CashboxExec;
    task->destructor = &CashboxDestructor;
    o->action = kCashboxClosed;
    o->spare = 0;
    o->character = 0;
    const bool active = WantsActive(o);
    o->nextAction = active ? 1 : 0;
    VxMatrix m;
    BoxMatrix(o, &m);
    if (const VxObject* solid = CashboxSolid()) {
        SceneryUprightCopy(solid, &w->copy, o, 0);
        const LandCollisionModel* model = LandModelOf(&w->copy);
        const VxVector c = model != nullptr ? model->centre : VxVector{0.0f, 0.0f, 0.0f};
        VxVector centre;
        vxTransformPoint(&m, &centre, &c);
        w->centre[0] = centre.x;
        w->centre[1] = centre.y;
        w->centre[2] = centre.z;
        // A full list leaves the box drawn and hittable but not solid.
        if (AddDynamicCollision(CashboxCollisionAttribute(BoxRadius(w), active), task, &w->copy) != 0)
            w->copy.model = nullptr;
    } else {
        VxVector centre;
        vxTransformPoint(&m, &centre, &kCashboxShape.centre);
        w->centre[0] = centre.x;
        w->centre[1] = centre.y;
        w->centre[2] = centre.z;
    }
    CollisionInit(task, &kCashboxShape, 1, kObjectClass);
    o->ang.z = 0;
    w->split = 0.0f;
    CashboxPlaceStrip(CashboxColourGroup(o->ang.x), o, w->stripVertex);
    CashboxRemoveStrip(task);
}

void CashboxExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (SceneryRangeOut(task)) {
        CashboxRegisterStrip(task);
        return;
    }
    CashboxWork* w = CashboxWorkOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o->action == kCashboxClosed) {
        if (IsPlayerNearPoint(&o->pos, kCashboxWakeDistance) == 0) {
            o->flags &= uint16_t(~kNearFlag);
            return;
        }
        const VxVector centre = Centre(w);
        if (IsPlayerNearPoint(&centre, BoxRadius(w) + kCashboxNearMargin) != 0) o->flags |= kNearFlag;
        else o->flags &= uint16_t(~kNearFlag);
    } else {
        o->flags &= uint16_t(~kNearFlag);
    }
    switch (o->action) {
        case kCashboxClosed: ClosedStep(task); break;
        case kCashboxOpen: {
            const VxVector centre = Centre(w);
            if (IsPlayerNearPoint(&centre, BoxRadius(w) + kCashboxLeaveMargin) != 0) break;
            // Gone for good: the placement never brings it back.
            if (task->setEntry != nullptr) DestroySetObject(task);
            else task->exec = &FreeTask;
            AddScore(kCashboxScore);
            break;
        }
        default:
            if (o->action == kCashboxSliding || o->action == kCashboxSplitting) {
                if (o->character != 0 && ++o->character > kCashboxGlowFrames) o->character = 0;
            }
            TimedStep(task, w);
            break;
    }
}

void CashboxDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const CashboxWork* w = CashboxWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    const VxVector& eye = LandViewCameras[CurrentViewportIndex == 1 ? 1 : 0].pos;
    const float dx = o->pos.x - eye.x, dy = o->pos.y - eye.y, dz = o->pos.z - eye.z;
    const bool near = dx * dx + dy * dy + dz * dz < kCashboxModelDistance * kCashboxModelDistance;
    if (CashboxLookVariant(o->ang.x) == 0 && near) DrawModels(o, w);
    else CashboxDrawStrip(CashboxTextureSet(o->ang.x), w->stripVertex);
}

void CashboxDestructor(Task* task) {
    CashboxWork* w = CashboxWorkOf(task);
    if (w == nullptr) return;
    SceneryDropCopy(task, &w->copy);
}

// ---- The strip table ----

int32_t CashboxStripIndexOf(const Task* task) {
    const SetObjectSlot* slot = SlotOf(task);
    if (slot == nullptr || slot->entry == nullptr || slot->savedByte == 0) return -1;
    const int32_t index = int32_t(slot->savedByte) - 1;
    if (index >= kCashboxStripCapacity) return -1;
    const CashboxStrip& e = CashboxStrips.entry[index];
    return e.variant != 0 && e.key == slot->entry ? index : -1;
}

void CashboxRegisterStrip(Task* task) {
    SetObjectSlot* slot = SlotOf(task);
    if (slot == nullptr || slot->entry == nullptr || task->objectWork == nullptr) return;
    if (CashboxStrips.count <= 0) CashboxClearStrips();
    if (CashboxStripIndexOf(task) >= 0) return;
    for (int32_t i = 0; i < kCashboxStripCapacity; ++i) {
        CashboxStrip& e = CashboxStrips.entry[i];
        if (e.variant != 0) continue;
        const ObjectWork* o = task->objectWork;
        e.variant = CashboxTextureSet(o->ang.x) + 1;
        e.key = slot->entry;
        CashboxPlaceStrip(CashboxColourGroup(o->ang.x), o, e.vertex);
        ++CashboxStrips.count;
        slot->savedByte = uint8_t(i + 1);
        return;
    }
}

void CashboxPlaceStrip(int32_t group, const ObjectWork* object, VxTexturedVertex3D out[4]) {
    const VxTexturedVertex3D* source = CashboxStripTemplate(group);
    VxMatrix m;
    BoxMatrix(object, &m);
    for (int i = 0; i < 4; ++i) {
        out[i] = source[i];
        const VxVector local = {source[i].x, source[i].y, source[i].z};
        VxVector world;
        vxTransformPoint(&m, &world, &local);
        out[i].x = world.x;
        out[i].y = world.y;
        out[i].z = world.z;
    }
}

void CashboxRemoveStrip(Task* task) {
    SetObjectSlot* slot = SlotOf(task);
    if (slot == nullptr) return;
    const int32_t index = CashboxStripIndexOf(task);
    if (index >= 0) {
        CashboxStrips.entry[index] = CashboxStrip{};
        if (CashboxStrips.count > 0) --CashboxStrips.count;
    }
    slot->savedByte = 0;
}

int32_t CashboxStripCount() { return CashboxStrips.count; }

void CashboxDrawStrips() {
    if (CashboxStrips.count <= 0) return;
    for (const CashboxStrip& e : CashboxStrips.entry)
        if (e.variant >= 1 && e.variant <= kCashboxChoices) CashboxDrawStrip(e.variant - 1, e.vertex);
}

void CashboxClearStrips() { std::memset(&CashboxStrips, 0, sizeof CashboxStrips); }

void CashboxDrawStrip(int32_t set, const VxTexturedVertex3D vertex[4]) {
    if (VxTexlist* list = CashboxTexlist(CashboxItem::StripTexlist, set)) {
        vxSetTexlist(list);
        vxSetTextureNum(0);
    }
    vxLoadPosMatrix(vxCurrentMatrix(), 0);
    vxSetShaderMode(1);
    vxPrepareTexturedDraw();
    vxDrawTexturedStrip3D(vertex, 4);
}

// ---- Stage data ----

bool CashboxItemIndexed(CashboxItem item) {
    switch (item) {
        case CashboxItem::Solid:
        case CashboxItem::Glow:
        case CashboxItem::GlowTexlist: return false;
        default: return int(item) < kCashboxItemCount;
    }
}

const char* CashboxDataName(CashboxItem item, int32_t index) {
    if (!ValidIndex(item, index)) return nullptr;
    static char names[kCashboxItemCount][kCashboxChoices][40];
    const int32_t slot = CashboxItemIndexed(item) ? index : 0;
    char* name = names[int(item)][slot];
    if (name[0] == 0) {
        if (CashboxItemIndexed(item)) std::snprintf(name, 40, "korvaleStg08Cash%s%d", kItemNames[int(item)], slot);
        else std::snprintf(name, 40, "korvaleStg08Cash%s", kItemNames[int(item)]);
    }
    return name;
}

VxObject* CashboxSolid() {
    if (const void* o = Override(CashboxItem::Solid, 0)) return static_cast<VxObject*>(const_cast<void*>(o));
    return static_cast<VxObject*>(CachedLookup(CashboxItem::Solid, 0, []() -> void* {
        const char* name = CashboxDataName(CashboxItem::Solid, 0);
        VxObject* node = FindStageModelNode(name);
        size_t size = 0;
        const uint8_t* base = DataModuleImage(&size);
        if (node == nullptr || node->model == nullptr || LandCheckNodeTree(node, base, size, true) == 0) {
            Stg08SayOnce(
                (std::string("stage 8: ") + name + " is missing or not a collision object: boxes are not solid\n")
                    .c_str());
            return nullptr;
        }
        return node;
    }));
}

VxObject* CashboxModelNode(CashboxItem item, int32_t index) {
    if (!ValidIndex(item, index)) return nullptr;
    if (const void* o = Override(item, index)) return static_cast<VxObject*>(const_cast<void*>(o));
    return static_cast<VxObject*>(
        CachedLookup(item, index, [=]() -> void* { return Stg08MeshNodeNamed(CashboxDataName(item, index)); }));
}

VxTexlist* CashboxTexlist(CashboxItem item, int32_t index) {
    if (!ValidIndex(item, index)) return nullptr;
    if (const void* o = Override(item, index)) return static_cast<VxTexlist*>(const_cast<void*>(o));
    return static_cast<VxTexlist*>(
        CachedLookup(item, index, [=]() -> void* { return Stg08TexlistNamed(CashboxDataName(item, index), 1); }));
}

const VxTexturedVertex3D* CashboxStripTemplate(int32_t group) {
    if (group < 0 || group >= kCashboxChoices) return kCashboxPlainStrip;
    if (const void* o = Override(CashboxItem::StripVertices, group)) return static_cast<const VxTexturedVertex3D*>(o);
    void* record = CachedLookup(CashboxItem::StripVertices, group, [=]() -> void* {
        const char* name = CashboxDataName(CashboxItem::StripVertices, group);
        void* found = FindStageData(name);
        if (found == nullptr || !InsideDataModule(found, 4 * sizeof(VxTexturedVertex3D))) {
            Stg08SayOnce((std::string("stage 8: ") + name + " is missing: a plain square stands in\n").c_str());
            return nullptr;
        }
        return found;
    });
    return record != nullptr ? static_cast<const VxTexturedVertex3D*>(record) : kCashboxPlainStrip;
}
