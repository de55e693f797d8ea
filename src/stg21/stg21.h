// Stage 21 ("STG21   "): the desert of flowing sand, the scientist's walking
// machine stage, with ruins, fires and great pillars brought down by charges.
//
// Its module runs the shared stage frame (src/stagecommon/stage_skeleton.h)
// in the skeleton's order with stage 21's values: the level-0 task "BgClip"
// first (its area code is viewport 0's land mask) with the clear colour
// 0x00070714; the land manager alone, its entries drawn with their nearest
// point lights, at a draw distance of 5,000; no visibility map;
// "levupdai_tmtex", "objtex_stg21", "efftex_common", "objtex_common",
// "stg21_fire", "stg21_ryuusa" (the flowing sand's 32 pictures) and the
// land's list, the background table "bgtex21"; the set files and the 89-row
// object list; the red ambient (0.3, 0.1, 0.1), the two default lights in
// slots 0-3 and "stg21_light.bin"; the scientist's theme in a demo, else the
// stage's stream; the stage's paths; "BgExec" (the ambient loop, the sky, the
// far disc and the flowing sand); the death zones; the two stage motions; the
// object hooks 0, 2 and 10 (each only when empty) with two "SmokeExec" tasks;
// "stg21_fog.bin" read with the fog off; the object-light manager (the
// torches); "mh0021"; "BrokenDownSmokeExec"; the stage hooks; the clip range
// (-3, -50000); the bank with the 9-row effect table; the map byte; the tint
// of the seven models; "E_EXPTEX" with its "ManTex" holder. The charge table
// is cleared at every start and restart, so an earlier play's rows never keep
// a group of pillars standing.
//
// The free puts back the clip range the init found.
//
// Without "objLandTable0021" or "texlist_landtx21" in the data module the
// select refuses the mode (said in the debug output).
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/stagecommon/stage_rows.h"

struct ObjectList;
struct SeTable;
struct StageFrame;
struct StageObjectLoad;
struct VxChunkModel;

extern ModeDescriptor Stg21Mode;
void Stg21Select();
void Stage21Init();
void Stage21Free();
// The mode's exec: nothing of the game's own; it says in the debug output,
// once each per start, when player 0 first stands on a swinging platform and
// on the turntable.
int32_t Stage21Exec();

constexpr int32_t kStg21Stage = 21;
constexpr int kStg21ObjectRows = 89;
extern const StageRowSpec kStg21Rows[kStg21ObjectRows];
extern const StageObjectLoad kStg21ObjectLoads[];
extern const int32_t kStg21ObjectLoadCount;
// The rows whose objects the program has not built yet: they only keep to
// their range (said once).
constexpr const char* kStg21RangeOnly = "RANGE ONLY";
// The rows' load: the desert's own objects first, then the common ones; a
// name without an object only keeps to its range (said once).
TaskCallback FindDesertRowLoad(const char* name);
const ObjectList* Stg21ObjectList();
const StageFrame& Stg21Frame();
const SeTable* Stg21SeTable();

// The rows of the list the stage's objects and the sample tree use.
constexpr uint16_t kStg21RowRing = 0, kStg21RowSpringA = 3, kStg21RowItemBox = 10, kStg21RowGoalRing = 14,
                   kStg21RowDynamite = 18, kStg21RowEnemyA = 56, kStg21RowEnemyB = 57, kStg21RowEnemyGold = 58,
                   kStg21RowEnemyC = 59, kStg21RowEnemyD = 60, kStg21RowEnemyDVariant = 61, kStg21RowLightSwitch = 62,
                   kStg21RowPillar = 63, kStg21RowFence = 64, kStg21RowCorner = 65, kStg21RowAshiba = 66,
                   kStg21RowKaiten = 67, kStg21RowWallFire = 68, kStg21RowFire2 = 69, kStg21RowFire3 = 70,
                   kStg21RowFire4 = 71, kStg21RowChimney = 72, kStg21RowGrave = 73, kStg21RowTsubo = 74,
                   kStg21RowHako = 75, kStg21RowDai = 76, kStg21RowHata = 77, kStg21RowHata2 = 78,
                   kStg21RowHatadai = 79, kStg21RowPillar2 = 80, kStg21RowPillar3 = 81, kStg21RowPillar4 = 82,
                   kStg21RowLight = 83, kStg21RowTaimatsu = 84, kStg21RowEnemyPath = 85, kStg21RowStopLockOn = 86,
                   kStg21RowLightSwitchG = 87, kStg21RowEnemyE = 88;

// The charges' range squared (2100).
constexpr float kStg21DynamiteRangeSquared = 4410000.0f;

// The stage's two motions (33 nodes each), in the order of its list.
constexpr int32_t kStg21MotionCount = 2;
constexpr int32_t kStg21MotionNodes = 33;
extern const int32_t kStg21MotionIds[kStg21MotionCount];

// The effect table: 9 rows (ids 0-8).
constexpr int32_t kStg21SeRows = 9;
// The ambient loop: effect 8 at volume offset 25, bound to "BgExec".
constexpr int32_t kStg21SeAmbient = 8, kStg21AmbientVolume = 25;
// The clear colour (three times) and the red ambient.
constexpr uint32_t kStg21ClearColour = 0x00070714u;
constexpr float kStg21AmbientR = 0.3f, kStg21AmbientG = 0.1f, kStg21AmbientB = 0.1f;
constexpr float kStg21DrawDistance = 5000.0f;
constexpr float kStg21ClipNear = 3.0f, kStg21ClipFar = 50000.0f;
constexpr int32_t kStg21TintModels = 7;

namespace stg21 {
// The area code of a camera at (x, z): one bit.
uint32_t AreaCodeAt(float x, float z);
// The area code "BgClip" last wrote (2 before its first step).
extern uint32_t AreaCode;
// "BgClip" (level 0): the area code of the current camera into viewport 0's
// land mask.
void BgClip(Task* task);
// "BgExec" (level 1): the ambient loop, renewed every frame.
void BgExec(Task* task);
// "BgExec"'s main display: the sky layers, the far disc, the flowing sand
// and its companions.
void DesertBackgroundDisplay(Task* task);
// The seven tinted models (null where the stage data lacks one).
void TintModels(VxChunkModel* (&models)[kStg21TintModels]);
}  // namespace stg21
