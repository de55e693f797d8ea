// Stage 22's small mechanical kinds: ARROW (row 77), an arrow sign with a
// scrolling face; PIC (row 76), the stage's pickable object; LIGHT_A (row 70),
// a flickering light widened by its scales; LIGHT_BCDE (row 71), a flickering
// light of four variants with a chain of chase lights; CAPSULE (row 74), two
// capsules rising inside a tube. DITCH (row 72) is src/stagecommon/ditch.h's.
// None of them collides; each keeps to its range (168,100 when the placement
// gives none).
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

namespace stg22 {

constexpr float kSmallKindRange = 168100.0f;
// ARROW: the face's texture scroll, (StageFrameCounter / 18 x 16) mod 512.
int32_t ArrowScrollOf(uint32_t frame);
// PIC.
constexpr int32_t kPicValue = 512;
constexpr uint32_t kPicFlags = 0x4;
// Flicker: every 4th frame a new index truncate(r x 100) mod 3.
constexpr int32_t kFlickerFrames = 4;
constexpr int32_t kFlickerLists = 3;
int32_t FlickerIndexOf(const Task* task);
// LIGHT_BCDE: variant of a scale x (0-3) and its chain's node count.
constexpr int32_t kLightBcdeVariants = 4;
int32_t LightBcdeVariantOf(float scaleX);
int32_t LightBcdeChainCount(int32_t variant);
// Chase lights: the intensity of node i of a chain of c at frame t (0: not drawn).
float ChaseLightIntensity(int32_t count, int32_t node, uint32_t frame);
// CAPSULE: the frames of one rise (at least 1) and the two copies' heights.
constexpr float kCapsuleRise = 180.0f;
int32_t CapsuleFramesOf(float scaleX);
void CapsuleHeights(int32_t frames, uint32_t frame, float* first, float* second);

void LoadArrowSign(Task* task);  // "ARROW"
void ArrowSignDisplay(Task* task);
void LoadPickObject(Task* task);  // "PIC"
void LoadLightA(Task* task);      // "LIGHT_A"
void LightAExec(Task* task);
void LightASortedDisplay(Task* task);
void LoadLightBcde(Task* task);  // "LIGHT_BCDE"
void LightBcdeExec(Task* task);
void LightBcdeDisplay(Task* task);
void LoadCapsule(Task* task);  // "CAPSULE"
void CapsuleDisplay(Task* task);

}  // namespace stg22
