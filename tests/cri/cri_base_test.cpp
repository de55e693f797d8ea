// Error reports, debugger print, bounded strings, critical sections, threads,
// server threads and events of the audio engine's base library.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "cri/base/cri_error.h"
#include "cri/base/cri_thread.h"
#include "support/cri_report_capture.h"

namespace {

TEST(CriErrorTest, NotifyCodeAppendsTheCodeText) {
    struct Case {
        int32_t code;
        const char* expected;
    } cases[] = {
        {0, "E09021217B:<No Error>"},
        {-1, "E09021217B:Some kind of error."},
        {-2, "E09021217B:Invalid parameter. "},
        {-3, "E09021217B:Failed to allocate memory."},
        {-4, "E09021217B:Thread-unsafe function has been executed in parallel."},
        {-5, "E09021217B:Function not implemented."},
        {-6, "E09021217B:Unknown Error."},
        {7, "E09021217B:Unknown Error."},
    };
    for (const Case& c : cases) {
        CriReportCapture capture;
        criErr_NotifyCode(kCriErrLevelError, "E09021217B", c.code);
        ASSERT_EQ(capture.reports.size(), 1u);
        EXPECT_EQ(capture.reports[0], c.expected);
    }
}

TEST(CriErrorTest, WarningsAreCountedAndPassedOn) {
    CriReportCapture capture;
    const uint32_t before = criErr_GetNumReports();
    criErr_NotifyMessage(kCriErrLevelWarning, "W2008010711:Not implemented function.");
    criErr_Notify2(kCriErrLevelError, "E1:%d %d", 1, 2);
    EXPECT_EQ(criErr_GetNumReports(), before + 2);
    ASSERT_EQ(capture.reports.size(), 2u);
    EXPECT_EQ(capture.reports[0], "W2008010711:Not implemented function.");
    // Without a callback the report is counted and dropped.
    criErr_SetCallback(nullptr);
    criErr_NotifyMessage(kCriErrLevelError, "E2:dropped");
    EXPECT_EQ(criErr_GetNumReports(), before + 3);
    EXPECT_EQ(capture.reports.size(), 2u);
}

TEST(CriErrorTest, DebugPrintIsBoundedTo512Bytes) {
    CriReportCapture capture;
    const std::string longText(2000, 'x');
    EXPECT_EQ(criDbg_Printf("%s|%d", longText.c_str(), 5), 0);
    ASSERT_EQ(capture.debug.size(), 1u);
    EXPECT_EQ(capture.debug[0], std::string(511, 'x'));
    criDbg_Printf("a%db", 42);
    EXPECT_EQ(capture.debug[1], "a42b");
}

TEST(CriErrorTest, BoundedCopiesTruncate) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_STREQ(criCrw_Strcpy(buffer, sizeof buffer, "abcdefghijk"), "abcdefg");
    EXPECT_STREQ(criCrw_Strncpy(buffer, sizeof buffer, "abcdefghijk", 3), "abc");
    EXPECT_STREQ(criCrw_Strcat(buffer, sizeof buffer, "12345678"), "abc1234");
    EXPECT_STREQ(criCrw_Strcat(buffer, sizeof buffer, "z"), "abc1234");
    buffer[0] = '!';
    criCrw_Strcpy(buffer, 0, "ignored");
    EXPECT_EQ(buffer[0], '!');
}

TEST(CriCsTest, LocksAreRecursiveAndANullLockIsReported) {
    alignas(8) uint8_t work[kCriCsWorkSize + 3];
    CriCs* cs = criCs_Create(work + 3, kCriCsWorkSize);
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(cs) % 8, 0u);
    criCs_Enter(cs);
    criCs_Enter(cs);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        criCs_Enter(cs);
        entered = true;
        criCs_Leave(cs);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered.load());
    criCs_Leave(cs);
    criCs_Leave(cs);
    other.join();
    EXPECT_TRUE(entered.load());
    criCs_Destroy(cs);

    CriReportCapture capture;
    criCs_Enter(nullptr);
    criCs_Leave(nullptr);
    ASSERT_EQ(capture.reports.size(), 2u);
    EXPECT_EQ(capture.reports[0], "E2006081804:EnterCriticalSection function has failed.");
    EXPECT_EQ(capture.reports[1].rfind("E2006081805", 0), 0u);
}

TEST(CriThreadTest, CreateReturnsOnceTheThreadRunsAndDestroyWaitsForIt) {
    struct State {
        std::atomic<int> value{0};
    } state;
    alignas(8) uint8_t work[kCriThreadWorkSize];
    CriThread* thread = criThread_Create(
        work, sizeof work,
        [](void* p) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            static_cast<State*>(p)->value = 7;
        },
        &state, "worker");
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->started.load(), 1);
    criThread_Destroy(thread);
    EXPECT_EQ(state.value.load(), 7);
}

TEST(CriThreadTest, SetPriorityCallsTheSystemOnlyForANewValue) {
    alignas(8) uint8_t work[kCriThreadWorkSize];
    CriThread* thread = criThread_Create(
        work, sizeof work, [](void*) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }, nullptr, "p");
    ASSERT_NE(thread, nullptr);
    // The system's value moves behind the record's back; a request for the recorded
    // value must leave it alone.
    win::SetThreadPriority(thread->handle, win::ThreadPriorityAboveNormal);
    EXPECT_EQ(criThread_SetPriority(thread, 0), 0);
    EXPECT_EQ(win::GetThreadPriority(thread->handle), win::ThreadPriorityAboveNormal);
    EXPECT_NE(criThread_SetPriority(thread, win::ThreadPriorityHighest), 0);
    EXPECT_EQ(win::GetThreadPriority(thread->handle), win::ThreadPriorityHighest);
    EXPECT_EQ(thread->priority, win::ThreadPriorityHighest);
    criThread_Destroy(thread);
}

TEST(CriThreadTest, AFailedStartIsReportedAndLeavesNothing) {
    alignas(8) uint8_t work[kCriThreadWorkSize];
    alignas(8) uint8_t serverWork[kCriServerWorkSize];
    std::memset(work, 0xAB, sizeof work);
    CriReportCapture capture;
    win::SetThreadStartFailsForTesting(true);
    CriThread* thread = criThread_Create(
        work, sizeof work, [](void*) {}, nullptr, "never");
    CriServerDescription d{};
    CriServer* server = criServer_Create(serverWork, sizeof serverWork, &d);
    win::SetThreadStartFailsForTesting(false);
    EXPECT_EQ(thread, nullptr);
    EXPECT_EQ(server, nullptr);
    EXPECT_TRUE(capture.Has("E2008073001:Failed to create thread."));
    for (uint8_t b : work) ASSERT_EQ(b, 0);
}

struct ServerState {
    CriEvent* event = nullptr;
    std::atomic<int> executes{0};
    std::atomic<int> waits{0};
    std::atomic<int> wakes{0};
    std::atomic<int> starts{0};
    std::atomic<int> ends{0};
    int busyRuns = 0;  // execute reports more work this many times
};

CriServerDescription Describe(ServerState* s, bool blockingWait) {
    CriServerDescription d{};
    d.execute = [](void* p) -> int32_t {
        auto* s = static_cast<ServerState*>(p);
        int n = ++s->executes;
        return n <= s->busyRuns ? 1 : 0;
    };
    d.executeArgument = s;
    if (blockingWait) {
        d.wait = [](void* p) {
            auto* s = static_cast<ServerState*>(p);
            ++s->waits;
            criEvent_WaitReset(s->event);
        };
    } else {
        d.wait = [](void* p) {
            ++static_cast<ServerState*>(p)->waits;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }
    d.waitArgument = s;
    d.wake = [](void* p) {
        auto* s = static_cast<ServerState*>(p);
        ++s->wakes;
        criEvent_Set(s->event);
    };
    d.wakeArgument = s;
    d.name = "TestServer";
    d.start = [](void* p) { ++static_cast<ServerState*>(p)->starts; };
    d.startArgument = s;
    d.end = [](void* p) { ++static_cast<ServerState*>(p)->ends; };
    d.endArgument = s;
    return d;
}

TEST(CriServerTest, ExecuteRunsAgainAtOnceWhileBusyAndDestroyWakesAWaitingServer) {
    alignas(8) uint8_t eventWork[kCriEventWorkSize];
    alignas(8) uint8_t serverWork[kCriServerWorkSize];
    ServerState s;
    s.event = criEvent_Create(eventWork, sizeof eventWork);
    ASSERT_NE(s.event, nullptr);
    s.busyRuns = 3;
    CriServerDescription d = Describe(&s, true);
    criEvent_Set(s.event);  // one pass
    CriServer* server = criServer_Create(serverWork, sizeof serverWork, &d);
    ASSERT_NE(server, nullptr);
    for (int i = 0; i < 500 && s.executes.load() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // One wait, then four executes: three busy, one idle; then blocked in the second wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(s.executes.load(), 4);
    EXPECT_EQ(s.waits.load(), 2);
    EXPECT_EQ(server->running.load(), 1);
    criServer_Destroy(server);
    EXPECT_GE(s.wakes.load(), 1);
    EXPECT_EQ(s.starts.load(), 1);
    EXPECT_EQ(s.ends.load(), 1);
    criEvent_Destroy(s.event);
}

TEST(CriServerTest, DestroyOfAFinishedServerDoesNotWakeIt) {
    alignas(8) uint8_t eventWork[kCriEventWorkSize];
    alignas(8) uint8_t serverWork[kCriServerWorkSize];
    ServerState s;
    s.event = criEvent_Create(eventWork, sizeof eventWork);
    CriServerDescription d = Describe(&s, false);
    CriServer* server = criServer_Create(serverWork, sizeof serverWork, &d);
    ASSERT_NE(server, nullptr);
    server->stopRequest.store(1);
    for (int i = 0; i < 500 && server->finished.load() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(server->finished.load(), 1);
    criServer_Destroy(server);
    EXPECT_EQ(s.wakes.load(), 0);
    EXPECT_EQ(s.ends.load(), 1);
    criEvent_Destroy(s.event);
}

TEST(CriEventTest, WaitResetClearsTheEvent) {
    alignas(8) uint8_t work[kCriEventWorkSize];
    EXPECT_EQ(criEvent_Create(work, 2), nullptr);
    CriEvent* event = criEvent_Create(work, sizeof work);
    ASSERT_NE(event, nullptr);
    criEvent_Set(event);
    criEvent_WaitReset(event);
    EXPECT_EQ(win::WaitForEvent(event->handle, 0), win::WaitTimeout);
    criEvent_Destroy(event);
}

}  // namespace
