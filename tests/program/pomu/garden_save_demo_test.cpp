// The garden save file over whole-program runs of character 3's garden demo
// ("demo:POMUMAIN:c3:own", "demo90_c3.bin"), twice side by side on sample-tree
// copies, headless, three times in a row on the same two folders:
//  1. no garden file: message 54 while the new file is written (65,536
//     bytes, its header first); in the lobby the exit gate asks and the demo
//     answers no, walks through the neutral gate, from the neutral garden's
//     LOBBY cube back into the lobby (now the kindergarten ground), into the
//     exit gate, which asks again, and answers yes: the confirm-save shows
//     message 54, ends, and the garden mode ends (the front end comes back
//     and idles);
//  2. the file kept, entered from the story: it loads without a word into
//     the lobby's kindergarten ground (the saved garden has been in the
//     neutral garden);
//  3. the sample tree's "garden_damaged.bin" (a record edited after sealing)
//     as the garden file: messages 59 and 61 and a wait for a button (the
//     demo's confirm ends it: the demo plays while the garden loads), the
//     damaged file kept as "QELVINX__ALF.bad".
// The runs' exit reports agree on blocks=0, the garden's checksum and what its
// load found.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/twin_demo.h"

namespace {

// Run 1 answers yes near frame 1,335. The confirm-save then shows message 54
// for a second of the clock, which takes as many frames as the machine runs
// in that second (90 to 200 seen when every frame is drawn, over 1,300 when
// none is, and more on a faster machine); the front end comes back and idles
// at the title (its attract demo waits 1,200 frames and plays the test stage,
// which none of the checks below looks at), so the run ends there.
constexpr int kLeavingFrames = 8000;
constexpr int kLoadingFrames = 700;  // the lobby entered, the exit question open

std::string GsdValue(const std::string& report, const std::string& key) {
    const size_t at = report.find(" " + key + "=");
    if (at == std::string::npos) return {};
    const size_t from = at + key.size() + 2;
    return report.substr(from, report.find_first_of(" \n", from) - from);
}

std::vector<uint8_t> GsdRead(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The index of the first line of err starting with `prefix` at or after
// line `from`, or -1.
int GsdLineAt(const std::string& err, const std::string& prefix, int from = 0) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = err.find('\n'); end != std::string::npos; start = end + 1, end = err.find('\n', start))
        lines.push_back(err.substr(start, end - start));
    for (int i = from; i < int(lines.size()); ++i)
        if (lines[size_t(i)].rfind(prefix, 0) == 0) return i;
    return -1;
}

class GardenSaveDemoTest : public demotest::TwinDemoTest {
protected:
    std::filesystem::path SaveFolder(int run) const {
        return std::filesystem::path(games_[run]) / "resource" / "gd_PC" / "SAVEDATA";
    }
    // The fields both runs must agree on.
    static std::string Agreed(const std::string& report) {
        return "blocks=" + GsdValue(report, "blocks") + " garden=" + GsdValue(report, "garden") +
               " gardenload=" + GsdValue(report, "gardenload");
    }
};

TEST_F(GardenSaveDemoTest, ANewFileIsMadeLoadedAgainAndADamagedOneIsKeptAside) {
    std::string reports[2], errs[2];
    // 1. No file.
    for (int i = 0; i < 2; ++i) ASSERT_FALSE(std::filesystem::exists(SaveFolder(i) / "QELVINX__ALF"));
    RunBoth("demo:POMUMAIN:c3:own,idle", std::to_string(kLeavingFrames), {}, reports, errs);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Agreed(reports[0]), Agreed(reports[1]));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(GsdValue(reports[i], "blocks"), "0") << reports[i];
        EXPECT_EQ(GsdValue(reports[i], "gardenload"), "missing") << reports[i];
        // Message 54 while the new file is written, before the first area.
        const int made = GsdLineAt(err, "garden warning: message 54");
        ASSERT_GE(made, 0) << err;
        const int lobby = GsdLineAt(err, "area PomuStgLobby000 entered", made);
        ASSERT_GT(lobby, made) << err;
        const int asked = GsdLineAt(err, "lobby: the exit gate asks (message 49)", lobby);
        ASSERT_GT(asked, lobby) << err;
        const int declined = GsdLineAt(err, "lobby: the exit question answered no", asked);
        ASSERT_GT(declined, asked) << err;
        const int neutral = GsdLineAt(err, "Loading PomuStgNeut", declined);
        ASSERT_GT(neutral, declined) << err;
        const int back = GsdLineAt(err, "area PomuStgLobby00K entered", neutral);
        ASSERT_GT(back, neutral) << err;
        const int askedAgain = GsdLineAt(err, "lobby: the exit gate asks (message 49)", back);
        ASSERT_GT(askedAgain, back) << err;
        const int yes = GsdLineAt(err, "lobby: the exit question answered yes", askedAgain);
        ASSERT_GT(yes, askedAgain) << err;
        const int saving = GsdLineAt(err, "garden warning: message 54", yes);
        ASSERT_GT(saving, yes) << err;
        const int saved = GsdLineAt(err, "al_confirmsave:FDest()", saving);
        ASSERT_GT(saved, saving) << err;
        const int ended = GsdLineAt(err, "garden mode: epilog", saved);
        ASSERT_GT(ended, saved) << err;
        EXPECT_GT(GsdLineAt(err, "Front end:", ended), ended) << err;
        // The neutral garden once only.
        EXPECT_LT(GsdLineAt(err, "Loading PomuStgNeut", back), 0) << err;
        EXPECT_LT(GsdLineAt(err, "garden warning: message 59"), 0) << err;
        EXPECT_LT(GsdLineAt(err, "garden warning: message 58"), 0) << err;
        const std::vector<uint8_t> file = GsdRead(SaveFolder(i) / "QELVINX__ALF");
        ASSERT_EQ(file.size(), 65536u);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 7), "KORVALE");
        EXPECT_FALSE(std::filesystem::exists(SaveFolder(i) / "QELVINX__ALF.bad"));
    }

    // 2. The file kept: loaded without a word.
    RunBoth("demo:POMUMAIN:c3:own", std::to_string(kLoadingFrames), {}, reports, errs);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Agreed(reports[0]), Agreed(reports[1]));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(GsdValue(reports[i], "blocks"), "0") << reports[i];
        EXPECT_EQ(GsdValue(reports[i], "gardenload"), "loaded") << reports[i];
        EXPECT_LT(GsdLineAt(errs[i], "garden warning: message"), 0) << errs[i];
        // The first area: the lobby's kindergarten ground.
        const int entered = GsdLineAt(errs[i], "area PomuStgLobby");
        ASSERT_GE(entered, 0) << errs[i];
        EXPECT_EQ(GsdLineAt(errs[i], "area PomuStgLobby00K entered"), entered) << errs[i];
    }

    // 3. A damaged file.
    std::vector<uint8_t> damaged[2];
    for (int i = 0; i < 2; ++i) {
        const std::filesystem::path data = std::filesystem::path(games_[i]) / "resource" / "gd_PC";
        damaged[i] = GsdRead(data / "garden_damaged.bin");
        ASSERT_EQ(damaged[i].size(), 65536u);
        std::filesystem::copy_file(data / "garden_damaged.bin", SaveFolder(i) / "QELVINX__ALF",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    RunBoth("demo:POMUMAIN:c3:own", std::to_string(kLoadingFrames), {}, reports, errs);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Agreed(reports[0]), Agreed(reports[1]));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(GsdValue(reports[i], "blocks"), "0") << reports[i];
        EXPECT_EQ(GsdValue(reports[i], "gardenload"), "bad") << reports[i];
        const int crc = GsdLineAt(err, "load error : crc");
        ASSERT_GE(crc, 0) << err;
        EXPECT_GE(GsdLineAt(err, "garden: QELVINX__ALF does not match its checksum", crc), 0) << err;
        const int first = GsdLineAt(err, "garden warning: message 59", crc);
        ASSERT_GT(first, crc) << err;
        const int second = GsdLineAt(err, "garden warning: message 61", first);
        ASSERT_GT(second, first) << err;
        // The flow waits for a button: the demo's confirm on step 105, which
        // would have answered the lobby's question, goes to it; the lobby
        // loads after it and its question stays open.
        const int lobby = GsdLineAt(err, "Loading PomuStgLobby", second);
        ASSERT_GT(lobby, second) << err;
        EXPECT_GT(GsdLineAt(err, "lobby: the exit gate asks (message 49)", lobby), lobby) << err;
        EXPECT_LT(GsdLineAt(err, "lobby: the exit question answered"), 0) << err;
        EXPECT_EQ(GsdRead(SaveFolder(i) / "QELVINX__ALF.bad"), damaged[i]);
    }
}

}  // namespace
