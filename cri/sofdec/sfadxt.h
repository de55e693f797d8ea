// The movie's sound: the audio transfer hands the demultiplexed ADX bytes to an
// ADX stream player through a ring-buffer joint, starts, pauses, steps and stops
// it with the movie, reports its errors, and serves the movie's audio clock (the
// player's sample position made smooth by the time adjuster).
#pragma once
#include <cstdint>

#include "cri/sofdec/sfd.h"
#include "platform/layout.h"

// The library's audio configuration, set once before handles are made.
struct SfadxtConfig {
    int32_t ring_size;
    int32_t ring_extra;
    uint8_t* ring;  // rounded up to 32
    int32_t max_channels;
    int32_t unused;
    int32_t work_size;
    uint8_t* work;  // rounded up to 32
};
KORVALE_ASSERT_LAYOUT32(sizeof(SfadxtConfig) == 7 * 4, "the configuration is seven words");

constexpr int32_t kSfadxtMaxMove = 102400;  // bytes moved into the ring per step

const SfdTransferTable* SFADXT_Table();
void SFADXT_SetConfig(const SfadxtConfig* config);
void SFADXT_GetConfig(SfadxtConfig* config);
// Remembers a transport stream's audio stream type code (3, 4 or 15).
void SFADXT_SetStmType(SFD sfd, int32_t code);
// The player's pitch for a speed ratio: (semitones, cents). Returns 0, or -1
// when the ratio has no pitch (a numerator of 0, or signs that differ).
int32_t sfadxt_SpeedToPitch(int32_t numerator, int32_t denominator, int32_t* semitones, int32_t* cents);
