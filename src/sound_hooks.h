// The least form of a service the sound layer asks of another subsystem until
// that subsystem brings its own: the read-error check run while the voice archive
// loads. (Whether a mini event holds the music is the story's: src/story.h.)
#pragma once
#include <cstdint>

// Shows a pending read error; this form has none to show and answers 0.
int32_t CheckReadError();
