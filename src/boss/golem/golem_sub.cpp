// The golem's small routines: see golem_sub.h.
#include "src/boss/golem/golem_sub.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_mesh.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/boss/common/scaled_draw.h"
#include "src/boss/golem/golem.h"
#include "src/camera/camera.h"
#include "src/enemy/enemy.h"
#include "src/enemy/explosion/explosion.h"
#include "src/enemy/sphere_chunk.h"
#include "src/player/key_anim.h"
#include "src/kernel/memory.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_smoke2.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/say_once.h"

const CollisionShape kShockWaveShape = {0, 1, 0x70, 0x22, 0x400, {0.0f, 0.0f, 0.0f}, 15.0f, 10.0f, 0.0f, 0, 0, 0};

namespace {

constexpr const char* kGolemSubSource = "golem_sub";
constexpr uint32_t kAdditive = (4u << 29) | (1u << 26);
constexpr uint32_t kBlendMask = (7u << 29) | (7u << 26);

// The data of the wave's look, per variant (0 hero-side, 1 scientist-side).
struct WaveLook {
    VxTexlist* waveTexlist;
    VxChunkModel* wave;
    VxTexlist* ringTexlist;
    VxObject* ring;
    const VxShapeMotion* ringShape;
    const VxMotion* ringMotion;
};

WaveLook FindWaveLook(int variant) {
    const bool e = variant != 0;
    WaveLook l{};
    l.waveTexlist =
        static_cast<VxTexlist*>(FindStageData(e ? "texlist_wave01_boss_golemE" : "texlist_wave01_boss_golem"));
    l.wave = static_cast<VxChunkModel*>(FindStageData(e ? "model_wave01_wave01_golem_E" : "model_wave01_wave01_golem"));
    l.ringTexlist = static_cast<VxTexlist*>(
        FindStageData(e ? "texlist_magic_ring03_boss_golemE" : "texlist_magic_ring03_boss_golem"));
    l.ring = FindStageModelNode(e ? "object_magic_ring03_magic_ring03_boss_golemE"
                                  : "object_magic_ring03_magic_ring03_boss_golem");
    l.ringShape = static_cast<const VxShapeMotion*>(
        FindStageData(e ? "shape_magic_ring03_boss_golemE" : "shape_magic_ring03_boss_golem"));
    l.ringMotion = static_cast<const VxMotion*>(
        FindStageData(e ? "motion_magic_ring03_boss_golemE" : "motion_magic_ring03_boss_golem"));
    static bool said = false;
    if (l.wave == nullptr || l.ring == nullptr || l.ringMotion == nullptr || l.ringShape == nullptr)
        SayOnce(said, "golem: no shock-wave models; the wave and its ring draw as plain shapes\n");
    return l;
}

uint32_t AlphaColour(float alpha, uint32_t rgb) {
    const int32_t a = std::clamp(crt::FloatToInt(std::max(alpha, 0.0f) * 255.0f), 0, 255);
    return (static_cast<uint32_t>(a) << 24) | (rgb & 0xFFFFFFu);
}

void ShockWaveDestructor(Task* task) {
    if (task->userWork != nullptr) {
        FreeTagged(task->userWork, kGolemSubSource, __LINE__);
        task->userWork = nullptr;
    }
}

// A flat disc-like block for the wave or ring when their models are missing.
void DrawPlainWave(const VxVector& scale, float radius, float alpha, uint32_t rgb) {
    if (vxPushMatrix() == 0) return;
    vxScaleTop(scale.x, std::max(scale.y, 0.01f), scale.z);
    DrawGolemPlainBlock(radius, 2.0f, AlphaColour(alpha, rgb));
    vxPopMatrix();
}

}  // namespace

float ShockWaveHeight(int32_t level) {
    if (level <= 0) return 200.0f;
    if (level == 1) return 185.0f;
    return 170.0f;
}

ShockWaveWork* ShockWaveOf(Task* task) {
    return task != nullptr ? reinterpret_cast<ShockWaveWork*>(task->userWork) : nullptr;
}

Task* CreateShockWaveTask(Task* golem, int32_t level) {
    if (golem == nullptr || GolemWorkPtr == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject, &ShockWaveExec, golem);
    if (t == nullptr) return nullptr;
    auto* w = static_cast<ShockWaveWork*>(AllocTagged(sizeof(ShockWaveWork), kGolemSubSource, __LINE__));
    if (w == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    *w = ShockWaveWork{2.1f, 2.0f, 1.0f, 1.0f, {0.6f, 0.6f, 0.6f}, {1.0f, 1.0f, 1.0f}, 0, 0x200, 0};
    t->userWork = reinterpret_cast<TaskUserWork*>(w);
    t->destructor = &ShockWaveDestructor;
    t->sortedDisplay = &ShockWaveDisplay;
    // The sector's place on the ring of footholds.
    const int32_t sector = ((GolemWorkPtr->aimedSector % kGolemSectors) + kGolemSectors) % kGolemSectors;
    const int32_t yaw = sector * kGolemSectorStep;
    ObjectWork* o = t->objectWork;
    o->ang = {0, yaw, 0};
    o->pos = {vxSin(yaw) * kFootholdRadius, ShockWaveHeight(level), vxCos(yaw) * kFootholdRadius};
    CollisionInit(t, &kShockWaveShape, 1, kShockWaveCollisionClass);
    return t;
}

void CreateShockWave(Task* golem, int32_t level) { CreateShockWaveTask(golem, level); }

void ShockWaveExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    ShockWaveWork* w = ShockWaveOf(task);
    if (w == nullptr) {
        FreeTask(task);
        return;
    }
    w->waveScale.x += w->wavePower / 50.0f;
    w->waveScale.z = w->waveScale.x;
    w->waveScale.y += w->wavePower / 200.0f;
    w->wavePower *= 0.95f;
    w->waveAlpha = vxCos(crt::FloatToInt(static_cast<float>(w->frame) * 409.6f));
    if (w->frame >= kShockWaveRingStart) {
        w->ringScale.x += w->ringPower / 42.0f;
        w->ringScale.z = w->ringScale.x;
        w->ringScale.y += w->ringPower / 200.0f;
        w->ringAngle += w->ringSpin;
        w->ringSpin = crt::FloatToInt(static_cast<float>(w->ringSpin) * 0.95f);
        w->ringAlpha = vxCos(crt::FloatToInt(static_cast<float>(w->frame - kShockWaveRingStart) * 381.023f));
        CollisionRecord* c = task->objectWork->collision;
        if (c != nullptr && c->shapes != nullptr && c->shapeCount > 0) {
            c->shapes[0].a += w->ringPower;
            CollisionCalcRadius(task);
        }
        w->ringPower *= 0.95f;
    }
    w->frame += 1;
    if (w->frame > kShockWaveLastFrame) {
        FreeTask(task);
        return;
    }
    CollisionRegister(task);
}

void ShockWaveDisplay(Task* task) {
    ShockWaveWork* w = ShockWaveOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    const int variant = GolemWorkPtr != nullptr ? GolemWorkPtr->variant : 0;
    const WaveLook look = FindWaveLook(variant);
    const ObjectWork* o = task->objectWork;
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    VxTexlist* const oldList = vxRenderState->texlist;
    const uint32_t oldMaterial = vxRenderState->materialB;
    const uint32_t oldFlags = VxDrawFlags;
    float oldColour[4];
    std::copy(VxColorOverride, VxColorOverride + 4, oldColour);
    vxRenderState->materialB = (oldMaterial & ~kBlendMask) | kAdditive;
    if (w->frame < kShockWaveWaveFrames) {
        if (look.wave != nullptr) {
            if (look.waveTexlist != nullptr) vxSetTexlist(look.waveTexlist);
            VxColorOverride[0] = w->waveAlpha;
            VxColorOverride[1] = VxColorOverride[2] = VxColorOverride[3] = 1.0f;
            VxDrawFlags |= kVxDrawColorReplace;
            DrawChunkModelScaled(&w->waveScale, look.wave);
            VxDrawFlags = oldFlags;
        } else {
            DrawPlainWave(w->waveScale, 20.0f, w->waveAlpha, 0xFFFFFF);
        }
    }
    if (w->frame > kShockWaveRingStart) {
        if (vxPushMatrix() != 0) {
            vxTranslate(vxCurrentMatrix(), 0.0f, 20.0f, 0.0f);
            vxRotateY(vxCurrentMatrix(), w->ringAngle);
            if (look.ring != nullptr && look.ringMotion != nullptr && look.ringShape != nullptr) {
                if (look.ringTexlist != nullptr) vxSetTexlist(look.ringTexlist);
                VxColorOverride[0] = w->ringAlpha;
                VxColorOverride[1] = VxColorOverride[2] = VxColorOverride[3] = 1.0f;
                VxDrawFlags |= kVxDrawColorReplace;
                const uint32_t frames = look.ringMotion->frameCount;
                const float frame =
                    frames > 0 ? static_cast<float>((w->frame - kShockWaveRingStart - 1) % static_cast<int32_t>(frames))
                               : 0.0f;
                DrawShapeMotionScaled(look.ring, &w->ringScale, look.ringMotion, look.ringShape, frame);
                VxDrawFlags = oldFlags;
            } else {
                DrawPlainWave(w->ringScale, 15.0f, w->ringAlpha, 0xFFC060);
            }
            vxPopMatrix();
        }
    }
    std::copy(oldColour, oldColour + 4, VxColorOverride);
    vxRenderState->materialB = oldMaterial;
    vxSetTexlist(oldList);
    vxPopMatrix();
}

int32_t ShakeRumbleStrength(float distance) {
    if (distance > 10.0f) return crt::FloatToInt(18.0f / (distance / 10.0f));
    return 18;
}

void RequestCameraShake(int32_t kind, float strength) {
    (void)kind;  // kinds 2 and 3 both shake camera 0 at once
    CameraBlock& c = CameraBlocks[0];
    c.shakeState = 1;
    c.shakeTimer = 0;
    c.shakeAmplitude = strength;
}

void ShakeCameraByDistance(const VxVector& point, float power) {
    float d = 0.0f;
    if (const ObjectWork* p = PlayerObjectWorks[0]) {
        const float dx = p->pos.x - point.x, dy = p->pos.y - point.y, dz = p->pos.z - point.z;
        d = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    RequestCameraShake(3, d > 1.0f ? power / d : power);
    Vibrate(0, 20, 1, ShakeRumbleStrength(d));
}

void TurnAngleToward(int32_t* angle, int32_t goal) {
    if (angle == nullptr) return;
    const int32_t diff = static_cast<int16_t>(static_cast<uint16_t>(goal - *angle));
    if (diff > -256 && diff < 256) *angle = goal;
    else *angle += diff > 0 ? 256 : -256;
}

namespace {
using Spawner = ParticleNode* (*)(const VxVector*, const VxVector*, float);

void PuffAround(Spawner spawn, const VxVector* centre, const VxVector* velocity, float distance, float size) {
    if (centre == nullptr) return;
    const float yawDegrees = 120.0f + static_cast<float>(crt::rand()) / 32768.0f * 120.0f;
    const float pitchDegrees = static_cast<float>(crt::rand()) / 32768.0f * 60.0f;
    const int32_t yaw = crt::FloatToInt(yawDegrees * kDegreesToAngleF);
    const int32_t pitch = crt::FloatToInt(pitchDegrees * kDegreesToAngleF);
    // (0, 0, distance) turned by the pitch about X, then by the yaw about Y.
    const float h = vxCos(pitch) * distance;
    const VxVector at = {centre->x + vxSin(yaw) * h, centre->y - vxSin(pitch) * distance, centre->z + vxCos(yaw) * h};
    const VxVector still = {0.0f, 0.0f, 0.0f};
    spawn(&at, velocity != nullptr ? velocity : &still, size);
}
}  // namespace

void SpawnSmokePuffAround(const VxVector* centre, const VxVector* velocity, float distance, float size) {
    PuffAround(&SpawnSmokePuff, centre, velocity, distance, size);
}

void SpawnSmokePuffType2Around(const VxVector* centre, const VxVector* velocity, float distance, float size) {
    PuffAround(&SpawnSmokePuffType2, centre, velocity, distance, size);
}

namespace {
int DrawPreTransformed(void* model) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)); }
}  // namespace

void DrawMeshModelScaledLit(const VxVector* scale, const VxVector* position, const VxAngle3* angles,
                            VxMeshModel* model) {
    if (scale == nullptr || position == nullptr || angles == nullptr) return;
    if (model == nullptr) {
        if (vxPushMatrix() == 0) return;
        vxScaleTop(scale->x, scale->y, scale->z);
        DrawGolemPlainBlock(20.0f, 10.0f, 0xFF8A7A66u);
        vxPopMatrix();
        return;
    }
    // The lights near the scaled model, then the scaled draw.
    const VxVector centre = *position;
    EnableNearPointLights(&centre, model->r * LargestScaleComponent(scale));
    VxMatrix world;
    vxTranslationMatrix(&world, position->x, position->y, position->z);
    vxRotateZYX(angles->z, &world, angles->y, angles->x);
    vxScale(&world, scale->x, scale->y, scale->z);
    SetPointLightMatrix(&world);
    DrawMeshModelScaled(model, scale);
    DisablePointLights();
}

void DrawShapeMotionScaled(VxObject* object, const VxVector* scale, const VxMotion* motion, const VxShapeMotion* shape,
                           float frame) {
    if (object == nullptr || scale == nullptr || motion == nullptr) return;
    auto* model = static_cast<VxChunkModel*>(object->model);
    ScopedRadiusScale radius(model != nullptr ? &model->r : nullptr, LargestScaleComponent(scale));
    vxScaleTop(scale->x, scale->y, scale->z);
    vxDrawShapeMotion(motion, shape, object, frame, &DrawPreTransformed, 0);
}

namespace {
// The common explosion model: a fireball sphere of radius 5 built in code,
// textured by "bombfire" of the explosion textures ("E_EXPTEX", held by the
// explosion's texture holder). Each band of the sphere is one strip whose
// vertex entries carry (u, v): u goes once round the sphere, v from the top
// pole to the bottom. A second polygon list over the same vertices draws the
// bands without texture coordinates, for when the textures are missing: a
// textured strip with nothing bound would show whatever texture was bound
// last.
constexpr int kExplosionRings = 6;
constexpr int kExplosionSegments = 8;
using ExplosionSphere = SphereChunkModel<kExplosionRings, kExplosionSegments>;
constexpr float kExplosionRadius = 5.0f;
constexpr int kStripEntries = 2 * (kExplosionSegments + 1);
// The material (2 + 4 words) and texture (2 words) chunks, then the strip
// chunk's header, size and strip count words.
constexpr int kStripChunkAt = 6;
constexpr int kFirstStripAt = kStripChunkAt + 3;
// Key table of the scroll: group count, key count 1, then per band its first
// entry's word index, its entry count and the entries' first (u, v) key.
constexpr int kScrollKeyWords = 2 + kExplosionRings * (2 + 2 * kStripEntries);

struct ExplosionModels {
    ExplosionSphere textured;
    int16_t plainList[kFirstStripAt + kExplosionRings * (1 + kStripEntries) + 1];
    VxChunkModel plain;
    int16_t scrollKeys[kScrollKeyWords];
    KeyAnimation scroll;
};

void BuildPlainList(ExplosionModels* m) {
    const int16_t* src = m->textured.plist;
    int16_t* out = m->plainList;
    std::memcpy(out, src, kStripChunkAt * sizeof(int16_t));
    const uint16_t header = uint16_t(src[kStripChunkAt]);
    out[kStripChunkAt] = int16_t((header & 0xFF00u) | kVxPolyStrip);
    out[kStripChunkAt + 1] = int16_t(1 + kExplosionRings * (1 + kStripEntries));
    out[kStripChunkAt + 2] = src[kStripChunkAt + 2];
    const int16_t* in = src + kFirstStripAt;
    int16_t* o = out + kFirstStripAt;
    for (int band = 0; band < kExplosionRings; ++band) {
        const int n = *in++;
        *o++ = int16_t(n);
        for (int j = 0; j < n; ++j, in += 3) *o++ = in[0];
    }
    *o = int16_t(kVxPolyEnd);
    m->plain = m->textured.model;
    m->plain.plist = m->plainList;
}

void BuildScrollKeys(ExplosionModels* m) {
    const int16_t* words = m->textured.plist;
    int16_t* k = m->scrollKeys;
    *k++ = kExplosionRings;
    *k++ = 1;
    int at = kFirstStripAt;
    for (int band = 0; band < kExplosionRings; ++band) {
        const int n = words[at];
        *k++ = int16_t(at + 1);
        *k++ = int16_t(n);
        for (int j = 0; j < n; ++j) {
            *k++ = words[at + 1 + 3 * j + 1];
            *k++ = words[at + 1 + 3 * j + 2];
        }
        at += 1 + 3 * n;
    }
    m->scroll = KeyAnimation{kKeyAnimScroll,
                             uint32_t(kExplosionScrollU) << 16 | uint32_t(kExplosionScrollV),
                             1,
                             nullptr,
                             m->scrollKeys,
                             nullptr,
                             nullptr};
}

ExplosionModels* Explosion() {
    static ExplosionModels models;
    static bool built = false;
    if (!built) {
        // Unlit: the fireball glows in its own colour.
        BuildSphereChunk(
            &models.textured,
            [](int, int, float theta, float phi, float* f) {
                const float n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
                const float v[6] = {
                    n[0] * kExplosionRadius, n[1] * kExplosionRadius, n[2] * kExplosionRadius, n[0], n[1], n[2]};
                std::memcpy(f, v, sizeof v);
            },
            5, kVxStripNoLight | kVxStripNoSpecular, kExplosionRadius);
        BuildPlainList(&models);
        BuildScrollKeys(&models);
        built = true;
    }
    return &models;
}

// True when the explosion textures are loaded and "bombfire" has a texture.
bool ExplosionTextureReady() {
    const VxTexlist* list = ExplosionTexHolder.list;
    if (list == nullptr || list->textures == nullptr || list->count == 0) return false;
    const VxTexTableEntry* entry = list->textures[0].entry;
    return entry != nullptr && entry->info != nullptr && entry->info->desc.texture != nullptr;
}
}  // namespace

VxChunkModel* ExplosionModel() { return &Explosion()->textured.model; }

const KeyAnimation* ExplosionKeyAnimation() { return &Explosion()->scroll; }

void DrawExplosionModelScaled(float scale) {
    ExplosionModels* models = Explosion();
    const bool textured = ExplosionTextureReady();
    VxChunkModel* model = textured ? &models->textured.model : &models->plain;
    ScopedRadiusScale radius(&model->r, scale);
    if (vxPushMatrix() == 0) return;
    // Its own list, or none for the plain bands: the list current before may
    // be another's (a stage's from the data module, gone by now), and the
    // texture chunk would read it. Only the pointer is put back.
    VxTexlist* const oldList = vxRenderState->texlist;
    vxSetTexlist(textured ? ExplosionTexHolder.list : nullptr);
    vxScaleTop(scale, scale, scale);
    vxDrawChunkModel(model);
    vxSetTexlist(oldList);
    vxPopMatrix();
}

void DrawGolemPlainBlock(float radius, float halfHeight, uint32_t colour) {
    DrawCarBox(radius, halfHeight, radius, colour, 0xFFFFFFFFu);
}
