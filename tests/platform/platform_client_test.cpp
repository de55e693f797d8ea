#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/metrics.h"
#include "platform/platform_client.h"
#include "platform/win_debug.h"

namespace {

// A fresh directory per test, removed with its files afterwards.
struct TempDir {
    std::string path;
    TempDir() {
        char name[] = "/tmp/korvale_client_XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string File(const char* name) const { return path + "/" + name; }
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ClientRun {
    explicit ClientRun(const pclient::ClientSettings& s) { EXPECT_TRUE(pclient::Init(s)); }
    ~ClientRun() { pclient::Shutdown(); }
};

TEST(PlatformClient, AccountNumberIsZeroUnlessRunning) {
    TempDir dir;
    struct Case {
        uint32_t configured;
    };
    for (const Case& c : {Case{0}, Case{1234}}) {
        EXPECT_EQ(pclient::AccountNumber(), 0u);
        EXPECT_FALSE(pclient::IsRunning());
        {
            pclient::ClientSettings s;
            s.accountNumber = c.configured;
            s.unlockFile = dir.File("unlocks.txt");
            ClientRun run(s);
            EXPECT_TRUE(pclient::IsRunning());
            EXPECT_EQ(pclient::AccountNumber(), c.configured);
        }
        EXPECT_EQ(pclient::AccountNumber(), 0u);
    }
}

TEST(PlatformClient, UnlocksAreKeptInTheLocalFileAcrossRuns) {
    TempDir dir;
    pclient::ClientSettings s;
    s.unlockFile = dir.File("unlocks.txt");
    {
        ClientRun run(s);
        EXPECT_TRUE(pclient::RequestCurrentStats());
        EXPECT_TRUE(pclient::SetAchievement("achievement03"));
        EXPECT_TRUE(pclient::SetAchievement("achievement03"));  // again: no change
        EXPECT_TRUE(pclient::StoreStats());
        EXPECT_EQ(ReadAll(s.unlockFile), "achievement03\n");
        EXPECT_TRUE(pclient::SetAchievement("achievement15"));  // written at shutdown
    }
    EXPECT_EQ(ReadAll(s.unlockFile), "achievement03\nachievement15\n");
    ClientRun run(s);
    struct Case {
        const char* name;
        bool achieved;
    };
    for (const Case& c : {Case{"achievement03", true}, Case{"achievement15", true}, Case{"achievement01", false}}) {
        bool achieved = !c.achieved;
        EXPECT_TRUE(pclient::GetAchievement(c.name, &achieved));
        EXPECT_EQ(achieved, c.achieved) << c.name;
    }
}

TEST(PlatformClient, RefusesNamesThatCannotBeStoredAndCallsWhileStopped) {
    TempDir dir;
    pclient::ClientSettings s;
    s.unlockFile = dir.File("unlocks.txt");
    EXPECT_FALSE(pclient::SetAchievement("achievement01"));  // not running
    EXPECT_FALSE(pclient::StoreStats());
    EXPECT_FALSE(pclient::RequestCurrentStats());
    ClientRun run(s);
    const std::string longName(64, 'a');
    const char* bad[] = {nullptr, "", "two words", "line\nbreak", "../escape", longName.c_str()};
    for (const char* name : bad) {
        EXPECT_FALSE(pclient::SetAchievement(name)) << (name ? name : "(null)");
        bool achieved = false;
        EXPECT_FALSE(pclient::GetAchievement(name, &achieved));
    }
    EXPECT_TRUE(pclient::SetAchievement(std::string(63, 'a').c_str()));
}

TEST(PlatformClient, CorruptUnlockFileKeepsOnlyTheGoodLines) {
    TempDir dir;
    pclient::ClientSettings s;
    s.unlockFile = dir.File("unlocks.txt");
    {
        std::ofstream out(s.unlockFile, std::ios::binary);
        out << "achievement02\r\n" << std::string(5000, 'x') << "\n\x01\xff garbage\n\nachievement07\n";
        out.write("achievement09\0tail\n", 19);  // a name with a NUL inside is not a name
    }
    ClientRun run(s);
    bool achieved = false;
    for (const char* name : {"achievement02", "achievement07"}) {
        EXPECT_TRUE(pclient::GetAchievement(name, &achieved));
        EXPECT_TRUE(achieved) << name;
    }
    for (const char* name : {"achievement09", "tail"}) {
        EXPECT_TRUE(pclient::GetAchievement(name, &achieved));
        EXPECT_FALSE(achieved) << name;
    }
}

TEST(PlatformClient, AnUnwritableFileIsReportedAndNothingIsHalfWritten) {
    TempDir dir;
    pclient::ClientSettings s;
    s.unlockFile = dir.File("missing_dir/unlocks.txt");
    ClientRun run(s);
    EXPECT_TRUE(pclient::SetAchievement("achievement05"));
    EXPECT_FALSE(pclient::StoreStats());
    struct stat st;
    EXPECT_NE(stat(s.unlockFile.c_str(), &st), 0);
}

TEST(PlatformClient, LeaderboardsAndOverlayAreUnavailable) {
    TempDir dir;
    pclient::ClientSettings s;
    s.unlockFile = dir.File("unlocks.txt");
    ClientRun run(s);
    EXPECT_FALSE(pclient::LeaderboardServiceAvailable());
    EXPECT_EQ(pclient::FindLeaderboard("LBBOARD_HERO1"), 0u);
    EXPECT_FALSE(pclient::UploadLeaderboardScore(0, 12345));
    EXPECT_FALSE(pclient::ActivateOverlay("Achievements"));
    const uint32_t before = pclient::CallbackRuns();
    pclient::RunCallbacks();
    pclient::RunCallbacks();
    EXPECT_EQ(pclient::CallbackRuns() - before, 2u);
}

// Collects everything written to the debug output.
struct Capture {
    std::string all;
    Capture() {
        win::SetDebugOutputSink([](const char* t, void* c) { static_cast<Capture*>(c)->all += t; }, this);
    }
    ~Capture() { win::SetDebugOutputSink(nullptr, nullptr); }
};

TEST(Metrics, EventsAreLoggedLocallyOnlyOnceInitialised) {
    unsetenv("KORVALE_METRICS_LOG");
    MetricsAgent::CleanInstance();
    Capture capture;
    MetricsAgent* agent = MetricsAgent::GetInstance();
    EXPECT_EQ(agent, MetricsAgent::GetInstance());
    agent->LogEvent("Started stage", "Stage No", "13");  // analytics not allowed: dropped
    EXPECT_TRUE(agent->LoggedEvents().empty());
    EXPECT_EQ(capture.all, "");

    const std::string key = metrics::ConfiguredAppKey();
    EXPECT_TRUE(agent->Initialize("1.0", 10, key.c_str()));
    EXPECT_TRUE(agent->IsInitialized());
    agent->LogEvent("Started stage", "Stage No", "13");
    ASSERT_EQ(agent->LoggedEvents().size(), 1u);
    EXPECT_NE(agent->LoggedEvents()[0].find("Started stage"), std::string::npos);
    EXPECT_NE(agent->LoggedEvents()[0].find("Stage No=13"), std::string::npos);
    EXPECT_NE(capture.all.find("Stage No=13"), std::string::npos);
    EXPECT_EQ(capture.all.find(key), std::string::npos) << "the key is never logged";
    EXPECT_EQ(agent->LoggedEvents()[0].find(key), std::string::npos);

    MetricsAgent::CleanInstance();
    EXPECT_FALSE(MetricsAgent::GetInstance()->IsInitialized());
    MetricsAgent::CleanInstance();
    MetricsAgent::CleanInstance();  // nothing left: no effect
}

TEST(Metrics, EventsGoToTheLocalLogFileWithoutTheKey) {
    TempDir dir;
    const std::string log = dir.File("metrics.log");
    setenv("KORVALE_METRICS_LOG", log.c_str(), 1);
    MetricsAgent::CleanInstance();
    MetricsAgent* agent = MetricsAgent::GetInstance();
    EXPECT_TRUE(agent->Initialize("1.0", 10, metrics::DefaultAppKey));
    agent->LogEvent("Started stage", "Stage No", "7\nforged line");
    agent->LogEvent("Started stage", "Stage No", "8");
    unsetenv("KORVALE_METRICS_LOG");
    const std::string text = ReadAll(log);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << "one line per event";
    EXPECT_NE(text.find("Stage No=8"), std::string::npos);
    EXPECT_EQ(text.find(metrics::DefaultAppKey), std::string::npos);
    MetricsAgent::CleanInstance();
}

TEST(Metrics, InitialiseRefusesMissingVersionOrKey) {
    MetricsAgent::CleanInstance();
    MetricsAgent* agent = MetricsAgent::GetInstance();
    EXPECT_FALSE(agent->Initialize(nullptr, 10, metrics::DefaultAppKey));
    EXPECT_FALSE(agent->Initialize("1.0", 10, ""));
    EXPECT_FALSE(agent->Initialize("1.0", 10, nullptr));
    EXPECT_FALSE(agent->IsInitialized());
    MetricsAgent::CleanInstance();
}

TEST(Metrics, AppKeySettingDefaultsToTheProgramsKey) {
    EXPECT_STREQ(metrics::DefaultAppKey, "c3a1f7e29b4d8e06a5c1f3b7d9e2a4c6");
    struct Case {
        const char* env;
        const char* key;
    };
    const Case cases[] = {
        {nullptr, metrics::DefaultAppKey},
        {"0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef"},
        {"0123456789ABCDEF0123456789ABCDEF", metrics::DefaultAppKey},  // not lower case
        {"0123456789abcdef", metrics::DefaultAppKey},                  // too short
        {"", metrics::DefaultAppKey},
    };
    for (const Case& c : cases) {
        if (c.env) setenv("KORVALE_METRICS_APP_KEY", c.env, 1);
        else unsetenv("KORVALE_METRICS_APP_KEY");
        EXPECT_EQ(metrics::ConfiguredAppKey(), c.key) << (c.env ? c.env : "(unset)");
    }
    unsetenv("KORVALE_METRICS_APP_KEY");
}

}  // namespace
