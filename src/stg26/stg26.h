// Stage 26 ("STG26   "), the search through a dark building of rooms and
// two flooded pools.
//
// Init and free run on the later stages' module frame
// (StageFrameOrder::Module): the "BgClip" task first, land
// "objLandTable0026" with point lights, the object and background texture
// tables (the land's list "texlist_landtx26" in their nameless pairs), set
// 0026 with at least 2,048 entries over the 94-row object list, the two
// built-in lights and "stg26_light.bin", the path manager over no paths, the
// "BgExec" task (the bobbing pieces and the fountains' water sound; the room
// lights and the pool surface drawn), the death zone and motions {86, 216,
// 117-122, 182-187} of the stage data, the common hooks, the object lights,
// "mh0026", the stage hooks and the sound bank. The stage's extras then start
// its music, make "FogExec" (the pool fog's display) and the footstep child
// of "BgExec", read "stg26_fog.bin", load the hint tables ("eh0026",
// "bh0026"), the piece routes and the piece look, start the smoke task, make
// the floating dirt ("MizugomiExec") and the two hiding managers, and install
// the darkness hook (StageIdleHook) when it is empty.
//
// "BgClip" writes each screen's zone (GetStage26Zone of its camera, see
// stg26_zones.h) into LandVisibilityMask. The mode's exec, on its first
// frame of one-player play, makes the fog radar and the two patrol robots.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct SeTable;
struct StageLight;
struct StageFrame;
struct FogData;

namespace stg26 {

extern ModeDescriptor Stg26Mode;
void SelectStage26Mode();
void InitStage26();
void FreeStage26();
// The mode's exec: on its first run (after each init) makes, in one-player
// play, the fog radar and the robots 0 and 1, and clears their alarm and
// eye words; later runs do nothing.
int32_t Stage26Exec();

// The level-0 "BgClip" task's exec: screen 0's zone word, and screen 1's in
// two-player play.
void BgClip(Task* task);
// The level-1 "BgExec" task: its exec (bobbing heights, fountain sound), its
// display (room lights and moving pieces) and third display (pool surface).
void Stage26BgExec(Task* task);
void Stage26BgDisplay(Task* task);
void Stage26PoolSurfaceDisplay(Task* task);
// "FogExec"'s display: the pool fog under water; above it the fog is held
// off and the dirt hidden.
void Stage26FogDisplay(Task* task);

// The four bobbing heights (0..30) and their falling flags (0 rising).
struct BobbingState {
    float height[4];
    int32_t falling[4];
};
KORVALE_ASSERT_LAYOUT32(sizeof(BobbingState) == 32, "the four heights and their flags");
extern BobbingState Stage26Bobbing;

// The pulse colour of the room lights at a frame: alpha over white.
uint32_t Stage26PulseColour(uint32_t frame);

// The fountains: the water sound's effect, its frames, and the volume offset
// at a height y of the first (y -30.1 to 44.9) or second (19.9 to 94.9) band.
constexpr int32_t kStage26FountainEffect = 0x0009;
constexpr int32_t kStage26FountainFrames = 10;
int32_t Stage26FountainVolume(float y, float bandBottom);
// 1, 2: the band of the point's fountain; 0: none.
int32_t Stage26FountainBand(const VxVector& p);

// ---- The floating dirt

constexpr int32_t kDirtPoints = 1270;
constexpr float kDirtRadius = 100.0f;
constexpr float kDirtHalfSize = 0.075f;
constexpr uint32_t kDirtColour = 0xFF809050u;
// The dirt's record (in the task's user-work slot): its points (relative to
// the task's position, one tagged block), their count and the module's slot
// of the task.
struct DirtRecord {
    VxVector* points;
    int32_t count;
    Task** owner;
};
KORVALE_ASSERT_LAYOUT32(sizeof(DirtRecord) == 12, "DirtRecord is three words");
// The dirt task (null when there is none).
extern Task* Stage26DirtTask;
// Makes "MizugomiExec" (when player 0 exists and none runs): null when the
// task, its works, its record or its points cannot be had.
Task* CreateMizugomi();
DirtRecord* DirtRecordOf(Task* task);
// The dirt's hidden byte (set above the pools, cleared under them).
uint8_t& DirtHidden(Task* task);  // the ObjectWork action byte
void MizugomiExec(Task* task);
void MizugomiDisplay(Task* task);
void MizugomiDestroy(Task* task);

// ---- The stage motions and the object list

constexpr int kStage26MotionCount = 14;
extern const int16_t kStage26MotionIds[kStage26MotionCount];
void AddStage26PlayerMotions();
void RemoveStage26PlayerMotions();

constexpr int kStage26ObjectRows = 94;
const ObjectList* Stage26ObjectList();
// Builds the 94 rows (stg26_rows.cpp).
void BuildStage26ObjectRows(struct ObjectListRow* rows);
const SeTable* Stage26SeTable();
const StageFrame& Stage26Frame();
extern const StageLight kStage26DefaultLights[2];
extern FogData Stage26FogRecord;
extern Task* Stage26FogTask;

}  // namespace stg26
