// The entrance hall's objects and its intro camera: the camera flies in over
// the hall and then opens the entrance menu; four lamps cycle their pictures;
// the elevator brings the race entrants up into the hall (a moving solid of
// the land while it rides), and the gate opens to a jingle before the race
// area starts.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_object.h"

struct Task;
struct CameraBlock;
struct CameraLayer;

// ---- The intro camera ----
// Its state: the eye's height and depth (x stays 0), their speeds and easing
// factors, and the pitch (65,536 a turn; positive looks down).
struct EntranceIntroCameraState {
    int32_t state;  // 0 to 5
    int32_t frames;
    float y, z;
    float heightSpeed, depthSpeed;
    float heightFactor, depthFactor;
    int32_t pitch;
    int32_t menuFailures;  // frames the entrance menu could not be made
};
extern EntranceIntroCameraState EntranceIntroCamera;
constexpr float kEntranceIntroStart[3] = {0.0f, 8.0f, 124.0f};
constexpr float kEntranceIntroEndY = 11.5f;
constexpr float kEntranceIntroEndZ = -33.0f;
constexpr int32_t kEntranceIntroStartPitch = 728;
constexpr int32_t kEntranceIntroEndPitch = 546;
// Back to state 0 (the loader does this before it installs the camera).
void AL_ClearEntranceIntroCamera();
// One step of the flight (the camera function runs it once a frame).
void AL_EntranceIntroCameraStep();
// The user camera function: the step, then camera 0's eye and angles.
void AL_EntranceIntroCamera(CameraBlock* block, CameraLayer* layer);

// ---- The lamps ----
constexpr int kEntranceLamps = 4;
extern Task* EntranceLampTasks[kEntranceLamps];  // the lamps in creation order
extern Task* EntranceLampManagerTask;
// A lamp at (x, y, z) with the lamp display; the lamp manager with the first
// lamp (a failed manager leaves its pointer 0 for the next lamp). Null when
// the lamp could not be made.
Task* AL_CreateEntranceLamp(float x, float y, float z);
void ALO_EntranceLampExecutor(Task* task);

// ---- The elevator ----
struct EntranceElevatorWork {
    float door;          // the doors' offset: 12 shut, 24 open
    float cage;          // the cage's height offset: -20 below, 0 up
    int32_t registered;  // the collision copy is in the dynamic list
    int32_t spare;
    VxObjectQ collision;  // the land entry's copy (56 bytes)
};
KORVALE_ASSERT_LAYOUT32(sizeof(EntranceElevatorWork) == 72, "the elevator's work is 72 bytes");
enum EntranceElevatorState : uint8_t {
    kEntElevatorWaiting = 0,
    kEntElevatorRising = 1,
    kEntElevatorShaking = 2,
    kEntElevatorOpen = 3,
    kEntElevatorDone = 4,
};
constexpr float kEntranceElevatorPlace[3] = {0.0f, 0.0f, -75.5f};
constexpr float kEntranceDoorShut = 12.0f, kEntranceDoorOpen = 24.0f;
constexpr float kEntranceCageLow = -20.0f;
extern Task* EntranceElevatorTask;
Task* AL_CreateEntranceElevator();
EntranceElevatorWork* EntranceElevatorOf(Task* task);
void ALO_EntranceElevatorExecutor(Task* task);
void ALO_EntranceElevatorDisplay(Task* task);
void ALO_EntranceElevatorDestructor(Task* task);
// The ride: state 1 and the start sound (effect 2) while no area change is
// pending.
void AL_StartEntranceElevator();

// ---- The gate ----
// ObjectWork: action the state (0 shut, 1 opening, 2 open), spare the open
// frames, scale.x the motion frame (0 to 7).
constexpr float kEntranceGatePlace[3] = {0.0f, 0.0f, -101.5f};
constexpr float kEntranceGateLastFrame = 7.0f;
extern Task* EntranceGateTask;
Task* AL_CreateEntranceGate();
void ALO_EntranceGateExecutor(Task* task);
void ALO_EntranceGateDisplay(Task* task);

// ---- The race entrants ----
constexpr int kEntranceRaceSlots = 8;
// The creatures riding up, one per race slot (null for an empty slot).
extern Task* RaceSlotPomuTasks[kEntranceRaceSlots];
// Each slot's mark in the hall.
extern const float kEntranceSlotMarks[kEntranceRaceSlots][3];
// The elevator's floor point the entrants start round: (0, -16, -75).
constexpr float kEntranceEntrantCentre[3] = {0.0f, -16.0f, -75.0f};
// Builds the rivals (every mode but multi-player: slots 1 to 7 the rival
// records of a kind above 1, the others null) and creates each slot's
// creature in the elevator, waiting, its target its slot's mark.
void AL_PrepareRaceEntrants();
// Every entrant walks out to its mark and waits there.
void AL_SendRacePomuToLanes();
