// Slice rows spread over worker threads (condition 13): the same planes as one
// thread's with any processor count, the mask's workers, the row limit, rows of
// two slices, the context pool and pictures across a ring joint's wrap.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/win_thread.h"
#include "tests/support/mpv_player.h"
#include "tests/support/reference_decoder.h"
#include "tools/fixture/mpeg_video_writer.h"

namespace {

using fixture::MpegDcBlockLevels;

class MpvRowsTest : public mpvtest::DecoderTest {
protected:
    void TearDown() override {
        mpvtest::DecoderTest::TearDown();
        MPV_SetProcessorCount(0);
    }
    // Starts the module afresh as a machine of `processors` would.
    void Restart(int processors) {
        MPV_Finish();
        MPV_SetProcessorCount(processors);
        ASSERT_EQ(MPV_Init(8, work_.data()), 0);
    }
    // The stream's pictures in display order, and the last picture's probe.
    std::vector<mpvtest::Frame> Decode(int processors, int32_t mask, const std::vector<uint8_t>& stream,
                                       MpvMtProbe* probe = nullptr, int32_t reduced = 0, int32_t conceal = 0) {
        Restart(processors);
        MPV mpv = MPV_Create();
        EXPECT_NE(mpv, nullptr);
        MPV_SetCond(mpv, 13, mask);
        MPV_SetCond(mpv, 10, reduced);
        MPV_SetCond(mpv, 12, conceal);
        mpvtest::Player player;
        player.mpv = mpv;
        std::vector<mpvtest::Frame> frames = player.Run(stream);
        if (probe != nullptr) mpv_GetMtProbe(mpv, probe);
        MPV_Destroy(mpv);
        return frames;
    }
};

// One picture decoded straight through the decoder's calls: its planes (packed),
// the request's counts.
struct RowsTestPicture {
    std::vector<uint8_t> yuv;
    int32_t errors = 0, slices = 0;
};

// Decodes the stream's pictures in order, each I picture predicting from the one
// before (for concealment).
std::vector<RowsTestPicture> RowsTestDecodeAll(MPV mpv, std::vector<uint8_t> stream) {
    std::vector<RowsTestPicture> out;
    stream.resize(stream.size() + 8, 0);
    SJ sj = SJMEM_Create(stream.data(), static_cast<int32_t>(stream.size() - 8));
    mpvtest::Buffer buffers[2];
    for (int n = 0; MPV_DecodePicAtr(mpv, sj) == 0 && n < 8; ++n) {
        MpvPicAtr atr{};
        MPV_GetPicAtr(mpv, &atr);
        if (n == 0)
            for (mpvtest::Buffer& b : buffers) b.Allocate(atr.width, atr.height);
        MpvDecodeRequest request{};
        if (n > 0) request.forward = buffers[(n - 1) & 1].planes;
        request.block = buffers[n & 1].memory.get();
        EXPECT_EQ(MPV_DecodePicture(mpv, sj, &request), 0);
        RowsTestPicture p;
        mpvtest::Pack(buffers[n & 1].planes, atr.width, atr.height, p.yuv);
        p.errors = request.errors;
        p.slices = request.slices;
        out.push_back(std::move(p));
    }
    SJ_Destroy(sj);
    return out;
}

// ffmpeg's streams with a slice start code on every macroblock row (the encoder
// writes at most 32 a picture: the 48 rows of 1024 x 768 make 32 slices, some of
// two rows).
TEST_F(MpvRowsTest, RowSlicedStreamsDecodeAsOnOneThread) {
    REQUIRE_REFERENCE_DECODER();
    struct Case {
        const char* source;
        const char* options;
        int rows;
    };
    const Case cases[] = {
        {"testsrc2=size=320x240:rate=30000/1001", "-frames:v 9 -b:v 1150k -slices 15", 15},
        {"testsrc2=size=720x480:rate=30000/1001", "-frames:v 6 -b:v 6000k -slices 30", 30},
        {"testsrc2=size=1024x768:rate=30,noise=alls=24:allf=t+u", "-frames:v 4 -b:v 20M -slices 32", 32},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> stream =
            mpvtest::Encode(c.source, std::string("-c:v mpeg1video -threads 1 -g 15 -bf 2 ") + c.options);
        ASSERT_FALSE(stream.empty()) << c.source;
        const std::vector<mpvtest::Frame> alone = Decode(1, 14, stream);
        ASSERT_GE(alone.size(), 4u) << c.source;
        for (int processors : {2, 4, 8}) {
            MpvMtProbe probe{};
            const std::vector<mpvtest::Frame> spread = Decode(processors, 14, stream, &probe);
            ASSERT_EQ(spread.size(), alone.size()) << c.source;
            for (size_t i = 0; i < alone.size(); ++i)
                EXPECT_TRUE(spread[i].yuv == alone[i].yuv) << c.source << " picture " << i << " on " << processors;
            EXPECT_EQ(probe.ran, 1) << c.source;
            EXPECT_EQ(probe.threads, std::min(processors - 1, 3) + 1) << c.source;
            EXPECT_EQ(probe.entries, c.rows) << c.source;
        }
    }
}

TEST_F(MpvRowsTest, TheMaskChoosesTheWorkers) {
    const std::vector<MpegDcBlockLevels> levels = mpvtest::RandomBlockLevels(320, 240, 3u);
    const std::vector<uint8_t> stream =
        mpvtest::Join({fixture::MpegSequenceHeader(320, 240), fixture::MpegGroupHeader(true),
                       fixture::MpegDcBlockPicture(320, 240, 0, levels), fixture::MpegSequenceEnd()});
    const std::vector<uint8_t> expected = fixture::MpegDcBlockPlanes(320, 240, levels);
    struct Case {
        int processors;
        int32_t mask;
        int ran, threads;
        int workers[3];
    };
    const Case cases[] = {
        {4, 0, 0, 0, {32, 32, 32}},        // mask 0: no worker even with four processors
        {4, 0x6, 1, 3, {1, 2, 32}},        // bits 1 and 2: workers 1 and 2, three threads
        {2, 14, 1, 2, {1, 32, 32}},        // one bit counts on two processors
        {4, 14, 1, 4, {1, 2, 3}},          // the player's mask
        {8, 0x90, 1, 3, {4, 7, 32}},       // the set bits in order
        {1, 14, 0, 0, {32, 32, 32}},       // one processor: no context
        {4, 0x5A5A5A5A, 0, 0, {1, 3, 4}},  // "as created" is no mask
    };
    for (const Case& c : cases) {
        MpvMtProbe probe{};
        const std::vector<mpvtest::Frame> frames = Decode(c.processors, c.mask, stream, &probe);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].yuv, expected) << c.mask;
        EXPECT_EQ(probe.ran, c.ran) << c.processors << " / " << c.mask;
        EXPECT_EQ(probe.threads, c.threads) << c.processors << " / " << c.mask;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(probe.processors[k], c.workers[k]) << c.mask << " worker " << k + 1;
    }
}

// A 16 x 3,200 picture has 200 rows (the last slice start code is on row 175, the
// rows below continue its slice): 150 rows are handed out, the scan counts one
// error, and the rest is concealed from the reference, the 150th row's macroblock
// redone. One thread decodes the whole of it.
TEST_F(MpvRowsTest, RowsPastOneHundredFiftyAreConcealed) {
    const std::vector<MpegDcBlockLevels> a = mpvtest::RandomBlockLevels(16, 3200, 7u),
                                         b = mpvtest::RandomBlockLevels(16, 3200, 8u);
    const std::vector<uint8_t> stream =
        mpvtest::Join({fixture::MpegSequenceHeader(16, 3200), fixture::MpegGroupHeader(true),
                       fixture::MpegDcBlockPicture(16, 3200, 0, a), fixture::MpegDcBlockPicture(16, 3200, 1, b),
                       fixture::MpegSequenceEnd()});
    std::vector<MpegDcBlockLevels> concealed = b;
    for (int row = 149; row < 200; ++row) concealed[row] = a[row];
    for (int processors : {1, 4}) {
        Restart(processors);
        MPV mpv = MPV_Create();
        MPV_SetCond(mpv, 13, 14);
        MPV_SetCond(mpv, 12, 1);
        const std::vector<RowsTestPicture> pictures = RowsTestDecodeAll(mpv, stream);
        MpvMtProbe probe{};
        mpv_GetMtProbe(mpv, &probe);
        MPV_Destroy(mpv);
        ASSERT_EQ(pictures.size(), 2u);
        // The handle's first picture decodes on one thread (its concealment would
        // fill from the rows above).
        EXPECT_EQ(pictures[0].yuv, fixture::MpegDcBlockPlanes(16, 3200, a));
        EXPECT_EQ(pictures[0].errors, 0);
        if (processors == 1) {
            EXPECT_EQ(pictures[1].yuv, fixture::MpegDcBlockPlanes(16, 3200, b));
            EXPECT_EQ(pictures[1].errors, 0);
            EXPECT_EQ(pictures[1].slices, 175);
            EXPECT_EQ(probe.ran, 0);
        } else {
            EXPECT_EQ(pictures[1].yuv, fixture::MpegDcBlockPlanes(16, 3200, concealed));
            EXPECT_EQ(pictures[1].errors, 1);
            EXPECT_EQ(pictures[1].slices, 150);
            EXPECT_EQ(probe.ran, 1);
            EXPECT_EQ(probe.entries, 150);
            EXPECT_EQ(probe.scan_errors, 1);
        }
    }
}

TEST_F(MpvRowsTest, TwoSlicesOnARowAreOneRow) {
    const std::vector<MpegDcBlockLevels> levels = mpvtest::RandomBlockLevels(320, 240, 9u);
    const std::vector<uint8_t> stream =
        mpvtest::Join({fixture::MpegSequenceHeader(320, 240), fixture::MpegGroupHeader(true),
                       fixture::MpegDcBlockPicture(320, 240, 0, levels, 2), fixture::MpegSequenceEnd()});
    for (int processors : {1, 4}) {
        Restart(processors);
        MPV mpv = MPV_Create();
        MPV_SetCond(mpv, 13, 14);
        const std::vector<RowsTestPicture> pictures = RowsTestDecodeAll(mpv, stream);
        MpvMtProbe probe{};
        mpv_GetMtProbe(mpv, &probe);
        MPV_Destroy(mpv);
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0].yuv, fixture::MpegDcBlockPlanes(320, 240, levels)) << processors;
        EXPECT_EQ(pictures[0].slices, 30);
        EXPECT_EQ(pictures[0].errors, 0);
        EXPECT_EQ(probe.ran, processors > 1 ? 1 : 0);
        EXPECT_EQ(probe.entries, processors > 1 ? 15 : 0);
    }
}

int32_t g_rowsTestLastError = 0;
int32_t g_rowsTestReports = 0;

// The module's reports without a handle, counted from here on.
void RowsTestCatchErrors() {
    g_rowsTestLastError = 0;
    g_rowsTestReports = 0;
    MPV_SetErrFn(
        nullptr,
        [](void*, int32_t code) {
            g_rowsTestLastError = code;
            ++g_rowsTestReports;
        },
        nullptr);
}

// 32 contexts: with 64 handles (256 records), the 33rd gets none and says so; it
// decodes on the calling thread. A destroyed handle's context serves the next.
TEST_F(MpvRowsTest, TheThirtyThirdHandleHasNoContext) {
    MPV_Finish();
    MPV_SetProcessorCount(2);
    std::vector<uint8_t> work(MPV_WorkSize(256));
    ASSERT_EQ(MPV_Init(256, work.data()), 0);
    RowsTestCatchErrors();
    std::vector<MPV> handles;
    for (int i = 0; i < 32; ++i) handles.push_back(MPV_Create());
    EXPECT_EQ(g_rowsTestReports, 0);
    MPV extra = MPV_Create();
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(g_rowsTestReports, 1);
    EXPECT_EQ(g_rowsTestLastError, kMpvErrNoMtContext);
    const std::vector<MpegDcBlockLevels> levels = mpvtest::RandomBlockLevels(64, 48, 4u);
    const std::vector<uint8_t> stream =
        mpvtest::Join({fixture::MpegSequenceHeader(64, 48), fixture::MpegGroupHeader(true),
                       fixture::MpegDcBlockPicture(64, 48, 0, levels), fixture::MpegSequenceEnd()});
    for (MPV h : {handles[31], extra}) {
        MPV_SetCond(h, 13, 14);
        const std::vector<RowsTestPicture> pictures = RowsTestDecodeAll(h, stream);
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0].yuv, fixture::MpegDcBlockPlanes(64, 48, levels));
        MpvMtProbe probe{};
        mpv_GetMtProbe(h, &probe);
        EXPECT_EQ(probe.ran, h == extra ? 0 : 1);
    }
    MPV_Destroy(handles[5]);
    MPV_Destroy(extra);
    EXPECT_NE(MPV_Create(), nullptr);
    EXPECT_EQ(g_rowsTestReports, 1);
    MPV_SetErrFn(nullptr, nullptr, nullptr);
    MPV_Finish();
    ASSERT_EQ(MPV_Init(8, work_.data()), 0);  // the fixture's module again
}

// A worker thread that cannot be made is reported (0xFF030602) and no further one
// is tried; every picture then decodes on the calling thread alone, its rows
// handed out all the same.
TEST_F(MpvRowsTest, AWorkerThatCannotStartIsReported) {
    MPV_Finish();
    MPV_SetProcessorCount(4);
    RowsTestCatchErrors();
    win::SetThreadStartFailsForTesting(true);
    const int32_t started = MPV_Init(8, work_.data());
    win::SetThreadStartFailsForTesting(false);
    ASSERT_EQ(started, 0);
    EXPECT_EQ(g_rowsTestReports, 1);
    EXPECT_EQ(g_rowsTestLastError, kMpvErrWorker);
    const std::vector<MpegDcBlockLevels> levels = mpvtest::RandomBlockLevels(64, 48, 6u);
    const std::vector<uint8_t> stream =
        mpvtest::Join({fixture::MpegSequenceHeader(64, 48), fixture::MpegGroupHeader(true),
                       fixture::MpegDcBlockPicture(64, 48, 0, levels), fixture::MpegSequenceEnd()});
    MPV mpv = MPV_Create();
    MPV_SetCond(mpv, 13, 14);
    const std::vector<RowsTestPicture> pictures = RowsTestDecodeAll(mpv, stream);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].yuv, fixture::MpegDcBlockPlanes(64, 48, levels));
    MpvMtProbe probe{};
    mpv_GetMtProbe(mpv, &probe);
    EXPECT_EQ(probe.ran, 1);
    EXPECT_EQ(probe.threads, 1);
    EXPECT_EQ(probe.rows_by_caller, 3);
    MPV_Destroy(mpv);
    MPV_SetErrFn(nullptr, nullptr, nullptr);
}

// Through a ring joint the pictures that lie across its wrap decode on the calling
// thread, the others spread; every picture is as from memory on one thread.
TEST_F(MpvRowsTest, PicturesAcrossARingWrapDecodeAsFromMemory) {
    REQUIRE_REFERENCE_DECODER();
    const std::vector<uint8_t> stream =
        mpvtest::Encode("testsrc2=size=320x240:rate=30000/1001",
                        "-c:v mpeg1video -threads 1 -g 15 -bf 2 -frames:v 16 -b:v 1150k -slices 15");
    ASSERT_FALSE(stream.empty());
    const std::vector<mpvtest::Frame> expected = Decode(1, 14, stream);
    Restart(4);
    SJRBF_Init();
    const int32_t size = 32768, extra = 2048;
    ASSERT_GT(stream.size(), static_cast<size_t>(2 * size));
    std::vector<uint8_t> ring(size + extra);
    SJ sj = SJRBF_Create(ring.data(), size, extra);
    ASSERT_NE(sj, nullptr);
    MPV mpv = MPV_Create();
    MPV_SetCond(mpv, 13, 14);
    size_t written = 0;
    int spread = 0, alone = 0;
    auto feed = [&] {
        MpvMtProbe probe{};
        mpv_GetMtProbe(mpv, &probe);
        (probe.ran ? spread : alone) += 1;
        mpvtest::FillRing(sj, stream, &written);
    };
    mpvtest::Player player;
    player.mpv = mpv;
    player.RunJoint(sj, feed);
    MPV_Destroy(mpv);
    SJ_Destroy(sj);
    SJRBF_Finish();
    ASSERT_EQ(player.frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(player.frames[i].yuv == expected[i].yuv) << i;
    EXPECT_GE(spread, 1);
    EXPECT_GE(alone, 2);  // before the first picture, and at least one wrap
}

// Damaged streams (bytes of the pictures changed at random): whatever the rows
// then hold (slices that run into the next row, slices above the one before,
// lost macroblocks), the pictures are the same with two and with four
// processors, at full and at reduced size, concealed and marked, and nothing is
// read or written outside the planes (the sanitizer build).
TEST_F(MpvRowsTest, DamagedStreamsDecodeTheSameOnAnyNumberOfWorkers) {
    REQUIRE_REFERENCE_DECODER();
    const std::vector<uint8_t> clean =
        mpvtest::Encode("testsrc2=size=320x240:rate=30000/1001",
                        "-c:v mpeg1video -threads 1 -g 15 -bf 2 -frames:v 6 -b:v 1150k -slices 15");
    ASSERT_GT(clean.size(), 1024u);
    std::mt19937 rng(31u);
    for (int round = 0; round < 6; ++round) {
        std::vector<uint8_t> stream = clean;
        for (int k = 0; k < 24; ++k) stream[64 + rng() % (stream.size() - 64)] = static_cast<uint8_t>(rng());
        for (int32_t reduced : {0, 1}) {
            const std::vector<mpvtest::Frame> two = Decode(2, 14, stream, nullptr, reduced, 3);
            const std::vector<mpvtest::Frame> four = Decode(4, 14, stream, nullptr, reduced, 3);
            ASSERT_EQ(four.size(), two.size()) << round;
            for (size_t i = 0; i < two.size(); ++i)
                EXPECT_TRUE(four[i].yuv == two[i].yuv)
                    << "round " << round << " reduced " << reduced << " picture " << i;
        }
    }
}

}  // namespace
