// Delegate threads: a thread that runs one job at a time for its owner, made in
// the owner's work area (at least 80 bytes).
#pragma once
#include <cstdint>

struct DlgObject;
using DLG = DlgObject*;
using DlgJob = void (*)(void* argument);

constexpr int32_t kDlgWorkSize = 80;
constexpr int32_t kDlgMaxRequest = 2147483646;

void DLG_Init();  // counted
void DLG_Finish();
const char* DLG_GetVersionString();
// Null with a report when the area is null or too small, or the event, lock or thread fail.
DLG DLG_Create(void* work, int32_t size);
// Completes a pending job, ends the thread and waits for it, closes everything.
void DLG_Destroy(DLG dlg);
// Stores the job and wakes the thread: the request number (1 to 2,147,483,646,
// wrapping to 1), or -1 while a job is still pending.
int32_t DLG_Execute(DLG dlg, DlgJob job, void* argument);
// When that request is still pending: runs it now (unless the thread has started
// it) and returns when it is done.
void DLG_Complete(DLG dlg, int32_t request);
int32_t DLG_IsPending(DLG dlg);
int32_t DLG_GetPriority(DLG dlg);
void DLG_SetPriority(DLG dlg, int32_t priority);
void DLG_SetAffinity(DLG dlg, uint32_t mask);
// Test hook: the number the previous request took.
void DLG_SetLastRequestForTesting(DLG dlg, int32_t number);
