#include "src/event/event_scene.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_deform.h"
#include "port/vx_misc2d.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/event/event_attach.h"
#include "src/event/event_effects.h"
#include "src/event/event_load.h"
#include "src/event/event_movie.h"
#include "src/event/event_timeline.h"
#include "src/sound/adx.h"
#include "src/kernel/event_probe.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/game_flow.h"
#include "src/player/key_anim.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "src/kernel/tint.h"

// The scene clock is the event frame the colour tints key on.
float& SceneFrame = CurrentEventFrame;
float PrevSceneFrame = 0.0f;
float SceneSpeed = 0.5f;
int32_t SceneCut = 1;
float SceneLocalFrame = 0.0f;
int32_t SceneCameraIndex = 0;
EventStepState SceneStepState = {0, 0.0f, 0, 0};
int32_t EventState = 0;
CameraDefaults EventView = {};
EventCameraRecord EventCamera = {};

namespace {

constexpr int32_t kSceneStartLimit = 64;  // start-frame table entries
constexpr int32_t kLayers = 5;
constexpr int32_t kUpgradeBytes = 29;
constexpr int32_t kUpgradeGroup = 31;
constexpr uint32_t kHiddenNode = 0x8;

EventSceneFile* gScene = nullptr;  // null: the loader's
VxView gLastView = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0, 0x2AAA};
int32_t gShadeCount = 0;

struct ShadeSlot {
    Ostrel::RenderCore::RenderTexture* texture;
    VxTexBinding binding;
    VxMatrix projector;
    int32_t words[6];
};
ShadeSlot gSlots[kMovieTextureSlots];
bool gSlotsMade = false;

VertexDeformer* gDeformers[2] = {nullptr, nullptr};
VxObject* gDeformerOwner = nullptr;
VxObject* gDeformedNodes[2] = {nullptr, nullptr};

bool Idle() { return EventState == 2 || EventState == 7; }
bool Paused() { return PauseOwner != 0; }

VxMotion* CameraMotion(const EventScene* cut) {
    if (cut == nullptr || cut->cameras == nullptr || cut->cameraCount < 1) return nullptr;
    if (SceneCameraIndex >= cut->cameraCount || SceneCameraIndex < 0) SceneCameraIndex = 0;
    return cut->cameras[SceneCameraIndex];
}

void HideSubtree(VxObject* node) {
    if (node == nullptr) return;
    node->flags |= kHiddenNode;
    // Children and their siblings, without recursion.
    VxObject* stack[256];
    int32_t depth = 0;
    if (node->child != nullptr) stack[depth++] = node->child;
    while (depth > 0) {
        VxObject* n = stack[--depth];
        n->flags |= kHiddenNode;
        if (n->sibling != nullptr && depth < 256) stack[depth++] = n->sibling;
        if (n->child != nullptr && depth < 256) stack[depth++] = n->child;
    }
}

// A static entity. Lit by the projected shades near its root node (within
// 1000 units) unless it is drawn without them; the chunk models of this port
// take the shades as the mesh models do, so both kinds receive them. A chunk
// tree is drawn with its vertices already in view space: its lights map view
// space back to the world first.
void DrawStatic(const EventEntity* e, bool pointLights) {
    VxObject* root = e->object != nullptr ? e->object : e->meshObject;
    if (root == nullptr) return;
    if (pointLights) {
        const VxVector at{root->pos[0], root->pos[1], root->pos[2]};
        EnableNearPointLights(&at, 1000.0f);
        if (e->object != nullptr) {
            VxMatrix toWorld;
            vxInvertMatrixTo(vxCurrentMatrix(), &toWorld);
            SetPointLightMatrix(&toWorld);
        } else {
            const VxAngle3 angles{root->ang[0], root->ang[1], root->ang[2]};
            SetPointLightTransform(&at, &angles);
        }
    }
    if (e->object != nullptr) vxDrawChunkObject(e->object);
    else vxDrawMeshObject(e->meshObject);
    if (pointLights) DisablePointLights();
}

VxObject* Tree(const EventEntity* e) { return e->object != nullptr ? e->object : e->meshObject; }

void DrawWithMotion(const EventEntity* e, VxObject* tree, bool shape) {
    if (tree == nullptr) return;
    if (shape)
        vxDrawShapeMotion(e->motion, reinterpret_cast<const VxShapeMotion*>(e->shapeMotion.get()), tree,
                          SceneLocalFrame, nullptr, 0);
    else vxDrawMotion(e->motion, tree, SceneLocalFrame);
}

void DrawStepSequence(const EventScene* scene) {
    const EventStepSequence* seq = scene != nullptr ? scene->steps : nullptr;
    if (seq == nullptr || seq->object == nullptr || seq->pairs == nullptr || SceneStepState.index < 0) return;
    if (uint32_t(SceneStepState.index) >= seq->count) return;
    VxMotion* first = seq->pairs[2 * SceneStepState.index];
    VxMotion* second = seq->pairs[2 * SceneStepState.index + 1];
    if (first == nullptr) return;
    if (second != nullptr)
        vxDrawShapeMotion(first, reinterpret_cast<const VxShapeMotion*>(second), seq->object, SceneStepState.clock,
                          nullptr, 0);
    else vxDrawMotion(first, seq->object, SceneStepState.clock);
}

// The projected lights of this port read a texture position straight from
// the first two rows of their matrix, without dividing by the third. The view
// from above is 13,000 units high with a narrow field, so the projection is
// taken at the depth of the shade's point: exact on its level, and off by a
// fraction of a percent over the height of the scene's models.
void FlattenProjector(VxMatrix* m, const VxVector& point) {
    const float q = m->m[2][0] * point.x + m->m[2][1] * point.y + m->m[2][2] * point.z + m->m[2][3];
    if (!(q > 0.0f)) return;
    for (int32_t row = 0; row < 2; ++row)
        for (float& v : m->m[row]) v /= q;
    m->m[2][0] = m->m[2][1] = m->m[2][2] = 0.0f;
    m->m[2][3] = 1.0f;
}

// The shade of one entity rendered from above into the next free slot and cast
// by a projector light.
void CastShade(const EventEntity* e, int32_t kind) {
    if (e->shadeObject == nullptr || gShadeCount >= kEventShadeLimit || kind == 0 || kind == 9) return;
    ShadeSlot& slot = gSlots[gShadeCount];
    if (slot.texture == nullptr) return;
    VxVector point{0.0f, 0.0f, 0.0f};
    if (kind == 1 || kind == 4) {
        point = VxVector{e->shadeObject->pos[0], e->shadeObject->pos[1], e->shadeObject->pos[2]};
    } else if (!GetLocatorPosition(e->motion, SceneLocalFrame, &point)) {
        point = VxVector{e->shadeObject->pos[0], e->shadeObject->pos[1], e->shadeObject->pos[2]};
    }
    float viewport[6], scissor[4];
    vxGetViewport(viewport);
    vxGetScissor(scissor);
    const VxMatrix4x4 projection = vxShaderSet != nullptr ? vxShaderSet->projection : VxMatrix4x4{};
    BeginShadeRender(256, &point, &slot.projector, nullptr, nullptr, slot.texture);
    FlattenProjector(&slot.projector, point);
    switch (kind) {
        case 1:
        case 4: vxDrawChunkObject(e->shadeObject); break;
        case 2:
        case 6: vxDrawMotion(e->motion, e->shadeObject, SceneLocalFrame); break;
        default:
            vxDrawShapeMotion(e->motion, reinterpret_cast<const VxShapeMotion*>(e->shapeMotion.get()), e->shadeObject,
                              SceneLocalFrame, nullptr, 0);
            break;
    }
    vxEndRenderToTexture();
    vxPopMatrix();
    if (vxShaderSet != nullptr) vxLoadProjectionMatrix(&projection);
    vxSetViewport(viewport[0], viewport[1], viewport[2], viewport[3], viewport[4], viewport[5]);
    vxSetScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    AddPointLight(&point, 1, 50.0f, &slot.binding, nullptr, &slot.projector);
    ++gShadeCount;
}

// Entities a few events draw with the chunk shader-mode word or the motion
// draw's special byte set (flag 0x1 or 0x200 besides): static entities of
// events 22, 131 and 200; entity 3 of cut 7 and entity 2 of cut 9 of event 207
// (special byte) and entity 4 of cuts 4 and 5 of event 131 (shader mode) drawn
// with their motions.
bool SpecialFlags(const EventEntity* e) { return (e->drawFlags & 0x201) != 0; }
bool StaticShaderModeEntity(const EventEntity* e) {
    return SpecialFlags(e) && (CurrentEvent == 22 || CurrentEvent == 131 || CurrentEvent == 200);
}
bool MotionSpecialEntity(const EventEntity* e, int32_t cut, int32_t index) {
    return SpecialFlags(e) && CurrentEvent == 207 && ((cut == 7 && index == 3) || (cut == 9 && index == 2));
}
bool MotionShaderModeEntity(const EventEntity* e, int32_t cut, int32_t index) {
    return SpecialFlags(e) && CurrentEvent == 131 && (cut == 4 || cut == 5) && index == 4;
}

// One entity of a scene (cut 0 for scene 0) at its index there.
void DrawEntity(const EventEntity* e, int32_t kind, int32_t cut, int32_t index) {
    if (!vxPushMatrix()) return;
    if (e->keyAnimation != nullptr && e->object != nullptr && e->object->chunkModel() != nullptr)
        EvalKeyAnimation(e->object->chunkModel(), uint32_t(crt::FloatToInt(SceneFrame)),
                         static_cast<const KeyAnimation*>(e->keyAnimation));
    switch (kind) {
        case 1:
            if (e->object != nullptr && StaticShaderModeEntity(e)) {
                const int32_t mode = VxChunkShaderMode;
                VxChunkShaderMode = 1;
                DrawStatic(e, true);
                VxChunkShaderMode = mode;
            } else {
                DrawStatic(e, true);
            }
            break;
        case 2: {
            const bool special = MotionSpecialEntity(e, cut, index);
            const bool shader = MotionShaderModeEntity(e, cut, index);
            const uint8_t byte = VxMotionSpecialByte;
            const int32_t mode = VxChunkShaderMode;
            if (special) VxMotionSpecialByte = 1;
            if (shader) VxChunkShaderMode = 1;
            DrawWithMotion(e, Tree(e), false);
            VxMotionSpecialByte = byte;
            VxChunkShaderMode = mode;
            break;
        }
        case 3: DrawWithMotion(e, Tree(e), true); break;
        case 4: {
            // Drawn without fog while the rest of the scene keeps it.
            const uint8_t fog = vxFogSettings.enable;
            vxFogSettings.enable = 0;
            vxApplyFog();
            DrawStatic(e, false);
            vxFogSettings.enable = fog;
            vxApplyFog();
            break;
        }
        case 6:
            SetEntityLightFlags(e);
            DrawWithMotion(e, Tree(e), false);
            break;
        case 7:
            SetEntityLightFlags(e);
            DrawWithMotion(e, Tree(e), true);
            break;
        default: break;
    }
    vxPopMatrix();
}

// The mirror image of one entity across one plane, translucent.
void DrawReflection(const EventEntity* e, int32_t kind, const float corners[12], int32_t opacity) {
    const VxVector c0{corners[0], corners[1], corners[2]};
    const VxVector c1{corners[3], corners[4], corners[5]};
    const VxVector c2{corners[6], corners[7], corners[8]};
    const VxVector a{c1.x - c0.x, c1.y - c0.y, c1.z - c0.z};
    const VxVector b{c2.x - c0.x, c2.y - c0.y, c2.z - c0.z};
    VxVector n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    if (vxNormalize(&n) == 0.0f) return;
    if (!vxPushMatrix()) return;
    const VxPlane plane{c0, n};
    vxMirrorAcrossPlane(&plane);
    // A translucent copy: the colour override's alpha offset added to the
    // material, blended source alpha over inverse source alpha.
    const uint32_t drawFlags = VxDrawFlags;
    const uint8_t blend = VxForceBlend;
    float saved[4];
    std::memcpy(saved, VxColorOverride, sizeof saved);
    vxSetBlendFactors(4, 5, 1);
    SetMaterialColorOffset(float(opacity) / 100.0f - 1.0f, 0.0f, 0.0f, 0.0f);
    VxDrawFlags = (VxDrawFlags & ~kVxDrawColorReplace) | kVxDrawColorAdd;
    VxForceBlend = 1;
    switch (kind) {
        case 1: DrawStatic(e, false); break;
        case 2:
        case 6: DrawWithMotion(e, Tree(e), false); break;
        case 3:
        case 7: DrawWithMotion(e, Tree(e), true); break;
        default: break;
    }
    VxForceBlend = blend;
    VxDrawFlags = drawFlags;
    std::memcpy(VxColorOverride, saved, sizeof saved);
    vxPopMatrix();
}

// The animated-texture set's records as the scene file holds them: their
// pointers are 32-bit words.
struct AnimatedTextureSet {
    Ref32<uint8_t> models;
    Ref32<const int32_t> pairs;
    int32_t pairCount;
};
static_assert(sizeof(AnimatedTextureSet) == 12, "animated-texture set is three words");
struct AnimatedModelRecord {
    Ref32<void> tree;
    int32_t records;
    Ref32<Ref32<uint8_t>> list;
};
static_assert(sizeof(AnimatedModelRecord) == 12, "model record is three words");
struct AnimationRecord {
    int32_t key;
    Ref32<uint16_t> word;
};
static_assert(sizeof(AnimationRecord) == 8, "animation record starts with two words");

void AnimateTextures() {
    const EventSceneFile* file = PlaybackScene();
    if (file == nullptr || file->animatedTextures == nullptr) return;
    AnimatedTextureSet set;
    std::memcpy(&set, file->animatedTextures, sizeof(set));
    if (set.models == nullptr || set.pairs == nullptr) return;
    const int32_t frame = crt::FloatToInt(SceneFrame);
    for (int32_t p = 0; p < set.pairCount; ++p) {
        const int32_t first = set.pairs[2 * p];
        const int32_t count = set.pairs[2 * p + 1];
        if (count <= 0) continue;  // no textures to cycle through
        const uint16_t texture = uint16_t((first + frame % count) & 0x3FFF);
        // Model records {tree, count, animation records}, ended by a null tree
        // or a count of 0.
        for (const uint8_t* at = set.models;; at += 12) {
            AnimatedModelRecord record;
            std::memcpy(&record, at, sizeof(record));
            if (record.tree == nullptr || record.records <= 0) break;
            for (int32_t i = 0; record.list != nullptr && i < record.records; ++i) {
                const uint8_t* anim = record.list[i];
                if (anim == nullptr) continue;
                AnimationRecord animation;
                std::memcpy(&animation, anim, sizeof(animation));
                uint16_t* word = animation.word;
                if (animation.key == first && word != nullptr) *word = uint16_t((*word & 0xC000) | texture);
            }
        }
    }
}

void ShadeLayers(EventScene* scene) {
    if (scene == nullptr) return;
    for (int32_t layer = 0; layer < kLayers; ++layer) DrawSceneEntities(scene, layer, 1);
}

}  // namespace

// ---- Scene access ----

void SetPlaybackScene(EventSceneFile* header) { gScene = header; }

EventSceneFile* PlaybackScene() {
    return gScene != nullptr ? gScene : reinterpret_cast<EventSceneFile*>(EventSceneHeader());
}

int32_t PlaybackLastScene() {
    const EventSceneFile* file = PlaybackScene();
    if (file == nullptr || file->scenes == nullptr) return 0;
    // The start-frame table holds 64 entries: indices past it are not played.
    const int32_t n = file->lastScene;
    return n < 0 ? 0 : (n >= kSceneStartLimit ? kSceneStartLimit - 1 : n);
}

EventScene* PlaybackSceneRecord(int32_t index) {
    const EventSceneFile* file = PlaybackScene();
    if (file == nullptr || file->scenes == nullptr || index < 0 || index > PlaybackLastScene()) return nullptr;
    return reinterpret_cast<EventScene*>(file->scenes.get()) + index;
}

bool GetLocatorPosition(const VxMotion* motion, float frame, VxVector* out) {
    if (motion == nullptr || (motion->type & kVxMotionPosition) == 0) return false;
    vxSetMotion(motion, frame);
    VxVector p{0.0f, 0.0f, 0.0f};
    if (vxEvalVectorTrack(&p) == 0) return false;
    *out = p;
    return true;
}

// ---- Clock ----

void ResetEventView() {
    EventView = CameraDefaults{};
    EventView.look = VxVector{0.0f, 0.0f, -1.0f};
    EventView.viewAngle = 0x2AAA;
    gLastView = VxView{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0, 0x2AAA};
}

void ResetSceneClock() {
    SceneSpeed = 0.5f;
    SceneFrame = 0.5f;
    PrevSceneFrame = 0.0f;
    SceneStepState = EventStepState{0, 0.0f, 0, 0};
    SceneCameraIndex = 0;
    SelectSceneCut();
}

void SelectSceneCut() {
    const int32_t n = PlaybackLastScene();
    int32_t cut = 1;
    int32_t start = 0;
    if (SceneFrame > 0.0f) {
        for (; cut < n; ++cut) {
            const EventScene* c = PlaybackSceneRecord(cut);
            const int32_t length = c != nullptr ? c->length : 0;
            if (SceneFrame <= float(start + length - 1)) break;
            start += length;
        }
    }
    SceneCut = cut;
    SceneLocalFrame = SceneFrame - float(start);
    if (SceneLocalFrame < 0.0f) SceneLocalFrame = 0.0f;
    if (cut != SceneStepState.cut) {
        SceneStepState = EventStepState{0, 0.0f, 0, cut};
        return;
    }
    if (SceneStepState.playing == 0 || SceneStepState.index < 0) return;
    const EventScene* scene = PlaybackSceneRecord(cut);
    const EventStepSequence* seq = scene != nullptr ? scene->steps : nullptr;
    if (seq == nullptr || seq->pairs == nullptr || uint32_t(SceneStepState.index) >= seq->count) return;
    SceneStepState.clock += SceneSpeed;
    const VxMotion* first = seq->pairs[2 * SceneStepState.index];
    const float frames = first != nullptr ? float(first->frameCount) : 0.0f;
    if (SceneStepState.clock < frames) return;
    SceneStepState.playing = 0;
    if (uint32_t(++SceneStepState.index) >= seq->count) SceneStepState.index = seq->loop != 0 ? 0 : -1;
}

void eventExec(Task*) {
    // The scene waits while the game is paused or a blocking movie plays (its
    // loop runs the task levels itself).
    if (Idle() || Paused() || MoviePlayingFlag != 0) return;
    const EventScene* scene0 = PlaybackSceneRecord(0);
    if (scene0 == nullptr) return;
    PrevSceneFrame = SceneFrame;
    SceneFrame += SceneSpeed;
    const float last = float(scene0->length - 1);
    if (SceneFrame >= last) {
        SceneFrame = last;
        EventState = 4;
    } else if (SceneFrame < 1.0f) {
        SceneFrame = 1.0f;
    }
    SelectSceneCut();
    StepEventAfterImages();
    AnimateTextures();
}

// ---- Camera and lights ----

void SetEventSceneCamera() {
    const VxMotion* motion = CameraMotion(PlaybackSceneRecord(SceneCut));
    if (motion != nullptr) {
        VxVector eye, look;
        VxView view{};
        vxEvalCameraMotion(&eye, &look, &view.roll, &view.fov, &EventView, motion, SceneLocalFrame);
        view.px = eye.x, view.py = eye.y, view.pz = eye.z;
        view.vx = look.x, view.vy = look.y, view.vz = look.z;
        view.roll = -view.roll;
        gLastView = view;
    }
    // A cut without cameras keeps the last view.
    vxSetView(&gLastView);
    const VxView& v = gLastView;
    EventCamera.eye[0] = v.px, EventCamera.eye[1] = v.py, EventCamera.eye[2] = v.pz;
    EventCamera.look[0] = v.vx, EventCamera.look[1] = v.vy, EventCamera.look[2] = v.vz;
    EventCamera.target[0] = v.px + v.vx, EventCamera.target[1] = v.py + v.vy, EventCamera.target[2] = v.pz + v.vz;
    const float horizontal = std::sqrt(v.vx * v.vx + v.vz * v.vz);
    EventCamera.pitch = crt::FloatToInt(std::atan2(v.vy, horizontal) * kRadiansToAngleF);
    EventCamera.yaw = crt::FloatToInt(std::atan2(-v.vx, -v.vz) * kRadiansToAngleF);
    EventCamera.one = 1.0f;
    // The event camera is the sound listener while the event plays.
    SoundListeners[0] = VxVector{v.px, v.py, v.pz};
}

void SetEventSceneLights() {
    for (int32_t track = 0; track < 2; ++track) {
        EventLightSettings& s = EventLights[track];
        VxVector d{s.direction[0], s.direction[1], s.direction[2]};
        vxNormalize(&d);
        s.direction[0] = d.x, s.direction[1] = d.y, s.direction[2] = d.z;
        const int light = track + 1;
        vxSetLightColor(light, s.colour[0], s.colour[1], s.colour[2]);
        VxVector dir = d;
        if (track == 0 && vxCurrentMatrix() != nullptr) {
            VxMatrix rotation;
            vxCopyMatrix(&rotation, vxCurrentMatrix());
            rotation.m[0][3] = rotation.m[1][3] = rotation.m[2][3] = 0.0f;
            vxTransformVector(&d, &dir, &rotation);
        }
        if (VxLight* l = vxSetLightDirection(light, dir.x, dir.y, dir.z)) {
            l->pos[0] = -100000.0f * dir.x;
            l->pos[1] = -100000.0f * dir.y;
            l->pos[2] = -100000.0f * dir.z;
            vxUploadLightIndex(light);
        }
    }
    const EventLightSettings& a = EventLights[0];
    float c[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = a.ambient * a.ambientColour[i] * 1.2f;
        if (c[i] > 1.0f) c[i] = 1.0f;
    }
    vxSetAmbientColor(c[0], c[1], c[2]);
}

// ---- Entities ----

namespace {

// Events 360 and 361: entities outside a wide box round the current camera's
// view are not drawn.
bool InEndingView(const EventEntity* e) {
    VxVector eye{gLastView.px, gLastView.py, gLastView.pz};
    VxVector look{gLastView.vx, gLastView.vy, gLastView.vz};
    if (const VxMotion* motion = CameraMotion(PlaybackSceneRecord(SceneCut))) {
        int32_t roll = 0, angle = 0;
        vxEvalCameraMotion(&eye, &look, &roll, &angle, &EventView, motion, SceneLocalFrame);
    }
    VxVector d = look;
    if (vxNormalize(&d) == 0.0f) return true;
    VxVector p{e->position[0], e->position[1], e->position[2]};
    if (e->motion != nullptr) GetLocatorPosition(e->motion, SceneLocalFrame, &p);
    auto behind = [&](float distance) {
        return VxVector{eye.x - distance * d.x, eye.y - distance * d.y, eye.z - distance * d.z};
    };
    auto unitFrom = [&](const VxVector& from) {
        VxVector u{p.x - from.x, p.y - from.y, p.z - from.z};
        vxNormalize(&u);
        return u;
    };
    const VxVector q = behind(750.0f);
    if ((p.x - q.x) * d.x + (p.y - q.y) * d.y + (p.z - q.z) * d.z <= 0.0f) return false;
    // Up axis of the view (world up with the view direction taken out) and
    // the side axis (view direction across world up).
    VxVector up{-d.y * d.x, 1.0f - d.y * d.y, -d.y * d.z};
    VxVector side{-d.z, 0.0f, d.x};
    const bool level = vxNormalize(&up) != 0.0f && vxNormalize(&side) != 0.0f;
    if (!level) return true;
    const VxVector fromR = unitFrom(behind(750.0f + 400.0f));
    const float upCos = fromR.x * up.x + fromR.y * up.y + fromR.z * up.z;
    if (upCos < -0.707f || upCos > 0.707f) return false;
    const VxVector fromS = unitFrom(behind(750.0f + 2600.0f));
    const float sideCos = fromS.x * side.x + fromS.y * side.y + fromS.z * side.z;
    return sideCos >= -0.707f && sideCos <= 0.707f;
}

}  // namespace

int32_t GetEntityDrawKind(const EventEntity* e) {
    if (e == nullptr || (e->object == nullptr && e->meshObject == nullptr)) return 0;
    const uint32_t f = e->drawFlags;
    if (CurrentEvent == 360 || CurrentEvent == 361) {
        if (e->motion == nullptr && (f & 0x2) != 0) return 4;
        if (!InEndingView(e)) return 0;
    }
    if (e->motion == nullptr) return (f & 0x2) != 0 ? 4 : 1;
    if ((f & 0x40) != 0) return 9;
    const bool lit = (f & 0x3C) != 0 && (f & 0x200) == 0;
    if (e->shapeMotion != nullptr) return lit ? 7 : 3;
    return lit ? 6 : 2;
}

void SetEntityLightFlags(const EventEntity* e) {
    VxActiveLightMask |= vxLightMaskBits[1];
    if ((e->drawFlags & 0x4) != 0) VxActiveLightMask |= vxLightMaskBits[2];
    else VxActiveLightMask &= ~vxLightMaskBits[2];
}

void DrawSceneEntities(EventScene* scene, int32_t layer, int32_t mode) {
    if (scene == nullptr || scene->entities == nullptr) return;
    const bool cut1Of24 = CurrentEvent == 24 && scene == PlaybackSceneRecord(1);
    const int32_t cut = scene == PlaybackSceneRecord(0) ? 0 : SceneCut;
    for (int32_t i = 0; i < scene->entityCount; ++i) {
        const EventEntity* e = &scene->entities[i];
        if (e->layer != layer || (cut1Of24 && i == 8)) continue;
        const int32_t kind = GetEntityDrawKind(e);
        if (mode == 1) {
            CastShade(e, kind);
            continue;
        }
        // The attachments' nodes are captured while an owner tree is drawn.
        SelectAttachmentCallback(Tree(e));
        DrawEntity(e, kind, cut, i);
        vxSetMotionNodeHook(nullptr);
    }
    if (mode == 0 && layer == 0 && scene == PlaybackSceneRecord(SceneCut)) DrawStepSequence(scene);
}

void DrawSceneReflections(EventScene* scene) {
    const EventSceneFile* file = PlaybackScene();
    if (scene == nullptr || scene->entities == nullptr || file == nullptr || file->reflections == nullptr) return;
    int32_t count = 0;
    Ref32<const float> cornerWord;  // a 32-bit word of the plane table
    std::memcpy(&count, file->reflections, sizeof(count));
    std::memcpy(&cornerWord, file->reflections + 0x84, sizeof(cornerWord));
    const float* corners = cornerWord;
    if (corners == nullptr || count <= 0) return;
    if (count > 32) count = 32;
    const auto* opacities = reinterpret_cast<const int32_t*>(file->reflections + 4);
    for (int32_t i = 0; i < scene->entityCount; ++i) {
        const EventEntity* e = &scene->entities[i];
        if ((e->drawFlags & 0x80) == 0) continue;
        const int32_t kind = GetEntityDrawKind(e);
        for (int32_t p = 0; p < count; ++p) DrawReflection(e, kind, corners + 12 * p, opacities[p]);
    }
}

int32_t EventShadeCount() { return gShadeCount; }

// ---- Display passes ----

void EventScenePreDisplay(Task*) {
    if (Idle() || Paused() || SceneFrame == 0.0f) return;
    const EventSceneFile* file = PlaybackScene();
    if (file == nullptr) return;
    if (file->texlist != nullptr) vxSetTexlist(static_cast<VxTexlist*>(file->texlist));
    SetEventSceneCamera();
    gShadeCount = 0;
    if (file->shadeSwitch != 0) {
        ShadeLayers(PlaybackSceneRecord(0));
        if (SceneCut != 0) ShadeLayers(PlaybackSceneRecord(SceneCut));
    }
    vxSetViewport(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f);
}

void EventSceneDisplay(Task*) {
    if (Idle() || Paused() || SceneFrame == 0.0f || PlaybackScene() == nullptr) return;
    NoteEventSceneFrame(CurrentEvent, SceneFrame);  // for a scripted run's look at the frame
    NoteEventSceneTexlist(static_cast<VxTexlist*>(PlaybackScene()->texlist));
    ClearAttachmentCapture();
    SetEventSceneCamera();
    SetEventSceneLights();
    EventScene* scene0 = PlaybackSceneRecord(0);
    EventScene* cut = SceneCut != 0 ? PlaybackSceneRecord(SceneCut) : nullptr;
    DrawSceneReflections(scene0);
    DrawSceneReflections(cut);
    for (int32_t layer = 0; layer < kLayers; ++layer) {
        DrawSceneEntities(scene0, layer, 0);
        DrawSceneEntities(cut, layer, 0);
    }
    const uint32_t drawFlags = VxDrawFlags;
    VxDrawFlags |= 0x2400u;
    DrawAttachmentObjects();
    VxDrawFlags = drawFlags;
    DrawEventLensFlare();
    DrawEventSprites3D();
}

void EventSceneLateDisplay(Task*) {
    if (Idle() || Paused() || SceneFrame == 0.0f) return;
    DrawEventColourOverlays();
}

void DrawEventColourOverlays() {
    vxSetBackColorAverage(EventSecondColour, EventSecondColour, EventSecondColour);
    const uint32_t alpha = EventFadeColour >> 24;
    if (alpha == 0) return;
    const float w = vxBackBufferWidth(), h = vxBackBufferHeight();
    const float aspect = h > 0.0f ? (w / h) / (4.0f / 3.0f) : 1.0f;
    const float margin = 320.0f * (aspect - 1.0f);
    // RGBA with red in the high byte.
    vxScreenRectColor = (EventFadeColour << 8) | alpha;
    const VxMatrix4x4 projection = vxShaderSet != nullptr ? vxShaderSet->projection : VxMatrix4x4{};
    vxBeginScreenRect(0);
    vxSetBlendFactors(alpha == 255 ? 1 : 4, alpha == 255 ? 0 : 5, 1);
    // Any positive depth lands half-way into the depth range: over the scene.
    const VxScreenRect rect{-margin, 0.0f, 640.0f + margin, 480.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    vxDrawScreenRect(&rect, 1.0f);
    vxSetBlendFactors(4, 5, 1);
    if (vxShaderSet != nullptr) vxLoadProjectionMatrix(&projection);
}

// ---- Deformers, upgrades, release ----

void CreateEventDeformers() {
    FreeEventDeformers();
    const EventSceneFile* file = PlaybackScene();
    if (file == nullptr || file->deformable == nullptr || *file->deformable == nullptr) return;
    VxObject* owner = *file->deformable;
    VxObject* first = owner->child;
    if (first == nullptr) return;
    VxObject* second = first->sibling;
    gDeformerOwner = owner;
    gDeformedNodes[0] = first;
    gDeformedNodes[1] = second;
    gDeformers[0] = CreateVertexDeformer(first);
    gDeformers[1] = second != nullptr ? CreateVertexDeformer(second) : nullptr;
    for (VertexDeformer* d : gDeformers) {
        if (d == nullptr) continue;
        d->kind = 5;
        d->factor = 0.4f;
        d->frequency = 0x3000;
        d->phaseStep = 0x700;
        d->copy->flags &= ~0x2u;
    }
    // The copies take the place of the nodes they copy.
    VertexDeformer* a = gDeformers[0];
    VertexDeformer* b = gDeformers[1];
    if (b != nullptr) {
        b->copy->scl[0] = -1.0f;
        b->copy->scl[2] = -1.0f;
        b->copy->flags &= ~0x4u;
    }
    VxObject* secondPlace = b != nullptr ? b->copy : second;
    if (a != nullptr) {
        a->copy->sibling = secondPlace;
        owner->child = a->copy;
    } else {
        first->sibling = secondPlace;
    }
}

void UpdateEventDeformers() {
    for (VertexDeformer* d : gDeformers)
        if (d != nullptr) UpdateVertexDeformer(d);
}

void FreeEventDeformers() {
    // The tree gets its own nodes back before the copies go.
    if (gDeformerOwner != nullptr && gDeformedNodes[0] != nullptr) {
        gDeformerOwner->child = gDeformedNodes[0];
        gDeformedNodes[0]->sibling = gDeformedNodes[1];
    }
    for (VertexDeformer*& d : gDeformers) {
        if (d != nullptr) FreeVertexDeformer(0, d);
        d = nullptr;
    }
    gDeformerOwner = nullptr;
    gDeformedNodes[0] = gDeformedNodes[1] = nullptr;
}

void ApplyUpgradeVisibility() {
    const EventSceneFile* file = PlaybackScene();
    if (file == nullptr || file->upgrades == nullptr) return;
    for (int32_t i = 0; i < kUpgradeGroup; ++i) {
        const bool set = i < kUpgradeBytes && StoryStateBlock[i] != 0;
        if (set) {
            HideSubtree(file->upgrades[2 * kUpgradeGroup + i]);
        } else {
            HideSubtree(file->upgrades[i]);
            HideSubtree(file->upgrades[kUpgradeGroup + i]);
        }
    }
}

void EventEndCleanup() {
    // The movie tasks first: a texture movie writes its entry back into the
    // scene's list, which goes below.
    FreeEventMovieTasks();
    if (FrontEndCalls.freeStaffRollTask != nullptr) FrontEndCalls.freeStaffRollTask();
    StopAllVoices();
    const int32_t event = CurrentEvent;
    if (event != 28 && event != 208 && event != 210 && event != 211) StopBgm();
    ReleaseMovieTextureSlots();
    FreeEventDeformers();
    EventInputByte = 0;
    ReleaseEventLoad();
}

void CreateMovieTextureSlots() {
    if (gSlotsMade) return;
    const bool device = Ostrel::RenderCore::GetRenderDevice() != nullptr;
    for (ShadeSlot& slot : gSlots) {
        slot = ShadeSlot{};
        const int32_t start[6] = {0, 0, 1, 1, 0, -1};
        std::memcpy(slot.words, start, sizeof(start));
        slot.texture = device ? vxCreateTexture(256, 256, 2, 0) : nullptr;
        vxInitTexBinding(&slot.binding, slot.texture, kVxWrapClamp, kVxWrapClamp, 0);
    }
    gSlotsMade = true;
}

void ReleaseMovieTextureSlots() {
    if (!gSlotsMade) return;
    for (ShadeSlot& slot : gSlots) {
        if (slot.texture != nullptr) vxDeleteTexture(slot.texture);
        slot.texture = nullptr;
        slot.binding.texture = nullptr;
    }
    gSlotsMade = false;
    gShadeCount = 0;
}

int32_t GetMovieStatus() { return MovieHookStatus(); }
