// Stage 27's copy of the capsule bomb (src/stagecommon/capsule_bomb.h): the
// body's collision only, no explosion textures at load, the explosion sound
// 0x0B at volume offset +80, no controller pulses, and the stage's
// LightBombLevel raised by 0.3 at the explosion and by 3.0 at the
// after-shock; its models and texture lists are stage 27's own (the same
// items under the prefix "korvaleStg27").
#pragma once

#include "src/kernel/task.h"
#include "src/stagecommon/capsule_bomb.h"

namespace stg27 {

extern const CapsuleBombCopy kCapsuleBomb;
// The row's load function.
void LoadObjectCapsuleBomb(Task* task);

constexpr int32_t kCapsuleBombSound = 0x0B, kCapsuleBombVolume = 80;
constexpr float kCapsuleBombLight = 0.3f, kCapsuleBombAfterShockLight = 3.0f;

}  // namespace stg27
