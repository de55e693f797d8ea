#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/win_sync.h"
#include "platform/win_thread.h"
#include "port/qtx_thread.h"

namespace {

using QtxThreadClock = std::chrono::steady_clock;

// A job that records where and when it ran and can be held back by an event.
class Job : public Ostrel::Base::Thread::IThreadProcess {
public:
    explicit Job(win::EventHandle gate = nullptr, uint32_t sleepMs = 0) : gate_(gate), sleepMs_(sleepMs) {}
    void Run() override {
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
        threadName = buffer;
        runThreadId = win::GetCurrentThreadId();
        if (gate_) win::WaitForEvent(gate_, win::Infinite);
        if (sleepMs_) win::Sleep(sleepMs_);
        done.store(1, std::memory_order_release);
    }
    std::atomic<uint8_t> done{0};
    std::string threadName;
    uint32_t runThreadId = 0;

private:
    win::EventHandle gate_;
    uint32_t sleepMs_;
};

struct Worker {
    QTXThreadHolder holder{};
    ~Worker() {
        delete holder.thread;
        delete holder.process;
    }
    Job* job() { return static_cast<Job*>(holder.process); }
};

TEST(QTXThread, IsCreatedSuspendedAndRunsOnlyAfterStart) {
    Worker w;
    CreateWorkerThread(&w.holder, new Job);
    ASSERT_NE(w.holder.thread, nullptr);
    EXPECT_EQ(w.holder.thread->startParameter, &w.holder);
    EXPECT_EQ(w.holder.thread->started, 0);
    EXPECT_NE(w.holder.thread->GetThreadId(), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(w.job()->done.load(), 0) << "the job ran before Start";

    w.holder.thread->Start();
    EXPECT_EQ(w.holder.thread->started, 1);
    EXPECT_EQ(w.holder.thread->Wait(0), win::WaitObject0);
    EXPECT_EQ(w.job()->done.load(), 1);
    EXPECT_EQ(w.job()->runThreadId, w.holder.thread->GetThreadId());
    EXPECT_NE(w.job()->runThreadId, win::GetCurrentThreadId());
}

TEST(QTXThread, IsNamedAsynDo) {
    Worker w;
    CreateWorkerThread(&w.holder, new Job);
    EXPECT_STREQ(w.holder.thread->name, "AsynDo");
    w.holder.thread->Start();
    w.holder.thread->Wait(0);
    EXPECT_EQ(w.job()->threadName, "AsynDo");
}

TEST(QTXThread, WaitZeroWaitsWithoutLimitAndOtherLimitsTimeOut) {
    win::EventHandle gate = win::CreateEvent(true, false);
    Worker w;
    CreateWorkerThread(&w.holder, new Job(gate, 300));
    w.holder.thread->Start();
    EXPECT_EQ(w.holder.thread->Wait(20), win::WaitTimeout);
    EXPECT_EQ(w.job()->done.load(), 0);
    win::SetEvent(gate);
    const auto before = QtxThreadClock::now();
    EXPECT_EQ(w.holder.thread->Wait(0), win::WaitObject0);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(QtxThreadClock::now() - before);
    EXPECT_EQ(w.job()->done.load(), 1);
    EXPECT_GE(waited.count(), 250);  // the job sleeps 300 ms after the gate opens
    win::CloseEventHandle(gate);
}

TEST(QTXThread, ThreadThatCannotStartRunsItsJobInline) {
    Worker w;
    CreateWorkerThread(&w.holder, new Job);
    win::SetThreadStartFailsForTesting(true);
    w.holder.thread->Start();
    win::SetThreadStartFailsForTesting(false);
    EXPECT_EQ(w.job()->done.load(), 1) << "an owner polling the done flag would wait forever";
    EXPECT_EQ(w.job()->runThreadId, win::GetCurrentThreadId());
    EXPECT_EQ(w.holder.thread->Wait(0), win::WaitObject0);
}

TEST(QTXThread, DestroyingTheThreadDoesNotWaitForIt) {
    win::EventHandle gate = win::CreateEvent(true, false);
    QTXThreadHolder holder{};
    Job* job = new Job(gate);
    CreateWorkerThread(&holder, job);
    holder.thread->Start();
    const auto before = QtxThreadClock::now();
    delete holder.thread;  // the job is still held at the gate
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(QtxThreadClock::now() - before).count(), 200);
    EXPECT_EQ(job->done.load(), 0);
    win::SetEvent(gate);
    for (int i = 0; i < 500 && job->done.load() == 0; ++i) win::Sleep(2);
    EXPECT_EQ(job->done.load(), 1);
    win::Sleep(20);  // let the host thread leave the job before it is freed
    delete job;
    win::CloseEventHandle(gate);
}

TEST(QTXThread, PriorityLevelsMapToPriorities) {
    struct Case {
        int level;
        int priority;
    };
    const Case cases[] = {{0, -2}, {1, -1}, {2, 0}, {3, 1}, {4, 2}, {5, 0}, {-1, 0}, {100, 0}};
    Worker w;
    CreateWorkerThread(&w.holder, new Job);
    for (const Case& c : cases) {
        win::SetThreadPriority(w.holder.thread->GetHandle(), 99);
        w.holder.thread->SetPriority(c.level);
        EXPECT_EQ(win::GetThreadPriority(w.holder.thread->GetHandle()), c.priority) << "level " << c.level;
    }
    w.holder.thread->Start();
    w.holder.thread->Wait(0);
}

TEST(QTXThread, IdealProcessorIsSetOnlyWhenTheProcessMayRunThere) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    for (uint32_t cpu : {0u, 1u, 2u, 3u, 31u}) {
        Worker w;
        CreateWorkerThread(&w.holder, new Job);
        // Creation asks for processor 2.
        const uint32_t expectAtCreation = CPU_ISSET(2, &set) ? 2u : 0xFFFFFFFFu;
        EXPECT_EQ(win::GetThreadIdealProcessor(w.holder.thread->GetHandle()), expectAtCreation);
        w.holder.thread->SetIdealProcessor(cpu);
        const uint32_t expected = CPU_ISSET(cpu, &set) ? cpu : expectAtCreation;
        EXPECT_EQ(win::GetThreadIdealProcessor(w.holder.thread->GetHandle()), expected) << "cpu " << cpu;
        w.holder.thread->Start();
        w.holder.thread->Wait(0);
    }
}

TEST(QTXThread, NameKeepsAtMostFifteenCharacters) {
    QTXThread t;
    t.SetName("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_STREQ(t.name, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(t.name[15], '\0');
}

TEST(WorkerThreadEntry, RunsTheProcessWhenSetAndReturnsOne) {
    Job job;
    QTXThreadHolder with{nullptr, &job};
    QTXThreadHolder without{nullptr, nullptr};
    EXPECT_EQ(WorkerThreadEntry(&with), 1u);
    EXPECT_EQ(job.done.load(), 1);
    EXPECT_EQ(WorkerThreadEntry(&without), 1u);
}

TEST(WinThread, NotSuspendedThreadRunsAtOnceAndReportsItsExitCode) {
    static std::atomic<int> ran{0};
    ran = 0;
    uint32_t id = 0;
    static int seven = 7;
    win::ThreadHandle t = win::CreateThread(
        [](void* p) -> uint32_t {
            ran = *static_cast<int*>(p);
            return 42;
        },
        &seven, 0, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(win::WaitForThread(t, win::Infinite), win::WaitObject0);
    uint32_t code = 0;
    EXPECT_TRUE(win::GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(ran.load(), 7);
    EXPECT_EQ(win::ResumeThread(t), 0u);  // already ran
    win::CloseThreadHandle(t);
}

TEST(WinThread, SuspendedThreadReportsStillActiveAndTimesOut) {
    win::ThreadHandle t =
        win::CreateThread([](void*) -> uint32_t { return 5; }, nullptr, win::CreateSuspended, nullptr);
    uint32_t code = 0;
    EXPECT_TRUE(win::GetExitCodeThread(t, &code));
    EXPECT_EQ(code, win::StillActive);
    EXPECT_EQ(win::WaitForThread(t, 0), win::WaitTimeout);
    EXPECT_EQ(win::ResumeThread(t), 1u);
    EXPECT_EQ(win::WaitForThread(t, win::Infinite), win::WaitObject0);
    win::CloseThreadHandle(t);
}

TEST(WinSync, CriticalSectionReentersOnTheOwningThreadOnly) {
    win::CriticalSection cs;
    win::InitializeCriticalSection(&cs);
    win::EnterCriticalSection(&cs);
    EXPECT_TRUE(win::TryEnterCriticalSection(&cs));  // the same thread enters again
    std::atomic<int> otherGot{-1};
    std::thread([&] {
        otherGot = win::TryEnterCriticalSection(&cs) ? 1 : 0;
        if (otherGot == 1) win::LeaveCriticalSection(&cs);
    }).join();
    EXPECT_EQ(otherGot.load(), 0);
    win::LeaveCriticalSection(&cs);
    std::thread([&] {
        otherGot = win::TryEnterCriticalSection(&cs) ? 1 : 0;
        if (otherGot == 1) win::LeaveCriticalSection(&cs);
    }).join();
    EXPECT_EQ(otherGot.load(), 0) << "still held once";
    win::LeaveCriticalSection(&cs);
    std::thread([&] {
        otherGot = win::TryEnterCriticalSection(&cs) ? 1 : 0;
        if (otherGot == 1) win::LeaveCriticalSection(&cs);
    }).join();
    EXPECT_EQ(otherGot.load(), 1);
    win::DeleteCriticalSection(&cs);
}

TEST(WinSync, EventsResetAsAsked) {
    struct Case {
        bool manual;
        uint32_t secondWait;
    };
    const Case cases[] = {{true, win::WaitObject0}, {false, win::WaitTimeout}};
    for (const Case& c : cases) {
        win::EventHandle e = win::CreateEvent(c.manual, false);
        EXPECT_EQ(win::WaitForEvent(e, 0), win::WaitTimeout);
        win::SetEvent(e);
        EXPECT_EQ(win::WaitForEvent(e, 0), win::WaitObject0);
        EXPECT_EQ(win::WaitForEvent(e, 10), c.secondWait) << "manual " << c.manual;
        win::ResetEvent(e);
        EXPECT_EQ(win::WaitForEvent(e, 0), win::WaitTimeout);
        win::CloseEventHandle(e);
    }
    // A waiter on another thread is released by SetEvent.
    win::EventHandle e = win::CreateEvent(false, false);
    std::atomic<uint32_t> result{0xDEAD};
    std::thread waiter([&] { result = win::WaitForEvent(e, win::Infinite); });
    win::Sleep(20);
    win::SetEvent(e);
    waiter.join();
    EXPECT_EQ(result.load(), win::WaitObject0);
    win::CloseEventHandle(e);
}

TEST(WinSync, InterlockedOperationsReturnTheSystemsResults) {
    volatile int32_t v = 10;
    EXPECT_EQ(win::InterlockedIncrement(&v), 11);
    EXPECT_EQ(win::InterlockedDecrement(&v), 10);
    EXPECT_EQ(win::InterlockedExchange(&v, 3), 10);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(win::InterlockedExchangeAdd(&v, 4), 3);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(win::InterlockedCompareExchange(&v, 9, 1), 7);  // no match: unchanged
    EXPECT_EQ(v, 7);
    EXPECT_EQ(win::InterlockedCompareExchange(&v, 9, 7), 7);
    EXPECT_EQ(v, 9);
    v = INT32_MAX;
    EXPECT_EQ(win::InterlockedIncrement(&v), INT32_MIN);  // wraps

    volatile int32_t counter = 0;
    std::thread a([&] {
        for (int i = 0; i < 100000; ++i) win::InterlockedIncrement(&counter);
    });
    std::thread b([&] {
        for (int i = 0; i < 100000; ++i) win::InterlockedIncrement(&counter);
    });
    a.join();
    b.join();
    EXPECT_EQ(counter, 200000);
}

TEST(WinThread, SleepWaitsAtLeastTheGivenTime) {
    const auto before = QtxThreadClock::now();
    win::Sleep(30);
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(QtxThreadClock::now() - before).count(), 30);
}

}  // namespace
