// Stage 4's swinging vines between two posts, kept with the other objects
// of stages 3 and 4 since they share the vine geometry: "YOKOTUTA",
// stretched sideways, swings out horizontally; "TATETUTA", hanging down,
// swings up like a pendulum. A player touching the end is caught, swung out with growing
// speed and thrown at the top of the swing (past 18204, 100 degrees); the
// vine then swings back and settles. No player is caught in the 30 frames
// after a release.
//
// ObjectWork: next-action byte the holder; the word after the flags cleared
// at each release; scale x the solver's Z factor, scale y the base throw
// speed, scale z the swing push per frame (degrees). The task's first spare
// word keeps in its first byte the TimeStopMask seen at the grab.
#pragma once
#include <cstddef>
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct SwingVineWork {
    VxVector tip;
    VxVector restTip;
    int32_t spareWord;
    int32_t swingAngle;
    int32_t tipAngleA;
    int32_t tipAngleB;
    int32_t grabTimer;
    float swingSpeed;  // degrees per frame
    float length;
    int32_t solverAngle;
    VxVector direction;  // "YOKOTUTA" only
};
// "TATETUTA"'s record ends before `direction`.
constexpr uint32_t kTateTutaWorkBytes = uint32_t(offsetof(SwingVineWork, direction));

void YokoTutaLoad(Task* task);  // "YOKOTUTA"
void TateTutaLoad(Task* task);  // "TATETUTA"
void YokoTutaExec(Task* task);
void TateTutaExec(Task* task);
void YokoTutaDisplay(Task* task);
void TateTutaDisplay(Task* task);
void SwingVineDestructor(Task* task);
SwingVineWork* SwingVineWorkOf(Task* task);

// (1, 0, 0) turned about Y by the angle, stretched along Z by the factor: its
// length and atan2(z, x) in angle units, truncated.
void SideSwingVector(int32_t angle, float zFactor, float* length, int32_t* outAngle);
// "YOKOTUTA"'s solver (fills tip, angles, length, solverAngle, direction).
void SolveSideVineTip(const Task* task, int32_t swingAngle, float zFactor, int32_t xAngle, SwingVineWork* work);

constexpr float kSwingVineNear = 3000.0f;
constexpr int32_t kSwingVineFullPushAngle = 2731;
constexpr int32_t kSwingVineThrowAngle = 18204;
constexpr int32_t kSwingVineWait = 30;
constexpr float kYokoTutaLowPush = 0.3f, kTateTutaLowPush = 0.2f;
constexpr float kYokoTutaReach = 408.5f;
constexpr float kYokoTutaThrowLength = 408.548f;
constexpr int16_t kSwingVineNoControlFrames = 60;
