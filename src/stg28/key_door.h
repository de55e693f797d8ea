// KEYHOLE (row 68) and KEYDOOR (row 69) of stage 28. A keyhole is a solid
// pedestal with a hole on top: when the key of its number is seated
// (key.h) it sinks 0.02 a frame down to 7.5 below, carrying the key. Its key
// door rises while it sinks (counter / 375 x 50, full after 375 frames);
// once a player touches the zone behind it, the door drops shut for good (at
// once while it still opens, else over 30 frames). Key, keyhole and door are
// matched by the number of key.h's KeyNumberOf.
//
// Both are dynamic land: a land-object node made from the kind's template
// (the stage data's), added with attribute 0x48000001 and freed by the
// destructor; without a free node they do without (no node written, no
// nearness test). They write this frame's movement into their carry records.
// The door has two children: the trigger box behind it and the leaf's
// collision. Neither object range-checks after its load.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/stagecommon/chamber_timed_door.h"

struct LandObjectNode;
struct VxChunkModel;

namespace stg28 {

constexpr int32_t kKeyholeWaiting = 0, kKeyholeSinking = 1, kKeyholeDown = 2;
constexpr int32_t kKeyDoorClosed = 0, kKeyDoorOpening = 1, kKeyDoorOpen = 2, kKeyDoorClosing = 3, kKeyDoorShut = 4;
constexpr int32_t kKeyholeNoRequest = -1;

struct KeyholeWork {
    int32_t state;
    int32_t requestedState;  // -1: none
    int32_t timer;
    float offset;  // the sink: 0 down to -7.5
    LandObjectNode* node;
};
KORVALE_ASSERT_LAYOUT32(sizeof(KeyholeWork) == 20, "KeyholeWork is 20 bytes");

struct KeyDoorWork {
    int32_t state;
    int32_t requestedState;  // -1: none
    int32_t counter;
    LandObjectNode* node;
    Task* trigger;
};
KORVALE_ASSERT_LAYOUT32(sizeof(KeyDoorWork) == 20, "KeyDoorWork is 20 bytes");

// The live keyhole and door of each number (null: none).
extern Task* KeyholeSlots[2];
extern Task* KeyDoorSlots[2];

constexpr float kKeyholeStep = 0.02f, kKeyholeDepth = -7.5f;
constexpr int32_t kKeyDoorOpenFrames = 375, kKeyDoorCloseFrames = 30;
constexpr float kKeyDoorLift = 50.0f;
constexpr float kKeyDoorNear = 81.0f;
constexpr float kKeyholeNearSound = 100.0f;
constexpr uint32_t kKeyLandAttributes = 0x48000001u;
// Sounds: the keyhole's 7 (15 frames), the door's 1 (opening, 15 frames) and 2 (shut), volume +100.
constexpr int32_t kKeyholeEffect = 7, kKeyDoorRunEffect = 1, kKeyDoorShutEffect = 2;
constexpr int32_t kKeyDoorVolume = 100;
// The leaf's see-through tint (alpha 101 of 255).
constexpr uint32_t kKeyDoorGhostTint = 0x65FFFFFFu;
// The camera shake: strength 8 / distance (8 within 1), kind 1, 2 frames.
constexpr float kKeyDoorShakeStrength = 8.0f;
constexpr int32_t kKeyDoorShakeFrames = 2;

void LoadKeyhole(Task* task);  // "KEYHOLE"
void KeyholeExec(Task* task);
void KeyholeDisplay(Task* task);
void KeyholeDestructor(Task* task);
KeyholeWork* GetKeyholeWork(Task* task);

void LoadKeyDoor(Task* task);  // "KEYDOOR"
void KeyDoorExec(Task* task);
void KeyDoorDisplay(Task* task);      // main pass
void KeyDoorLeafDisplay(Task* task);  // third pass: the see-through leaf
void KeyDoorDestructor(Task* task);
// The trigger follows the door as every door child does.
inline constexpr auto& KeyDoorTriggerExec = chamber::DoorChildExec;
void KeyDoorLeafCollisionExec(Task* task);
KeyDoorWork* GetKeyDoorWork(Task* task);
// The leaf's lift above its base (the task's spare word).
float KeyDoorLift(const Task* door);
// 1 when the door stands between the current screen's eye and player: the
// crossing of that segment with the door's plane within |x| < 30, -10 < y < 50.
int32_t DoorBlocksView(Task* door);
// Asks for the camera shake of the door (a weaker one never replaces a
// pending stronger one).
void KeyDoorShakeCamera(Task* door);

// The keyhole's light and glow colours at a stage frame (alpha over white):
// lights 0-2 and the glow (-1: drawn plainly).
void KeyholeColours(int32_t state, uint32_t frame, uint32_t lights[3], uint32_t* glow);

}  // namespace stg28
