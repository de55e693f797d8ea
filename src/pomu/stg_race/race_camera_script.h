// The race camera's script step: a view follows a racer through a script of
// path cells, each firing once the racer's course progress reaches its trigger
// and giving the look-at point and the camera new modes and points. The cells
// are the race camera's 96-byte path cells: byte 1 and bytes 8-19 the look-at
// point's mode and point, byte 2 and bytes 40-51 the camera's, bytes 52-63 the
// camera's velocity (mode 1, with the step count at 64) or its offset from the
// look-at point (mode 2), and the trigger as the last word.
//
// The views, scripts and racer table here are what the step reads; tests (and
// later the race's camera manager) fill them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"

struct Task;

// Point modes.
constexpr uint16_t kCameraPointFixed = 0;
constexpr uint16_t kCameraPointMove = 1;
constexpr uint16_t kCameraPointFollow = 2;  // look-at: chase the racer; camera: keep its offset
constexpr float kCameraChaseRise = 3.0f;

struct ALR_CameraScriptEntry {
    uint8_t used;      // 0: no entry
    uint8_t lookMode;  // kCameraPoint*
    uint8_t eyeMode;   // kCameraPoint*
    uint8_t unused3[5];
    float lookPoint[3];  // 8
    uint8_t unused20[20];
    float eyePoint[3];     // 40
    float eyeVector[3];    // 52: mode 1 velocity per frame, mode 2 offset from the look-at point
    int32_t eyeSteps;      // 64: mode 1 step count (low 16 bits)
    uint8_t unused68[24];  // 68
    float trigger;         // 92: the course progress at which the entry fires
};
static_assert(sizeof(ALR_CameraScriptEntry) == 96, "a script entry is 96 bytes");
static_assert(offsetof(ALR_CameraScriptEntry, lookPoint) == 8 && offsetof(ALR_CameraScriptEntry, eyePoint) == 40);
static_assert(offsetof(ALR_CameraScriptEntry, eyeSteps) == 64 && offsetof(ALR_CameraScriptEntry, trigger) == 92);

struct ALR_CameraView {
    int32_t lead;          // cleared by every step
    float lookAt[3];       // output: the point the view looks at
    float eye[3];          // output: the view's position
    uint16_t scriptIndex;  // the next entry to fire
    uint16_t lookMode;
    uint16_t lookFrames;
    uint16_t pad34;
    float lookWork[3];
    float lookDelta[3];
    uint16_t eyeMode;
    uint16_t eyeFrames;
    float eyeWork[3];
    float eyeDelta[3];
    float eyeOffset[3];
    uint8_t reserved[68];
};
KORVALE_ASSERT_LAYOUT32(sizeof(ALR_CameraView) == 168, "a camera view is 168 bytes");

constexpr int32_t kCameraScriptViews = 8;
constexpr int32_t kCameraScriptCapacity = 160;

// The views, the script they share (160 entries in trigger order, ended by an
// unused one) and the racer each view follows (a racing creature: position in
// its object work, course progress in its creature work).
extern ALR_CameraView ALR_CameraViews[kCameraScriptViews];
extern ALR_CameraScriptEntry ALR_CameraScript[kCameraScriptCapacity];
extern Task* ALR_CameraRacers[kCameraScriptViews];

// One frame of view n (views past the table do nothing).
void ALR_CameraScriptStep(uint16_t view);
// Every view, script and racer cleared.
void ALR_CameraScriptReset();
