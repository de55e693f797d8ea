// Stage 55 ("STG55   "): the two-player battle on a small arena, placing
// stage 27's kinds. Its module runs the shared stage frame
// (src/stagecommon/stage_skeleton.h) in stage 27's order with stage 55's
// values: the unfogged pick-ups; the light task "LiExec" (level 0) made
// first, before the land; the land "objLandTable0055" with its sorted queue
// of 128 and no visibility map; the object table {"objtex_stg27",
// "efftex_common", "objtex_common", "texlist_landtx55"} and the background
// table "bgtex55"; the set files ("set0055_2p_s.bin" and "_2p_u.bin" in
// two-player play, else or when missing "set0055_s.bin" and "_u.bin") with
// the 81-row list; cameras, particles, stage 27's two default lights and
// "stg55_light.bin" (read in its "_gc.bin" form when present); stage 27's
// music; no paths; "BgInit"; the death zones and motion 86 (33 nodes); the
// common hooks; fog on as stored (no fog task and no fog files); "mh0055" and
// "bh0055"; the stage hooks; the explosion hook and the explosion textures;
// stage 27's bank and effect table.
//
// The list: rows 0 to 79 are stage 27's, except row 33 "MINIMAL" (an object
// that only frees itself when out of range: no small animals in this stage)
// and row 70 "SHUTTER" (stage 24's shutter on stage 27's columns); row 80 is
// the item-box balloons' generator "ITEMBOXBAL GEN".
//
// Lights, per screen in the display pass of "LiExec": light 2 is the screen's
// own player's headlight (a 35-degree spot 10 above and 8 behind the player,
// pointing ahead and a little down, (1, 1, 0.8)); light 1 the arena's spot at
// (0, 280, 0) pointing straight down (41 degrees, (0.5, 1.0, 0.6)). The live
// light bombs (stage 27's) place their lights there too, ahead of the land.
// "BgInit" keeps the light-calculation mode word at 1 while it lives (2
// after) and draws the background tree with its lamp's texture animated.
//
// The flash level L (the mode task's second spare word) and its smoothed
// value S follow the dynamite blasts (cut at 5.0); nothing reads them.
// Stage 27's `LightBombLevel`, which FOGCOL and the capsule bombs still feed
// here, is cleared every frame so that it cannot grow while this stage runs.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct StageFrame;

extern ModeDescriptor Stage55Mode;
void SelectStage55Mode();
void InitStage55();
void FreeStage55();
int32_t Stage55Exec();

void AddStage55PlayerMotions();
void RemoveStage55PlayerMotions();

constexpr int kStage55ObjectRows = 81;
const ObjectList* Stage55ObjectList();
const StageFrame& Stage55Frame();
constexpr int32_t kStage55SortQueue = 128;

// The stage's own light-bomb level: nothing adds to it.
extern float Stage55LightBombLevel;
float Stage55FlashLevel();
float Stage55FlashSmooth();

// The explosion hook: a light bomb made (or the nearest live one fed) for an
// explosion of size above 1; no flash level is raised.
void Stage55LightBombHook(const VxVector* position, const VxVector* velocity, float size, float depthOffset);

namespace stg55 {
// "LiExec" and "BgInit" (null when none) and their functions.
extern Task* LightsTask;
extern Task* BgTask;
void LightsDisplay(Task* task);
void LightsDestroy(Task* task);
void BgInit(Task* task);
void BgDisplay(Task* task);
void BgDestroy(Task* task);
// The lights' values.
constexpr int kHeadlightSlot = 2, kArenaLightSlot = 1;
constexpr float kHeadlightCone = 35.0f, kArenaLightCone = 41.0f;
constexpr VxVector kArenaLightAt{0.0f, 280.0f, 0.0f};
// The background lamp's texture for a frame counter: 1 + (f / 2) mod 13.
int32_t BgLampTexture(uint32_t frameCounter);
}  // namespace stg55

// The distance attenuation of the arena's light: 1.0, 0.00145833 and
// 1.8229166e-06 (the float words 0x3ABF258B and 0x35F4AAF0).
extern const float kStage55ArenaAtten[3];
