// The ghost arena's "DOOR": a panel that opens while a sand timer of its key
// runs, bounces, holds, and closes in 16 eased steps of 3 as the sand runs
// out. Placement: angle X 0 = a rising panel (moves along y), otherwise a
// sliding one (moves along its yaw); angle Z the key of the sand timer it
// follows. The ObjectWork holds the state (action byte, 0 closed, 1 opening,
// 2 open, 3 closing), the request (next-action byte, 255 none) and the
// opening distance (scale x, 0 to 48); the MoveWork keeps the closed place.
#pragma once
#include <cstdint>

struct Task;

constexpr uint8_t kBogyDoorClosed = 0, kBogyDoorOpening = 1, kBogyDoorOpen = 2, kBogyDoorClosing = 3;
constexpr uint8_t kBogyDoorNoRequest = 0xFF;
constexpr float kBogyDoorTravel = 48.0f;
constexpr int32_t kBogyDoorOpenFrames = 12;
// The door's sounds: rows of the arena's sound table.
constexpr int32_t kBogyDoorOpenSound = 6, kBogyDoorCloseSound = 7, kBogyDoorShutSound = 8;
constexpr int32_t kBogyDoorOpenSoundFrames = 120, kBogyDoorCloseSoundFrames = 10;

// The "DOOR" row's load function, the door's exec and display.
void ObjectDoor(Task* task);
void DoorExec(Task* task);
void DoorDisplay(Task* task);

// The closing opening at e frames into the closing of T frames (e, T whole),
// not below 0; a step below 1 (T under 16) shuts at once (0).
float BogyDoorClosingOpening(int32_t e, int32_t t);
// The frame the door has finished opening and holding: D x 0.0667 + 12.
float BogyDoorCloseStart(float runTime);
