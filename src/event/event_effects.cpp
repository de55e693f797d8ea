#include "src/event/event_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_sprite.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/event/event_scene.h"
#include "src/event/event_timeline.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/object/o_lens_flare.h"
#include "src/object/plain_square.h"

EventSprite3DSlot EventSprite3DSlots[kEventSprite3DSlots] = {};

const Sprite3DScaleAnimation Sprite3DScaleTable[kSprite3DAnimations] = {
    {3, {{1, 2}, {2, 3}, {0, 3}}},
    {2, {{1, 5}, {3, 0}}},
    {2, {{1, 10}, {3, 0}}},
    {3, {{1, 5}, {2, 2}, {0, 3}}},
    {2, {{1, 12}, {3, 0}}},
    {5, {{1, 2}, {3, 0}, {1, 2}, {3, 0}, {0, 5}}},
    {7, {{1, 4}, {3, 0}, {1, 4}, {3, 0}, {1, 4}, {3, 0}, {0, 10}}},
    {3, {{1, 15}, {3, 0}, {0, 3}}},
    {5, {{1, 13}, {3, 0}, {1, 5}, {3, 0}, {0, 3}}},
    {2, {{1, 8}, {2, 8}}},
    {3, {{1, 12}, {2, 12}, {0, 5}}},
    {2, {{1, 8}, {2, 1}}},
    {0, {}},
};

namespace {

constexpr const char* kEffectSource = "..\\..\\src\\event\\event_effects";
constexpr int32_t kAfterImageTableLimit = 64;
constexpr int32_t kSpriteFadeFrames = 30;
constexpr int32_t kScreenSpriteFlags = kVxSpriteColorOverride | kVxSpriteTranslucent;  // 0x22
constexpr int32_t kSprite3DFlags = 0x10 | kVxSpriteTranslucent;                        // 0x30
constexpr float kScreenSpriteDepth = -1.0f;

VxTexlist* gEffectTexlist = nullptr;
VxTexlist* gLoadedEffectTexlist = nullptr;  // the "eveff" list the event load read
bool gSaidEffectTexlist = false;
bool gSaidEffectModel[kEventEffectModels] = {false, false, false};
struct EffectModelFind {
    uint32_t generation;  // the data module's generation + 1; 0: not looked up
    VxObject* node;
};
EffectModelFind gEffectModelFinds[kEventEffectModels] = {};

// A level-2 task with a zeroed record of its own in the user-work slot; null
// when either allocation fails (nothing is left behind).
template <class Record>
Task* CreateEffectTask(TaskCallback exec, const char* name, int32_t line) {
    Task* task = CreateTask(2, exec, name);
    if (task == nullptr) return nullptr;
    auto* record = static_cast<Record*>(CallocTagged(1, sizeof(Record), kEffectSource, line));
    if (record == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(record);
    return task;
}

template <class Record>
Record* RecordOf(Task* task) {
    return task != nullptr ? reinterpret_cast<Record*>(task->userWork) : nullptr;
}

// The destructor of the effect tasks: the record goes with its slot.
void FreeEffectRecord(Task* task) {
    if (task != nullptr && task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
}

VxTexlist* SceneTexlist() {
    const EventSceneFile* file = PlaybackScene();
    return file != nullptr ? static_cast<VxTexlist*>(file->texlist.get()) : nullptr;
}

// The {s16 width, s16 height} of a texture of the scene list, when the
// texture lies below the size table's count (one pair per list entry).
bool SceneTextureSize(int32_t texture, int32_t* width, int32_t* height) {
    const EventSceneFile* file = PlaybackScene();
    const VxTexlist* list = SceneTexlist();
    if (file == nullptr || list == nullptr || file->textureSizes == nullptr) return false;
    if (texture < 0 || uint32_t(texture) >= list->count) return false;
    int16_t pair[2];
    std::memcpy(pair, static_cast<const uint8_t*>(file->textureSizes.get()) + 4 * texture, sizeof(pair));
    *width = pair[0];
    *height = pair[1];
    return true;
}

VxObject* EntityTree(const EventEntity* e) { return e->object != nullptr ? e->object : e->meshObject; }

// ---- After-images ----

void DrawTree(VxObject* tree, bool chunk) {
    if (chunk) vxDrawChunkObject(tree);
    else vxDrawMeshObject(tree);
}

void AfterImageDisplay(Task* task) {
    const EventAfterImageWork* w = RecordOf<EventAfterImageWork>(task);
    if (w == nullptr || w->tree == nullptr || !(w->fade > 0.0f && w->fade < 1.0f)) return;
    if (w->drawKind == 4) return;
    // A translucent copy: the colour override's alpha offset (from the whole
    // percentage of the fade) added to the material.
    const uint32_t drawFlags = VxDrawFlags;
    const uint8_t blend = VxForceBlend;
    float saved[4];
    std::memcpy(saved, VxColorOverride, sizeof saved);
    const int32_t percent = crt::FloatToInt(w->fade * 100.0f);
    SetMaterialColorOffset(float(percent) / 100.0f - 1.0f, 0.0f, 0.0f, 0.0f);
    VxDrawFlags = (VxDrawFlags & ~kVxDrawColorReplace) | kVxDrawColorAdd;
    VxForceBlend = 1;
    vxSetBlendFactors(4, 5, 1);
    if (vxPushMatrix()) {
        EventEntity lit{};
        lit.drawFlags = w->drawFlags;
        switch (w->drawKind) {
            case 5: SetEntityLightFlags(&lit); [[fallthrough]];
            case 1: DrawTree(w->tree, w->chunkTree); break;
            case 6: SetEntityLightFlags(&lit); [[fallthrough]];
            case 2: vxDrawMotion(w->motion, w->tree, w->frame); break;
            case 7: SetEntityLightFlags(&lit); [[fallthrough]];
            case 3:
                vxDrawShapeMotion(w->motion, static_cast<const VxShapeMotion*>(w->shapeMotion), w->tree,
                                  SceneLocalFrame, nullptr, 0);
                break;
            default: break;
        }
        vxPopMatrix();
    }
    VxForceBlend = blend;
    VxDrawFlags = drawFlags;
    std::memcpy(VxColorOverride, saved, sizeof saved);
}

void AfterImagesOfScene(const EventScene* scene, const VxObject* tree, int32_t lifetime) {
    if (scene == nullptr || scene->entities == nullptr || tree == nullptr) return;
    for (int32_t i = 0; i < scene->entityCount; ++i) {
        const EventEntity* e = &scene->entities[i];
        if (EntityTree(e) == tree) StartAfterImage(e, lifetime);
    }
}

// ---- Model effects ----

// The plain square a missing effect model is drawn as: 4 units wide, white
// per vertex, facing +z.
struct PlainEffectShape {
    PlainSquareModel square{2.0f};
    VxObject node{};
    PlainEffectShape() {
        node.model = &square.model;
        node.flags = 0;
        for (float& s : node.scl) s = 1.0f;
    }
};

PlainEffectShape& PlainEffect() {
    static PlainEffectShape shape;
    return shape;
}

// r = rand() / 32768, in [0, 1).
float NextFraction() { return float(crt::rand()) / 32768.0f; }

int32_t DegreesToAngle(float degrees) { return crt::FloatToInt(degrees * kDegreesToAngleF); }

void SpawnEffectParticle(const ModelEffectWork& w) {
    if (w.particleSteps <= 0 || w.age <= 0 || w.age % w.particleSteps != 0) return;
    if (w.particleKind < 1 || w.particleKind > 18) return;
    const EventParticleSpawner spawn = EventParticleSpawners[w.particleKind];
    if (spawn == nullptr) return;
    const VxVector at{w.position[0], w.position[1], w.position[2]};
    const VxVector velocity{w.velocity[0], w.velocity[1], w.velocity[2]};
    spawn(&at, &velocity, 1.0f);
}

// ---- Screen sprites ----

float ScreenSpriteAlpha(const ScreenSpriteWork& w) {
    const float t = SceneFrame - float(w.startFrame);
    if (t < float(kSpriteFadeFrames) && w.fadeIn != 0) return t / float(kSpriteFadeFrames);
    if (t >= float(w.duration - kSpriteFadeFrames) && w.fadeOut != 0)
        return (float(w.startFrame + w.duration) - SceneFrame) / float(kSpriteFadeFrames);
    return 1.0f;
}

// ---- 3D sprites ----

void FreeSpritesWithId(int32_t id) {
    for (EventSprite3DSlot& s : EventSprite3DSlots)
        if (s.id == id) s = EventSprite3DSlot{};
}

}  // namespace

// ---- After-images ----

Task* StartAfterImage(const EventEntity* entity, int32_t lifetime) {
    if (entity == nullptr || EntityTree(entity) == nullptr) return nullptr;
    Task* task = CreateEffectTask<EventAfterImageWork>(&blareExec, "blareExec", 180);
    if (task == nullptr) return nullptr;
    EventAfterImageWork* w = RecordOf<EventAfterImageWork>(task);
    w->tree = EntityTree(entity);
    w->chunkTree = entity->object != nullptr;
    w->motion = entity->motion;
    w->shapeMotion = entity->shapeMotion;
    w->frame = SceneLocalFrame;
    w->drawKind = GetEntityDrawKind(entity);
    w->drawFlags = entity->drawFlags;
    w->lifetime = lifetime;
    w->age = 0;
    w->fade = 1.0f;
    task->display = &AfterImageDisplay;
    task->destructor = &EmptyFunction;
    return task;
}

void blareExec(Task* task) {
    EventAfterImageWork* w = RecordOf<EventAfterImageWork>(task);
    if (w == nullptr) return;
    ++w->age;
    // A lifetime of 0 or less ends at once.
    w->fade = w->lifetime > 0 ? 1.0f - float(w->age) / float(w->lifetime) : 0.0f;
    if (w->age >= w->lifetime) FreeTask(task);
}

void StepEventAfterImages() {
    const EventSceneFile* file = PlaybackScene();
    const auto* table = file != nullptr ? static_cast<const Ref32<VxObject>*>(file->afterImages.get()) : nullptr;
    // The table's leading non-null trees (at most 64).
    int32_t trees = 0;
    while (table != nullptr && trees < kAfterImageTableLimit && table[trees] != nullptr) ++trees;
    const EventScene* scene0 = PlaybackSceneRecord(0);
    const EventScene* cut = PlaybackSceneRecord(SceneCut);
    for (int32_t k = 0; k < kAfterImageTableLimit; ++k) {
        EventAfterImageSwitch& s = EventAfterImageSwitches[k];
        if (s.active == 0) continue;
        if (k < trees) {
            AfterImagesOfScene(scene0, table[k], s.lifetime);
            if (cut != scene0) AfterImagesOfScene(cut, table[k], s.lifetime);
        }
        if (++s.counter > s.duration) s.active = 0;
    }
}

// ---- Model effects ----

ModelEffectWork* ModelEffectOf(Task* task) { return RecordOf<ModelEffectWork>(task); }

void SetEventEffectTexlist(VxTexlist* list) { gEffectTexlist = list; }

bool LoadEventEffectTexlist() {
    ReleaseEventEffectTexlist();
    // Reading the archive loads its textures into the new list's entries.
    gLoadedEffectTexlist = CreateTexlistOrNull(kEventEffectTexlistName);
    if (gLoadedEffectTexlist == nullptr)
        SayOnce(gSaidEffectTexlist, std::string("the event effect textures \"") + kEventEffectTexlistName +
                                        "\" are missing: the effect models draw with the current list\n");
    gEffectTexlist = gLoadedEffectTexlist;
    return gLoadedEffectTexlist != nullptr;
}

void ReleaseEventEffectTexlist() {
    if (gLoadedEffectTexlist == nullptr) return;
    if (gEffectTexlist == gLoadedEffectTexlist) gEffectTexlist = nullptr;
    vxReleaseTexlist(gLoadedEffectTexlist);
    FreeTexlistBlock(gLoadedEffectTexlist);
    gLoadedEffectTexlist = nullptr;
}

VxTexlist* LoadedEventEffectTexlist() { return gLoadedEffectTexlist; }

VxObject* EventEffectModel(int32_t model) {
    if (model < 0 || model >= kEventEffectModels) return nullptr;
    // Looked up once for each data module loaded.
    EffectModelFind& find = gEffectModelFinds[model];
    const uint32_t generation = DataModuleGeneration() + 1;
    if (find.generation != generation) {
        find.generation = generation;
        find.node = FindCommonModelNode(CommonModel(int32_t(CommonModel::EventEffect0) + model));
        if (find.node == nullptr)
            SayOnce(gSaidEffectModel[model], std::string("event effect model ") + std::to_string(model) +
                                                 " is missing: a plain square is drawn\n");
    }
    return find.node != nullptr ? find.node : &PlainEffect().node;
}

int32_t StartModelEffects(const ModelEffectStart& start) {
    if (start.model < 0 || start.model >= kEventEffectModels) return 0;
    // The count comes from the event file: a cue starts at most
    // kModelEffectsPerCue tasks, well above any cue the events write and low
    // enough that a damaged count cannot fill the task pool.
    const int32_t count = std::min(start.count, kModelEffectsPerCue);
    int32_t started = 0;
    for (int32_t i = 0; i < count; ++i) {
        Task* task = CreateEffectTask<ModelEffectWork>(&singleModelEffectExec, "singleModelEffectExec", 300);
        // A record that cannot be had ends the cue's effects.
        if (task == nullptr) break;
        ModelEffectWork* w = ModelEffectOf(task);
        w->baseAngle[0] = start.angleX;
        w->baseAngle[1] = start.angleY;
        w->baseAngle[2] = 0;
        std::memcpy(w->position, start.position, sizeof w->position);
        std::memcpy(w->acceleration, start.acceleration, sizeof w->acceleration);
        w->spread = start.spread;
        w->speed = start.speed;
        w->count = count;
        w->model = start.model;
        w->particleKind = start.particleKind;
        w->particleSteps = start.particleSteps;
        w->age = 0;
        const float r1 = NextFraction();
        w->scale = start.scale * (0.5f + r1);
        // The launch: the base angles varied within the spread, the speed
        // varied, the vector (0, speed, 0) turned about X, then Y, then Z.
        const int32_t h = w->spread / 2;
        int32_t varied[3];
        for (int32_t axis = 0; axis < 3; ++axis) {
            const float r = NextFraction();
            varied[axis] = crt::FloatToInt(float(w->baseAngle[axis]) + r * float(w->spread) - float(h));
        }
        const float r5 = NextFraction();
        VxMatrix launch;
        vxIdentityMatrix(&launch);
        if (varied[2] != 0) vxRotateZ(&launch, varied[2]);
        if (varied[1] != 0) vxRotateY(&launch, varied[1]);
        if (varied[0] != 0) vxRotateX(&launch, varied[0]);
        const VxVector up{0.0f, w->speed * (0.5f + r5), 0.0f};
        VxVector velocity{0.0f, 0.0f, 0.0f};
        vxTransformVector(&up, &velocity, &launch);
        w->velocity[0] = velocity.x, w->velocity[1] = velocity.y, w->velocity[2] = velocity.z;
        for (int32_t& a : w->angle) a = DegreesToAngle(NextFraction() * 360.0f);
        for (int32_t& a : w->angleSpeed) a = DegreesToAngle(NextFraction() * 30.0f - 15.0f);
        task->display = &ModelEffectDisplay;
        task->destructor = &FreeEffectRecord;
        ++started;
    }
    return started;
}

void singleModelEffectExec(Task* task) {
    ModelEffectWork* w = ModelEffectOf(task);
    if (w == nullptr) return;
    for (int32_t i = 0; i < 3; ++i) {
        w->position[i] += w->velocity[i];
        w->velocity[i] += w->acceleration[i];
        w->angle[i] += w->angleSpeed[i];
    }
    if (++w->age >= kModelEffectLifetime) FreeTask(task);
}

void ModelEffectDisplay(Task* task) {
    ModelEffectWork* w = ModelEffectOf(task);
    if (w == nullptr) return;
    VxObject* model = EventEffectModel(w->model);
    if (model != nullptr && vxPushMatrix()) {
        if (gEffectTexlist != nullptr) vxSetTexlist(gEffectTexlist);
        vxTranslate(vxCurrentMatrix(), w->position[0], w->position[1], w->position[2]);
        if (w->angle[2] != 0) vxRotateZ(vxCurrentMatrix(), w->angle[2]);
        if (w->angle[1] != 0) vxRotateY(vxCurrentMatrix(), w->angle[1]);
        if (w->angle[0] != 0) vxRotateX(vxCurrentMatrix(), w->angle[0]);
        vxScaleTop(w->scale, w->scale, w->scale);
        vxDrawChunkObject(model);
        vxPopMatrix();
    }
    SpawnEffectParticle(*w);
}

// ---- Screen sprites ----

ScreenSpriteWork* ScreenSpriteOf(Task* task) { return RecordOf<ScreenSpriteWork>(task); }

Task* StartScreenSprite(int32_t texture, int32_t duration, int32_t fadeOut, int32_t x, int32_t y, float scaleX,
                        float scaleY, int32_t fadeIn) {
    int32_t width = 0, height = 0;
    if (!SceneTextureSize(texture, &width, &height)) return nullptr;
    Task* task = CreateEffectTask<ScreenSpriteWork>(&spriteExec, "spriteExec", 360);
    if (task == nullptr) return nullptr;
    ScreenSpriteWork* w = ScreenSpriteOf(task);
    w->startFrame = crt::FloatToInt(SceneFrame);
    w->fadeIn = uint8_t(fadeIn != 0 ? 1 : 0);
    w->fadeOut = uint8_t(fadeOut != 0 ? 1 : 0);
    w->texture = int16_t(texture);
    w->duration = duration;
    w->x = int16_t(x);
    w->y = int16_t(y);
    w->scaleX = scaleX;
    w->scaleY = scaleY;
    w->colour[0] = ScreenSpriteAlpha(*w);
    w->colour[1] = w->colour[2] = w->colour[3] = 1.0f;
    task->display = &ScreenSpriteDisplay;
    task->destructor = &FreeEffectRecord;
    return task;
}

void spriteExec(Task* task) {
    ScreenSpriteWork* w = ScreenSpriteOf(task);
    if (w == nullptr) return;
    w->colour[0] = ScreenSpriteAlpha(*w);
    w->colour[1] = w->colour[2] = w->colour[3] = 1.0f;
    if (SceneFrame - float(w->startFrame) >= float(w->duration)) FreeTask(task);
}

void ScreenSpriteDisplay(Task* task) {
    const ScreenSpriteWork* w = ScreenSpriteOf(task);
    int32_t width = 0, height = 0;
    if (w == nullptr || !SceneTextureSize(w->texture, &width, &height)) return;
    // One frame of the texture's size, centred on its point.
    const VxSpriteFrame frame{
        int16_t(width), int16_t(height), int16_t(width / 2), int16_t(height / 2), 0, 0, 255, 255, w->texture, 0};
    VxSprite sprite{320.0f + float(w->x), 240.0f + float(w->y), 0.0f, w->scaleX, w->scaleY, 0, SceneTexlist(), &frame};
    float saved[4];
    std::memcpy(saved, VxColorOverride, sizeof saved);
    std::memcpy(VxColorOverride, w->colour, sizeof saved);
    vxDrawSprite2D(0, &sprite, kScreenSpriteDepth, kScreenSpriteFlags);
    std::memcpy(VxColorOverride, saved, sizeof saved);
}

// ---- 3D sprites ----

void ClearEventSprites3D() {
    for (EventSprite3DSlot& s : EventSprite3DSlots) s = EventSprite3DSlot{};
}

void AddEventSprite3D(const TimelineParticleCue& cue) {
    const int32_t id = crt::FloatToInt(cue.velocity[1] + 0.1f);
    const int32_t animation = crt::FloatToInt(cue.velocity[0] + 0.1f);
    const int32_t texture = crt::FloatToInt(cue.size + 0.1f);
    int32_t width = 0, height = 0;
    // An id of 0 would read as a free slot; a texture outside the size table
    // has nothing to draw.
    if (id == 0 || !SceneTextureSize(texture, &width, &height)) return;
    for (EventSprite3DSlot& s : EventSprite3DSlots) {
        if (s.id != 0) continue;
        s = EventSprite3DSlot{id, animation, texture, SceneCut, cue.locator, cue.velocity[2], float(cue.frame)};
        return;
    }
}

void RemoveEventSprites3D(float v) {
    if (v + 0.3f < 1.0f) return;
    for (EventSprite3DSlot& s : EventSprite3DSlots) {
        if (s.id == 0) continue;
        const float id = float(s.id);
        if (id >= v - 0.3f && id <= v + 0.3f) s = EventSprite3DSlot{};
    }
}

float GetSprite3DScale(const EventSprite3DSlot& slot) {
    if (slot.animation < 1 || slot.animation > kSprite3DAnimations) return 0.0f;
    const Sprite3DScaleAnimation& a = Sprite3DScaleTable[slot.animation - 1];
    int32_t total = 0;
    for (int32_t i = 0; i < a.steps; ++i) total += a.step[i].frames;
    // No length (animation 13): nothing to walk.
    if (a.steps <= 0 || total <= 0) return 0.0f;
    float t = SceneFrame - slot.startFrame;
    bool grown = a.step[0].frames != 0;
    auto pass = [&](const Sprite3DScaleStep& s) {
        if (s.mode == 1) grown = true;
        else if (s.mode == 2 || s.mode == 3) grown = false;
    };
    // Whole rounds leave the flag as one round does; the walk takes the rest.
    if (t >= float(total)) {
        for (int32_t i = 0; i < a.steps; ++i) pass(a.step[i]);
        t -= std::floor(t / float(total)) * float(total);
    }
    float start = 0.0f;
    for (int32_t n = 0; n < 2 * a.steps; ++n) {
        const Sprite3DScaleStep& s = a.step[n % a.steps];
        if (start + float(s.frames) > t) {
            const float f = (t - start) / float(s.frames);
            switch (s.mode) {
                case 1: return f;
                case 2: return 1.0f - f;
                case 0: return grown ? 1.0f : 0.0f;
                default: return 0.0f;
            }
        }
        pass(s);
        start += float(s.frames);
    }
    return 0.0f;
}

void DrawEventSprites3D() {
    VxTexlist* list = SceneTexlist();
    VxRenderState* rs = vxRenderState;
    const uint32_t savedBlend = rs != nullptr ? rs->materialB : 0;
    for (EventSprite3DSlot& s : EventSprite3DSlots) {
        if (s.id == 0) continue;
        if (s.cut != SceneCut) {
            FreeSpritesWithId(s.id);
            continue;
        }
        const EventScene* scene = PlaybackSceneRecord(s.cut);
        if (scene == nullptr || scene->locators == nullptr || s.locator < 0 || s.locator >= scene->locatorCount)
            continue;
        VxVector at{0.0f, 0.0f, 0.0f};
        if (!GetLocatorPosition(scene->locators[s.locator], SceneLocalFrame, &at)) continue;
        const float scale = GetSprite3DScale(s) * s.scale;
        int32_t width = 0, height = 0;
        if (!(scale > 0.0f) || !SceneTextureSize(s.texture, &width, &height)) continue;
        const VxSpriteFrame frame{int16_t(width),
                                  int16_t(height),
                                  int16_t(width / 2),
                                  int16_t(height / 2),
                                  0,
                                  0,
                                  255,
                                  255,
                                  int16_t(s.texture),
                                  0};
        const VxSprite sprite{at.x, at.y, at.z, scale, scale, 0, list, &frame};
        // Drawn additively, the blend put back after.
        if (rs != nullptr) rs->materialB = WithBlendCodes(savedBlend, 4, 1);
        vxDrawSprite3D(0, &sprite, kSprite3DFlags);
        if (rs != nullptr) rs->materialB = savedBlend;
    }
}

// ---- Lens flare ----

void DrawEventLensFlare() {
    if (EventLensFlareOn == 0) return;
    // The flare looks from the event camera.
    CameraState camera{};
    camera.eye = VxVector{EventCamera.eye[0], EventCamera.eye[1], EventCamera.eye[2]};
    camera.angleX = EventCamera.pitch;
    camera.angleY = EventCamera.yaw;
    camera.look = VxVector{EventCamera.look[0], EventCamera.look[1], EventCamera.look[2]};
    CameraState* saved[2] = {CameraStates[0], CameraStates[1]};
    CameraStates[0] = CameraStates[1] = &camera;
    DrawLensFlare(&EventLensFlarePosition);
    CameraStates[0] = saved[0];
    CameraStates[1] = saved[1];
}
