// Stage 18's water effects: the floating debris, a cloud of 1,270 specks
// that hangs in the water round the point between player 0 and the camera
// and drifts with a slow swirl (shown only while the stage module lets it:
// under the water, outside the areas that hide it), and the splash, a
// 31-frame model animation facing the camera.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "platform/layout.h"
#include "src/kernel/task.h"

// The cloud's names are stage-local: other stages have debris of these names.
namespace stg18 {

// The debris record in the cloud task's velocity-work slot: the specks
// (relative to the centre), their count, the global slot that holds the
// task and a distance array (null).
struct DebrisCloud {
    VxVector* specks;
    int32_t count;
    Task** slot;
    float* distances;
};
KORVALE_ASSERT_LAYOUT32(sizeof(DebrisCloud) == 16, "DebrisCloud is 16 bytes");

constexpr int32_t kDebrisSpecks = 1270;
constexpr float kDebrisRadius = 100.0f;
constexpr float kDebrisHalfSize = 0.075f;
constexpr uint32_t kDebrisColour = 0xFF809050u;

// The stage's debris task (null while none).
extern Task* Stage18DebrisTask;

// The cloud, or null (no player 0 task, or no memory).
Task* CreateMizugomi();
void MizugomiExec(Task* task);
void MizugomiDisplay(Task* task);
void MizugomiDestructor(Task* task);
// The swirl's strength at a frame: the sum of the three sines' rows.
float CurrentSway(uint32_t frame);
// Shows (false) or hides (true) the cloud when there is one.
void SetDebrisHidden(bool hidden);
bool DebrisHidden();

}  // namespace stg18

// The splash: 31 frames at the point with the size, facing the camera.
constexpr int32_t kSplashFrames = 31;
Task* CreateEffectShibuki(const VxVector* point, float size);
void EffectShibukiExec(Task* task);
void EffectShibukiDisplay(Task* task);
