// The homes of shared concerns: each concern below is written in one place and
// used from there, and this test finds a copy that grows back anywhere else in
// the tree (comments do not count). A row names what marks a copy, the only
// files allowed to hold it, and why.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/source_scan.h"

namespace {

namespace fs = std::filesystem;

struct Home {
    const char* what;
    const char* needle;                // plain text every copy holds (a quick filter before the pattern)
    const char* pattern;               // an ECMAScript regular expression over the text without comments
    std::vector<std::string> allowed;  // files (or folders, ending in '/') that may hold it
    const char* why;
    const char* plant;  // a line that marks a copy, for the planted-copy test
};

const std::vector<Home>& Homes() {
    static const std::vector<Home> homes = {
        {"an angle-unit factor (radians or degrees)",
         ".",
         R"(10430\.[0-9]|182\.04)",
         {"port/vx_angle.h"},
         "every conversion between radians or degrees and angle units takes its named factor from the angle header",
         "const float kMyFactor = 10430.378f * 182.044f;"},
        {"the data module's image bounds",
         "ModuleImage",
         R"(\bModuleImage(Base|Size)\s*\()",
         {"platform/win_module.h", "platform/win_module.cpp", "port/qtx_datadll.cpp",
          "tests/port/qtx_datadll_test.cpp"},
         "whether a table lies inside the data module is decided by the module reader alone",
         "if (p < ModuleImageBase(m) + ModuleImageSize(m)) return p;"},
        {"expanding a compressed file",
         "PrsDecompress",
         R"(\bPrsDecompress\s*\()",
         {"port/prs.h", "port/prs.cpp", "src/kernel/file_ctl.cpp", "tests/", "bench/", "fuzz/", "tools/"},
         "the game reads and expands a compressed file through the file loader, which bounds both",
         "size_t n = PrsDecompress(src, size, dst, room);"},
        {"a byte-order reader",
         "const",
         R"(^[ \t]*(inline[ \t]+|static[ \t]+|constexpr[ \t]+)*(u?int(16|32|64)_t|float|double)[ \t]+\w*(Be|Le|BE|LE|U16|U32|S16|S32)\w*[ \t]*\([ \t]*const[ \t]+(std::)?(uint8_t|unsigned char)[ \t]*\*)",
         {"port/byte_order.h", "platform/", "cri/sofdec/sfd_bytes.h", "cri/sofdec/sfd_bytes.cpp", "cri/sofdec/sfh.cpp",
          "tests/src/event/event_load_test.cpp"},
         "big- and little-endian words are read from bytes by the byte-order header alone (platform/, below the "
         "port, reads its own; the movie headers' "
         "readers of a width given at run time, and a test's loads of words already in host order, are not "
         "byte-order readers)",
         "static uint32_t ReadBe32Here(const uint8_t* p) { return p[0]; }"},
        {"a player flag bit's definition",
         "kPlayer",
         R"(\bkPlayer(Flag|Flags|Status|Upgrade)\w*\s*=|\bkPlayerFootstepFlag\s*=)",
         {"src/player/player_flags.h"},
         "every player flag bit has one name, in the player flags header",
         "constexpr uint32_t kPlayerFlagJumping = 0x1;"},
        {"a raw mask on a player's status or upgrade word",
         "0x",
         R"(\b(status|upgrades)\s*&\s*~?\(?0x)",
         {"src/player/player_flags.h"},
         "a player's status and upgrade bits are tested by their names",
         "if (player->status & 0x4) return;"},
        {"a say-once flag",
         "aid",
         R"([sS]aid[A-Za-z0-9_]*(\[[^\]]*\])*\s*=\s*true)",
         {"src/kernel/say_once.cpp", "src/frontend/hud.cpp", "src/kernel/stage_session.cpp"},
         "a line said once in the debug output is said through the say-once helper (the HUD and the stage "
         "session keep their flags: their lines go to a log that discards them)",
         "if (!gSaidMissing) { Say(\"missing\"); gSaidMissing = true; }"},
    };
    return homes;
}

const char* const kScannedFolders[] = {"src", "port", "cri", "platform", "tools", "tests", "bench", "fuzz"};
const char* const kThisFile = "tests/program/homes_test.cpp";

bool Allowed(const Home& home, const std::string& file) {
    for (const std::string& a : home.allowed) {
        if (a.back() == '/' ? file.rfind(a, 0) == 0 : file == a) return true;
    }
    return false;
}

// Every copy of a concern outside its home below `root`, one line each.
std::vector<std::string> StrayCopies(const fs::path& root) {
    auto files = sourcescan::SourcesBelow(root, kScannedFolders);
    for (auto& [file, text] : files) text = sourcescan::WithoutComments(text);
    std::vector<std::string> stray;
    for (const Home& home : Homes()) {
        const std::regex pattern(home.pattern, std::regex::ECMAScript | std::regex::optimize);
        for (const auto& [file, text] : files) {
            if (file == kThisFile || Allowed(home, file)) continue;
            std::istringstream lines(text);
            std::string line;
            while (std::getline(lines, line)) {
                if (line.find(home.needle) == std::string::npos || !std::regex_search(line, pattern)) continue;
                stray.push_back(file + ": " + home.what + " (its home: " + home.allowed.front() + ": " + home.why +
                                ")");
                break;
            }
        }
    }
    return stray;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += "  " + l + "\n";
    return s;
}

TEST(Homes, EachConcernLivesInItsHomeOnly) {
    const std::vector<std::string> stray = StrayCopies(KORVALE_SOURCE_DIR);
    EXPECT_TRUE(stray.empty()) << "copies outside their homes:\n" << Lines(stray);
}

// Each row's marker is found when planted in a game file and in a test, is not
// found in a comment, and is allowed in the row's first home.
TEST(Homes, APlantedCopyOfEachConcernIsFound) {
    const fs::path root = fs::temp_directory_path() / ("korvale_homes_" + std::to_string(::getpid()));
    for (const Home& home : Homes()) {
        SCOPED_TRACE(home.what);
        for (const char* planted : {"src/stg99/stg99.cpp", "tests/src/stg99/stg99_test.cpp"}) {
            fs::remove_all(root);
            const auto write = [&](const std::string& file, const std::string& text) {
                fs::create_directories((root / file).parent_path());
                std::ofstream(root / file, std::ios::binary) << text;
            };
            write(planted, std::string("// a comment may say ") + home.plant + "\nint Before();\n" + home.plant + "\n");
            if (home.allowed.front().back() != '/') write(home.allowed.front(), std::string(home.plant) + "\n");
            const std::vector<std::string> stray = StrayCopies(root);
            if (Allowed(home, planted)) {
                EXPECT_TRUE(stray.empty()) << Lines(stray);
                continue;
            }
            ASSERT_EQ(stray.size(), 1u) << planted << ":\n" << Lines(stray);
            EXPECT_EQ(stray[0].rfind(std::string(planted) + ": " + home.what, 0), 0u) << stray[0];

            write(planted, std::string("// only a comment: ") + home.plant + "\n");
            EXPECT_TRUE(StrayCopies(root).empty()) << planted << ": a comment is not a copy";
        }
    }
    fs::remove_all(root);
}

}  // namespace
