// The last story's final chain as a whole program on the sample tree:
// "story:3" with every stage cleared once it has played 600 frames
// ("clear@600") plays its events, then the sections 36, 35, 37, 38 and 34,
// each once and in that order (each section's module says its init steps
// under its mode name), and ends without a block held.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

// Where a line starting with `head` first appears in the debug output, and
// how many such lines there are.
size_t Story3FirstLine(const std::string& err, const std::string& head, int* count) {
    size_t first = std::string::npos;
    *count = 0;
    for (size_t at = 0; at < err.size();) {
        const size_t end = err.find('\n', at);
        const size_t stop = end == std::string::npos ? err.size() : end;
        if (err.compare(at, head.size(), head) == 0) {
            if (first == std::string::npos) first = at;
            ++*count;
        }
        at = stop + 1;
    }
    return first;
}

TEST(Story3Chain, ClearedSectionsPlayThirtySixThirtyFiveThirtySevenThirtyEightThirtyFour) {
    if (Program().empty() || Fixture().empty()) GTEST_SKIP() << "program paths not given";
    const std::string game = MakeTempDir("story3");
    const std::string runtime = MakeTempDir("story3-xdg");
    chmod(runtime.c_str(), 0700);
    Child tree = Start({Fixture(), "sample-tree", game}, game, {}, "fixture");
    ASSERT_EQ(Wait(tree, 120), 0) << "the sample tree could not be written";
    UseSmallScreen(game);
    // The events before the chain, then five sections of 600 frames each
    // with their loads and fades. Paced at 60 frames a second: the save after
    // the events waits a second of real time, which unpaced frames outrun.
    const std::string frames = AfterLogos(6000);
    const std::vector<Env> env = {{"DISPLAY", nullptr},
                                  {"WAYLAND_DISPLAY", nullptr},
                                  {"KORVALE_HEADLESS", nullptr},
                                  {"KORVALE_FRAMES", frames},
                                  {"KORVALE_FRONTEND", "story:3:5:clear@600"},
                                  {"KORVALE_EXIT_REPORT", "1"},
                                  {"KORVALE_DEBUG_OUTPUT", "1"},
                                  {"KORVALE_PACE", "1"},
                                  {"XDG_RUNTIME_DIR", runtime}};
    Child run = Start({Program()}, game, env, "story3");
    ASSERT_EQ(Wait(run, 400), 0) << ReadAll(run.err);
    const std::string err = ReadAll(run.err);
    const std::string report = ReadAll(run.out);
    EXPECT_EQ(report.rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << report;
    size_t last = 0;
    for (int stage : {36, 35, 37, 38, 34}) {
        SCOPED_TRACE(stage);
        int count = 0;
        const size_t at = Story3FirstLine(err, "stg" + std::to_string(stage) + " init: 1 ", &count);
        ASSERT_NE(at, std::string::npos) << err;
        EXPECT_EQ(count, 1) << "played once";
        EXPECT_GT(at, last) << "after the section before it";
        last = at;
    }
}

}  // namespace
