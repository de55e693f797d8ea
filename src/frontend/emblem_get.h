// The emblem screen ("EMBLEM_G", kind 5): after a mode ends with a changed
// emblem count, the emblem spins while the counter moves from the count shown
// before to the new one, with a sound at the change.
#pragma once
#include <cstdint>

struct Task;
struct ModeDescriptor;

extern int32_t EmblemGetActive;    // 1 while the display runs
extern int32_t EmblemGetFrame;     // frames since the display began
extern uint32_t EmblemLeadFrames;  // 120
extern Task* EmblemGetTask;        // the "getEmblemExec" task, null when none

extern ModeDescriptor EmblemGetMode;
void EmblemGetProlog();
void EmblemGetInit();
void EmblemGetFree();
int32_t EmblemGetExec();
void StartGetEmblem();

// The number the display shows at the current frame.
int32_t EmblemShownNumber();
// The x of each digit of a count drawn with the digit sprites (one to three
// digits); returns the digit count.
int32_t EmblemDigitPositions(int32_t count, int32_t* xs);
