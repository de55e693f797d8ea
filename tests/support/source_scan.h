// Reading the source tree for the tests that check its rules (the layers and
// their floors, the homes of shared concerns): a file's text, the same text with
// its comments blanked, and the source files below a set of folders.
#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace sourcescan {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text with its comments blanked (line breaks kept, so line numbers hold):
// a comment naming a type or a value, or a commented-out include, does not count.
inline std::string WithoutComments(const std::string& text) {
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

inline bool IsSource(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".c" || ext == ".inc";
}

// Every source file below the named folders of `root`, by its path relative to
// `root` (with '/'), with its text.
template <typename Folders>
std::map<std::string, std::string> SourcesBelow(const fs::path& root, const Folders& folders) {
    std::map<std::string, std::string> files;
    for (const auto& folder : folders) {
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder))
            if (entry.is_regular_file() && IsSource(entry.path()))
                files[fs::relative(entry.path(), root).generic_string()] = ReadFile(entry.path());
    }
    return files;
}

}  // namespace sourcescan
