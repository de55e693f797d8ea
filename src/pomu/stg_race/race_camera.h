// The race's camera director: eight camera rows, one per racer slot, each with
// a camera function that works out a camera position and a look-at point into
// the row's 64-byte camera block; every game camera shows one row through a
// user layer. Row 0 plays the opening (a sweep over the starting grid to the
// music's beat), then every row follows its racer through the path cells of
// the course's camera file, and at the results row 0 frames the podium. In a
// multi-player race camera 0 switches between the players' rows.
//
// The camera file "PomuRaceCam" + the course-kind name + ".bin" is read into a
// fixed area: 160 path-cell slots of 96 bytes (big-endian words from byte 8 on,
// swapped once after a successful read; the list ends at the first slot whose
// used flag is 0, and no reader goes past slot 160), then position cells of
// 116 bytes for the cell editor (not swapped), 128 of them at most. A file that
// cannot be read, or does not fit the area, leaves the area cleared, so no cell
// of an earlier course fires.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "src/camera/camera.h"

struct Task;

// ---- The camera file ----
enum RaceCameraPointMode : uint8_t {
    kRaceCameraFixed = 0,
    kRaceCameraMove = 1,
    kRaceCameraFollow = 2,  // target: chase the racer; camera position: keep the offset from the target
};
constexpr float kRaceCameraChaseRise = 3.0f;

struct RaceCameraCell {
    uint8_t used;        // 0 ends the list
    uint8_t targetMode;  // RaceCameraPointMode
    uint8_t cameraMode;  // RaceCameraPointMode
    uint8_t unused3[5];
    float target[3];  // 8
    uint32_t unused20[5];
    float camera[3];  // 40
    float vector[3];  // 52: mode 1 the camera's velocity a frame, mode 2 its offset from the target
    int32_t steps;    // 64: mode 1 step count (the low 16 bits)
    uint32_t unused68[5];
    uint32_t unused88;
    float trigger;  // 92: the course progress at which the cell takes effect
};
static_assert(sizeof(RaceCameraCell) == 96, "a path cell is 96 bytes");
static_assert(offsetof(RaceCameraCell, target) == 8 && offsetof(RaceCameraCell, camera) == 40 &&
                  offsetof(RaceCameraCell, vector) == 52 && offsetof(RaceCameraCell, steps) == 64 &&
                  offsetof(RaceCameraCell, trigger) == 92,
              "path cell field offsets");

// A position cell as the editor reads it (the other bytes are kept unread).
struct RaceCameraPositionCell {
    uint8_t used;
    uint8_t unused1;
    uint8_t cameraMode;
    uint8_t unused3[37];
    float camera[3];  // 40
    float offset[3];  // 52: from the current path cell's target
    uint8_t unused64[52];
};
static_assert(sizeof(RaceCameraPositionCell) == 116, "a position cell is 116 bytes");
static_assert(offsetof(RaceCameraPositionCell, camera) == 40 && offsetof(RaceCameraPositionCell, offset) == 52,
              "position cell field offsets");

constexpr int32_t kRaceCameraPathSlots = 160;
constexpr int32_t kRaceCameraPositionSlots = 128;
struct RaceCameraArea {
    RaceCameraCell path[kRaceCameraPathSlots];
    RaceCameraPositionCell position[kRaceCameraPositionSlots];
};
static_assert(offsetof(RaceCameraArea, position) == 15360, "the position cells start at byte 15,360");
static_assert(sizeof(RaceCameraArea) == 30208, "the camera data area holds 160 path and 128 position cells");
extern RaceCameraArea RaceCameraData;

// The file's name for a course kind ("PomuRaceCamBegSwm.bin" ...) into out;
// false for a kind outside 0-9.
bool ALR_CameraFileName(int32_t kind, char* out, size_t capacity);
// Clears the area and reads the kind's file into it; on success swaps the path
// slots' words 8 to 95 once. False (area cleared) for a missing, empty or too
// long file or a kind outside 0-9.
bool ALR_ReadCameraFile(int32_t kind);

// ---- The rows ----
using RaceCameraFunction = void (*)(int32_t row);
struct RaceCameraRow {
    CameraWork block;  // position at words 3-5, look-at at words 12-14, word 0 cleared by every update
    RaceCameraFunction function;
    uint8_t index;
    int16_t cell;  // the last cell taken, -1 before the first
    float timer;
    int16_t phase;
    int16_t counter;
    int16_t targetMode;
    int16_t targetSteps;
    float target[3];
    float targetVelocity[3];
    int16_t cameraMode;
    int16_t cameraSteps;
    float camera[3];
    float cameraVelocity[3];
    float cameraOffset[3];
};
static_assert(sizeof(CameraWork) == 64, "the camera block is the 64-byte user-mode block");
KORVALE_ASSERT_LAYOUT32(sizeof(RaceCameraRow) == 148, "a camera row is 148 bytes");
constexpr int32_t kRaceCameraRows = 8;
extern RaceCameraRow RaceCameraRows[kRaceCameraRows];
// The row each game camera shows (camera i starts on row 2i).
extern int16_t RaceCameraShownRow[kCameraCount];

// The manager task while it exists.
extern Task* RaceCameraTask;

// The race loader: makes the manager once per race (a second call while it
// exists does nothing), puts the rows on the game cameras and reads the camera
// file of the camera index (a course kind).
void ALR_CreateCameraManager(int32_t cameraIndex);
void ALR_CameraManagerExec(Task* task);
// The camera functions.
void ALR_CameraOpening(int32_t row);
void ALR_CameraFollowCells(int32_t row);
void ALR_CameraPodium(int32_t row);
// The results: row 0 takes the podium shot from its start.
void ALR_CameraPodium();
// Every row follows its racer's cells from the start.
void ALR_CameraStartFollow();
// The camera layer's function: the shown row's block into the camera work.
void ALR_CameraUserBlock(CameraBlock* block, CameraLayer* layer);
