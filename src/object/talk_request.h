// The talk requests objects leave for the messenger a player carries: one byte
// per player (0 none, 1 spring, 2 goal ring, 3 save point); the messenger reads
// and clears them.
#pragma once
#include <cstdint>

constexpr int32_t kTalkRequestSpring = 1;
constexpr int32_t kTalkRequestGoal = 2;
constexpr int32_t kTalkRequestSavePoint = 3;
extern uint8_t PlayerTalkRequests[2];
