// A frame the play probe wrote (KORVALE_PLAY_PROBE_IMAGE), read back from its
// portable pixmap for the tests that look at a whole-program run's picture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

struct ProbePicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        int max = 0;
        in >> magic >> width >> height >> max;
        in.get();
        if (!in || magic != "P6" || max != 255 || width <= 0 || height <= 0 || width > 8192 || height > 8192)
            return false;
        rgb.assign(size_t(width) * height * 3, 0);
        in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
        return bool(in);
    }
    const uint8_t* At(int x, int y) const { return rgb.data() + (size_t(y) * width + x) * 3; }
    // The pixels of a rectangle (x0, y0 inclusive) that a test accepts.
    template <typename Pick>
    int Count(int x0, int y0, int x1, int y1, Pick pick) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = At(x, y);
                if (pick(p[0], p[1], p[2])) ++n;
            }
        return n;
    }
};
