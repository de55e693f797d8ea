// The race's live record: 17,000 bytes the race of the garden's activities
// works on. Its first 592 bytes are the garden's saved race block (the layout
// of the garden save's race block, byte for byte); the race timer's minutes,
// seconds and frames follow at 592. The garden clears the record and copies
// the saved block into its start when the garden loads, and copies the start
// back into the save when the race area is left.
//
// The block's fields: bytes 0-18 the entrance's state, 19-31 the progress of
// groups 0 to 12 (signed: the highest course won; negative: not open), then ten
// course records, one for each group 0 to 9.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "src/pomu/pomu_data.h"

// A creature's packed description: its 50-byte status record and a zero word.
struct PomuSummary {
    PomuStatusRecord status;
    uint16_t zero;
};
static_assert(sizeof(PomuSummary) == 52, "a creature summary is 52 bytes");
// A group's best winning time and the creature that set it.
struct CourseRecord {
    uint8_t set;  // 1 once a record exists
    uint8_t minutes;
    uint8_t seconds;
    uint8_t frames;
    PomuSummary summary;
};
static_assert(sizeof(CourseRecord) == 56, "a course record is 56 bytes");
constexpr int kRaceProgressGroups = 13;
constexpr int kRaceRecordGroups = 10;
struct RaceBlock {
    uint8_t entrance[19];
    int8_t progress[kRaceProgressGroups];
    CourseRecord records[kRaceRecordGroups];
};
static_assert(sizeof(RaceBlock) == 592, "the race block is 592 bytes");
static_assert(offsetof(RaceBlock, progress) == 19 && offsetof(RaceBlock, records) == 32);

constexpr size_t kRaceRecordSize = 17000;
constexpr size_t kRaceRecordBlockSize = 592;  // the saved race block at its start
constexpr size_t kRaceRecordTimerOffset = 592;

struct AL_RaceRecordData {
    union {
        uint8_t block[kRaceRecordBlockSize];  // the saved race block
        RaceBlock raceBlock;                  // the same bytes by field
    };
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
// The current course's left and right edges: cross line k joins left[k] and
// right[k]. The race fills the record when a course starts (tests set it);
// until then both lists are null and the count 0. Readers bound every index
// by the count.
struct AL_RaceCourseEdgeLists {
    int32_t course;  // the current course's index
    const AL_RaceEdgePoint* left;
    const AL_RaceEdgePoint* right;
    int32_t count;  // points in each list
};
extern AL_RaceCourseEdgeLists AL_RaceCourseEdges;
