// The end of a last-stage section: the "CLEAR SW" floor switch, whose button
// sinks under player 0, and the "GOAL DOOR", which answers the pressed switch
// with a fixed camera shot, a voice line and its opening motion, then asks for
// the stage clear. The switch publishes itself through `ClearSwitchTask`.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/land/land.h"
#include "src/stg34/last_kit_objects.h"
#include "src/kernel/task.h"

struct VxMotion;
struct VxObject;

// The switch's work (tagged, in the user-work slot). Other code reads `state`
// first: 0 waiting, 1 pressing, 2 pressed.
struct ClearSwitchWork {
    int32_t state;
    int32_t nextState;     // -1: no change pending
    int32_t counter;       // frames in the current state
    float depth;           // the button's depth: 0 at rest down to -3
    LandObjectNode* node;  // the button's collision object, or null
    uint32_t reserved;
};
KORVALE_ASSERT_LAYOUT32(sizeof(ClearSwitchWork) == 24, "ClearSwitchWork is 24 bytes");

// The door's work (tagged, in the user-work slot).
struct GoalDoorWork {
    int32_t state;      // 0 waiting, 1 opening, 2 open
    int32_t nextState;  // -1: none
    int32_t frame;      // the opening motion's frame
    int32_t wait;       // frames counted before and after the motion
    uint32_t reserved[3];
};
static_assert(sizeof(GoalDoorWork) == 28, "GoalDoorWork is 28 bytes");

constexpr uint8_t kClearSwitchKind = 26;
constexpr float kClearSwitchDepthStep = 0.6f;
constexpr float kClearSwitchBottom = -3.0f;
constexpr int32_t kGoalDoorWaitFrames = 120;
constexpr int32_t kGoalDoorMotionFrames = 300;  // when the data lacks the motion
constexpr int32_t kGoalDoorVoice = 1759;
constexpr int32_t kGoalDoorHumEffect = 22;
constexpr int32_t kGoalDoorOpenEffect = 4;
constexpr int32_t kGoalDoorMidEffect = 3;
constexpr int32_t kGoalDoorEndEffect = 9;

// The names of the switch's and door's stage data: VxObject nodes whose model
// is a mesh or chunk model (base, button, door tree), the button's land
// template (a VxObject node whose model is a collision model), the two texture
// lists (VxTexlist) and the door's opening motion (VxMotion).
enum class GoalData { SwitchBase, SwitchButton, SwitchLand, SwitchTexlist, Door, DoorMotion, DoorTexlist };
// Defined with the other stage-data names (src/kernel/stage_data.cpp).
const char* GoalDataName(GoalData data);

void ObjectClearSwitchExec(Task* task);
void ObjectClearSwitchDisplay(Task* task);
void ObjectClearSwitchDestroy(Task* task);
// Allocates the work (state 0, next -1, counter 0, depth 0, no node) and runs
// state 0's entry; 0 when memory is short.
int32_t ClearSwitchInitWork(Task* task);
void ClearSwitchStep(Task* task);
void ClearSwitchWait(Task* task);
void ClearSwitchPress(Task* task);
ClearSwitchWork* ClearSwitchWorkOf(const Task* task);

void ObjectGoalDoorExec(Task* task);
void ObjectGoalDoorDisplay(Task* task);
void ObjectGoalDoorDestroy(Task* task);
void GoalDoorWait(Task* task);
void GoalDoorOpen(Task* task);
void GoalDoorOpened(Task* task);
GoalDoorWork* GoalDoorWorkOf(const Task* task);
// The door's opening motion from the data, or null.
const VxMotion* GoalDoorMotion();
// Whether the motion's node records (one per node of the tree, in the walk's
// order) and their key arrays lie inside the data module; a motion that does
// not is not drawn (the door draws closed).
bool GoalDoorMotionFits(const VxMotion* motion, const VxObject* tree);

// How the open door asks for the stage clear (every frame from its 120th open
// frame on); `StageClear` unless replaced.
extern void (*GoalDoorClearRequest)(int32_t player);
