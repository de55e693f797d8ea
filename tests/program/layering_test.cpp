// The layers' include rules, checked over the source tree:
//  - platform/ includes nothing from port/, src/ or cri/;
//  - port/, src/ and cri/ include no SDL or GL header, and the platform headers
//    they reach name no SDL or GL type (the window is a win::WindowHandle);
//  - port/ and cri/ include a src/ header only from the short list below, and
//    src/ does not include the shell's main loop (port/app_shell.h);
//  - cri/ (below the port) includes from port/ only the modules that are
//    libraries of their own;
//  - inside src/, every folder stands on a floor (the table below): a file
//    includes its own folder, or a folder on the same floor or one below; no
//    stage folder includes another stage's; no file includes another folder's
//    internal header. Every include is written from the source root and is
//    resolved to a real file before the rules are applied, so a relative path
//    cannot slip past them. The includes that still go up are listed, each with
//    its reason, in layering_exceptions.txt beside this file; the list may only
//    shrink (a line whose include is gone fails the test too).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/source_scan.h"

namespace {

namespace fs = std::filesystem;
using sourcescan::ReadFile;
using sourcescan::WithoutComments;

// The game headers the port and the audio libraries may include. Each links
// without a cycle: memory is a library of its own below the port, and the main
// loop's file is a library of its own above the game.
struct AllowedGameInclude {
    const char* from;  // the including file, or "" for any file of port/ and cri/
    const char* header;
    const char* reason;
};
const AllowedGameInclude kAllowedGameIncludes[] = {
    {"", "src/kernel/memory.h", "the game's block allocator: model copies and loaded files are game blocks"},
    {"port/app_shell.cpp", "src/kernel/main_gc.h", "the main loop starts, runs and shuts down the game's frames"},
    {"port/app_shell.cpp", "src/sound/sound.h", "the main loop updates, pauses and resumes the game's sound"},
    {"port/korvale_main.cpp", "src/player/playerload.h", "the program's exit report gives player 0's final position"},
    {"port/korvale_main.cpp", "src/camera/camera.h", "the program's exit report gives camera 0's last eye"},
    {"port/korvale_main.cpp", "src/pomu/garden_report.h", "the program's exit report gives the garden's checksum"},
};

// The port modules that are libraries of their own (or headers alone), which the
// audio and movie libraries below the port may use.
const char* const kStandAlonePortHeaders[] = {
    "port/byte_order.h", "port/prs.h",     "port/qtx_path.h",      "port/qtx_dir.h",
    "port/vx_math.h",    "port/vx_swap.h", "port/qtx_memstream.h",
};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string LayerOf(const std::string& file) {
    for (const char* layer : {"platform", "port", "src", "cri"})
        if (StartsWith(file, (std::string(layer) + "/").c_str())) return layer;
    return "";
}

bool IsSdlOrGlHeader(const std::string& header) {
    static const std::regex kPattern(R"(^(SDL2?/|SDL[_.]|GL/|GLES[0-9]*/|EGL/|KHR/|glad/|osmesa))", std::regex::icase);
    return std::regex_search(header, kPattern);
}

// Why `file` (a path below the source root) may not include `header` (the text
// between the quotes or brackets); empty when the include is allowed.
std::string Violation(const std::string& file, const std::string& header) {
    const std::string layer = LayerOf(file);
    if (layer == "platform") {
        for (const char* above : {"port/", "src/", "cri/"})
            if (StartsWith(header, above)) return "platform/ includes a header of a layer above it";
        return "";
    }
    if (layer.empty()) return "";
    if (IsSdlOrGlHeader(header)) return "SDL and GL headers belong to platform/ only";
    if (layer == "src" && header == "port/app_shell.h")
        return "the shell's main loop lies above the game: the game reads its settings from port/shell_state.h";
    if ((layer == "port" || layer == "cri") && StartsWith(header, "src/")) {
        for (const AllowedGameInclude& a : kAllowedGameIncludes)
            if (header == a.header && (a.from[0] == '\0' || file == a.from)) return "";
        return "a game header outside the allowed list";
    }
    if (layer == "cri" && StartsWith(header, "port/")) {
        for (const char* allowed : kStandAlonePortHeaders)
            if (header == allowed) return "";
        return "cri/ lies below the port: only the port's stand-alone modules";
    }
    return "";
}

// The floors of the game's folders, lowest first. A folder may include its own
// headers and the headers of folders on its floor or below; calls that must go
// up go through a hook table the upper folder fills. Folders below src/figure/
// and src/boss/ are one folder each (a character family, a boss); every stgNN
// folder is a stage and stands on the stages' floor. The root of src/ holds the
// stage list and the stage data table, which read every stage: the top floor.
struct FolderFloor {
    const char* folder;
    int floor;
};
const FolderFloor kFloors[] = {
    {"src/kernel", 0}, {"src/sound", 1}, {"src/land", 2},   {"src/player", 3},      {"src/camera", 4},
    {"src/object", 5}, {"src/enemy", 5}, {"src/figure", 6}, {"src/stagecommon", 7}, {"src/boss/common", 7},
    {"src/boss", 8},   {"src/event", 8}, {"src/pomu", 8},   {"src/frontend", 9},    {"src", 10},
};
constexpr int kStageFloor = 8;

std::vector<std::string> PathParts(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(path);
    while (std::getline(in, part, '/')) parts.push_back(part);
    return parts;
}

bool IsStageFolderName(const std::string& name) {
    return name.size() == 5 && name.rfind("stg", 0) == 0 && std::isdigit(static_cast<unsigned char>(name[3])) &&
           std::isdigit(static_cast<unsigned char>(name[4]));
}

// The game folder a file below src/ belongs to ("src/player", "src/figure/ferrin",
// "src/stg13", or "src" for the root's files).
std::string GameFolderOf(const std::string& file) {
    const std::vector<std::string> parts = PathParts(file);
    if (parts.size() < 2 || parts[0] != "src") return "";
    if (parts.size() == 2) return "src";
    if ((parts[1] == "figure" || parts[1] == "boss") && parts.size() > 3) return "src/" + parts[1] + "/" + parts[2];
    return "src/" + parts[1];
}

bool IsStageFolder(const std::string& folder) {
    const std::vector<std::string> parts = PathParts(folder);
    return parts.size() == 2 && IsStageFolderName(parts[1]);
}

// The floor of a game folder, or -1 for a folder the table does not know.
int FloorOf(const std::string& folder) {
    if (IsStageFolder(folder)) return kStageFloor;
    for (const FolderFloor& f : kFloors)
        if (folder == f.folder) return f.floor;
    const std::vector<std::string> parts = PathParts(folder);
    if (parts.size() == 3)
        for (const FolderFloor& f : kFloors)
            if ("src/" + parts[1] == f.folder) return f.floor;
    return -1;
}

bool IsInternalHeader(const std::string& header) {
    const std::string name = fs::path(header).filename().string();
    return name.size() > 11 && name.compare(name.size() - 11, 11, "_internal.h") == 0;
}

// Why `file` may not include the game header `target` (both below src/, the
// target resolved to its real path); empty when the floors allow it.
std::string FloorViolation(const std::string& file, const std::string& target) {
    const std::string from = GameFolderOf(file);
    const std::string to = GameFolderOf(target);
    if (from.empty() || to.empty() || from == to) return "";
    if (IsInternalHeader(target)) return "another folder's internal header";
    if (IsStageFolder(from) && IsStageFolder(to)) return "a stage includes another stage";
    const int fromFloor = FloorOf(from);
    const int toFloor = FloorOf(to);
    if (fromFloor < 0) return "a game folder without a floor (add it to the floor table)";
    if (toFloor < 0) return "a header of a game folder without a floor (add it to the floor table)";
    if (toFloor > fromFloor) return "an include up the floors (" + to + " stands above " + from + ")";
    return "";
}

std::vector<std::string> IncludesOf(const std::string& text) {
    static const std::regex kInclude(R"(^[ \t]*#[ \t]*include[ \t]*[<"]([^>"]+)[>"])");
    std::vector<std::string> found;
    std::istringstream lines(WithoutComments(text));
    std::string line;
    std::smatch m;
    while (std::getline(lines, line))
        if (std::regex_search(line, m, kInclude)) found.push_back(m[1]);
    return found;
}

// Every source file of the four layers below `root`, by path relative to it.
std::map<std::string, std::string> LayerSources(const fs::path& root) {
    return sourcescan::SourcesBelow(root, std::vector<std::string>{"platform", "port", "src", "cri"});
}

// The path below `root` a quoted include of `file` names: from the source root
// first, else from the including file's own folder (a relative include); empty
// when neither is a file of the tree (a system or library header).
std::string Resolve(const std::map<std::string, std::string>& files, const std::string& file,
                    const std::string& header) {
    const std::string fromRoot = fs::path(header).lexically_normal().generic_string();
    if (files.count(fromRoot)) return fromRoot;
    const std::string fromHere = (fs::path(file).parent_path() / header).lexically_normal().generic_string();
    if (files.count(fromHere)) return fromHere;
    return "";
}

bool IsRelativeInclude(const std::string& header, const std::string& resolved) {
    if (header.find("./") != std::string::npos) return true;  // "./x.h" and "../x.h"
    return !resolved.empty() && resolved != fs::path(header).lexically_normal().generic_string();
}

// The includes allowed to break the floors for now: "file header" pairs read from
// the list beside this test, each line giving its reason after a '#'.
using Exceptions = std::set<std::pair<std::string, std::string>>;

Exceptions ReadExceptions(const fs::path& list, std::vector<std::string>* malformed) {
    Exceptions allowed;
    std::istringstream lines(ReadFile(list));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string file, header, hash;
        words >> file >> header >> hash;
        std::string reason;
        std::getline(words, reason);
        if (file.empty() || header.empty() || hash != "#" || reason.find_first_not_of(' ') == std::string::npos)
            malformed->push_back(line);
        else allowed.insert({file, header});
    }
    return allowed;
}

// Every broken rule below `root`, one line each ("file: include: why"). A floor
// rule broken by a listed exception is not reported; the listed exceptions the
// tree no longer holds are reported in `stale`.
std::vector<std::string> ScanTree(const fs::path& root, const Exceptions& exceptions = {},
                                  std::vector<std::string>* stale = nullptr) {
    const std::map<std::string, std::string> files = LayerSources(root);
    std::vector<std::string> broken;
    std::set<std::string> reachedPlatformHeaders;
    std::vector<std::string> pending;
    Exceptions used;
    for (const auto& [file, text] : files) {
        for (const std::string& header : IncludesOf(text)) {
            const std::string resolved = Resolve(files, file, header);
            if (IsRelativeInclude(header, resolved)) {
                broken.push_back(file + ": " + header + ": a relative include (write includes from the source root)");
            }
            const std::string target = resolved.empty() ? header : resolved;
            const std::string why = Violation(file, target);
            if (!why.empty()) broken.push_back(file + ": " + header + ": " + why);
            const std::string floorWhy = FloorViolation(file, target);
            if (!floorWhy.empty()) {
                if (exceptions.count({file, target})) used.insert({file, target});
                else broken.push_back(file + ": " + header + ": " + floorWhy);
            }
            if (LayerOf(file) != "platform" && LayerOf(target) == "platform" &&
                reachedPlatformHeaders.insert(target).second)
                pending.push_back(target);
        }
    }
    if (stale)
        for (const auto& e : exceptions)
            if (!used.count(e)) stale->push_back(e.first + " " + e.second);
    // The platform headers the layers above reach (directly or through other
    // platform headers) pass no SDL or GL type up.
    static const std::regex kSdlOrGlType(
        R"(\b(SDL_[A-Za-z]\w*|GL(enum|uint|int|float|sizei|boolean|bitfield)|OSMesa\w*)\b)");
    while (!pending.empty()) {
        const std::string header = pending.back();
        pending.pop_back();
        const auto it = files.find(header);
        if (it == files.end()) continue;
        const std::string code = WithoutComments(it->second);
        std::smatch m;
        if (std::regex_search(code, m, kSdlOrGlType))
            broken.push_back(header + ": " + m.str(0) +
                             ": a platform header the layers above include names an SDL or GL type");
        for (const std::string& inner : IncludesOf(it->second)) {
            if (IsSdlOrGlHeader(inner))
                broken.push_back(header + ": " + inner +
                                 ": a platform header the layers above include pulls in SDL or GL");
            if (LayerOf(inner) == "platform" && reachedPlatformHeaders.insert(inner).second) pending.push_back(inner);
        }
    }
    return broken;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += "  " + l + "\n";
    return s;
}

const fs::path kExceptionList = fs::path(KORVALE_SOURCE_DIR) / "tests/program/layering_exceptions.txt";

TEST(Layering, TheSourceTreeKeepsTheIncludeRules) {
    const fs::path root = KORVALE_SOURCE_DIR;
    ASSERT_TRUE(fs::is_directory(root / "port")) << root;
    ASSERT_TRUE(fs::is_directory(root / "platform")) << root;
    std::vector<std::string> malformed, stale;
    const Exceptions exceptions = ReadExceptions(kExceptionList, &malformed);
    EXPECT_TRUE(malformed.empty()) << "exception lines without \"file header # reason\":\n" << Lines(malformed);
    const std::vector<std::string> broken = ScanTree(root, exceptions, &stale);
    EXPECT_TRUE(broken.empty()) << "includes that break the layers:\n" << Lines(broken);
    EXPECT_TRUE(stale.empty()) << "listed exceptions the tree no longer holds (drop their lines):\n" << Lines(stale);
}

// The floors and their rules on single include lines (paths already resolved).
TEST(Layering, FloorsAgainstTheRules) {
    const struct {
        const char* file;
        const char* header;
        bool allowed;
    } cases[] = {
        {"src/kernel/task.cpp", "src/kernel/memory.h", true},
        {"src/player/player.cpp", "src/land/land.h", true},
        {"src/land/land.cpp", "src/player/player.h", false},
        {"src/kernel/main_gc.cpp", "src/figure/vantu/vantu.h", false},
        {"src/figure/vantu/vantu.cpp", "src/figure/brakkon/brakkon.h", true},
        {"src/figure/vantu/vantu.cpp", "src/camera/camera.h", true},
        {"src/object/comobj.cpp", "src/camera/camera_internal.h", false},
        {"src/camera/camera_core.cpp", "src/camera/camera_internal.h", true},
        {"src/stg13/truck.cpp", "src/stagecommon/traffic.h", true},
        {"src/stg33/stg33.cpp", "src/stg13/stg13.h", false},
        {"src/stg13/stg13.cpp", "src/boss/golem/golem.h", true},
        {"src/stagecommon/stage_land.cpp", "src/stg13/stg13.h", false},
        {"src/enemy/explosion/explosion.cpp", "src/enemy/enemy.h", true},
        {"src/enemy/enemy.cpp", "src/object/comobj.h", true},
        {"src/frontend/hud.cpp", "src/stg00/stg00.h", true},
        {"src/kernel/mode.cpp", "src/stage_list.h", false},
        {"src/newfolder/thing.cpp", "src/kernel/task.h", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloorViolation(c.file, c.header).empty(), c.allowed) << c.file << " includes " << c.header;
}

TEST(Layering, IncludeLinesAgainstTheRules) {
    const struct {
        const char* file;
        const char* header;
        bool allowed;
    } cases[] = {
        {"platform/win_window.cpp", "platform/win_window.h", true},
        {"platform/win_window.cpp", "SDL2/SDL.h", true},
        {"platform/d3d9/gl_api.h", "GL/glcorearb.h", true},
        {"platform/win_time.cpp", "port/qtx_timer.h", false},
        {"platform/d3d9/d3d9_device.cpp", "src/kernel/task.h", false},
        {"platform/crt.cpp", "cri/adx/adx.h", false},
        {"port/qtx_file.cpp", "platform/crt.h", true},
        {"port/render/render_device.cpp", "SDL.h", false},
        {"port/qtx_input.cpp", "SDL2/SDL_gamecontroller.h", false},
        {"port/vx_state.cpp", "GL/gl.h", false},
        {"src/camera/camera.cpp", "SDL_image.h", false},
        {"src/kernel/fade.cpp", "GL/osmesa.h", false},
        {"cri/adx/adx_decode.cpp", "SDL2/SDL_audio.h", false},
        {"src/land/land.cpp", "port/vx_chunk.h", true},
        {"src/frontend/card.cpp", "port/shell_state.h", true},
        {"src/frontend/card.cpp", "port/app_shell.h", false},
        {"src/figure/hero/run.cpp", "src/kernel/task.h", true},
        {"port/vx_chunkfile.cpp", "src/kernel/memory.h", true},
        {"cri/base/heap.cpp", "src/kernel/memory.h", true},
        {"port/app_shell.cpp", "src/kernel/main_gc.h", true},
        {"port/app_shell.cpp", "src/sound/sound.h", true},
        {"port/pad.cpp", "src/kernel/main_gc.h", false},
        {"port/qtx_sound.cpp", "src/sound/sound.h", false},
        {"port/vx_object.cpp", "src/kernel/task.h", false},
        {"cri/audio/voice.cpp", "src/kernel/game_flow.h", false},
        {"cri/adx/adxf.cpp", "port/qtx_path.h", true},
        {"cri/adx/adxt.cpp", "port/byte_order.h", true},
        {"cri/base/heap.cpp", "platform/win_sync.h", true},
        {"cri/adx/adxf.cpp", "port/qtx_file.h", false},
        {"cri/sofdec/movie.cpp", "port/render/render_device.h", false},
        {"port/qtx_movie.cpp", "cri/sofdec/sofdec.h", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Violation(c.file, c.header).empty(), c.allowed) << c.file << " includes " << c.header;
}

// A tree with one forbidden include of each kind, written to a temporary folder:
// the scan names exactly those files.
TEST(Layering, ScanningATreeFindsEachForbiddenInclude) {
    const fs::path root = fs::temp_directory_path() / ("korvale_layering_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const auto write = [&](const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    write("platform/good.cpp", "#include \"platform/good.h\"\n#include <SDL.h>\n");
    write("platform/good.h", "// an SDL_Window* is not passed up\n#pragma once\nstruct Opaque;\n");
    write("platform/window.h", "#pragma once\nstruct SDL_Window;\nvoid Show(SDL_Window* w);\n");
    write("platform/up.cpp", "#include \"platform/good.h\"\n  #  include \"port/qtx_file.h\"\n");
    write("port/uses_window.cpp", "#include \"platform/good.h\"\n#include \"platform/window.h\"\n");
    write("port/draw.cpp",
          "// #include <GL/gl.h> is commented out\n/* #include \"src/kernel/task.h\" */\n#include <GL/gl.h>\n");
    write("port/chunk.cpp", "#include \"src/kernel/memory.h\"\n#include \"src/kernel/task.h\"\n");
    write("src/stg01/stage.cpp", "#include \"port/vx_chunk.h\"\n#include <SDL2/SDL_timer.h>\n");
    write("cri/adx/stream.cpp", "#include \"port/qtx_path.h\"\n#include \"port/qtx_sound.h\"\n");
    write("tools/fixture/anything.cpp", "#include <SDL.h>\n#include \"src/kernel/task.h\"\n");

    std::vector<std::string> broken = ScanTree(root);
    fs::remove_all(root);
    std::sort(broken.begin(), broken.end());
    const std::vector<std::string> expected = {
        "cri/adx/stream.cpp: port/qtx_sound.h: cri/ lies below the port: only the port's stand-alone modules",
        "platform/up.cpp: port/qtx_file.h: platform/ includes a header of a layer above it",
        "platform/window.h: SDL_Window: a platform header the layers above include names an SDL or GL type",
        "port/chunk.cpp: src/kernel/task.h: a game header outside the allowed list",
        "port/draw.cpp: GL/gl.h: SDL and GL headers belong to platform/ only",
        "src/stg01/stage.cpp: SDL2/SDL_timer.h: SDL and GL headers belong to platform/ only",
    };
    EXPECT_EQ(broken, expected) << Lines(broken);
}

// A copy of the real tree with one forbidden include planted at a time: each
// plant, and only it, is reported, whatever the include's spelling.
TEST(Layering, APlantedIncludeInACopyOfTheTreeIsFound) {
    const fs::path source = KORVALE_SOURCE_DIR;
    const fs::path root = fs::temp_directory_path() / ("korvale_layering_copy_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    for (const char* layer : {"platform", "port", "src", "cri"})
        fs::copy(source / layer, root / layer, fs::copy_options::recursive);
    std::vector<std::string> malformed;
    const Exceptions exceptions = ReadExceptions(kExceptionList, &malformed);
    ASSERT_TRUE(ScanTree(root, exceptions).empty()) << "the copy is not clean";

    // A character header, found in the tree rather than named here.
    std::string characterHeader;
    for (const auto& entry : fs::recursive_directory_iterator(root / "src/figure"))
        if (entry.path().extension() == ".h" && entry.path().parent_path() != root / "src/figure") {
            characterHeader = fs::relative(entry.path(), root).generic_string();
            break;
        }
    ASSERT_FALSE(characterHeader.empty());
    const struct {
        const char* what;
        std::string file;
        std::string include;
    } plants[] = {
        {"a relative include up the floors", "src/land/land.cpp", "../player/player.h"},
        {"a kernel file including a character header", "src/kernel/fade.cpp", characterHeader},
        {"a stage including another stage", "src/stg05/stg05.cpp", "src/stg13/stg13.h"},
        {"another folder's internal header", "src/object/comobj.cpp", "src/camera/camera_internal.h"},
        {"a port file including the game", "port/pad.cpp", "src/kernel/task.h"},
        {"a platform file including the port", "platform/crt.cpp", "port/vx_math.h"},
    };
    for (const auto& plant : plants) {
        ASSERT_TRUE(fs::exists(root / plant.file)) << plant.file;
        ASSERT_TRUE(fs::exists((root / plant.file).parent_path() / plant.include) || fs::exists(root / plant.include))
            << plant.include;
        const std::string original = ReadFile(root / plant.file);
        std::ofstream(root / plant.file, std::ios::binary) << original << "\n#include \"" << plant.include << "\"\n";
        const std::vector<std::string> broken = ScanTree(root, exceptions);
        std::ofstream(root / plant.file, std::ios::binary) << original;
        EXPECT_FALSE(broken.empty()) << plant.what;
        for (const std::string& line : broken)
            EXPECT_EQ(line.rfind(plant.file + ": " + plant.include + ": ", 0), 0u) << plant.what << ": " << line;
    }
    fs::remove_all(root);
}

}  // namespace
