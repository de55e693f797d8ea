// The guard-robot arenas: the three stage modules of the guard-robot fights
// (stage 60 "TUNDREL ", the round arena of radius 120; stage 61 "BOSS0   "
// and stage 62 "QUORRAV ", the box arena of 400 x 350) and the routines the
// three robots share: their texture loader, the smoke at model points, the
// switching of a robot's collision shapes between harmful and harmless, and
// the placing of a robot once the stage is lost.
//
// Each init loads the arena's land, placements (an object list of 52, 46 or
// 45 rows), camera files, lights, messages, textures, sound bank and music in
// its own order (logged through SentinarkInitLog); the exec-setup creates the
// robot and gives the mode task the arena limit as its exec.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"

struct ObjectList;
struct ObjectWork;
struct SeTable;
struct StageLight;
struct Task;

enum SentinarkArena : int32_t { kSentinarkTundrel = 0, kSentinarkVorlesk = 1, kSentinarkQuorravel = 2 };

extern ModeDescriptor BossTundrelMode;  // "TUNDREL "
extern ModeDescriptor BossVorleskMode;  // "BOSS0   "
extern ModeDescriptor BossQuorMode;     // "QUORRAV "

void SelectModeBossTundrel();
void SelectModeBossVorlesk();
void SelectModeBossQuor();
void InitBossTundrelStage();
void InitBossVorleskStage();
void InitBossQuorStage();
void FreeBossTundrelStage();
void FreeBossVorleskStage();
void FreeBossQuorStage();
int32_t SetupBossTundrelStageExec();
int32_t SetupBossVorleskStageExec();
int32_t SetupBossQuorStageExec();

// The mode-task execs: player 0 kept inside the arena.
void BoxArenaExec(Task* task);
void RoundArenaExec(Task* task);
// x within [-200, 200], z within [-175, 175]; y untouched (null: nothing).
void ClampPlayerToBoxArena(ObjectWork* player);
// Beyond 120 of the centre (x, z), the position normalised as a 3D vector
// gives x and z 120 times its components; y untouched (null: nothing).
void ClampPlayerToRoundArena(ObjectWork* player);
constexpr float kSentinarkBoxHalfX = 200.0f;
constexpr float kSentinarkBoxHalfZ = 175.0f;
constexpr float kSentinarkRoundRadius = 120.0f;

// The pulsing red tint of the Quorravel fight (third display pass) and its
// colour at a game frame.
void DisplayQuorArenaTint(Task* task);
uint32_t QuorArenaTintColour(uint32_t frame);

// The arena being run (-1 none).
extern int32_t SentinarkArenaNow;

// The steps of the inits, in the order they ran for the last init (numbers
// 1 to 17 of the arena's step list; a test reads them).
constexpr int kSentinarkInitLogCapacity = 24;
extern int32_t SentinarkInitLog[kSentinarkInitLogCapacity];
extern int32_t SentinarkInitLogCount;

// The object lists (list byte 2) and their sizes.
constexpr int kTundrelObjectRows = 52;
constexpr int kVorleskObjectRows = 46;
constexpr int kQuorObjectRows = 45;
const ObjectList* SentinarkObjectList(int32_t arena);
// The arena sound table: 20 rows, cue n of cue-sheet slot 5.
const SeTable* SentinarkSeTable();
// The default stage lights A, B, C.
extern const StageLight kSentinarkLights[3];

inline constexpr const char* kSentinarkMusic = "boss_01.adx";
inline constexpr const char* kSentinarkBank = "se_ac_td.mlt";

// The robots' start positions.
extern const VxVector kSentinarkStart[3];

// The robots' textures: "grobo_tex", "grobo_title_mojitex", the robot's own
// title list (robot 0, 1, 2), "boss_pwguage_tex", "grobo_eff2_tex".
void LoadSentinarkTextures(int32_t robot);
void ReleaseSentinarkTextures(int32_t robot);
// The lists LoadSentinarkTextures fills (title: robot 0-2, else null).
struct VxTexlist;
VxTexlist* SentinarkRobotTexlist();  // "grobo_tex"
VxTexlist* SentinarkGlyphTexlist();  // "grobo_title_mojitex"
VxTexlist* SentinarkTitleTexlist(int32_t robot);
VxTexlist* SentinarkEffectTexlist();  // "grobo_eff2_tex"

// The block SpawnSmokeAtPoints reads, with `count` model-space points.
struct SmokePointParams {
    int8_t count;
    VxAngle3 angles;
    VxVector position;
};
// One dark smoke particle (size 5.0, rising by 1.0) at each point, turned by
// y, then z, then x, moved down 1.0 and placed at the position.
void SpawnSmokeAtPoints(const SmokePointParams* params, const VxVector* points);

// Every collision shape of the task: attack level 0, defence level 3.
void MakeRobotBodyHarmless(Task* task);
// Shape i gets pair i's attack (byte 0) and defence (byte 1) levels.
void RestoreShapeLevels(Task* task, const uint8_t (*levels)[2]);
// While the stage is lost: the robot stands at `point`, facing player 0; 1.
// Else nothing changes; 0.
int32_t PlaceRobotAfterLoss(Task* task, const VxVector* point);
