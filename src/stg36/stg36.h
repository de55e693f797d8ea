// Stage 36 ("STG36   "), the third section of the last story stage: a
// machine interior of twelve areas on the later stages' module frame
// (StageFrameOrder::Module, src/stagecommon/stage_skeleton.h) with the
// section's choices: a black clear colour, land "objLandTable0036" with
// "texlist_landtx36" in the object table's nameless pair, the background
// table "bgtex36" alone, lights A and B then "stg36_light.bin", the music
// right after the lights (recorded while a mini event holds the music), no
// stage motions, object hooks 0, 2 and 10, player 0's broken-down smoke, the
// fog not held, "mh0036" and the bank "se_ac_cc_t.mlt".
//
// The "BgClip" task picks the area from player 0's position; the "BgExec"
// task keeps the pool of light under player 0 in the areas 0x4, 0x10 and
// 0x40, shows the two area messages and draws the scenery area by area with
// the shared machine-hall mechanisms (src/stagecommon/section_backdrop.h).
// The exec-setup makes the floor piece (a land node solid only in area
// 0x200), clears the message flags and plays the opening voice; the mode
// task then plays the ambience: loop 20 in the areas 0x80 and 0x800, the
// pulsing loop 21 elsewhere, and the start loop 22 for the first 150 frames.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct SeTable;
struct StageFrame;

extern ModeDescriptor Stg36Mode;
void Stg36Select();
void InitStage36();
void FreeStage36();
int32_t Stage36ExecSetup();
int32_t Stage36Exec();
void Stage36BgClip(Task* task);
void Stage36BgExec(Task* task);
void Stage36BgDisplay(Task* task);
// The background task's release: the floor-glow record.
void Stage36BgRelease(Task* task);
// The "BgColiExec" task with its floor piece (null when the task cannot be
// made; without a land node the piece never exists).
Task* CreateStage36Floor();
void Stage36FloorExec(Task* task);

// The area player 0 stands in at (x, y, z): one of the twelve bits.
uint32_t Stage36AreaAt(float x, float y, float z);

constexpr int kStg36ObjectRows = 84;
const ObjectList* Stg36ObjectList();
const SeTable* Stg36SeTable();
const StageFrame& Stg36Frame();

constexpr int32_t kStg36OpeningVoice = 1757;
constexpr int32_t kStg36FirstMessage = 21;
constexpr int32_t kStg36SecondMessage = 22;
constexpr int32_t kStg36SteadyLoop = 20;
constexpr int32_t kStg36HumLoop = 21;
constexpr int32_t kStg36StartLoop = 22;
constexpr int32_t kStg36LoopVolume = 25;
constexpr int32_t kStg36StartLoopFrames = 150;
constexpr uint32_t kStg36FloorArea = 0x200;
constexpr uint16_t kStg36FloorActive = 0x100;
constexpr VxVector kStg36FloorAt = {-1991.0f, -1229.0f, -2500.0f};

// The state the exec-setup resets: the two message-shown flags, the start
// loop's frames, the previous area and the floor piece's task.
extern uint8_t Stage36MessageShown[2];
extern int32_t Stage36StartLoopFrames;
extern uint32_t Stage36PreviousArea;
extern Task* Stage36FloorTask;
