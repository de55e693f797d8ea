// Stage 13 ("STG13   "), for now: the stage frame with stage 13's values and
// its object list. Its select refuses the mode when the data module lacks the
// land table or the land texture list; its init and free are the frame's
// (the land's draw distance 3,000, x 0.75 in two-player play, the sorted land
// queue of 128, the two default lights, "stg13_light.bin", the fog task with
// "stg13_fog.bin", "mh0013", the stage motions of "header_stg13", the 18-row
// effect table); its free then ends the players' stage motions. The rows of
// the object list whose objects the program does not have yet only keep to
// their range, so the set files' row numbers keep their meaning.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct SeTable;
struct StageLight;
struct StageFrame;
struct VxVector;

extern ModeDescriptor Stg13Mode;
void Stg13Select();
void Stg13Init();
void Stg13Free();
int32_t Stg13Exec();
// The two-player music task's exec ("BgmStart").
void Stg13BgmStartExec(Task* task);
extern int32_t Stg13MusicCounter;
// The paths the init took from the stage data (bad records are left out).
extern int32_t Stg13PathCount;

constexpr int kStg13ObjectRows = 102;
const ObjectList* Stg13ObjectList();
const SeTable* Stg13SeTable();
const StageFrame& Stg13Frame();
extern const StageLight kStg13DefaultLights[2];
constexpr float kStg13DrawDistance = 3000.0f;
constexpr float kStg13TwoPlayerDrawScale = 0.75f;
constexpr int32_t kStg13SortQueue = 128;
// The rows of the stage's own objects start here (the ones before are the
// common objects, the enemies and the shared placeholders).
constexpr int kStg13FirstOwnRow = 59;

// The start voice, played on the step the clock shows 0'00"10 in one-player
// play outside missions and demos.
constexpr int32_t kStg13StartVoice = 1806;
// Below this height a player misses (while no miss runs and he is not missing).
constexpr float kStg13FallHeight = -22195.0f;

// The background task ("BgExec"): the sky at the camera, then the five
// scenery pieces, each drawn only while its anchor's view depth lies strictly
// between kStg13SceneryNear and kStg13SceneryFar.
constexpr int kStg13SceneryPieces = 5;
extern const VxVector kStg13SceneryAnchors[kStg13SceneryPieces];
constexpr float kStg13SceneryNear = -80.0f, kStg13SceneryFar = 1500.0f;
bool Stg13SceneryDepthDrawn(float depth);

// The no-input zones (row "NOINPCOL"): the load, the zone's exec (a player
// whose newest history position is nearer than the zone's first scale value
// sets his bit, 1 or 2, in the no-input task's mask), and the no-input task
// (level 0, "NoconTask"), which clears the action-button bytes of the players
// in its mask and then the mask. The task lives until the general clean-up;
// its destructor clears the pointer.
void ObjectNoInputZone(Task* task);
void NoInputZoneExec(Task* task);
void NoconTask(Task* task);
extern Task* Stg13NoconTask;
