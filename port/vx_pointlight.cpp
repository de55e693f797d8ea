#include "port/vx_pointlight.h"

#include <cstring>

#include "port/render/frame_end.h"
#include "port/render/shader_set.h"
#include "port/vx_object.h"
#include "port/vx_state.h"

const int32_t kPointLightStages[kSelectedPointLightCapacity] = {5, 6, 7, 3, 4};

PointLightEntry PointLights[kPointLightCapacity];
int16_t PointLightCount = 0;
PointLightEntry SelectedPointLights[kSelectedPointLightCapacity];
int16_t SelectedPointLightCount = 0;
void (*PointLightTexMatrixHook)(int32_t) = nullptr;
void (*PointLightConstantHook)(int32_t) = nullptr;

void PointLightMaterialSetUp() {
    constexpr int32_t kFirstSlot = 1;
    if (!(VxDrawFlags & kVxDrawMaterialHooks)) return;
    if (PointLightTexMatrixHook == nullptr && PointLightConstantHook == nullptr) return;
    for (int i = 0; i < kSelectedPointLightCapacity; ++i) vxport::SetPixelFloat(kFirstSlot + i, 0.0f);
    if (PointLightTexMatrixHook) PointLightTexMatrixHook(kFirstSlot);
    if (PointLightConstantHook) PointLightConstantHook(kFirstSlot);
}

namespace {

void SetFeatureBit(bool on) {
    const uint32_t before = ShaderFeatureBits;
    if (on) ShaderFeatureBits |= 1u;
    else ShaderFeatureBits &= ~1u;
    if (ShaderFeatureBits != before) vxSetShaderMode(1);
}

void Select(const VxVector* center, float radius, bool window, float highestY, float lowestY) {
    if (PointLightCount <= 0) return;
    SelectedPointLightCount = 0;
    for (int i = 0; i < PointLightCount && i < kPointLightCapacity; ++i) {
        const PointLightEntry& e = PointLights[i];
        if ((e.flags & 0xFF) == 0) continue;
        if (window && (e.position.y < lowestY - 1.0f || e.position.y > highestY + 1.0f)) continue;
        if (e.range + radius < vxDistance(&e.position, center)) continue;
        if (SelectedPointLightCount == kSelectedPointLightCapacity) break;  // a sixth would be selected
        SelectedPointLights[SelectedPointLightCount++] = e;
    }
    if (SelectedPointLightCount == 0) return;
    VxDrawFlags |= kVxDrawMaterialHooks;
    for (int i = 0; i < SelectedPointLightCount; ++i)
        if (SelectedPointLights[i].texture) vxBindTexture(SelectedPointLights[i].texture, kPointLightStages[i]);
    PointLightTexMatrixHook = PointLightTexMatrices;
    PointLightConstantHook = PointLightConstants;
    SetFeatureBit(true);
}

void Store4x4(int i, const VxMatrix* m) { vxMatrixTo4x4(m, &vxMatrixMemory[kPointLightMatrixSlot + i]); }

}  // namespace

void PointLightTexMatrices(int32_t firstSlot) {
    for (int i = 0; i < SelectedPointLightCount; ++i)
        vxLoadTexMatrix(firstSlot + i, &vxMatrixMemory[kPointLightMatrixSlot + i], 0);
}

void PointLightConstants(int32_t firstRegister) {
    for (int i = 0; i < SelectedPointLightCount; ++i) {
        // 1.0 lights, 2.0 darkens (the program tells them apart).
        vxport::SetPixelFloat(firstRegister + i,
                              (SelectedPointLights[i].flags & kPointLightSubtract) != 0 ? 2.0f : 1.0f);
        const VxMatrix4x4& m = vxMatrixMemory[kPointLightMatrixSlot + i];
        vxport::SetVertexConstants(160 + 4 * (firstRegister + i), &m.m[0][0], 16);
    }
}

PointLightEntry* AddPointLight(const VxVector* position, uint32_t flags, float range, const VxTexBinding* texture,
                               void* spare, const VxMatrix* matrix) {
    if (PointLightCount < 0 || PointLightCount >= kPointLightCapacity || !position) return nullptr;
    PointLightEntry& e = PointLights[PointLightCount++];
    e.flags = flags;
    e.position = *position;
    e.range = range;
    e.texture = texture;
    e.spare = spare;
    e.matrix = matrix;
    return &e;
}

void ResetPointLights() {
    PointLightCount = 0;
    SelectedPointLightCount = 0;
}

void RemovePointLightsProjectedBy(const VxMatrix* matrix) {
    if (matrix == nullptr) return;
    int16_t kept = 0;
    for (int i = 0; i < PointLightCount && i < kPointLightCapacity; ++i)
        if (PointLights[i].matrix != matrix) PointLights[kept++] = PointLights[i];
    PointLightCount = kept;
    // A selection bound now with one of them in it is turned off whole: its
    // texture stages follow the selection's order.
    for (int i = 0; i < SelectedPointLightCount && i < kSelectedPointLightCapacity; ++i)
        if (SelectedPointLights[i].matrix == matrix) {
            DisablePointLights();
            break;
        }
}

void EnableNearPointLights(const VxVector* center, float radius) { Select(center, radius, false, 0.0f, 0.0f); }

void EnableNearPointLightsInRange(const VxVector* center, float radius, float highestY, float lowestY) {
    Select(center, radius, true, highestY, lowestY);
}

void SetPointLightTransform(const VxVector* position, const VxAngle3* angles) {
    for (int i = 0; i < SelectedPointLightCount; ++i) {
        VxMatrix m;
        if (SelectedPointLights[i].matrix) m = *SelectedPointLights[i].matrix;
        else vxIdentityMatrix(&m);
        if (position) vxTranslate(&m, position->x, position->y, position->z);
        if (angles) {
            if (angles->z) vxRotateZ(&m, angles->z);
            if (angles->y) vxRotateY(&m, angles->y);
            if (angles->x) vxRotateX(&m, angles->x);
        }
        Store4x4(i, &m);
    }
}

void SetPointLightMatrix(const VxMatrix* world) {
    for (int i = 0; i < SelectedPointLightCount; ++i) {
        VxMatrix m;
        if (SelectedPointLights[i].matrix) m = *SelectedPointLights[i].matrix;
        else vxIdentityMatrix(&m);
        if (world) {
            VxMatrix product;
            vxMultiplyMatrix(&m, &product, world);
            m = product;
        }
        Store4x4(i, &m);
    }
}

void DisablePointLights() {
    if (SelectedPointLightCount <= 0) return;
    VxDrawFlags &= ~kVxDrawMaterialHooks;
    PointLightTexMatrixHook = nullptr;
    PointLightConstantHook = nullptr;
    SelectedPointLightCount = 0;
    SetFeatureBit(false);
}

void BeginShadeRender(int32_t size, const VxVector* point, VxMatrix* out, const int32_t* angleY, const int32_t* angleX,
                      Ostrel::RenderCore::RenderTexture* target) {
    const float s = static_cast<float>(size);
    vxSetViewport(0.0f, 0.0f, s, s, 0.0f, 1.0f);
    vxSetScissor(0.0f, 0.0f, s, s);
    vxPushMatrix();
    vxIdentityMatrix(nullptr);
    VxVector offset{0.0f, size == 128 ? 8000.0f : 13000.0f, 0.0f};
    const bool turnY = angleY && *angleY != 0, turnX = angleX && *angleX != 0;
    if (turnY || turnX) {
        if (turnY) vxRotateY(vxCurrentMatrix(), *angleY);
        if (turnX) vxRotateX(vxCurrentMatrix(), *angleX);
        VxVector turned;
        vxTransformVector(&offset, &turned, nullptr);
        offset = turned;
        vxIdentityMatrix(nullptr);
    }
    const VxVector eye{point->x + offset.x, point->y + offset.y, point->z + offset.z};
    const VxVector up{0.0f, 0.0f, 1.0f};
    vxLookAt(point, &eye, &up);
    VxMatrix4x4 projection;
    vxFrustumMatrix(&projection, 1.0f, -1.0f, -1.0f, 1.0f, 500.0f, 15000.0f);
    vxLoadProjectionMatrix(&projection);
    if (out) {
        VxMatrix texture;
        vxTextureFrustumMatrix(&texture, -1.0f, 1.0f, -1.0f, 1.0f, 500.0f, 0.5f, 0.5f, 0.5f, 0.5f);
        vxMultiplyMatrix(&texture, out, vxCurrentMatrix());
    }
    vxBeginRenderToTexture(target);
}
