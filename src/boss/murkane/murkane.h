// The ghost boss arena ("MURKANE ", stage 63): a round floor at height -40
// about (200, 0) with a column in its middle, the set-object manager with the
// arena's 48-row object list, six stage lights, the music, messages and the
// sound bank with the arena's 20-row sound table. The mode task's first exec
// creates the boss (bogy.h) and then keeps player 0 within 260 of (200, 0)
// every frame.
//
// The arena's sandglasses (the boss's sand timer) are the common sandglass
// (src/stagecommon/chamber_sandglass.h) with rules and a registry of the
// arena's own; its doors ("DOOR", murkane_door.h) follow them by key.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"

struct ObjectList;
struct ObjectWork;
struct SeTable;
struct StageLight;
struct Task;

// ---- The mode

extern ModeDescriptor BogyStageMode;  // "MURKANE "
// The row's prolog: makes the descriptor current.
void SelectBogyMode();
// Loads and starts the arena; FreeBogyStage undoes it.
void InitBogyStage();
void FreeBogyStage();
// The mode task's first exec: creates the boss at (0, -40, 0), yaw 0, about
// the arena centre (200, -40, 0), then hands the mode task BogyStageExec.
int32_t SetupBogyStageExec();
// The mode task's exec: the arena clamp once a frame.
void BogyStageExec(Task* modeTask);

// ---- The arena

constexpr float kBogyArenaCentreX = 200.0f;
constexpr float kBogyArenaCentreZ = 0.0f;
constexpr float kBogyFloorY = -40.0f;
constexpr float kBogyArenaLimit = 260.0f;
inline constexpr VxVector kBogyArenaCentre = {kBogyArenaCentreX, kBogyFloorY, kBogyArenaCentreZ};
inline constexpr VxVector kBogyStartPosition = {0.0f, kBogyFloorY, 0.0f};

// Puts player 0 back on the 260 circle about (200, 0), on the same ray, when
// farther out (height unchanged); exactly 260 is left alone.
void ClampPlayerToBogyArena();
// The same step on any object work (null: nothing).
void ClampToBogyArena(ObjectWork* work);

// The arena's tables.
constexpr int kBogyObjectRows = 48;
constexpr int kBogySandglassRow = 44;
constexpr int kBogyDoorRow = 45;
const ObjectList* BogyObjectList();
constexpr int kBogySeRows = 20;
const SeTable* BogySeTable();
// Stage lights 0, 1, 2, 3, 9 and 4, in that order.
constexpr int kBogyLightCount = 6;
extern const int32_t kBogyLightSlots[kBogyLightCount];
extern const StageLight kBogyLights[kBogyLightCount];
// Light 2's diffuse at the start (the boss drives it afterwards).
constexpr float kBogyStartDiffuse = 0.6f;
// The background clear colour: the average of 0xBBBBFF, 0xFF3333FF and
// 0x3333FF, alpha dropped.
uint32_t BogyBackgroundColour();

// The files and names.
inline constexpr const char* kBogyLandTable = "objLandTableBossMurkane";
inline constexpr const char* kBogySetFiles[2] = {"set_b_Murkane_s.bin", "set_b_Murkane_u.bin"};
inline constexpr const char* kBogyMusic = "boss_02a.adx";
inline constexpr const char* kBogyMessages = "mh0063";
inline constexpr const char* kBogySoundBank = "se_ac_kbb.mlt";
inline constexpr const char* kBogyModelTexArchive = "modeltex_bossbogy";
inline constexpr const char* kBogyEffectTexArchive = "efftex_bossbogy";
inline constexpr const char* kBogyTitleTexArchive = "titletex_bossbogy";
inline constexpr const char* kBogyObjectTexArchive = "objtex_bossbogy";
constexpr uint32_t kBogyModelTexCount = 9, kBogyEffectTexCount = 42, kBogyTitleTexCount = 17, kBogyObjectTexCount = 6;
// The arena's texture lists (null until the init loaded them).
struct VxTexlist;
VxTexlist* BogyModelTexlist();
VxTexlist* BogyEffectTexlist();
VxTexlist* BogyTitleTexlist();
VxTexlist* BogyObjectTexlist();

// The set-file block the init read (null: none).
void* BogySetData();

// ---- The door (murkane_door.h) and the sand timer (murkane_sand_timer.h)
#include "src/boss/murkane/murkane_door.h"
#include "src/boss/murkane/murkane_sand_timer.h"
