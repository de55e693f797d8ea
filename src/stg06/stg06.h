// Stage 6 ("STG06   "): the stage of the rails in the sky. Its module runs the
// shared stage frame (src/stagecommon/stage_skeleton.h) in the first stages'
// order with stage 6's values: in two-player play the music starter first;
// the land with a sorted queue of 128 for its first entries, their point
// lights chosen by height, and the visibility map of "SKY.BMP"; the object
// and background texture tables; the set files and the 85-row object list;
// cameras, particles, the two default lights and "stg06_light.bin"; in
// one-player play the music; the eighteen rail paths; the background task
// "BgExec" (level 1) with the sky's two displays; four death zones; motion 86;
// the common object hooks of slots 0 to 4; the fog task with "stg06_fog.bin",
// then fog off; object lights; "mh0006"; the players' smoke; the stage hooks;
// the sound bank with the six-row effect table. Its free undoes them. The
// stage has no exec of its own: its mode exec does nothing.
//
// Without "objLandTable0006" in the data module the select refuses the mode
// (said in the debug output), as for a missing mode file.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct SeTable;
struct StageFrame;
struct StageLight;
struct LandVisibilityColour;
struct VxObject;
struct VxTexlist;

extern ModeDescriptor Stg06Mode;
void Stg06Select();
void Stg06Init();
void Stg06Free();
int32_t Stg06Exec();

// The two-player music starter ("BgmStart", level 0): while the game plays
// (sequence state 16) and both players hold the start pose (action 54), the
// music is stopped each frame the start countdown stands above 198 and faded
// in and requested the frame it stands at 198; during the fade-in (sequence
// state 7) the music stream player is stopped.
void Stg06BgmStart(Task* task);
constexpr int32_t kStg06MusicCountdown = 198;

// The sky: both displays do nothing in a viewport the display-skip byte
// hides; otherwise, with fog off, they draw round (camera x, y of the
// viewport's player + 400, camera z): the main display the far model, the
// sorted display the three layers, the first with its texture coordinates
// shifted by (0, F mod 512), the second by (0, 2F mod 512), F the stage
// frame counter, the third still.
void Stg06BgExec(Task* task);
void Stg06BgDisplay(Task* task);
void Stg06BgSortedDisplay(Task* task);
constexpr float kStg06SkyRise = 400.0f;
// The sky's models from the stage data (null: not drawn, said once).
extern VxObject* Stg06Sky[4];
// The texture shifts of layers 1 and 2 at frame counter F.
int32_t Stg06LayerShift(int32_t layer, uint32_t frame);

constexpr int kStg06ObjectRows = 85;
const ObjectList* Stg06ObjectList();
const SeTable* Stg06SeTable();
const StageFrame& Stg06Frame();
extern const StageLight kStg06DefaultLights[2];
constexpr int32_t kStg06SortQueue = 128;
constexpr int kStg06RailPaths = 18;
// The rail paths the init took from the stage data (bad records are left out).
extern int32_t Stg06PathCount;
constexpr int kStg06VisibilityRows = 9;
extern const LandVisibilityColour kStg06VisibilityColours[kStg06VisibilityRows];
extern const VxVector kStg06VisibilityOrigin;
extern const VxVector kStg06VisibilityCell;
// The common object hook slots the init fills when empty.
constexpr int kStg06HookSlots = 5;
