// The entrance's course pages and the race's rivals. Once a creature is
// chosen the menu shows the course page of the race mode: a course list with
// course boxes (beginner and jewel), a grid of challenge boxes (challenge,
// dark and hero) or the two-column group list of the multi-player race. The
// page items are child tasks of the menu manager that slide in, draw the
// choice under the manager's cursors, explain it on the message bar and slide
// out on the manager's transition request.
//
// When a race starts, the rivals of the chosen group and course are built
// from the compiled-in rival descriptions into seven 2,048-byte records,
// which fill race slots 1 to 7 beside the player's creature.
#pragma once
#include <cstdint>

#include "platform/layout.h"

struct Task;
struct PomuSlot;

// ---- The rivals ----
constexpr int kRaceRivalSlots = 7;  // race slots 1 to 7
constexpr int kRaceRivalDescriptionCount = 115;
constexpr int kRaceRivalNameCount = 7;
constexpr int kRaceRivalNameLength = 8;

// A row of rivals: which descriptions race in slots 1 to 7.
struct RaceRivalRow {
    int32_t shuffle;   // 0: the slots are shuffled before the build
    int32_t featured;  // the position (0 to 6) the info window's rival panel shows
    int32_t rivals[kRaceRivalSlots];
};
static_assert(sizeof(RaceRivalRow) == 36, "a rival row is 36 bytes");

// One rival as the table describes it; a field drawn at random is a centre
// and a spread (centre + (2r - 1) x spread).
struct RaceRivalDescription {
    uint8_t name;       // 0-6: a name of the language's table; 7 and above: none
    uint8_t kind;       // the kind code (see AL_BuildRivalPomu)
    uint8_t colour[2];  // the two colour codes
    uint8_t eye;        // appearance bytes copied to the record
    uint8_t unused5;
    uint8_t looks[5];
    uint8_t shine;  // appearance, also the second item pattern code
    uint8_t items;  // the item pattern code
    uint8_t unused13[3];
    float axes[3][2];    // axis A, axis B and the alignment
    float evolution[2];  // clamped to 0..1
    int16_t skillMode;   // 1: per-skill pairs; 0 and 2: a total
    int16_t unused50;
    int32_t skillTotal;
    int16_t skills[7][2];  // swim, fly, run, power, stamina, the sixth, intelligence
};
static_assert(sizeof(RaceRivalDescription) == 84, "a rival description is 84 bytes");

extern const RaceRivalDescription kRaceRivalDescriptions[kRaceRivalDescriptionCount];
// The rivals' names in the garden's name codes, Japanese and the other
// languages'.
extern const uint8_t kRaceRivalNamesJ[kRaceRivalNameCount][kRaceRivalNameLength];
extern const uint8_t kRaceRivalNamesE[kRaceRivalNameCount][kRaceRivalNameLength];

// The description of index n, null outside 0-114.
const RaceRivalDescription* AL_RaceRivalDescription(int32_t n);
// The rival row of a selection: beginner rows group x 3 + course (groups 0 to
// 3), jewel rows (group - 4) x 5 + course (groups 4 to 9), the challenge's by
// the box (group 10), dark and hero by the course (groups 11 and 12). Null
// for the multi-player mode and for a group or course outside the mode's.
const RaceRivalRow* AL_RaceRivalRowOf(int32_t mode, int32_t group, int32_t course);

// The seven rival records (2,048 bytes each) of the last build.
extern PomuSlot RaceRivalRecords[kRaceRivalSlots];
// Builds the rivals of `RaceMode`, `RaceGroup` and `RaceCourseIndex` into
// `RaceRivalRecords`. Returns 1 when a row was found and built, 0 otherwise
// (the multi-player mode, a selection without a row): the records are then
// left alone.
int32_t AL_BuildRaceRivals();
// Builds one rival: the record cleared whole, the genes marked made, then the
// name, kind, colours, looks, body parts, axes and skills from the
// description. A null description leaves the cleared record.
void AL_BuildRivalPomu(const RaceRivalDescription* description, PomuSlot* target);

// ---- The course pages ----
// Page item kinds.
enum EntranceCourseItemKind : uint8_t {
    kEntCourseHeader = 0,    // a course list's header plate
    kEntCourseGroupRow = 1,  // a course list's group row
    kEntCourseBoxes = 2,     // the course boxes beside a group row
    kEntCourseMultiRow = 3,  // a row of the multi-player list
    kEntCourseChallengeHeader = 4,
    kEntCourseChallengeBox = 5,
};
enum EntranceCourseItemState : uint8_t {
    kEntItemDelay = 0,
    kEntItemSlideIn = 1,
    kEntItemIdle = 2,
    kEntItemCloseWait = 3,
    kEntItemSlideOut = 4,
};
struct EntranceCourseItemWork {
    uint8_t state;
    uint8_t kind;      // EntranceCourseItemKind
    uint8_t shown;     // the highlighted row gave its message for this highlight
    uint8_t boxState;  // a challenge box: 0 won, 1 next, 2 tried, 3 locked
    int32_t counter;
    int32_t delay;
    float x, y;
    float offset;   // the slide offset, easing to 0
    int32_t group;  // the group (or the box index of a challenge box)
    int32_t column;
    int32_t row;
    int32_t picture;
    int32_t mode;
    int32_t textChange;  // frames until the challenge header takes the new box's text
    struct TextSurface* text;
    int32_t textWidth;
};
EntranceCourseItemWork* EntranceCourseItemOf(Task* task);
void EntranceCourseItemExec(Task* task);
void EntranceCourseItemDisplay(Task* task);
void EntranceCourseItemDestructor(Task* task);

// The beginner (mode 0) or jewel (mode 1) course list under `parent`: the
// headers, one row per listed group and its course boxes; the record's course
// row count, and the bar's message 33 then 35 or 39.
void AL_CreateEntranceCourseList(Task* parent, int32_t mode);
// The multi-player list: groups 0 to 3 on the left, and once the jewel mode
// was entered the entered groups 4 to 9 on the right; the record's column
// counts and the bar's message 32.
void AL_CreateEntranceMultiList(Task* parent);
// The challenge header and grid of mode 2, 3 or 4 (groups 10, 11, 12).
void AL_CreateEntranceChallengePage(Task* parent, int32_t mode);

// The jewel groups listed: 4 to 7, and 8 and 9 while more than three of the
// groups listed before are open (progress not negative).
int32_t AL_EntranceJewelGroupCount();
// The multi-player list's right column: the groups 4 to 9 entered at least
// once (highest course entered not negative), while the jewel mode was
// entered; out holds up to six group numbers. Returns the count.
int32_t AL_EntranceMultiRightGroups(int32_t out[6]);
// A challenge group's boxes: group 10 8, or 12 once its progress is 7 or
// more; groups 11 and 12 4; others 0.
int32_t AL_EntranceChallengeBoxes(int32_t group);
// Box i's state from the group's progress p and highest course entered e: 0
// won (i <= p), for i = p + 1 2 tried (i = e + 1) or 1 next, 3 locked beyond.
int32_t AL_EntranceChallengeBoxState(int32_t i, int32_t progress, int32_t entered);
// The message of a highlighted challenge box (-1 outside the tables).
int32_t AL_EntranceChallengeBoxMessage(int32_t group, int32_t box);
// A group row's message: 35 + group for groups 0 to 9 (-1 otherwise).
int32_t AL_EntranceGroupMessage(int32_t group);

// The page colours (red, green, blue 0 to 1).
extern const float kEntranceCourseHighlight[3];  // the highlighted plate's yellow
extern const float kEntranceMultiColour[3];      // the multi-player list's pink
extern const float kEntranceBoxNextColour[3];    // the next box's light blue number
constexpr float kEntranceBoxLockedGrey = 0.706f;
constexpr float kEntranceBoxLockedScale = 0.92f;
