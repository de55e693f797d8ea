// The talk requests objects leave for the messenger a player carries: one word
// per player (0 none, 1 spring, 2 goal ring, 3 save point); the messenger reads
// and clears them.
#pragma once
#include <cstdint>

constexpr int32_t kTalkRequestSpring = 1;
constexpr int32_t kTalkRequestGoal = 2;
constexpr int32_t kTalkRequestSavePoint = 3;
extern int32_t MessengerTalkRequests[2];  // defined with the messenger
