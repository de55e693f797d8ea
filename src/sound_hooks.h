// Least forms of two services the sound layer asks of other subsystems, until
// those subsystems bring their own: whether a mini event holds the music, and the
// read-error check run while the voice archive loads.
#pragma once
#include <cstdint>

// Whether a mini event has taken the music over (`MiniEventPending`): music
// requests are then only recorded.
bool IsMiniEventPending();
// Shows a pending read error; this form has none to show and answers 0.
int32_t CheckReadError();
