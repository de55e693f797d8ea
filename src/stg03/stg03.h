// Stage 3 ("STG03   "): the jungle stage, in its interim form. Its module
// runs the shared stage frame (src/stagecommon/stage_skeleton.h) in the first
// stages' order with stage 3's values: the land through the sorted queue of
// 255 (no visibility map yet: every land entry is drawn); the object texture table ("objtex_stg03", "efftex_common",
// "objtex_common", the "landtx03" pair with "texlist_landtx03_main", the
// "landtx03_suimen" pair with "texlist_landtx03_suimen", "levupdai_thtex",
// "testtex03" and the nameless pair of "texlist_landtx03") with the stage's
// model arrays, and the background table ("bgtex03"); the set files and the
// 89-row object list; cameras, particles and "stg03_light.bin" (the default
// lights are not copied first); the music in one-player play only; the
// stage's paths; the background task "BgExec" (level 1, drawing nothing yet);
// the death zones; the 11 stage motions; the common object hook of slot 0;
// the fog task of "stg03_fog.bin"; "mh0003"; the stage hooks; the sound bank.
//
// The rows whose objects are built load them (the vines, trees, rising
// platforms, logs and the collapsing cliff of this folder, and the common
// objects and enemies); the others load the range-only placeholder. The
// two-player music starter, the water and sky, the splash, the floating
// lights and the water hook come with the complete module.
//
// Without "objLandTable0003" in the data module the select refuses the mode
// (said in the debug output), as for a missing mode file.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct SeTable;
struct StageFrame;

extern ModeDescriptor Stg03Mode;
void Stg03Select();
void Stg03Init();
void Stg03Free();
int32_t Stg03Exec();
void Stg03RegisterMotions();

constexpr int32_t kStg03SortQueue = 255;
// The pairs of the object texture table the module binds: "landtx03" (the
// main land list), "landtx03_suimen" (the water's) and the nameless pair
// that takes "texlist_landtx03".
constexpr int kStg03LandMainPair = 3, kStg03WaterPair = 4, kStg03LandPair = 7;
constexpr int kStg03ObjectTexturePairs = 8;

// The music the stage asks for in one-player play (null in two-player play
// or when the stage data lacks it).
const char* Stg03MusicTrack();
// The visibility picture's name from the stage data, or null.
const char* Stg03PictureName();

const ObjectList* Stg03ObjectList();
const SeTable* Stg03SeTable();
const StageFrame& Stg03Frame();
