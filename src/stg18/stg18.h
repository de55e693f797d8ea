// Stage 18 ("STG18   "): the coast above and below the water, the bat's
// treasure hunt. A sea side (water level 0) and an inner basin whose water
// lies at 180; the camera eye's area picks the land drawn for each viewport
// (the masks "BgClip" writes) and the water level of the view.
//
// Its module runs the shared stage frame (src/stagecommon/stage_skeleton.h)
// in the skeleton's order with stage 18's values: the level-0 task "BgClip"
// first; the land manager alone with point lights; no visibility map;
// "levupdai_tmtex", "objtex_stg18", "efftex_common", "objtex_common",
// "stg18_suimenanim" (the sheets' 29 frames) and the land's list, the
// background table "bgtex18"; the set files and the 98-row object list;
// cameras, particles, the two default lights and "stg18_light.bin"; the bat's
// theme in a demo, else the stage's stream; no paths; "BgExec" (the ambient
// sound, the water sheets and falls in the sorted pass); the death zone; the
// 10 stage motions; the object hooks 0-4, 7 and 9 (each only when empty); the
// splash textures; "stg18_fog.bin" read with the fog off; the sand; the
// debris cloud; "eh0018" with the hunt's hint table (8 rows), "mh0018",
// "bh0018" when none is loaded; the stage hooks; the bank with the stage's
// effect table; last the land's per-viewport masks in use. The stage task's
// first step makes "Bg2Exec" (the distant scenery).
//
// Without "objLandTable0018" or "texlist_landtx18" in the data module the
// select refuses the mode (said in the debug output).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/stagecommon/stage_rows.h"

struct ObjectList;
struct SeTable;
struct StageFrame;
struct StageObjectLoad;
struct StageMotionRecord;

extern ModeDescriptor Stg18Mode;
void Stg18Select();
void Stage18Init();
void Stage18Free();
// The stage task's exec: "Bg2Exec" on the first step, then the fog manager's
// start without a file (StageExecStartFogNoFile) from then on.
int32_t Stage18Exec();

constexpr int32_t kStg18Stage = 18;
constexpr int kStg18ObjectRows = 98;
extern const StageRowSpec kStg18Rows[kStg18ObjectRows];
// The rows whose objects the program has not built yet: they only keep to
// their range (said once).
constexpr const char* kStg18RangeOnly = "RANGE ONLY";
extern const StageObjectLoad kStg18ObjectLoads[];
extern const int32_t kStg18ObjectLoadCount;
// The coast's objects under lookup names of their own ("WIND@18", ...).
extern const StageObjectLoad kStg18SharedLoads[];
extern const int32_t kStg18SharedLoadCount;
TaskCallback FindCoastRowLoad(const char* name);
const ObjectList* Stg18ObjectList();
const StageFrame& Stg18Frame();
const SeTable* Stg18SeTable();

// The rows of the list the stage's own objects and the sample tree use.
constexpr uint16_t kStg18RowRing = 0, kStg18RowSpringA = 3, kStg18RowItemBox = 10, kStg18RowGemstone = 15,
                   kStg18RowLensFlare = 53, kStg18RowEnemyGold = 56, kStg18RowEnemyA = 57, kStg18RowEnemyB = 58,
                   kStg18RowEnemyC = 59, kStg18RowEnemyD = 60, kStg18RowKame = 61, kStg18RowWind = 62,
                   kStg18RowSideWind = 63, kStg18RowPlant2 = 66, kStg18RowPlant3 = 67, kStg18RowPool = 68,
                   kStg18RowWarp = 69, kStg18RowCanoe = 70, kStg18RowPalm = 71, kStg18RowSasa = 72, kStg18RowLeaf = 73,
                   kStg18RowFlower = 74, kStg18RowChin = 75, kStg18RowChin2 = 76, kStg18RowChin3 = 77,
                   kStg18RowTsubo = 78, kStg18RowMiniTsubo = 80, kStg18RowFish = 81, kStg18RowButterfly = 82,
                   kStg18RowStake = 85, kStg18RowShelf = 86, kStg18RowWpCont = 87, kStg18RowEnemyE = 88,
                   kStg18RowLightSwitchG = 96, kStg18RowWarpN = 97;

// The stage's 10 motions (each of 62 nodes), in the order of the list.
constexpr int32_t kStg18MotionCount = 10;
constexpr int32_t kStg18MotionNodes = 62;
extern const int32_t kStg18MotionIds[kStg18MotionCount];

// "Bg2Exec"'s place (the distant scenery).
constexpr VxVector kStg18Bg2At{-438.0f, 320.0f, 1450.0f};
// The hunt's hint count while the stage runs (-1 after its free).
constexpr int32_t kStg18HintCount = 8;

// The box where the ambient is the occasional effect 10 (every 90th frame
// with chance 0.25), elsewhere above the water effect 9 every frame.
constexpr float kStg18CoveMinX = -90.0f, kStg18CoveMaxX = 320.0f, kStg18CoveMinZ = 860.0f, kStg18CoveMaxZ = 1215.0f;
constexpr uint32_t kStg18CovePeriod = 90;
constexpr int32_t kStg18SeSurf = 9, kStg18SeCove = 10;
constexpr int32_t kStg18AmbientVolume = -20;
constexpr int32_t kStg18SeRows = 11;
// Under the water the debris hides while viewport 0 is in area 0x2 or player
// 0 stands in the basin box 100 < x < 270, 900 < z < 1220, y < 100.
constexpr float kStg18BasinMinX = 100.0f, kStg18BasinMaxX = 270.0f, kStg18BasinMinZ = 900.0f, kStg18BasinMaxZ = 1220.0f,
                kStg18BasinMaxY = 100.0f;

// The water sheets' texture frames: above 15 + (F mod 14), below F mod 15.
constexpr uint32_t kStg18SheetFrames = 29;
constexpr uint32_t kStg18SheetAboveFirst = 15, kStg18SheetAboveCount = 14, kStg18SheetBelowCount = 15;
// The fall groups' models (n = (F / 2) mod 16) and key time 4 F.
constexpr int32_t kStg18FallModels = 16;

// "BgClip" (level 0): viewport 0's land mask from its area every frame.
void Stage18BgClip(Task* task);
// "BgExec" (level 1): the ambient sound above the water.
void Stage18BgExec(Task* task);
// "BgExec"'s sorted pass: the sheets, the falls and the debris switch.
void Stage18WaterDisplay(Task* task);
// "Bg2Exec"'s sorted pass: the distant scenery.
void Stage18Bg2Display(Task* task);
// True when the camera eye height e counts as above water level L (the
// view crossing L counts as under the water).
bool Stage18EyeAboveWater(float eyeY, float level);
// The stage's object archive ("objtex_stg18") and background ("bgtex18")
// lists: the looks of the stage data draw with them when their own lists are
// not bound.
struct VxTexlist;
VxTexlist* Stage18ObjectTexlist();
VxTexlist* Stage18BackgroundTexlist();
// The module's tasks (null while none).
extern Task* Stage18BgTask;
extern Task* Stage18Bg2Task;
