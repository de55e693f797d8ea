// The vine launch flight "ObjectVantuJump": stage 3's bungee vine hands its
// rider to it, and it flies him on a ballistic arc from the release point to
// the stage's landing point in a somersault, with a camera layer following
// the arc, then gives him back to his physics with the arc's velocity.
//
// The ObjectWork: position = the start, scale = the landing point, spare
// word = the player flown, Y angle = the heading, action 2 while flying,
// next-action byte = the phase (0, 1, 2). The task's first spare word: bit 0
// always set by CreateVantuJump, bit 1 when the flight started during a time
// stop (it then flies through that stop).
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;

struct VantuJumpWork {
    float spinSpeed;  // degrees a frame
    int32_t spinAngle;
    int32_t heading;
    int32_t pitch;
    float vx, vy, vz;
    int32_t riseFrames, fallFrames, totalFrames;
    int32_t cameraLayer;  // -1: none held
    int32_t player;
    int32_t framesFlown;
};

// Stage 3's landing point.
constexpr VxVector kVantuJumpLanding = {8512.88f, -890.0f, 8610.0f};
constexpr uint8_t kVantuJumpFlying = 2;
constexpr uint32_t kVantuJumpFlagCreated = 0x1, kVantuJumpFlagTimeStop = 0x2;
// Hold motions of the flight (action 9's argument).
constexpr int32_t kVantuJumpMotionStart = 194, kVantuJumpMotionStartOther = 195, kVantuJumpMotionMid = 196,
                  kVantuJumpMotionMidOther = 197, kVantuJumpMotionEnd = 198;
constexpr int32_t kVantuJumpLowestLayer = 15;

// The two per-player globals the camera reads: the current arc point and the
// flight's progress (0..1).
extern VxVector VantuJumpArcPoint[2];
extern float VantuJumpProgress[2];

// Starts a flight of the player from the position (the landing point the
// stage's); null when no task or ObjectWork could be had.
Task* CreateVantuJump(const VxVector* position, int32_t player);

void VantuJumpLoad(Task* task);
void VantuJumpExec(Task* task);
void VantuJumpDestructor(Task* task);
VantuJumpWork* VantuJumpWorkOf(const Task* task);

// The arc of a flight from start to landing with gravity g (positive down):
// rise, fall and total time (not truncated) and the launch velocity.
struct VantuJumpArc {
    float rise, fall, total;
    float vx, vy, vz;
};
VantuJumpArc ComputeVantuJumpArc(const VxVector& start, const VxVector& landing, float gravity);
