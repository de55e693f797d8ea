// Item delivery: when the player enters a garden, the animals and drives
// collected in the action stages (newest first), then the items bought for
// delivery (eggs, fruit, seeds, headgear; the last entry first) pop out of the
// player one every 17 frames in a small random arc. One task does both phases
// and ends when nothing is left.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;

constexpr int32_t kDeliveryInterval = 17;
constexpr int32_t kDeliveryHold = 100;  // the icon row's hold while delivering

// Makes the task "AL_MinimalCreateManagerExecutor" (its ObjectWork keeps the
// frame counter and a snapshot of the live pending count); null when it
// cannot be made.
Task* AL_CreateMinimalManager();
void AL_MinimalCreateManagerExecutor(Task* task);  // the first phase
void AL_DeliverPendingItems(Task* task);           // the second phase
// The task's pending deliveries still to process (-1 for another task).
int32_t AL_DeliveryPending(Task* task);

// The launch point and velocity of one delivery from player 0 (three fresh
// draws); false without player 0.
bool AL_DeliveryLaunch(VxVector* position, VxVector* velocity);
