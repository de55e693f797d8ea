// Hint boxes, search boxes and the pause hints.
//
// The hint box ("HINTBOX") floats where it is placed; a player standing near
// it takes the offered "read" action (50) and the box shows its text from the
// stage's hint-box table. The search boxes of the treasure hunts ("SCHBOX",
// "searchbox"; the two-player "SG_SEARCHBOX", "SGSCHBOX") ask the hunt manager
// for the next hint instead, disappear for good once read, and rest every box
// for 301 frames after each reading. While the game is paused, "PauseHintExec"
// shows the hints given so far again, one page at a time.
//
// ObjectWork use: action = state; next action = 0, or 6 for the two-player
// search box; the byte after the kind byte = the reading player; the word after
// the flags = the cool-down (hint box) or the disappear counter (search box);
// scale X = the hint box's message index (its absolute value, truncated).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

// The record of both boxes (44 bytes in the velocity slot).
struct HintBoxWork {
    float brightness;  // 1.0; a resting search box dims to 0.4
    float lift;        // 0 to 1
    int32_t facing;
    VxVector ground;  // the floor point below once found
    int32_t partSpin;
    int32_t bobAngle;
    float bob;
    Task* window;
    int32_t spare;  // -1
};
KORVALE_ASSERT_LAYOUT32(sizeof(HintBoxWork) == 44, "HintBoxWork is 44 bytes");
HintBoxWork* HintBoxWorkOf(Task* task);

constexpr uint8_t kBoxWaiting = 0, kBoxOffering = 1, kBoxLifting = 2, kBoxReading = 3;
constexpr int8_t kReadAction = 50;
constexpr int32_t kBoxOpenEffect = 0x8013;
extern const char* const kHintBoxPlaceholder;

// Hint box.
void HintBox(Task* task);  // load
void HintBoxExec(Task* task);
void HintBoxDisplay(Task* task);
void HintBoxDestructor(Task* task);

// Search boxes: two loads sharing one exec and destructor.
void SearchBox(Task* task);
void SearchBox2P(Task* task);
void SearchBoxExec(Task* task);
void SearchBoxDisplay(Task* task);
void SearchBoxDisplay3(Task* task);
void SearchBoxDestructor(Task* task);

// The search box manager: made (or restarted) by each reading; lives 301 frames.
Task* StartSearchBoxRest();
void SearchBoxManExec(Task* task);
extern Task* SearchBoxManager;
// Non-zero while a reading rests the boxes, or for good once the last hint
// has been read.
int32_t IsSearchBoxResting();
extern uint8_t SearchBoxLastHint;

// The three pause-hint texts (null when empty) and the pause hint task.
constexpr int kPauseHintSlots = 3;
extern const char* PauseHintTexts[kPauseHintSlots];
extern Task* PauseHintTask;
void StartPauseHint();
void PauseHintExec(Task* task);
void PauseHintDisplay(Task* task);
// Empties the hint slots and the last-hint flag (the stage's start).
void ResetSearchBoxState();
