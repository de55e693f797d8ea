// Lines said once in the debug output, keyed by the line or by a caller's flag.
#include "src/kernel/say_once.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/win_debug.h"

namespace {

class SayOnceTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::SetDebugOutputSink([](const char* t, void* c) { *static_cast<std::string*>(c) += t; }, &log);
    }
    void TearDown() override { win::SetDebugOutputSink(nullptr, nullptr); }
    std::string log;
};

TEST_F(SayOnceTest, ALineSaidTwiceIsPrintedOnce) {
    EXPECT_TRUE(SayOnce("say once: first key\n"));
    EXPECT_FALSE(SayOnce("say once: first key\n"));
    EXPECT_EQ(log, "say once: first key\n");
}

TEST_F(SayOnceTest, TwoLinesArePrintedOnceEach) {
    EXPECT_TRUE(SayOnce("say once: key a\n"));
    EXPECT_TRUE(SayOnce("say once: key b\n"));
    EXPECT_FALSE(SayOnce("say once: key a\n"));
    EXPECT_FALSE(SayOnce("say once: key b\n"));
    EXPECT_EQ(log, "say once: key a\nsay once: key b\n");
}

TEST_F(SayOnceTest, ACallersFlagGuardsItsLinesAndMayBeCleared) {
    bool said = false;
    EXPECT_TRUE(SayOnce(said, "say once: flagged\n"));
    EXPECT_TRUE(said);
    // The flag, not the line, decides: another line under a set flag is not said.
    EXPECT_FALSE(SayOnce(said, "say once: flagged\n"));
    EXPECT_FALSE(SayOnce(said, "say once: other line, same flag\n"));
    // A second flag says the same line again; a cleared flag says it once more.
    bool other = false;
    EXPECT_TRUE(SayOnce(other, "say once: flagged\n"));
    said = false;
    EXPECT_TRUE(SayOnce(said, "say once: flagged\n"));
    EXPECT_EQ(log, "say once: flagged\nsay once: flagged\nsay once: flagged\n");
}

TEST_F(SayOnceTest, ManyThreadsSayALineOnce) {
    constexpr int kThreads = 8, kTries = 200;
    bool flag = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&flag] {
            for (int i = 0; i < kTries; ++i) {
                SayOnce("say once: from threads\n");
                SayOnce(flag, "say once: flag from threads\n");
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(log.size(), std::string("say once: from threads\nsay once: flag from threads\n").size());
    EXPECT_NE(log.find("say once: from threads\n"), std::string::npos);
    EXPECT_NE(log.find("say once: flag from threads\n"), std::string::npos);
}

}  // namespace
