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
//    shrink (a line whose include is gone fails the test too);
//  - no file of src/ outside a stage's folder names the stage (its identifiers,
//    its mode name, its folder), but the stage list and the allowances listed
//    with their reasons below: adding a stage touches only its folder and its
//    line of the list.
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
    {"port/korvale_main.cpp", "src/kernel/play_probe.h", "a probed run ends by counting the frames it drew"},
    {"port/korvale_main.cpp", "src/pomu/garden_report.h", "the program's exit report gives the garden's checksum"},
    {"port/korvale_main.cpp", "src/cart/kart_mode.h", "the program's exit report gives the last kart race's order"},
    {"port/korvale_main.cpp", "src/frontend/advertise.h",
     "the program refuses a front-end script it cannot follow before it starts"},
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
    {"src/kernel", 0},      {"src/sound", 1},       {"src/land", 2},  {"src/player", 3},
    {"src/camera", 4},      {"src/object", 5},      {"src/enemy", 5}, {"src/figure", 6},
    {"src/boss/common", 7}, {"src/stagecommon", 7}, {"src/boss", 8},  {"src/event", 8},
    {"src/pomu", 8},        {"src/frontend", 9},    {"src/cart", 9},  {"src", 10},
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

// ---- The build's floor list
//
// The build makes each game folder a library that links the floors below it,
// from a list of its own (KORVALE_GAME_FLOORS and KORVALE_STAGE_FLOOR in the
// top CMakeLists.txt, "folder:floor" words below src/). That list must name the
// folders of the table above, in its order, on the same floors, and put the
// stages on the stages' floor; the root of src/ is the build's korvale_game.

// What the build's list differs in from the table, one line each; `cmake` is
// the text of the top CMakeLists.txt.
std::vector<std::string> FloorListMismatches(const std::string& cmake) {
    std::vector<std::string> found;
    const std::string code = std::regex_replace(cmake, std::regex("#[^\n]*"), "");
    std::smatch m;
    if (!std::regex_search(code, m, std::regex(R"(set\(\s*KORVALE_GAME_FLOORS\s+([^)]*)\))"))) {
        found.push_back("no KORVALE_GAME_FLOORS list");
        return found;
    }
    std::vector<std::pair<std::string, int>> listed;
    std::istringstream words(m[1].str());
    std::string word;
    static const std::regex kEntry(R"(([a-z0-9_/]+):([0-9]+))");
    while (words >> word) {
        std::smatch e;
        if (std::regex_match(word, e, kEntry)) listed.push_back({"src/" + e[1].str(), std::stoi(e[2].str())});
        else found.push_back("a word of KORVALE_GAME_FLOORS not \"folder:floor\": " + word);
    }
    std::vector<std::pair<std::string, int>> table;
    for (const FolderFloor& f : kFloors)
        if (std::string(f.folder) != "src") table.push_back({f.folder, f.floor});
    for (size_t i = 0; i < std::max(listed.size(), table.size()); ++i) {
        const std::string built =
            i < listed.size() ? listed[i].first + ":" + std::to_string(listed[i].second) : "(nothing)";
        const std::string held =
            i < table.size() ? table[i].first + ":" + std::to_string(table[i].second) : "(nothing)";
        if (built != held)
            found.push_back("place " + std::to_string(i + 1) + ": the build lists " + built + ", the table holds " +
                            held);
    }
    if (!std::regex_search(code, m, std::regex(R"(set\(\s*KORVALE_STAGE_FLOOR\s+([0-9]+)\s*\))")))
        found.push_back("no KORVALE_STAGE_FLOOR");
    else if (std::stoi(m[1].str()) != kStageFloor)
        found.push_back("the build's stage floor is " + m[1].str() + ", the table's " + std::to_string(kStageFloor));
    return found;
}

const fs::path kTopCMakeLists = fs::path(KORVALE_SOURCE_DIR) / "CMakeLists.txt";

TEST(Layering, TheBuildsFloorListMatchesTheTable) {
    const std::string cmake = ReadFile(kTopCMakeLists);
    ASSERT_NE(cmake.find("korvale_game_floors()"), std::string::npos) << "the build makes no floor libraries";
    const std::vector<std::string> found = FloorListMismatches(cmake);
    EXPECT_TRUE(found.empty()) << "the build's floor list and the table differ:\n" << Lines(found);
}

// The real CMakeLists.txt with one change planted at a time: each is found.
TEST(Layering, APlantedChangeOfTheBuildsFloorListIsFound) {
    const std::string cmake = ReadFile(kTopCMakeLists);
    ASSERT_TRUE(FloorListMismatches(cmake).empty());
    const auto replaced = [&](const std::string& from, const std::string& to) {
        const size_t at = cmake.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        std::string text = cmake;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    const struct {
        const char* what;
        std::string text;
        const char* expected;  // the start of a line reported
    } plants[] = {
        {"two folders swapped", replaced("object:5 enemy:5", "enemy:5 object:5"),
         "place 6: the build lists src/enemy:5, the table holds src/object:5"},
        {"a folder on another floor", replaced(" camera:4", " camera:5"),
         "place 5: the build lists src/camera:5, the table holds src/camera:4"},
        {"a folder left out", replaced(" sound:1", ""),
         "place 2: the build lists src/land:2, the table holds src/sound:1"},
        {"a folder the table lacks", replaced(" cart:9", " cart:9 garden:9"),
         "place 16: the build lists src/garden:9, the table holds (nothing)"},
        {"a word without its floor", replaced(" pomu:8", " pomu"), "a word of KORVALE_GAME_FLOORS"},
        {"the stages on another floor", replaced("KORVALE_STAGE_FLOOR 8", "KORVALE_STAGE_FLOOR 7"),
         "the build's stage floor is 7, the table's 8"},
        {"no list", replaced("set(KORVALE_GAME_FLOORS", "set(KORVALE_FLOORS"), "no KORVALE_GAME_FLOORS list"},
    };
    for (const auto& plant : plants) {
        const std::vector<std::string> found = FloorListMismatches(plant.text);
        EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                                [&](const std::string& line) { return line.rfind(plant.expected, 0) == 0; }))
            << plant.what << ":\n"
            << Lines(found);
    }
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

// ---- Folders that include each other ----
//
// Folders on one floor may include each other's headers, but not both ways
// round: the folders of the game, linked by their includes, form no cycle. An
// include up the floors is the floor rule's to report (and a listed exception
// is let through), so only the includes the floors allow make the graph here.

// For each game folder, the folders it includes and the includes that do it
// ("file includes header", in file order).
using FolderEdges = std::map<std::string, std::map<std::string, std::vector<std::string>>>;

FolderEdges GameFolderEdges(const std::map<std::string, std::string>& files, const Exceptions& exceptions) {
    FolderEdges edges;
    for (const auto& [file, text] : files) {
        const std::string from = GameFolderOf(file);
        if (from.empty()) continue;
        for (const std::string& header : IncludesOf(text)) {
            const std::string target = Resolve(files, file, header);
            const std::string to = GameFolderOf(target);
            if (target.empty() || to.empty() || to == from) continue;
            if (!FloorViolation(file, target).empty() || exceptions.count({file, target})) continue;
            edges[from][to].push_back(file + " includes " + target);
        }
    }
    return edges;
}

std::set<std::string> FoldersReachedFrom(const FolderEdges& edges, const std::string& start) {
    std::set<std::string> reached;
    std::vector<std::string> pending = {start};
    while (!pending.empty()) {
        const std::string folder = pending.back();
        pending.pop_back();
        const auto it = edges.find(folder);
        if (it == edges.end()) continue;
        for (const auto& [to, includes] : it->second)
            if (reached.insert(to).second) pending.push_back(to);
    }
    return reached;
}

// Every group of game folders that reach each other through their includes,
// one line each: the folders, then each include edge between them with its
// count and its first include.
std::vector<std::string> FolderCycles(const std::map<std::string, std::string>& files,
                                      const Exceptions& exceptions = {}) {
    const FolderEdges edges = GameFolderEdges(files, exceptions);
    std::map<std::string, std::set<std::string>> reaches;
    for (const auto& [folder, targets] : edges) reaches[folder] = FoldersReachedFrom(edges, folder);
    std::set<std::string> grouped;
    std::vector<std::string> cycles;
    for (const auto& [folder, reached] : reaches) {
        if (grouped.count(folder)) continue;
        std::set<std::string> group = {folder};
        for (const std::string& other : reached)
            if (other != folder && reaches.count(other) && reaches.at(other).count(folder)) group.insert(other);
        if (group.size() < 2) continue;
        grouped.insert(group.begin(), group.end());
        std::string line;
        for (const std::string& member : group) line += (line.empty() ? "" : ", ") + member;
        line += ": folders that include each other (";
        bool first = true;
        for (const std::string& from : group)
            for (const auto& [to, includes] : edges.at(from)) {
                if (!group.count(to)) continue;
                line += (first ? "" : "; ") + from + " -> " + to + ": " + std::to_string(includes.size()) + ", " +
                        includes.front();
                first = false;
            }
        cycles.push_back(line + ")");
    }
    return cycles;
}

// ---- Declarations that reach up the floors ----
//
// A header that declares a routine or an object which only a folder above it
// defines hides an include up the floors behind the declaration: its callers
// reach up without naming the folder. Code below reaches up through the hook
// tables instead, which the root of src/ fills (its definitions are allowed).
// Only the global namespace counts: a name of an unnamed or a named namespace,
// or a class member, is not the declared one.

// The text with comments, string and character literals and preprocessor lines
// blanked (a literal becomes an empty one, line breaks are kept).
std::string CodeOf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    bool lineStart = true;
    for (size_t i = 0; i < n;) {
        const char c = text[i];
        if (lineStart && (c == ' ' || c == '\t')) {
            out += c;
            ++i;
            continue;
        }
        if (lineStart && c == '#') {
            // A directive, with its continued lines.
            while (i < n && text[i] != '\n') {
                if (text[i] == '\\' && i + 1 < n && text[i + 1] == '\n') {
                    out += '\n';
                    i += 2;
                    continue;
                }
                ++i;
            }
            continue;
        }
        lineStart = false;
        if (text.compare(i, 2, "//") == 0) {
            while (i < n && text[i] != '\n') ++i;
        } else if (text.compare(i, 2, "/*") == 0) {
            const size_t end = text.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? n : end + 2;
            for (; i < stop; ++i)
                if (text[i] == '\n') out += '\n';
        } else if (c == 'R' && i + 1 < n && text[i + 1] == '"' &&
                   (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'))) {
            const size_t open = text.find('(', i + 2);
            const std::string close = ")" + text.substr(i + 2, open - (i + 2)) + "\"";
            const size_t end = open == std::string::npos ? std::string::npos : text.find(close, open);
            const size_t stop = end == std::string::npos ? n : end + close.size();
            out += "\"\"";
            for (; i < stop; ++i)
                if (text[i] == '\n') out += '\n';
        } else if (c == '"' || (c == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]))))) {
            size_t j = i + 1;
            while (j < n && text[j] != c && text[j] != '\n') j += text[j] == '\\' ? 2 : 1;
            out += c;
            out += c;
            i = j + 1;
        } else {
            if (c == '\n') lineStart = true;
            out += c;
            ++i;
        }
    }
    return out;
}

std::string Trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string FirstWord(const std::string& s) {
    size_t end = 0;
    while (end < s.size() && IsWordChar(s[end])) ++end;
    return s.substr(0, end);
}

// Where the text assigns an initial value: the first '=' outside parentheses
// that is no part of a comparison; npos when there is none.
size_t Assignment(const std::string& head) {
    int parens = 0;
    for (size_t i = 0; i < head.size(); ++i) {
        const char c = head[i];
        if (c == '(') ++parens;
        if (c == ')') --parens;
        if (c != '=' || parens != 0) continue;
        const char before = i > 0 ? head[i - 1] : ' ';
        const char after = i + 1 < head.size() ? head[i + 1] : ' ';
        if (after == '=' || before == '=' || before == '!' || before == '<' || before == '>') continue;
        return i;
    }
    return std::string::npos;
}

// A statement of the global namespace: its text up to its ';' or its body's
// '{' (a brace initializer kept as "{}"), and whether a body followed.
struct Statement {
    std::string head;
    bool body;
};

bool StartsWithTypeKeyword(const std::string& head) {
    std::string word = FirstWord(head);
    std::string rest = head;
    if (word == "typedef") {
        rest = Trimmed(head.substr(word.size()));
        word = FirstWord(rest);
    }
    return word == "struct" || word == "class" || word == "union" || word == "enum";
}

std::vector<Statement> GlobalStatements(const std::string& code) {
    std::vector<Statement> statements;
    std::vector<bool> blocks;  // the open namespace blocks: true for extern "C" (still global)
    std::string head;
    int parens = 0;
    const auto global = [&] { return std::all_of(blocks.begin(), blocks.end(), [](bool g) { return g; }); };
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '(') ++parens;
        if (c == ')' && parens > 0) --parens;
        if (c == '{') {
            const std::string h = Trimmed(head);
            const std::string word = FirstWord(h);
            if (parens == 0 &&
                (word == "namespace" || (word == "inline" && h.find("namespace") != std::string::npos))) {
                blocks.push_back(false);
                head.clear();
                continue;
            }
            if (parens == 0 && h == "extern \"\"") {
                blocks.push_back(true);
                head.clear();
                continue;
            }
            // The matching brace.
            size_t j = i;
            for (int depth = 0; j < code.size(); ++j) {
                if (code[j] == '{') ++depth;
                if (code[j] == '}' && --depth == 0) break;
            }
            const bool typeBody = StartsWithTypeKeyword(h);
            const bool initializer = parens > 0 || Assignment(h) != std::string::npos ||
                                     (!typeBody && h.find('(') == std::string::npos && !h.empty() &&
                                      (IsWordChar(h.back()) || h.back() == ']'));
            i = j;
            if (initializer) {
                head += "{}";
                continue;
            }
            if (global()) statements.push_back({h, true});
            head = typeBody ? "struct " : "";  // a variable after a type's body is not looked at
            continue;
        }
        if (c == '}') {
            if (!blocks.empty()) blocks.pop_back();
            head.clear();
            continue;
        }
        if (c == ';' && parens == 0) {
            if (global()) statements.push_back({Trimmed(head), false});
            head.clear();
            continue;
        }
        head += c;
    }
    return statements;
}

bool IsKeywordBeforeParenthesis(const std::string& word) {
    static const std::set<std::string> kWords = {
        "decltype", "alignas", "alignof", "sizeof", "noexcept", "__attribute__", "operator",    "void",   "int",
        "char",     "bool",    "float",   "double", "long",     "short",         "unsigned",    "signed", "auto",
        "const",    "return",  "if",      "while",  "for",      "switch",        "static_cast", "throw",  "new"};
    return kWords.count(word) > 0;
}

// The name of the first routine the text names before a parameter list: the
// word just before the first '(' that follows a name (a '(' that opens a
// pointer's declarator, "(*", is passed over); empty when that name is
// qualified (a class's member) or there is none.
std::string RoutineName(const std::string& head) {
    for (size_t i = 0; i < head.size(); ++i) {
        if (head[i] != '(') continue;
        const size_t next = head.find_first_not_of(" \t\n", i + 1);
        if (next != std::string::npos && (head[next] == '*' || head[next] == '&')) continue;
        size_t end = i;
        while (end > 0 && (head[end - 1] == ' ' || head[end - 1] == '\t' || head[end - 1] == '\n')) --end;
        size_t start = end;
        while (start > 0 && IsWordChar(head[start - 1])) --start;
        if (start == end || std::isdigit(static_cast<unsigned char>(head[start]))) continue;
        const std::string word = head.substr(start, end - start);
        if (IsKeywordBeforeParenthesis(word)) continue;
        if (start >= 2 && head.compare(start - 2, 2, "::") == 0) return "";
        return word;
    }
    return "";
}

// The declarator's name at the end of the text ("name", "name[N]"), or empty.
std::string TrailingName(std::string text) {
    text = Trimmed(text);
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "{}") == 0)
        text = Trimmed(text.substr(0, text.size() - 2));
    while (!text.empty() && text.back() == ']') {
        const size_t open = text.rfind('[');
        if (open == std::string::npos) return "";
        text = Trimmed(text.substr(0, open));
    }
    size_t start = text.size();
    while (start > 0 && IsWordChar(text[start - 1])) --start;
    if (start == text.size() || start == 0) return "";  // no name, or a name alone (no type)
    if (start >= 2 && text.compare(start - 2, 2, "::") == 0) return "";
    return text.substr(start);
}

// The name of a pointer to a routine, "(*name)", or empty.
std::string PointerName(const std::string& head) {
    static const std::regex kPointer(R"(\(\s*\*\s*(?:const\s+)?([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)*\))");
    std::smatch m;
    return std::regex_search(head, m, kPointer) ? m[1].str() : "";
}

bool SkippedStatement(const std::string& word) {
    static const std::set<std::string> kWords = {"using",  "typedef", "static_assert", "template",
                                                 "struct", "class",   "union",         "enum",
                                                 "friend", "static",  "return",        "namespace"};
    return kWords.count(word) > 0 || word.rfind("KORVALE_", 0) == 0;
}

// The name a statement of a header declares without defining it, or empty.
std::string DeclaredName(const Statement& s) {
    const std::string word = FirstWord(s.head);
    if (s.body || s.head.empty() || SkippedStatement(word) || word == "constexpr" || word == "inline") return "";
    if (Assignment(s.head) != std::string::npos) return "";
    if (word == "extern") {
        if (const std::string pointer = PointerName(s.head); !pointer.empty()) return pointer;
        if (s.head.find('(') == std::string::npos) return TrailingName(s.head);
    }
    return s.head.find('(') != std::string::npos ? RoutineName(s.head) : "";
}

// The name a statement defines (a routine with its body, an object), or empty.
std::string DefinedName(const Statement& s) {
    const std::string word = FirstWord(s.head);
    if (s.head.empty() || SkippedStatement(word)) return "";
    if (s.body) return RoutineName(s.head);
    const size_t assign = Assignment(s.head);
    if (word == "extern" && assign == std::string::npos) return "";
    const std::string declarator = s.head.substr(0, assign);
    if (const std::string pointer = PointerName(declarator); !pointer.empty()) return pointer;
    if (declarator.find('(') != std::string::npos) return "";  // a routine's declaration
    return TrailingName(declarator);
}

// The declarations of the game's headers on the floors up to `highestFloor` that
// name what only folders above the header's floor (other than the root of src/)
// define, one line each: "header: name: what defines it".
std::vector<std::string> UpwardDeclarations(const std::map<std::string, std::string>& files, int highestFloor) {
    std::map<std::string, std::set<std::string>> declaredIn;  // name -> headers
    std::map<std::string, std::set<std::string>> definedIn;   // name -> folders
    for (const auto& [file, text] : files) {
        const std::string folder = GameFolderOf(file);
        if (folder.empty()) continue;
        const bool header = fs::path(file).extension() == ".h";
        const int floor = FloorOf(folder);
        for (const Statement& s : GlobalStatements(CodeOf(text))) {
            if (header && floor >= 0 && floor <= highestFloor)
                if (const std::string name = DeclaredName(s); !name.empty()) declaredIn[name].insert(file);
            if (const std::string name = DefinedName(s); !name.empty()) definedIn[name].insert(folder);
        }
    }
    std::vector<std::string> found;
    for (const auto& [name, headers] : declaredIn) {
        const auto defined = definedIn.find(name);
        if (defined == definedIn.end()) continue;
        for (const std::string& header : headers) {
            const int floor = FloorOf(GameFolderOf(header));
            bool onlyAbove = true;
            std::string definers;
            for (const std::string& folder : defined->second) {
                if (folder == "src" || FloorOf(folder) <= floor) onlyAbove = false;
                definers += (definers.empty() ? "" : ", ") + folder;
            }
            if (onlyAbove) found.push_back(header + ": " + name + ": defined only above its floor (" + definers + ")");
        }
    }
    return found;
}

TEST(Layering, TheGameFoldersFormNoCycle) {
    std::vector<std::string> malformed;
    const Exceptions exceptions = ReadExceptions(kExceptionList, &malformed);
    const std::vector<std::string> cycles = FolderCycles(LayerSources(KORVALE_SOURCE_DIR), exceptions);
    EXPECT_TRUE(cycles.empty()) << "game folders that include each other:\n" << Lines(cycles);
}

TEST(Layering, LowerFloorsHeadersDeclareNothingOnlyTheFloorsAboveDefine) {
    const std::vector<std::string> found = UpwardDeclarations(LayerSources(KORVALE_SOURCE_DIR), FloorOf("src"));
    EXPECT_TRUE(found.empty()) << "declarations of what only the floors above the header's define (reach them "
                                  "through the hook tables the root fills, or declare them in the owner's folder):\n"
                               << Lines(found);
}

// A small tree with a cycle of two folders on one floor, a cycle of three
// character folders, a chain and a diamond without one, and an include up the
// floors (the floor rule's, not a cycle).
TEST(Layering, FolderCyclesInASmallTree) {
    const std::map<std::string, std::string> files = {
        {"src/object/box.cpp", "#include \"src/object/box.h\"\n#include \"src/enemy/enemy.h\"\n"},
        {"src/object/box.h", "#pragma once\n"},
        {"src/object/set.h", "#pragma once\n"},
        {"src/enemy/enemy.h", "#pragma once\n"},
        {"src/enemy/enemy.cpp", "#include \"src/object/set.h\"\n#include \"src/object/box.h\"\n"},
        {"src/enemy/bomb.cpp", "// #include \"src/object/set.h\" is commented out\n#include \"src/kernel/task.h\"\n"},
        {"src/figure/a/a.h", "#pragma once\n"},
        {"src/figure/b/b.h", "#pragma once\n"},
        {"src/figure/c/c.h", "#pragma once\n"},
        {"src/figure/d/d.h", "#pragma once\n"},
        {"src/figure/a/a.cpp", "#include \"src/figure/b/b.h\"\n"},
        {"src/figure/b/b.cpp", "#include \"src/figure/c/c.h\"\n"},
        {"src/figure/c/c.cpp", "#include \"src/figure/a/a.h\"\n#include \"src/object/box.h\"\n"},
        {"src/figure/d/d.cpp", "#include \"src/figure/a/a.h\"\n#include \"src/figure/c/c.h\"\n"},
        {"src/stg05/stg05.cpp", "#include \"src/figure/d/d.h\"\n#include \"src/stagecommon/kit.h\"\n"},
        {"src/stagecommon/kit.h", "#include \"src/figure/a/a.h\"\n#include \"src/figure/d/d.h\"\n"},
        {"src/kernel/task.h", "#pragma once\n"},
        {"src/kernel/task.cpp", "#include \"src/player/player.h\"\n"},
        {"src/player/player.h", "#include \"src/kernel/task.h\"\n"},
    };
    std::vector<std::string> cycles = FolderCycles(files);
    std::sort(cycles.begin(), cycles.end());
    const std::vector<std::string> expected = {
        "src/enemy, src/object: folders that include each other (src/enemy -> src/object: 2, src/enemy/enemy.cpp "
        "includes src/object/set.h; src/object -> src/enemy: 1, src/object/box.cpp includes src/enemy/enemy.h)",
        "src/figure/a, src/figure/b, src/figure/c: folders that include each other (src/figure/a -> src/figure/b: 1, "
        "src/figure/a/a.cpp includes src/figure/b/b.h; src/figure/b -> src/figure/c: 1, src/figure/b/b.cpp includes "
        "src/figure/c/c.h; src/figure/c -> src/figure/a: 1, src/figure/c/c.cpp includes src/figure/a/a.h)",
    };
    EXPECT_EQ(cycles, expected) << Lines(cycles);
    // A listed exception is no edge: the pair the floors report is not a cycle either.
    const Exceptions exceptions = {{"src/object/box.cpp", "src/enemy/enemy.h"}};
    cycles = FolderCycles(files, exceptions);
    ASSERT_EQ(cycles.size(), 1u) << Lines(cycles);
    EXPECT_EQ(cycles[0].rfind("src/figure/a, src/figure/b, src/figure/c: ", 0), 0u) << cycles[0];
}

// A small tree whose kernel header declares routines and objects that folders
// above define, through every form of declaration and definition; and the
// declarations it may make.
TEST(Layering, UpwardDeclarationsInASmallTree) {
    const std::map<std::string, std::string> files = {
        {"src/kernel/mode.h",
         "#pragma once\n"
         "#define KORVALE_MODE(x) x\n"
         "struct ModeDescriptor { void (*init)(); int Member(); };\n"
         "extern ModeDescriptor TitleMode;     // the front end's\n"
         "extern ModeDescriptor Modes[3];      // the front end's, an array\n"
         "void PomuMainProlog();               // the garden's\n"
         "int32_t (*SelectorOf(int row))();    // the garden's, returning a routine\n"
         "extern void (*StepHook)(int32_t);    // the front end's pointer\n"
         "extern \"C\" { void CStep(); }       // the garden's, C linkage\n"
         "extern KernelHooks GameHooks;        // the root's table: allowed\n"
         "void RunTasks();                     // the kernel's own\n"
         "void NowhereDefined();               // declared only\n"
         "void Member();                       // only a class member above\n"
         "void Hidden();                       // only in an unnamed namespace above\n"
         "void InNamespace();                  // only in a named namespace above\n"
         "// void Commented();\n"
         "inline int Inline() { return Helper(); }\n"
         "namespace tools { void Scoped(); }\n"
         "const char* kName = \"PomuRaceProlog();\";\n"},
        {"src/kernel/task.cpp", "#include \"src/kernel/mode.h\"\nvoid RunTasks() {\n  for (;;) {}\n}\n"},
        {"src/game_hooks.cpp", "KernelHooks GameHooks = {.step = nullptr};\n"},
        {"src/frontend/title.cpp",
         "ModeDescriptor TitleMode = {{'T'}, 1, TitleInit};\n"
         "ModeDescriptor Modes[3]{};\n"
         "void (*StepHook)(int32_t) = nullptr;\n"
         "int ModeDescriptor::Member() { return 0; }\n"
         "void Commented() {}\n"
         "void PomuRaceProlog() {}\n"
         "void Scoped() {}\n"
         "int Helper() { return 1; }\n"},
        {"src/pomu/pomu.cpp",
         "#include \"src/kernel/mode.h\"\n"
         "namespace {\nvoid Hidden() {}\n}  // namespace\n"
         "namespace garden {\nvoid InNamespace() {}\n}\n"
         "struct Local { void Member() {} };\n"
         "void PomuMainProlog() {\n  if (x) { y(); }\n}\n"
         "int32_t (*SelectorOf(int row))() { return nullptr; }\n"
         "extern \"C\" {\nvoid CStep() {}\n}\n"},
        {"src/player/player_service.h", "#pragma once\nvoid ReleaseHeldObject();\n"},
        {"src/figure/walker/walker.cpp", "void ReleaseHeldObject() {}\n"},
    };
    std::vector<std::string> found = UpwardDeclarations(files, 0);
    const std::vector<std::string> expected = {
        "src/kernel/mode.h: CStep: defined only above its floor (src/pomu)",
        "src/kernel/mode.h: Modes: defined only above its floor (src/frontend)",
        "src/kernel/mode.h: PomuMainProlog: defined only above its floor (src/pomu)",
        "src/kernel/mode.h: SelectorOf: defined only above its floor (src/pomu)",
        "src/kernel/mode.h: StepHook: defined only above its floor (src/frontend)",
        "src/kernel/mode.h: TitleMode: defined only above its floor (src/frontend)",
    };
    EXPECT_EQ(found, expected) << Lines(found);
    // The player's header is looked at once its floor is.
    found = UpwardDeclarations(files, 3);
    EXPECT_EQ(std::count(found.begin(), found.end(),
                         "src/player/player_service.h: ReleaseHeldObject: defined only above its floor "
                         "(src/figure/walker)"),
              1)
        << Lines(found);
    EXPECT_EQ(found.size(), expected.size() + 1) << Lines(found);
}

// A copy of the game's tree with the old forms planted back: an object file
// including the enemy kernel's header (allowed by the floors, but the enemy
// folder includes the object folder), the mode header declaring the front
// end's and the garden's routines, and headers of the player and the stage
// kit declaring a character's loader and the last stage's objects.
TEST(Layering, APlantedCycleOrUpwardDeclarationInACopyOfTheTreeIsFound) {
    const fs::path source = KORVALE_SOURCE_DIR;
    const fs::path root = fs::temp_directory_path() / ("korvale_layering_cycle_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(source / "src", root / "src", fs::copy_options::recursive);
    std::vector<std::string> malformed;
    const Exceptions exceptions = ReadExceptions(kExceptionList, &malformed);
    ASSERT_TRUE(FolderCycles(LayerSources(root), exceptions).empty()) << "the copy is not clean";
    ASSERT_TRUE(UpwardDeclarations(LayerSources(root), FloorOf("src")).empty()) << "the copy is not clean";

    const fs::path objectFile = root / "src/object/comobj.cpp";
    const fs::path enemyHeader = root / "src/enemy/enemy.h";
    ASSERT_TRUE(fs::exists(objectFile) && fs::exists(enemyHeader));
    const std::string object = ReadFile(objectFile);
    std::ofstream(objectFile, std::ios::binary) << object << "\n#include \"src/enemy/enemy.h\"\n";
    const std::vector<std::string> cycles = FolderCycles(LayerSources(root), exceptions);
    EXPECT_TRUE(ScanTree(root, exceptions).empty()) << "the floors allow the include";
    std::ofstream(objectFile, std::ios::binary) << object;
    ASSERT_EQ(cycles.size(), 1u) << Lines(cycles);
    EXPECT_EQ(cycles[0].rfind("src/enemy, src/object: folders that include each other (", 0), 0u) << cycles[0];
    EXPECT_NE(cycles[0].find("src/object -> src/enemy: 1, src/object/comobj.cpp includes src/enemy/enemy.h"),
              std::string::npos)
        << cycles[0];

    const fs::path modeHeader = root / "src/kernel/mode.h";
    ASSERT_TRUE(fs::exists(modeHeader));
    const std::string mode = ReadFile(modeHeader);
    std::ofstream(modeHeader, std::ios::binary)
        << mode << "\nextern ModeDescriptor TitleMode;\nvoid PomuMainProlog();\nvoid PomuRaceEpilog();\n";
    const std::vector<std::string> found = UpwardDeclarations(LayerSources(root), 0);
    const std::vector<std::string> expected = {
        "src/kernel/mode.h: PomuMainProlog: defined only above its floor (src/pomu)",
        "src/kernel/mode.h: PomuRaceEpilog: defined only above its floor (src/pomu)",
        "src/kernel/mode.h: TitleMode: defined only above its floor (src/frontend)",
    };
    EXPECT_EQ(found, expected) << Lines(found);

    // The floors above the kernel: a character's loader declared by the player
    // (floor 3, defined by the hero's folder on floor 6) and a stage 34 object
    // declared by the stage kit (floor 7, defined on the stages' floor 8).
    const fs::path loadHeader = root / "src/player/playerload.h";
    const fs::path kitHeader = root / "src/stagecommon/last_kit.h";
    ASSERT_TRUE(fs::exists(loadHeader) && fs::exists(kitHeader));
    std::ofstream(loadHeader, std::ios::app | std::ios::binary) << "\nTask* LoadVantu(int32_t player);\n";
    std::ofstream(kitHeader, std::ios::app | std::ios::binary) << "\nvoid ObjectGoalDoor(Task* task);\n";
    EXPECT_EQ(UpwardDeclarations(LayerSources(root), 0), expected) << "the kernel's floor alone";
    std::vector<std::string> all = UpwardDeclarations(LayerSources(root), FloorOf("src"));
    std::sort(all.begin(), all.end());
    std::vector<std::string> allExpected = expected;
    allExpected.push_back("src/player/playerload.h: LoadVantu: defined only above its floor (src/figure/vantu)");
    allExpected.push_back("src/stagecommon/last_kit.h: ObjectGoalDoor: defined only above its floor (src/stg34)");
    std::sort(allExpected.begin(), allExpected.end());
    EXPECT_EQ(all, allExpected) << Lines(all);
    fs::remove_all(root);
}

// ---- Stages that plug in ----
//
// Adding a stage touches only its own folder and its line of the stage list: no
// file of src/ outside a stage's folder names that stage (StgNN..., stgNN...,
// kStgNN...: its module record, its data names, its mode name, an include of
// its folder), comments aside. A stage folder owns its own number and the
// numbers of the stage modules it defines (the walker stage 51 in src/stg39,
// the twin 59 in src/stg25).

// The places outside a stage's folder allowed to name it: a file, and the lines
// of it (a pattern; empty for every line), each with its reason. An allowance
// that no longer matches anything fails the tree's test, as a stale exception
// of the include rules does.
struct StageNameAllowance {
    const char* file;
    const char* lines;
    const char* reason;
};
const StageNameAllowance kStageNameAllowances[] = {
    {"src/stage_list.cpp", "", "the stage list: one line per stage module"},
    {"src/kernel/mode.cpp", R"(^\s*\{"stg\d\d", SelectStandIn<\d+>, NoModeEpilog\(\)\},\s*$)",
     "the mode table's stand-in rows: the full list of the game's modes names every stage, built or not (a listed "
     "stage module's row is found first)"},
    {"src/frontend/advertise.cpp", R"(\bkAttractDemos\[\]\s*=)",
     "the attract demo plays a stage by its mode name, which the mode table knows whether the stage is built or not"},
    {"src/stg23/stg23.cpp", R"("stg21_ryuusa")",
     "the compound loads the desert's flowing-sand archive, which the two stages share, by its file name"},
    {"src/stg48/stg48.cpp", R"("stg21_ryuusa")",
     "the arena loads the desert's flowing-sand archive, which it shares with the compound, by its file name"},
    {"src/stg47/stg47.cpp", R"re("stg21_ryuusa"|"stg23_fog\.bin")re",
     "the yard of walls loads the desert's flowing-sand archive and reads the compound's fog file by their file names"},
    {"src/stg54/stg54.cpp", R"("stg28_fire_red")",
     "the cave battle loads the fortress's red-fire archive by its file name"},
    {"src/stg49/stg49.cpp", R"("stg07_suimenanim")",
     "the battle on the waters loads their water-animation archive by its file name"},
    {"src/stg52/stg52.cpp", R"("stg13_light\.bin")",
     "the battle in the streets reads the streets' light file by its file name"},
    {"src/pomu/garden_areas.cpp", R"("stg13_light\.bin")",
     "the neutral garden reads the streets' light file by its file name"},
    {"src/stg56/stg56.cpp", R"("stg29_(fog|light)\.bin")",
     "the battle on the ring reads the ring's fog and light files by their file names"},
    {"src/stg46/stg46.cpp", R"re("stg18_(suimenanim|fog\.bin)")re",
     "the lagoon hunt loads the coast's surface-animation archive and reads its fog file by their file names"},
    {"src/stg45/stg45.cpp", R"("stg21_fire")",
     "the battle on the turning platforms loads the desert's fire archive by its file name"},
};

// The stage numbers and the stage folders that own them.
std::map<int, std::string> StageOwners(const std::map<std::string, std::string>& files) {
    static const std::regex kModule(R"(\bStageModule\s+Stg(\d\d)Module\s*=)");
    std::map<int, std::string> owners;
    for (const auto& [file, text] : files) {
        const std::string folder = GameFolderOf(file);
        if (!IsStageFolder(folder)) continue;
        owners[std::stoi(folder.substr(folder.size() - 2))] = folder;
    }
    for (const auto& [file, text] : files) {
        const std::string folder = GameFolderOf(file);
        if (!IsStageFolder(folder)) continue;
        const std::string code = WithoutComments(text);
        for (std::sregex_iterator it(code.begin(), code.end(), kModule), end; it != end; ++it)
            owners[std::stoi((*it)[1].str())] = folder;
    }
    return owners;
}

// Every name of a stage in a file of src/ outside the stage's folder, one line
// each ("file:line: name: stage NN of src/stgNN"), the allowed ones aside; the
// allowances that matched nothing go to `unused` ("file: reason").
std::vector<std::string> StageNamesOutsideTheirFolders(const std::map<std::string, std::string>& files,
                                                       std::vector<std::string>* unused = nullptr) {
    static const std::regex kStageName(R"(\bk?[Ss]tg(\d\d)(?!\d)\w*)");
    constexpr size_t kAllowances = sizeof kStageNameAllowances / sizeof kStageNameAllowances[0];
    const std::map<int, std::string> owners = StageOwners(files);
    std::vector<std::string> found;
    std::set<size_t> used;
    for (const auto& [file, text] : files) {
        const std::string folder = GameFolderOf(file);
        if (folder.empty()) continue;
        std::istringstream lines(WithoutComments(text));
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number) {
            for (std::sregex_iterator it(line.begin(), line.end(), kStageName), end; it != end; ++it) {
                const int stage = std::stoi((*it)[1].str());
                const auto owner = owners.find(stage);
                if (owner == owners.end() || owner->second == folder) continue;
                bool allowed = false;
                for (size_t a = 0; a < kAllowances; ++a) {
                    const StageNameAllowance& allowance = kStageNameAllowances[a];
                    if (file != allowance.file) continue;
                    if (allowance.lines[0] != '\0' && !std::regex_search(line, std::regex(allowance.lines))) continue;
                    allowed = true;
                    used.insert(a);
                }
                if (!allowed)
                    found.push_back(file + ":" + std::to_string(number) + ": " + it->str() + ": stage " +
                                    std::to_string(stage) + " of " + owner->second);
            }
        }
    }
    if (unused)
        for (size_t a = 0; a < kAllowances; ++a)
            if (!used.count(a))
                unused->push_back(std::string(kStageNameAllowances[a].file) + ": " + kStageNameAllowances[a].reason);
    return found;
}

TEST(Layering, NoFileOutsideAStageFolderNamesTheStage) {
    std::vector<std::string> unused;
    const std::vector<std::string> found = StageNamesOutsideTheirFolders(LayerSources(KORVALE_SOURCE_DIR), &unused);
    EXPECT_TRUE(found.empty()) << "names of a stage outside its folder (move them into the stage's folder, or give a "
                                  "shared piece a name of its own):\n"
                               << Lines(found);
    EXPECT_TRUE(unused.empty()) << "allowances that no longer match anything (drop them):\n" << Lines(unused);
}

// A copy of the game's tree with a stage's names planted outside its folder one
// at a time: each is found, on its line, and only it; a comment, a stage's own
// folder and the stage list are let through.
TEST(Layering, APlantedStageNameOutsideItsFolderInACopyOfTheTreeIsFound) {
    const fs::path source = KORVALE_SOURCE_DIR;
    const fs::path root = fs::temp_directory_path() / ("korvale_layering_stage_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(source / "src", root / "src", fs::copy_options::recursive);
    ASSERT_TRUE(StageNamesOutsideTheirFolders(LayerSources(root)).empty()) << "the copy is not clean";

    const struct {
        const char* what;
        const char* file;
        const char* text;
        std::vector<std::string> names;  // the names found, in order, each "name: stage NN of FOLDER"
    } plants[] = {
        {"a shared piece naming a stage's data names",
         "src/stagecommon/road_lights.cpp",
         "const char* LampName() { return Stg13DataName(Stg13Data::TruckModel); }",
         {"Stg13DataName: stage 13 of src/stg13", "Stg13Data: stage 13 of src/stg13"}},
        {"the stage data table including a stage's header",
         "src/kernel/stage_data.cpp",
         "#include \"src/stg34/o_shutter.h\"",
         {"stg34: stage 34 of src/stg34"}},
        {"the front end naming the twin stage's module",
         "src/frontend/hud.cpp",
         "extern const StageModule Stg59Module;",
         {"Stg59Module: stage 59 of src/stg25"}},
        {"a kernel file naming a stage's mode",
         "src/kernel/fade.cpp",
         "const char* kDemo = \"stg22\";",
         {"stg22: stage 22 of src/stg22"}},
        {"the mode table naming a module outside its stand-in rows",
         "src/kernel/mode.cpp",
         "const void* kStage = &Stg30Module;",
         {"Stg30Module: stage 30 of src/stg30"}},
        {"a stage naming another stage's table",
         "src/stg05/stg05.cpp",
         "const int kOther = int(kStg33Rows);",
         {"kStg33Rows: stage 33 of src/stg33"}},
        {"a comment", "src/stagecommon/road_lights.cpp", "// the lamps of Stg13DataName and stg13", {}},
        {"a stage's own folder",
         "src/stg13/truck.cpp",
         "const char* kName = Stg13DataName(Stg13Data::TruckModel);",
         {}},
        {"the stage list", "src/stage_list.cpp", "extern const StageModule Stg24Module;", {}},
        {"a stage number no folder owns", "src/kernel/fade.cpp", "int Stg77Rows = 0;", {}},
    };
    for (const auto& plant : plants) {
        const fs::path file = root / plant.file;
        ASSERT_TRUE(fs::exists(file)) << plant.file;
        const std::string original = ReadFile(file);
        const int line = int(std::count(original.begin(), original.end(), '\n')) + 2;
        std::ofstream(file, std::ios::binary) << original << "\n" << plant.text << "\n";
        const std::vector<std::string> found = StageNamesOutsideTheirFolders(LayerSources(root));
        std::ofstream(file, std::ios::binary) << original;
        std::vector<std::string> expected;
        for (const std::string& name : plant.names)
            expected.push_back(std::string(plant.file) + ":" + std::to_string(line) + ": " + name);
        EXPECT_EQ(found, expected) << plant.what << ":\n" << Lines(found);
    }
    fs::remove_all(root);
}

}  // namespace
