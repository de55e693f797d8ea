// Stage 18's fish schools ("FISH"): small fish swimming inside an invisible
// box under the water. Each wanders on its own, darts away from a near
// player, turns smoothly towards its course and shows its flank a little
// towards the camera. Fish far from the camera steer seldom, and fewer fish
// are moved and drawn the farther the camera is from the school.
//
// Placement: position the box's centre, Y angle its turn, the low byte of
// the Z angle the number of fish (0: an empty school), scale the box's half
// sizes. The task's user-work slot holds the FishSchool record, its
// velocity-work slot the array of FishEntry; the 16-bit word after the
// object's flags is the school's frame counter.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct FishSchool {
    int32_t count;
    int32_t activeCount;  // moved and drawn this frame
    float largestHalf;    // the greatest of the three scales
};
static_assert(sizeof(FishSchool) == 12, "the school record is 12 bytes");

struct FishEntry {
    VxVector position;  // from the box centre, in the box's frame
    VxVector velocity;  // units per frame
    int32_t face;       // 16-bit yaw towards the camera (low half), smoothed
    int16_t heading;
    int16_t targetHeading;
    int16_t pitch;
    int16_t targetPitch;
    uint16_t kind;  // bits 0-1 model 1..3; 0x4 far from the camera
    int16_t timer;
};
static_assert(sizeof(FishEntry) == 40, "a fish is 40 bytes");

constexpr uint16_t kFishFarBit = 0x4;
constexpr float kFishFleeSpeed = 0.7f;
constexpr float kFishFleeDistanceSquared = 900.0f;  // within 30
constexpr float kFishAllActiveMargin = 105.0f;      // all fish within L + 105
constexpr float kFishNoneActiveMargin = 400.0f;     // none from L + 400
constexpr float kFishDrawScale = 7.5f;

// Range squared of a school of the largest half size L: (L + 400)^2 + 10.
float FishRangeSquared(float largestHalf);
// How many of count fish are active with the camera at distance d.
int32_t FishActiveCount(int32_t count, float largestHalf, float d);
// The yaw from a fish (in the school's frame) to the viewport's camera eye,
// relative to the school's Y angle.
int32_t FishFaceCameraAngle(const Task* school, int32_t viewport, const VxVector* position);

// The row's loader (row 81), and the task's slots.
void ObjectFish(Task* task);
void ObjectFishExec(Task* task);
void ObjectFishDisplay(Task* task);
void ObjectFishDestructor(Task* task);

// The school's record and fish (null without).
FishSchool* FishSchoolOf(const Task* task);
FishEntry* FishEntriesOf(const Task* task);

// The plain shape's colour drawn in place of a missing model (ARGB).
constexpr uint32_t kFishPlainColour = 0xFFD8A040u;
