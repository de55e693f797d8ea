// The shutter of stages 24 and 27: a gate of two sliding leaves, a rising top
// piece, a bolt and three signal lamps. It opens when its condition holds
// (mode 0 a switch is on, 1 an enemy group is destroyed, 2 a dynamite group
// is used up, 3 a player stands in front of it); mode 3 closes again when
// the player leaves, modes 0 to 2 snap shut the moment the condition fails.
// While shut a wall child blocks the way. Opening and closing end with the
// parts bouncing at their stops.
//
// One code for both stages, each with its record of what differs (the sound
// at full open, the lamps' texture lists, the data names).
//
// Placement: angle x low byte the id, angle y heading, angle z low two bits
// the mode. States (the action byte) 0 shut, 1 alarm (16 frames), 2
// unlocking, 3 opening, 4 open, 5 closing, 6 settling; the spare word counts.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"
#include "src/stagecommon/stage_data_finds.h"

namespace station_shutter {

// The record in the task's velocity-work slot: ten floats.
struct ShutterWork {
    float lampA, lampB;
    float open;    // 0 shut .. 1 open (leaves and top piece)
    float unlock;  // the bolt, 0 .. 1
    float bounceL, bounceR, bounceTop;
    float speedL, speedR, speedTop;
};
KORVALE_ASSERT_LAYOUT32(sizeof(ShutterWork) == 40, "ShutterWork is ten floats");

enum ShutterState : uint8_t { kShut, kAlarm, kUnlocking, kOpening, kOpen, kClosing, kSettling };

// The stage's differences.
struct ShutterStage {
    int32_t stage;       // 24 or 27
    int32_t openEffect;  // the sound at full open (the start's is 6)
    bool lampLists;      // every lamp drawn with its own one-texture list
};
extern const ShutterStage kShutterStage24;
extern const ShutterStage kShutterStage27;

// The rows' load functions: stage 24's rows 73 and 90, stage 27's row 70.
void LoadObjectShutter24(Task* task);
void LoadObjectShutter27(Task* task);
void ObjectShutterExec(Task* task);
void ObjectShutterDisplay(Task* task);
void ObjectShutterDestroy(Task* task);

// Non-zero when the shutter's condition holds. A switch id of 32 or more is
// never on (the switch table holds 32 bytes).
int32_t ShutterConditionMet(Task* task);

ShutterWork* ShutterWorkOf(Task* task);
const ShutterStage* ShutterStageOf(const Task* task);
// The wall child (null when the shutter has none).
inline Task* ShutterWall(Task* task) { return task != nullptr ? task->child : nullptr; }

constexpr int32_t kShutterStartEffect = 6;

// The stage data of each stage's shutter, under "korvaleStg24" or
// "korvaleStg27" and these items' names (checked finds; a missing part is
// drawn as a plain box at stage 24's node position, said once). The parts are
// mesh nodes whose positions place them in the shutter's frame.
enum class ShutterData : uint16_t {
    LeafLeft,
    LeafRight,
    Bolt,
    Top,
    LampA,
    LampB,
    LampC,
    Closed,      // the single closed-shutter model drawn from afar
    Texlist,     // leaves, bolt, top piece (and stage 24's lamps)
    FarTexlist,  // the closed model's
    LampListA,   // stage 27: each lamp's one-texture list
    LampListB,
    LampListC,
    Count,
};
constexpr int kShutterDataCount = int(ShutterData::Count);
// Records the program supplies in place of the data module's (tests).
extern const void* ShutterDataOverride24[kShutterDataCount];
extern const void* ShutterDataOverride27[kShutterDataCount];
// The finds of a stage's shutter (stage 24's for any stage but 27).
StageItemFinds<ShutterData>& ShutterFinds(const ShutterStage* stage);

}  // namespace station_shutter
