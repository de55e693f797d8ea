// The emotion icon above a creature's head: a ball on a short stem trailing
// the head with a spring, and above it a symbol that pops up, grows and
// shrinks away. Six handlers animate the symbol; the behaviours queue them
// (AL_SetEmotion). The ball's colour follows the creature's kind, shape axes,
// alignment and evolution progress.
#pragma once
#include <cstdint>

struct Task;
struct VxTexlist;

constexpr int32_t kIconHandlerCount = 6;
constexpr int32_t kIconNoSymbol = 10;
constexpr int32_t kIconColourSets = 18;
constexpr int32_t kIconHaloEntries = 181;
constexpr float kIconHalfSize = 0.55f;

// The ball colour sets (red, green, blue; entries 0 to 5), in the order child
// neutral, hero side, dark side, kinds 5, 8, 11, 14, 17, 6, 9, 12, 15, 18, 7,
// 10, 13, 16, 19.
extern const uint8_t kIconBallColours[kIconColourSets][6][3];

// The icon textures: the garden's "AL_ICON" list unless this is set (tests).
extern VxTexlist* AL_IconTexlist;

void AL_IconInit(Task* task);
// Runs the current handler; when it finishes the queued one (or handler 0)
// becomes current. Then the timer counts down and the frame counters up.
void AL_IconRunHandler(Task* task);
// AL_IconRunHandler, then the ball and the symbol snap onto the head point.
void AL_UpdateBodyPoints(Task* task);
// AL_IconRunHandler, then the ball and symbol springs and the frame step.
void AL_IconStep(Task* task);
// Recomputes the ball colour (ARGB) and returns it.
uint32_t AL_IconColour(Task* task);
// Draws ball and symbol (when the creature's icon flag is set).
void AL_IconDraw(Task* task);
// The halo frame (1 to 35) for an angle of whole degrees (taken modulo 181).
int32_t AL_IconHaloFrame(int32_t degrees);
