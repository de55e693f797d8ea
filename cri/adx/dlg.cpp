#include "cri/adx/dlg.h"

#include <atomic>
#include <cstring>
#include <new>

#include "cri/adx/cri_error.h"
#include "platform/win_sync.h"
#include "platform/win_thread.h"

struct DlgObject {
    win::EventHandle event;
    win::CriticalSection lock;
    win::ThreadHandle thread;
    std::atomic<int32_t> pending;  // 1 while a job waits or runs
    std::atomic<int32_t> running;  // 1 while the thread runs the job
    std::atomic<int32_t> quit;
    std::atomic<int32_t> started;
    DlgJob job;
    void* argument;
    int32_t request;
    int32_t priority;
    uint32_t affinity;
};
static_assert(sizeof(DlgObject) + 3 <= static_cast<size_t>(kDlgWorkSize), "a delegate fits its work area");

namespace {

int g_dlgInitCount = 0;
win::CriticalSection g_moduleLock;
const char kVersion[] = "\nCRI DLG/PCx86 Ver.1.15 Build:Apr  8 2010 14:18:05\n";

// Runs the stored job under the delegate's lock when it has not run yet.
void RunJob(DlgObject* d) {
    win::EnterCriticalSection(&d->lock);
    if (d->pending.load() && !d->running.load()) {
        d->running = 1;
        DlgJob job = d->job;
        void* argument = d->argument;
        if (job) job(argument);
        d->running = 0;
        d->pending = 0;
    }
    win::LeaveCriticalSection(&d->lock);
}

uint32_t ThreadMain(void* parameter) {
    auto* d = static_cast<DlgObject*>(parameter);
    d->started = 1;
    while (!d->quit.load()) {
        win::WaitForEvent(d->event, win::Infinite);
        win::ResetEvent(d->event);
        if (d->quit.load()) break;
        RunJob(d);
    }
    return 0;
}

}  // namespace

void DLG_Init() {
    if (g_dlgInitCount++ == 0) win::InitializeCriticalSection(&g_moduleLock);
}

void DLG_Finish() {
    if (g_dlgInitCount > 0 && --g_dlgInitCount == 0) win::DeleteCriticalSection(&g_moduleLock);
}

const char* DLG_GetVersionString() { return kVersion; }

DLG DLG_Create(void* work, int32_t size) {
    if (!work || size < kDlgWorkSize) {
        CRIERR_Report("Work area size is too short.");
        return nullptr;
    }
    auto address = (reinterpret_cast<uintptr_t>(work) + 3) & ~uintptr_t{3};
    auto* d = new (reinterpret_cast<void*>(address)) DlgObject{};
    d->event = win::CreateEvent(true, false);
    if (!d->event) {
        CRIERR_Report("E2004112601 : Can not create wait event.");
        return nullptr;
    }
    win::InitializeCriticalSection(&d->lock);
    d->thread = win::CreateThread(ThreadMain, d, 0, nullptr);
    if (!d->thread) {
        CRIERR_Report("E2004112603 : Can not create thread.");
        win::DeleteCriticalSection(&d->lock);
        win::CloseEventHandle(d->event);
        return nullptr;
    }
    while (!d->started.load()) win::Sleep(1);
    d->priority = win::GetThreadPriority(d->thread);
    d->affinity = 0xFFFFFFFFu;
    return d;
}

void DLG_Destroy(DLG dlg) {
    if (!dlg) return;
    DLG_Complete(dlg, dlg->request);
    dlg->quit = 1;
    win::SetEvent(dlg->event);
    while (win::WaitForThread(dlg->thread, 10) == win::WaitTimeout) {
        win::SetEvent(dlg->event);
    }
    win::CloseThreadHandle(dlg->thread);
    win::CloseEventHandle(dlg->event);
    win::DeleteCriticalSection(&dlg->lock);
    dlg->~DlgObject();
    std::memset(static_cast<void*>(dlg), 0, sizeof *dlg);
}

int32_t DLG_Execute(DLG dlg, DlgJob job, void* argument) {
    if (!dlg || dlg->pending.load()) return -1;
    win::EnterCriticalSection(&dlg->lock);
    dlg->job = job;
    dlg->argument = argument;
    dlg->request = dlg->request >= kDlgMaxRequest ? 1 : dlg->request + 1;
    dlg->pending = 1;
    const int32_t request = dlg->request;
    win::LeaveCriticalSection(&dlg->lock);
    win::SetEvent(dlg->event);
    return request;
}

void DLG_Complete(DLG dlg, int32_t request) {
    if (!dlg || request != dlg->request || !dlg->pending.load()) return;
    win::SetEvent(dlg->event);
    RunJob(dlg);  // takes the lock: waits for a job the thread has started
}

int32_t DLG_IsPending(DLG dlg) { return dlg && dlg->pending.load() ? 1 : 0; }

int32_t DLG_GetPriority(DLG dlg) { return dlg ? dlg->priority : 0; }

void DLG_SetPriority(DLG dlg, int32_t priority) {
    if (!dlg) return;
    if (priority != dlg->priority) win::SetThreadPriority(dlg->thread, priority);
    dlg->priority = win::GetThreadPriority(dlg->thread);
}

void DLG_SetAffinity(DLG dlg, uint32_t mask) {
    if (!dlg) return;
    uint32_t process = 0, system = 0;
    win::GetProcessAffinityMask(&process, &system);
    mask &= process;
    if (mask != 0 && mask != dlg->affinity) dlg->affinity = mask;
}

void DLG_SetLastRequestForTesting(DLG dlg, int32_t number) {
    if (dlg) dlg->request = number;
}
