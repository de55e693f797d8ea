// E PELA's carried mines: child tasks of the carrier that ride at fixed places
// on it, drift away and fall when released, home in on the nearest player
// after 181 frames and burst on contact, on a hit or after 300 frames of
// homing. A hit carried mine brings its carrier down.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct VxObject;

// ObjectWork actions of a mine.
constexpr uint8_t kMineCarried = 0;
constexpr uint8_t kMineReleased = 1;
constexpr uint8_t kMineHoming = 2;
constexpr uint8_t kMineLargeBlast = 3;
constexpr uint8_t kMineSmallBlast = 4;
constexpr uint8_t kMineOver = 5;

// Creates the carrier's mines (by its type: 3, 6, 9 or none) as its child
// tasks; the number made.
int32_t CreateNamieMines(Task* carrier);
// The mine's records, collision, settings, destructor and display.
void SetupNamieMine(Task* task);
void NamieMineExec(Task* task);
void DisplayNamieMine(Task* task);

// The mine's model (its key animation turns it) and its colour as drawn.
VxObject* NamieMineModel();
extern const uint8_t kNamieMineColour[3];
