// Stage 30 ("STG30   "): the high-speed space station among the meteors.
//
// The module runs the shared stage frame (src/stagecommon/stage_skeleton.h) in
// the skeleton's order with stage 30's tables: the bounds of the land entries
// marked for it made afresh, the land with a sorted queue of 128 (draw distance
// 4000, 3000 in a two-player game; a data module without "objLandTable0030"
// runs the stage with the land off), the visibility picture with its 18-colour
// table, the object and background texture tables, the set file and the
// 87-row object list, cameras, particles, the two default lights and
// "stg30_light.bin", the music set and played at once, the 61 rails, the
// "BgExec" task, the 18 death zones, motion 86, the common hooks, fog, "mh0030"
// and the hint boxes "bh0030", the stage hooks, the sound bank, then the two
// fog records, the fog task's blend and the low-gravity debris settings.
//
// "BgExec" (src/stg30/stg30_bg.h) does the stage's own work each frame: the
// land animation table, players burning up in the death zones, meteor streaks,
// the tunnel's falling blocks, bursts, rumble and fog; its displays draw the
// starry backdrop and the animated land table.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct SeTable;
struct StageFrame;
struct StageLight;
struct LandVisibilityColour;

extern ModeDescriptor Stage30Mode;
void SelectStage30Mode();
void InitStage30();
void FreeStage30();
// The descriptor's exec: nothing (the stage's per-frame work is done by tasks).
int32_t Stage30Exec();

// Enters the stage motion list into CharacterMotionTable (empty slots only).
void AddStage30PlayerMotions();

constexpr int kStage30ObjectRows = 87;
constexpr int32_t kStage30SortQueue = 128;
constexpr int kStage30PathCount = 61;
constexpr int kStage30DeathZoneCount = 18;
constexpr int16_t kStage30MotionId = 86;
constexpr int kStage30VisibilityRows = 18;
constexpr float kStage30DrawDistance = 4000.0f, kStage30TwoPlayerDrawDistance = 3000.0f;

const ObjectList* Stage30ObjectList();
const StageFrame& Stage30Frame();
extern const StageLight kStage30DefaultLights[2];
extern const LandVisibilityColour kStage30VisibilityColours[kStage30VisibilityRows];
constexpr float kStage30VisibilityCell = 52.63158f;
extern const VxVector kStage30VisibilityOrigin;

// The number of rails the last init handed to the path manager.
int32_t Stage30RailCount();
