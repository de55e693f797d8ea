// The laser barrier, the shared additive and tinted drawing routines and the
// slight vibration task: see o_laser.h.
#include "src/stg34/o_laser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stg34/stg34_data.h"
#include "src/stagecommon/traffic.h"
#include "src/stg34/last_kit_objects.h"
#include "src/stg34/o_laser_common.h"
#include "src/kernel/world_freeze.h"

namespace {

// ---- Drawing-state words ----
constexpr uint32_t kAdditiveClearBits = 0x220u;
constexpr uint32_t kAdditiveSetBits = 0x8810u;
constexpr uint32_t kBeamSetBits = 0x8000u;
constexpr uint32_t kAdditiveBlendWord = 0x900u;  // one, one
constexpr uint32_t kUsualBlendWord = 0x2500u;    // source alpha, inverse source alpha
constexpr uint32_t kAdditiveStripAnd = 0xFFu;    // the strip's own flags dropped ...
constexpr uint32_t kAdditiveStripOr = 0xB00u;    // ... for unlit, unshaded, blended
constexpr uint32_t kUsualBlendSelector = 0x94000000u;

constexpr uint32_t kPlainEmitterColour = 0xFF8090A0u;
constexpr uint32_t kPlainBeamColour = 0xFFFF2020u;
constexpr uint32_t kLaserPlainTint = 0xFFFFFFFFu;

// ---- Collision templates ----
// Box mode: one box over the whole barrier (attack power 3).
const CollisionShape kLaserBox = {0, 4, 0x77, 0xE3, 0x8400, {0, 0, 0}, 0, 0, 2.5f, 0, 0, 0};
// Sphere mode: a sphere of radius 2 per present player.
const CollisionShape kLaserSphere = {0, kShapeSphere, 0x70, 0xE3, 0x400, {0, 0, 0}, 2.0f, 0, 0, 0, 0, 0};

constexpr int kLaserPlayers = 2;
constexpr int kChildWalkLimit = 8;

bool PlayerPresent(int32_t p) {
    return p >= 0 && p < kLaserPlayers && PlayerTasks[p] != nullptr && PlayerObjectWorks[p] != nullptr;
}

// The laser's frame: its position, turned about y, then about z.
VxMatrix LaserFrame(const ObjectWork* o) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(&m, o->ang.y);
    if (o->ang.z != 0) vxRotateZ(&m, o->ang.z);
    return m;
}

// The current matrix moved to the laser's frame with the rows centred on it.
void EnterLaserFrame(const ObjectWork* o, int32_t rows) {
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(vxCurrentMatrix(), o->ang.y);
    if (o->ang.z != 0) vxRotateZ(vxCurrentMatrix(), o->ang.z);
    vxTranslate(vxCurrentMatrix(), 0.0f, -static_cast<float>(rows - 1) * (o->scale.y + 10.0f) / 2.0f, 0.0f);
}

// Fog off for the laser's drawing (unless locked off), and back on after it.
void LaserFogOff() {
    vxFogSettings.enable = 0;
    vxApplyFog();
}
void LaserFogOn() {
    vxFogSettings.enable = 1;
    vxApplyFog();
}

void ResetBlendSelector() {
    if (vxRenderState != nullptr)
        vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | kUsualBlendSelector;
}

// Each child of the laser (at most a few), calling fn(child).
template <class Fn>
void ForEachChildTask(Task* task, Fn fn) {
    Task* first = task->child;
    if (first == nullptr) return;
    Task* c = first;
    for (int i = 0; i < kChildWalkLimit; ++i) {
        Task* next = c->next;
        fn(c);
        if (next == nullptr || next == first) break;
        c = next;
    }
}

void CreateLaserSpheres(Task* task) {
    for (int32_t p = 0; p < kLaserPlayers; ++p) {
        if (!PlayerPresent(p)) continue;
        Task* child = CreateChildTask(kTaskWorkObject, &BgColi, task);
        if (child == nullptr || child->objectWork == nullptr) continue;
        ObjectWork* co = child->objectWork;
        co->ang = {0, 0, 0};
        co->pos = task->objectWork->pos;
        CollisionInit(child, &kLaserSphere, 1, 2);
        co->character = static_cast<uint8_t>(p);
        if (co->collision != nullptr) co->collision->flags &= static_cast<uint16_t>(~kCollisionNearList);
    }
}

// Each sphere to the point of the sheet nearest to its player.
void PlaceLaserSpheres(Task* task) {
    const ObjectWork* o = task->objectWork;
    const int32_t n = LaserRowCount(o);
    const float w = o->scale.x + 4.0f;
    const float h = n >= 2 ? (o->scale.y + 5.0f) * static_cast<float>(n) / 2.0f : 2.5f;
    VxMatrix frame = LaserFrame(o);
    VxMatrix inverse;
    vxInvertMatrixTo(&frame, &inverse);
    ForEachChildTask(task, [&](Task* child) {
        ObjectWork* co = child->objectWork;
        if (co == nullptr || !PlayerPresent(co->character)) return;
        VxVector local;
        vxTransformPoint(&inverse, &local, &PlayerObjectWorks[co->character]->pos);
        local.z = 0.0f;
        local.x = std::min(std::max(local.x, -w), w);
        local.y = std::min(std::max(local.y, -h), h);
        vxTransformPoint(&frame, &co->pos, &local);
    });
}

// The contact sound of each touched sphere, that sphere its owner.
void LaserContactSounds(Task* task) {
    ForEachChildTask(task, [](Task* child) {
        const ObjectWork* co = child->objectWork;
        if (co == nullptr || co->collision == nullptr || !PlayerPresent(co->character)) return;
        // Each query starts at the record's first hit.
        CollisionResetHitIterator();
        if (CollisionNextPlayerHit(child) == nullptr) return;
        PlaySoundEffectTimed(kLaserContactEffect, SoundOwnerKey(child), 1, 0, kLaserContactFrames);
        SetSoundEffectVolume(kLaserContactVolume, -1, SoundOwnerKey(child));
    });
}

void DrawEmitter(LaserData which) {
    if (VxChunkModel* m = LaserChunkModel(which)) {
        vxDrawChunkModel(m);
        return;
    }
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), 0.0f, -3.0f, 0.0f);
    DrawCarBox(3.0f, 3.0f, 3.0f, kPlainEmitterColour, kLaserPlainTint);
    vxPopMatrix();
}

}  // namespace

// ---- Shared look-ups ----

VxChunkModel* LaserChunkModel(LaserData which) {
    VxObject* node = FindStageModelNode(LaserDataName(which));
    return node != nullptr ? node->chunkModel() : nullptr;
}

void SetLaserTexlist(LaserData which) {
    if (auto* list = static_cast<VxTexlist*>(FindStageData(LaserDataName(which)))) vxSetTexlist(list);
}

// ---- Laser ----

int32_t LaserRowCount(const ObjectWork* object) {
    if (object == nullptr) return 1;
    const int32_t n = crt::FloatToInt(object->scale.z);
    return std::min(std::max(n, 1), kLaserMaxRows);
}

bool LaserBoxMode(const ObjectWork* object) { return object != nullptr && (object->ang.x & 1) != 0; }

void ObjectLaserBarrier(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = &ObjectLaserBarrierExec;
    task->display = &ObjectLaserBarrierDisplay;
    task->display3 = &ObjectLaserBarrierDisplayBeams;
    ObjectWork* o = task->objectWork;
    const int32_t n = LaserRowCount(o);
    if (LaserBoxMode(o)) {
        CollisionInit(task, &kLaserBox, 1, 4);
        if (o->collision != nullptr && o->collision->shapes != nullptr) {
            CollisionShape& s = o->collision->shapes[0];
            s.a = (o->scale.x + 50.0f) / 2.0f;
            s.b = (o->scale.y + 10.0f) * static_cast<float>(n) / 2.0f;
            s.c = 2.5f;
            s.angleY = o->ang.y;
            s.angleZ = o->ang.z;
            CollisionCalcRadius(task);
        }
        return;
    }
    CreateLaserSpheres(task);
}

void ObjectLaserBarrierExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (WorldFreeze != 0) {
        // Frozen: the spheres go (the laser stays) and nothing registers.
        if (task->child != nullptr) FreeTaskWhenChildless(task);
        return;
    }
    if (task->child != nullptr) {
        PlaceLaserSpheres(task);
        LaserContactSounds(task);
    }
    if (task->child == nullptr && !LaserBoxMode(task->objectWork)) CreateLaserSpheres(task);
    if (task->objectWork->collision != nullptr) CollisionRegister(task);
}

void ObjectLaserBarrierDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const int32_t n = LaserRowCount(o);
    SetLaserTexlist(LaserData::LaserTexlist);
    vxPushMatrix();
    EnterLaserFrame(o, n);
    LaserFogOff();
    for (int32_t i = 0; i < n; ++i) {
        vxPushMatrix();
        vxTranslate(vxCurrentMatrix(), o->scale.x, 0.0f, 0.0f);
        DrawEmitter(LaserData::EmitterA);
        vxTranslate(vxCurrentMatrix(), -2.0f * o->scale.x, 0.0f, 0.0f);
        DrawEmitter(LaserData::EmitterB);
        vxPopMatrix();
        vxTranslate(vxCurrentMatrix(), 0.0f, o->scale.y + 10.0f, 0.0f);
    }
    LaserFogOn();
    vxPopMatrix();
}

void ObjectLaserBarrierDisplayBeams(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const int32_t n = LaserRowCount(o);
    SetLaserTexlist(LaserData::LaserTexlist);
    vxPushMatrix();
    EnterLaserFrame(o, n);
    LaserFogOff();
    const uint32_t flags = VxDrawFlags;
    VxDrawFlags |= kBeamSetBits;
    VxChunkBlendWord = kAdditiveBlendWord;
    const uint32_t t = StageFrameCounter;
    for (int32_t i = 0; i < n; ++i) {
        vxPushMatrix();
        DrawLaserBeamRow(t + 20u * static_cast<uint32_t>(i), o);
        vxPopMatrix();
        vxTranslate(vxCurrentMatrix(), 0.0f, o->scale.y + 10.0f, 0.0f);
    }
    ResetBlendSelector();
    VxChunkBlendWord = kUsualBlendWord;
    VxDrawFlags = flags;
    LaserFogOn();
    vxPopMatrix();
}

void DrawLaserBeamRow(uint32_t phase, const ObjectWork* object) {
    if (object == nullptr) return;
    const float w = object->scale.x;
    if (!std::isfinite(w)) return;
    if (WorldFreeze != 0) {
        DrawLaserBeamSegment(2.0f * w - 10.0f, w - 12.0f, w);
        return;
    }
    const int32_t d = std::max(crt::FloatToInt(4.0f * w), 1);
    const uint32_t ud = static_cast<uint32_t>(d);
    if ((phase & 1u) != 0) {
        const float centre = static_cast<float>((5u * phase) % ud) - 2.0f * w;
        DrawLaserBeamSegment(centre, w - 10.0f, w);
    } else {
        const float centre = static_cast<float>((5u * phase + ud / 2u) % ud) - 2.0f * w;
        DrawLaserBeamSegment(centre, w - 12.0f, w);
    }
}

void DrawLaserBeamSegment(float centre, float half, float limit) {
    auto clip = [limit](float x) { return std::min(std::max(x, -limit), limit); };
    const float hi = clip(centre + half);
    const float lo = clip(centre - half);
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), (hi + lo) / 2.0f, 0.0f, 0.0f);
    vxScale(vxCurrentMatrix(), (hi - lo) / 10.0f, 1.0f, 1.0f);
    if (VxChunkModel* beam = LaserChunkModel(LaserData::Beam)) {
        vxDrawChunkModel(beam);
    } else {
        vxTranslate(vxCurrentMatrix(), 0.0f, -1.0f, 0.0f);
        DrawCarBox(5.0f, 1.0f, 1.0f, kPlainBeamColour, kLaserPlainTint);
    }
    vxPopMatrix();
}

// ---- Shared drawing ----

namespace {

// The scratch copy of the tinted vertex chunks and of the glow's strips.
constexpr uint32_t kLaserScratchWords = kElepilGlowScratchWords / 2;
int32_t g_scratch[kLaserScratchWords];

bool TintableChunk(const VxChunkModel* model) {
    return model != nullptr && model->vlist != nullptr && (model->vlist[0] & 0xFF) == kVxChunkVertexColorPos;
}

// Draws the model tinted through the scratch copy (pre-transformed) when the
// colour is not -1 and its first vertex chunk is coloured; else plainly.
void DrawTintedOrPlain(int32_t colour, VxChunkModel* model) {
    if (colour != -1 && TintableChunk(model) &&
        TintChunkVertexColours(static_cast<uint32_t>(colour), model->vlist, g_scratch, kLaserScratchWords) != 0) {
        int32_t* own = model->vlist;
        model->vlist = g_scratch;
        vxDrawChunkModelPreTransformed(model);
        model->vlist = own;
        return;
    }
    vxDrawChunkModel(model);
}

// Only chunk models take the pre-transformed path; a mesh node is skipped.
int DrawLaserPreTransformed(void* model) {
    return KindOfNodeModel(model) == NodeModelKind::Chunk
               ? vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model))
               : 0;
}

}  // namespace

int16_t* ElepilGlowScratch() { return reinterpret_cast<int16_t*>(g_scratch); }

namespace {

// The additive state around a draw: the control bits, the strip-flag masks
// (colour word and second blend code) saved and put back, the blend selector
// and first blend code returned to their usual values, the constant material
// colour cleared.
template <class Draw>
void WithAdditiveState(Draw draw) {
    const uint32_t flags = VxDrawFlags, stripAnd = VxStripFlagAndMask, stripOr = VxStripFlagOrMask;
    VxDrawFlags = (flags & ~kAdditiveClearBits) | kAdditiveSetBits;
    VxChunkBlendWord = kAdditiveBlendWord;
    VxStripFlagAndMask = kAdditiveStripAnd;
    VxStripFlagOrMask = kAdditiveStripOr;
    draw();
    ResetBlendSelector();
    SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f);
    VxChunkBlendWord = kUsualBlendWord;
    VxDrawFlags = flags;
    VxStripFlagAndMask = stripAnd;
    VxStripFlagOrMask = stripOr;
}

}  // namespace

void DrawModelAdditive(int32_t colour, VxChunkModel* model) {
    if (model == nullptr) return;
    WithAdditiveState([&] { DrawTintedOrPlain(colour, model); });
}

NodeModelKind KindOfNodeModel(const void* model) {
    if (model == nullptr) return NodeModelKind::None;
    // Both kinds start with a pointer to their first list: a chunk model's
    // vertex chunks (null for a model that only holds polygons) or a mesh
    // model's attribute entries. A vertex chunk header's low byte is a vertex
    // chunk type or the end code; an attribute entry's first byte is an
    // attribute code, which is never one of those.
    const auto* chunk = static_cast<const VxChunkModel*>(model);
    if (chunk->vlist == nullptr) return NodeModelKind::Chunk;
    const uint32_t type = static_cast<uint32_t>(chunk->vlist[0]) & 0xFFu;
    if ((type >= kFirstVertexChunkType && type <= kLastVertexChunkType) || type == kVxChunkEnd)
        return NodeModelKind::Chunk;
    if (type >= kVxMeshAttrPosition && type <= kVxMeshAttrTex0) return NodeModelKind::Mesh;
    return NodeModelKind::None;
}

namespace {

// The caller's state words while a tree is drawn additively: a mesh node is
// drawn in them, plainly, and the additive words put back for the next node.
struct TreeDrawState {
    uint32_t flags, stripAnd, stripOr, blend;
};
TreeDrawState g_treeCaller{};

int AdditiveTreeNodeCallback(void* model) {
    switch (KindOfNodeModel(model)) {
        case NodeModelKind::Chunk: return vxChunkNodeCallback(model);
        case NodeModelKind::Mesh: {
            const TreeDrawState additive{VxDrawFlags, VxStripFlagAndMask, VxStripFlagOrMask, VxChunkBlendWord};
            VxDrawFlags = g_treeCaller.flags;
            VxStripFlagAndMask = g_treeCaller.stripAnd;
            VxStripFlagOrMask = g_treeCaller.stripOr;
            VxChunkBlendWord = g_treeCaller.blend;
            // Blending off: a mesh without a blend parameter of its own must not
            // be added by the blend the chunk nodes left in the device.
            vxSetBlendFactors(static_cast<int>((VxChunkBlendWord >> 11) & 7),
                              static_cast<int>((VxChunkBlendWord >> 8) & 7), 0);
            const int culled = vxDrawMeshModel(static_cast<VxMeshModel*>(model));
            VxDrawFlags = additive.flags;
            VxStripFlagAndMask = additive.stripAnd;
            VxStripFlagOrMask = additive.stripOr;
            VxChunkBlendWord = additive.blend;
            // The chunk draw state is shared with the next chunk node.
            vxResetChunkDrawState();
            return culled != 0 ? -1 : 0;
        }
        case NodeModelKind::None: break;
    }
    return 0;
}

}  // namespace

void DrawModelAdditive(VxObject* object) {
    if (object == nullptr) return;
    g_treeCaller = {VxDrawFlags, VxStripFlagAndMask, VxStripFlagOrMask, VxChunkBlendWord};
    WithAdditiveState([&] {
        vxResetChunkDrawState();
        vxWalkObjectTree(object, &AdditiveTreeNodeCallback);
    });
}

void DrawKeyAnimAdditive(int32_t colour, VxObject* object, const VxMotion* motion, const VxShapeMotion* shape,
                         float frame) {
    if (object == nullptr) return;
    VxChunkModel* first = object->chunkModel();
    int32_t* own = first != nullptr ? first->vlist : nullptr;
    if (colour != -1 && TintableChunk(first) &&
        TintChunkVertexColours(static_cast<uint32_t>(colour), first->vlist, g_scratch, kLaserScratchWords) != 0)
        first->vlist = g_scratch;
    vxDrawShapeMotion(motion, shape, object, frame, &DrawLaserPreTransformed, 0);
    if (first != nullptr) first->vlist = own;
}

void DrawShapeMotionAdditive(VxObject* object, const VxShapeMotion* shape, float frame) {
    if (object == nullptr) return;
    WithAdditiveState([&] { DrawKeyAnimAdditive(-1, object, nullptr, shape, frame); });
}

void DrawChunkModelScaledTinted(VxChunkModel* model, const VxVector* scale, int32_t colour) {
    if (model == nullptr || scale == nullptr) return;
    vxScale(vxCurrentMatrix(), scale->x, scale->y, scale->z);
    // The bounding sphere grows with the largest factor (by size: a mirrored
    // axis must not give a negative radius).
    const float factor = std::max({std::fabs(scale->x), std::fabs(scale->y), std::fabs(scale->z)});
    const float radius = model->r;
    model->r = radius * factor;
    DrawTintedOrPlain(colour, model);
    model->r = radius;
}

// ---- Vibration ----

Task* StartVibSlightFor(int32_t player) {
    return StartVibSlightTask(player, "VibSlightExec", kVibSlightStrength, kVibSlightValue, kVibSlightPeriod,
                              kVibSlightCount);
}

void StartVibSlight() { StartVibSlightFor(0); }
