// The garden's cameras. The garden does not let the camera system steer the
// view: its manager puts a user layer on top of the current camera that copies
// the garden's own camera record into the camera each frame. The record is the
// normal garden camera's work (a task that trails player 0 at a fixed distance
// and height, swung round by two buttons, and turns to the going-out machine
// while the machine wants attention) or, in areas without one, a fixed record.
// Both tasks are level-2 tasks that end with the area.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

// The normal camera's work: the object work first (angles, the eye as its
// position, the collision record), then the garden's camera fields.
struct NormalCameraWork {
    ObjectWork object;  // action: 0 until the first frame placed the eye, then 1
    uint16_t view;      // the camera's first word (0: eye and target)
    uint16_t pad;
    uint32_t state;
    VxVector goal;         // where the eye is heading
    VxVector target;       // the point looked at
    float further;         // the camera's last float
    uint32_t settled;      // 1 while the eye is at rest (the ground step is skipped)
    float lookHeight;      // the target's height above player 0
    float heldLookHeight;  // the target's height above what player 0 holds up
    float eyeHeight;       // the eye's height above player 0
    float follow;          // the share of the way the eye moves a frame (0.02 to 0.13)
    uint32_t reserved[10];
};
KORVALE_ASSERT_LAYOUT32(sizeof(NormalCameraWork) == 144, "the normal camera's work is 144 bytes");

// The heights by player 0's character: character 3 looks from higher up.
constexpr float kCameraLookHeight = 4.5f, kCameraHeldLookHeight = 22.0f, kCameraEyeHeight = 5.0f;
constexpr float kCameraTallLookHeight = 10.0f, kCameraTallHeldLookHeight = 24.0f, kCameraTallEyeHeight = 11.5f;
constexpr float kCameraFollowFactor = 0.13f;
constexpr int32_t kCameraTallCharacter = 3;
// Player 0's held bits that swing the camera round the player, and the turn.
constexpr uint32_t kCameraSwingLeft = 0x20000;   // -512 a frame
constexpr uint32_t kCameraSwingRight = 0x10000;  // +512 a frame
constexpr int32_t kCameraSwingStep = 512;
constexpr float kCameraDistance = 25.0f;
constexpr float kCameraFirstDistance = 10.0f;
constexpr float kCameraMaxStep = 3.0f;

extern Task* NormalCameraTask;              // null while none exists
extern Task* CameraManagerTask;             // null while none exists
extern NormalCameraWork FixedCameraRecord;  // the view of areas without a normal camera
// The ground step the normal camera runs while it is not settled (land query,
// wall push and floor); tests may replace it.
extern void (*NormalCameraGroundStep)(Task* task);

// Makes the normal camera task once ("AL_NormalCameraExecutor"); null when it
// cannot be had. A second call while it exists returns the first.
Task* AL_CreateNormalCamera();
void AL_NormalCameraExecutor(Task* task);
void AL_NormalCameraDestructor(Task* task);
NormalCameraWork* NormalCameraWorkOf(Task* task);
// Makes the manager and puts the user layer one above the current camera's
// top; null (and no layer) when the task or its work cannot be had.
Task* ALCAM_CreateCameraManager();
void ALCAM_CameraManagerExecutor(Task* task);
