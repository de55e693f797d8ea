// The entrance menu manager: one task that runs the choice of a race as a
// state machine over three menu levels (the race mode list, the creature that
// runs, the course page of the chosen mode). It owns the record every
// entrance window and course page reads, takes the menu presses, plays the
// cursor sounds and finally hands the choice to the race: the selection
// globals, the entrants in the elevator and the change to the race area. The
// intro camera creates it once it has reached its end place.
#pragma once
#include <cstdint>

#include "platform/layout.h"

struct Task;

// The transition requests windows close on.
enum EntranceMenuRequest : int32_t {
    kEntranceRequestNone = 0,
    kEntranceRequestForward = 1,  // a choice was confirmed
    kEntranceRequestBack = 2,
    kEntranceRequestRaceStart = 4,
};

// The menu levels (windows pick their titles by it).
enum EntranceMenuLevel : int32_t {
    kEntranceLevelModes = 0,
    kEntranceLevelPomu = 1,
    kEntranceLevelCourse = 2,
};

// The manager's record, zeroed at creation; every field is one word.
struct EntranceMenuRecord {
    int32_t busy;           // set by every window that still moves this frame
    int32_t transition;     // EntranceMenuRequest
    int32_t level;          // EntranceMenuLevel
    int32_t exitRow;        // the number of mode rows: the row after the last mode
    int32_t courseRows;     // written by the course page builders
    int32_t one;            // 1 from the creation on
    int32_t courseColumns;  // 3 (beginner) or 5 (jewel)
    int32_t leftCount;      // the mode-5 list's columns
    int32_t rightCount;
    int32_t column;
    int32_t row;
    int32_t previousColumn;  // the cursors as they were at the start of this exec
    int32_t previousRow;
    int32_t backRow;     // the grid row count or the back row's index of the page
    Task* chosenModel;   // the chosen creature's live model (the info window's)
    Task* previewModel;  // the group record holder's live model
    Task* managerTask;   // the windows clear their fields in their destructors
    Task* messageBarTask;
    Task* backdropTask;
    Task* titleWindowTask;
    Task* titlePanelTask;
};
KORVALE_ASSERT_LAYOUT32(sizeof(EntranceMenuRecord) == 84, "the entrance menu record is 21 words");

// The record while a manager lives (null otherwise).
extern EntranceMenuRecord* EntranceMenu;

// The manager's states (its ObjectWork action byte); 6 to 11 and 14 do
// nothing, 23 is where the manager rests once the race area has been asked for.
enum EntranceMenuState : uint8_t {
    kEntMenuOpen = 0,
    kEntMenuModeListOpen = 1,
    kEntMenuModeListWait = 2,
    kEntMenuModeList = 3,
    kEntMenuModeChosen = 4,
    kEntMenuPomuOpen = 5,
    kEntMenuPomuChoosing = 12,
    kEntMenuPomuClosing = 13,
    kEntMenuCourseOpen = 15,
    kEntMenuCourseWait = 16,
    kEntMenuMultiList = 17,
    kEntMenuCourseList = 18,
    kEntMenuChallengeGrid = 19,
    kEntMenuCourseChosen = 20,
    kEntMenuCourseClosing = 21,
    kEntMenuRide = 22,
    kEntMenuRaceAreaAsked = 23,
};

// Nothing while a manager exists. Otherwise the level-2 task with an
// ObjectWork and the record (both freed again, logged, on a failed
// allocation: the caller may simply try again next frame), the unlock rule of
// the race modes and the exit row.
void AL_CreateEntranceMenu();
void AL_EntranceMenuManagerExecutor(Task* task);
void AL_EntranceMenuManagerDestructor(Task* task);
// The manager's state (-1 without a manager).
int32_t AL_EntranceMenuState();

// The unlock rule alone, on the live race block: every beginner group won
// (progress 2 or more in groups 0 to 3) opens modes 1 and 2 still locked;
// with a garden flag of 0x30 and one of 0xC0 also modes 3 and 4.
void AL_EntranceUnlockModes();
// The number of mode rows for the garden's entry kind: kinds 0 and 3 count
// the open modes 0 to 4, kind 1 has the mode-5 row alone, any other none.
int32_t AL_EntranceExitRow();
// The race mode of mode row `row` (the open modes 0 to 4 in order, or mode 5
// alone for entry kind 1); 7 for the exit row and beyond.
int32_t AL_EntranceModeOfRow(int32_t row);

// The race area from the entrance: effects, music and voices stopped, the
// carried creature forgotten, the garden stored, the next area 4 and the
// play-interrupt code 4, the particles cleared. Once per entrance visit (the
// ride's confirm and the gate's timer may both ask).
void AL_EntranceStartRaceArea();
// Cleared whenever a manager is made.
extern int32_t EntranceRaceAreaAsked;

// The menu sounds.
constexpr int32_t kEntranceSoundCursor = 0x8000;
constexpr int32_t kEntranceSoundConfirm = 0x100E;
constexpr int32_t kEntranceSoundBack = 0x8013;
// The cursor sound for `frames` frames (50, or 5 for the column switches and
// the mode-5 list's left column).
void AL_EntranceCursorSound(int32_t frames);
