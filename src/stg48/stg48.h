// Stage 48 ("STG48   "): the two-player arena furnished with the compound's
// objects, fought to battle music.
//
// Its module runs the shared stage frame (src/stagecommon/stage_skeleton.h)
// in the skeleton's order with stage 48's values: "BgmStart" first (always
// made: the battle stream at step 0, frame 12 of the two-player start, the
// music stopped before; a music player still attached is stopped while the
// stage fades in); the land manager alone with its nearest point lights at a
// draw distance of 10,000; the compound's textures with "objtex_stg47", the
// land's list in both tables, "bgtex48"; the two-player set files over the
// 89-row list (the compound's rows, ten of them rings); the two default
// lights and "stg48_light.bin"; the arena's paths; "BgExec" (the swinging
// lamps, the two animated models and the glow cones) and "BgExec2" (the far
// beacon); the death zones; the compound's stage motions; the object hooks
// 0, 2 and 10 with "SmokeExec"; the fog off and locked off until the free;
// "BrokenDownSmokeExec"; the stage hooks; the clip range (-3, -50000); the
// compound's bank and effect table; the map byte; the compound's tint;
// "E_EXPTEX" with its "ManTex" holder.
//
// The free unlocks the fog and puts back the clip range the init found.
//
// Without "objLandTable0048" or "texlist_landtx48" in the data module the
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

extern ModeDescriptor Stg48Mode;
void Stg48Select();
void Stage48Init();
void Stage48Free();
// The mode's exec: nothing of its own.
int32_t Stage48Exec();

constexpr int32_t kStg48Stage = 48;
// The stage data of the compound's objects, textures, bank and motions.
constexpr int32_t kStg48FurnishedBy = 23;
constexpr int kStg48ObjectRows = 89;
extern const StageRowSpec kStg48Rows[kStg48ObjectRows];
// The rows whose objects the program has not built yet (said once).
constexpr const char* kStg48RangeOnly = "RANGE ONLY";
TaskCallback FindArenaRowLoad(const char* name);
const ObjectList* Stg48ObjectList();
const StageFrame& Stg48Frame();
const SeTable* Stg48SeTable();

// The rows turned into rings (flags 0x10).
constexpr int kStg48RingRows[] = {33, 34, 57, 58, 59, 60, 61, 77, 78, 85};
// The rows the sample arena places.
constexpr uint16_t kStg48RowRing = 0, kStg48RowItemBox = 10, kStg48RowEnemyA = 56, kStg48RowTsubo = 63,
                   kStg48RowDai = 66, kStg48RowHashira = 69, kStg48RowUgokidai = 71, kStg48RowKaiten = 72,
                   kStg48RowBlock = 75, kStg48RowEnemyGold = 82;

constexpr float kStg48DrawDistance = 10000.0f;
constexpr float kStg48ClipNear = 3.0f, kStg48ClipFar = 50000.0f;
// The music starts at step 0, frame 12 of the two-player start.
constexpr int32_t kStg48MusicStep = 0, kStg48MusicFrame = 12;

namespace stg48 {
// "BgExec"'s main and third displays and "BgExec2"'s sorted display.
void ArenaLampDisplay(Task* task);
void ArenaLampGlowDisplay(Task* task);
void ArenaBeaconDisplay(Task* task);
// The lamps' shared pitch and swing at frame F (truncated angles).
int32_t LampPitch(uint32_t frame);
int32_t LampSwing(uint32_t frame);
}  // namespace stg48
