#include "port/qtx_thread.h"

#include <cstring>
#include <new>

QTXThread::QTXThread() : handle(nullptr), threadId(0), started(0), startParameter(nullptr), name{} {}

QTXThread::~QTXThread() {
    if (handle) win::CloseThreadHandle(handle);
    handle = nullptr;
}

void QTXThread::Start() {
    started = 1;
    if (handle && win::ResumeThread(handle) != 0xFFFFFFFFu) return;
    // No thread could be made: run the job here so that it ends and reports done,
    // instead of leaving its owner polling for ever. The thread record that never
    // ran is let go, so that a later Wait returns at once.
    if (handle) win::CloseThreadHandle(handle);
    handle = nullptr;
    WorkerThreadEntry(startParameter);
}

uint32_t QTXThread::Wait(uint32_t milliseconds) {
    if (!handle) return win::WaitObject0;
    return win::WaitForThread(handle, milliseconds == 0 ? win::Infinite : milliseconds);
}

void QTXThread::SetPriority(int level) {
    static const int kPriorities[5] = {win::ThreadPriorityLowest, win::ThreadPriorityBelowNormal,
                                       win::ThreadPriorityNormal, win::ThreadPriorityAboveNormal,
                                       win::ThreadPriorityHighest};
    const int priority = (level >= 0 && level <= 4) ? kPriorities[level] : win::ThreadPriorityNormal;
    win::SetThreadPriority(handle, priority);
}

void QTXThread::SetIdealProcessor(uint32_t cpu) {
    uint32_t processMask = 0, systemMask = 0;
    if (!win::GetProcessAffinityMask(&processMask, &systemMask)) return;
    if (cpu < 32 && (processMask & (1u << cpu))) win::SetThreadIdealProcessor(handle, cpu);
}

win::ThreadHandle QTXThread::GetHandle() { return handle; }

uint32_t QTXThread::GetThreadId() { return threadId; }

void QTXThread::SetName(const char* newName) {
    std::memset(name, 0, sizeof(name));
    if (newName) std::strncpy(name, newName, sizeof(name) - 1);
    win::SetThreadName(handle, name);
}

uint32_t WorkerThreadEntry(void* parameter) {
    QTXThreadHolder* holder = static_cast<QTXThreadHolder*>(parameter);
    if (holder && holder->process) holder->process->Run();
    return 1;
}

void CreateWorkerThread(QTXThreadHolder* holder, Ostrel::Base::Thread::IThreadProcess* process) {
    if (!holder) return;
    holder->process = process;
    QTXThread* thread = new QTXThread;
    holder->thread = thread;
    thread->startParameter = holder;
    thread->started = 0;
    thread->handle = win::CreateThread(WorkerThreadEntry, holder, win::CreateSuspended, &thread->threadId);
    thread->SetName("AsynDo");
    thread->SetIdealProcessor(2);
}
