// Stage 35 ("STG35   "), the second section of the last story stage: a
// machine interior on the later stages' module frame (StageFrameOrder::Module
// of src/stagecommon/stage_skeleton.h) with these choices: the clear colour
// black before the first step; land "objLandTable0035" with point lights;
// "texlist_landtx35" in the nameless pairs of both texture tables (the
// background keeps the program's own lists); the two built-in lights, then
// "stg35_light.bin"; the music's fade-in and the stage's music (set and
// played unless a mini event is pending) right after the lights; no paths;
// "BgExec" with the stage's display and destructor; three death zones of the
// stage data; no stage motions; hook slots 0, 2, 7 and 9, the splash
// textures, then slot 10, each only when empty; player 0's broken-down
// smoke; the fog off (not held); the object-light manager; "mh0035"; the
// clip range (-3, -50000); bank "se_ac_cc_e.mlt". Its free undoes them in the
// frame's order, with no player poses and no stage motions.
//
// The exec-setup places seven invisible wall frames at the doorways, clears
// the message flags and shows the opening message (entry 21) when play starts
// in the first area; the mode task then plays the machine hum each frame
// (effect 21, its volume offset int(sin(frame x 136.5333) x 20 + 10)),
// unless paused. "BgClip" writes one of twenty area bits from player 0's
// position; "BgExec" keeps the pool of light under player 0 in the dark areas
// and shows message 22 once on the way from area 0x40000 into 0x80000; its
// display draws the scenery area by area (src/stagecommon/section_backdrop.h).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct SeTable;
struct StageFrame;
struct StageLight;
struct CollisionShape;

extern ModeDescriptor Stg35Mode;
void Stg35Select();
void InitStage35();
void FreeStage35();
int32_t Stage35ExecSetup();
int32_t Stage35Exec();

// The area bit of a position (the first rule that matches; never 0x1).
uint32_t Stage35AreaAt(float x, float y, float z);
// "BgClip": the previous mask remembered, then player 0's area written.
void Stage35BgClip(Task* task);
// The mask before the clip task last wrote it.
extern uint32_t Stage35PreviousArea;
// "BgExec": the floor glow in the areas 0x502 and the area message; its
// display and destructor (which frees the floor-glow record).
void Stage35BgExec(Task* task);
void Stage35BgDisplay(Task* task);
void Stage35BgDestructor(Task* task);
// The hum's volume offset at a frame.
int32_t Stage35HumOffset(uint32_t frame);
// The hum's effect.
constexpr int32_t kStg35HumEffect = 21;

// The message flags the exec-setup clears; [1] marks the area message shown.
extern uint8_t Stage35MessageShown[2];
constexpr int32_t kStg35OpeningMessage = 21;
constexpr int32_t kStg35AreaMessage = 22;

// The wall frames: four boxes, seven placements.
constexpr int kStg35WallBoxes = 4;
constexpr int kStg35WallFrames = 7;
extern const CollisionShape kStg35WallShapes[kStg35WallBoxes];
struct Stg35WallPlacement {
    VxVector at;
    int32_t angleY;
};
extern const Stg35WallPlacement kStg35WallPlacements[kStg35WallFrames];

constexpr int kStg35ObjectRows = 82;
const ObjectList* Stg35ObjectList();
const SeTable* Stg35SeTable();
const StageFrame& Stg35Frame();
extern const StageLight kStg35DefaultLights[2];
// The object table's "cc_poison" list (the pools' flipbook).
struct VxTexlist;
VxTexlist* Stage35PoisonList();
// The "stg35_machine" list (the panels' five frames).
VxTexlist* Stage35MachineList();
