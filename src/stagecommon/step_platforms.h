// "STEP" and "STEPB": the machine stages' moving step platforms. They run,
// swing or lift in the modes of UpdateStepMotion, bob, hum while in range,
// carry their riders through the ride records, and as lifts start when a
// rider steps on them (a rumble of player 0's controller), sound while moving
// and on arrival. STEP has two side walls (a collision child); STEPB is a
// larger platform without walls.
//
// One code serves every stage that places the kinds; a stage's copy is a
// StepCopy record of what differs. Stage 27's STEP carries a light marker and
// a glow, sounds longer while moving and never after arrival, and a lift of
// it near the world's y axis does not bob and answers only a call.
//
// ObjectWork: next-action = the lift bits (at far end, moving); the spare
// byte ("character") the idle counter (0 to 125, 120 at load for the lifts);
// flag 0x100 while a player is near.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/stagecommon/stage_data_finds.h"

struct StepCopy;

namespace steps {
// The work record (tagged, in the task's velocity-work slot); after the
// fields the copy and the kind (0 STEP, 1 STEPB) the platform runs with.
struct StepWork {
    VxObject node;  // the collision node, copied from the kind's template
    VxVector start;
    VxVector end;
    int32_t swing;
    float bob;
    int32_t bobPhase;
    float slide;
    int32_t soundCountdown;
    const StepCopy* copy;
    int32_t kind;
};
KORVALE_ASSERT_LAYOUT32(sizeof(StepWork) == 104, "StepWork is 104 bytes");
}  // namespace steps

// The stage data of a copy, looked up under the stage's prefix.
enum class StepData : uint16_t {
    StepModel,    // node: the step
    StepMesh,     // node template: its collision mesh (16 points, radius 32.66)
    StepTexlist,  // 9 textures
    StepBModel,   // node: the larger step
    StepBMesh,    // node template: 40 points, radius 65.19
    StepBTexlist,
    Glow,  // stage 27's glow model and its texture list
    GlowTexlist,
    Count,
};
constexpr int kStepDataCount = int(StepData::Count);
const char* StepDataName(StepData item);

struct StepCopy {
    Task* (*attachMarker)(Task* parent);  // stage 27's light marker (null: none)
    bool stage27Rules;                    // standing by either player, the y-axis rule, no arrival countdown
    int32_t movingFrames;                 // 0x11's frames: 5 or 30
    bool glow;
    StageItemFinds<StepData>* finds;
};

StageItemFinds<StepData>& StepFinds24();
StageItemFinds<StepData>& StepFinds27();
extern const void* StepDataOverride24[kStepDataCount];
extern const void* StepDataOverride27[kStepDataCount];

// A copy's first exec for a kind (0 STEP, 1 STEPB).
void LoadStepCopy(Task* task, const StepCopy* copy, int32_t kind);
void ObjectStepPlatformExec(Task* task);
void ObjectStepPlatformDisplay(Task* task);
void ObjectStepPlatformDestroy(Task* task);
steps::StepWork* StepPlatformWorkOf(Task* task);
// The collision child (the walls; under the marker in stage 27), or null.
Task* StepPlatformCollisionChild(Task* task);

constexpr float kStepPlatformRangeSquared = 168100.0f;
constexpr int32_t kStepSoundHum = 0x0A, kStepSoundMoving = 0x11, kStepSoundLate = 0x12, kStepSoundArrival = 0x14;
constexpr int32_t kStepSoundLateDelay = 10;
constexpr uint8_t kStepIdleAtLoad = 120;
constexpr float kStepAxisRadius = 50.0f;
