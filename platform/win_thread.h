// Threads in the manner the port layer expects of the system: a thread can be
// created suspended and only begins when it is resumed, its handle can be closed
// without waiting for it, and a wait takes a limit in milliseconds.
#pragma once
#include <cstdint>

namespace win {

using ThreadRoutine = uint32_t (*)(void* parameter);

struct ThreadObject;  // opaque; lives until the handle is closed and the thread has ended
using ThreadHandle = ThreadObject*;

constexpr uint32_t CreateSuspended = 0x00000004;  // creation flag: do not run until ResumeThread
constexpr uint32_t Infinite = 0xFFFFFFFFu;        // wait without limit
constexpr uint32_t WaitObject0 = 0x00000000;      // the thread has ended
constexpr uint32_t WaitTimeout = 0x00000102;      // the limit passed first
constexpr uint32_t WaitFailed = 0xFFFFFFFFu;      // no such thread
constexpr uint32_t StillActive = 259;             // exit code of a thread that has not ended

// Thread priorities, lowest to highest.
constexpr int ThreadPriorityLowest = -2;
constexpr int ThreadPriorityBelowNormal = -1;
constexpr int ThreadPriorityNormal = 0;
constexpr int ThreadPriorityAboveNormal = 1;
constexpr int ThreadPriorityHighest = 2;

// Creates a thread running routine(parameter). With CreateSuspended the thread
// waits for ResumeThread; otherwise it starts at once. Stores a non-zero id in *id
// when id is given. Returns null when the thread record cannot be made.
ThreadHandle CreateThread(ThreadRoutine routine, void* parameter, uint32_t flags, uint32_t* id);

// Lets a suspended thread run. Returns the previous suspend count (1 for the first
// resume, 0 when it already ran) or 0xFFFFFFFF when the host thread could not be
// started; the routine has not run in that case.
uint32_t ResumeThread(ThreadHandle thread);

// Waits until the thread has ended, at most ms milliseconds (Infinite: no limit,
// 0: only looks). WaitObject0, WaitTimeout or WaitFailed.
uint32_t WaitForThread(ThreadHandle thread, uint32_t ms);

// The routine's result once the thread has ended, StillActive before.
bool GetExitCodeThread(ThreadHandle thread, uint32_t* code);

// Releases the handle; a running thread goes on and cleans up after itself.
bool CloseThreadHandle(ThreadHandle thread);

// The thread's priority is recorded only: raising it needs privileges the game
// does not ask for, and nothing reads the result.
bool SetThreadPriority(ThreadHandle thread, int priority);
int GetThreadPriority(ThreadHandle thread);

// A scheduling preference only; recorded, never turned into an affinity. Returns
// the previous preference (0 when none was given) or 0xFFFFFFFF for a bad handle.
uint32_t SetThreadIdealProcessor(ThreadHandle thread, uint32_t cpu);
uint32_t GetThreadIdealProcessor(ThreadHandle thread);  // 0xFFFFFFFF when never set

// Bit n set when processor n may run this process (processors 0..31).
bool GetProcessAffinityMask(uint32_t* processMask, uint32_t* systemMask);

// Names the thread for debuggers and tools (at most 15 characters are kept).
void SetThreadName(ThreadHandle thread, const char* name);

uint32_t GetThreadId(ThreadHandle thread);
uint32_t GetCurrentThreadId();

void Sleep(uint32_t ms);

// Test hook: while set, resuming a suspended thread fails as if the system had no
// resources left for a new thread.
void SetThreadStartFailsForTesting(bool fails);

}  // namespace win
