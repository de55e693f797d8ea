// Stage 14 ("STG14   "): the night road on stilts with shaking and falling
// road slabs, toll gates, road blocks, grind rails, lamps and boards.
//
// Its module runs the shared stage frame (src/stagecommon/stage_skeleton.h)
// in the skeleton's order with stage 14's values: the land through the
// sorted queue of 256; the visibility map with its one nine-colour table
// (the picture's name from the stage data); "objtex_stg14", "efftex_common",
// "objtex_common" and the land's list, the background's "bgtex14"; the set
// files (2048 entries at least) with the 92-row object list; cameras,
// particles, the two default lights and "stg14_light.bin"; the music (a demo
// the rival's theme, one player the stage's music, two players the
// "BgmStart" task); the sixteen paths; the background task "BgExec" (the
// ambient sound, the sky); the death zones; the stage motions of the stage
// data's motion list; object hooks 0 and 2; the fog task with
// "stg14_fog.bin"; "mh0014"; the stage hooks; the sound bank with the
// 9-row effect table. The free undoes it and then ends the players' stage
// motions.
//
// Without "objLandTable0014" or "texlist_landtx14" in the data module the
// select refuses the mode (said once in the debug output).
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct LandVisibilityColour;
struct ObjectList;
struct SeTable;
struct StageFrame;
class StageDataFinds;
struct VxObject;
struct VxTexlist;

extern ModeDescriptor Stg14Mode;
void Stg14Select();
void Stg14Init();
void Stg14Free();
int32_t Stg14Exec();

constexpr int32_t kStg14Stage = 14;
constexpr int kStg14ObjectRows = 92;
constexpr int32_t kStg14SortQueue = 256;
constexpr int kStg14SeRows = 9;
constexpr int kStg14VisibilityRows = 9;
extern const LandVisibilityColour kStg14VisibilityColours[kStg14VisibilityRows];

const ObjectList* Stg14ObjectList();
const SeTable* Stg14SeTable();
const StageFrame& Stg14Frame();

// The ambient sound of the background task: with probability 0.05 a frame,
// effect 7 at player 0 (or, with player 1 there too, at player
// StageFrameCounter & 1), each axis moved by (random - 0.5) x 530.
constexpr int32_t kStg14AmbientEffect = 7;
constexpr float kStg14AmbientChance = 0.05f;
constexpr float kStg14AmbientSpread = 530.0f;
void Stg14BgExec(Task* task);
// The sky at the view's camera with the fog off (hidden per view by the
// hide-objects mode).
void Stg14SkyDisplay(Task* task);

// "BgmStart": in play, while both players hold the start pose, the battle
// stream fades in and is requested when the start sequence's counters read
// (kStg14BattlePhase, kStg14BattleFrame); before that the music is stopped.
// While the stage fades in, BGM player 0 is stopped.
constexpr int32_t kStg14BattlePhase = 0, kStg14BattleFrame = 30;
void Stg14BgmStartExec(Task* task);

// The two-player battle stream's name (stage 14's data; stage 17 plays the
// same one), or null.
const char* RoadBattleStream();
// A NUL-ended string of the data module under the full name `name`, or null.
const char* RoadStageString(const char* name);
// A road stage's visibility picture file name: the item's override (a test's
// own name), else the string the stage data holds under the item's name; null
// when neither (said once: the stage has no visibility map).
const char* RoadVisibilityPicture(StageDataFinds& finds, int32_t item);
// The sky tree `sky` (null: nothing) drawn with the texture list `list` (null:
// the current one) at the current view's camera raised by `rise`.
void DrawRoadSky(VxObject* sky, VxTexlist* list, float rise);

// The object list's rows (stg14_rows.cpp).
struct StageRowSpec;
extern const StageRowSpec kStg14Rows[kStg14ObjectRows];
