// The jack-in-the-box of the Neut garden: a creature reaching out to it (its
// own touch field) winds it up; after a while the lid opens and, every other
// time or so, a figure springs out on its spring and startles the creatures
// near by; then the lid closes again.
#pragma once
#include <cstdint>

struct Task;
struct VxVector;

// The box's states (its ObjectWork action byte). Other ObjectWork use: byte 1
// marks the startle field made, the timer is the spare word, the X and Z
// angles are the figure's wobble phases, scale x the lid frame (0 to 24),
// scale y the figure's height and scale z its speed.
enum AlBoxState : uint8_t {
    kBoxClosed = 0,
    kBoxWinding = 1,
    kBoxOpening = 2,
    kBoxOpen = 3,
    kBoxClosing = 4,
};
constexpr int32_t kBoxRegistryKind = 8;
constexpr int32_t kBoxLidFrames = 25;  // the lid motion's frames 0 to 24
constexpr int32_t kBoxSound = 4138;    // the spring going off

// The box that runs (one at a time; null when none).
extern Task* ALO_BoxTask;

// Creates the box ("ALO_BoxExecutor", level 4) at the position: collision,
// registry entry, Y angle 0x4000, every animation value 0. Null when a task
// or work cannot be had.
Task* ALO_CreateBox(const VxVector* position);
void ALO_BoxExecutor(Task* task);
void AL_BoxDisplay(Task* task);
// Unregisters the box and clears ALO_BoxTask.
void AL_BoxDestructor(Task* task);

// The box's data: its model (a VxObject node tree), the lid motion (a
// VxMotion of 25 frames) and the figure (a VxObject node whose model is a
// chunk model); tests put records of their own in place of the finds.
enum AlBoxData : int32_t { kBoxDataModel = 0, kBoxDataLidMotion = 1, kBoxDataFigure = 2, kBoxDataCount = 3 };
extern const void* GardenBoxDataOverride[kBoxDataCount];
