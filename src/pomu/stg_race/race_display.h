// The race's managers and on-screen display: the racers' introduction plates,
// the start, goal, congratulations and try-again signs, the prize toy's
// presentation, the course map, the position, the stamina gauge with the
// cheering that boosts a racer, and the race time with the group's best line.
//
// Each manager is a level-2 task with an ObjectWork; it draws in the display
// pass after the main one (over the 3-D scene) on the 640 x 480 screen. Signs
// keep their phase in the action byte, the beat in the character byte, the
// phase timer in the 16-bit counter, and their alpha and scale in scale x and
// scale y (the pop-in of `AL_ScaleInStep`). Signs free themselves; the map,
// position, stamina and time managers live until the area ends (the time
// manager also at race state 12).
#pragma once
#include <cstdint>

#include "port/vx_sprite.h"

struct Task;
struct VxTexlist;

// ---- Sprites ----
// The race's sprite frames over the first texture of "AL_RACE_ADV_TEX":
// 0-7 positions 1 to 8, 8 the position mark, 9/10 the second start sign,
// 11 goal, 12/13 the first start sign, 14/15 congratulations, 16 try again,
// 17 the gauge frame, 18 the time label, 19-28 digits, 29 time separator,
// 30 best-time label, 41 its separator, 42-44 the cheer icon, 53 + s the own
// map marker of slot s, 61 + s another racer's.
constexpr int32_t kRaceAdvFrames = 69;
extern const VxSpriteFrame RaceAdvSprites[kRaceAdvFrames];
// The course map's two frames over the map list: 0 its frame ("map_all"),
// 1 the map (the course kind's texture).
extern const VxSpriteFrame RaceMapSprites[2];
// The loaded "AL_RACE_ADV_TEX" list of the area's texture-list slot 1, null
// when not loaded.
VxTexlist* ALR_AdvTexlist();

// ---- Introduction plates ----
// A child of the racer's task running ALR_IntroPlateExec; null without a racer.
Task* ALR_CreateIntroPlate(Task* racer);
void ALR_IntroPlateExec(Task* task);

// ---- Signs ----
// The start manager: the first sign for a beat, then race state 3 and
// ALR_StartRacers, the second sign for a beat, then its fade. `beat` is the
// opening's beat (ALR_BeatLength of the mode); 0 takes the mode's.
Task* ALR_CreateStartManager(int32_t beat);
Task* ALR_CreateGoalManager();
Task* ALR_CreateCongratulations();
Task* ALR_CreateTryAgain();
// The prize toy's presentation: `garden` 0 a creature's toy, 1 a garden toy.
// A toy number outside its model table draws nothing.
Task* ALR_StartToyPresenter(int32_t toy, int32_t garden);
// The toy a presenter task shows and its kind (-1 and 0 for no presenter).
int32_t ALR_PresentedToy(const Task* presenter, int32_t* garden);
constexpr int32_t kRaceToyModels = 16;  // each model table's rows

// ---- The course map ----
Task* ALR_CreateMapManager();
// The course map's texture list {the kind's map, "map_all"}, built once in one
// block of the memory manager; released with its block.
void ALR_LoadMapTextures(int32_t kind);
void ALR_ReleaseMapTextures();
VxTexlist* ALR_MapTexlist();
// A racer's point on the map from its world x and z.
void ALR_MapPoint(float x, float z, float out[2]);

// ---- Position, stamina, time ----
Task* ALR_CreateRankManager();
Task* ALR_CreateRankManagerFor(int32_t slot);
// Null when the slot has no racer.
Task* ALR_CreateStaminaManager();
Task* ALR_CreateStaminaManagerFor(int32_t slot);
Task* ALR_CreateTimeManager();
// The last slot a player cheered for (-1 none): the race camera's view switch
// reads and clears it.
extern int32_t RaceLastCheerSlot;
// One frame's drain toward the target: (stamina - target) / 1000 + 18.
int32_t ALR_StaminaDrain(int32_t stamina, int32_t target);
// The stamina manager's step for a slot (its exec): the cheer, then the drain.
void ALR_StaminaStep(int32_t slot, int32_t* cooldown);
// The display place of a slot in a multi-player race.
void ALR_SlotDisplayPlace(int32_t slot, float out[2]);
