#include "src/pomu/al_warn.h"

#include "port/shell_state.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/pomu/al_message.h"
#include "src/pomu/menu/al_warn_window.h"
#include "src/pomu/pomu_mode.h"

AL_MsgWarnRecord AL_MsgWarnRecords[kAL_MsgWarnWindows] = {};
int32_t AL_MsgWarnUsers = 0;
Task* AL_MsgWarnTask = nullptr;
void* AL_MsgWarnFile = nullptr;
size_t AL_MsgWarnFileSize = 0;
uint8_t AL_MsgWarnClosed = 0;

namespace {

constexpr const char* kWarnSource = "..\\..\\src\\Pomu\\al_message";

// The task may be freed by others (a mode that frees every task): it takes
// itself off the exit-time list and is forgotten.
void WarnTaskGone(Task* task) {
    AL_RemoveExitTask(task);
    if (AL_MsgWarnTask == task) AL_MsgWarnTask = nullptr;
}

void WarnCloseRecord(AL_MsgWarnRecord& record) {
    if (record.window != nullptr) {
        AL_MsgWinRelease(record.window);
        FreeTagged(record.window, kWarnSource, 0);
        record.window = nullptr;
    }
    record.open = 0;
    record.shown = 0;
    AL_MsgWarnClosed = 1;
}

// Window 0's message window while it is open, else null.
AL_MsgWin* WarnWindow0() {
    const AL_MsgWarnRecord& record = AL_MsgWarnRecords[0];
    return record.open != 0 ? record.window : nullptr;
}

}  // namespace

void AL_MsgWarnCreate() {
    if (++AL_MsgWarnUsers != 1) return;
    // 2. The task that steps and draws the windows; it runs on while the game quits.
    if (Task* task = CreateTask(kAL_MsgWarnTaskLevel, AL_WarnWindowExec, kAL_MsgWarnTaskName)) {
        task->destructor = WarnTaskGone;
        AL_MsgWarnTask = task;
        AL_AddExitTask(task);
    }
    // 3. The texts, their offsets made native within the file.
    AL_MsgWarnFileSize = 0;
    AL_MsgWarnFile = AL_MsgLoadFile(kAL_MsgWarnFileName, TextLanguage, &AL_MsgWarnFileSize);
    if (AL_MsgWarnFile != nullptr) AL_SwapMessageTable(AL_MsgWarnFile, AL_MsgWarnFileSize);
    else AL_MsgWarnFileSize = 0;
    // 4. No window yet.
    for (AL_MsgWarnRecord& record : AL_MsgWarnRecords) record = AL_MsgWarnRecord{};
}

void AL_MsgWarnRelease() {
    if (AL_MsgWarnUsers <= 0) return;
    if (--AL_MsgWarnUsers > 0) return;
    for (AL_MsgWarnRecord& record : AL_MsgWarnRecords)
        if (record.open != 0 || record.window != nullptr) WarnCloseRecord(record);
    if (AL_MsgWarnFile != nullptr) FreeFileAlloc(AL_MsgWarnFile);
    AL_MsgWarnFile = nullptr;
    AL_MsgWarnFileSize = 0;
    if (Task* task = AL_MsgWarnTask) {
        AL_RemoveExitTask(task);
        task->exec = FreeTask;
        AL_MsgWarnTask = nullptr;
    }
}

void AL_MsgWarnOpen(float x, float y, float width, float height) {
    AL_MsgWarnRecord& record = AL_MsgWarnRecords[0];
    if (record.open != 0) return;
    record.x = x;
    record.y = y;
    record.width = width;
    record.height = height;
    record.open = 1;
    AL_MsgWarnClosed = 0;
    auto* window = static_cast<AL_MsgWin*>(AllocTagged(uint32_t(sizeof(AL_MsgWin)), kWarnSource, 0));
    record.window = window;
    if (window == nullptr) return;  // open but empty: it queues and shows nothing
    AL_MsgWinInit(window);
    window->depth = kAL_MsgWarnDepth;
    window->x = x + kAL_MsgWarnInsetX;
    window->y = y + kAL_MsgWarnInsetY;
    window->width = width - kAL_MsgWarnInsetWidth;
    window->height = height - kAL_MsgWarnInsetHeight;
}

void AL_MsgWarnClose() {
    AL_MsgWarnRecord& record = AL_MsgWarnRecords[0];
    if (record.open == 0 && record.window == nullptr) return;
    WarnCloseRecord(record);
}

void AL_MsgWarnShow() {
    if (AL_MsgWin* window = WarnWindow0()) {
        AL_MsgWinShow(window);
        AL_MsgWarnRecords[0].shown = 1;
    }
}

void AL_MsgWarnClear() {
    if (AL_MsgWin* window = WarnWindow0()) AL_MsgWinQueue(window, kAL_MsgItemClear);
}

void AL_MsgWarnWaitButton() {
    if (AL_MsgWin* window = WarnWindow0()) AL_MsgWinWaitButton(window);
}

const char* AL_MsgWarnMessage(int32_t number) {
    if (AL_MsgWarnFile == nullptr) return nullptr;
    return AL_MsgTableEntry(AL_MsgWarnFile, AL_MsgWarnFileSize, number, true);
}

int32_t AL_MsgWarnPutMessage(int32_t number) {
    AL_MsgWin* window = WarnWindow0();
    const char* message = AL_MsgWarnMessage(number);
    if (window == nullptr || message == nullptr) return 0;
    return AL_MsgWinPutMessage(window, message, TextLanguage == 0 ? 1 : 0) != nullptr ? 1 : 0;
}

int32_t AL_MsgWarnBusy() {
    const AL_MsgWin* window = WarnWindow0();
    return window != nullptr && window->itemCount > 0 ? 1 : 0;
}
