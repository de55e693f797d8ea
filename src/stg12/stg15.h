// Stage 15 ("STG15   "): the split-screen battle version of stage 12, a yard
// of its own built from stage 12's objects. Its module runs the shared stage
// frame in the skeleton's order with stage 15's values: the early task
// "BgmStart"; the land through the sorted queue of 128 in the light-centre
// mode; no visibility map; the texture table "efftex_common",
// "objtex_common", "objtex_stg15p" without a land pair (the land's list
// "texlist_landtx15" is bound as the sixteenth entry of the first
// texture-list group, so that the tables' textures reach the land by name)
// and the background's "bgtex15"; the set files "set0015_s.bin" and
// "set0015_u.bin" with the 83-row list; cameras, particles,
// "stg15_light.bin"; no music request (the battle track starts from the
// two-player start) and no paths; the background task "BgExec" (the shared
// ripples' step, the sky and the water of stage 15); the death zones; no
// stage motions; the object hooks of stage 12 (the water-surface splash, the
// splash textures, the walkers' fireball core); the fog task of
// "stg15_fog.bin" with the fog left off; "mh0015" and the hint boxes of
// "bh0015" when none are loaded; the stage hooks; a smoke task for player 0
// and one for player 1 when he is there; stage 12's bank and effect table.
//
// The free undoes the init; no stage-motion clean-up. A view the
// hide-objects mode hides draws neither sky nor water.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/texture.h"
#include "src/stagecommon/stage_rows.h"
#include "src/kernel/task.h"

struct ObjectList;
struct StageFrame;
struct VxObject;
struct VxTexlist;

extern ModeDescriptor Stg15Mode;
void Stg15Select();
void Stg15Init();
void Stg15Free();
int32_t Stg15Exec();

constexpr int32_t kStg15Stage = 15;
constexpr int32_t kStg15SortQueue = 128;
// The two-player start's phase and frame at which the battle track starts.
constexpr int32_t kStg15BattlePhase = 1, kStg15BattleFrame = 29;
// The ripples' height cap of stage 15's water.
constexpr float kStg15WaterRippleCap = 800.0f;

const ObjectList* Stg15ObjectList();
const StageFrame& Stg15Frame();

// "BgmStart" (level 0): in the play sequence, while both players hold the
// start pose, the battle track fades in and is requested on the frame the
// start effect reads frame 29 of its phase 1; later frames of phase 1 change
// nothing; earlier frames and other phases stop the music. In the fade-in
// sequence the music's stream player stops.
void BgmStartBattle15(Task* task);
// The main pass: for a shown view, the sky at the camera's ground point with
// the fog off, the fog on after it.
void DrawStage15Sky(Task* task);
// The sorted pass: for a shown view, the water at the camera's ground point
// and its offset with the fog off.
void DrawStage15Sea(Task* task);
// The water rebuilt as the shared water is (cap 800), with the shared list's
// count but an empty ripple array of its own, and drawn at the current
// matrix.
void DrawRippledWaterSurfaceStage15();
// Whether the hide-objects mode hides the view being drawn.
bool Stg15ViewHidden();

// The smoke tasks the init made or found (null: none).
extern Task* Stg15SmokeTasks[2];
// The stage data the init took (null: missing).
extern VxObject* Stg15Sky;
extern VxTexlist* Stg15SkyTexlist;
// The texture-list group the land's list is bound into: fifteen lists of the
// stage data, the land's list as the sixteenth entry, the end.
constexpr int kStg15GroupLists = 15;
extern TexlistGroupEntry Stg15FirstGroup[kStg15GroupLists + 2];

// The object list (src/stagecommon/stage_rows.h): stage 12's rows in their
// places, stage 12's own objects from row 63 on.
constexpr int kStg15ObjectRows = 83;
extern const StageRowSpec kStg15Rows[kStg15ObjectRows];
// Rows the sample tree and the tests name.
constexpr uint16_t kStg15RowRing = 0, kStg15RowGoal = 14, kStg15RowLightSw = 62, kStg15RowFigQy = 63,
                   kStg15RowFigEne = 64, kStg15RowStopper = 66, kStg15RowSignal = 67, kStg15RowRader = 68,
                   kStg15RowContA = 70, kStg15RowContB = 71, kStg15RowTruck = 73, kStg15RowLightW = 80,
                   kStg15RowPela = 81, kStg15RowBalloonGenerator = 82;
// The stage's death-zone list.
constexpr const char* kStg15DeathZonesName = "korvaleDeathZones0015";
