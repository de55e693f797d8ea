// The goal ring ("GOALRING"): a large spinning ring that ends the stage when a
// player touches it, either by the stage clear or, in missions 1 and 2, by the
// goal signal that the game sequence turns into the clear. The placement's
// angle X modulo 3 chooses the form: 0 the goal ring, which rises, spins fast,
// shrinks and is gone 60 frames after the touch; 1 the mission goal (mission 2)
// or an extra-life item box in its place (other missions); 2 a still ring that
// hums and stays.
#pragma once
#include <cstdint>

#include "src/task.h"

struct VxChunkModel;

constexpr float kGoalTouchRadius = 25.0f;
constexpr float kMissionGoalTouchRadius = 8.0f;
constexpr int32_t kGoalVanishFrames = 60;
constexpr float kGoalRiseStep = 0.2f;
constexpr float kGoalNoFloor = -1000000.0f;

// The ring model (the data module's common goal model unless set beforehand).
extern VxChunkModel* GoalRingModel;

// The goal's form from its angle X.
int32_t GoalType(const ObjectWork* work);

void GoalRing(Task* task);  // the load function
void GoalRingExec(Task* task);
void DisplayGoalRing(Task* task);
void ReleaseGoalRing(Task* task);
