// The small decorative kinds of stages 30 and 40: SIGNTRICK and SIGNENDE
// (scrolling signs), SIGNSHIP and stage 40's PIC board (a board with a
// blinking lamp and a scrolling screen), SIGNEND (a bobbing, blinking goal
// sign that chimes every 32 frames), LIGHTBAR (a bar whose seven lamps chase
// along it), ARROW (a marker whose two lights trade places every 25 frames)
// and the PIC pick-up.
//
// Stage 30's and 40's copies are one code: each kind reads the running
// stage's models (SpaceKindFinds), except LIGHTBAR and SIGNENDE, which are
// stage 30's models on both stages. Stage 40's SIGNEND chimes 0x000B / 0x000A
// (stage 30's 0x0003 / 0x0002) and counts on while the world is frozen.
//
// In the formulas f is StageFrameCounter; the blink is white to 0xFF101010
// by (sin(4096 f) + 1) / 2, the bob 5 sin(384 f).
#pragma once
#include <cstdint>

#include "src/kernel/task.h"
#include "src/stg30/space_data.h"

namespace stg30 {

// The running stage's finds: stage 40's on stage 40, else stage 30's.
StageItemFinds<SpaceData>& SpaceKindFinds();

constexpr int32_t kSignScrollStep = 8;    // u a frame (SIGNTRICK, SIGNENDE)
constexpr int32_t kScreenScrollStep = 5;  // v a frame (SIGNSHIP)
constexpr int32_t kSignBlinkStep = 4096;
constexpr int32_t kSignBobStep = 384;
constexpr float kSignBobHeight = 5.0f;
constexpr uint32_t kSignBlinkDark = 0xFF101010u;
constexpr uint32_t kLampGrey = 0xFF303030u;
constexpr int32_t kLightBarLamps = 7;
constexpr float kLightBarShapeY = 19.5f;
constexpr int32_t kSignEndChimeFrames = 20;
constexpr int32_t kSignEndChimeAfter = 30;  // the count before the increment above this chimes
constexpr int32_t kPickUpValue = 512;
constexpr uint32_t kPickUpFlags = 4;

// The blink colour and bob height at frame f.
uint32_t SignBlinkColour(uint32_t frame);
float SignBob(uint32_t frame);
// SIGNEND's chime effect for scale x on the running stage.
int32_t SignEndChime(float scaleX);
// The lamps' offsets from the bar's origin, along the chain.
extern const float kLightBarLampOffsets[kLightBarLamps][3];

void LoadSignTrick(Task* task);  // "SIGNTRICK"
void SignTrickDisplay(Task* task);
void LoadSignEndE(Task* task);  // "SIGNENDE"
void SignEndEDisplay(Task* task);
void LoadSignShip(Task* task);  // "SIGNSHIP", stage 40's "PIC" board
void SignShipDisplay(Task* task);
void LoadSignEnd(Task* task);  // "SIGNEND"
void SignEndExec(Task* task);
void SignEndDisplay(Task* task);
void LoadLightBar(Task* task);  // "LIGHTBAR"
void LightBarExec(Task* task);
void LightBarDisplay(Task* task);
void LoadArrowLamps(Task* task);  // "ARROW"
void ArrowLampsDisplay(Task* task);
void LoadSpacePickUp(Task* task);  // "PIC", the pick-up

}  // namespace stg30
