// The golem arenas: the two stage modules of the golem fight, the hero-side
// one ("GOLEM   ", stage 64, where the golem is climbed) and the
// scientist-side one ("GOLEME  ", stage 67, where the walker shoots it).
//
// Both build the same arena, a ring of footholds around a quicksand pit with
// the golem standing in it. The init loads land, textures, placements (the
// 46-row object list), the four fixed lights, the death zone, the extra
// character motion of slot 199, the hooks, the title texture list, smoke,
// music, messages, the background task, the stage hooks, the explosion
// textures, the sound bank and the camera files; the free undoes it. The mode
// task's first exec creates the golem, the six pulleys and the foothold ring
// (less sectors 2 and 10) and then becomes the radius limiter, which keeps
// player 0 inside the ring: within 233.333 of the centre while he is on the
// ring, within 300 once he has dropped into the pit below height 120, and
// inside 233.333 again only when he is back above 120 and inside that circle.
//
// The background task "BgExec" draws the pillar, its glow rising over four
// frames and fading over 55 once a second, and the flowing quicksand
// (additive, without depth writes on the hero side).
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"

struct ObjectList;
struct ObjectWork;
struct SeTable;
struct StageLight;
struct Task;
struct VxMotion;

enum GolemArenaVariant : int32_t { kGolemArenaHero = 0, kGolemArenaScientist = 1 };

extern ModeDescriptor BossGolemMode;   // "GOLEM   "
extern ModeDescriptor BossGolemeMode;  // "GOLEME  "
void BossGolemSelect();
void BossGolemeSelect();
void BossGolemInit();
void BossGolemeInit();
void BossGolemFree();
void BossGolemeFree();
// The mode task's first exec: the golem, the pulleys and the footholds, then
// the radius limiter takes over the mode task. Called again without a mode
// task to take over, it runs the limiter.
int32_t BossGolemExecSetup();
int32_t BossGolemeExecSetup();

// The player radius limit the limiter keeps (233.333 or 300.0).
extern float RingRadiusLimit;
constexpr float kGolemRingRadius = 233.333f;
constexpr float kGolemPitRadius = 300.0f;
constexpr float kGolemRingHeight = 120.0f;
// One step of the limiter on a player's object work (null: nothing).
void LimitPlayerToRing(ObjectWork* player);
// The limiter as the stage exec: player 0.
int32_t GolemRingExec();

// The arena currently built (-1 none).
extern int32_t GolemArenaVariantNow;

// The object list of a variant: 46 rows, object-list number 2.
constexpr int kGolemObjectRows = 46;
constexpr int kGolemUdreelRow = 28;
constexpr int kGolemUgokidaiRow = 45;
const ObjectList* BossGolemObjectList(int32_t variant);
// The stage sound table: 16 rows, cue n of cue-sheet slot 5.
const SeTable* BossGolemSeTable();
// The four fixed stage lights.
extern const StageLight kBossGolemLights[4];

// Slot 199 of the character motion table and the motion's node count.
constexpr int32_t kGolemMotionSlot = 199;
constexpr int16_t kGolemMotionNodes = 62;
// The motion this stage put into slot 199 (null when it put none).
extern VxMotion* GolemSlotMotionOwned;

// The music of both arenas.
inline constexpr const char* kGolemMusic = "boss_02b.adx";

// The pillar's glow colour at a game frame: alpha in the top byte over white.
uint32_t GolemPillarColour(uint32_t frame);
// The "BgExec" display of each variant.
void GolemBgDisplay(Task* task);
void GolemeBgDisplay(Task* task);
extern Task* GolemBgTask;
