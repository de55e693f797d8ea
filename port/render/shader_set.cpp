#include "port/render/shader_set.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include <vector>

#include "port/shell_state.h"
#include "port/qtx_dir.h"
#include "port/qtx_file.h"
#include "port/qtx_pak.h"
#include "port/render/frame_end.h"
#include "port/vx_math.h"
#include "port/shaders/shader_sources.h"

using Ostrel::RenderCore::DeviceSettings;
using Ostrel::RenderCore::GetRenderDevice;
using Ostrel::RenderCore::PixelShaderObject;
using Ostrel::RenderCore::ReleaseRenderDevice;
using Ostrel::RenderCore::RenderDevice;
using Ostrel::RenderCore::RenderTexture;
using Ostrel::RenderCore::SamplerStates;
using Ostrel::RenderCore::ShaderProgram;
using Ostrel::RenderCore::VertexShaderObject;
using Ostrel::RenderCore::ViewRect;

uint32_t ShaderFeatureBits = 0;
ShaderSet* vxShaderSet = nullptr;
RenderDevice* vxRenderDevice = nullptr;

const char* const kShaderPairNames[kShaderProgramPairs][2] = {
    {"obj/VantuUIVS.wvu", "obj/VantuUIPS.wpu"},
    {"obj/VantuVS.wvu", "obj/VantuPS.wpu"},
    {"obj/VantuVS.wvu", "obj/VantuPS_s.wpu"},
    {"obj/VantuVS.wvu", "obj/VantuPS_f.wpu"},
    {"obj/VantuVS.wvu", "obj/VantuPS_s_f.wpu"},
    {"obj/VantuVS.wvu", "obj/VantuPS_p.wpu"},
    {"obj/VantuVS.wvu", "obj/VantuPS_s_p.wpu"},
    {"obj/VantuVS.wvu", "obj/VantuPS_f_p.wpu"},
    {"obj/VantuVS.wvu", "obj/VantuPS_s_f_p.wpu"},
    {"obj/VantuVS_NoLighting.wvu", "obj/VantuPS_Simple.wpu"},
    {"obj/VantuVS_NoLighting.wvu", "obj/VantuPS_Smoke.wpu"},
    {"obj/VantuVS_KazrelGen.wvu", "obj/VantuPS_KazrelGen.wpu"},
    {"obj/VantuVS_NormalUV.wvu", "obj/VantuPS_ca.wpu"},
};

namespace {

VxMatrix4x4 g_fill{};

VxMatrix4x4 Identity() {
    VxMatrix4x4 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.f;
    return m;
}

VxMatrix4x4 Transposed(const VxMatrix4x4& m) {
    VxMatrix4x4 t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t.m[r][c] = m.m[c][r];
    return t;
}

// One register from the four floats that start at p.
void UploadOne(int kind, int reg, const float* p) {
    if (vxRenderDevice) vxRenderDevice->SetVectorConstant(kind, reg, p);
}

void UploadMatrix(int kind, int reg, const VxMatrix4x4& m) {
    if (vxRenderDevice) vxRenderDevice->SetMatrixConstant(kind, reg, &m.m[0][0]);
}

}  // namespace

const VxMatrix4x4 vxIdentityMatrix4x4 = Identity();

// ---------------------------------------------------------------- 4x4 operations

void vxInvertMatrix4x4(const VxMatrix4x4* in, VxMatrix4x4* out) {
    if (!in || !out) return;
    float inv[16];
    if (!vxInvert4x4(&in->m[0][0], inv)) {
        *out = VxMatrix4x4{};
        return;
    }
    std::memcpy(&out->m[0][0], inv, sizeof inv);
}

void vxScaleMatrix4x4(VxMatrix4x4* m, float s) {
    if (!m) return;
    for (auto& row : m->m)
        for (float& v : row) v *= s;
}

VxMatrix4x4* vxFillMatrix4x4(float value) {
    for (auto& row : g_fill.m)
        for (float& v : row) v = value;
    return &g_fill;
}

// ---------------------------------------------------------------- shader set

ShaderSet::ShaderSet(RenderDevice* device) {
    vxShaderSet = this;
    vxRenderDevice = device;
    basePath = std::string("/shader/win32/") + "/";
    const VxMatrix4x4 id = Identity();
    vxLoadWorldMatrix(&id, this);
    projection = id;
    UploadMatrix(0, 8, projection);
    for (int i = 0; i < 8; ++i) lightSlotOrder[i] = i;
    LoadPrograms();
    OnDeviceReset();
}

ShaderSet::~ShaderSet() {
    for (auto*& p : pairs) {
        delete p;
        p = nullptr;
    }
    if (vxShaderSet == this) vxShaderSet = nullptr;
    // The render device goes with the shader set: released, unregistered, deleted.
    RenderDevice* device = vxRenderDevice;
    vxRenderDevice = nullptr;
    if (device && GetRenderDevice() == device) ReleaseRenderDevice();
    delete device;
}

// A pack from another build of the game holds programs for another kind of device;
// a member that does not build here is replaced by our own program of that name.
// With no pack at all the pairs stay empty.
static const ShaderSourceFile* FindBuiltInProgram(const char* member) {
    for (size_t i = 0; i < kShaderSourceFileCount; ++i)
        if (std::strcmp(kShaderSourceFiles[i].member, member) == 0) return &kShaderSourceFiles[i];
    return nullptr;
}

void ShaderSet::LoadPrograms() {
    RenderDevice* dev = vxRenderDevice;
    const std::string path = QTX_NormalizePathString(QTX_ToLower("./resource/" + basePath + "obj.pak"));
    QTXPakManager paks;
    QTXPakFile* pak = paks.OpenFromFile(path.c_str());
    for (int i = 0; i < kShaderProgramPairs; ++i) {
        VertexShaderObject* vs = nullptr;
        PixelShaderObject* ps = nullptr;
        QTXPakEntry entry;
        if (pak && pak->FindMember(kShaderPairNames[i][0], &entry)) {
            vs = new VertexShaderObject();
            if (!vs->IsCreated() && entry.data && entry.dataSize > 0 && dev &&
                dev->CreateVertexShader(vs, entry.data, static_cast<int32_t>(entry.dataSize)))
                vs->byteCodeSize = static_cast<int32_t>(entry.dataSize);
            const ShaderSourceFile* own = FindBuiltInProgram(kShaderPairNames[i][0]);
            if (!vs->IsCreated() && own && dev) {
                const int32_t size = static_cast<int32_t>(std::strlen(own->text));
                if (dev->CreateVertexShader(vs, own->text, size)) vs->byteCodeSize = size;
            }
        }
        if (pak && pak->FindMember(kShaderPairNames[i][1], &entry)) {
            ps = new PixelShaderObject();
            const ShaderSourceFile* own = FindBuiltInProgram(kShaderPairNames[i][1]);
            bool ownText = own && entry.data && entry.dataSize == std::strlen(own->text) &&
                           std::memcmp(entry.data, own->text, entry.dataSize) == 0;
            if (!ps->IsCreated() && entry.data && entry.dataSize > 0 && dev &&
                dev->CreatePixelShader(ps, entry.data, static_cast<int32_t>(entry.dataSize)))
                ps->byteCodeSize = static_cast<int32_t>(entry.dataSize);
            if (!ps->IsCreated() && own && dev) {
                const int32_t size = static_cast<int32_t>(std::strlen(own->text));
                if (dev->CreatePixelShader(ps, own->text, size)) ps->byteCodeSize = size;
                ownText = true;
            }
            ps->name = kShaderPairNames[i][1];
            // Variants for fewer lights are made from our own text: only for a
            // program that is that text.
            ps->pointLightVariants = ps->IsCreated() && ownText && IsPointLightProgram(kShaderPairNames[i][1]);
        }
        // Member bytes stay owned by the pack and go with it below.
        delete pairs[i];
        pairs[i] = new ShaderProgram();
        pairs[i]->SetVertexShaderObject(vs);
        pairs[i]->SetPixelShaderObject(ps);
    }
    paks.Close(pak);
}

void ShaderSet::OnDeviceReset() {
    std::memset(presentation, 0, sizeof presentation);
    DeviceSettings s{};
    if (vxRenderDevice) vxRenderDevice->GetSettings(&s);
    const uint32_t w = static_cast<uint32_t>(s.width), h = static_cast<uint32_t>(s.height);
    presentation[0] = s.windowed;
    std::memcpy(presentation + 5, &w, 4);
    std::memcpy(presentation + 9, &h, 4);
    viewport = {0, 0, w, h, 0.f, 1.f};
    vxSetViewportRect(&viewport);
    const float sw = ScreenWidth, sh = ScreenHeight;
    const float kx = sw / 640.f;
    const float reg[4] = {sw, sh, kx, kx != 0.f ? (sh / 480.f) / kx : 0.f};
    UploadOne(1, 104, reg);
}

// ---------------------------------------------------------------- frame and viewport

void vxSelectProgramPair(int n) {
    ShaderSet* set = vxShaderSet;
    if (!set || n < 0 || n >= kShaderProgramPairs) return;
    if (set->reloadFlag) {
        set->LoadPrograms();
        set->reloadFlag = 0;
    }
    if (vxRenderDevice && set->pairs[n]) vxRenderDevice->SetProgram(set->pairs[n]->Pair());
}

void vxBeginFrame() {
    if (!vxRenderDevice) return;
    vxRenderDevice->BeginScene();
    DeviceSettings s{};
    vxRenderDevice->GetSettings(&s);
    VxViewportRecord r{0, 0, static_cast<uint32_t>(s.width), static_cast<uint32_t>(s.height), 0.f, 1.f};
    if (vxShaderSet) vxShaderSet->viewport = r;
    vxSetViewportRect(&r);
}

void vxSetViewportRect(const VxViewportRecord* record) {
    if (!record || !vxRenderDevice) return;
    vxRenderDevice->SetViewport({static_cast<float>(record->x), static_cast<float>(record->y),
                                 static_cast<float>(record->width), static_cast<float>(record->height)});
}

void vxGetViewportRect(VxViewportRecord* out) {
    if (!out) return;
    ViewRect r{};
    if (vxRenderDevice) vxRenderDevice->GetViewport(&r);
    out->x = static_cast<uint32_t>(crt::FloatToInt(r.x));
    out->y = static_cast<uint32_t>(crt::FloatToInt(r.y));
    out->width = static_cast<uint32_t>(crt::FloatToInt(r.width));
    out->height = static_cast<uint32_t>(crt::FloatToInt(r.height));
    out->minZ = 0.f;
    out->maxZ = 1.f;
}

// ---------------------------------------------------------------- uploads

void vxLoadWorldMatrix(const VxMatrix4x4* matrix, ShaderSet* set) {
    if (!matrix) return;
    const VxMatrix4x4 t = Transposed(*matrix);
    UploadMatrix(0, 0, t);
    UploadMatrix(1, 100, t);
    VxMatrix4x4 inv;
    vxInvertMatrix4x4(&t, &inv);
    UploadMatrix(0, 12, Transposed(inv));
    if (set) set->world = *matrix;
}

void vxLoadTexMatrix(int slot, const VxMatrix4x4* matrix, int kind) {
    ShaderSet* set = vxShaderSet;
    if (!matrix || slot < 0 || slot > 7) return;
    const VxMatrix4x4 t = Transposed(*matrix);
    if (set) set->texMatrices[slot] = t;
    UploadMatrix(0, 160 + 4 * slot, t);
    UploadMatrix(1, 160 + 4 * slot, t);
    if (slot == 0) {
        const float reg[4] = {static_cast<float>(kind) + 0.5f, 0.f, 0.f, 0.f};
        UploadOne(0, 140, reg);
    }
}

void vxUploadLight(const VxLight* light, int slot) {
    // Registers exist for slots 0-3; other slots (the reset handler's 255 for an
    // unknown mask) change nothing.
    if (!light || slot < 0 || slot > 7) return;
    if (vxShaderSet) vxShaderSet->lights[slot] = *light;
    if (slot > 3) return;
    UploadOne(0, 20 + slot, light->pos);
    UploadOne(0, 24 + slot, light->dir);
    UploadOne(0, 28 + slot, light->color);
    UploadOne(0, 32 + slot, light->spot);
    // The distance coefficients are the record's last three floats: the register's
    // w is 0 rather than whatever follows the record.
    const float atten[4] = {light->atten[0], light->atten[1], light->atten[2], 0.f};
    UploadOne(0, 36 + slot, atten);
}

void vxSetChannelControl(int n, float enable, float ambientSource, float materialSource, const float mask[4],
                         float diffuse, float attenuation) {
    ShaderSet* set = vxShaderSet;
    if (!set || n < 0 || n > 3) return;
    set->materialSource[n] = materialSource;
    UploadOne(0, 40 + n, &set->materialSource[n]);
    set->lightingEnable[n] = enable;
    UploadOne(0, 52 + n, &set->lightingEnable[n]);
    if (enable > 0.5f) {
        set->ambientSource[n] = ambientSource;
        UploadOne(0, 44 + n, &set->ambientSource[n]);
        set->diffuseFunction[n] = diffuse;
        UploadOne(0, 48 + n, &set->diffuseFunction[n]);
        set->attenuationFunction[n] = attenuation;
        UploadOne(0, 56 + n, &set->attenuationFunction[n]);
        for (int i = 0; i < 4; ++i) {
            set->lightMask[n][i] = mask ? mask[i] : 0.f;
            UploadOne(0, 70 + 4 * n + i, &set->lightMask[n][i]);
        }
    }
}

void vxBindPaletteTexture(RenderTexture* texture) {
    const uint32_t before = ShaderFeatureBits;
    if (texture) {
        const SamplerStates st{2, 2, 2, 2, 2, 2, 0};
        if (vxRenderDevice) vxRenderDevice->SetSamplerTexture(1, 1, texture, st);
        ShaderFeatureBits |= 4;
    } else {
        ShaderFeatureBits &= ~4u;
    }
    if (ShaderFeatureBits != before) {
        const int32_t mode = CurrentShaderMode;
        vxSetShaderMode(1);
        vxSetShaderMode(mode);
    }
}

void vxSetFogParameters(const float color[4], int mode, float start, float end) {
    ShaderSet* set = vxShaderSet;
    const uint32_t before = ShaderFeatureBits;
    if (set) {
        if (color) std::memcpy(set->fogColor, color, sizeof set->fogColor);
        set->fogMode = mode;
        set->fogStart = start;
        set->fogEnd = end;
    }
    if (mode != 0) {
        ShaderFeatureBits |= 2;
        const float reg[4] = {static_cast<float>(mode), start, end, 0.f};
        UploadOne(1, 50, reg);
    } else {
        ShaderFeatureBits &= ~2u;
        const float reg[4] = {0.f, 0.f, 100000.f, 0.f};
        UploadOne(1, 50, reg);
    }
    if (ShaderFeatureBits != before) vxSetShaderMode(1);
    const float zero[4] = {};
    UploadOne(1, 51, color ? color : zero);
}
