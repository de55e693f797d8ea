// Three smaller kinds of stage 22. GLIND (row 66) is a straight grind rail:
// it builds its own two-point rail path, 20 x (k + 1) long (k its scale x),
// fitted to the current gravity, and hands it to the path machinery's rail
// task; when gravity turns, the rail removes itself and is built anew for the
// new gravity when next in range. MECHA (row 73) is a decoration of six
// pistons moving in and out at random speeds. KAZ3 (row 67) is a model object
// of a one-entry table on the shared model-object machinery.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct PathRecord;

// The rail template: two points (-10, 2, 0) and (10, 2, 0), 20 apart.
constexpr float kGrindRailLength = 20.0f;
constexpr float kGrindRailHalf = 10.0f;
constexpr float kGrindRailHeight = 2.0f;
// No rail path is built for a scale below this.
constexpr float kGrindRailMinScale = 0.0001f;
// The gravity key a rail keeps of the gravity it was built for.
uint32_t GrindRailGravityKey();

// Builds the rail for a position, a y angle and a length factor s = k + 1 under
// the current gravity (null when it cannot be had); freed by FreeGrindRailPath.
PathRecord* BuildGrindRailPath(const VxVector& position, int32_t angleY, float scale);
void FreeGrindRailPath(PathRecord* rail);

void LoadGrindRail(Task* task);  // "GLIND"
void GrindRailExec(Task* task);
void GrindRailDisplay(Task* task);
void ReleaseGrindRail(Task* task);
// The rail a GLIND built (null: none) and its path child (null: none).
const PathRecord* GrindRailOf(const Task* task);
Task* GrindRailChildOf(const Task* task);

// The piston machine's record (velocity-work slot); the direction bits are
// the ObjectWork's next-action byte (bit i set: piston i extends).
constexpr int32_t kPistonCount = 6;
constexpr float kPistonTravel = 20.0f;
constexpr float kPistonNodeOffset = 25.0f;
struct PistonMachineWork {
    float speed[kPistonCount];
    float position[kPistonCount];
};
KORVALE_ASSERT_LAYOUT32(sizeof(PistonMachineWork) == 48, "PistonMachineWork is 48 bytes");

void LoadPistonMachine(Task* task);  // "MECHA"
void PistonMachineExec(Task* task);
void PistonMachineDisplay(Task* task);
void ReleasePistonMachine(Task* task);
const PistonMachineWork* PistonMachineOf(const Task* task);

void LoadModelObjectKaz3(Task* task);  // "KAZ3"
// Draws the entry of the task's model-object table at its scale x.
void DrawModelObjectEntry(Task* task);
