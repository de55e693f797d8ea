#include "platform/win_thread.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace win {

// One thread. The record lives while its handle is open or its host thread runs:
// each holds a reference, and the last one to let go frees it.
struct ThreadObject {
    enum class State { Suspended, Running, Ended };

    std::mutex lock;
    std::condition_variable ended;
    ThreadRoutine routine = nullptr;
    void* parameter = nullptr;
    uint32_t id = 0;
    State state = State::Suspended;
    uint32_t exitCode = StillActive;
    int priority = ThreadPriorityNormal;
    uint32_t idealProcessor = 0xFFFFFFFFu;
    char name[16] = {};
    pthread_t host{};
    int references = 1;  // the handle
};

namespace {

std::atomic<uint32_t> g_nextThreadId{0x1000};
std::atomic<bool> g_startFails{false};
thread_local uint32_t t_currentId = 0;

uint32_t NewThreadId() { return g_nextThreadId.fetch_add(4, std::memory_order_relaxed); }

// Drops one reference; frees the record when it was the last. Called with the
// record's lock held; returns with it released (or the record gone).
void ReleaseLocked(ThreadObject* t, std::unique_lock<std::mutex>& held) {
    const bool last = --t->references == 0;
    held.unlock();
    if (last) delete t;
}

void* HostEntry(void* arg) {
    ThreadObject* t = static_cast<ThreadObject*>(arg);
    ThreadRoutine routine;
    void* parameter;
    {
        std::lock_guard<std::mutex> g(t->lock);
        t_currentId = t->id;
        if (t->name[0]) pthread_setname_np(pthread_self(), t->name);
        routine = t->routine;
        parameter = t->parameter;
    }
    const uint32_t code = routine ? routine(parameter) : 0;
    std::unique_lock<std::mutex> g(t->lock);
    t->exitCode = code;
    t->state = ThreadObject::State::Ended;
    t->ended.notify_all();
    ReleaseLocked(t, g);
    return nullptr;
}

}  // namespace

ThreadHandle CreateThread(ThreadRoutine routine, void* parameter, uint32_t flags, uint32_t* id) {
    ThreadObject* t = new (std::nothrow) ThreadObject;
    if (!t) return nullptr;
    t->routine = routine;
    t->parameter = parameter;
    t->id = NewThreadId();
    if (id) *id = t->id;
    if (!(flags & CreateSuspended) && ResumeThread(t) == 0xFFFFFFFFu) {
        delete t;
        return nullptr;
    }
    return t;
}

uint32_t ResumeThread(ThreadHandle t) {
    if (!t) return 0xFFFFFFFFu;
    std::lock_guard<std::mutex> g(t->lock);
    if (t->state != ThreadObject::State::Suspended) return 0;
    if (g_startFails.load()) return 0xFFFFFFFFu;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return 0xFFFFFFFFu;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    ++t->references;  // the host thread's
    const int rc = pthread_create(&t->host, &attr, HostEntry, t);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        --t->references;
        return 0xFFFFFFFFu;
    }
    t->state = ThreadObject::State::Running;
    return 1;
}

uint32_t WaitForThread(ThreadHandle t, uint32_t ms) {
    if (!t) return WaitFailed;
    std::unique_lock<std::mutex> g(t->lock);
    auto done = [t] { return t->state == ThreadObject::State::Ended; };
    if (ms == Infinite) {
        t->ended.wait(g, done);
        return WaitObject0;
    }
    return t->ended.wait_for(g, std::chrono::milliseconds(ms), done) ? WaitObject0 : WaitTimeout;
}

bool GetExitCodeThread(ThreadHandle t, uint32_t* code) {
    if (!t || !code) return false;
    std::lock_guard<std::mutex> g(t->lock);
    *code = t->state == ThreadObject::State::Ended ? t->exitCode : StillActive;
    return true;
}

bool CloseThreadHandle(ThreadHandle t) {
    if (!t) return false;
    std::unique_lock<std::mutex> g(t->lock);
    ReleaseLocked(t, g);
    return true;
}

bool SetThreadPriority(ThreadHandle t, int priority) {
    if (!t) return false;
    std::lock_guard<std::mutex> g(t->lock);
    t->priority = priority;
    return true;
}

int GetThreadPriority(ThreadHandle t) {
    if (!t) return ThreadPriorityNormal;
    std::lock_guard<std::mutex> g(t->lock);
    return t->priority;
}

uint32_t SetThreadIdealProcessor(ThreadHandle t, uint32_t cpu) {
    if (!t || cpu >= 32) return 0xFFFFFFFFu;
    std::lock_guard<std::mutex> g(t->lock);
    const uint32_t previous = t->idealProcessor == 0xFFFFFFFFu ? 0 : t->idealProcessor;
    t->idealProcessor = cpu;
    return previous;
}

uint32_t GetThreadIdealProcessor(ThreadHandle t) {
    if (!t) return 0xFFFFFFFFu;
    std::lock_guard<std::mutex> g(t->lock);
    return t->idealProcessor;
}

bool GetProcessAffinityMask(uint32_t* processMask, uint32_t* systemMask) {
    if (!processMask || !systemMask) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return false;
    uint32_t mask = 0;
    for (int cpu = 0; cpu < 32; ++cpu)
        if (CPU_ISSET(cpu, &set)) mask |= 1u << cpu;
    long count = sysconf(_SC_NPROCESSORS_CONF);
    if (count < 1) count = 1;
    *processMask = mask;
    *systemMask = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u;
    return true;
}

void SetThreadName(ThreadHandle t, const char* name) {
    if (!t) return;
    std::lock_guard<std::mutex> g(t->lock);
    std::memset(t->name, 0, sizeof(t->name));
    if (name) std::strncpy(t->name, name, sizeof(t->name) - 1);
    // A thread that runs takes the new name now; a suspended one takes it when it starts.
    if (t->state == ThreadObject::State::Running) pthread_setname_np(t->host, t->name);
}

uint32_t GetThreadId(ThreadHandle t) {
    if (!t) return 0;
    std::lock_guard<std::mutex> g(t->lock);
    return t->id;
}

uint32_t GetCurrentThreadId() {
    if (t_currentId == 0) t_currentId = NewThreadId();
    return t_currentId;
}

void Sleep(uint32_t ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

void SetThreadStartFailsForTesting(bool fails) { g_startFails.store(fails); }

}  // namespace win
