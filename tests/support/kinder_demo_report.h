// What the kindergarten's demo tests read from a run: a field of the exit
// report, the rooms the master made (from the debug output) and the colour of
// a 640 x 480 point in a probe picture of the widened screen.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/probe_picture.h"

namespace kindertest {

// The first value of that name in the exit report ("name=VALUE"), or "".
inline std::string ReportValue(const std::string& report, const std::string& key) {
    const size_t at = report.find(" " + key + "=");
    if (at == std::string::npos) return {};
    const size_t from = at + key.size() + 2;
    return report.substr(from, report.find_first_of(" \n", from) - from);
}

// The rooms the master made, in order, as "kind,argument".
inline std::vector<std::string> KinderRooms(const std::string& err) {
    std::vector<std::string> rooms;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        int kind = 0, argument = 0;
        unsigned step = 0;
        if (std::sscanf(line.c_str(), "kindergarten: room %d argument %d at step %u", &kind, &argument, &step) == 3)
            rooms.push_back(std::to_string(kind) + "," + std::to_string(argument));
    }
    return rooms;
}

// The colour of a 640 x 480 point in a picture of the widened screen (the
// height kept, the 640-wide middle centred); x may lie on the widened edges.
inline uint32_t ScreenPixel(const ProbePicture& pic, float x, float y) {
    const float scale = float(pic.height) / 480.0f;
    int px = int(std::lround((float(pic.width) - 640.0f * scale) / 2.0f + x * scale));
    int py = int(std::lround(y * scale));
    px = px < 0 ? 0 : px >= pic.width ? pic.width - 1 : px;
    py = py < 0 ? 0 : py >= pic.height ? pic.height - 1 : py;
    const uint8_t* p = pic.At(px, py);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// Each channel of two RGB colours within `tolerance` of the other's.
inline bool ColourNear(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(a >> shift & 0xFFu) - int(b >> shift & 0xFFu)) > tolerance) return false;
    return true;
}

}  // namespace kindertest
