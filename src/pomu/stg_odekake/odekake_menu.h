// The going-out menu: two rows over the scrolling tiles (say goodbye to the
// creature that came through the going-out machine, or go back to the
// garden) and the goodbye dialogue with its two yes/no questions. Two yes
// answers erase the creature's record from the garden save and return to the
// garden without it.
//
// The menu is one master task with the record below; the widgets (title bar,
// menu bars), the windows and the tiles read the record to know when to move
// in and out, and free themselves once it is gone.
#pragma once
#include <cstdint>

#include "platform/layout.h"

struct Task;
struct PomuData;

struct OdekakeMenu {
    int32_t previousState;
    int32_t state;  // kOdekakeTopMenu or kOdekakeGoodbye
    int32_t nextState;
    int32_t subState;
    int32_t timer;          // frames of the waiting sub-states
    int32_t secondCounter;  // cleared with the timer; not read
    int32_t busy;           // set by every widget still moving; cleared after each step
    int32_t closeRequest;   // asks every widget to move out and free itself
    int32_t spare;          // cleared on commit; not read
    int32_t cursor;         // row under the cursor (0 or 1)
    Task* task;             // the master task
};
KORVALE_ASSERT_LAYOUT32(sizeof(OdekakeMenu) == 44, "the going-out menu record is 11 words");

constexpr int32_t kOdekakeTopMenu = 0;
constexpr int32_t kOdekakeGoodbye = 1;

// The menu record while the master lives, else null.
extern OdekakeMenu* OdekakeMenuRecord;
// The rows' enable words the top menu's bars read: 0 goodbye, 1 back.
extern int32_t OdekakeRowEnabled[2];

// Sounds and pad bits of the menu.
constexpr int32_t kOdekakeCursorSound = 0x8000;
constexpr int32_t kOdekakeChooseSound = 0x100E;
constexpr int32_t kOdekakeLeaveSound = 0x8013;
constexpr uint32_t kOdekakeUp = 0x10;
constexpr uint32_t kOdekakeDown = 0x20;
constexpr uint32_t kOdekakeConfirm = 0x04;
constexpr uint32_t kOdekakeCancel = 0x02;
inline constexpr const char* kOdekakeGoodbyeMusic = "pomu_g_iede.adx";

// Record operations: nothing (or -1) without a record.
void OdekakeMenuCommit();
int32_t OdekakeMenuGetSubState();
void OdekakeMenuSetSubState(int32_t subState);
void OdekakeMenuRequestClose();
int32_t OdekakeMenuIsBusy();

// Makes the record, the master task (level 2, "AL_OdekakeMenuMaster"), the
// tiles, and resets the link manager's transfer slots; nothing while the
// record exists.
void AL_CreateOdekakeMenuMaster();
void AL_OdekakeMenuMaster(Task* task);
void AL_OdekakeMenuMasterDestructor(Task* task);
// One frame of each state (exposed for tests).
void OdekakeTopMenuStep(OdekakeMenu* menu);
void OdekakeGoodbyeStep(OdekakeMenu* menu);

// The goodbye's erase: zeroes the creature record `data` when it is the start
// of one of the creature slots of a garden buffer and returns true; any other
// pointer erases nothing (said in the debug output) and returns false.
bool AL_OdekakeErasePomu(PomuData* data);
