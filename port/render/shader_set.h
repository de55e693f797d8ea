// The shader set: loads the 13 program pairs from "obj.pak", binds the pair the
// drawing mode asks for, keeps copies of everything it uploads, and turns the
// graphics library's state into shader constant registers. Also the frame begin
// and the small 4x4 matrix operations the uploads use.
#pragma once
#include <cstdint>
#include <string>

#include "port/render/render_device.h"
#include "port/vx_math.h"
#include "port/vx_view.h"

namespace Ostrel::RenderCore {
class ShaderProgram;
}

struct VxViewportRecord {
    uint32_t x, y, width, height;
    float minZ, maxZ;
};

constexpr int kShaderProgramPairs = 13;

// Bit 0 near point lights, bit 1 fog, bit 2 palette texture at stage 1.
extern uint32_t ShaderFeatureBits;

class ShaderSet {
public:
    explicit ShaderSet(Ostrel::RenderCore::RenderDevice* device);
    ~ShaderSet();
    void LoadPrograms();
    void OnDeviceReset();

    std::string basePath;
    int32_t fogMode = 0;
    float fogEnd = 0.f;
    float fogStart = 0.f;
    float fogColor[4] = {};
    VxLight lights[8] = {};
    // Channel controls (channels 0-3: colour 0, colour 1, alpha 0, alpha 1), kept
    // one array after the other: a one-float upload sends the three floats after
    // the one it names as well.
    float materialSource[4] = {};
    float ambientSource[4] = {};
    float diffuseFunction[4] = {};
    float lightingEnable[4] = {};
    float attenuationFunction[4] = {};
    float lightMask[4][4] = {};
    float ambientColor[4] = {};
    float materialColor[2][4] = {};
    VxMatrix4x4 world{};
    VxMatrix4x4 projection{};
    VxMatrix4x4 texMatrices[8] = {};
    int32_t lightSlotOrder[8] = {};
    VxViewportRecord viewport{};
    uint32_t samplerRecord[7] = {2, 2, 2, 2, 2, 2, 0};
    Ostrel::RenderCore::RenderTexture* currentTexture = nullptr;
    uint8_t reloadFlag = 0;
    Ostrel::RenderCore::ShaderProgram* pairs[kShaderProgramPairs] = {};
    uint8_t presentation[28] = {};
};

// The drawing globals: the shader set and the render device every drawing Part uses.
extern ShaderSet* vxShaderSet;
extern Ostrel::RenderCore::RenderDevice* vxRenderDevice;

// Program names of each pair (vertex, pixel).
extern const char* const kShaderPairNames[kShaderProgramPairs][2];

void vxSelectProgramPair(int n);
void vxBeginFrame();
void vxSetViewportRect(const VxViewportRecord* record);
void vxGetViewportRect(VxViewportRecord* out);
void vxLoadWorldMatrix(const VxMatrix4x4* matrix, ShaderSet* set);
void vxLoadTexMatrix(int slot, const VxMatrix4x4* matrix, int kind);
void vxUploadLight(const VxLight* light, int slot);
void vxSetChannelControl(int channel, float enable, float ambientSource, float materialSource, const float mask[4],
                         float diffuse, float attenuation);
void vxBindPaletteTexture(Ostrel::RenderCore::RenderTexture* texture);
void vxSetFogParameters(const float color[4], int mode, float start, float end);

// 4x4 operations (16 floats, row after row).
void vxInvertMatrix4x4(const VxMatrix4x4* in, VxMatrix4x4* out);
void vxScaleMatrix4x4(VxMatrix4x4* m, float s);
VxMatrix4x4* vxFillMatrix4x4(float value);
extern const VxMatrix4x4 vxIdentityMatrix4x4;
