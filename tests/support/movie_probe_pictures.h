// The pictures the movie probe writes (KORVALE_MOVIE_PROBE) and what the
// whole-program movie tests compare them with: binary PPM files of red,
// green and blue, top row first; the reference decoder's yuv420p frames turned
// to red, green and blue by the studio-range equations (one chroma sample per
// 2 x 2 pixels); and the PSNR of two such pictures.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace movieprobe {

// A picture the probe wrote: red, green, blue, top row first (empty when the
// file is missing or not a whole picture).
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

inline Picture ReadPicture(const std::string& path) {
    Picture p;
    const std::string bytes = ReadAll(path);
    int w = 0, h = 0, max = 0, used = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255 || w <= 0 || h <= 0)
        return p;
    const size_t start = static_cast<size_t>(used) + 1;  // one white space after the maximum
    const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
    if (bytes.size() < start + size) return p;
    p.width = w;
    p.height = h;
    p.rgb.assign(bytes.begin() + static_cast<long>(start), bytes.begin() + static_cast<long>(start + size));
    return p;
}

// A packed yuv420p picture to red, green and blue by the studio-range
// equations, one chroma sample per 2 x 2 pixels.
inline std::vector<uint8_t> StudioRgb(const uint8_t* yuv, int w, int h) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3);
    const uint8_t* cb = yuv + w * h;
    const uint8_t* cr = cb + (w / 2) * (h / 2);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) {
            const double y = 1.164 * (yuv[r * w + x] - 16);
            const double u = cb[(r / 2) * (w / 2) + x / 2] - 128, v = cr[(r / 2) * (w / 2) + x / 2] - 128;
            const double rgb[3] = {y + 1.596 * v, y - 0.392 * u - 0.813 * v, y + 2.017 * u};
            for (int c = 0; c < 3; ++c)
                out[(static_cast<size_t>(r) * w + x) * 3 + c] =
                    static_cast<uint8_t>(std::clamp(std::round(rgb[c]), 0.0, 255.0));
        }
    return out;
}

// The worst (or with `best` the best) of the three channels' PSNR.
inline double ChannelPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool best = false) {
    double worst = best ? 0 : 99;
    for (int c = 0; c < 3; ++c) {
        double se = 0;
        for (size_t i = c; i < a.size() && i < b.size(); i += 3) {
            const double d = static_cast<double>(a[i]) - b[i];
            se += d * d;
        }
        const double n = static_cast<double>(a.size() / 3);
        const double psnr = se == 0 ? 99.0 : 10 * std::log10(255.0 * 255 * n / se);
        worst = best ? std::max(worst, psnr) : std::min(worst, psnr);
    }
    return worst;
}

// What the probe said of a run: the picture number of each probed frame, in
// order (numbers count the distinct pictures from 1).
inline std::vector<int> ProbedPictures(const std::string& err) {
    std::vector<int> pictures;
    const std::string key = "movie probe: frame ";
    for (size_t at = err.find(key); at != std::string::npos; at = err.find(key, at + 1)) {
        unsigned frame = 0, picture = 0;
        if (std::sscanf(err.c_str() + at, "movie probe: frame %u picture %u", &frame, &picture) == 2)
            pictures.push_back(static_cast<int>(picture));
    }
    return pictures;
}

}  // namespace movieprobe
