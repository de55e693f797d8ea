// "LASTSTEP": the solid platform players ride near the end of the machine
// stages. It runs, swings or lifts in the modes of UpdateStepMotion, bobs,
// carries its riders through the ride records of its aux work, and captures
// player 0: a captured player is held at the platform's centre in a fixed
// facing while two side bars close over the platform, and is let go when the
// capture ends.
//
// One code serves every stage that places the kind; a stage's copy is a
// LastStepCopy record of what differs (the capture rule, the sounds, the
// children, the glow, the bars' slide, its stage data). Stage 24's copy binds
// the capture to the reactor and hums; stage 27's captures a rider as the
// lift starts, lets go on the frame after it stops, and carries a light
// marker and a collision child.
//
// Placement: as UpdateStepMotion's; in stage 24 bit 8 of angle x (the low bit
// of the call count) chooses the capture rule: set, a rider is captured while
// the platform moves; clear, while the reactor stands.
//
// ObjectWork: next-action = the state bits (at far end, moving, captured);
// flag 0x100 (the dynamic collision's) only while a player is within 80. The
// task's second spare word is the idle counter (0 to 125).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/stagecommon/stage_data_finds.h"

struct LastStepCopy;

// The work record (tagged, in the task's velocity-work slot). The last field
// is the copy the platform runs with.
struct LastStepWork {
    VxObject node;  // the collision node, copied from the template
    VxVector start;
    VxVector end;
    int32_t swing;     // 0 to 16,384
    float bob;         // -3 to 3
    int32_t bobPhase;  // 16-bit angle
    float slide;       // mode 2
    int32_t hold;      // 0 to 127
    int32_t bar;       // 0 to 65
    int32_t reactor;   // 0 to 50 (stage 24)
    const LastStepCopy* copy;
};
KORVALE_ASSERT_LAYOUT32(sizeof(LastStepWork) == 108, "LastStepWork is 108 bytes");

// The stage data of a copy, looked up under the stage's prefix.
enum class LastStepData : uint16_t {
    Platform,     // node: the platform model
    BarLeft,      // node: the bar resting at (-10.75, -4, 0)
    BarRight,     // node: the bar resting at (10.75, -4, 0)
    Mesh,         // node template whose model is the collision mesh (16 points, radius 32.66)
    Texlist,      // the 11 textures
    Glow,         // node: stage 27's glow model
    GlowTexlist,  // its texture list
    Count,
};
constexpr int kLastStepDataCount = int(LastStepData::Count);
// The item's name under a stage's prefix ("korvaleStg24" + this).
const char* LastStepDataName(LastStepData item);

// What one stage's copy does differently.
struct LastStepCopy {
    // Stage 24: the reactor's signal (1 while it stands); the bit-8 rule. Null:
    // the capture follows the lift (stage 27's rule).
    int32_t (*reactorStands)();
    // Stage 27: the light marker child (null: none) and the collision child under it.
    Task* (*attachMarker)(Task* parent);
    bool hums;          // the hum 0x0A and the capture sound 0x17
    bool glow;          // draws the glow model with fog off
    float barSlide;     // 10.75 or 6.25
    float releaseRise;  // 1 or 3
    StageItemFinds<LastStepData>* finds;
};

StageItemFinds<LastStepData>& LastStepFinds24();
StageItemFinds<LastStepData>& LastStepFinds27();
extern const void* LastStepDataOverride24[kLastStepDataCount];
extern const void* LastStepDataOverride27[kLastStepDataCount];

// A copy's first exec.
void LoadLastStepCopy(Task* task, const LastStepCopy* copy);
void ObjectLastStepExec(Task* task);
void ObjectLastStepDisplay(Task* task);
void ObjectLastStepDestroy(Task* task);
// The platform's work, or null (not a loaded last step).
LastStepWork* LastStepWorkOf(Task* task);
// The collision child under the marker (stage 27), or null.
Task* LastStepCollisionChild(Task* task);

constexpr float kLastStepRangeSquared = 168100.0f;
constexpr float kLastStepNear = 80.0f;
constexpr int32_t kLastStepHumEffect = 0x0A;
constexpr int32_t kLastStepCaptureEffect = 0x17;
constexpr int32_t kLastStepHoldAction = 9, kLastStepReleaseAction = 15;
constexpr int32_t kLastStepHoldFrames = 120;
constexpr int32_t kLastStepIdleCap = 125, kLastStepHoldCap = 127, kLastStepBarCap = 65, kLastStepReactorCap = 50;
