// Stage 20 ("STG20   "): the first duel of the two walkers, fought in the
// yard of stage 12 (its sky, its sea and its yard objects).
//
// The init first loads the opponent: the walker the user does not drive, as
// player 1 (src/stagecommon/walker_duel_stage.h), with the yard's duel control
// and the walkers' smoke; a character other than the two walkers meets
// nobody. Then it runs the shared stage frame
// (src/stagecommon/stage_skeleton.h) with the yard's tables: the land
// "objLandTable0020" with a sorted queue of 128 and the light-centre mode,
// "texlist_landtx20" in the land pair, "set0020_s.bin" and "set0020_u.bin"
// (at least 1024 entries) with the 56-row object list (stage 12's yard
// objects found by the names its module adds), cameras, particles, the two
// default lights and "stg20_light.bin", the background task "BgExec" (the
// shared ripples' step, the sky at the camera with the fog off, the shared
// sea in the sorted pass), the death zones, the object hooks (ring scatter,
// item panel, the water-surface splash with its textures and the walkers'
// fireball core, each only when empty), "stg20_fog.bin" with the fog left off
// until the first background display, "mh0020", the stage hooks, the music
// "BOSS_03.ADX" (requested after the fade-in) and the sound bank with the
// stage's effect table.
//
// The mode's exec (WalkerDuelExec, shared with stage 29) keeps the boss-point
// camera on the opponent.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct StageFrame;
struct StageLight;
struct VxObject;
struct VxTexlist;

extern ModeDescriptor Stage20Mode;
void Stage20Select();
void Stage20Init();
void Stage20Free();

constexpr int32_t kStage20Number = 20;
constexpr int kStage20ObjectRows = 56;
constexpr int32_t kStage20SortQueue = 128;
constexpr int32_t kStage20SetMinimum = 1024;
constexpr const char* kStage20SetFiles[2] = {"set0020_s.bin", "set0020_u.bin"};
constexpr const char* kStage20Music = "BOSS_03.ADX";
constexpr const char* kStage20FogFile = "stg20_fog.bin";
constexpr const char* kStage20LightFile = "stg20_light.bin";
constexpr const char* kStage20Messages = "mh0020";
constexpr const char* kStage20DeathZonesName = "korvaleDeathZones0020";
// The attribute mask of the yard's death zone.
constexpr uint32_t kStage20DeathZoneMask = 0x203FFFFu;
// The first row of stage 12's objects in the list (rows 36 to 53), and the
// prefix of the names stage 12's module adds them under for this list.
constexpr int kStage20YardFirstRow = 36, kStage20YardRows = 18;

const ObjectList* Stage20ObjectList();
const StageFrame& Stage20Frame();
extern const StageLight kStage20DefaultLights[2];

// "BgExec"'s main display: the sky at the camera's ground point with the fog
// off, the fog on again after it.
void Stage20BgDisplay(Task* task);

// What the init took from the stage data (null: missing, said once).
struct Stage20Data {
    VxObject* sky;
    VxTexlist* skyTexlist;
    VxObject* sea;
    VxTexlist* seaTexlist;
};
extern Stage20Data Stage20DataNow;
// The yard's caption list the control fills from the opponent's archive.
VxTexlist* Stage20CaptionList(int32_t characterId);
