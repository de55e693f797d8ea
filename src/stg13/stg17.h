// Stage 17 ("STG17   "): the city road with traffic, shaking road sections,
// swinging signs, breakable stands, sand barriers and parked cars.
//
// Its module runs the shared stage frame (src/stagecommon/stage_skeleton.h)
// in the skeleton's order with stage 17's values: the land through the
// sorted queue of 128; the visibility map with its one nine-colour table;
// "objtex_stg17", "efftex_common", "objtex_common" and the land's list, the
// background's "bgtex17"; the set files with the 85-row object list;
// cameras, particles, the two default lights of stage 14 and
// "stg17_light.bin"; the music (two players the battle stream at once, one
// player and demos the stage's music: no "BgmStart" task); the path manager
// over no paths; the background task "BgExec" (the sky, 886.5248 above each
// view's camera, in every view); the death zones; motion 86 of 33 nodes
// from the stage data; object hooks 0 and 2; the fog task with
// "stg17_fog.bin"; "mh0017" and, when no hint-box texts are loaded,
// "bh0017"; the stage hooks; the sound bank with the 17-row effect table;
// player 0's broken-down smoke when he has none. The free undoes it (slot 10
// of the object hooks is cleared only while it holds what the smoke task put
// there) and then ends the players' stage motions.
//
// Its exec makes a player below height -260 miss, unless he already misses
// or a miss is running.
//
// Without "objLandTable0017" or "texlist_landtx17" in the data module the
// select refuses the mode (said once in the debug output).
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct LandVisibilityColour;
struct ObjectList;
struct SeTable;
struct StageFrame;
struct StageRowSpec;

extern ModeDescriptor Stg17Mode;
void Stg17Select();
void Stg17Init();
void Stg17Free();
int32_t Stg17Exec();

constexpr int32_t kStg17Stage = 17;
constexpr int kStg17ObjectRows = 85;
constexpr int32_t kStg17SortQueue = 128;
constexpr int kStg17SeRows = 17;
constexpr int kStg17VisibilityRows = 9;
extern const LandVisibilityColour kStg17VisibilityColours[kStg17VisibilityRows];
// Below this height a player misses.
constexpr float kStg17FallHeight = -260.0f;
// The stage's extra player motion.
constexpr int16_t kStg17MotionId = 86, kStg17MotionNodes = 33;
// The sky's height above the view's camera.
constexpr float kStg17SkyRise = 886.5248f;

const ObjectList* Stg17ObjectList();
const SeTable* Stg17SeTable();
const StageFrame& Stg17Frame();
extern const StageRowSpec kStg17Rows[kStg17ObjectRows];

// The sky display of "BgExec".
void Stg17SkyDisplay(Task* task);
// Player 0's broken-down smoke task made by the init (null: none made).
extern Task* Stg17SmokeTask;
