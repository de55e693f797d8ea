// Stage 8 ("STG08   "): the guarded building of two floors (the lower one
// below y = -210). Its module runs the shared stage frame
// (src/stagecommon/stage_skeleton.h) in the first stages' order with stage
// 8's values: the land through the sorted queue of 128 with its point lights
// chosen by height; the object texture table and the stage's model arrays;
// the set files and the 85-row object list; cameras, particles, the two
// default lights and "stg08_light.bin"; the music; the stage paths; the
// background task "BgExec" (level 1); the death zones; the stage motions; the
// common object hooks of slots 0, 2, 3 and 4; fog A "stg08_fog.bin" and fog B
// "stg08_fogB.bin", the fog then off; "mh0008", "bh0008", the hint key table,
// "eh0008", the piece paths and the piece look; the stage hooks; the sound
// bank with the seven-row effect table; then each player's breath, in
// two-player play the land's floors made solid or drawn by height, and the
// sorted land's point-light probe height 50.0. Its free undoes them (the land
// attributes restored, the probe height back to 150.0).
//
// The mode's exec keeps the fog manager alive, turns the three colour
// switches into radio buttons that choose Stg08SwitchColour, asks the hint
// voices of one-player story play once each, and makes a player fallen below
// y = -1100 miss.
//
// The background task sets the stage's clear colour each frame, puts fog A or
// fog B into the fog manager by bit 0 of its next-action byte (the fog-switch
// zones set it) and, while viewport 0's camera is on the lower floor, draws
// the cash boxes' light strips.
//
// Without "objLandTable0008" in the data module the select refuses the mode
// (said in the debug output), as for a missing mode file.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct FogData;
struct LandEntry;
struct ObjectList;
struct SeTable;
struct StageFrame;

extern ModeDescriptor Stg08Mode;
void Stg08Select();
void Stg08Init();
void Stg08Free();
int32_t Stg08Exec();

void Stg08BgExec(Task* task);
void Stg08BgDisplay(Task* task);
void Stg08BgDestructor(Task* task);
void Stg08RegisterMotions();

// The live background task, or null; bit 0 of its next-action byte chooses
// fog B.
extern Task* Stg08BgTask;
// The colour (0 to 2) the three colour switches chose; kept over a new init.
extern int32_t Stg08SwitchColour;

// The floors: the lower floor lies at or below this height.
constexpr float kStg08FloorSplit = -210.0f;
// Whether viewport 0's camera eye is on the lower floor (false while no
// camera runs).
bool Stg08CameraOnLowerFloor();
// A player below this height misses.
constexpr float kStg08DeathHeight = -1100.0f;
// The screen's clear colour (ARGB, alpha 0).
constexpr uint32_t kStg08ClearColour = 0x005A8282u;
// The two-player rule of the land: an entry with any of the bits 0x60000000
// is solid (bit 0) only on the lower floor (centre y at or below the split);
// else, unless it has bit 0x200, it is drawn (bit 31) only on the lower
// floor. The entry's attribute word after the rule. The init applies it to
// the data module's table in two-player play and keeps the words as they
// were; the free gives them back.
uint32_t Stg08TwoPlayerAttributes(const LandEntry& entry);
// The sorted land's point-light probe height while the stage runs.
constexpr float kStg08LightProbeHeight = 50.0f;
constexpr int32_t kStg08SortQueue = 128;

// The two fog records the init reads (A outside the fog zones, B inside).
FogData* Stg08FogA();
FogData* Stg08FogB();

const ObjectList* Stg08ObjectList();
const SeTable* Stg08SeTable();
const StageFrame& Stg08Frame();
// The common object hook slots the init fills when empty.
constexpr int kStg08HookSlots = 4;
extern const int kStg08HookSlotList[kStg08HookSlots];

// The hint voices of one-player story play (outside missions and demos),
// each asked once a play when its moment on the clock first comes: 2019 at
// 0'00"10, and while the stage is not cleared 2020, 2021, 2022 and 2023 at
// 1, 2, 3 and 4 minutes, 2024 at 4'55"00.
constexpr int kStg08HintVoices = 6;
constexpr int32_t kStg08FirstHintVoice = 2019;
// The voice due now (-1: none) by the story state: the mission byte, the demo
// byte, the clock and the stage-clear byte.
int32_t Stg08HintVoiceDue();
