// The additive pass of a chunk model with a constant material colour, shared
// by the last story stage's glows and the stage modules that draw the same
// way. Declared in last_kit.h:
//   void DrawChunkModelAdditive(VxChunkModel* model, float a, float r, float g, float b);
#pragma once
#include <cstdint>

// The words the pass writes while it draws.
constexpr uint32_t kAdditiveClearBits = 0x220u;
constexpr uint32_t kAdditiveSetBits = 0x8810u;
constexpr uint32_t kAdditiveBlendWord = 0x900u;    // source one, destination one
constexpr uint32_t kAdditiveStripOrMask = 0xB00u;  // strips unlit, blended
constexpr uint32_t kAdditiveStripAndMask = 0xFFu;
// What the pass leaves behind.
constexpr uint32_t kAdditiveAfterBlendWord = 0x2500u;      // source alpha, inverse source alpha
constexpr uint32_t kAdditiveAfterAttribute = 0x94000000u;  // the attribute word's top six bits

// The state around an additive draw, for drawers of their own: Begin saves the
// material flags and the strip masks and sets the additive words; End leaves
// the attribute bits and the blend word as above and restores the rest.
struct AdditiveDrawState {
    uint32_t flags;
    uint32_t andMask;
    uint32_t orMask;
};
AdditiveDrawState BeginAdditiveDraw();
void EndAdditiveDraw(const AdditiveDrawState& saved);
