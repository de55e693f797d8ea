// Synchronisation objects in the manner the port and middleware expect: critical
// sections that the owning thread may enter again (recursive), events with manual
// or automatic reset, and interlocked operations on 32-bit words.
#pragma once
#include <cstdint>

namespace win {

struct CriticalSectionObject;
// A critical section record; Initialize before use, Delete after.
struct CriticalSection {
    CriticalSectionObject* object = nullptr;
};

void InitializeCriticalSection(CriticalSection* cs);
void DeleteCriticalSection(CriticalSection* cs);
void EnterCriticalSection(CriticalSection* cs);  // re-entry on the owning thread does not block
bool TryEnterCriticalSection(CriticalSection* cs);
void LeaveCriticalSection(CriticalSection* cs);

struct EventObject;
using EventHandle = EventObject*;

// manualReset: the event stays signalled until ResetEvent; otherwise one waiter
// takes the signal and it clears.
EventHandle CreateEvent(bool manualReset, bool initialState);
bool SetEvent(EventHandle event);
bool ResetEvent(EventHandle event);
// WaitObject0 when signalled, WaitTimeout after ms milliseconds (Infinite: no limit).
uint32_t WaitForEvent(EventHandle event, uint32_t ms);
bool CloseEventHandle(EventHandle event);

// Interlocked operations; each returns what the system's functions return.
int32_t InterlockedIncrement(volatile int32_t* target);                 // the new value
int32_t InterlockedDecrement(volatile int32_t* target);                 // the new value
int32_t InterlockedExchange(volatile int32_t* target, int32_t value);   // the old value
int32_t InterlockedExchangeAdd(volatile int32_t* target, int32_t add);  // the old value
int32_t InterlockedCompareExchange(volatile int32_t* target, int32_t exchange,
                                   int32_t comparand);  // the old value

}  // namespace win
