// LIGHTEFF, the flickering light flare of stage 32 (row 89) that stage 33's
// list also places (row 37): a camera-sorted quad of half width parameter 1
// and half height parameter 2 in the object's frame (turned Z, Y, X), one of
// the three textures of the stage's list, mirrored in U and V at random; the
// look changes on odd frames only (three random draws) and holds between.
// Drawn as a 4-vertex textured strip with the blend bits 0x84000000 (then
// back to 0x94000000) and fog off.
//
// The texture list is the stage's own, looked up under "korvaleStg" + the
// stage's two digits + "LightEffTexlist"; without it a plain white quad is
// drawn (said once).
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct VxTexlist;

constexpr uint32_t kLightEffBlend = 0x84000000u;
constexpr uint32_t kLightEffBlendAfter = 0x94000000u;
constexpr int32_t kLightEffTextures = 3;

// The data-module name of a stage's flare texture list ("korvaleStg32LightEffTexlist").
const char* LightEffTexlistName(int32_t stage);
// Tests: a list in place of the data module's for every stage (null: the data's).
extern VxTexlist* LightEffTexlistOverride;

void LoadLightEff(Task* task);  // "LIGHTEFF"
void LightEffExec(Task* task);
void LightEffDisplay(Task* task);
