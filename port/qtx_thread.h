// The port's worker thread. A QTXThread is created suspended and runs its job
// only after Start(); the background loader is its one user.
#pragma once
#include <cstdint>

#include "platform/win_thread.h"

namespace Ostrel::Base::Thread {

// The job a worker thread runs.
class IThreadProcess {
public:
    virtual ~IThreadProcess() = default;
    virtual void Run() = 0;
};

}  // namespace Ostrel::Base::Thread

class QTXThread;

// What the worker thread is started with: the thread and its job. The holder's
// owner owns both and destroys them once the job reports that it is done.
struct QTXThreadHolder {
    QTXThread* thread;
    Ostrel::Base::Thread::IThreadProcess* process;
};

class QTXThread {
public:
    QTXThread();
    // Closes the thread handle; does not wait for the thread.
    virtual ~QTXThread();
    // Lets the suspended thread run; started = 1. When no thread could be made the
    // job runs here, on the caller's thread, so that an owner waiting for it to be
    // done does not wait forever.
    virtual void Start();
    // Waits for the thread to end; 0 means without limit. Returns the wait result
    // (win::WaitObject0 or win::WaitTimeout); WaitObject0 when there is no thread.
    virtual uint32_t Wait(uint32_t milliseconds);
    // Levels 0..4 give priorities -2..+2; any other level gives normal (0).
    virtual void SetPriority(int level);
    // Sets the ideal processor only when the process may run on that processor.
    virtual void SetIdealProcessor(uint32_t cpu);
    virtual win::ThreadHandle GetHandle();
    virtual uint32_t GetThreadId();

    // Layout of the 32-bit record: vtable, handle, id, started, start parameter, name.
    win::ThreadHandle handle;
    uint32_t threadId;
    uint8_t started;
    QTXThreadHolder* startParameter;
    char name[16];  // at most 15 characters, always terminated

    // Copies at most 15 characters of name and announces it to debuggers and tools.
    void SetName(const char* newName);
};
#if defined(__i386__)
static_assert(sizeof(QTXThread) == 36, "QTXThread keeps its 32-bit layout");
static_assert(sizeof(QTXThreadHolder) == 8, "thread holder keeps its 32-bit layout");
#endif

// The thread's start routine: runs holder->process when set; returns 1.
uint32_t WorkerThreadEntry(void* holder);

// Fills holder (process, and a new QTXThread in holder->thread) and creates the
// thread suspended, named "AsynDo", with processor 2 as its ideal processor.
void CreateWorkerThread(QTXThreadHolder* holder, Ostrel::Base::Thread::IThreadProcess* process);
