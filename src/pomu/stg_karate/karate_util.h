// Small helpers of the karate code: where the two fighters of the current
// bout stand (read through KarateMain), and a child task that plays a sound
// effect twice, a period apart.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;

// The distance between the two fighters' positions; 0 when either is missing.
float KarateFighterDistance();
// out = right fighter's position - left fighter's; returns its length. 0 with
// `out` untouched when either fighter is missing.
float KarateFighterOffset(VxVector* out);
// out = the midpoint of the two fighters; untouched when either is missing.
void KarateFighterMidpoint(VxVector* out);
// A child of `owner` that plays `effect` at once and again `period` frames
// later, then frees itself. Null for a null owner or a failed creation.
Task* KaratePlaySoundTwice(Task* owner, int32_t effect, int32_t period);
