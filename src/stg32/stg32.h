// Stage 32 ("STG32   "): the treasure hunt in space among the meteors, for the
// digger and the bat.
//
// The module runs the shared stage frame (src/stagecommon/stage_skeleton.h) in
// the skeleton's order with stage 32's tables: the ground "objLandTable0032"
// with a sorted queue of 128 (the queue flag set again after it; a data module
// without the ground runs the stage without it), the object table (31
// "objtex_stg32" textures, the common ones, the "_ma" and "_uv" lists and the
// ground's list) and the background table ("bgtex32", 24 textures, for the
// backdrop's lists and the "_tani" list), set 0032 with at least 2,048 entries
// over the 93-row object list, cameras, particles, the two default lights and
// "stg32_light.bin", the music set and played at once, the stage's one path,
// the "BgExec" task, the death zone, the common hooks, "stg32_fog.bin",
// "mh0032", the hints "eh0032" and the hint boxes "bh0032", the stage hooks,
// the 12-row effect table with the stage's bank; then the stage's extras: the
// footprints of the players (children of "BgExec"), motion 86 (62 nodes), the
// treasure pieces' tables, the land-model flip-book of "_ma", the explosion
// and bomb textures, and the low-gravity debris (0.99, 0.03, 90 + 0-30).
//
// The init keeps bit 0 (solid) of every switchable ground entry (attribute
// 0x20000000 or 0x40000000) and the free puts it back, so that the ground the
// data module holds is left as it was found.
//
// Every frame the exec makes one of the two ground layers solid by player 0's
// height (alone in the game), bursts a player's fall into a death zone, sends
// meteor streaks past camera 0 and drops fireballs near player 0 and onto the
// ground.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct LandTable;
struct ObjectList;
struct SeTable;
struct StageFrame;
struct StageLight;
struct StageMotionList;

extern ModeDescriptor Stage32Mode;
void SelectStage32Mode();
void InitStage32();
void FreeStage32();
int32_t ExecStage32();

// Motion 86 (62 nodes, the stage data's motion) into its slot when empty; the
// removal stands the players down and empties the slot when it still holds it.
void AddStage32PlayerMotions();
void RemoveStage32PlayerMotions();

constexpr int kStage32ObjectRows = 93;
constexpr int32_t kStage32SortQueue = 128;
constexpr int16_t kStage32MotionId = 86, kStage32MotionNodes = 62;
constexpr int kStage32SeRows = 12;
constexpr int32_t kStage32HintRows = 8;  // the hint key rows the stage data gives
const ObjectList* Stage32ObjectList();
const SeTable* Stage32SeTable();
const StageFrame& Stage32Frame();
extern const StageLight kStage32DefaultLights[2];

// The ground layers: attribute bits of the switchable entries, the height
// parting them and the half width of the shaft about the y axis.
constexpr uint32_t kStage32UpperLayer = 0x20000000u, kStage32LowerLayer = 0x40000000u;
constexpr float kStage32LayerHeight = 200.0f, kStage32ShaftHalf = 100.0f;
// Which layers are solid for a position of player 0.
struct Stage32Layers {
    bool upper;
    bool lower;
};
Stage32Layers Stage32LayersFor(const VxVector& player);

// The spawners' limits: live streaks and live fireballs.
constexpr int32_t kStage32MaxMeteorFalls = 4, kStage32MaxFireBalls = 3;

// "bgtex32" keeps its 24 names, so that the backdrop's and the "_tani" lists
// find theirs: eight space textures (names of ours), the meteor belt's, the
// two nebulae's and the 13 "tx_danger" textures.
constexpr int kStage32BackgroundTextures = 24;
extern const char* const kStage32BackgroundTextureNames[kStage32BackgroundTextures];

// The stage's tables as the init took them (null when missing).
LandTable* Stage32Ground();
