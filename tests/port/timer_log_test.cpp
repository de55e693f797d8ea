#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/win_debug.h"
#include "platform/win_time.h"
#include "port/qtx_log.h"
#include "port/qtx_timer.h"

namespace {

using TimerLogClock = std::chrono::steady_clock;

double MillisecondsSince(TimerLogClock::time_point t) {
    return std::chrono::duration<double, std::milli>(TimerLogClock::now() - t).count();
}

TEST(PerfCounter, CountsNanosecondsFromProcessStart) {
    uint64_t frequency = 0, a = 0, b = 0;
    ASSERT_TRUE(win::QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency, 1000000000ull);
    ASSERT_TRUE(win::QueryPerformanceCounter(&a));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(win::QueryPerformanceCounter(&b));
    EXPECT_GE(b - a, 20000000ull);
    // Counted from process start, not from boot: a test program is minutes old at most.
    EXPECT_LT(a, 3600ull * frequency);
}

TEST(PerfCounter, ElapsedRightAfterResetIsNearZeroAndGrowsInRealTime) {
    QTXPerfCounter* record = CreatePerfCounter();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ResetPerfCounter(record);
    const TimerLogClock::time_point reset = TimerLogClock::now();
    EXPECT_EQ(record->frequency, 1000000000ull);
    const double first = GetElapsedMilliseconds(record);
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 20.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double second = GetElapsedMilliseconds(record);
    const double real = MillisecondsSince(reset);
    EXPECT_GE(second, 100.0);
    EXPECT_LE(second, real + 5.0);  // not ahead of an independent clock started just after it
    DeletePerfCounter(record);
}

TEST(FrameTimer, SingletonStartsAtZeroAndAdvancesFrameByFrame) {
    QTXFrameTimer::DestroyInstance();
    QTXFrameTimer* timer = QTXFrameTimer::GetInstance();
    EXPECT_EQ(timer, QTXFrameTimer::GetInstance());
    ASSERT_NE(timer->counter, nullptr);
    EXPECT_EQ(timer->currentMs, 0.0);
    EXPECT_EQ(timer->previousMs, 0.0);
    timer->Reset();
    timer->Advance();
    const double firstFrame = timer->currentMs;
    EXPECT_EQ(timer->previousMs, 0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    timer->Advance();
    EXPECT_EQ(timer->previousMs, firstFrame);
    EXPECT_GE(timer->currentMs - timer->previousMs, 25.0);
    EXPECT_GE(GetElapsedMilliseconds(timer), timer->currentMs);
    QTXFrameTimer::DestroyInstance();
    QTXFrameTimer::DestroyInstance();  // a second call finds nothing to do
}

TEST(LocalDateTime, MatchesTheCalendarConversion) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        ASSERT_NE(localtime_r(&now, &tm), nullptr);
        QTXLocalDateTime record{};
        record.unused = 0xBEEF;
        GetLocalDateTime(&record);
        if (std::time(nullptr) != now) continue;  // the second turned over: try again
        EXPECT_EQ(record.year, tm.tm_year + 1900);
        EXPECT_EQ(record.month, tm.tm_mon + 1);
        EXPECT_EQ(record.dayOfWeek, tm.tm_wday);
        EXPECT_EQ(record.day, tm.tm_mday);
        EXPECT_EQ(record.hour, tm.tm_hour);
        EXPECT_EQ(record.minute, tm.tm_min);
        EXPECT_EQ(record.second, tm.tm_sec);
        EXPECT_EQ(record.unused, 0xBEEF) << "the last word is not filled";
        EXPECT_EQ(GetLocalHour(), tm.tm_hour);
        EXPECT_GE(record.month, 1);
        EXPECT_LE(record.month, 12);
        return;
    }
    FAIL() << "clock kept turning over";
}

// Collects what reaches the debug output.
struct Capture {
    std::vector<std::string> pieces;
    Capture() {
        win::SetDebugOutputSink([](const char* t, void* c) { static_cast<Capture*>(c)->pieces.push_back(t); }, this);
    }
    ~Capture() { win::SetDebugOutputSink(nullptr, nullptr); }
};

// "[hh:mm:ss]" with a valid time of day, followed by rest.
bool IsTimePrefix(const std::string& text, const std::string& rest) {
    if (text.size() != 10 + rest.size() || text.compare(10, std::string::npos, rest) != 0) return false;
    if (text[0] != '[' || text[3] != ':' || text[6] != ':' || text[9] != ']') return false;
    int fields[3];
    for (int i = 0; i < 3; ++i) {
        const char hi = text[1 + 3 * i], lo = text[2 + 3 * i];
        if (hi < '0' || hi > '9' || lo < '0' || lo > '9') return false;
        fields[i] = (hi - '0') * 10 + (lo - '0');
    }
    return fields[0] < 24 && fields[1] < 60 && fields[2] < 61;
}

TEST(LogPrint, WritesPrefixMessageAndNewlineForEachLevel) {
    struct Case {
        int level;
        const char* name;
    };
    const Case cases[] = {{0, "Trace"},     {1, "Warning_1"}, {2, "Warning_2"},
                          {3, "Warning_3"}, {4, "Warning_4"}, {5, "Error"}};
    for (const Case& c : cases) {
        Capture capture;
        LogPrint(c.level, "Pak", "open %s: %d", "obj.pak", -1);
        ASSERT_EQ(capture.pieces.size(), 3u);
        EXPECT_TRUE(IsTimePrefix(capture.pieces[0], std::string("[Pak.PC][") + c.name + "]")) << capture.pieces[0];
        EXPECT_EQ(capture.pieces[1], "open obj.pak: -1");
        EXPECT_EQ(capture.pieces[2], "\n");
    }
}

TEST(LogPrint, DropsLinesBelowLevelZero) {
    Capture capture;
    LogPrint(-1, "Pak", "hidden");
    EXPECT_TRUE(capture.pieces.empty());
}

TEST(LogPrint, CutsLongTextsToTheirBuffers) {
    Capture capture;
    const std::string longMessage(3000, 'm');
    const std::string longCategory(2000, 'c');
    LogPrint(5, longCategory.c_str(), "%s", longMessage.c_str());
    ASSERT_EQ(capture.pieces.size(), 3u);
    EXPECT_EQ(capture.pieces[0].size(), 1023u);
    EXPECT_EQ(capture.pieces[1], std::string(1023, 'm'));
    LogPrint(1, nullptr, "x");  // no category: empty, not a crash
    EXPECT_EQ(capture.pieces[3].find("[.PC][Warning_1]"), 10u);
}

TEST(LogPrint, LevelOutsideTheTableIsWrittenByNumber) {
    Capture capture;
    LogPrint(9, "Cfg", "late");
    ASSERT_EQ(capture.pieces.size(), 3u);
    EXPECT_NE(capture.pieces[0].find("[Cfg.PC][9]"), std::string::npos);
    EXPECT_EQ(LogLevelName(6), nullptr);
}

TEST(DebugPrint, DiscardsEverything) {
    Capture capture;
    QTX_DebugPrint("%s %d", "anything", 1);
    EXPECT_TRUE(capture.pieces.empty());
}

TEST(DebugOutput, ReachesStderrOnlyBehindTheSwitch) {
    const char* saved = std::getenv("KORVALE_DEBUG_OUTPUT");
    const std::string keep = saved ? saved : "";
    struct Case {
        const char* value;
        bool shown;
    };
    const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
    for (const Case& c : cases) {
        if (c.value) setenv("KORVALE_DEBUG_OUTPUT", c.value, 1);
        else unsetenv("KORVALE_DEBUG_OUTPUT");
        testing::internal::CaptureStderr();
        LogPrint(QTXLog_Error, "Dev", "check device lost! ");
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.shown)
            EXPECT_TRUE(IsTimePrefix(err.substr(0, 25), "[Dev.PC][Error]") && err.substr(25) == "check device lost! \n")
                << err;
        else EXPECT_EQ(err, "") << (c.value ? c.value : "(unset)");
    }
    if (saved) setenv("KORVALE_DEBUG_OUTPUT", keep.c_str(), 1);
    else unsetenv("KORVALE_DEBUG_OUTPUT");
}

TEST(TrimCharSet, NullOrEmptyMeansWhitespace) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {{nullptr, " \t\r\n"}, {"", " \t\r\n"}, {"/", "/"}, {" x", " x"}};
    for (const Case& c : cases) EXPECT_STREQ(TrimCharSetOrDefault(c.in), c.out);
}

}  // namespace
