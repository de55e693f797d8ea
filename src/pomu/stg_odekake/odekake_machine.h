// The going-out machine of the gardens: a pad with a lid and a door that
// stands in each garden. Carrying a creature onto it sends the creature out
// (the link manager names it, al_handheld.h) and takes the player to the
// going-out area; what the link manager received is delivered through its
// door one thing after another. When the player comes back from the going-out
// area the machine places player 0 at itself and re-creates the sent
// creature in front of it.
//
// The going-out area itself (area 12) is odekake_area.h; it sets
// `OdekakeEntered` when it is entered.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;
struct PomuData;
struct QTXModel;
struct CollisionShape;

// The machine of the current garden (one at a time), null when none.
extern Task* OdekakeMachineTask;
// Non-zero while the machine wants the player's attention (a transfer runs).
extern uint8_t OdekakeMachineAttention;
// Set by the going-out area when the player goes back to the garden; the
// machine clears it once it has placed the player.
extern int32_t OdekakeEntered;
// The port's model "qtx\model\cube2", loaded when a machine is made and freed
// by its destructor (null when the file is missing).
extern QTXModel* OdekakeMachineModel;
// Non-zero while the machine steers the view (the garden's camera reads it);
// 0 after the machine's loader.
extern int32_t OdekakeMachineCamera;

// Machine states (the work's action byte).
constexpr uint8_t kOdekakeStart = 0;
constexpr uint8_t kOdekakeIdle = 1;
constexpr uint8_t kOdekakeSending = 2;
constexpr uint8_t kOdekakeDelivering = 3;
constexpr uint8_t kOdekakeLeft = 4;  // the area change is asked for: nothing more
// Door states.
constexpr uint8_t kOdekakeDoorClosed = 0;
constexpr uint8_t kOdekakeDoorClosing = 1;
constexpr uint8_t kOdekakeDoorOpening = 2;
constexpr uint8_t kOdekakeDoorOpen = 3;
constexpr int32_t kOdekakeArea = 12;
constexpr int32_t kOdekakeStepSound = 0x800E;
constexpr int32_t kOdekakeDeliverSound = 0x1019;
constexpr int32_t kOdekakeEnterAction = 44;  // player action: the entering motion

// The machine's own record (in the task's aux work, zeroed by the loader).
struct OdekakeMachineWork {
    int32_t lidState;         // the button is down: 1 after the loader, then 1 while player 0 stands on it
    int32_t door;             // kOdekakeDoor*
    float doorOpen;           // 0 closed .. 1 open, by 0.024 a frame
    float lidHeight;          // the button: -0.49 down, rises by 0.08 a frame while player 0 stands on it
    int32_t pauseBlocked;     // the machine forbade the pause
    int32_t timer;            // frames in the current state
    PomuData* carried;        // what player 0 carried onto it (a creature's record), or null
    int32_t carriedCategory;  // registry category of the carried thing; -1 none
    int32_t delivered;        // things delivered in this opening
};

// Loads the port model, then makes the machine's task (level 2,
// "ALO_OdekakeMachine") at the position with the yaw; null when the task or
// its work cannot be had (the model then stays loaded until the next machine).
Task* ALO_CreateOdekakeMachine(const VxVector* position, int32_t yaw);
// Its first exec: the collision record of the machine's nine shapes (class
// 4), the record zeroed with the button down at -0.49, the machine global and
// the camera word; installs the exec, display and destructor below and
// handles the comeback from the going-out area.
void ALO_OdekakeMachine(Task* task);
void ALO_OdekakeMachineExec(Task* task);
void ALO_OdekakeMachineDisplay(Task* task);
void ALO_OdekakeMachineDestroy(Task* task);
OdekakeMachineWork* OdekakeMachineWorkOf(Task* task);
// Test hook: a model node (VxObject) in place of the stage data's machine
// model (0) and nine CollisionShape records in place of its shapes (1); null:
// the stage data's.
extern const void* OdekakeMachineModelOverride[2];
constexpr int32_t kOdekakeShapeClass = 4;
constexpr int32_t kOdekakeShapeCount = 9;
// The shapes the machine takes when the stage data lacks them (or holds
// unusable ones): a trigger over the button and eight around its rim, none of
// which pushes anything.
extern const CollisionShape OdekakeMachineBuiltInShapes[kOdekakeShapeCount];
// The shapes a machine takes now: the stage data's when usable, else the
// built-in ones (said once).
const CollisionShape* OdekakeMachineShapes();
