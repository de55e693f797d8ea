// Stage 33 ("STG33   "): the treasure hunters' duel in a closed square arena
// floating in space.
//
// The init loads the other treasure hunter into player slot 1 (the digger
// against the bat, the bat against the digger; nobody against anyone else),
// places it at its start as a rival whose miss clears the stage (kind byte 3),
// takes its pad away and starts the duel control (src/stg33/control_velisse.h).
// Then it runs the shared stage frame (src/stagecommon/stage_skeleton.h) with
// the arena's tables: the land with a sorted queue of 128, the object and
// background texture tables, "set0033_s.bin" and "set0033_u.bin" (at least 512
// entries; no variants are looked for) with the 38-row object list, cameras,
// particles, the two default lights (no light file), the music level, the
// "BgExec" task, the common hooks and the flash hook, "stg33_fog.bin" with the
// fog switched off again, "mh0033", the stage hooks, and last the music
// "BOSS_03.ADX" (set and played at once, or left to a pending mini event). No
// sound bank, death zones, paths or hint texts.
//
// "BgExec" animates the land table "objLandTable0033_uv" through the data
// module's "uvcinfo_stg33" rows and steps the warning sign's texture through
// its 13 pictures, one a frame; its display draws the space backdrop, the
// animated land table and the warning sign.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/object/objects.h"
#include "src/stg33/stg33_data.h"

struct ObjectList;
struct StageFrame;
struct StageLight;
struct VxObject;
struct VxTexlist;

extern ModeDescriptor Stage33Mode;
void SelectStage33Mode();
void InitStage33();
void FreeStage33();
// The descriptor's exec: nothing (the stage's per-frame work is done by tasks).
int32_t Stage33Exec();

constexpr int kStage33ObjectRows = 38;
constexpr int32_t kStage33SortQueue = 128;
constexpr int32_t kStage33SetMinimum = 512;
constexpr const char* kStage33SetFiles[2] = {"set0033_s.bin", "set0033_u.bin"};
constexpr const char* kStage33Music = "BOSS_03.ADX";
constexpr const char* kStage33FogFile = "stg33_fog.bin";
constexpr const char* kStage33Messages = "mh0033";
// The characters that bring a rival: the bat meets the digger and the digger
// the bat.
constexpr int8_t kStage33Digger = 4, kStage33Bat = 5;
// The kind byte of a rival whose miss clears the stage for the other player.
constexpr uint8_t kStage33RivalKind = 3;
// The common object hook slot of the flash ("CreateFlashKindEx").
constexpr int kStage33FlashHookSlot = kHookFlash;

const ObjectList* Stage33ObjectList();
const StageFrame& Stage33Frame();
extern const StageLight kStage33DefaultLights[2];

// ---- "BgExec"

// The warning sign: 13 pictures, one a frame; its tree stands at
// (0, -1100, 0).
constexpr int32_t kStage33WarningPictures = 13;
extern const VxVector kStage33WarningPosition;
void Stage33BgExec(Task* task);
void Stage33BgDisplay(Task* task);
// The warning counter of the task (the 16-bit word after its ObjectWork's
// flags); 0 without a task or work.
int32_t Stage33WarningCounter(const Task* task);

// What the module takes from the data module when the stage starts (each
// record checked to lie inside the module image) and forgets when it ends.
struct Stage33Data {
    struct LandTable* landUv;
    struct UvcInfoRecord* uvc;
    int32_t uvcCount;
    VxObject* warningTree;
    VxTexlist* warningList;
};
extern Stage33Data Stage33DataNow;
// The background task the init made (null when none).
extern Task* Stage33BgTask;
