// The garden's controller input task and the draw of eight entries without
// repetition. Some garden activities (the race, karate, the entrance) read the
// first two players' controllers through one shared input record refreshed
// once a frame by a small task; the race's racers draw their places from the
// draw table.
#pragma once
#include <cstdint>

#include "platform/layout.h"

struct Task;

// The input record: held, pressed and repeating-press masks of both players;
// the rest stays 0.
struct AL_JoyInputRecord {
    uint32_t held1, pressed1, repeat1;
    uint32_t held2, pressed2, repeat2;
    uint32_t rest[6];
};
static_assert(sizeof(AL_JoyInputRecord) == 48, "the input record is 48 bytes");
extern AL_JoyInputRecord AL_JoyInput;

// The input task's own work: a guard word and one word 0.
struct AL_JoyInputWork {
    uint32_t guard;
    uint32_t word;
};
static_assert(sizeof(AL_JoyInputWork) == 8, "the input task's work is 8 bytes");
constexpr uint32_t kJoyInputGuard = 0x12345678u;

// Makes the level-2 task "FExec" with exec AL_JoyInputExec and its work, and
// clears the input record. Null when the task cannot be made.
Task* AL_CreateJoyInput();
// Copies the six masks from the two players' pad records.
void AL_JoyInputExec(Task* task);

// Pad 0's menu presses (directions with the stick's repeat, and the pad's
// pressed buttons), which the garden's menus read; during demo playback the
// demo's presses of player 0 in their place.
uint32_t AL_MenuPresses0();

// ---- The draw table ----
struct AL_DrawEntry {
    int32_t value;
    int32_t second;
    int32_t taken;
};
static_assert(sizeof(AL_DrawEntry) == 12, "a draw entry is 12 bytes");
constexpr int32_t kDrawEntries = 8;
struct AL_DrawBlock {
    AL_DrawEntry entries[kDrawEntries];
    int32_t spare;
};
static_assert(sizeof(AL_DrawBlock) == 100, "the draw block is 100 bytes");
extern AL_DrawBlock AL_DrawTable;
void AL_ClearDrawTable();  // every entry free (the whole block 0)
// The value of a random free entry, now taken: n = trunc(rand() / 32768 x
// 7.999) until entry n is free. A table with no free entry refuses the draw:
// -1, and no random number is taken.
int32_t AL_DrawFromTable();
