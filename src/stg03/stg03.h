// Stage 3 ("STG03   "): the jungle stage. Its module runs the shared stage
// frame (src/stagecommon/stage_skeleton.h) in the first stages' order with
// the fog last, with stage 3's values: in two-player play the music starter
// "BgmStart" (the music starts when the two-player start reaches phase 1 step
// 118); the land through the sorted queue of 255 with the sorted land's
// point lights, and the visibility map of the stage's picture (its grid and
// colour table from the stage data, the table's rows bounding the palette);
// the object texture table ("objtex_stg03", "efftex_common",
// "objtex_common", the "landtx03" pair with "texlist_landtx03_main", the
// "landtx03_suimen" pair with "texlist_landtx03_suimen", "levupdai_thtex",
// "testtex03" and the nameless pair of "texlist_landtx03") with the stage's
// model arrays, and the background table ("bgtex03"); the set files and the
// 89-row object list; cameras, particles and "stg03_light.bin" (the default
// lights are not copied first); the music in one-player play; the far clip
// at 28000; the stage's paths; the background task "BgExec" with the sky
// and the water (src/stg03/stg03_background.h); the death zones; the 11
// stage motions; the common object hooks of slots 0 (the ring scatter) and 9
// (the water surface); the splash textures; "mh0003"; the stage hooks; the
// players' splash tasks; the floating lights (src/stg03/light_motes.h: 1,800
// points a player, 1,000 in two-player play); the sound bank; the fog task
// of "stg03_fog.bin". The free releases the visibility map with the land.
//
// The rows whose objects are built load them (the vines, trees, rising
// platforms, logs and the collapsing cliff of this folder, the plants,
// flock, dragonfly, signs, fence, props and updrafts, and the common
// objects and enemies); the others load the range-only placeholder.
//
// Without "objLandTable0003" in the data module the select refuses the mode
// (said in the debug output), as for a missing mode file.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/land/land.h"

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

// The stage's music (null when the stage data lacks it).
const char* Stg03MusicTrack();
// The visibility picture's name from the stage data, or null.
const char* Stg03PictureName();

// The visibility picture's grid and colour table (the stage data's
// Stg03Data::Visibility): the rows in use (1 to the capacity; others: no
// map), the cell size, the origin and the colours.
constexpr uint32_t kStg03VisibilityMostRows = 16;
struct Stg03VisibilityData {
    uint32_t rows;
    VxVector cell;
    VxVector origin;
    LandVisibilityColour colours[kStg03VisibilityMostRows];
};
static_assert(sizeof(Stg03VisibilityData) == 28 + 8 * kStg03VisibilityMostRows, "no padding");

// The far clip distance and the floating lights' slots (players 0 and 1).
constexpr float kStg03ClipFar = 28000.0f;
extern Task* Stg03LightTasks[2];
// The two-player music starter's exec.
void Stg03BgmStart(Task* task);
constexpr int32_t kStg03MusicPhase = 1, kStg03MusicStep = 118;

const ObjectList* Stg03ObjectList();
const SeTable* Stg03SeTable();
const StageFrame& Stg03Frame();
