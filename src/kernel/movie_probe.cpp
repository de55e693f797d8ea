#include "src/kernel/movie_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/render/back_buffer_probe.h"
#include "src/kernel/probe_pictures.h"

namespace {

// The folder the pictures are written to (empty: no probe), read once.
const std::string& ProbeFolder() {
    static const std::string folder = [] {
        const char* text = std::getenv("KORVALE_MOVIE_PROBE");
        return std::string(text != nullptr ? text : "");
    }();
    return folder;
}

struct Placement {
    bool noted = false;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    int32_t texWidth = 0, texHeight = 0;
};
Placement g_placement;
uint32_t g_frames = 0, g_pictures = 0, g_lastSum = 0;

// The texel centres' pixels of the back buffer, red, green, blue, top row first;
// false when one lies outside it. The 640 x 480 screen of the 2-D drawing is the
// largest 4:3 rectangle in the middle of the back buffer (side bars on wide ones).
bool TakePicture(const Placement& p, const std::vector<uint8_t>& screen, uint32_t w, uint32_t h,
                 std::vector<uint8_t>* out) {
    const double k = std::min(double(w) / 640.0, double(h) / 480.0);
    const double ox = (double(w) - 640.0 * k) / 2.0, oy = (double(h) - 480.0 * k) / 2.0;
    out->assign(size_t(p.texWidth) * size_t(p.texHeight) * 3, 0);
    for (int32_t ty = 0; ty < p.texHeight; ++ty) {
        const double cy = oy + (p.y + (ty + 0.5) * p.height / p.texHeight) * k;
        const int64_t row = int64_t(std::floor(cy));
        if (row < 0 || row >= int64_t(h)) return false;
        for (int32_t tx = 0; tx < p.texWidth; ++tx) {
            const double cx = ox + (p.x + (tx + 0.5) * p.width / p.texWidth) * k;
            const int64_t column = int64_t(std::floor(cx));
            if (column < 0 || column >= int64_t(w)) return false;
            const uint8_t* from = screen.data() + (size_t(row) * w + size_t(column)) * 3;
            uint8_t* to = out->data() + (size_t(ty) * size_t(p.texWidth) + size_t(tx)) * 3;
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    return true;
}

}  // namespace

void NoteMoviePicture(float x, float y, float width, float height, int32_t texWidth, int32_t texHeight) {
    if (ProbeFolder().empty()) return;
    g_placement = {true, x, y, width, height, texWidth, texHeight};
}

void ProbeMovieFrame() {
    const Placement p = g_placement;
    g_placement = Placement{};
    if (!p.noted || ProbeFolder().empty()) return;
    ++g_frames;
    std::vector<uint8_t> screen, picture;
    uint32_t w = 0, h = 0;
    if (p.texWidth <= 0 || p.texHeight <= 0 || p.texWidth > 4096 || p.texHeight > 4096 ||
        !Ostrel::RenderCore::ReadBackBufferRgb(&screen, &w, &h) || !TakePicture(p, screen, w, h, &picture)) {
        char line[96];
        std::snprintf(line, sizeof line, "movie probe: frame %u could not be read\n", unsigned(g_frames));
        win::OutputDebugString(line);
        return;
    }
    const uint32_t sum = ProbeSum(picture.data(), picture.size());
    if (g_pictures == 0 || sum != g_lastSum) {
        ++g_pictures;
        g_lastSum = sum;
        char name[32];
        std::snprintf(name, sizeof name, "/movie-%u.ppm", unsigned(g_pictures));
        if (!WriteProbePicture(ProbeFolder() + name, picture.data(), picture.size(), uint32_t(p.texWidth),
                               uint32_t(p.texHeight))) {
            const std::string line = "movie probe: the picture could not be written to " + ProbeFolder() + name + "\n";
            win::OutputDebugString(line.c_str());
        }
    }
    char line[96];
    std::snprintf(line, sizeof line, "movie probe: frame %u picture %u sum=%08x\n", unsigned(g_frames),
                  unsigned(g_pictures), unsigned(sum));
    win::OutputDebugString(line);
}
