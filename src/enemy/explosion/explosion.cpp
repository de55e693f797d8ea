// The explosion: see explosion.h.
#include "src/enemy/explosion/explosion.h"

#include <cmath>
#include <cstring>

#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/enemy/sphere_chunk.h"
#include "src/kernel/memory.h"
#include "src/land/pathctrl.h"

namespace {

constexpr const char* kExplosionSource = "e_explosion";

// ---- The explosion's graphics ----

VxTexName g_fireNames[1] = {{"bombfire", 0, {}}};
VxTexlist g_fireTexlist = {g_fireNames, 1};

// Three concentric fireballs: a sphere of unit radius for layers 0 and 2, and
// for layer 1 two shapes (smooth and knobbly) that alternate every 5 frames.
constexpr int kExplosionRings = 6;
constexpr int kExplosionSegments = 8;
using FireballModel = SphereChunkModel<kExplosionRings, kExplosionSegments>;

// Source alpha over inverse source alpha; the knobbly shape raises every
// other vertex off the poles by `bump`.
void BuildFireball(FireballModel* out, float bump) {
    BuildSphereChunk(
        out,
        [&](int i, int j, float theta, float phi, float* f) {
            const float r = 1.0f + (((i + j) & 1) != 0 && i != 0 && i != kExplosionRings ? bump : 0.0f);
            const float n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            const float v[6] = {n[0] * r, n[1] * r, n[2] * r, n[0], n[1], n[2]};
            std::memcpy(f, v, sizeof v);
        },
        5, kVxStripNoSpecular, 1.0f + bump);
}

// Layer 0, layer 1's two shapes, layer 2.
FireballModel* Fireballs() {
    static FireballModel models[4];
    static bool built = false;
    if (!built) {
        BuildFireball(&models[0], 0.0f);
        BuildFireball(&models[1], 0.0f);
        BuildFireball(&models[2], 0.18f);
        BuildFireball(&models[3], 0.0f);
        built = true;
    }
    return models;
}

// ---- The steps ----

struct LayerParams {
    float startSize, startGrowth, startAlpha;
    float target, k;
    float fade;
    int16_t fadeAfter;
};

struct SmokeRing {
    int16_t time;
    float rise;
    float radius, size;
    int32_t count;
};

struct StepParams {
    int16_t length;
    LayerParams layers[3];
    SmokeRing rings[4];
    int ringCount;
};

constexpr StepParams kSteps[5] = {
    // Large (kinds 0, 1)
    {180,
     {{1.5f, 0.5f, 0.7f, 0.05f, 0.012f, 0.05f, 10},
      {0.0f, 0.5f, 0.7f, 0.024f, 0.01f, 0.01f, 30},
      {1.0f, 0.4f, 0.7f, 0.04f, 0.003f, 0.02f, 0}},
     {{10, 0.15f, 10.0f, 8.0f, 3}, {30, 0.2f, 13.0f, 10.0f, 4}, {50, 0.25f, 14.0f, 12.0f, 5}},
     3},
    // Huge (kinds 2, 3)
    {180,
     {{1.5f, 0.6f, 0.7f, 0.05f, 0.012f, 0.05f, 12},
      {0.0f, 0.6f, 0.7f, 0.04f, 0.0025f, 0.007f, 30},
      {1.0f, 0.5f, 0.7f, 0.05f, 0.003f, 0.014f, 0}},
     {{10, 0.15f, 11.0f, 10.0f, 3},
      {30, 0.2f, 15.0f, 12.0f, 4},
      {50, 0.25f, 18.0f, 14.0f, 5},
      {70, 0.3f, 20.0f, 15.0f, 7}},
     4},
    // Small (kinds 4, 5)
    {60,
     {{0.5f, 0.3f, 0.7f, 0.02f, 0.015f, 0.1f, 5},
      {0.0f, 0.2f, 0.6f, 0.02f, 0.012f, 0.022f, 20},
      {0.4f, 0.25f, 0.7f, 0.015f, 0.01f, 0.035f, 0}},
     {{6, 0.1f, 3.0f, 3.5f, 3}, {30, 0.15f, 4.0f, 5.0f, 4}},
     2},
    // Medium (kinds 6, 7)
    {60,
     {{1.0f, 0.4f, 0.7f, 0.04f, 0.01f, 0.1f, 5},
      {0.65f, 0.28f, 0.6f, 0.025f, 0.004f, 0.022f, 20},
      {0.5f, 0.25f, 0.7f, 0.015f, 0.01f, 0.035f, 0}},
     {{30, 0.2f, 14.0f, 5.5f, 9}},
     1},
    // Tiny (kinds 8, 9)
    {45,
     {{0.5f, 0.3f, 0.7f, 0.02f, 0.015f, 0.1f, 5},
      {0.0f, 0.1f, 0.5f, 0.015f, 0.005f, 0.025f, 20},
      {0.4f, 0.25f, 0.7f, 0.015f, 0.01f, 0.035f, 0}},
     {},
     0},
};

// The raise of layers 0 and 1 of an even kind.
constexpr float kExplosionRaise[5] = {10.0f, 10.0f, 3.0f, 5.0f, 3.0f};

void RunStep(ExplosionWork* w, const StepParams& step) {
    const int32_t t = w->time;
    if (t > step.length) {
        w->finished = 1;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        const LayerParams& l = step.layers[i];
        if (t == 0) {
            w->layerSize[i] = l.startSize;
            w->layerGrowth[i] = l.startGrowth;
            w->layerAlpha[i] = l.startAlpha;
        }
        w->layerGrowth[i] = ApproachValue(w->layerGrowth[i], l.target, float(t) * l.k);
        w->layerSize[i] = w->layerSize[i] + w->layerGrowth[i];
        if (t > l.fadeAfter) w->layerAlpha[i] = w->layerAlpha[i] - l.fade;
    }
    for (int r = 0; r < step.ringCount; ++r) {
        const SmokeRing& ring = step.rings[r];
        if (t != ring.time) continue;
        const VxVector rise = {0.0f, ring.rise, 0.0f};
        EnemyCalls.darkSmokeRing(&w->position, &rise, ring.radius, ring.size, ring.count);
    }
}

ExplosionWork* ExplosionWorkOf(const Task* task) { return reinterpret_cast<ExplosionWork*>(task->userWork); }

}  // namespace

EnemyTexHolder ExplosionTexHolder = {nullptr, "E_EXPTEX", &g_fireTexlist};

void LoadExplosionTextures() {
    if (ExplosionTexHolder.task != nullptr) return;
    LoadEnemyTexHolder(&ExplosionTexHolder);
    if (ExplosionTexHolder.task != nullptr) ExplosionTexHolder.task->destructor = &ReleaseExplosionTextures;
}

void ReleaseExplosionTextures(Task* task) { EnemyTexHolderDestructor(task); }

Task* CreateExplosion(const VxVector* position, int32_t kind) {
    Task* task = CreateTask(3, &ExplosionExec, "exec");
    if (task == nullptr) return nullptr;
    auto* w = static_cast<ExplosionWork*>(CallocTagged(1, sizeof(ExplosionWork), kExplosionSource, 64));
    if (w == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    w->kind = uint8_t(kind);
    if (position != nullptr) w->position = *position;
    w->layerAlpha[0] = 1.0f;
    w->layerSize[0] = 0.0f;
    w->layerGrowth[0] = 0.34f;
    task->display = &DisplayExplosion;
    task->destructor = &EmptyFunction;
    LoadExplosionTextures();
    return task;
}

void ExplosionExec(Task* task) {
    if (FrozenPlayersMask != 0) return;  // time stands still
    ExplosionWork* w = ExplosionWorkOf(task);
    if (w == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (w->finished != 0) {
        task->exec = &FreeTask;
    } else if (w->kind <= 9) {
        RunStep(w, kSteps[w->kind / 2]);
    }
    w->time = int16_t(w->time + 1);
}

void DisplayExplosion(Task* task) {
    const ExplosionWork* w = ExplosionWorkOf(task);
    if (w == nullptr) return;
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags = (VxDrawFlags & ~0x204u) | kVxDrawColorReplace;
    vxSetTexlist(ExplosionTexHolder.list);
    FireballModel* models = Fireballs();
    if (vxPushMatrix() != 0) {
        vxTranslateTop(&w->position);
        // Layer 1's shape: two frames, 5 time units each, looping.
        VxChunkModel* layerModels[3] = {&models[0].model, &models[1 + ((uint32_t(w->time) / 5) & 1)].model,
                                        &models[3].model};
        const bool even = (w->kind & 1) == 0 && w->kind <= 9;
        for (int i = 0; i < 3; ++i) {
            const float size = w->layerSize[i];
            const float alpha = w->layerAlpha[i];
            if (!(size > 0.0f) || !(alpha > 0.0f)) continue;
            EnemyCalls.materialColour(alpha, 1.0f, 1.0f, 1.0f);
            if (vxPushMatrix() == 0) continue;
            if (even && i < 2) vxTranslate(vxCurrentMatrix(), 0.0f, kExplosionRaise[w->kind / 2], 0.0f);
            if (i == 1) vxRotateXTop(0xF000, nullptr);
            vxScaleTop(size, size, size);
            EnemyCalls.drawModel(layerModels[i]);
            vxPopMatrix();
        }
        vxPopMatrix();
    }
    EnemyCalls.materialColour(0.0f, 0.0f, 0.0f, 0.0f);
    VxDrawFlags = savedFlags;
}
