// Stage 23 ("STG23   "): the enemy compound in the desert, the fox pilot's
// search stage.
//
// Its module runs the shared stage frame (src/stagecommon/stage_skeleton.h)
// in the skeleton's order with stage 23's values: the level-0 task "BgClip"
// first (its area code is viewport 0's land mask); the land manager alone,
// its entries drawn with their nearest point lights, at a draw distance of
// 5,000; no visibility map; "levupdai_tmtex", "objtex_stg23",
// "efftex_common", "objtex_common", "stg21_ryuusa" (the flowing sand's 32
// pictures), the compound's container list and the land's list, the
// background table "bgtex23"; the set files and the 89-row object list;
// "stg23_light.bin" over the default lights; the stage's stream (demos too);
// the stage's paths; "BgExec" (the ambient loop high in the compound, the far
// pieces and the flowing sand); the death zones; the two stage motions; the
// object hooks 0, 2 and 10 (each only when empty) with "SmokeExec";
// "stg23_fog.bin" read with the fog off; "mh0023"; "BrokenDownSmokeExec";
// the stage hooks; the clip range (-3, -50000); the bank with the 9-row
// effect table; the map byte; the tint of the seven models; "E_EXPTEX" with
// its "ManTex" holder.
//
// The free puts back the clip range the init found, so later stages draw
// to their own far plane.
//
// Without "objLandTable0023" or "texlist_landtx23" in the data module the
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

extern ModeDescriptor Stg23Mode;
void Stg23Select();
void Stage23Init();
void Stage23Free();
// The mode's exec: nothing of the game's own; it says in the debug output,
// once each per start, the first pot, tower block and column segment broken
// while the stage runs.
int32_t Stage23Exec();

constexpr int32_t kStg23Stage = 23;
constexpr int kStg23ObjectRows = 89;
extern const StageRowSpec kStg23Rows[kStg23ObjectRows];
// The rows whose objects the program has not built yet: they only keep to
// their range (said once).
constexpr const char* kStg23RangeOnly = "RANGE ONLY";
// The rows' load: the compound's own objects first, then the common ones; a
// name without an object only keeps to its range (said once).
TaskCallback FindCompoundRowLoad(const char* name);
const ObjectList* Stg23ObjectList();
const StageFrame& Stg23Frame();
const SeTable* Stg23SeTable();

// The rows of the list the stage's objects and the sample tree use.
constexpr uint16_t kStg23RowRing = 0, kStg23RowSpringA = 3, kStg23RowItemBox = 10, kStg23RowGoalRing = 14,
                   kStg23RowContWood = 19, kStg23RowContIron = 20, kStg23RowSolidBox = 27, kStg23RowEnemyA = 56,
                   kStg23RowUni = 57, kStg23RowSaru = 58, kStg23RowE1000 = 59, kStg23RowEnemyB = 60,
                   kStg23RowEnemyBVariant = 61, kStg23RowLightSwitch = 62, kStg23RowTsubo = 63, kStg23RowHata = 64,
                   kStg23RowHata2 = 65, kStg23RowDai = 66, kStg23RowStaff = 67, kStg23RowPillar = 68,
                   kStg23RowHashira = 69, kStg23RowKoteidai = 70, kStg23RowUgokidai = 71, kStg23RowKaiten = 72,
                   kStg23RowWeed = 73, kStg23RowWall = 74, kStg23RowBlock = 75, kStg23RowOil = 76, kStg23RowEnemyC = 77,
                   kStg23RowEnemyPath = 78, kStg23RowStopLockOn = 79, kStg23RowFence = 80, kStg23RowCorner = 81,
                   kStg23RowEnemyGold = 82, kStg23RowMat = 83, kStg23RowLightSwitchG = 84, kStg23RowEnemyD = 85,
                   kStg23RowContWood2 = 86, kStg23RowContIron2 = 87, kStg23RowSolidBox2 = 88;

// The stage's two motions (33 nodes each), in the order of its list.
constexpr int32_t kStg23MotionCount = 2;
constexpr int32_t kStg23MotionNodes = 33;
extern const int32_t kStg23MotionIds[kStg23MotionCount];

// The effect table: 9 rows (ids 0-8).
constexpr int32_t kStg23SeRows = 9;
// The ambient loop: effect 8 for 10 frames at volume 125, renewed every
// frame player 0 stands in its region.
constexpr int32_t kStg23SeAmbient = 8, kStg23AmbientFrames = 10, kStg23AmbientVolume = 125;
// The land header's draw distance.
constexpr float kStg23DrawDistance = 5000.0f;
// The clip range the stage draws with (near 3, far 50,000).
constexpr float kStg23ClipNear = 3.0f, kStg23ClipFar = 50000.0f;
// The tint of the seven listed models.
constexpr int32_t kStg23TintModels = 7;

namespace stg23 {
// The area code of a camera at (x, y, z): one bit.
uint32_t AreaCodeAt(float x, float y, float z);
// True when player 0 at (x, y, z) hears the ambient loop.
bool InAmbientRegion(float x, float y, float z);
// The area code "BgClip" last wrote (2 before its first step).
extern uint32_t AreaCode;
// "BgClip" (level 0): the area code of the current camera into viewport 0's
// land mask.
void BgClip(Task* task);
// "BgExec" (level 1): the ambient loop.
void BgExec(Task* task);
// "BgExec"'s main display: the far pieces and the flowing sand.
void CompoundBackgroundDisplay(Task* task);
// The seven tinted models (null where the stage data lacks one).
void TintModels(VxChunkModel* (&models)[kStg23TintModels]);
// The flowing sand's picture at frame F: (F / 2) mod 32.
inline uint32_t SandPicture(uint32_t frame) { return (frame / 2u) % 32u; }
}  // namespace stg23
