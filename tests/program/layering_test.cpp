// The layers' include rules, checked over the source tree:
//  - platform/ includes nothing from port/, src/ or cri/;
//  - port/, src/ and cri/ include no SDL or GL header, and the platform headers
//    they reach name no SDL or GL type (the window is a win::WindowHandle);
//  - port/ and cri/ include a src/ header only from the short list below;
//  - cri/ (below the port) includes from port/ only the modules that are
//    libraries of their own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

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

// The file's text with comments and string literals blanked (so a comment naming
// an SDL type or a commented-out include does not count).
std::string WithoutComments(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (text.compare(i, 2, "/*") == 0) {
            const size_t end = text.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? text.size() : end + 2;
            for (; i < stop; ++i)
                if (text[i] == '\n') out += '\n';
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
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

bool IsSource(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".c" || ext == ".inc";
}

// Every source file of the four layers below `root`, by path relative to it.
std::map<std::string, std::string> LayerSources(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const char* layer : {"platform", "port", "src", "cri"}) {
        if (!fs::is_directory(root / layer)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / layer))
            if (entry.is_regular_file() && IsSource(entry.path()))
                files[fs::relative(entry.path(), root).generic_string()] = ReadFile(entry.path());
    }
    return files;
}

// Every broken rule below `root`, one line each ("file: include: why").
std::vector<std::string> ScanTree(const fs::path& root) {
    const std::map<std::string, std::string> files = LayerSources(root);
    std::vector<std::string> broken;
    std::set<std::string> reachedPlatformHeaders;
    std::vector<std::string> pending;
    for (const auto& [file, text] : files) {
        for (const std::string& header : IncludesOf(text)) {
            const std::string why = Violation(file, header);
            if (!why.empty()) broken.push_back(file + ": " + header + ": " + why);
            if (LayerOf(file) != "platform" && LayerOf(header) == "platform" &&
                reachedPlatformHeaders.insert(header).second)
                pending.push_back(header);
        }
    }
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

TEST(Layering, TheSourceTreeKeepsTheIncludeRules) {
    const fs::path root = KORVALE_SOURCE_DIR;
    ASSERT_TRUE(fs::is_directory(root / "port")) << root;
    ASSERT_TRUE(fs::is_directory(root / "platform")) << root;
    const std::vector<std::string> broken = ScanTree(root);
    EXPECT_TRUE(broken.empty()) << "includes that break the layers:\n" << Lines(broken);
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

}  // namespace
