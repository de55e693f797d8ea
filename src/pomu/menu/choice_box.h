// The yes/no box: a small box of two rows that asks a question under a
// warning window. The caller opens box 0 at a position, waits until its open
// byte is 0 and reads the answer (0 first row, 1 second row). One task named
// "FExec" serves the four boxes; it lives while at least one user holds it.
//
// Only the state is kept here: the box is not drawn yet (its frame, bars and
// row texts come with the garden's menu drawing).
#pragma once
#include <cstdint>

#include "platform/layout.h"

struct Task;

struct ChoiceBox {
    uint8_t open;   // 1 while shown and waiting; a confirm clears it
    uint8_t shown;  // drawn while open and shown
    uint8_t input;  // takes input while open and input
    int8_t answer;  // 0 first row, 1 second row
    float x, y;     // top-left corner on the 640 x 480 screen
    float width;    // the height is always kChoiceBoxHeight
};
KORVALE_ASSERT_LAYOUT32(sizeof(ChoiceBox) == 16, "a choice box is 16 bytes");

constexpr int kChoiceBoxCount = 4;
constexpr float kChoiceBoxHeight = 112.0f;
// Pad 0's menu direction bits the box reads.
constexpr uint32_t kChoiceBoxUp = 0x10;
constexpr uint32_t kChoiceBoxDown = 0x20;
constexpr uint32_t kChoiceBoxConfirm = 0x04;
// Its sounds: a row change and the confirm.
constexpr int32_t kChoiceBoxMoveEffect = 0x8000;
constexpr int32_t kChoiceBoxConfirmEffect = 0x1007;

extern ChoiceBox ChoiceBoxes[kChoiceBoxCount];
extern int32_t ChoiceBoxUsers;
extern Task* ChoiceBoxTask;  // the "FExec" task, null while nobody holds a use
// The box's sounds go through this player (tests may replace it).
extern void (*ChoiceBoxEffectPlayer)(int32_t effect);

// Box 0 at (x, y) with the width: open, shown and taking input, row 0 lit.
void AL_OpenChoiceBox(float x, float y, float width);
// Takes a use: the first makes the task (level 2, "FExec"). False when the
// task cannot be had (the use is then not counted).
bool AL_ChoiceBoxAcquire();
// Drops a use: the last one sets the task's exec to FreeTask and forgets it.
void AL_ChoiceBoxRelease();
// The task's exec: the first frame installs the destructor and the third
// display pass; then every open box taking input reads pad 0's menu presses
// (during demo playback the demo's presses of player 0 in their place).
void FExec(Task* task);
void FExecDisplay(Task* task);
