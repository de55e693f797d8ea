// "WIND" and "WIND2": invisible zones that lift a player who enters them (the
// loaders of stage 3's rows and stage 32's, hence shared). The zone is the
// placement's box in its own frame (position, y angle) with half sizes scale
// x, y, z; "WIND2" takes the whole box, "WIND" ignores scale y and covers
// everything less than 20 above the placement, however far below.
//
// A player in the zone who is not rising faster than 1.0 a frame starts (or
// renews) a push countdown of 9 frames, with one rumble when his countdown
// had run out; while a countdown runs he is pushed up 0.4 (action 8). The
// ObjectWork's next-action byte is the kind (1 "WIND2", 0 "WIND"); its spare
// word is player 0's countdown and its character byte player 1's.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;

constexpr int32_t kUpdraftFrames = 9;
constexpr float kUpdraftPush = 0.4f;
constexpr float kUpdraftRiseLimit = 1.0f;
constexpr float kUpdraftOpenTop = 20.0f;  // "WIND"'s top above the placement
// The rumble on entering: value, frames, strength.
constexpr int32_t kUpdraftRumbleValue = 38, kUpdraftRumbleFrames = 1, kUpdraftRumbleStrength = 2;
enum : uint8_t { kUpdraftOpen = 0, kUpdraftBox = 1 };

void LoadUpdraftZone(Task* task);   // "WIND"
void LoadUpdraftZone2(Task* task);  // "WIND2"
void UpdraftExec(Task* task);
// Whether `point` lies in the zone.
bool IsInUpdraft(const Task* zone, const VxVector& point);
// A player's push countdown (player 0 or 1).
int32_t UpdraftCountdown(const Task* zone, int32_t player);
