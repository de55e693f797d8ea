// Point lights: lights placed by stages and objects for one frame, each a
// projected light texture (a texture binding and a matrix that maps world
// positions into it). For a model about to be drawn the first five lights that
// reach its bounding sphere are selected, bound to spare texture stages and the
// lit shader's point-light feature is turned on; disabling turns it all off.
// Also the top-down view that renders a character into its cast-shade texture.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct VxTexBinding;
namespace Ostrel::RenderCore {
class RenderTexture;
}

// 32 bytes.
struct PointLightEntry {
    uint32_t flags;  // the low byte is the active byte
    VxVector position;
    float range;
    const VxTexBinding* texture;
    void* spare;
    const VxMatrix* matrix;
};
KORVALE_ASSERT_LAYOUT32(sizeof(PointLightEntry) == 32, "PointLightEntry is 32 bytes");

constexpr int kPointLightCapacity = 64;
// A flag of our own beside the kind: the light's texture darkens what it falls
// on (its colour times its alpha is taken away) instead of lighting it.
constexpr uint32_t kPointLightSubtract = 0x100;
constexpr int kSelectedPointLightCapacity = 5;
// Texture stage and matrix-memory slot of selection index i.
extern const int32_t kPointLightStages[kSelectedPointLightCapacity];
constexpr int32_t kPointLightMatrixSlot = 15;

extern PointLightEntry PointLights[kPointLightCapacity];
extern int16_t PointLightCount;
extern PointLightEntry SelectedPointLights[kSelectedPointLightCapacity];
extern int16_t SelectedPointLightCount;

// The two material hooks the model drawer calls for each material while point
// lights are on (null while they are off): the first texture-matrix slot and the
// first constant register of the material.
extern void (*PointLightTexMatrixHook)(int32_t firstSlot);
extern void (*PointLightConstantHook)(int32_t firstRegister);
void PointLightTexMatrices(int32_t firstSlot);
void PointLightConstants(int32_t firstRegister);
// What a chunk's or a mesh's material does while near point lights are on and
// the material hooks do its set-up: it takes the lights' texture matrices (slots
// 1-5, after the material's own slot 0) and their constants (pixel registers 1-5,
// cleared first so that only the lights selected now count).
void PointLightMaterialSetUp();

PointLightEntry* AddPointLight(const VxVector* position, uint32_t flags, float range, const VxTexBinding* texture,
                               void* spare, const VxMatrix* matrix);
// Empties the list and the selection (the start of every frame's display).
void ResetPointLights();
// Drops the lights that project through `matrix`, keeping the others in
// their order (a selection holding one is turned off): an owner whose light
// texture and matrix go before the next frame's display takes its lights
// with it.
void RemovePointLightsProjectedBy(const VxMatrix* matrix);
void EnableNearPointLights(const VxVector* center, float radius);
void EnableNearPointLightsInRange(const VxVector* center, float radius, float highestY, float lowestY);
void SetPointLightTransform(const VxVector* position, const VxAngle3* angles);
void SetPointLightMatrix(const VxMatrix* world);
void DisablePointLights();

void BeginShadeRender(int32_t size, const VxVector* point, VxMatrix* out, const int32_t* angleY, const int32_t* angleX,
                      Ostrel::RenderCore::RenderTexture* target);
