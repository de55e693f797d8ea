// The lines the game writes to its debug output while a test runs: set
// `CaptureDebugLine` as the debug output sink and read `DebugLines`.
#pragma once
#include <string>
#include <vector>

namespace stagetest {

inline std::vector<std::string> DebugLines;

inline void CaptureDebugLine(const char* text, void*) { DebugLines.emplace_back(text); }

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
