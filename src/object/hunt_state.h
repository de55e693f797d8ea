// The treasure hunt's record, as the hunt pieces, the hint boxes and the
// enemies that carry a piece read it. The hunt manager of the digger family's
// stages (src/figure/brakkon/hunt_manager.h) makes and runs the record;
// `HuntManager` names it while it lives.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct VxTexlist;

// One candidate place or piece slot: kind -1 empty, -2 found (the sub-kind is
// then the finder's player number).
struct HuntCandidate {
    int8_t kind;
    int8_t subKind;
    int16_t spare;
    VxVector position;
};
static_assert(sizeof(HuntCandidate) == 16, "HuntCandidate is 16 bytes");

constexpr int8_t kHuntEmpty = -1;
constexpr int8_t kHuntFound = -2;

// The four candidate lists and their capacities.
enum HuntList : int { kHuntListA = 0, kHuntListB = 1, kHuntListC = 2, kHuntListD = 3 };
constexpr int kHuntListCapacity[4] = {48, 48, 48, 128};
constexpr int kHuntSlotCount = 3;

struct SearchGemstonesWork {
    int8_t state;           // 0 to 7
    int8_t restartRequest;  // set to 1 by the retry and game-over code
    int8_t resetRequest;    // set to 1 by the stage-restart code
    int8_t hintLevel;       // hints read for the current target, 0 to 3
    uint8_t nearVoices;     // bit n: player n's near voice played
    int8_t remaining;       // pieces chosen and not yet found
    uint8_t radarLevels[2];
    int16_t listCounts[4];  // 16-bit: list D holds up to 128
    HuntCandidate pairs[2];
    HuntCandidate slots[kHuntSlotCount];
    HuntCandidate* lists[4];
    uint32_t timer;  // frames since the hunt started or the last find
    VxTexlist* texlist;
};

// The current manager's record (null when there is none).
extern SearchGemstonesWork* HuntManager;
