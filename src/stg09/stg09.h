// Stage 9 ("STG09   "): the indoor stage of cells, cages and lifts. Its
// module runs the shared stage frame (src/stagecommon/stage_skeleton.h) in
// the first stages' order with stage 9's values: the land through the sorted
// queue of 128 with its point lights chosen by height, and the visibility map
// of the stage's picture (its name from the stage data) read with the
// ten-row colour table as its bound; the object texture table with the
// stage's model arrays; the set files and the 99-row object list; cameras,
// particles, the two default lights and "stg09_light.bin"; the music (the
// stage's stream, or while a demo plays or records the demo stream, also in
// two-player play); the paths, an empty list; the background task "BgExec"
// (level 1) that draws nothing; the three death zones; the stage motions;
// the common object hooks of slots 0, 2 and 10; the fog task of
// "stg09_fog.bin", the fog then off; "mh0009" and "bh0009"; the stage hooks;
// the sound bank with the fourteen-row effect table.
//
// The mode's exec sets the dark red-brown clear colour each frame. The free
// undoes the init: the hint-box texts, the messages, the visibility map, the
// fog, the hooks, the particles, the texture lists, the placements, the land,
// the players' motions and the stage motions; last the clear colour goes
// black.
//
// Without "objLandTable0009" in the data module the select refuses the mode
// (said in the debug output), as for a missing mode file.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct SeTable;
struct StageFrame;

extern ModeDescriptor Stg09Mode;
void Stg09Select();
void Stg09Init();
void Stg09Free();
int32_t Stg09Exec();
void Stg09RegisterMotions();

// The screen's clear colour while the stage runs (ARGB, alpha 0): red 0x25,
// green 0x0D, blue 0.
constexpr uint32_t kStg09ClearColour = 0x00250D00u;
constexpr int32_t kStg09SortQueue = 128;

// The music the stage asks for: the demo stream while a demo plays or
// records (the demo byte non-zero), else the stage's own; null when the stage
// data lacks it.
const char* Stg09MusicTrack();
// The visibility picture's name from the stage data, or null.
const char* Stg09PictureName();

const ObjectList* Stg09ObjectList();
const SeTable* Stg09SeTable();
const StageFrame& Stg09Frame();
// The common object hook slots the init fills when empty: the ring scatter,
// the item panel and the glow sphere.
constexpr int kStg09HookGlowSphere = 10;
constexpr int kStg09HookSlots = 3;
extern const int kStg09HookSlotList[kStg09HookSlots];
