// "SHUTTER": a sliding double door with indicator lamps and three springy
// slats. It opens when its condition holds (kind 0 a common switch of its id is
// on, kind 1 no enemy of its id is left, kind 2 no dynamite of its group is
// left, kind 3 a player stands in front of it); kind 3 closes again through a
// fade and a settle, the other kinds snap shut as soon as the condition fails.
// While shut, a child wall box (200 x 120 x 5, turned by the facing) blocks the
// doorway.
//
// Placement: angle z AND 3 the kind, angle x AND 0xff the id, angle y facing.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct VxObject;

// The shutter's record, a tagged block in the task's velocity-work slot.
struct ShutterWork {
    float red;    // red lamp weight, 0 or 1
    float green;  // green lamp weight, 0 or 1
    float open;   // 0 shut .. 1 open
    float glow;   // 0 .. 1
    float slat[3];
    float slatVelocity[3];
    float spare;
};
static_assert(sizeof(ShutterWork) == 44, "ShutterWork is 44 bytes");

// States (the ObjectWork's action byte).
inline constexpr uint8_t kShutterClosed = 0;
inline constexpr uint8_t kShutterUnlocking = 1;
inline constexpr uint8_t kShutterGlowingUp = 2;
inline constexpr uint8_t kShutterOpening = 3;
inline constexpr uint8_t kShutterOpen = 4;
inline constexpr uint8_t kShutterClosing = 5;
inline constexpr uint8_t kShutterSettling = 6;

constexpr int32_t kShutterOpenEffect = 6;
constexpr int32_t kShutterEndEffect = 7;
constexpr int32_t kShutterEffectVolume = 75;
// Sounds play only while player 0 is this near.
constexpr float kShutterHearingDistance = 500.0f;
// The collision class of the shutter's panels.
constexpr int32_t kShutterClass = 4;

void ObjectShutterExec(Task* task);
void ObjectShutterDisplay(Task* task);
void ObjectShutterDestroy(Task* task);
// 1 when the shutter should be open. A kind-0 id of 32 or more is never on:
// the switch table holds 32 bytes.
int32_t ShutterCondition(Task* task);
ShutterWork* ShutterWorkOf(Task* task);
// The shutter's wall box child, or null while it has none.
Task* ShutterWallBox(Task* task);

// The shutter's models (stage data under names of ours; null when the data
// lacks them, and the shutter then draws plain built-in shapes). The lamps are
// always drawn as small tinted quads.
enum class ShutterModel { PanelA, PanelB, Frame, Glow };
const char* ShutterModelName(ShutterModel model);  // src/kernel/stage_data.cpp
