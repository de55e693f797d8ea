// Stage 54 ("STG54   "): the two-player battle in the fortress cave, with
// four invisible walls, 153 flames and a rocking ship.
//
// Its module runs the shared stage frame (src/stagecommon/stage_skeleton.h)
// in the module order with stage 54's values: "BgClip" (each viewport's land
// mask from its camera's x and z) and "BgmStart" (the battle stream
// "btl_pc.adx" at phase 1, step 57 of the two-player countdown, stopped
// before it and in every later phase); the land manager with its point
// lights on a copy of the land table's header whose draw distance is 10,000
// (the data module is not written); the fortress's textures with
// "objtex_stg54", "bgtex28" and "stg54_fire"; the two-player set files over
// the 73-row list; the two default lights and "stg54_light.bin"; the
// stage's paths; "BgExec" (the flames and the fortress's background); the
// four walls ("ColiExec", each with its camera collision area); the 21 death
// zones; the fortress's stage motions (192 to 198 and 86); the object hooks
// 0 and 2; the fog held off; the object lights; "mh0054"; the stage hooks;
// the bank "se_ac_pc.mlt". The land is not marked ready. The mode's exec
// makes the background chimneys once and then does nothing.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/stagecommon/stage_rows.h"

struct CameraAreaEntry;
struct ObjectList;
struct StageFrame;
struct VxObject;

extern ModeDescriptor Stg54Mode;
void Stg54Select();
void InitStage54();
void FreeStage54();
// The mode's exec: the exec-setup (the background chimneys), then nothing.
int32_t Stage54ExecSetup();

constexpr int32_t kStg54Stage = 54;
// The fortress's stage data (textures, motions, background).
constexpr int32_t kStg54FurnishedBy = 28;
constexpr int kStg54ObjectRows = 73;
extern const StageRowSpec kStg54Rows[kStg54ObjectRows];
const ObjectList* Stg54ObjectList();
const StageFrame& Stg54Frame();

constexpr float kStg54DrawDistance = 10000.0f;
constexpr const char* kStg54BattleStream = "btl_pc.adx";
constexpr int32_t kStg54MusicPhase = 1, kStg54MusicStep = 57;
constexpr const char* kStg54Bank = "se_ac_pc.mlt";
// The rows the sample tree places.
constexpr uint16_t kStg54RowRing = 0, kStg54RowItemBox = 10, kStg54RowShip = 70;

namespace stg54 {

// The land mask of a viewport whose camera stands at (x, z).
uint32_t MaskAt(float x, float z);
// "BgClip": viewports 0 and 1 take MaskAt of their cameras.
void Stage54BgClip(Task* task);

// The four invisible walls: positions and cube half sizes.
constexpr int kWalls = 4;
extern const VxVector kWallPositions[kWalls];
extern const VxVector kWallSizes[kWalls];
// "ColiExec": registers its collision every frame; its destructor frees its
// camera area.
void BgColi(Task* task);
void Stage54ColiDestructor(Task* task);
// The camera area a wall task holds, or null.
CameraAreaEntry* WallCameraArea(const Task* task);

// ---- The flames

constexpr int kFlames = 153;
constexpr float kFlameRangeSquared = 1000000.0f;
constexpr uint32_t kFlamePictures = 16;
constexpr uint32_t kFlameStagger = 5;
// The picture of flame n at frame T: (T - 5 n) mod 16.
inline uint32_t FlamePicture(uint32_t frame, uint32_t n) { return (frame - kFlameStagger * n) % kFlamePictures; }
// The points of the chain from `first`, at most 153, ending at the chain's
// end and, for the data module's chain, at the first node that does not lie
// whole in the module (`inModule` false: a program's own chain).
int CollectFlamePoints(const VxObject* first, bool inModule, const VxObject** out);
// The flames of the current viewport (camera-facing, fog off while drawn).
void Stage54DrawFlames();
// "BgExec"'s displays: the fortress's background, and the flames with the
// glow.
void Stage54BgDisplay(Task* task);
void Stage54BgDisplayGlow(Task* task);
// The flames drawn in the last viewport pass (for the debug output).
extern int32_t FlamesDrawn;

// ---- The ship ("SHIP")

constexpr float kShipFrames = 200.0f;
constexpr float kShipFrameStep = 0.667f;
constexpr int32_t kShipEffect = 10;
constexpr int32_t kShipEffectFrames = 15;
constexpr float kShipHearing = 1500.0f, kShipFullWithin = 750.0f;
constexpr int32_t kShipFullVolume = 85;
constexpr uint16_t kShipNearFlag = 0x100;
// The engine's volume offset at distance d (below 1,500).
int32_t ShipVolumeAt(float distance);
// True when a ship of that scale Z collides (trunc(|Z|) even).
bool ShipCollides(float scaleZ);
void ObjectShip(Task* task);
void ObjectShipExec(Task* task);
void ObjectShipDisplay(Task* task);
// The ship's motion frame (the task's spare word).
float ShipFrame(const Task* task);

}  // namespace stg54
