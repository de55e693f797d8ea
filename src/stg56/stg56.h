// Stage 56 ("STG56   "): the two-player battle on the domed ring of stage
// 29. Its module runs the later stages' frame (src/stagecommon/stage_skeleton.h)
// with stage 29's land "objLandTable0029" in a sorted queue of 128 (its
// point-light flag set), stage 29's texture tables ("efftex_common",
// "objtex_common", "boss_pwguage_tex", "objtex_stg29"; "bgtex29"), stage 29's
// 39-row object list over this stage's set files (set number 0056, two-player
// forms in two-player play, at least 2048 entries), cameras, particles, lights
// A (slots 0, 2, 3) and B (slot 1) and "stg29_light.bin", "BOSS_03.ADX" (set
// and played unless a mini event is pending), no paths, "BgExec" (the sky
// display), no death zones, the object hooks 0, 2 and the bomb-fire glow
// (10), "stg29_fog.bin" with the fog on unless it is held, the object-light
// manager, "mh0029", the stage hooks and "se_ac_gf.mlt". The clear colour is
// the average of 0xFF001020 three times. The land-ready flag is left as the
// init found it.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct StageFrame;

extern ModeDescriptor Stage56Mode;
void Stg56Select();
void InitStage56();
void FreeStage56();
int32_t Stage56Exec();

constexpr int32_t kStage56Number = 56;
// The ring's stage, whose land, textures and list it takes.
constexpr int32_t kStage56Ground = 29;
constexpr int kStage56ObjectRows = 39;
constexpr const char* kStage56Music = "BOSS_03.ADX";
constexpr uint32_t kStage56BackColour = 0xFF001020u;
const ObjectList* Stage56ObjectList();
const StageFrame& Stage56Frame();

// "BgExec"'s display: the dome 3700 above the viewport's camera, scaled
// (1.6, 1, 1.6), then the two layers 2509.28 below it, each turned about its
// own centre: layer A by T + 0x3000 about X and 2 T about Y, layer B by
// 2 T + 0x3000 and 4 T (T the global frame counter; a turn of 0 skipped).
void Stage56BgDisplay(Task* task);
constexpr float kStage56DomeRaise = 3700.0f;
constexpr float kStage56LayerDrop = -2509.28f;
constexpr int32_t kStage56LayerTilt = 0x3000;
