// Stage 11 ("STG11   "): the dark base of the scientist's walker. Its module
// runs the shared stage frame (src/stagecommon/stage_skeleton.h) in the
// skeleton's order with stage 11's values: the land through the sorted queue
// of 128 with the light-centre mode and the particle-blend override on; the
// visibility map of the stage's picture with its 16 colours; "objtex_stg11",
// "efftex_common", "objtex_common" and the land's list (no background table);
// the stage's set files and the 92-row object list; cameras, particles, the
// default lights and "stg11_light.bin"; the stage's stream in every play; no
// paths; the background task "BgExec" (the shutter manager, the alarm's
// siren, the opening hint; the player's spot light and the alarm's two
// turning red lights) with the light-shader mode 1 while it lives; the death
// zones; the stage motion; the object hooks (ring scatter, item panel, the
// glow sphere of slot 10, each only when empty); the fog files
// "stg11_fog.bin" and "stg11_fogB.bin" (the exec starts the fog task); the
// object-light manager; "mh0011" and the hint boxes of "bh0011" when none are
// loaded; the stage hooks; the bank with the stage's 15-row effect table;
// "BrokenDownSmokeExec"; last the explosion hook of the light flashes
// (src/stg11/light_bomb.h).
//
// The free clears the explosion hook first, undoes the frame's steps, ends the
// players' stage motions and clears the particle-blend override last.
//
// Without "objLandTable0011" or "texlist_landtx11" in the data module the
// select refuses the mode (said in the debug output), as for a missing mode
// file.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/stagecommon/stage_rows.h"

struct ObjectList;
struct SeTable;
struct StageFrame;
struct StageLight;
struct StageObjectLoad;

extern ModeDescriptor Stg11Mode;
void Stg11Select();
void Stg11Init();
void Stg11Free();
int32_t Stg11Exec();

constexpr int32_t kStg11Stage = 11;
constexpr int32_t kStg11SortQueue = 128;
constexpr int kStg11ObjectRows = 92;
constexpr int kStg58ObjectRows = 93;
extern const StageRowSpec kStg11Rows[kStg11ObjectRows];
extern const StageRowSpec kStg58Rows[kStg58ObjectRows];
// The rows whose objects the program has not built yet (enemy kinds without a
// loader, the panel): they only keep to their range.
constexpr const char* kStg11RangeOnly = "RANGE ONLY";

// The base's own objects, asked before the common names (stage 13's
// "FENCES" and "FENCEL" and stage 34's "LAZER" are other objects), and the
// load function of any other row name: "RANGE ONLY" keeps to its range (said
// once), else the common objects' and enemies'.
extern const StageObjectLoad kStg11ObjectLoads[];
extern const int32_t kStg11ObjectLoadCount;
TaskCallback FindBaseRowLoad(const char* name);

// The death zones' name in the stage data.
constexpr const char* kStg11DeathZonesName = "korvaleDeathZones0011";
constexpr const char* kStg58DeathZonesName = "korvaleDeathZones0058";

// "BrokenDownSmokeExec" for player 0, made unless one runs.
void KeepBaseSmokeTask();

const ObjectList* Stg11ObjectList();
const StageFrame& Stg11Frame();

// The visibility map's colours (one table for every mode) and its grid.
constexpr int kStg11VisibilityRows = 16;
extern const LandVisibilityColour kStg11VisibilityColours[kStg11VisibilityRows];
constexpr VxVector kStg11VisibilityOrigin{-25.0f, 0.0f, 60.0f};
constexpr VxVector kStg11VisibilityCell{12.7214f, 0.0f, 12.7124f};

// The stage's 15-row effect table (shared with stage 58).
const SeTable* Stg11SeTable();
// The stage's two default lights (shared with stage 58).
const StageLight* const* Stg11DefaultLights();

// The background task the module made (null: none), shared by both modules.
extern Task* StageBgTask;

// The light-shader mode word while a background task of the base lives.
constexpr int kBaseLightShaderMode = 1;
constexpr int kDefaultLightShaderMode = 2;

// The player light (slot 1; stage 58 gives player 1 slot 2): spot kind 2,
// cone 35, attenuation (1, 0, 5.8333e-05), colour (1, 1, 0.8), 10 above the
// player and 8 back along its direction (-1, -0.05, 0) turned about Y by
// 0x8000 minus the player's Y angle, in view space.
void PlacePlayerSpotLight(int slot, const ObjectWork* player);

// The alarm: on while zone A (bit 30 without 31) or zone B (28 without 29) of
// the shutter flags is on. Its siren sounds every 55th frame.
constexpr uint32_t kAlarmSirenEvery = 55;
constexpr int32_t kAlarmSirenEffect = 5;
constexpr int32_t kAlarmSirenFrames = 50;
bool Stage11AlarmOn();

// "BgExec": the shutter manager made when missing, the alarm's siren, the
// opening hint (voice 1909 only in the stage clock's first 10 frames; the
// hint bit set all the same).
void Stage11BgExec(Task* task);
// The main pass, ahead of the land: the player light; while the alarm is on,
// slot 2 and slot 3 turning red spot lights, else both off. A slot a live
// flash holds (LightBombMask) is left to the flash; last the live flashes'
// lights are placed in the view being drawn.
void Stage11BgDisplay(Task* task);
// Every live flash's light (slots 3 and 4) placed in the current view: the
// land, drawn before the flashes' own displays, is lit by them too.
void PlaceLiveFlashLights();
// Lights 1 to 4 off, the light-shader mode back to 2, StageBgTask cleared
// when it is this task.
void Stage11BgDestructor(Task* task);
