// Screen, projection, view, clip distances, sphere culling, lights and fog.
#include "port/vx_view.h"

#include "platform/crt.h"

#include <cmath>

#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_state.h"

VxScreen vxScreen;
VxScreenBounds vxScreenBounds;
float vxClipNear = 1.0f;
float vxClipFar = 60000.0f;
VxProjectionState vxProjection;
uint32_t VxActiveLightMask = 0;
int VxLightAttenCode = 2;
float VxLightDistanceScale = 1.0e8f;
VxFogSettings vxFogSettings;
const uint32_t vxLightMaskBits[kVxLightCount] = {1, 2, 4, 8, 16};

const VxRenderMode vxDefaultRenderMode = {
    0,
    640,
    480,
    480,
    40,
    0,
    640,
    480,
    1,
    0,
    0,
    {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}},
    {8, 8, 10, 12, 10, 8, 8}};
VxRenderMode vxRenderMode = vxDefaultRenderMode;

namespace {

float gBackBufferW = 640.0f;
float gBackBufferH = 480.0f;
uint32_t gFrameBuffers[2] = {0, 0};
uint32_t gCurrentFrameBuffer = 0;

// Rectangle and cull bounds from the current screen.
void RecomputeBounds() {
    VxScreenBounds& b = vxScreenBounds;
    const VxScreen& s = vxScreen;
    b.left = s.cx - s.w / 2.0f;
    b.top = s.cy - s.h / 2.0f;
    b.right = s.cx + s.w / 2.0f - 1.0f;
    b.bottom = s.cy + s.h / 2.0f - 1.0f;
    const float k = (gBackBufferW / 640.0f) / (gBackBufferH / 480.0f);
    b.cullR = (b.right - s.cx) * k;
    b.cullL = (b.left - s.cx) * k;
    b.cullB = b.bottom - s.cy;
    b.cullT = b.top - s.cy;
}

float AngleToRadian(int32_t angle) { return static_cast<float>(static_cast<double>(angle) * kVxAngleToRadian); }

uint32_t PackColor(float r, float g, float b) {
    auto byte = [](float v) { return static_cast<uint32_t>(crt::FloatToInt(v * 255.0f)) & 0xFFu; };
    return byte(r) | (byte(g) << 8) | (byte(b) << 16) | (0xFFu << 24);
}

}  // namespace

void vxSetBackBufferSize(float width, float height) {
    if (width > 0.0f && height > 0.0f) {
        gBackBufferW = width;
        gBackBufferH = height;
    }
}
float vxBackBufferWidth() { return gBackBufferW; }
float vxBackBufferHeight() { return gBackBufferH; }

// ---------------------------------------------------------------- screen

void vxSetScreen(const VxScreen* screen) {
    VxScreen& s = vxScreen;
    s.cx = screen->cx;
    s.cy = screen->cy;
    s.dist = screen->dist;
    s.w = screen->w;
    s.h = screen->h;
    s.sx = s.xfactor * s.dist;
    s.sy = -(s.dist * s.yfactor);
    s.isx = 1.0f / s.sx;
    s.isy = 1.0f / s.sy;
    RecomputeBounds();
}

void vxSetFieldOfView(int32_t angle) {
    vxProjection.fovX = angle;
    const float half = AngleToRadian(angle / 2);
    const float t = std::tan(half);
    const float a = std::atan(t * vxScreen.h / vxScreen.w);
    const double units = static_cast<double>(a) * kVxRadianToAngle;
    vxProjection.fovY = 2 * static_cast<int32_t>(units);
}

void vxSetProjection(float aspect, float nearZ, float farZ) {
    VxProjectionState& p = vxProjection;
    const float a = AngleToRadian(p.fovY);
    const float t = std::tan(a / 2.0f);
    const float kw = gBackBufferW / 640.0f;
    const float kh = gBackBufferH / 480.0f;
    const float aspectBB = aspect * kw / kh;
    const float yscale = 1.0f / t;

    VxMatrix4x4 m{};
    m.m[0][0] = 1.0f / (t * aspectBB);
    m.m[1][1] = yscale;
    m.m[2][2] = -farZ / (farZ - nearZ);
    m.m[2][3] = -nearZ * farZ / (farZ - nearZ);
    m.m[3][2] = -1.0f;
    p.proj = m;
    vxLoadProjectionMatrix(&p.proj);

    // Row-vector copy, built with the caller's aspect.
    const float aspectRow = aspectBB * kh / kw;
    VxMatrix4x4 r{};
    r.m[0][0] = 1.0f / (t * aspectRow);
    r.m[1][1] = yscale;
    r.m[2][2] = farZ / (nearZ - farZ);
    r.m[2][3] = -1.0f;
    r.m[3][2] = nearZ * farZ / (nearZ - farZ);
    p.projRow = r;

    p.aspect = aspect;
    p.nearZ = nearZ;
    p.farZ = farZ;
    p.scale2D = static_cast<float>(vxRenderMode.xfbHeight) * yscale * 0.5f;
    p.invScale2D = 1.0f / p.scale2D;
}

void vxSetPerspective(int32_t angle, float aspect, float nearZ, float farZ) {
    vxSetFieldOfView(angle);
    vxSetProjection(aspect, nearZ, farZ);
    VxScreen& s = vxScreen;
    s.xfactor = aspect / (s.w / s.h);
    s.yfactor = 1.0f;
    s.invAspect = 1.0f / aspect;
    s.dist = (s.w / s.xfactor) / (2.0f * std::tan(AngleToRadian(angle / 2)));
    s.sx = s.dist * s.xfactor;
    s.sy = -s.dist;
    s.isx = 1.0f / s.sx;
    s.isy = 1.0f / s.sy;
    vxClipFar = farZ;
    vxClipNear = nearZ;
}

void vxSetClipRange(float nearZ, float farZ) {
    auto limit = [](float v) {
        if (!(v <= -1.0f)) return -1.0f;  // NaN too
        if (v < -65535.0f) return -65535.0f;
        return v;
    };
    vxClipNear = -limit(nearZ);
    vxClipFar = -limit(farZ);
}

void vxSetView(const VxView* view) {
    const VxVector eye{view->px, view->py, view->pz};
    const VxVector target{view->px + view->vx, view->py + view->vy, view->pz + view->vz};
    VxVector up{0.0f, 1.0f, 0.0f};
    if (view->vx == 0.0f && view->vz == 0.0f) up.x = 1.0f / 8388608.0f;  // 2^-23
    vxMatrixStack.top = vxMatrixStack.base;
    vxLookAt(&target, &eye, &up);
    const VxMatrix& m = *vxMatrixStack.top;
    if (up.x != 0.0f && m.m[0][0] == 0.0f && m.m[0][1] == 0.0f && m.m[0][2] == 0.0f) {
        // Straight down or up the nudged up vector is only 2^-23 off the view
        // axis, too short for the normalisation: the camera's x axis comes from
        // the nudge alone, which the unit x vector gives exactly.
        up = VxVector{1.0f, 0.0f, 0.0f};
        vxLookAt(&target, &eye, &up);
    }
    VxMatrix rz;
    vxRotationZMatrix(&rz, -view->roll);
    vxMultiplyMatrix(&rz, vxMatrixStack.top, vxMatrixStack.top);
    const VxProjectionState& p = vxProjection;
    if (p.aspect != 0.0f && p.nearZ != 0.0f && p.farZ != 0.0f) vxSetPerspective(view->fov, p.aspect, p.nearZ, p.farZ);
}

void vxInitCamera(VxCamera* camera) {
    camera->view = VxView{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0, 10922};
    camera->nearZ = -1.0f;
    camera->farZ = -60000.0f;
}

float vxProjectViewPoint(const VxVector* in, float out4[4]) {
    const float v[4] = {in->x, in->y, in->z, 1.0f};
    for (int c = 0; c < 4; ++c) {
        float sum = 0.0f;
        for (int r = 0; r < 4; ++r) sum += v[r] * vxProjection.projRow.m[r][c];
        out4[c] = sum;
    }
    return out4[3];
}

void vxProjectPoint(float out[2], const VxVector* point) {
    VxVector view;
    vxTransformPoint(vxCurrentMatrix(), &view, point);
    float clip[4];
    const float w = vxProjectViewPoint(&view, clip);
    if (w != 0.0f) {
        clip[0] /= w;
        clip[1] /= w;
    }
    float viewport[6];
    vxGetViewport(viewport);
    out[0] = viewport[0] + (clip[0] + 1.0f) * viewport[2] * 0.5f;
    out[1] = viewport[1] + (1.0f - clip[1]) * viewport[3] * 0.5f;
}

int vxIsSphereCulled(const float center[3], float radius) {
    const VxVector c{center[0], center[1], center[2]};
    VxVector v;
    vxMatrixTransform(vxMatrixStack.top, &v, &c, 0);
    const float r = radius;
    if (vxClipNear >= r - v.z) return 1;
    if (vxClipFar < -r - v.z) return 1;
    const float d = r - v.z;
    const VxScreen& s = vxScreen;
    const VxScreenBounds& b = vxScreenBounds;
    if ((v.x - r) * s.sx > b.cullR * d) return 1;
    if (b.cullL * d > (v.x + r) * s.sx) return 1;
    if (b.cullB * d < (v.y + r) * s.sy) return 1;
    if ((v.y - r) * s.sy < b.cullT * d) return 1;
    return 0;
}

int vxIsModelCulled(const VxChunkModel* model) { return vxIsSphereCulled(model->center, model->r); }
int vxIsMeshModelCulled(const VxMeshModel* model) { return vxIsSphereCulled(model->center, model->r); }

// ---------------------------------------------------------------- lights

void vxSetLightColor(int index, float r, float g, float b) {
    if (index < 0 || index >= kVxLightCount) return;
    vxInitLightColor(vxLightTable[index], PackColor(r, g, b));
}

VxLight* vxSetLightDirection(int index, float x, float y, float z) {
    if (index < 0 || index >= kVxLightCount) return nullptr;
    VxLight* light = vxLightTable[index];
    if (index == 0) {
        light->pos[0] = -x * VxLightDistanceScale;
        light->pos[1] = -y * VxLightDistanceScale;
        light->pos[2] = -z * VxLightDistanceScale;
    } else {
        light->dir[0] = x;
        light->dir[1] = y;
        light->dir[2] = z;
    }
    return light;
}

void vxUploadLightIndex(int index) {
    if (index < 0 || index >= kVxLightCount) return;
    int slot = -1;
    switch (vxLightMaskBits[index]) {
        case 1: slot = 0; break;
        case 2: slot = 1; break;
        case 4: slot = 2; break;
        case 8: slot = 3; break;
        default: break;
    }
    if (slot >= 0) vxport::UploadLight(vxLightTable[index], slot);
}

void vxSetAmbientColor(float r, float g, float b) { vxSetChannelAmbientColor(PackColor(r, g, b)); }

// ---------------------------------------------------------------- fog

void vxApplyFog() {
    const VxFogSettings& f = vxFogSettings;
    if (f.lock) return;
    vxSetFog(f.enable ? f.mode : 0, f.start, f.end, f.color);
}

void vxLockFogOff() {
    vxFogSettings.lock = 1;
    vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
}

void vxUnlockFog() { vxFogSettings.lock = 0; }

// ---------------------------------------------------------------- start-up

void vxInitLibrary() {
    VxScreen& s = vxScreen;
    s.sx = 500.0f;
    s.sy = -500.0f;
    s.cx = 0.0f;
    s.cy = 0.0f;
    s.isx = 0.002f;
    s.isy = -0.002f;
    s.dist = 500.0f;
    s.xfactor = 1.0f;
    s.yfactor = 1.0f;
    s.invAspect = 1.0f;
    s.w = gBackBufferW;
    s.h = gBackBufferH;
    RecomputeBounds();  // cull bounds about the centre
    vxScreenBounds.left = 0.0f;
    vxScreenBounds.top = 0.0f;
    vxScreenBounds.right = s.w - 1.0f;
    vxScreenBounds.bottom = s.h - 1.0f;
    vxClipNear = 1.0f;
    vxClipFar = 60000.0f;
    vxProjection = VxProjectionState{};
    VxDrawFlags = 0;
    vxSetMotionNodeHook(nullptr);
}

void vxInitLightsAndColors() {
    VxColorOverride[0] = 255.0f;
    VxColorOverride[1] = 0.0f;
    VxColorOverride[2] = 0.0f;
    VxColorOverride[3] = 0.0f;
    VxDrawFlags = 0;
    VxStripFlagOrMask = 0;
    VxStripFlagAndMask = 0xFFFFFFFFu;
    VxActiveLightMask = 0;
    VxLightDistanceScale = 1.0e8f;
    VxLight* l0 = vxLightTable[0];
    l0->atten[0] = 1.0f;
    l0->atten[1] = 0.0f;
    l0->atten[2] = 0.0f;
}

void vxInitSystem(const VxSystemParams* params) {
    vxSetRenderMode(params ? params->mode : nullptr, 0);
    if (params) {
        gFrameBuffers[0] = params->frameBuffers[0];
        gFrameBuffers[1] = params->frameBuffers[1];
        gCurrentFrameBuffer = gFrameBuffers[0];
    }
    vxApplyRenderMode();
    vxSetZModeOpaque();
}

void vxSetRenderMode(const VxRenderMode* mode, int) { vxRenderMode = mode ? *mode : vxDefaultRenderMode; }

void vxApplyRenderMode() {
    const VxRenderMode& m = vxRenderMode;
    vxSetViewport(0.0f, 0.0f, m.fbWidth, m.xfbHeight, 0.0f, 1.0f);
    vxSetScissor(0.0f, 0.0f, m.fbWidth, m.efbHeight);
}

void vxSwapFrameBuffers() {
    gCurrentFrameBuffer = gCurrentFrameBuffer == gFrameBuffers[0] ? gFrameBuffers[1] : gFrameBuffers[0];
}
uint32_t vxCurrentFrameBuffer() { return gCurrentFrameBuffer; }

void vxEnableColorWrite() {
    vxSetZModeOpaque();
    uint32_t mask = 0;
    vxport::GetRenderState(20, &mask);
    vxport::SetRenderState(20, mask | 7u);
}
