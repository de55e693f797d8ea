// The lines the game writes to its debug output while a test runs: set
// `CaptureDebugLine` as the debug output sink and read `DebugLines`.
#pragma once
#include <string>
#include <vector>

namespace stagetest {

inline std::vector<std::string> DebugLines;

inline void CaptureDebugLine(const char* text, void*) { DebugLines.emplace_back(text); }
// The captured lines that begin with `prefix`, without it and the newline.
inline std::vector<std::string> DebugLinesAfter(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : DebugLines) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        std::string rest = line.substr(prefix.size());
        if (!rest.empty() && rest.back() == '\n') rest.pop_back();
        out.push_back(rest);
    }
    return out;
}

// How many caught lines contain `part`.
inline int SaidContaining(const std::string& part) {
    int n = 0;
    for (const std::string& l : DebugLines) n += l.find(part) != std::string::npos ? 1 : 0;
    return n;
}

// How many caught lines are exactly `line`.
inline int Said(const std::string& line) {
    int n = 0;
    for (const std::string& l : DebugLines) n += l == line ? 1 : 0;
    return n;
}

}  // namespace stagetest
