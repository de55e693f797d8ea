// Test support for the movie video decoder: streams encoded by Debian's ffmpeg and
// decoded by it as the reference, and a small player that drives the decoder over
// a memory joint and rebuilds display order.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "cri/adx/sj.h"
#include "cri/sofdec/mpv/mpv.h"
#include "tests/support/reference_decoder.h"
#include "tools/fixture/mpeg_video_writer.h"

namespace mpvtest {

inline std::vector<uint8_t> ReadFile(const std::string& name) {
    std::vector<uint8_t> data;
    if (FILE* f = std::fopen(name.c_str(), "rb")) {
        uint8_t block[65536];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0) data.insert(data.end(), block, block + n);
        std::fclose(f);
    }
    return data;
}

inline std::string TempName(const char* suffix) {
    char name[] = "/tmp/korvale-mpv-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    unlink(name);
    return std::string(name) + suffix;
}

// Encodes the lavfi source with the given options; the elementary stream's bytes.
inline std::vector<uint8_t> Encode(const std::string& source, const std::string& options) {
    const std::string out = TempName(".m1v");
    const std::string command = "ffmpeg -v error -nostdin -y -f lavfi -i '" + source + "' " + options +
                                " -f mpeg1video '" + out + "' 2>/dev/null";
    std::vector<uint8_t> data;
    if (std::system(command.c_str()) == 0) data = ReadFile(out);
    unlink(out.c_str());
    return data;
}

// The reference's pictures in display order, as packed yuv420p.
inline std::vector<uint8_t> ReferenceDecode(const std::vector<uint8_t>& stream) {
    const std::string in = TempName(".m1v"), out = TempName(".yuv");
    if (FILE* f = std::fopen(in.c_str(), "wb")) {
        std::fwrite(stream.data(), 1, stream.size(), f);
        std::fclose(f);
    }
    const std::string command = "ffmpeg -v error -nostdin -y -threads 1 -f mpegvideo -i '" + in +
                                "' -fps_mode passthrough -f rawvideo -pix_fmt yuv420p '" + out + "' 2>/dev/null";
    std::vector<uint8_t> data;
    if (std::system(command.c_str()) == 0) data = ReadFile(out);
    unlink(in.c_str());
    unlink(out.c_str());
    return data;
}

struct Frame {
    int type = 0;
    std::vector<uint8_t> yuv;  // packed, cropped to the picture
};

// One picture buffer in the decoder's automatic layout.
struct Buffer {
    std::unique_ptr<uint8_t, decltype(&std::free)> memory{nullptr, &std::free};
    MpvPicture planes{};
    int32_t size = 0;
    void Allocate(int w, int h) {
        MpvPicture probe{};
        size = MPV_LayoutPlanes(w, h, nullptr, &probe);
        memory.reset(static_cast<uint8_t*>(std::aligned_alloc(128, static_cast<size_t>(size))));
        std::memset(memory.get(), 0, size);
        MPV_LayoutPlanes(w, h, memory.get(), &planes);
    }
};

inline void Pack(const MpvPicture& p, int w, int h, std::vector<uint8_t>& out) {
    out.clear();
    for (int y = 0; y < h; ++y) out.insert(out.end(), p.y + y * p.pitch_y, p.y + y * p.pitch_y + w);
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    for (const uint8_t* plane : {p.cb, p.cr})
        for (int y = 0; y < ch; ++y) out.insert(out.end(), plane + y * p.pitch_c, plane + y * p.pitch_c + cw);
}

// Decodes a whole stream from memory (8 bytes of slack after it) and returns the
// pictures in display order. `before_picture` may alter the data between the
// header and the picture (index in decode order).
struct Player {
    MPV mpv = nullptr;
    int width = 0, height = 0;
    Buffer buffers[3];
    std::vector<Frame> frames;
    std::vector<int> decode_types;

    std::vector<Frame> Run(std::vector<uint8_t> stream) {
        stream.resize(stream.size() + 8, 0);
        SJ sj = SJMEM_Create(stream.data(), static_cast<int32_t>(stream.size() - 8));
        RunJoint(sj, [] {});
        SJ_Destroy(sj);
        return frames;
    }

    // The same over any joint; `feed` runs before every header search.
    template <typename Feed>
    void RunJoint(SJ sj, Feed feed) {
        int older = -1, newer = -1, pending = -1;
        for (int guard = 0; guard < 10000; ++guard) {
            feed();
            const int32_t r = MPV_DecodePicAtr(mpv, sj);
            if (r != 0) break;
            MpvPicAtr atr;
            MPV_GetPicAtr(mpv, &atr);
            if (width == 0) {
                width = atr.width;
                height = atr.height;
                for (Buffer& b : buffers) b.Allocate(width, height);
            }
            const int type = atr.picture_type;
            int target = 0;
            while (target == older || target == newer) ++target;
            MpvDecodeRequest request{};
            if (type == 3) {
                if (older >= 0) request.forward = buffers[older].planes;
                if (newer >= 0) request.backward = buffers[newer].planes;
            } else if (newer >= 0) {
                request.forward = buffers[newer].planes;
            }
            request.block = buffers[target].memory.get();
            if (MPV_DecodePicture(mpv, sj, &request) != 0) break;
            decode_types.push_back(type);
            if (type == 3) {
                frames.push_back({type, {}});
                Pack(buffers[target].planes, width, height, frames.back().yuv);
            } else {
                if (pending >= 0) {
                    frames.push_back({pending_type, {}});
                    Pack(buffers[pending].planes, width, height, frames.back().yuv);
                }
                older = newer;
                newer = target;
                pending = target;
                pending_type = type;
            }
        }
        if (pending >= 0) {
            frames.push_back({pending_type, {}});
            Pack(buffers[pending].planes, width, height, frames.back().yuv);
        }
    }
    int pending_type = 0;
};

// A decoder library over a work area of 8 records (2 handles), with the stream
// joints it reads through.
class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        SJ_Init();
        SJMEM_Init();
        work_.resize(MPV_WorkSize(8));
        ASSERT_EQ(MPV_Init(8, work_.data()), 0);
    }
    void TearDown() override {
        MPV_Finish();
        SJMEM_Finish();
        SJ_Finish();
    }
    std::vector<uint8_t> work_;
};

// Random levels for the fixture builder's DC-only pictures: every 8 x 8 block and
// each macroblock's chroma 0 to 255.
inline std::vector<fixture::MpegDcBlockLevels> RandomBlockLevels(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<fixture::MpegDcBlockLevels> levels(static_cast<size_t>(((width + 15) / 16) * ((height + 15) / 16)));
    for (fixture::MpegDcBlockLevels& l : levels) {
        for (int16_t& y : l.y) y = static_cast<int16_t>(rng() % 256);
        l.cb = static_cast<int16_t>(rng() % 256);
        l.cr = static_cast<int16_t>(rng() % 256);
    }
    return levels;
}

inline std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Puts as much of the stream after *written as a ring joint's free line takes
// (the wrap included) on its data line.
inline void FillRing(SJ sj, const std::vector<uint8_t>& stream, size_t* written) {
    for (int pass = 0; pass < 2 && *written < stream.size(); ++pass) {
        SjChunk c;
        SJ_GetChunk(sj, kSjLineFree, static_cast<int32_t>(stream.size() - *written), &c);
        if (c.length <= 0) break;
        std::memcpy(c.data, stream.data() + *written, c.length);
        *written += c.length;
        SJ_PutChunk(sj, kSjLineData, &c);
    }
}

// PSNR of one plane of two packed pictures; 99 for identical planes.
inline double Psnr(const uint8_t* a, const uint8_t* b, size_t n, int* max_diff) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const int d = int{a[i]} - int{b[i]};
        sum += d * d;
        if (max_diff && std::abs(d) > *max_diff) *max_diff = std::abs(d);
    }
    if (sum == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(n) / sum);
}

}  // namespace mpvtest
