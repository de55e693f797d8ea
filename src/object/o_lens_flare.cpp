#include "src/object/o_lens_flare.h"

#include <cmath>

#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_sprite.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/texture.h"
#include "src/object/set.h"

const LensFlareRow LensFlareTable[kLensFlareRows + 1] = {
    {1, 0.1f, 0.8f, 0.0f, 0.7f, -1.0f}, {2, 0.4f, 0.6f, 0.5f, 0.7f, -1.1f},  {3, 0.6f, 0.8f, 0.6f, 0.7f, -1.2f},
    {1, 0.8f, 1.2f, 0.6f, 0.4f, -1.3f}, {3, 1.0f, 1.2f, -0.3f, 0.7f, -1.4f}, {4, 1.2f, 0.7f, 1.0f, 0.7f, -1.5f},
    {2, 1.4f, 1.7f, 0.0f, 0.7f, -1.6f}, {5, 1.5f, 0.6f, 1.0f, 0.7f, -1.7f},  {6, 1.8f, 1.5f, 0.0f, 0.7f, -1.8f},
    {2, 0.0f, 4.0f, 2.0f, 0.4f, -1.9f}, {-1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};

const char* const kLensFlareTextureNames[kLensFlareFrames] = {"lens01", "lens02", "lens03", "lens04",
                                                              "lens05", "lens06", "lens07", "panlight"};

namespace {

constexpr int16_t kHalf = kLensFlareFrameSize / 2;
constexpr int16_t kEdge = kLensFlareFrameSize;

VxTexName gLensNames[kLensFlareFrames] = {
    {"lens01", 0, {}}, {"lens02", 0, {}}, {"lens03", 0, {}}, {"lens04", 0, {}},
    {"lens05", 0, {}}, {"lens06", 0, {}}, {"lens07", 0, {}}, {"panlight", 0, {}},
};

// The screen-space draw flags: colour and alpha from the material colour
// override, blended.
constexpr int32_t kFlareSpriteFlags = kVxSpriteColorOverride | kVxSpriteTranslucent;

const CameraState* CurrentCamera() {
    const int32_t index = CurrentViewportIndex == 1 ? 1 : 0;
    return CameraStates[index];
}

// The flare's sprites are laid out in a 640 x 480 space of the viewport
// being drawn; this maps that space onto the screen (in split screen the
// viewport's half: x and the horizontal scale halve against its width).
struct ViewportMap {
    float x0, y0, kx, ky;
};

ViewportMap CurrentViewportMap() {
    float v[6];
    vxGetViewport(v);
    ViewportMap m{v[0], v[1], v[2] / 640.0f, v[3] / 480.0f};
    if (!(m.kx > 0.0f) || !(m.ky > 0.0f)) m = {0.0f, 0.0f, 1.0f, 1.0f};
    return m;
}

void DrawFlareSprite(VxSprite* sprite, const ViewportMap& map, int32_t frame, float x, float y, float scale,
                     float alpha, float depth) {
    if (frame < 0 || frame >= kLensFlareFrames) return;
    sprite->x = map.x0 + x * map.kx;
    sprite->y = map.y0 + y * map.ky;
    sprite->scaleX = scale * map.kx;
    sprite->scaleY = scale * map.ky;
    // Colour values clamp as the screen does: the ghosts' alpha passes 1 when
    // the view looks straight at the light.
    VxColorOverride[0] = alpha > 1.0f ? 1.0f : (alpha > 0.0f ? alpha : 0.0f);
    VxColorOverride[1] = 1.0f;
    VxColorOverride[2] = 1.0f;
    VxColorOverride[3] = 1.0f;
    vxDrawSprite2D(frame, sprite, depth, kFlareSpriteFlags);
}

bool InSlots(const Task* task) {
    for (Task* slot : LensFlareSlots)
        if (slot == task) return true;
    return false;
}

float SquaredDistance(const VxVector& a, const VxVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

VxTexlist LensFlareTexlist = {gLensNames, kLensFlareFrames};

const VxSpriteFrame LensFlareFrames[kLensFlareFrames] = {
    {kEdge, kEdge, kHalf, kHalf, 0, 0, 256, 256, 0, 0}, {kEdge, kEdge, kHalf, kHalf, 0, 0, 256, 256, 1, 0},
    {kEdge, kEdge, kHalf, kHalf, 0, 0, 256, 256, 2, 0}, {kEdge, kEdge, kHalf, kHalf, 0, 0, 256, 256, 3, 0},
    {kEdge, kEdge, kHalf, kHalf, 0, 0, 256, 256, 4, 0}, {kEdge, kEdge, kHalf, kHalf, 0, 0, 256, 256, 5, 0},
    {kEdge, kEdge, kHalf, kHalf, 0, 0, 256, 256, 6, 0}, {kEdge, kEdge, kHalf, kHalf, 0, 0, 256, 256, 7, 0},
};

Task* LensFlareSlots[kLensFlareSlots] = {};

void AssignLensFlareTextures(const VxTexlist* loaded) { AssignTexturesByName(&LensFlareTexlist, loaded); }

void ClearLensFlareTextures() {
    for (VxTexName& name : gLensNames) name.entry = nullptr;
}

void DrawLensFlare(const VxVector* light) {
    const CameraState* camera = CurrentCamera();
    if (light == nullptr || camera == nullptr) return;
    // The direction to the light against the view direction ((0, 0, -1)
    // turned about X by the pitch, then about Y by the yaw).
    VxVector d{light->x - camera->eye.x, light->y - camera->eye.y, light->z - camera->eye.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(length > 0.0f)) return;
    d = {d.x / length, d.y / length, d.z / length};
    const float cx = vxCos(camera->angleX), sx = vxSin(camera->angleX);
    const float cy = vxCos(camera->angleY), sy = vxSin(camera->angleY);
    const VxVector f{-sy * cx, sx, -cy * cx};
    const float c = f.x * d.x + f.y * d.y + f.z * d.z;
    if (!(c > 0.0f)) return;

    VxRenderState* rs = vxRenderState;
    const uint32_t savedBlend = rs != nullptr ? rs->materialB : 0;
    if (rs != nullptr) rs->materialB = WithBlendCodes(rs->materialB, 4, 1);
    const uint8_t fog = vxFogSettings.enable;
    vxFogSettings.enable = 0;
    if (vxFogSettings.lock == 0) vxApplyFog();
    const float savedOverride[4] = {VxColorOverride[0], VxColorOverride[1], VxColorOverride[2], VxColorOverride[3]};

    // The light's point in the viewport's 640 x 480 space.
    float screen[2];
    vxProjectPoint(screen, light);
    const ViewportMap map = CurrentViewportMap();
    const float px = (screen[0] - map.x0) / map.kx, py = (screen[1] - map.y0) / map.ky;
    VxSprite sprite{0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0, &LensFlareTexlist, LensFlareFrames};

    if (c > 0.99f) {  // the glare
        const float g = (c - 0.98f) * 50.0f;
        const float F = g * g;
        DrawFlareSprite(&sprite, map, 7, px, py, F * 20.0f, F * 0.9f, -12.0f);
    }
    const float k = c > 0.6f ? (c - 0.6f) * 3.0f : 0.0f;
    const float t = k * k * k * k;
    DrawFlareSprite(&sprite, map, 0, px, py, 1.0f, 1.0f, -13.0f);
    for (const LensFlareRow* row = LensFlareTable; row->frame != -1; ++row) {
        float size = (1.0f - row->shrink * (1.0f - t)) * row->scale;
        if (size < 0.0f) size = 0.0f;
        const float x = px + row->position * (320.0f - px);
        const float y = py + row->position * (240.0f - py);
        DrawFlareSprite(&sprite, map, row->frame, x, y, size, row->alpha * t, row->depth - 10.0f);
    }

    for (int i = 0; i < 4; ++i) VxColorOverride[i] = savedOverride[i];
    vxFogSettings.enable = fog;
    if (vxFogSettings.lock == 0) vxApplyFog();
    if (rs != nullptr) rs->materialB = WithBlendCodes(savedBlend, 4, 5);
}

void UnregisterLensFlare(Task* task) {
    for (Task*& slot : LensFlareSlots)
        if (slot == task) slot = nullptr;
}

void OnLensFlareFreed(Task* task) { UnregisterLensFlare(task); }

bool IsNearestLensFlare(Task* task) {
    const CameraState* camera = CurrentCamera();
    if (task == nullptr || task->objectWork == nullptr || camera == nullptr) return false;
    const float mine = SquaredDistance(task->objectWork->pos, camera->eye);
    for (Task* slot : LensFlareSlots) {
        if (slot == nullptr || slot == task || slot->objectWork == nullptr) continue;
        if (SquaredDistance(slot->objectWork->pos, camera->eye) < mine) return false;
    }
    return true;
}

void LensFlarePass(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if ((task->objectWork->ang.x & 1) != 0 && !IsNearestLensFlare(task)) return;
    DrawLensFlare(&task->objectWork->pos);
}

void InitLensFlareObject(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->exec = &EmptyFunction;
    task->destructor = &OnLensFlareFreed;
    task->display4 = &LensFlarePass;
    if ((task->objectWork->ang.x & 1) == 0 || InSlots(task)) return;
    for (Task*& slot : LensFlareSlots) {
        if (slot == nullptr) {
            slot = task;
            return;
        }
    }
}

void DrawModelModifier(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
    vxScale(m, o->scale.x + 1.0f, o->scale.y + 1.0f, o->scale.z + 1.0f);
    vxPopMatrix();
}
