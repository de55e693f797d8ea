// FIREPOT, TORCH, TORCH2, MOUTH and TAIMATSU of stages 25, 26 and 28: see
// fire_kinds.h.
#include "src/stagecommon/fire_kinds.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/common/boss_land_object.h"
#include "src/boss/common/scaled_draw.h"
#include "src/camera/camera.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/fire_kinds_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_skeleton.h"

FireHiddenQuery FireStage26HiddenQuery = nullptr;

namespace {

constexpr FireKindRecord FireKindRow(uint8_t form, uint32_t flags, float b, int32_t effect, int32_t volume,
                                     FlameMaterial material, FlamePlacing placing, uint8_t loadSound = 0,
                                     uint8_t meshHead = 0, float poleRaise = 0.0f) {
    return {form, flags, b, effect, volume, material, placing, loadSound, meshHead, poleRaise};
}

constexpr uint8_t kFireForm6 = kShapeCapsule;
constexpr uint8_t kFireForm1 = kShapeCylinder;

}  // namespace

const FireStageRecord kFireStageRecords[kFireStages] = {
    {"stage 25",
     25,
     {"_fire_blue", "_fire_green", "_fire_red"},
     {
         FireKindRow(kFireForm1, 0x400400u, 20.0f, 0x0005, 20, FlameMaterial::Light, FlamePlacing::Point),
         FireKindRow(kFireForm1, 0x400400u, 10.0f, 0x0005, 20, FlameMaterial::FullKeepBits, FlamePlacing::FacingCamera,
                     0, 1, 0.1f),
         FireKindRow(kFireForm1, 0x400400u, 0.0f, 0x0005, 20, FlameMaterial::LightFogOff, FlamePlacing::FacingCamera),
         FireKindRow(kFireForm1, 0x400400u, 0.0f, 0x0005, 20, FlameMaterial::Light, FlamePlacing::Point, 1),
         FireKindRow(0, 0, 0.0f, 0, 0, FlameMaterial::Full, FlamePlacing::Point),
     },
     100.0f,
     nullptr},
    {"stage 26",
     26,
     {"_fire_blue", "_fire_green", "_fire_red"},
     {
         FireKindRow(kFireForm6, 0x400u, 15.0f, 0x0000, 20, FlameMaterial::Full, FlamePlacing::Point),
         FireKindRow(kFireForm6, 0x400u, 6.0f, 0x0000, 20, FlameMaterial::Full, FlamePlacing::Point),
         FireKindRow(kFireForm6, 0x400u, 0.0f, 0x0000, 20, FlameMaterial::Full, FlamePlacing::FacingCamera),
         FireKindRow(kFireForm1, 0x400u, 0.0f, 0x0000, 20, FlameMaterial::Full, FlamePlacing::Point),
         FireKindRow(0, 0, 0.0f, 0, 0, FlameMaterial::Full, FlamePlacing::Point),
     },
     1.0f,
     &FireStage26HiddenQuery},
    // Stage 28 places only its FIREPOT; the other kinds are stage 26's.
    {"stage 28",
     28,
     {"_fire_red", "_fire_red", "_fire_red"},
     {
         FireKindRow(kFireForm6, 0x400u, 25.0f, 0x0005, 25, FlameMaterial::LightFogOff, FlamePlacing::FacingCamera),
         FireKindRow(kFireForm6, 0x400u, 6.0f, 0x0000, 20, FlameMaterial::Full, FlamePlacing::Point),
         FireKindRow(kFireForm6, 0x400u, 0.0f, 0x0000, 20, FlameMaterial::Full, FlamePlacing::FacingCamera),
         FireKindRow(kFireForm1, 0x400u, 0.0f, 0x0000, 20, FlameMaterial::Full, FlamePlacing::Point),
         FireKindRow(0, 0, 0.0f, 0, 0, FlameMaterial::Full, FlamePlacing::Point),
     },
     1.0f,
     nullptr},
};

const FireStageRecord& FireStageRecordOf(FireStage stage) {
    return kFireStageRecords[int(stage) < kFireStages ? int(stage) : 1];
}

const char* FlamePackName(FireStage stage, int32_t colour) {
    // Made once: the flames' displays ask every frame.
    static const auto names = [] {
        std::array<std::array<std::string, kFireColours>, kFireStages> all;
        for (int st = 0; st < kFireStages; ++st)
            for (int c = 0; c < kFireColours; ++c) {
                const FireStageRecord& record = kFireStageRecords[st];
                char number[4];
                std::snprintf(number, sizeof number, "%02u", unsigned(record.stageNumber % 100u));
                all[size_t(st)][size_t(c)] = std::string("stg") + number + record.flameListEnds[c];
            }
        return all;
    }();
    const int st = int(stage) < kFireStages ? int(stage) : 1;
    const int c = colour >= 0 && colour < kFireColours ? colour : 0;
    return names[size_t(st)][size_t(c)].c_str();
}

int32_t FireColourIndex(float scaleZ) {
    // NaN and values beyond the int range come back as INT32_MIN; read unsigned,
    // every value gives a remainder 0 to 2.
    return int32_t(uint32_t(crt::FloatToInt(std::fabs(scaleZ))) % uint32_t(kFireColours));
}

StageLight FireTaimatsuLight(FireStage stage, int32_t colour) {
    static const float kColours[kFireColours][3] = {{1.0f, 0.75f, 1.0f}, {1.0f, 1.0f, 0.5f}, {1.0f, 0.75f, 0.25f}};
    const int c = colour >= 0 && colour < kFireColours ? colour : 0;
    return {{0.3f, 0.1f, 1.0f},
            FireStageRecordOf(stage).lightDiffuse,
            0.3f,
            {kColours[c][0], kColours[c][1], kColours[c][2]}};
}

VxTexlist* FindStagePackTexlist(const char* name) {
    const StageFrame* frame = StageFrameNow.frame;
    if (name == nullptr || frame == nullptr || frame->objectTextures == nullptr) return nullptr;
    // The table ends with its first null list; the land's pair has no name.
    for (int i = 0; i < 64 && frame->objectTextures[i].list != nullptr; ++i) {
        const char* n = frame->objectTextures[i].name;
        if (n != nullptr && std::strcmp(n, name) == 0) return frame->objectTextures[i].list;
    }
    return nullptr;
}

void SetFlameTextureNumber(VxChunkModel* model, uint32_t number) {
    if (model == nullptr || model->plist == nullptr) return;
    const bool bounded = InsideDataModule(model->plist, 2);
    int16_t* p = model->plist;
    for (int guard = 0; guard < 4096; ++guard) {
        if (bounded && !InsideDataModule(p, 4)) return;
        const int type = static_cast<uint16_t>(p[0]) & 0xFF;
        if (type == kVxPolyEnd || type == kVxPolyCache) return;
        if (type < kVxPolyTextureFirst) {
            p += 1;
        } else if (type <= kVxPolyTextureLast) {
            p[1] = int16_t((static_cast<uint16_t>(p[1]) & 0xC000u) | (number & 0x3FFFu));
            return;
        } else {
            p += static_cast<uint16_t>(p[1]) + 2;
        }
    }
}

namespace {

// ---- The flame material ----

constexpr uint32_t kFlameClearBits = 0x220u;
constexpr uint32_t kFlameFullBits = 0x8810u;
constexpr uint32_t kFlameLightBits = 0x8000u;
constexpr uint32_t kFlameBlendWord = 0x900u;  // one, one
constexpr uint32_t kFlameUsualBlendWord = 0x2500u;
constexpr uint32_t kFlameAlphaWord = 0xFFu;
constexpr uint32_t kFlameDepthWord = 0xB00u;
constexpr uint32_t kFlameUsualSelector = 0x94000000u;
constexpr uint32_t kFlameOverrideSwitch = 0x8u;

struct FlameSavedMaterial {
    uint32_t flags, alpha, depth;
    float colour[4];
    uint8_t fog;
};
FlameSavedMaterial gFlameSaved{};

bool FlameFogOff(FlameMaterial m) { return m != FlameMaterial::Light; }
bool FlameFull(FlameMaterial m) { return m == FlameMaterial::Full || m == FlameMaterial::FullKeepBits; }

}  // namespace

void BeginFlameMaterial(FlameMaterial material, VxTexlist* flameList) {
    gFlameSaved.flags = VxDrawFlags;
    gFlameSaved.alpha = VxStripFlagAndMask;
    gFlameSaved.depth = VxStripFlagOrMask;
    std::memcpy(gFlameSaved.colour, VxColorOverride, sizeof gFlameSaved.colour);
    gFlameSaved.fog = vxFogSettings.enable;
    if (FlameFogOff(material)) {
        // vxApplyFog leaves a locked fog alone.
        vxFogSettings.enable = 0;
        vxApplyFog();
    }
    VxChunkDirty |= kFlameOverrideSwitch;
    if (FlameFull(material)) {
        const uint32_t base =
            material == FlameMaterial::Full ? (gFlameSaved.flags & ~kFlameClearBits) : gFlameSaved.flags;
        VxDrawFlags = base | kFlameFullBits;
        VxStripFlagAndMask = kFlameAlphaWord;
        VxStripFlagOrMask = kFlameDepthWord;
        // The replaced material colour: white, opaque.
        for (float& c : VxColorOverride) c = 1.0f;
    } else {
        VxDrawFlags = gFlameSaved.flags | kFlameLightBits;
    }
    VxChunkBlendWord = kFlameBlendWord;
    if (flameList != nullptr) vxSetTexlist(flameList);
}

void EndFlameMaterial(FlameMaterial material) {
    VxChunkDirty |= kFlameOverrideSwitch;
    if (vxRenderState != nullptr)
        vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | kFlameUsualSelector;
    VxChunkBlendWord = kFlameUsualBlendWord;
    VxStripFlagAndMask = gFlameSaved.alpha;
    VxStripFlagOrMask = gFlameSaved.depth;
    VxDrawFlags = gFlameSaved.flags;
    std::memcpy(VxColorOverride, gFlameSaved.colour, sizeof gFlameSaved.colour);
    if (FlameFogOff(material)) {
        // The fog as it was before the flame (a fog that was off stays off).
        vxFogSettings.enable = gFlameSaved.fog;
        vxApplyFog();
    }
}

namespace {

// ---- Task records ----

FireStage FireStageOfTask(const Task* task) {
    const uintptr_t s = task->spare[0];
    return s < uintptr_t(kFireStages) ? FireStage(s) : FireStage::Stage26;
}
const FireKindRecord& FireKindOfTask(const Task* task, FireKind kind) {
    return FireStageRecordOf(FireStageOfTask(task)).kinds[int(kind)];
}
uint32_t& FireFlameFrameOf(Task* task) { return TaskSpareWord32(task, 1); }

float FireRangeSquared(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kFireDefaultRangeSquared;
}

// 0 to 15 at random, so that neighbouring flames are out of step.
uint32_t FireRandomFrame() {
    const float r = float(crt::rand()) / 32768.0f * float(kFireFlameFrames);
    return uint32_t(crt::FloatToInt(r)) % kFireFlameFrames;
}

void FireAdvanceFrame(Task* task) {
    uint32_t& f = FireFlameFrameOf(task);
    f = f + 1 >= kFireFlameFrames ? 0 : f + 1;
}

float FireS(const ObjectWork* o) { return o->scale.x + 1.0f; }
float FireT(const ObjectWork* o) { return o->scale.y + 1.0f; }

// Starts a loader: false when the task is out of range (freed) or lacks its
// work.
bool FireBeginLoad(Task* task, FireStage stage) {
    if (task == nullptr || task->objectWork == nullptr) return false;
    if (CheckRangeOut(task, FireRangeSquared(task)) != 0) return false;
    task->spare[0] = uintptr_t(stage);
    return true;
}

CollisionShape FireShape(uint8_t form, uint8_t mask, uint8_t strength, uint32_t flags, VxVector centre, float a,
                         float b, float c = 0.0f, int32_t angleY = 0) {
    return {0, form, mask, strength, flags, centre, a, b, c, 0, angleY, 0};
}

// The solid body: a land node copied from the template, placed at the object
// with angles (0, angle y, 0) and scale (s, t, s), on the dynamic list. No
// node (the pool is empty, the list full, the data lacks the template): no
// body.
void FireTakeBody(Task* task, const VxObject* templ, uint32_t attributes, const char* label) {
    if (templ == nullptr || task->userWork != nullptr) return;
    ObjectWork* o = task->objectWork;
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) {
        StageDataSayOnce((std::string(label) + ": no free land node; a fire body stands without its solid\n").c_str());
        return;
    }
    PlaceSolidNode(&n->node, templ, o);
    n->node.ang[0] = 0;
    n->node.ang[1] = o->ang.y;
    n->node.ang[2] = 0;
    n->node.scl[0] = n->node.scl[2] = FireS(o);
    n->node.scl[1] = FireT(o);
    n->user = 0;
    if (AddDynamicCollision(attributes, task, &n->node) == 0) task->userWork = reinterpret_cast<TaskUserWork*>(n);
    else FreeLandObject(n);
}

// The body counts only while a player is near it.
void FireNearBody(Task* task, float factor) {
    LandObjectNode* n = TaskLandObject(task);
    if (n == nullptr) return;
    ObjectWork* o = task->objectWork;
    const VxVector at = {n->node.pos[0], n->node.pos[1], n->node.pos[2]};
    const float radius = std::fmax(FireS(o), FireT(o)) * factor + kFireNearExtra;
    if (IsPlayerNearPoint(&at, radius) != 0) o->flags = uint16_t(o->flags | kFireSolidFlag);
    else o->flags = uint16_t(o->flags & ~kFireSolidFlag);
}

bool FireFirstPlayerWithin(const VxVector& p, float distance) {
    const ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr) return false;
    const float dx = player->pos.x - p.x, dy = player->pos.y - p.y, dz = player->pos.z - p.z;
    return dx * dx + dy * dy + dz * dz < distance * distance;
}

VxVector FireSoundPoint(const Task* task, FireKind kind) {
    const ObjectWork* o = task->objectWork;
    VxVector p = o->pos;
    switch (kind) {
        case FireKind::FirePot: p.y += 8.0f * FireT(o); break;
        case FireKind::Torch: p.y += o->scale.y + 60.0f; break;
        case FireKind::Torch2: p.y += 8.0f * FireS(o); break;
        case FireKind::Mouth: p.y -= 5.0f * FireT(o); break;
        case FireKind::Taimatsu: break;
    }
    return p;
}

void FireCrackle(Task* task, FireKind kind) {
    const FireKindRecord& k = FireKindOfTask(task, kind);
    const VxVector p = FireSoundPoint(task, kind);
    if (FireFirstPlayerWithin(p, kFireCrackleDistance))
        PlaySoundEffectTimedAt(SoundOwnerKey(task), &p, k.effect, 1, k.volume, kFireCrackleFrames);
}

void FireRun(Task* task, FireKind kind) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, FireRangeSquared(task)) != 0) return;
    const FireStage stage = FireStageOfTask(task);
    const bool solid = kind == FireKind::Mouth || (kind == FireKind::FirePot && stage == FireStage::Stage28);
    if (solid) {
        FireNearBody(task, kind == FireKind::Mouth ? kMouthNearFactor : kFirePot28NearFactor);
        if (kind == FireKind::Mouth) CollisionRegister(task);
    }
    if (FireKindOfTask(task, kind).soundAtLoadOnly == 0) FireCrackle(task, kind);
    if (kind != FireKind::Mouth) CollisionRegister(task);
    FireAdvanceFrame(task);
}

// ---- Loaders ----

void FireLoadPot(Task* task, FireStage stage) {
    if (!FireBeginLoad(task, stage)) return;
    ObjectWork* o = task->objectWork;
    task->exec = &ObjectFirePotExec;
    task->display = &ObjectFirePotDisplay;
    task->display3 = &ObjectFirePotFlameDisplay;
    task->destructor = &EmptyFunction;
    const FireKindRecord& k = FireKindOfTask(task, FireKind::FirePot);
    const float s = FireS(o), t = FireT(o);
    CollisionShape shapes[2];
    if (stage == FireStage::Stage28) {
        task->destructor = &FreeTaskLandObject;
        shapes[0] =
            FireShape(k.flameForm, 0x70, kFireFlameStrength, k.flameFlags, {0, 55.0f * t, 0}, 20.0f * s, k.flameB * t);
        shapes[1] = FireShape(kFireForm1, 0xFF, kFireBodyStrength, 0x2000, {0, 10.0f * t, 0}, 30.0f * s, 10.0f * t);
        FireTakeBody(task, FireLandTemplate(stage, FireData::FirePotLand), kFirePot28BodyAttributes,
                     FireStageRecordOf(stage).label);
    } else {
        shapes[0] =
            FireShape(k.flameForm, 0x70, kFireFlameStrength, k.flameFlags, {0, 37.0f * t, 0}, 9.0f * s, k.flameB * t);
        shapes[1] = FireShape(kFireForm1, 0xFF, kFireBodyStrength, 0x2000, {0, 11.0f * t, 0}, 15.0f * s, 11.0f * t);
    }
    CollisionInit(task, shapes, 2, kFireCollisionClass);
    o->ang.x = 0;
    o->ang.z = 0;
    FireFlameFrameOf(task) = FireRandomFrame();
}

void FireLoadTorch(Task* task, FireStage stage) {
    if (!FireBeginLoad(task, stage)) return;
    ObjectWork* o = task->objectWork;
    task->exec = &ObjectTorchExec;
    task->display = &ObjectTorchDisplay;
    task->display3 = &ObjectTorchFlameDisplay;
    task->destructor = &EmptyFunction;
    o->pos.y += o->scale.y;
    const FireKindRecord& k = FireKindOfTask(task, FireKind::Torch);
    const CollisionShape shapes[3] = {
        FireShape(k.flameForm, 0x70, kFireFlameStrength, k.flameFlags, {0, 72.5f, 0}, 6.0f, k.flameB),
        FireShape(kFireForm1, 0xFF, kFireBodyStrength, 0x2000, {0, 27.5f, 0}, 2.0f, 27.5f),
        FireShape(kShapeBox, 0xFF, kFireBodyStrength, 0x2000, {0, 57.5f, 0}, 7.071f, 2.5f, 7.071f, 0x2000),
    };
    CollisionInit(task, shapes, 3, kFireCollisionClass);
    o->ang.x = 0;
    o->ang.z = 0;
    FireFlameFrameOf(task) = FireRandomFrame();
}

void FireLoadTorch2(Task* task, FireStage stage) {
    if (!FireBeginLoad(task, stage)) return;
    ObjectWork* o = task->objectWork;
    task->exec = &ObjectTorch2Exec;
    task->display = &ObjectTorch2Display;
    task->display3 = &ObjectTorch2FlameDisplay;
    task->destructor = &EmptyFunction;
    const FireKindRecord& k = FireKindOfTask(task, FireKind::Torch2);
    const float s = FireS(o);
    const CollisionShape shapes[2] = {
        FireShape(k.flameForm, 0x70, kFireFlameStrength, k.flameFlags, {0, 15.5f * s, 5.0f * s}, 3.0f * s, 5.0f * s),
        FireShape(kFireForm1, 0xFF, kFireBodyStrength, 0x2000, {0, 2.5f * s, 0}, 10.0f * s, 2.5f * s),
    };
    CollisionInit(task, shapes, 2, kFireCollisionClass);
    o->ang.x = 0;
    o->ang.z = 0;
    FireFlameFrameOf(task) = FireRandomFrame();
}

void FireLoadMouth(Task* task, FireStage stage) {
    if (!FireBeginLoad(task, stage)) return;
    ObjectWork* o = task->objectWork;
    task->exec = &ObjectMouthExec;
    task->display = &ObjectMouthDisplay;
    task->display3 = &ObjectMouthFlameDisplay;
    task->destructor = &FreeTaskLandObject;
    const int32_t c = FireColourIndex(o->scale.z);
    FireTakeBody(task, FireLandTemplate(stage, FireDataOf(FireData::MouthLand, c)), kMouthBodyAttributes,
                 FireStageRecordOf(stage).label);
    const FireKindRecord& k = FireKindOfTask(task, FireKind::Mouth);
    const float s = FireS(o), t = FireT(o);
    const CollisionShape shape = FireShape(k.flameForm, 0x70, kFireFlameStrength, k.flameFlags,
                                           {0, -3.842f * t, 12.6816f * s}, 3.5f * s, 11.725f * t);
    CollisionInit(task, &shape, 1, kFireCollisionClass);
    if (o->collision != nullptr) o->collision->radius = kMouthCollisionRadius;
    FireFlameFrameOf(task) = FireRandomFrame();
    if (k.soundAtLoadOnly != 0) FireCrackle(task, FireKind::Mouth);
}

void FireLoadTaimatsu(Task* task, FireStage stage) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const float range = task->objectWork->scale.x;
    if (CheckRangeOut(task, range * range) != 0) return;
    task->spare[0] = uintptr_t(stage);
    task->exec = &ObjectTaimatsuExec;
}

// ---- Drawing ----

struct FireLook {
    VxObject* body;
    VxTexlist* bodyList;
    VxChunkModel* flame;
    VxTexlist* flameList;
};

FireLook FireLookOf(const Task* task, FireData body, FireData bodyList, FireData flame, bool meshBody) {
    const FireStage stage = FireStageOfTask(task);
    StageItemFinds<FireData>& f = FireFinds(stage);
    const int32_t c = stage == FireStage::Stage28 ? 0 : FireColourIndex(task->objectWork->scale.z);
    FireLook l{};
    l.body = meshBody ? f.MeshNode(FireDataOf(body, c)) : f.ChunkNode(FireDataOf(body, c));
    l.bodyList = f.Texlist(FireDataOf(bodyList, c));
    if (VxObject* n = f.ChunkNode(FireDataOf(flame, c))) l.flame = static_cast<VxChunkModel*>(n->model.get());
    l.flameList = FindStagePackTexlist(FlamePackName(stage, c));
    return l;
}

bool FireObjectMatrix(const ObjectWork* o) {
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    return true;
}

void FirePlainBody(float hx, float hy) {
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, hy, 0.0f);
    vxDrawPlainBox3D(hx, hy, hx, kFirePlainBody);
    vxPopMatrix();
}

void FireDrawBody(Task* task, FireKind kind) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const FireStage stage = FireStageOfTask(task);
    const float s = FireS(o), t = FireT(o);
    const VxVector sts = {s, t, s};
    if (!FireObjectMatrix(o)) return;
    switch (kind) {
        case FireKind::FirePot: {
            const bool chunk = stage == FireStage::Stage28;
            const FireLook l =
                FireLookOf(task, FireData::FirePotBody, FireData::FirePotBodyTexlist, FireData::FirePotFlame, !chunk);
            if (l.bodyList != nullptr) vxSetTexlist(l.bodyList);
            if (l.body == nullptr) chunk ? FirePlainBody(30.0f * s, 10.0f * t) : FirePlainBody(15.0f * s, 11.0f * t);
            else if (chunk) DrawChunkModelScaled(&sts, static_cast<VxChunkModel*>(l.body->model.get()));
            else DrawMeshModelScaled(static_cast<VxMeshModel*>(l.body->model.get()), &sts);
            break;
        }
        case FireKind::Torch: {
            const bool mesh = FireKindOfTask(task, kind).meshHead != 0;
            const FireLook l =
                FireLookOf(task, FireData::TorchHead, FireData::TorchHeadTexlist, FireData::TorchFlame, mesh);
            if (l.bodyList != nullptr) vxSetTexlist(l.bodyList);
            if (l.body == nullptr) {
                if (vxPushMatrix() != 0) {
                    vxTranslate(vxCurrentMatrix(), 0.0f, 57.5f, 0.0f);
                    vxDrawPlainBox3D(7.0f, 2.5f, 7.0f, kFirePlainBody);
                    vxPopMatrix();
                }
            } else if (mesh) {
                vxDrawMeshModel(static_cast<VxMeshModel*>(l.body->model.get()));
            } else {
                vxDrawChunkModel(static_cast<VxChunkModel*>(l.body->model.get()));
            }
            break;
        }
        case FireKind::Torch2: {
            const FireLook l =
                FireLookOf(task, FireData::Torch2Body, FireData::Torch2BodyTexlist, FireData::Torch2Flame, true);
            if (l.bodyList != nullptr) vxSetTexlist(l.bodyList);
            if (l.body == nullptr) FirePlainBody(10.0f * s, 2.5f * s);
            else DrawMeshModelUniformScaled(static_cast<VxMeshModel*>(l.body->model.get()), s);
            break;
        }
        case FireKind::Mouth: {
            const FireLook l =
                FireLookOf(task, FireData::MouthBody, FireData::MouthBodyTexlist, FireData::MouthFlame, true);
            if (l.bodyList != nullptr) vxSetTexlist(l.bodyList);
            if (l.body == nullptr) FirePlainBody(12.0f * s, 12.0f * t);
            else DrawMeshModelScaled(static_cast<VxMeshModel*>(l.body->model.get()), &sts);
            break;
        }
        case FireKind::Taimatsu: break;
    }
    vxPopMatrix();
}

// Keeps the current matrix's translation and gives it the rotation of
// `frame` (the matrix the object's was pushed on): a pure translation to the
// point the current matrix has reached.
void FireKeepTranslation(const VxMatrix& frame) {
    VxMatrix* m = vxCurrentMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m->m[r][c] = frame.m[r][c];
}

int32_t FireCameraAngleY() {
    const CameraState* camera = CameraStates[CurrentViewportIndex == 1 ? 1 : 0];
    return camera != nullptr ? camera->angleY : 0;
}

void FireDrawFlame(Task* task, FireKind kind) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const FireStage stage = FireStageOfTask(task);
    const FireKindRecord& k = FireKindOfTask(task, kind);
    const float s = FireS(o), t = FireT(o);
    const VxVector sts = {s, t, s};
    const int32_t c = FireColourIndex(o->scale.z);
    FireLook l{};
    switch (kind) {
        case FireKind::FirePot:
            l = FireLookOf(task, FireData::FirePotBody, FireData::FirePotBodyTexlist, FireData::FirePotFlame,
                           stage != FireStage::Stage28);
            break;
        case FireKind::Torch:
            l = FireLookOf(task, FireData::TorchHead, FireData::TorchHeadTexlist, FireData::TorchFlame,
                           k.meshHead != 0);
            break;
        case FireKind::Torch2:
            l = FireLookOf(task, FireData::Torch2Body, FireData::Torch2BodyTexlist, FireData::Torch2Flame, true);
            break;
        case FireKind::Mouth:
            l = FireLookOf(task, FireData::MouthBody, FireData::MouthBodyTexlist, FireData::MouthFlame, true);
            break;
        case FireKind::Taimatsu: return;
    }
    SetFlameTextureNumber(l.flame, FireFlameFrameOf(task));
    if (vxCurrentMatrix() == nullptr) return;
    const VxMatrix frame = *vxCurrentMatrix();
    if (!FireObjectMatrix(o)) return;
    VxMatrix* m = vxCurrentMatrix();
    bool scaled = false;
    switch (kind) {
        case FireKind::FirePot:
            if (stage == FireStage::Stage28) {
                vxTranslate(m, 0.0f, kFirePot28FlameY * t, 0.0f);
                scaled = true;
            } else {
                vxTranslate(m, 0.0f, kFirePotFlameY, 0.0f);
                scaled = true;
            }
            break;
        case FireKind::Torch: {
            // The pole reaches down to the ground from the raised position.
            if (vxPushMatrix() != 0) {
                vxTranslate(vxCurrentMatrix(), 0.0f, k.poleRaise - o->scale.y, 0.0f);
                StageItemFinds<FireData>& f = FireFinds(stage);
                VxObject* pole = f.ChunkNode(FireData::TorchPole);
                if (VxTexlist* list = f.Texlist(FireData::TorchPoleTexlist)) vxSetTexlist(list);
                if (pole != nullptr) {
                    vxDrawChunkModel(static_cast<VxChunkModel*>(pole->model.get()));
                } else {
                    const float h = (o->scale.y + 57.5f) * 0.5f;
                    vxTranslate(vxCurrentMatrix(), 0.0f, h, 0.0f);
                    vxDrawPlainBox3D(1.0f, h, 1.0f, kFirePlainBody);
                }
                vxPopMatrix();
            }
            vxTranslate(m, 0.0f, kTorchFlameY, 0.0f);
            break;
        }
        case FireKind::Torch2: vxTranslate(m, 0.0f, kTorch2FlameY, kTorch2FlameZ); break;
        case FireKind::Mouth:
            vxTranslate(m, 0.0f, kMouthFlameY, kMouthFlameZ);
            scaled = true;
            break;
        case FireKind::Taimatsu: break;
    }
    if (k.placing == FlamePlacing::Point) FireKeepTranslation(frame);
    else vxRotateY(m, FireCameraAngleY() - o->ang.y);
    BeginFlameMaterial(k.material, l.flameList);
    if (l.flame != nullptr) {
        if (scaled) DrawChunkModelScaled(&sts, l.flame);
        else vxDrawChunkModel(l.flame);
    } else {
        const float w = scaled ? 5.0f * s : 5.0f, h = scaled ? 8.0f * t : 8.0f;
        vxTranslate(m, 0.0f, h, 0.0f);
        vxDrawPlainBox3D(w, h, 0.5f, kFirePlainFlames[c]);
    }
    EndFlameMaterial(k.material);
    vxPopMatrix();
}

void FireRunTaimatsu(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const float range = o->scale.x;
    if (CheckRangeOut(task, range * range) != 0) return;
    const FireStage stage = FireStageOfTask(task);
    const FireStageRecord& r = FireStageRecordOf(stage);
    const StageLight templ = FireTaimatsuLight(stage, FireColourIndex(o->scale.z));
    const VxVector at = o->pos;
    for (int32_t p = 0; p < 2; ++p) {
        if (r.hiddenQuery != nullptr && *r.hiddenQuery != nullptr && (*r.hiddenQuery)(p) != 0) continue;
        if (StageLight* e = AddObjectLightForPlayer(p, &at, &templ, range)) JitterObjectLight(e);
    }
}

}  // namespace

void LoadObjectFirePot(Task* task) { FireLoadPot(task, FireStage::Stage26); }
void LoadObjectMouth(Task* task) { FireLoadMouth(task, FireStage::Stage26); }
void LoadObjectTorch(Task* task) { FireLoadTorch(task, FireStage::Stage26); }
void LoadObjectTorch2(Task* task) { FireLoadTorch2(task, FireStage::Stage26); }
void LoadObjectTaimatsu(Task* task) { FireLoadTaimatsu(task, FireStage::Stage26); }
void LoadObjectFirePotStage25(Task* task) { FireLoadPot(task, FireStage::Stage25); }
void LoadObjectMouthStage25(Task* task) { FireLoadMouth(task, FireStage::Stage25); }
void LoadObjectTorchStage25(Task* task) { FireLoadTorch(task, FireStage::Stage25); }
void LoadObjectTorch2Stage25(Task* task) { FireLoadTorch2(task, FireStage::Stage25); }
void LoadObjectTaimatsuStage25(Task* task) { FireLoadTaimatsu(task, FireStage::Stage25); }
void LoadObjectFirePotStage28(Task* task) { FireLoadPot(task, FireStage::Stage28); }

void ObjectFirePotExec(Task* task) { FireRun(task, FireKind::FirePot); }
void ObjectFirePotDisplay(Task* task) { FireDrawBody(task, FireKind::FirePot); }
void ObjectFirePotFlameDisplay(Task* task) { FireDrawFlame(task, FireKind::FirePot); }
void ObjectTorchExec(Task* task) { FireRun(task, FireKind::Torch); }
void ObjectTorchDisplay(Task* task) { FireDrawBody(task, FireKind::Torch); }
void ObjectTorchFlameDisplay(Task* task) { FireDrawFlame(task, FireKind::Torch); }
void ObjectTorch2Exec(Task* task) { FireRun(task, FireKind::Torch2); }
void ObjectTorch2Display(Task* task) { FireDrawBody(task, FireKind::Torch2); }
void ObjectTorch2FlameDisplay(Task* task) { FireDrawFlame(task, FireKind::Torch2); }
void ObjectMouthExec(Task* task) { FireRun(task, FireKind::Mouth); }
void ObjectMouthDisplay(Task* task) { FireDrawBody(task, FireKind::Mouth); }
void ObjectMouthFlameDisplay(Task* task) { FireDrawFlame(task, FireKind::Mouth); }
void ObjectTaimatsuExec(Task* task) { FireRunTaimatsu(task); }
