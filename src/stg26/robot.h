// Stage 26's patrol robots ("ObjectRobotExec") and their eyes
// ("ObjectEyeExec"), one-player play only. Two flying robots patrol one
// closed loop of the stage data (301 points, 300 segments), half a loop
// apart, each sweeping a searchlight ahead of it. A player touching a
// searchlight is pursued along the loop; kept in sight for 150 frames he
// raises the alarm: up to four eyes appear round him and fire short beams,
// and the other robot halts until the alarm is over. After an alarm the
// robot notices nobody for 600 frames (green searchlight). A player hidden
// (src/stg26/hiding.h) is never noticed.
//
// The robots are made once by the stage exec and live until the stage ends.
// A pursuit's start and an alarm each say one line in the debug output
// ("ObjectRobotExec: robot N pursues the player", "... raises the alarm").
// Each robot's work (RobotWork, with its matrix) hangs in the task's
// user-work slot; its destructor frees the effect points, the matrix and
// the work and clears the slot. An eye's work (EyeWork) likewise.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct CameraAreaEntry;
struct VxChunkModel;

namespace stg26 {

// Robot states.
constexpr int32_t kRobotHalted = 0;
constexpr int32_t kRobotPatrol = 1;
constexpr int32_t kRobotPursue = 2;
constexpr int32_t kRobotAlarm = 3;
constexpr int32_t kRobotNoRequest = -1;

// The loop: 301 points of (x, y, z), used as 300 segments.
constexpr int32_t kRobotPathPoints = 301;
constexpr int32_t kRobotPathSegments = 300;
constexpr int32_t kRobotMinGap = 149;  // trunc(301 / 2) - 1
constexpr float kRobotStep = 0.7f;
constexpr float kRobotHoverDistance = 35.0f;
constexpr int32_t kRobotPursueFrames = 150;
constexpr int32_t kRobotCooldownFrames = 600;
constexpr float kRobotPursueScale = 7.0f;
constexpr int32_t kRobotHumEffect = 0x0002;
constexpr int32_t kRobotSirenEffect = 0x0004;
constexpr int32_t kRobotAlarmEffect = 0x0005;
constexpr int32_t kEyeEffect = 0x0006;
constexpr float kEyePlaceRadius = 25.0f;
constexpr float kEyePlaceHeight = 20.0f;
constexpr int32_t kEyePlaces = 12;
constexpr int32_t kEyesPerAlarm = 4;
constexpr int32_t kEyeFireFrames = 30;
constexpr float kRobotCameraRadius = 22.5f;

// An effect point of a robot's glow or puff list.
struct RobotEffectPoint {
    VxVector position;
    float size;
    int32_t age;
    RobotEffectPoint* next;
};
KORVALE_ASSERT_LAYOUT32(sizeof(RobotEffectPoint) == 24, "RobotEffectPoint is 24 bytes");

struct RobotWork {
    int32_t index;
    int32_t state;
    int32_t requested;  // kRobotNoRequest: none
    int32_t stateFrames;
    int32_t cooldown;
    VxVector startPosition;
    VxAngle3 startAngles;
    VxVector previousPosition;
    int32_t pointIndex;
    float fraction;
    int32_t targetAngleX, targetAngleY;
    int32_t rollSpeed;
    VxMatrix* matrix;
    CameraAreaEntry* cameraArea;
    int32_t searching;
    int32_t registered;
    int32_t visible;
    RobotEffectPoint* glows;
    RobotEffectPoint* puffs;
};
KORVALE_ASSERT_LAYOUT32(sizeof(RobotWork) == 104, "RobotWork is 104 bytes");

struct EyeWork {
    int32_t state;  // 0 appear, 1 fire, 2 vanish
    int32_t requested;
    int32_t phase;
    int32_t stateFrames;
    float beamLength;
    int32_t spinAngle, spinSpeed;
    float sizeA, sizeB;
    float sizeSpeedA, sizeSpeedB;
    float alpha, alphaSpeed;
};
KORVALE_ASSERT_LAYOUT32(sizeof(EyeWork) == 52, "EyeWork is 52 bytes");

// The shared robot globals (cleared by ClearPatrolRobots).
struct PatrolRobotState {
    RobotWork* robots[2];  // null: that robot does not exist
    Task* robotTasks[2];
    VxVector positions[2];  // read by the radar
    int32_t alarm;          // 1 while an alarm runs
    int32_t liveEyes;
    int32_t freePlaces[kEyePlaces];
    int32_t freePlaceCount;
    VxVector eyePositions[kEyePlaces];
};
extern PatrolRobotState PatrolRobots;
// Clears the shared globals (the stage exec, before making the robots).
void ClearPatrolRobots();

// Creates robot `index` (0 or 1) at its start point of the loop (index 0 at
// point 120, 1 at 270). Null (the robot does not exist) when its task, works
// or child cannot be had, or the stage data has no loop (said once).
Task* CreatePatrolRobot(int32_t index);

void ObjectRobotExec(Task* task);
void ObjectRobotBodyExec(Task* task);
void ObjectRobotDisplay(Task* task);
void ObjectRobotEffectDisplay(Task* task);
void ObjectRobotDestroy(Task* task);
RobotWork* RobotWorkOf(Task* task);
void SetRobotState(Task* task, int32_t state);

// The loop (null without one) as 301 points.
const VxVector* RobotPathPoints();
// Moves along the loop by the signed distance; out position and facing.
// 1 when the index passed the end of the list.
int32_t AdvanceOnRobotPath(int32_t* pointIndex, float* fraction, float distance, VxVector* position, int32_t* angleX,
                           int32_t* angleY);
// 1 when the other robot is less than 149 points ahead (lower indices).
int32_t IsRobotTooClose(const RobotWork* robot);
int32_t IsPlayerAheadOnPath(const RobotWork* robot);

// Fills the free-place list (emptied first) with the usable places round
// the first player; the count.
int32_t FindEyePlaces();
Task* CreateEye();
void ObjectEyeExec(Task* task);
void ObjectEyeDisplay(Task* task);
void ObjectEyeDestroy(Task* task);

// The lamp's vertex chunk posed on the CPU: the model's first vertex chunk,
// when it is of type 34 (records of a position and a normal), is copied into
// `scratch` with each vertex's x and z turned about X by -angleX and about Z
// by -angleZ and its y added unturned, as a position-and-normal chunk the
// chunk drawing reads, followed by the end word. Only a chunk that fits the
// scratch (and, for a chunk in the data module, lies whole in it) is copied.
// The words written, or 0 when nothing was (the lamp then draws as it is).
int32_t PoseLampVertices(const VxChunkModel* model, int32_t angleX, int32_t angleZ, int32_t* scratch,
                         uint32_t scratchWords);
constexpr uint32_t kLampScratchWords = 4096;

// What the robots read of the play state.
bool RobotPlayRunsNormally();  // in play, not cleared, no time stop, screen not held
bool RobotStageCleared();
bool RobotStageLost();
bool RobotHardMission();  // the mission byte is 4

// The plain shapes' colours for missing models.
constexpr uint32_t kRobotPlainColour = 0xFF606870u;
constexpr uint32_t kEyePlainColour = 0xFFE03030u;

}  // namespace stg26
