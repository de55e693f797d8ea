// The garden race's master: the race selection the entrance hands over, the
// course table, the start lines and lanes, the racer table, the race clock,
// the master task (its loader, its state machine and the opening beat) and
// the ranks. The results written at the podium are race_results.h's; the
// racing creature itself is race_pomu.h's.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"

struct PomuData;
struct Task;

// ---- The selection (written by the entrance before the area change) ----
enum RaceModeKind : int8_t {
    kRaceModeBeginner = 0,
    kRaceModeJewel = 1,
    kRaceModeChallenge = 2,
    kRaceModeDark = 3,
    kRaceModeHero = 4,
    kRaceModeMulti = 5,
};
extern int8_t RaceMode;
extern int8_t RaceGroup;        // 0-3 beginner, 4-9 jewel, 10 challenge, 11 dark, 12 hero
extern int8_t RaceCourseIndex;  // the course inside the group, from 0
extern int8_t RacePlayerCount;  // human players of a multi-player race
constexpr int kRaceSlots = 8;
// Modes 0-4: slot 0 the player's creature, 1-7 the rivals; mode 5: slots 2-5
// the players' creatures. A null slot stays empty.
extern PomuData* RaceSlotData[kRaceSlots];

// ---- The course table ----
struct RaceCourse {
    int32_t prizeIndex;  // -1 for the beginner and jewel courses
    int32_t variant;     // 0 neutral, 1 hero, 2 dark
    int32_t kind;        // 0-9
    int32_t camera;      // the race camera's index
    int32_t prizeToy;    // -1 none
};
static_assert(sizeof(RaceCourse) == 20, "a course row is five words");
constexpr int kRaceCourseRows = 62;
extern const RaceCourse kRaceCourses[kRaceCourseRows];
// The courses of a group (3, 5, 12, 4, 4), 0 for a group outside 0-12.
int32_t ALR_GroupCourseCount(int32_t group);
// The row of the current selection; null for a mode outside 0-5, a group
// outside its mode's or a course at or past its group's count.
const RaceCourse* ALR_GetCourse();
// The course kind's set-file name ("BegSwm" ... "JwlLng"), null outside 0-9.
const char* ALR_CourseKindName(int32_t kind);

// ---- Start lines and lanes ----
struct RaceStartLine {
    float x, y, z;
    int32_t angleY;  // 65,536 a turn
};
constexpr int kRaceCourseKinds = 10;
extern const RaceStartLine kRaceStartLines[kRaceCourseKinds];
// Lane x offsets before the start angle's rotation (y 0, z 5 in both).
extern const float kRaceLanesNarrow[kRaceSlots];  // kinds 0, 1 and 3
extern const float kRaceLanesWide[kRaceSlots];    // every other kind
constexpr float kRaceLaneY = 0.0f;
constexpr float kRaceLaneZ = 5.0f;
const float* ALR_LaneTable(int32_t kind);
// The start point of a slot's racer: the lane offset turned about y by the
// start angle and added to the start line (false for a kind or slot outside).
bool ALR_StartPoint(int32_t kind, int32_t slot, float out[3]);

// ---- The racer table ----
struct RacerEntry {
    int32_t position;       // live position, 1 = leading
    int32_t finished;       // 1 once at the goal (or for an empty slot)
    int32_t shownPosition;  // the position the display shows
    int32_t holdTimer;      // frames before the shown position may change again
    Task* task;             // null for an empty slot
};
KORVALE_ASSERT_LAYOUT32(sizeof(RacerEntry) == 20, "a racer entry is five words");
extern RacerEntry RacerTable[kRaceSlots];
constexpr int32_t kRaceShownHold = 20;

extern int32_t RaceFinishCount;             // racers at the goal so far
extern int32_t RaceRacerCount;              // racers created
extern Task* RaceResults[kRaceSlots];       // by finishing position: position p at index p - 1
extern int32_t RaceHumanCount;              // 1, or RacePlayerCount in mode 5
extern int32_t RaceStartSlots[kRaceSlots];  // the created racers' slots in creation order

// ---- The clock and the times ----
struct RaceTime {
    uint8_t minutes;
    uint8_t seconds;
    uint8_t frames;
};
static_assert(sizeof(RaceTime) == 3, "a race time is three bytes");
// (minutes x 60 + seconds) x 60 + frames.
inline int32_t ALR_TimeFrames(const RaceTime& t) {
    return (int32_t(t.minutes) * 60 + int32_t(t.seconds)) * 60 + int32_t(t.frames);
}
// The running clock: the live race record's timer bytes (race_record.h).
RaceTime& ALR_RaceClock();
extern RaceTime RacePlayerTime;  // the player's creature's time
extern RaceTime RaceWinnerTime;  // the first finisher's time
extern int32_t RaceClockRunning;
extern int32_t RaceUnlockPending;
// One frame on the clock; it stops at 99'59"59.
void ALR_RaceClockTick();

// ---- The master ----
extern Task* RaceMasterTask;
enum RaceState : int32_t {
    kRaceStateOpening = 0,
    kRaceStateCountdown = 2,
    kRaceStateRunning = 3,
    kRaceStateGoal = 4,
    kRaceStateFadeOut = 5,
    kRaceStateResults = 6,
    kRaceStatePodiumSetUp = 7,
    kRaceStateFadeIn = 8,
    kRaceStatePodium = 9,
    kRaceStateEmblem = 10,
    kRaceStateLeave = 11,
    kRaceStateDone = 12,
};
// The master's race state; -1 without a master.
int32_t ALR_RaceState();
void ALR_SetRaceState(int32_t state);
// The opening's beat length by mode (62, 61, 59, 60, 57, 65; 0 outside 0-5).
int32_t ALR_BeatLength(int32_t mode);
// The opening counter's value at which slot s's introduction starts and the
// one at which the start manager is made.
int32_t ALR_IntroFrame(int32_t beat, int32_t slot);
int32_t ALR_StartManagerFrame(int32_t mode, int32_t beat);

// The area's prolog and epilog (the "PomuStgRace" row and the "pomu_race"
// mode row): the prolog makes `AL_RaceMaster` with its loader as the exec.
void PomuStgRaceProlog();
void PomuStgRaceEpilog();
// The variant rows' prologs and epilogs (area-module slot 2): trace lines only.
void PomuStgRaceNeutProlog();
void PomuStgRaceNeutEpilog();
void PomuStgRaceHeroProlog();
void PomuStgRaceHeroEpilog();
void PomuStgRaceDarkProlog();
void PomuStgRaceDarkEpilog();
// The loader (the master's first exec), the exec and the destructor.
void AL_RaceMaster(Task* task);
void AL_RaceMasterExec(Task* task);
void AL_RaceMasterDestructor(Task* task);

// ---- The racers ----
void ALR_CreateRacers();
// The creature crossed the goal (while the state is below 4 and the clock runs).
void ALR_GoalIn(Task* task);
void ALR_UpdateRanks();
void ALR_StartRacers();
void ALR_ResetRacerFace(int32_t slot);
// A free lane 0-7 drawn at random and marked used (0 when none is free).
int32_t ALR_PickLane();
void ALR_ClearLanes();
void ALR_SetRandomLane(Task* task);
// The racer entry of a task, null when it races in no slot.
RacerEntry* ALR_EntryOf(Task* task);
// The slot of a task, -1 when none.
int32_t ALR_SlotOf(Task* task);

// ---- The selection of a race area entered first ----
// Coming from the entrance the race runs the entrance's choice; a race area
// entered first (not from the entrance) chooses it itself:
// KORVALE_RACE=mode,group,course (a test switch; unset or unreadable: 0,0,0);
// slot 0 the carried creature or the current garden's first of kind 2 to 25
// at home, slots 1 to 7 fresh records of the race's own; in mode 5 the
// garden's first four in slots 2 to 5.
void ALR_ChooseSelection();

// Leaving between the entrance and the race: the sounds stop, the music fades,
// nothing is carried over, the garden is stored, and the area change to
// `area` is asked (the area-change code 4).
void ALR_LeaveForArea(int32_t area);

// The race's texture lists the loader loads (0 the variant's objects, 1 its
// water, 2 the race sprites, 3 the common objects); null outside 0-3.
struct VxTexlist;
VxTexlist* ALR_RaceTexlist(int32_t index);
