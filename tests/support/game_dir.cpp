#include "support/game_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "tools/fixture/sample_tree.h"

namespace {
struct TempDirs {
    std::vector<std::string> dirs;
    ~TempDirs() {
        std::error_code ec;
        for (const std::string& d : dirs) std::filesystem::remove_all(d, ec);
    }
};
TempDirs& Dirs() {
    static TempDirs dirs;
    return dirs;
}
}  // namespace

std::string MakeTempDir(const char* tag) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string("korvale-") + tag + "-XXXXXX")).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    Dirs().dirs.emplace_back(buf.data());
    return Dirs().dirs.back();
}

const std::string& EnterSampleGameDir() {
    static const std::string dir = [] {
        std::string d = MakeTempDir("game");
        std::string error;
        if (!WriteSampleTree(d, SampleTreeOptions(), &error)) throw std::runtime_error(error);
        return d;
    }();
    if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed");
    return dir;
}
