#include "src/pomu/menu/al_warn_window.h"

#include "src/kernel/task.h"
#include "src/pomu/al_warn.h"

void AL_WarnWindowExec(Task* task) {
    if (task == nullptr) return;
    if (task->display4 == nullptr) {
        if (task->display == nullptr) task->display = EmptyFunction;
        if (task->destructor == nullptr) task->destructor = EmptyFunction;
        task->display4 = AL_WarnWindowDisplay;
    }
    for (AL_MsgWarnRecord& record : AL_MsgWarnRecords)
        if (record.open != 0 && record.window != nullptr) AL_MsgWinUpdate(record.window);
}

// The frame around each window is not drawn yet: only its text.
void AL_WarnWindowDisplay(Task*) {
    for (const AL_MsgWarnRecord& record : AL_MsgWarnRecords)
        if (record.open != 0 && record.shown != 0 && record.window != nullptr) AL_MsgWinDraw(record.window);
}
