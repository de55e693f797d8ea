// What a creature saw at its last decision: six sight lists (the player, other
// creatures, fruit, trees and plots, toys, and one never filled), each with the
// nearest thing found.
#pragma once
#include <cstdint>
#include "platform/layout.h"

struct ALW_Entry;

struct PomuSightEntry {
    int16_t unused[4];  // -1 after a reset
    float distance;     // 100,000 after a reset
    int32_t valid;
    int32_t words[2];
    ALW_Entry* entry;  // null for the player
};

constexpr int kSightListCount = 6;
constexpr int kSightEntries = 32;

struct PomuSightList {
    uint16_t count;
    int32_t seen;
    float nearestDistance;  // 100,000 when empty
    int16_t nearest;        // -1 when empty
    PomuSightEntry entries[kSightEntries];
};

struct PomuPerception {
    float sightRange;    // 50.0
    uint32_t halfAngle;  // 10,012 (55 degrees)
    PomuSightList lists[kSightListCount];
};
KORVALE_ASSERT_LAYOUT32(sizeof(PomuSightEntry) == 28, "a sight entry is 28 bytes");
KORVALE_ASSERT_LAYOUT32(sizeof(PomuPerception) == 5480, "PomuPerception is 5,480 bytes");

struct Task;
void AL_InitPerception(Task* task);
int32_t AL_UpdatePerception(Task* task);
Task* AL_SeenPlayer(Task* task);
Task* AL_NearestToy(Task* task);
