// Stage 40 ("STG40   "): the second space station among the meteors.
//
// Stage 40 shares stage 30's kinds and step routines; its module lives beside
// stage 30's and runs the shared stage frame with its own tables: no bounds
// pass, the land with a sorted queue of 128 (draw distance 3500, 3000 in a
// two-player game; a data module without "objLandTable0040" runs the stage
// with the land off), the visibility picture with its 17-colour table, the
// object and background texture tables, the set file and the 84-row object
// list, cameras, particles, stage 30's two default lights and
// "stg40_light.bin", its music set and played at once, the 11 rails, the
// "BgExec" task, the 6 death zones, motion 86, the common hooks, "mh0040" and
// the hint boxes "bh0040", the stage hooks, the sound bank, then the fog task
// with "stg40_fog.bin" (no blend) and the low-gravity debris settings.
//
// Stage 40's "BgExec" sends meteor streaks past the camera twice as often as
// stage 30's (0.1 a frame), animates the "_uv" land through the data module's
// 16-byte "uvcinfo_stg40" rows (a row without a source pulses its colour) and
// sets players on fire while their miss runs; there is no tunnel and no fog
// blend. Its displays draw the backdrop (planets C and D, trees A and B, all
// without fog) and the "_uv" land table.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/stagecommon/uv_rows.h"

struct ObjectList;
struct StageFrame;
struct LandVisibilityColour;
struct LandTable;
struct VxTexlist;
struct VxObject;

extern ModeDescriptor Stage40Mode;
void SelectStage40Mode();
void InitStage40();
void FreeStage40();
int32_t Stage40Exec();
void AddStage40PlayerMotions();

constexpr int kStage40ObjectRows = 84;
constexpr int32_t kStage40SortQueue = 128;
constexpr int kStage40PathCount = 11;
constexpr int kStage40DeathZoneCount = 6;
constexpr int16_t kStage40MotionId = 86;
constexpr int kStage40VisibilityRows = 17;
constexpr float kStage40DrawDistance = 3500.0f, kStage40TwoPlayerDrawDistance = 3000.0f;
constexpr float kStage40VisibilityCell = 39.40887f;
extern const VxVector kStage40VisibilityOrigin;
extern const LandVisibilityColour kStage40VisibilityColours[kStage40VisibilityRows];
// The chance of a meteor streak each frame (stage 30's is 0.05).
constexpr float kStage40StreakChance = 0.1f;

const ObjectList* Stage40ObjectList();
// The load function of a space stage's own row (stage 30 rows 65-83 and 85,
// stage 40 rows 65-80, 82 and 83): the kind's loader, or the range-keeping
// placeholder for a kind the program does not have.
TaskCallback SpaceKindLoader(int32_t stage, int32_t row);
const StageFrame& Stage40Frame();
int32_t Stage40RailCount();

// ---- "BgExec" and its displays ----

namespace stg40 {
void BgExec(Task* task);
}  // namespace stg40
void Stage40BgDisplay(Task* task);
void Stage40BgSortedDisplay(Task* task);
void Stage40BgDestructor(Task* task);
void DrawStage40Sky();
extern Task* Stage40BgTask;

// What the module takes from the data module when the stage starts and
// forgets when it ends: the "_uv" land table and its list, the animation rows
// (the 16-byte rows taken into the 20-byte form, mode 1 for a row without a
// source), the backdrop trees A and B, the planets C and D and their lists.
struct Stage40Data {
    LandTable* landUv;
    VxTexlist* texUv;
    UvcInfoRecord* uvc;
    int32_t uvcCount;
    VxObject* backdrop[2];
    VxObject* planetNode[2];
    VxTexlist* backdropList[2];
    VxTexlist* planetList[2];
};
extern Stage40Data Stage40DataNow;
void Stage40TakeData();
void Stage40ForgetData();
// The meteor streaks the stage's "BgExec" asked for since the stage started.
extern int32_t Stage40StreaksMade;
