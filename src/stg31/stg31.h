// Stage 31 ("STG31   "), the hill course: flowers, palms, totems, spikes,
// sliding, dropping and crumbling platforms and three loops that carry a
// player through them backwards.
//
// The module runs the shared stage frame (src/stagecommon/stage_skeleton.h)
// in the skeleton's order with stage 31's values: the ground
// "objLandTable0031" with a sorted queue of 128 (a data module without it
// runs the stage without land), the object table ("objtex_stg31", the common
// ones and the ground's list "texlist_landtx31") and the background table
// ("bgtex31" for the backdrop's lists and the "_uv" and "_ani" lists), set
// 0031 with at least 2,048 entries over the 76-row object list, cameras,
// particles, light A in entries 0, 2 and 3 and light B in 1 and
// "stg31_light.bin", the music set and played at once, the one path, the
// "BgExec" task, the two death zones, the common hooks, "mh0031" (the hint
// boxes "bh0031" when none are loaded), the stage hooks and the two-row
// effect table with the stage's bank. It reads no fog file, no hint messages
// and adds no stage motions.
//
// Every frame the exec re-creates "ObjSetManExec" when it is gone; that task
// re-creates its three loop carriers whenever it has no children.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct LandTable;
struct ObjectList;
struct ObjectListRow;
struct PathRecord;
struct SeTable;
struct StageFrame;
struct StageLight;
struct VxTexlist;

namespace stg31 {

extern ModeDescriptor Stg31Mode;
void SelectStage31Mode();
void InitStage31();
void FreeStage31();
int32_t ExecStage31();

constexpr int kStage31ObjectRows = 76;
constexpr int32_t kStage31SortQueue = 128;
constexpr int kStage31SeRows = 2;
const ObjectList* Stage31ObjectList();
// Builds the 76 rows (stg31_rows.cpp).
void BuildStage31ObjectRows(ObjectListRow* rows);
const SeTable* Stage31SeTable();
const StageFrame& Stage31Frame();
extern const StageLight kStage31DefaultLights[2];

// "bgtex31" keeps its nine names, so that the backdrop's and the "_uv" and
// "_ani" lists find theirs: the backdrop's two-tone and two sky textures, the
// "_uv" land's and the five "_ani" pictures (names of ours).
constexpr int kStage31BackgroundTextures = 9;
extern const char* const kStage31BackgroundTextureNames[kStage31BackgroundTextures];

// ---- The background task "BgExec": its display draws the backdrop (fog
// off), the "_ani" table with one picture of its five and the "_uv" table
// with its v scrolling.
extern Task* Stage31BgTask;
void Stage31BgDisplay(Task* task);
void Stage31BgDestructor(Task* task);
// The backdrop's scroll (v, in 1/512 of the texture), the "_uv" land's and
// the "_ani" picture at stage frame f.
int16_t Stage31BackdropScrollV(uint32_t f);
int16_t Stage31LandScrollV(uint32_t f);
int32_t Stage31AniPicture(uint32_t f);
constexpr int kStage31BackdropTurning = 4, kStage31BackdropScrolling = 8;
constexpr int kStage31BackdropObjects = kStage31BackdropTurning + 1 + kStage31BackdropScrolling;

// ---- "ObjSetManExec" and the loop carriers
extern Task* Stage31ObjSetManTask;
void ObjSetManExec(Task* task);
void Stage31ObjSetManDestructor(Task* task);
constexpr int kStage31Loops = 3;
// The loop paths the stage data gives (null when missing).
const PathRecord* Stage31LoopPath(int loop);

// A loop carrier's work: the action byte is its state (0 waiting, 2
// carrying), the spare byte after the kind byte the carried player, the word
// after the flags the cool-down; the velocity, aux and user work slots hold
// the segment index, the speed and the position in the segment as plain
// values; the second spare word the loop path.
constexpr uint8_t kLoopWaiting = 0, kLoopCarrying = 2;
constexpr float kLoopMouth = 15.0f;     // how near the last point a player is taken
constexpr float kLoopSpeedStep = 0.2f;  // a frame
constexpr float kLoopTopSpeed = 25.0f;
constexpr float kLoopThrow = 3.0f;  // times the start direction
constexpr uint16_t kLoopCoolDown = 100, kLoopMouthHold = 50;
void CreateLoopCarrier(Task* task);
void LoopCarrierExec(Task* task);
// The carrier's plain values (its work slots).
int32_t LoopCarrierSegment(const Task* task);
float LoopCarrierSpeed(const Task* task);
float LoopCarrierPlace(const Task* task);
const PathRecord* LoopCarrierPath(const Task* task);

}  // namespace stg31
