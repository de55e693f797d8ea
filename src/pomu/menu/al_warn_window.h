// The warning windows' task ("FExec"): each frame it steps every open warning
// window; its display draws every open and shown one: a nine-piece frame from
// texture 0 of the garden's window list ("AL_COMMON_TEX"), then the window's
// text. A window's y is measured upward from the bottom of the 640 x 480
// screen: the frame covers rows 480 - y - height to 480 - y.
#pragma once
#include <cstdint>

struct Task;
struct VxTexlist;

// First frame: the empty destructor and the fourth display pass; then every
// open window's AL_MsgWinUpdate.
void AL_WarnWindowExec(Task* task);
// Each open and shown window: its frame, then its text.
void AL_WarnWindowDisplay(Task* task);

// The frame's texel windows in its texture (units of 1/256): columns left,
// middle, right and rows top, middle, bottom of 3 x 3 cells; the corners and
// edges are 8 units thick on the screen.
constexpr int32_t kWarnFrameTexelsU[3][2] = {{1, 15}, {17, 31}, {33, 47}};
constexpr int32_t kWarnFrameTexelsV[3][2] = {{209, 223}, {225, 239}, {241, 255}};
constexpr float kWarnFrameBorder = 8.0f;
constexpr float kWarnFrameDepth = 0.98f;
// The garden's window list: "AL_COMMON_TEX" among the garden-wide lists.
constexpr int kWarnWindowTexlist = 6;
// The list drawn from in its place while set (tests; null: the garden's).
extern VxTexlist* AL_WarnWindowTexlistInUse;
