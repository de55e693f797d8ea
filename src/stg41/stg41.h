// Stage 41 ("STG41   "): the two-player treasure hunt on the gorge of two
// floors (the gorge's objects, textures and music). Its module runs the later
// stages' frame (src/stagecommon/stage_skeleton.h) with: the clear colour the
// average of 0x3232AA three times; "BgClip" writing each viewport's land mask
// from its player's height band and x; the land "objLandTable0041" into the
// point-light land manager, "objtex_stg16", "efftex_common", "objtex_common"
// and the land's list, "bgtex41"; the set files (two-player forms in
// two-player play) over the 85-row list; cameras, particles; lights A (slots
// 0, 2, 3) and B (slot 1), "CalcLightForPlayer", "stg41_light.bin"; the
// gorge's stream (set and played unless a mini event is pending); no paths;
// "BgExec" (the hum that follows the players' height); the death zone; the
// object hooks 0 to 6 and 8 (each only when empty); "stg41_fog.bin" with the
// fog switched off unless held; the object-light manager; the hunt (hint keys,
// "eh0041", piece lists), "mh0041", "bh0041" when none is loaded; the players'
// "SmokeExec" tasks; the stage hooks; "se_ac_wc.mlt". The mode's first exec
// makes "Bg2Exec" (the glowing light model) and then does nothing.
//
// The band flags, the last positions and heights and the two player lights
// are kept from one play to the next (the init does not reset them).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/object/stage_lights.h"

struct ObjectList;
struct SeTable;
struct StageFrame;

extern ModeDescriptor Stage41Mode;
void Stg41Select();
void InitStage41();
void FreeStage41();
// The mode's exec: "Bg2Exec" on its first call, then EmptyFunction.
int32_t Stage41ExecSetup();

constexpr int32_t kStage41Number = 41;
constexpr int kStage41ObjectRows = 85;
const ObjectList* Stage41ObjectList();
const StageFrame& Stage41Frame();
const SeTable* Stage41SeTable();
constexpr uint32_t kStage41BackColour = 0x3232AAu;
constexpr const char* kStage41Bank = "se_ac_wc.mlt";

// ---- The land masks ("BgClip")

// The band: 1 (low) at or below 570, 0 (high) at or above 600; between them
// a player who comes up from below 570 is high at once, one who comes down
// from above 600 low at once, and otherwise keeps his band.
constexpr float kStage41LowBandTop = 570.0f, kStage41HighBandFloor = 600.0f;
uint8_t Stage41NextBand(uint8_t band, float y, float previousY);
// The mask of a band at x: low 30 (x < 580) or 0x100000; high 0xC00
// (x < -275), 0x1400 (x < 900) or 0x1C00.
uint32_t Stage41BandMask(uint8_t band, float x);
// The frame's mask writer: player i's band moved on, then his viewport's mask.
uint32_t Stage41ViewportMask(int32_t player, const VxVector& position, const VxVector& previous);
extern uint8_t Stage41BandFlags[2];

// ---- The players' lights ("CalcLightForPlayer")

// Below 600 a player is lit from (200, 600, 0): slot 10 (player 0) or 11
// (player 1) takes his record as it stood, the record is rewritten from
// f = max(0, (300 - d) / 300), d his distance from the axis (200, y, 0), and
// his light index becomes that slot; coming up to 600 or above puts his
// index back to 0 (player 0) or 1 (player 1). Player 1 only in two-player play.
void Stage41CalcLightForPlayer(Task* task);
extern StageLight Stage41PlayerLights[2];
extern float Stage41LastHeights[2];
// The records' values at the program's start.
extern const StageLight kStage41PlayerLightStart[2];
constexpr int32_t kStage41PlayerLightSlot = 10;

// ---- The hum ("BgExec")

// Owner keys: the task plus 0 to 6; each effect plays 10 frames at priority
// 1, renewed every frame.
void Stage41BgExec(Task* task);
// The distance volume: 125 within 75, 0 from 400, (400 - D) / 325 x 125
// between (truncated).
int32_t Stage41HumVolume(float distance);
// The effects of the stage's table used by the hum.
constexpr int32_t kStage41SeAxis = 0, kStage41SeHighWind = 1, kStage41SeLowWindA = 2, kStage41SeLowWindB = 3,
                  kStage41SeRoar = 4, kStage41SeHighAir = 9, kStage41SeLowAir = 10;
constexpr int32_t kStage41SeRows = 11;

// ---- The light model ("Bg2Exec", sorted display)
constexpr VxVector kStage41LightModelAt{220.0f, 320.0f, -30.0f};
void Stage41Bg2Display(Task* task);
