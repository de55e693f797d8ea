// The race's live record: 17,000 bytes the race of the garden's activities
// works on. Its first 592 bytes are the garden's saved race block (the layout
// of the garden save's race block, byte for byte); the race timer's minutes,
// seconds and frames follow at 592. The garden clears the record and copies
// the saved block into its start when the garden loads, and copies the start
// back into the save when the race area is left.
//
// Only the record and its two copies exist yet; the race itself comes with the
// garden's activities.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"

constexpr size_t kRaceRecordSize = 17000;
constexpr size_t kRaceRecordBlockSize = 592;  // the saved race block at its start
constexpr size_t kRaceRecordTimerOffset = 592;

struct AL_RaceRecordData {
    uint8_t block[kRaceRecordBlockSize];  // the saved race block
    uint8_t timerMinutes;
    uint8_t timerSeconds;
    uint8_t timerFrames;
    uint8_t race[kRaceRecordSize - kRaceRecordBlockSize - 3];  // the race's own state
};
static_assert(sizeof(AL_RaceRecordData) == kRaceRecordSize, "the live race record is 17,000 bytes");
static_assert(offsetof(AL_RaceRecordData, timerMinutes) == kRaceRecordTimerOffset, "the timer follows the block");

extern AL_RaceRecordData AL_RaceRecord;

// Clears the whole record, then copies the saved block into its start (a
// null block leaves the start cleared).
void AL_LoadRaceRecord(const uint8_t* savedBlock);
// Copies the record's first 592 bytes into the saved block (null: nothing).
void AL_StoreRaceRecord(uint8_t* savedBlock);

// One point of a course edge: a word, then x, y, z.
struct AL_RaceEdgePoint {
    int32_t word;
    float x, y, z;
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_RaceEdgePoint) == 16, "a course edge point is 16 bytes");
// The current course's left and right edges and their point count. No course
// has edges yet: both lists are null and the count 0.
struct AL_RaceCourseEdgeLists {
    const AL_RaceEdgePoint* left;
    const AL_RaceEdgePoint* right;
    int32_t count;
};
AL_RaceCourseEdgeLists AL_RaceCourseEdges();
