// The capsule bomb "CAPSULEBOMB" of the last story stage's sections (stages
// 35 and 36): the shared capsule (src/stagecommon/capsule_bomb.h) with the
// sections' differences: all three collision shapes, no hit sound, the
// explosion effect 11 (no owner, priority 0), no controller pulses and no
// light, debris flags 0x2000, and the breakable part taken away only while
// the capsule waits at an end of its travel. Each section draws with its own
// models (src/stg34/section_kit_data.h).
#pragma once
#include <cstdint>

#include "src/kernel/task.h"
#include "src/stagecommon/capsule_bomb.h"

// The copy of a section (34 to 38; other stage numbers take stage 35's).
const CapsuleBombCopy& SectionCapsuleBombCopy(int32_t stage);
// The row's load function: the copy of the current stage.
void ObjectSectionCapsuleBomb(Task* task);

constexpr int32_t kSectionCapsuleExplosionSound = 11;
constexpr uint32_t kSectionCapsuleDebrisFlags = 0x2000u;
