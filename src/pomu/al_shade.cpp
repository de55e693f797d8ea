// The garden's ground shades: see al_shade.h.
#include "src/pomu/al_shade.h"

#include <cstring>
#include <string>

#include "platform/win_debug.h"
#include "port/qtx_disc_mesh.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"

Task* AL_ShadeTask = nullptr;

namespace {

constexpr const char* kShadeSource = "..\\..\\src\\Pomu\\al_draw";

VxTexName g_shadeNames[1] = {{"al_mm_kage", 0, {0}}};
VxTexlist g_shadeList = {g_shadeNames, 1};
VxMeshList* g_shadeDisc = nullptr;

void ShadeSayOnce(const char* what) {
    static std::string said;
    if (said.find(what) != std::string::npos) return;
    said += what;
    said += '\n';
    const std::string line = std::string("garden: ground shades: ") + what + "\n";
    win::OutputDebugString(line.c_str());
}

void InitShadeRecord(AL_ShadeRecord* r) {
    std::memset(r, 0, sizeof *r);
    r->targetSize = kShadeTargetSize;
    r->rangeBase = kShadeRangeBase;
    r->renderScale = kShadeRenderScale;
    r->enabled = 1;
    r->distance = kShadeDistance;
    r->count = 0;
    for (AL_Shade& s : r->shades) s = AL_Shade{0.0f, 0.0f, 5.0f};
    InitTopDownProjectionTarget(kShadeTargetSize, &r->target);
    // Bilinear both ways, clamped, no mip, no palette.
    r->target.binding.minFilter = 1;
    r->target.binding.magFilter = 1;
    r->target.binding.mip = 0;
    r->target.binding.palette = -1;
}

}  // namespace

AL_ShadeRecord* AL_ShadeRecordOf(Task* task) {
    return task != nullptr ? reinterpret_cast<AL_ShadeRecord*>(task->velocityWork) : nullptr;
}

Task* AL_CreateShadeTex() {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, AL_ExecShadowTex, "AL_ExecShadowTex");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    auto* record = static_cast<AL_ShadeRecord*>(CallocTagged(1, sizeof(AL_ShadeRecord), kShadeSource, 1401));
    if (record == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    AL_ShadeTask = task;
    if (LoadTexlistFile(kShadeTexlistName, &g_shadeList) < 0) ShadeSayOnce("no \"al_mm_kage\": plain discs are drawn");
    InitShadeRecord(record);
    if (record->target.texture == nullptr) ShadeSayOnce("no render target: nothing is laid on the ground");
    // The record rides in the velocity slot; the destructor clears it.
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(record);
    task->objectWork->pos = VxVector{0.0f, 0.0f, 0.0f};
    // Drawn before the main pass, so the ground of the same frame receives it.
    task->preDisplay = AL_RenderShadeTex;
    task->destructor = AL_ShadeTexDestroy;
    if (g_shadeDisc == nullptr) g_shadeDisc = QTX_MakeDiscMesh();
    return task;
}

void AL_RegisterShade(const VxVector* point, float size) {
    AL_ShadeRecord* r = AL_ShadeRecordOf(AL_ShadeTask);
    if (r == nullptr || point == nullptr) return;
    if (r->count < 0 || r->count >= kShadeCapacity) return;  // the excess is dropped
    r->shades[r->count] = AL_Shade{point->x, point->z, size};
    ++r->count;
}

void AL_ExecShadowTex(Task* task) {
    AL_ShadeRecord* r = AL_ShadeRecordOf(task);
    if (r == nullptr || task->objectWork == nullptr) return;
    r->count = 0;
    if (r->enabled == 0) return;
    const CameraState* camera = CameraStates[0];
    if (camera == nullptr) return;
    task->objectWork->pos = VxVector{camera->eye.x - r->distance * vxSin(camera->angleY), 0.0f,
                                     camera->eye.z - r->distance * vxCos(camera->angleY)};
}

void AL_RenderShadeTex(Task* task) {
    AL_ShadeRecord* r = AL_ShadeRecordOf(task);
    if (r == nullptr || task->objectWork == nullptr || r->count <= 0) return;
    const VxVector centre = task->objectWork->pos;
    const float range = r->rangeBase + kShadeRangeExtra;
    // The picture covers the light's whole reach round its centre.
    if (!BeginTopDownProjection(&r->target, range, 1.0f, 0.0f, &centre)) return;
    vxSetTexlist(&g_shadeList);
    vxSetTextureNum(0);
    const int32_t angles[3] = {0, 0, 0};
    const int32_t n = r->count < kShadeCapacity ? r->count : kShadeCapacity;
    for (int32_t i = 0; i < n; ++i) {
        const AL_Shade& s = r->shades[i];
        const VxVector at{s.x, centre.y, s.z};
        const float k = kShadeDiscScale * s.size;
        const VxVector scale{k, k, k};
        vxDrawMeshAt(&at, angles, &scale, g_shadeDisc);
    }
    EndTopDownProjection();
    // A full list drops the light silently.
    AddPointLight(&centre, 2u | kPointLightSubtract, range, &r->target.binding, nullptr, &r->target.projection);
}

void AL_ShadeTexDestroy(Task* task) {
    if (task == nullptr) return;
    if (AL_ShadeRecord* r = AL_ShadeRecordOf(task)) {
        RemovePointLightsProjectedBy(&r->target.projection);
        ReleaseTopDownProjectionTarget(&r->target);
        FreeTagged(r, kShadeSource, 1455);
    }
    task->velocityWork = nullptr;
    if (task == AL_ShadeTask) {
        if (g_shadeDisc != nullptr) QTX_FreeDiscMesh(g_shadeDisc);
        g_shadeDisc = nullptr;
        vxReleaseTexlist(&g_shadeList);
        AL_ShadeTask = nullptr;
    }
}
