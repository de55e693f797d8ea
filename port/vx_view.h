// Scene-wide drawing state: the screen description that maps view space to
// the 640 x 480 virtual screen, the perspective projection (kept in step with
// the back buffer's aspect so that wide screens show more to the sides), the
// view from a camera record, the clip distances and the sphere cull test, the
// lights and the ambient colour, fog settings and the library's defaults.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct VxChunkModel;
struct VxMeshModel;

// The current screen, 12 floats.
struct VxScreen {
    float sx, sy;    // projection scales (sy negative)
    float cx, cy;    // centre
    float isx, isy;  // 1/sx, 1/sy
    float dist;      // distance of the projection plane
    float xfactor, yfactor;
    float invAspect;
    float w, h;
};
static_assert(sizeof(VxScreen) == 48, "VxScreen is 12 floats");

struct VxView {
    float px, py, pz;  // eye
    float vx, vy, vz;  // look vector (target = eye + look)
    int32_t roll;
    int32_t fov;
};
static_assert(sizeof(VxView) == 32, "VxView is 8 words");

struct VxCamera {
    VxView view;
    float nearZ, farZ;  // negative view-space values
};
static_assert(sizeof(VxCamera) == 40, "VxCamera is 10 words");

// 17 floats.
struct VxLight {
    float pos[3];
    float dir[3];
    float color[4];  // r, g, b, a
    float spot[4];   // a0, a1, a2, cosine of the cut-off
    float atten[3];  // k0, k1, k2
};
static_assert(sizeof(VxLight) == 68, "VxLight is 68 bytes");
constexpr int kVxLightCount = 5;

// Console video mode record.
struct VxRenderMode {
    uint32_t tvMode;
    uint16_t fbWidth;
    uint16_t efbHeight;
    uint16_t xfbHeight;
    uint16_t xOrigin;
    uint16_t yOrigin;
    uint16_t width;
    uint16_t height;
    uint32_t bufferMode;
    uint8_t field;
    uint8_t aa;
    uint8_t samples[12][2];
    uint8_t copyFilter[7];
};

// ---- State ----
extern VxScreen vxScreen;
struct VxScreenBounds {
    float left, top, right, bottom;  // screen rectangle
    float cullR, cullL, cullB, cullT;
};
extern VxScreenBounds vxScreenBounds;
extern float vxClipNear, vxClipFar;  // positive distances
struct VxProjectionState {
    VxMatrix4x4 proj;     // column-vector rows, as uploaded
    VxMatrix4x4 projRow;  // row-vector copy used for point projection
    int32_t fovY, fovX;
    float aspect, nearZ, farZ;
    float scale2D, invScale2D;
};
extern VxProjectionState vxProjection;
extern VxLight* vxLightTable[kVxLightCount];
extern const uint32_t vxLightMaskBits[kVxLightCount];
extern uint32_t VxActiveLightMask;
extern int VxLightAttenCode;
extern float VxLightDistanceScale;
struct VxFogSettings {
    int32_t mode;
    float start, end;
    uint32_t color;  // bytes R, G, B, A (R in the low byte)
    uint8_t enable;
    int32_t lock;
};
extern VxFogSettings vxFogSettings;
extern VxRenderMode vxRenderMode;
extern const VxRenderMode vxDefaultRenderMode;

// The back buffer the projection is kept in step with (640 x 480 until the
// shell or the shader set tells the real size).
void vxSetBackBufferSize(float width, float height);
float vxBackBufferWidth();
float vxBackBufferHeight();

// ---- Screen and projection ----
void vxSetScreen(const VxScreen* screen);
void vxSetFieldOfView(int32_t angle);
void vxSetProjection(float aspect, float nearZ, float farZ);
void vxSetPerspective(int32_t angle, float aspect, float nearZ, float farZ);
void vxSetClipRange(float nearZ, float farZ);
void vxSetView(const VxView* view);
void vxInitCamera(VxCamera* camera);
// Projects a view-space point with the row-vector projection copy; returns
// the clip w.
float vxProjectViewPoint(const VxVector* in, float out4[4]);
// Screen position (640 x 480 units) of a point: the current matrix, then the
// stored point projection, then the viewport (vxGetViewport). A point on the
// camera plane (clip w 0) is not divided.
void vxProjectPoint(float out[2], const VxVector* point);
int vxIsSphereCulled(const float center[3], float radius);
int vxIsModelCulled(const VxChunkModel* model);
int vxIsMeshModelCulled(const VxMeshModel* model);

// ---- Lights and colours ----
void vxSetLightColor(int index, float r, float g, float b);
VxLight* vxSetLightDirection(int index, float x, float y, float z);
void vxUploadLightIndex(int index);
void vxSetAmbientColor(float r, float g, float b);

// ---- Fog ----
void vxApplyFog();
void vxLockFogOff();
void vxUnlockFog();

// Fog off for a draw while fog is on (and not locked), on again after it.
class VxFogOffScope {
public:
    VxFogOffScope() : saved_(vxFogSettings.enable) {
        if (vxFogSettings.lock == 0 && saved_ != 0) {
            vxFogSettings.enable = 0;
            vxApplyFog();
        }
    }
    ~VxFogOffScope() {
        if (vxFogSettings.lock == 0 && saved_ != 0) {
            vxFogSettings.enable = saved_;
            vxApplyFog();
        }
    }
    VxFogOffScope(const VxFogOffScope&) = delete;
    VxFogOffScope& operator=(const VxFogOffScope&) = delete;

private:
    uint8_t saved_;
};

// ---- Start-up and render mode ----
void vxInitLibrary();
void vxInitLightsAndColors();
struct VxSystemParams {
    const VxRenderMode* mode;
    uint32_t spare;
    uint32_t frameBuffers[2];
    uint32_t bufferSizes[2];
    uint32_t spare2;
    uint32_t size;
};
void vxInitSystem(const VxSystemParams* params);
void vxSetRenderMode(const VxRenderMode* mode, int flag);
void vxApplyRenderMode();
void vxSwapFrameBuffers();
uint32_t vxCurrentFrameBuffer();
void vxEnableColorWrite();
