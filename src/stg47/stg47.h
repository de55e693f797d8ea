// Stage 47 ("STG47   "): the two-player battle on the compound's ground,
// furnished with the compound's objects and walls that break in three hits.
//
// Its module runs the shared stage frame (src/stagecommon/stage_skeleton.h)
// in the module order with stage 47's values: the clear colour 0x96A4A4,
// "BgmStart" (the battle stream "btl_hb.adx" at phase 0, step 12 of the
// two-player countdown); the land with its point lights; the compound's
// textures with "objtex_stg47" and "bgtex47"; the two-player set files over
// the 89-row list; the two default lights and "stg47_light.bin"; no paths;
// "BgExec" (the backdrop and two animated models); the compound's two stage
// motions (86, 189); the object hooks 0, 2 and 10 and "SmokeExec"; the fog
// task of "stg23_fog.bin" started switched off; "BrokenDownSmokeExec"; the
// stage hooks and the clip range (-3, -50000); the bank "se_ac_hb.mlt"; the
// compound's tint; "E_EXPTEX" with its "ManTex" holder. The land is not
// marked ready.
//
// The free resets the fog (off unless held), clears the hooks it filled,
// frees the tables, the placements and the land, and puts the players and
// the motion slots back.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/stagecommon/stage_rows.h"

struct ObjectList;
struct StageFrame;

extern ModeDescriptor Stg47Mode;
void Stg47Select();
void InitStage47();
void FreeStage47();
int32_t Stage47Exec();

constexpr int32_t kStg47Stage = 47;
// The compound's stage data (its objects' models, tint and motions).
constexpr int32_t kStg47FurnishedBy = 23;
constexpr int kStg47ObjectRows = 89;
extern const StageRowSpec kStg47Rows[kStg47ObjectRows];
const ObjectList* Stg47ObjectList();
const StageFrame& Stg47Frame();

constexpr uint32_t kStg47BackColour = 0x96A4A4u;
constexpr const char* kStg47BattleStream = "btl_hb.adx";
constexpr int32_t kStg47MusicPhase = 0, kStg47MusicStep = 12;
constexpr const char* kStg47Bank = "se_ac_hb.mlt";
constexpr float kStg47ClipNear = 3.0f, kStg47ClipFar = 50000.0f;
// The rows the sample tree places.
constexpr uint16_t kStg47RowRing = 0, kStg47RowItemBox = 10, kStg47RowTsubo = 63, kStg47RowWall = 74;

namespace stg47 {

// "BgExec"'s display: the backdrop without fog, then the animated surface
// (its picture (T / 2) mod 32, its keys at T / 2) and the second model (its
// keys at 2 T), T the global frame counter.
void Stage47BgDisplay(Task* task);
inline uint32_t SurfacePicture(uint32_t frame) { return (frame / 2u) % 32u; }

// ---- The breakable wall ("WALL")

// The damage states (the placement's saved byte keeps the state).
constexpr uint8_t kWallIntact = 0, kWallDamaged = 1, kWallCracked = 2, kWallBroken = 3;
constexpr uint8_t kWallNoRequest = 255;
// Frames a damaged or cracked wall stands before the next hit counts.
constexpr uint32_t kWallSettleFrames = 10;
// The kind byte of the hitters that count.
constexpr uint8_t kWallHitterKind = 6;
// The effects (priority 0, volume offset 125).
constexpr int32_t kWallCrackEffect = 2, kWallBreakEffect = 3, kWallEffectVolume = 125;
constexpr int32_t kWallPieces = 9;
// Unload range without a placement record.
constexpr float kWallDefaultRangeSquared = 168100.0f;

void ObjectWall(Task* task);
void ObjectWallExec(Task* task);
void ObjectWallDisplay(Task* task);
// The look of a placement: trunc(|scale Z|) mod 2.
int32_t WallLook(float scaleZ);
// The frames since the last damage (the task's spare word).
uint32_t& WallCounter(Task* task);
// True when the wall's collision record says it was hit by a task whose
// ObjectWork kind byte is 6 (its first hit partner; none: no hit).
bool WallHit(const Task* task);

}  // namespace stg47
