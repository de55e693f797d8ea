// The MPEG video transfer over the decoder's slice-row workers and its reduced
// pictures, with the player's conditions (13 = 14 for every handle; 10 = 1 when
// the port asks for eighth-size movies), on the sample tree's "blocks.sfd" video.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cri/sofdec/mpv/mpv.h"
#include "cri/sofdec/sfd.h"
#include "cri/sofdec/sfd_ops.h"
#include "cri/sofdec/sfd_xfer.h"
#include "cri/sofdec/sfmpv.h"
#include "tools/fixture/blocks_movie_writer.h"

namespace {

constexpr int kSfmpvRowsW = fixture::kBlocksMovieWidth, kSfmpvRowsH = fixture::kBlocksMovieHeight;

std::vector<int32_t> g_sfmpvRowsErrors;

class SfmpvRowsTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (started_) SFD_Finish();
        MPV_SetProcessorCount(0);
    }
    // The library as the player starts it on a machine of `processors`.
    void Start(int processors, bool eighth) {
        g_sfmpvRowsErrors.clear();
        MPV_SetProcessorCount(processors);
        list_[0] = SFMPV_Table();
        ASSERT_EQ(SFD_Init(&param_), 0);
        started_ = true;
        SFD_SetErrFn(
            nullptr, [](void*, int32_t code) { g_sfmpvRowsErrors.push_back(code); }, nullptr);
        SFD_SetCond(nullptr, 15, 0);  // no clock: every frame is due at once
        MPV_SetCond(nullptr, 13, 14);
        MPV_SetCond(nullptr, 10, eighth ? 1 : 0);
        ASSERT_EQ(SFD_SetFrmInfStaging(staging_.data(), static_cast<int32_t>(staging_.size()), 4), 0);
    }
    SFD Make() {
        rows_[0] = sfd_InputTable();
        rows_[2] = SFMPV_Table();
        rows_[6] = sfd_VideoOutTable();
        const int32_t pool = SFMPV_PoolSize(kSfmpvRowsW, kSfmpvRowsH, 4);
        const int32_t ring = 1 << 16;
        memory_.assign(static_cast<size_t>(ring + 2048 + pool + 256), 0);
        SfdCreateRecord r{};
        r.tables = rows_;
        r.buffer = memory_.data();
        r.sizes[1] = ring + 2048;
        r.sizes[3] = pool;
        r.work = work_.data();
        r.work_size = 8336;
        return SFD_Create(&r);
    }
    // Plays the video: each frame's planes, packed (Y, Cb, Cr at the frame's size).
    std::vector<std::vector<uint8_t>> Play(SFD h, const std::vector<uint8_t>& video, int* width, int* height) {
        SjChunk c[2];
        sfd_GetWriteArea(h, 1, c);
        size_t done = 0;
        for (const SjChunk& k : c) {
            const size_t n = std::min(video.size() - done, static_cast<size_t>(std::max(k.length, 0)));
            if (n > 0) std::memcpy(k.data, video.data() + done, n);
            done += n;
        }
        EXPECT_EQ(done, video.size());
        sfd_Commit(h, 1, static_cast<int32_t>(done));
        SFD_TermSupply(h);
        SFD_Start(h);
        std::vector<std::vector<uint8_t>> frames;
        for (int tick = 0; tick < 400 && h->state != 6; ++tick) {
            h->progress = 1;
            SFD_ExecOne(h);
            for (SfdFrameRecord* f = nullptr; SFD_GetFrm(h, &f), f != nullptr; f = nullptr) {
                *width = f->width;
                *height = f->height;
                std::vector<uint8_t> yuv;
                for (int r = 0; r < f->height; ++r)
                    yuv.insert(yuv.end(), f->planes.y + r * f->planes.pitch_y,
                               f->planes.y + r * f->planes.pitch_y + f->width);
                for (uint8_t* plane : {f->planes.cb, f->planes.cr})
                    for (int r = 0; r < (f->height + 1) / 2; ++r)
                        yuv.insert(yuv.end(), plane + r * f->planes.pitch_c,
                                   plane + r * f->planes.pitch_c + (f->width + 1) / 2);
                frames.push_back(std::move(yuv));
                EXPECT_EQ(SFD_RelFrm(h, f), 0);
            }
        }
        return frames;
    }

    const SfdTransferTable* list_[2] = {};
    SfdInitParam param_{list_, 60000};
    const SfdTransferTable* rows_[kSfdRows] = {};
    std::vector<uint8_t> memory_;
    std::vector<uint8_t> work_ = std::vector<uint8_t>(8336);
    std::vector<uint8_t> staging_ = std::vector<uint8_t>(2600);
    bool started_ = false;
};

// The planes of group g's pictures at full size or at an eighth, from the levels.
std::vector<uint8_t> SfmpvRowsExpected(int group, bool eighth) {
    const int scale = eighth ? 1 : 8;
    const int w = kSfmpvRowsW * scale / 8, h = kSfmpvRowsH * scale / 8;
    std::vector<uint8_t> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(fixture::BlocksMovieLevel(group, x / scale, y / scale));
    out.resize(out.size() + static_cast<size_t>(2 * ((w + 1) / 2) * ((h + 1) / 2)), 128);
    return out;
}

TEST_F(SfmpvRowsTest, FourProcessorsSpreadTheRowsAndGiveTheSamePictures) {
    std::vector<uint8_t> video;
    fixture::MakeBlocksMovie(&video);
    Start(4, false);
    SFD h = Make();
    ASSERT_NE(h, nullptr);
    int width = 0, height = 0;
    const std::vector<std::vector<uint8_t>> frames = Play(h, video, &width, &height);
    ASSERT_EQ(frames.size(), static_cast<size_t>(fixture::kBlocksMovieFrames));
    EXPECT_EQ(width, kSfmpvRowsW);
    EXPECT_EQ(height, kSfmpvRowsH);
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(frames[i] == SfmpvRowsExpected(static_cast<int>(i) / fixture::kBlocksMoviePicturesPerGroup, false))
            << "picture " << i;
    MpvMtProbe probe{};
    ASSERT_EQ(mpv_GetMtProbe(SFMPV_GetDecoder(h), &probe), 0);
    EXPECT_EQ(probe.ran, 1);
    EXPECT_EQ(probe.threads, 4);
    EXPECT_TRUE(g_sfmpvRowsErrors.empty());
}

TEST_F(SfmpvRowsTest, EighthSizePicturesHoldEachBlockLevelOnce) {
    std::vector<uint8_t> video;
    fixture::MakeBlocksMovie(&video);
    Start(2, true);
    SFD h = Make();
    ASSERT_NE(h, nullptr);
    int width = 0, height = 0;
    const std::vector<std::vector<uint8_t>> frames = Play(h, video, &width, &height);
    ASSERT_EQ(frames.size(), static_cast<size_t>(fixture::kBlocksMovieFrames));
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(frames[i] == SfmpvRowsExpected(static_cast<int>(i) / fixture::kBlocksMoviePicturesPerGroup, true))
            << "picture " << i;
    EXPECT_TRUE(g_sfmpvRowsErrors.empty());
}

}  // namespace
