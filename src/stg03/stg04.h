// Stage 4 ("STG04   "): the rain-soaked forest. Its module runs the shared
// stage frame (src/stagecommon/stage_skeleton.h) in the first stages' order
// with stage 4's values: in two-player play the music starter "BgmStart"
// first; the land through the sorted queue of 128 with its point lights, and
// the visibility map of the stage's picture (its name from the stage data)
// read with the fourteen-row colour table as its bound; the object texture
// table ("objtex_stg04", "efftex_common", "objtex_common", the nameless pair
// of "texlist_landtx04") with the stage's model arrays and the background
// table ("bgtex04") with the sky's; the set files and the 83-row object list;
// cameras, particles, the two default lights and "stg04_light.bin"; the music
// in one-player play; the three rails; the background task "BgExec" (level
// 1) with the sky; the two death zones; the stage motions
// (Stg04RegisterMotions); the common object hooks of slots 0 and 9 and the
// splash textures; the fog task of "stg04_fog.bin", the fog then off; the
// object-light manager; "mh0004" and "bh0004"; the stage hooks; the rain of
// each present player (3,000 drops, 300 each in two-player play); the sound
// bank with the six-row effect table.
//
// The mode's exec renews the ambient loop (effect 0x5, owned by the mode
// task, 10 frames) each frame. The free sets the fog off, frees both rains,
// then undoes the init: the hint-box texts, the messages, the object-light
// manager, the fog (off again), the splash textures, the hooks, the
// particles, the texture lists, the placements, the land with its visibility
// map, the players' motions and the stage motions.
//
// The sky: a dome, a cloud layer turning about Y by 6 a frame and a mist
// turning by 8 whose texture is one of ten, a new one every two frames, all
// drawn round the viewport's camera with fog off; a viewer beyond x 6530.394
// and below y -1827 (the deep area) sees them 1,317 units lower.
//
// Without "objLandTable0004" in the data module the select refuses the mode
// (said in the debug output), as for a missing mode file.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/stagecommon/stage_rows.h"

struct LandVisibilityColour;
struct ObjectList;
struct SeEntry;
struct SeTable;
struct StageFrame;
struct StageLight;

extern ModeDescriptor Stg04Mode;
void Stg04Select();
void Stg04Init();
void Stg04Free();
int32_t Stg04Exec();

constexpr int32_t kStg04SortQueue = 128;

// The music the stage asks for (the demo stream while a demo plays or
// records), or null when the stage data lacks it.
const char* Stg04MusicTrack();
// The visibility picture's name from the stage data, or null.
const char* Stg04PictureName();

const ObjectList* Stg04ObjectList();
const SeTable* Stg04SeTable();
const StageFrame& Stg04Frame();

// ---- Static tables

// One row of the object list (src/stagecommon/stage_rows.h).
constexpr int kStg04ObjectRows = 83;
extern const StageRowSpec kStg04Rows[kStg04ObjectRows];
// Rows the sample tree and the tests name.
constexpr uint16_t kStg04RowRing = 0, kStg04RowSpringA = 1, kStg04RowSpringB = 2, kStg04RowRolTuta = 9,
                   kStg04RowModMod = 13, kStg04RowShoukou = 14, kStg04RowSlGate = 15, kStg04RowToboku = 16,
                   kStg04RowBangieTuta = 17, kStg04RowJp = 18, kStg04RowJpFar = 19, kStg04RowJo = 20,
                   kStg04RowJoFar = 21, kStg04RowYokoTuta = 22, kStg04RowTateTuta = 23, kStg04RowTobokuFar = 24,
                   kStg04RowShoukouK = 25, kStg04RowTaimatu = 26, kStg04RowGoal = 28, kStg04RowHintBox = 48,
                   kStg04RowPic = 74, kStg04RowSaku = 75, kStg04RowTaki = 76, kStg04RowBoxShoukou = 77,
                   kStg04RowJo2 = 80, kStg04RowJo2Far = 81, kStg04RowNoInput = 82;

// The effect table: ids 0x00-0x04 cues 0-4 of slot 5; 0x05 cue 0 of slot 6
// with priority 2 and flags 2 (channel group B), the ambient loop.
constexpr int kStg04SeRowCount = 6;
extern const SeEntry kStg04SeRows[kStg04SeRowCount];
constexpr int32_t kStg04AmbientEffect = 0x5;
constexpr int32_t kStg04AmbientFrames = 10;

// The main light (slots 0, 2, 3) and the second light (slot 1).
extern const StageLight kStg04DefaultLights[2];

// The visibility map: the picture's palette colours and the land-entry bits
// each makes visible, its corner and the units one pixel covers (x by z).
constexpr int kStg04VisibilityRows = 14;
extern const LandVisibilityColour kStg04VisibilityColours[kStg04VisibilityRows];
constexpr VxVector kStg04VisibilityOrigin = {-1400.0f, 0.0f, 6881.082f};
constexpr VxVector kStg04VisibilityCell = {31.683168f, 0.0f, 31.66227f};

// The stage's death-zone list (two zones, flags 0x203FFFF) and path list
// (three rails, each with the rail control).
constexpr const char* kStg04DeathZonesName = "korvaleDeathZones0004";
constexpr const char* kStg04PathsName = "korvalePaths0004";

// ---- The music starter (two-player play)

// While the sequence is in play (16) and both players hold the start pose
// (action 54): at the start countdown's counters (1, 10) the music fades in
// with the stage's stream; before them (first counter below 1, or 1 with the
// second below 10) it is stopped. While the stage fades in (7) a music
// stream player still attached is stopped.
void Stg04BgmStart(Task* task);

// ---- The sky

// The deep area: a camera beyond this x and below this y sees the sky this
// much lower.
constexpr float kStg04DeepX = 6530.394f;
constexpr float kStg04DeepY = -1827.0f;
constexpr float kStg04DeepDrop = 1317.0f;
constexpr int32_t kStg04MistTextures = 10;
// The background task: for viewports 0 and 1 (up to the first without a
// camera) bit v of the action byte says that viewport's camera is in the
// deep area; the spare word counts 0..13; angle y turns by 8 (the mist) and
// angle x by 6 (the cloud layer) a frame.
void Stg04BgExec(Task* task);
// The dome (display pass 1) and the cloud layer and mist (pass 2).
void Stg04BgDisplay(Task* task);
void Stg04BgSortedDisplay(Task* task);
// The sky's records (dome, cloud layer, mist and its ten textures, the sky's
// texture list) and the rain's streak taken from the stage data (the init
// does it after the texture lists), and forgotten (the free, with them).
void Stg04TakeSky();
void Stg04ForgetSky();
// The mist texture drawn at a stage frame count.
inline int32_t Stg04MistTexture(uint32_t stageFrame) { return int32_t((stageFrame >> 1) % 10u); }

// The module's two rain tasks (player 0's and player 1's), null when none.
extern Task* Stg04RainTasks[2];
