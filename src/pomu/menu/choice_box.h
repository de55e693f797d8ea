// The yes/no box: a small box of two rows that asks a question under a
// warning window. The caller opens box 0 at a position, waits until its open
// byte is 0 and reads the answer (0 first row, 1 second row). One task named
// "FExec" serves the four boxes; it lives while at least one user holds it.
//
// The box is drawn in the third display pass from texture 0 of "AL_TEX_COMMON":
// a nine-piece frame, two row bars (the chosen row lit) and the two row texts,
// messages 1 and 2 of the warning file the warning system holds at that
// moment (none loaded: no text). Its y is measured upward from the bottom of
// the 640 x 480 screen: the box covers rows 480 - y - 112 to 480 - y.
#pragma once
#include <cstdint>

#include "platform/layout.h"

struct Task;
struct VxScreenRect;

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
// The task's exec: the first frame installs the third display pass; then
// every open box taking input reads pad 0's menu presses (during demo
// playback the demo's presses of player 0 in their place). The task's
// destructor forgets it, so that a task freed by others (an area's sweep)
// leaves no pointer behind and the next use makes a new one.
void FExec(Task* task);
// Every open and shown box: frame, bars and row texts.
void FExecDisplay(Task* task);

// The box's texel windows in texture 0 of "AL_TEX_COMMON" (units of 1/256):
// the frame's 3 x 3 cells (columns left, middle, right; rows top, middle,
// bottom) and the bars' columns (left cap, middle, right cap) over the four
// bands of rows: row 0 lit, row 0 unlit, row 1 lit, row 1 unlit.
constexpr int32_t kChoiceFrameTexelsU[3][2] = {{1, 15}, {17, 31}, {33, 47}};
constexpr int32_t kChoiceFrameTexelsV[3][2] = {{129, 143}, {145, 159}, {161, 175}};
constexpr int32_t kChoiceBarTexelsU[3][2] = {{117, 123}, {125, 135}, {137, 143}};
constexpr int32_t kChoiceBandTexelsV[4][2] = {{1, 63}, {65, 127}, {129, 191}, {193, 255}};
// Depths of the frame, the bars and the texts.
constexpr float kChoiceFrameDepth = 0.98f, kChoiceBarDepth = 0.99f, kChoiceTextDepth = -1.0f;

// A screen rectangle given with y upward from the bottom of the 480-row
// screen: its top and bottom are mirrored about 480 and it is drawn with
// vxDrawScreenRect (rect.top is the lower edge, rect.bottom the upper one;
// vTop is the texel at the upper edge).
void DrawScreenRectFlipped(const VxScreenRect* rect, float depth);
// A frame of nine such rectangles over (x, y) to (x + width, y + height), y
// upward: corners and edges `border` units thick, the centre between them,
// each piece the texel cell of its place (u by column left to right, v by
// row top to bottom, units of 1/256).
void DrawFlippedFrame(float x, float y, float width, float height, float border, const int32_t (&u)[3][2],
                      const int32_t (&v)[3][2], float depth);
