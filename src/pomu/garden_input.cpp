#include "src/pomu/garden_input.h"

#include <cstring>

#include "platform/crt.h"
#include "port/pad.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"

AL_JoyInputRecord AL_JoyInput = {};
AL_DrawBlock AL_DrawTable = {};

static_assert(sizeof(AL_JoyInputWork) <= sizeof(TaskUserWork), "the input work fits the user work");

Task* AL_CreateJoyInput() {
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 2, AL_JoyInputExec, "FExec");
    AL_JoyInputWork* work = TaskUserWorkAs<AL_JoyInputWork>(task);
    if (work == nullptr) {
        if (task != nullptr) FreeTask(task);
        return nullptr;
    }
    work->guard = kJoyInputGuard;
    work->word = 0;
    std::memset(&AL_JoyInput, 0, sizeof AL_JoyInput);
    return task;
}

void AL_JoyInputExec(Task*) {
    // The repeating press is the menu layer's: presses plus the held direction
    // bits every 6 frames once held longer than 30.
    const PadState& one = StepPadRecord(0);
    const PadState& two = StepPadRecord(1);
    AL_JoyInput.held1 = one.held;
    AL_JoyInput.pressed1 = one.pressed;
    AL_JoyInput.repeat1 = MenuInput[0].pressedWithDirections;
    AL_JoyInput.held2 = two.held;
    AL_JoyInput.pressed2 = two.pressed;
    AL_JoyInput.repeat2 = MenuInput[1].pressedWithDirections;
}

void AL_ClearDrawTable() { std::memset(&AL_DrawTable, 0, sizeof AL_DrawTable); }

int32_t AL_DrawFromTable() {
    bool free = false;
    for (const AL_DrawEntry& e : AL_DrawTable.entries) free = free || e.taken == 0;
    if (!free) return -1;
    for (;;) {
        const int32_t n = int32_t(float(crt::rand()) / 32768.0f * 7.999f);
        if (n < 0 || n >= kDrawEntries || AL_DrawTable.entries[n].taken != 0) continue;
        AL_DrawTable.entries[n].taken = 1;
        return AL_DrawTable.entries[n].value;
    }
}

uint32_t AL_MenuPresses0() { return DemoMode == 1 ? DemoMenuPressed(0) : MenuPressed[0]; }
