// Critical sections, threads, server threads and events of the audio engine's base
// library. Each object lives in a work area the caller supplies, at the area's
// first 8-byte boundary; nothing here allocates memory.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/win_sync.h"
#include "platform/win_thread.h"

// Work-area sizes the callers reserve.
constexpr int32_t kCriCsWorkSize = 72;
constexpr int32_t kCriThreadWorkSize = 72;
constexpr int32_t kCriEventWorkSize = 72;
constexpr int32_t kCriServerWorkSize = 208;

// A recursive critical section.
using CriCs = win::CriticalSection;

CriCs* criCs_Create(void* work, int32_t size);
void criCs_Destroy(CriCs* cs);
// A null lock is reported ("E2006081804" / "E2006081805") and the caller goes on unlocked.
void criCs_Enter(CriCs* cs);
void criCs_Leave(CriCs* cs);

using CriThreadFunction = void (*)(void* argument);

struct CriThread {
    CriThreadFunction function;
    void* argument;
    std::atomic<int32_t> started;
    win::ThreadHandle handle;
    int32_t priority;
    const char* name;
    win::EventHandle startEvent;  // set by the new thread once it runs
};
static_assert(sizeof(CriThread) + 7 <= kCriThreadWorkSize);

CriThread* criThread_Create(void* work, int32_t size, CriThreadFunction function, void* argument, const char* name);
void criThread_Destroy(CriThread* thread);
// Calls the system only when the value differs from the recorded one; returns the
// system's result, or 0 when nothing changed.
int32_t criThread_SetPriority(CriThread* thread, int32_t priority);
void criThread_Sleep(uint32_t milliseconds);

using CriServerExecute = int32_t (*)(void* argument);  // non-zero: more work pending
using CriServerFunction = void (*)(void* argument);

// The caller's description of a server, copied at creation; any function may be null.
struct CriServerDescription {
    CriServerExecute execute;
    void* executeArgument;
    CriServerFunction wait;
    void* waitArgument;
    CriServerFunction wake;
    void* wakeArgument;
    const char* name;
    CriServerFunction start;
    void* startArgument;
    CriServerFunction end;
    void* endArgument;
};
static_assert(sizeof(CriServerDescription) == 11 * sizeof(void*));

struct CriServer {
    CriServerDescription description;
    CriThread* thread;
    alignas(8) uint8_t threadWork[kCriThreadWorkSize];
    std::atomic<int32_t> running;
    std::atomic<int32_t> finished;
    std::atomic<int32_t> stopRequest;
};
static_assert(sizeof(CriServer) + 7 <= kCriServerWorkSize);

CriServer* criServer_Create(void* work, int32_t size, const CriServerDescription* description);
// Repeats {request stop; leave when finished; wake; sleep 10 ms}, then ends the thread.
void criServer_Destroy(CriServer* server);
void criServer_Wake(CriServer* server);
int32_t criServer_SetPriority(CriServer* server, int32_t priority);

// A manual-reset event.
struct CriEvent {
    win::EventHandle handle;
};
static_assert(sizeof(CriEvent) + 7 <= kCriEventWorkSize);

CriEvent* criEvent_Create(void* work, int32_t size);
void criEvent_Set(CriEvent* event);
// Waits without limit, then resets the event.
void criEvent_WaitReset(CriEvent* event);
void criEvent_Destroy(CriEvent* event);

// The first 8-byte boundary at or after p.
inline void* criBase_Align8(void* p) {
    return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(p) + 7) & ~uintptr_t{7});
}
