// The last step "LASTSTEP" of the last story stage's sections (stages 35 and
// 36): a step platform ("STEP"'s placement and modes, the machine stages'
// shared platform motion of src/stagecommon/step_motion.h) that grips its
// rider. When player 0 rides a call lift and sets it going, two clamps rise
// from the platform and close on him; he is held at the platform's centre
// for the ride and let go, 3 above the platform, on arrival. No hum and no
// lift sounds; the clamps clunk (effect 0x10) as they close.
//
// Placement: as "STEP" (angle x bits 0-3 mod 6 the mode, bits 8-15 the call
// count n, call radius 20 n + 20; angle y the facing; angle z the path
// direction; scale x the travel, scale y the speed, scale z the wait).
//
// ObjectWork: next-action bits 0x1 at the far end, 0x2 moving, 0x4 carrying
// player 0; flag 0x100 while a player is within 80. The task's second spare
// word is the rest timer (frames since a rider, 0 at load, at most 125). The
// clamp box (a cube 15, 5, 15 centred 6 below the platform) is the task's
// collision child: touching it counts as riding.
//
// Models: the section's last step items (src/stg34/section_kit_data.h):
// platform, clamps (BarLeft/BarRight), glow, collision template.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

// The step work (tagged, in the task's velocity-work slot): "STEP"'s fields,
// then the carry and grip counters.
struct SectionLastStepWork {
    VxObject collision;  // the platform's collision node, from the template
    uint32_t collisionSpare;
    VxVector start;
    VxVector far;
    int32_t swing;     // mode 3
    float bob;         // added to y for drawing and collision
    int32_t bobPhase;  // angle units
    float fraction;    // mode 2
    int32_t carry;     // frames of the carry (at most 64); 127: release next frame
    int32_t grip;      // 0 to 65: drives the clamps
};
KORVALE_ASSERT_LAYOUT32(sizeof(SectionLastStepWork) == 104, "SectionLastStepWork is 104 bytes");

void ObjectSectionLastStep(Task* task);  // the row's load function
void SectionLastStepExec(Task* task);
void SectionLastStepDisplay(Task* task);
void SectionLastStepDestroy(Task* task);
// The platform's work, or null (not a loaded last step).
SectionLastStepWork* SectionLastStepWorkOf(Task* task);
// The clamp box child, or null.
Task* SectionLastStepClampBox(Task* task);

constexpr uint8_t kSectionStepAtFar = 0x1, kSectionStepMoving = 0x2, kSectionStepCarrying = 0x4;
constexpr int32_t kSectionStepCarryCap = 64, kSectionStepRelease = 127, kSectionStepReleaseAfter = 120;
constexpr int32_t kSectionStepGripCap = 65, kSectionStepClunkAt = 60, kSectionStepGripRaised = 30;
constexpr int32_t kSectionStepClunkEffect = 0x10, kSectionStepClunkVolume = 125;
constexpr int32_t kSectionStepRestCap = 125;
constexpr int32_t kSectionStepHoldAction = 9, kSectionStepReleaseAction = 15;
constexpr float kSectionStepReleaseRise = 3.0f, kSectionStepHoldRise = 1.0f;
constexpr float kSectionStepNear = 80.0f;
constexpr float kSectionStepRangeSquared = 168100.0f;
