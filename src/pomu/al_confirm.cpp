#include "src/pomu/al_confirm.h"

#include <cstdlib>
#include <cstring>

#include "port/qtx_file.h"
#include "port/qtx_timer.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/pomu/al_card.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_warn.h"
#include "src/pomu/pomu.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"

uint8_t AL_ConfirmLoadBusy = 0;
uint8_t AL_ConfirmSaveBusy = 0;
Task* AL_ConfirmLoadTask = nullptr;
Task* AL_ConfirmSaveTask = nullptr;

namespace {

static_assert(sizeof(AL_ConfirmWork) <= sizeof(TaskAuxWork), "the flow's record fits the aux work");

// The confirm-load's steps (the confirm-save numbers its own).
enum ConfirmLoadStep : int32_t {
    kCfLoadNew = 1,
    kCfLoadRead = 2,
    kCfLoadCheck = 4,
    kCfLoadCreate = 5,
    kCfLoadWrite = 6,
    kCfLoadEnd = 7,
};
enum ConfirmSaveStep : int32_t {
    kCfSaveStart = 1,
    kCfSaveWrite = 2,
    kCfSaveMain = 5,
    kCfSaveEnd = 6,
};

constexpr const char* kCfFileName = "QELVINX__ALF";

AL_ConfirmWork* CfWork(Task* task) {
    return task != nullptr && task->auxWork != nullptr ? reinterpret_cast<AL_ConfirmWork*>(task->auxWork) : nullptr;
}

double CfNowMs() { return GetElapsedMilliseconds(QTXFrameTimer::GetInstance()); }

void CfFreeImage(AL_ConfirmWork* w) {
    std::free(w->image);
    w->image = nullptr;
}

uint8_t* CfCurrentGarden() { return reinterpret_cast<uint8_t*>(AL_GetCurrentGarden()); }

// A message queued into warning window 0, said in the debug output too.
void CfPutMessage(int32_t number) {
    AL_MsgWarnPutMessage(number);
    AL_Say("garden warning: message %d\n", int(number));
}

// Warning window 0 opened and shown: the flows' messages are read on screen.
void CfOpenWindow(AL_ConfirmWork* w, float height) {
    AL_MsgWarnOpen(kAL_ConfirmWindowX, kAL_ConfirmWindowY, kAL_ConfirmWindowWidth, height);
    AL_MsgWarnShow();
    w->windowOpen = 1;
}

// Seals the current garden and writes its file image: true when written.
bool CfWriteGardenFile(AL_ConfirmWork* w) {
    uint8_t* garden = CfCurrentGarden();
    AL_WriteGardenCrc(garden);
    CfFreeImage(w);
    w->image = static_cast<uint8_t*>(std::calloc(kGardenFileSize, 1));
    if (w->image == nullptr) return false;
    AL_BuildGardenFileImage(w->image, garden);
    const bool written = QTX_WriteSaveFile(kGardenSaveFilePath, w->image, kGardenFileSize) == 0;
    CfFreeImage(w);
    return written;
}

// The end of either flow: the window closes once every queued item is done
// and the task frees itself at once, so that a flow that waited for nothing
// ends in the frame it ran.
bool CfEnd(Task* task, AL_ConfirmWork* w) {
    if (AL_MsgWarnBusy() != 0) return false;
    if (w->windowOpen != 0) AL_MsgWarnClose();
    w->windowOpen = 0;
    w->state = 0;
    FreeTask(task);
    return true;
}

// The confirm-load's check of the record read: true when it may be used.
void CfLoadCheck(AL_ConfirmWork* w) {
    uint8_t* record = w->image + kGardenFileRecordOffset;
    if (AL_CheckGardenCrc(record) != 0) {
        std::memcpy(CfCurrentGarden(), record, kGardenSaveSize);
        AL_GardenSaveAllowed = 1;
        AL_GardenLoadResult = AL_GardenLoadName(GardenLoad::kLoaded);
        return;
    }
    // Never loaded: the damaged file is kept aside under its own name and the
    // new garden may take its place. When it cannot be moved, nothing is
    // written over it.
    AL_Say("load error : crc\n");
    const bool kept = QTX_RenameSaveFile(kGardenSaveFilePath, kGardenBadFilePath) == 0;
    AL_Say(kept ? "garden: %s does not match its checksum: kept as %s.bad, a new garden starts\n"
                : "garden: %s does not match its checksum and cannot be kept aside (%s.bad): not saved over\n",
           kCfFileName, kCfFileName);
    AL_GardenSaveAllowed = kept ? 1 : 0;
    AL_GardenLoadResult = AL_GardenLoadName(GardenLoad::kBadChecksum);
    CfOpenWindow(w, kAL_ConfirmLoadWindowHeight);
    CfPutMessage(kAL_MsgLoadFailed);
    CfPutMessage(kAL_MsgStartsNew);
    AL_MsgWarnWaitButton();
}

}  // namespace

// ---- Confirm-load ----

Task* AL_CreateConfirmLoad() {
    if (AL_ConfirmLoadBusy != 0 && AL_ConfirmLoadTask != nullptr) return AL_ConfirmLoadTask;
    AL_GardenSaveAllowed = 0;
    Task* task = CreateTaskWithWorks(kTaskWorkAux, 2, AL_ConfirmLoadExec, "FExec");
    if (task == nullptr) return nullptr;
    AL_ConfirmLoadBusy = 1;
    AL_ConfirmLoadTask = task;
    task->destructor = AL_ConfirmLoadDestroy;
    AL_ConfirmWork* w = CfWork(task);
    w->state = kCfLoadNew;
    w->blockSize = kGardenFileBlockSize;
    // Its first frame is the frame it is made in: a load that shows nothing
    // is over before the mode task looks again.
    AL_ConfirmLoadExec(task);
    return AL_ConfirmLoadTask;
}

void AL_ConfirmLoadExec(Task* task) {
    AL_ConfirmWork* w = CfWork(task);
    if (w == nullptr) return;
    if (w->started == 0) {
        w->started = 1;
        AL_MsgFontStart();
        AL_MsgWarnCreate();
    }
    for (;;) {
        switch (w->state) {
            case kCfLoadNew:
                AL_NewGarden();
                w->selector = AL_GardenSelector;
                w->state = (w->selector == 0 || w->selector == 1) ? kCfLoadRead : kCfLoadEnd;
                break;
            case kCfLoadRead: {
                if (QTX_SaveFileExists(kGardenSaveFilePath) != 0) {
                    AL_GardenLoadResult = AL_GardenLoadName(GardenLoad::kMissing);
                    w->state = kCfLoadCreate;
                    break;
                }
                CfFreeImage(w);
                w->image = static_cast<uint8_t*>(std::calloc(kGardenFileReadSize, 1));
                size_t got = 0;
                const bool read = w->image != nullptr &&
                                  QTX_ReadSaveFileUpTo(kGardenSaveFilePath, w->image, kGardenFileReadSize, &got) == 0;
                if (!read) {
                    // The file is there but does not read: it is reported and
                    // nothing is written over it.
                    AL_Say("load error : read %s\n", kCfFileName);
                    AL_GardenSaveAllowed = 0;
                    AL_GardenLoadResult = AL_GardenLoadName(GardenLoad::kReadFailed);
                    CfOpenWindow(w, kAL_ConfirmLoadWindowHeight);
                    CfPutMessage(kAL_MsgLoadFailed);
                    CfPutMessage(kAL_MsgStartsNew);
                    AL_MsgWarnWaitButton();
                    w->state = kCfLoadEnd;
                } else if (got == 0) {
                    // An empty file is what a failed first write leaves.
                    AL_Say("garden: %s is empty: made anew\n", kCfFileName);
                    AL_GardenLoadResult = AL_GardenLoadName(GardenLoad::kMissing);
                    w->state = kCfLoadCreate;
                } else {
                    w->state = kCfLoadCheck;
                }
                break;
            }
            case kCfLoadCheck:
                CfLoadCheck(w);
                CfFreeImage(w);
                w->state = kCfLoadEnd;
                break;
            case kCfLoadCreate:
                SaveStatus = 1;
                if (QTX_CreateSaveFile(kGardenSaveFilePath) != 0) {
                    SaveStatus = 0;
                    AL_Say("load error : create 0\n");
                    CfOpenWindow(w, kAL_ConfirmLoadWindowHeight);
                    CfPutMessage(kAL_MsgLoadFailed);
                    AL_MsgWarnWaitButton();
                    w->state = kCfLoadEnd;
                } else {
                    w->state = kCfLoadWrite;
                }
                break;
            case kCfLoadWrite:
                CfOpenWindow(w, kAL_ConfirmLoadWindowHeight);
                CfPutMessage(kAL_MsgSaving);
                if (CfWriteGardenFile(w)) {
                    SaveStatus = 0;
                    AL_GardenSaveAllowed = 1;
                } else {
                    SaveStatus = 0;
                    AL_Say("save error : save 0\n");
                    CfPutMessage(kAL_MsgWriteFailed);
                    AL_MsgWarnWaitButton();
                }
                w->state = kCfLoadEnd;
                break;
            case kCfLoadEnd: CfEnd(task, w); return;  // w is gone once it ends
            default: return;
        }
    }
}

void AL_ConfirmLoadDestroy(Task* task) {
    AL_MsgWarnRelease();
    AL_MsgFontRelease();
    if (AL_ConfirmWork* w = CfWork(task); w != nullptr) CfFreeImage(w);
    // A garden whose file failed its read starts new and is not saved.
    if (AL_GardenSaveAllowed == 0) AL_NewGarden();
    SaveStatus = 0;
    AL_ConfirmLoadBusy = 0;
    if (AL_ConfirmLoadTask == task) AL_ConfirmLoadTask = nullptr;
}

// ---- Confirm-save ----

Task* AL_CreateConfirmSave() {
    if (AL_ConfirmSaveBusy != 0 && AL_ConfirmSaveTask != nullptr) return AL_ConfirmSaveTask;
    Task* task = CreateTaskWithWorks(kTaskWorkAux, 2, AL_ConfirmSaveExec, "FExec");
    if (task == nullptr) return nullptr;
    AL_ConfirmSaveBusy = 1;
    AL_ConfirmSaveTask = task;
    task->destructor = AL_ConfirmSaveDestroy;
    AL_ConfirmWork* w = CfWork(task);
    w->state = kCfSaveStart;
    AL_AddExitTask(task);
    return task;
}

void AL_ConfirmSaveExec(Task* task) {
    AL_ConfirmWork* w = CfWork(task);
    if (w == nullptr) return;
    if (w->started == 0) {
        // The port's file reads return only once done, so the font and the
        // messages are there at once.
        w->started = 1;
        AL_MsgFontStart();
        AL_MsgWarnCreate();
    }
    for (;;) {
        switch (w->state) {
            case kCfSaveStart:
                w->selector = AL_GardenSelector;
                w->blockSize = kGardenFileBlockSize;
                w->state = kCfSaveWrite;
                break;
            case kCfSaveWrite:
                SaveStatus = 1;
                if (!CfWriteGardenFile(w)) {
                    SaveStatus = 0;
                    AL_Say("save error : save 0\n");
                    CfOpenWindow(w, kAL_ConfirmSaveWindowHeight);
                    AL_MsgWarnClear();
                    CfPutMessage(kAL_MsgWriteFailed);
                    AL_MsgWarnWaitButton();
                    w->state = kCfSaveEnd;
                    break;
                }
                CfOpenWindow(w, kAL_ConfirmSaveWindowHeight);
                AL_MsgWarnClear();
                CfPutMessage(kAL_MsgSaving);
                w->notedMs = CfNowMs();
                w->timed = 1;
                w->state = kCfSaveMain;
                break;
            case kCfSaveMain: {
                // The main save's result: 1 written (or no save file chosen),
                // 0 failed, which is reported and waits for a button.
                const int32_t written = FrontEndCalls.saveGameLight != nullptr ? FrontEndCalls.saveGameLight(0) : 1;
                w->notedMs = CfNowMs();
                if (written == 0) {
                    AL_Say("save error : save main save 1\n");
                    CfPutMessage(kAL_MsgWriteFailed);
                    AL_MsgWarnWaitButton();
                }
                SaveStatus = 0;
                w->state = kCfSaveEnd;
                break;
            }
            case kCfSaveEnd:
                if (w->timed != 0 && CfNowMs() - w->notedMs < kAL_ConfirmSaveShowMs) return;
                CfEnd(task, w);
                return;
            default: return;
        }
    }
}

void AL_ConfirmSaveDestroy(Task* task) {
    AL_Say("al_confirmsave:FDest()\n");
    AL_RemoveExitTask(task);
    AL_MsgWarnRelease();
    AL_MsgFontRelease();
    if (AL_ConfirmWork* w = CfWork(task); w != nullptr) CfFreeImage(w);
    SaveStatus = 0;
    AL_ConfirmSaveBusy = 0;
    if (AL_ConfirmSaveTask == task) AL_ConfirmSaveTask = nullptr;
}
