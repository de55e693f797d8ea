// Stage 19: the first sprinters' duel, in a small ring by the water built from
// stage 3's scenery and objects. The init loads the opponent (the rival for
// the hero, the hero for the rival) into player slot 1, places it at its
// start with no pad, and makes the duel control of the ring; then the shared
// frame builds the stage on its land table (no land texture list). The stage
// task's first step starts the boss-point camera, which then follows the
// opponent; "BgExec" runs the water through its 14 frames and draws the sky
// and the water about the camera.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct StageFrame;
struct StageLight;

extern ModeDescriptor Stage19Mode;
constexpr int kStage19ObjectRows = 37;
constexpr int kStage19WaterFrames = 14;
constexpr float kStage19SkyHeight = 920.0f;
extern const StageLight kStage19DefaultLights[2];

void Stage19Select();
void Stage19Init();
void Stage19Free();
int32_t Stage19Exec();
void Stage19BgExec(Task* task);
void Stage19BgDisplay(Task* task);

const ObjectList* Stage19ObjectList();
const StageFrame& Stage19Frame();
// The water frame the background task shows now (0-13).
int32_t Stage19WaterFrame();
// The point the boss-point camera looks at (the stage task's position).
const VxVector* Stage19CameraTarget();
