// The TV of the neutral garden: a creature reaching out to it (a touch field
// of kind 175) switches it on; it warms up, picks a programme with its own
// jingle, shows the programme as a cycle of screen textures, tells the
// creatures around that it plays (a field of kind 201) and switches itself
// off 3,601 frames after it was switched on or last changed programme. A
// touch of kind 177 while a programme runs changes it.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;
struct VxChunkModel;

// The TV's states (its ObjectWork action byte). The odd state of each pair
// from 1 on is a one-frame entry into the even state after it.
enum AlTvState : uint8_t {
    kTvOff = 0,
    kTvSwitchOn = 1,
    kTvSwitchingOn = 2,
    kTvSwitchOff = 3,
    kTvSwitchingOff = 4,
    kTvNoiseStart = 5,
    kTvNoise = 6,
    kTvSportsStart = 7,
    kTvSports = 8,
    kTvCartoonStart = 9,
    kTvCartoon = 10,
    kTvDramaStart = 11,
    kTvDrama = 12,
};

// The TV's registry kind in the toy category.
constexpr int32_t kTvRegistryKind = 2;
// Screen textures of the toy texture list ("AL_TOY").
constexpr int32_t kTvTextureOff = 15;
constexpr int32_t kTvTextureCount = 18;  // 0 to 17; 1 to 17 are the screen's pictures
// Frames a programme (or the warm-up) plays before the TV switches off.
constexpr int32_t kTvPlayFrames = 3601;

// The one TV (null when none runs); its destructor clears it.
extern Task* ALO_TVTask;

// The TV task ("ALO_TVExecutor", level 4, an ObjectWork): the collision
// sphere, the toy registry entry of kind 2, the position, y angle 0x8000 and
// texture 15 on the screen. Null when the task or its work cannot be had (no
// TV then exists). A second TV replaces the global pointer.
Task* ALO_CreateTV(const VxVector* position);
void ALO_TVExecutor(Task* task);
void AL_TVDisplay(Task* task);
void AL_TVDestructor(Task* task);

// The screen model the TV swaps textures on (a texture-swappable chunk model
// of the stage data, or the test's model); null without one.
VxChunkModel* AL_TVScreenModel();
// Tests put a TV tree (a VxObject) and a screen model (a chunk model followed
// by its four texture slots) of their own in place of the stage data's.
extern const void* GardenTvModelOverride[2];
