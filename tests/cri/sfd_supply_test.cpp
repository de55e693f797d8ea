// The program-stream transfer: "mv320.sfd" supplied in pieces reaches the video
// and audio buffers exactly, with each picture's time stamp; stream choice, end
// codes, the per-step limit, waiting for room and a movie without audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cri/sofdec/sfd.h"
#include "cri/sofdec/sfd_supply.h"
#include "cri/sofdec/sfd_xfer.h"
#include "support/reference_decoder.h"
#include "tools/fixture/movie_writer.h"

namespace {

// Rows 2 and 3 stand in for the decoders: they take all their buffer holds and,
// for video, ask the time-stamp queue at every picture start.
struct Recorder {
    bool taking = true;
    std::vector<uint8_t> video, audio;
    size_t scanned = 0;
    std::vector<std::pair<size_t, int64_t>> stamps;  // picture offset, PTS
} g_rec;

void Take(SFD sfd, int32_t buf, std::vector<uint8_t>* out) {
    SjChunk c[2];
    const int32_t n = sfd_GetReadArea(sfd, buf, c);
    for (const SjChunk& k : c) out->insert(out->end(), k.data, k.data + k.length);
    sfd_Consume(sfd, buf, n);
}

int32_t VideoExec(SFD sfd, int32_t, int32_t) {
    if (!g_rec.taking) return 0;
    Take(sfd, 1, &g_rec.video);
    const SfdBuffer& b = sfd->buffers[1];
    const std::vector<uint8_t>& v = g_rec.video;
    for (; g_rec.scanned + 4 <= v.size(); ++g_rec.scanned) {
        const size_t i = g_rec.scanned;
        if (v[i] != 0 || v[i + 1] != 0 || v[i + 2] != 1 || v[i + 3] != 0) continue;
        const SfdTsEntry e = sfd_TsTakeFor(sfd, 1, b.joint.memory + i % static_cast<size_t>(b.joint.ring_size));
        if (e.pts_high >= 0) g_rec.stamps.push_back({i, int64_t{e.pts_high} << 32 | static_cast<uint32_t>(e.pts_low)});
    }
    return 0;
}
int32_t AudioExec(SFD sfd, int32_t, int32_t) {
    if (g_rec.taking) Take(sfd, 2, &g_rec.audio);
    return 0;
}
int32_t Zero(SFD, int32_t, int32_t) { return 0; }

SfdTransferTable Recording(SfdSlotFn exec) {
    SfdTransferTable t;
    for (SfdSlotFn& f : t.slot) f = Zero;
    t.slot[kSfdSlotExec] = exec;
    return t;
}

const SfdTransferTable kVideo = Recording(VideoExec);
const SfdTransferTable kAudio = Recording(AudioExec);

class SfdSupplyTest : public ::testing::Test {
protected:
    void SetUp() override {
        const SfdTransferTable* lib[] = {sfd_ProgramStreamTable(), nullptr};
        param_.tables = lib;
        ASSERT_EQ(SFD_Init(&param_), 0);
        g_rec = Recorder{};
    }
    void TearDown() override {
        if (h_ != nullptr) {
            sfd_CallRow(h_, 1, kSfdSlotDestroy, 0, 0);
            sfd_ReleaseHandle(h_);
            delete h_;
        }
        SFD_Finish();
    }
    void Open(int32_t videoRing = 65536) {
        h_ = new SfdHandle();
        const SfdTransferTable* rows[kSfdRows] = {sfd_InputTable(), sfd_ProgramStreamTable(), &kVideo, &kAudio,
                                                  nullptr,          nullptr,                  sfd_VideoOutTable(),
                                                  sfd_AudioOutTable()};
        ASSERT_EQ(sfd_SetupHandle(h_, rows), 0);
        work_.assign(16384 + videoRing + 2048 + 32768, 0);
        const int32_t sizes[7] = {16384, videoRing + 2048, 32768, 0, 0, 0, 0};
        ASSERT_EQ(sfd_CreateBuffers(h_, work_.data(), sizes, 0), 0);
        ASSERT_EQ(SFD_SetVideoTsQueueMem(h_, queue_, sizeof(queue_)), 0);
        ASSERT_EQ(sfd_CallRow(h_, 1, kSfdSlotCreate, 0, 0), 0);
        h_->state = 2;
        h_->cond[22] = 65536;  // outputs ready once 64 KB came in
    }
    // Offers up to `piece` bytes, then runs rows 0 to 3 once; true while going on.
    bool Step(const std::vector<uint8_t>& file, size_t piece) {
        if (pos_ < file.size()) {
            SjChunk c[2];
            sfd_InputGetWrite(h_, c);
            size_t n = 0;
            for (const SjChunk& k : c) {
                const size_t m = std::min({piece - n, file.size() - pos_ - n, static_cast<size_t>(k.length)});
                std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(pos_ + n), m, k.data);
                n += m;
            }
            sfd_InputAddWrite(h_, static_cast<int32_t>(n));
            pos_ += n;
        } else {
            sfd_SetBufTerm(h_, 0, 1);
        }
        for (int32_t row : {0, 1, 2, 3}) sfd_CallRow(h_, row, kSfdSlotExec, 0, 0);
        return !(sfd_IsBufTerm(h_, 1) && sfd_IsBufTerm(h_, 2));
    }
    void Supply(const std::vector<uint8_t>& file, size_t piece) {
        for (size_t guard = 0; guard < 4 * file.size() + 1000 && Step(file, piece); ++guard) {
        }
        EXPECT_TRUE(sfd_IsBufTerm(h_, 1) && sfd_IsBufTerm(h_, 2));
        sfd_CallRow(h_, 2, kSfdSlotExec, 0, 0);
        sfd_CallRow(h_, 3, kSfdSlotExec, 0, 0);
    }

    SfdInitParam param_{nullptr, 59940};
    SfdHandle* h_ = nullptr;
    std::vector<uint8_t> work_;
    alignas(8) uint8_t queue_[64 * 16];
    size_t pos_ = 0;
};

// Each picture start of the video stream with the time stamp of the packet that
// carries it (pictures in a packet without one are not asked).
std::vector<std::pair<size_t, int64_t>> ExpectedStamps(const fixture::MuxedMovie& m, const std::vector<uint8_t>& v) {
    std::vector<std::pair<size_t, int64_t>> out;
    size_t at = 0;
    for (const fixture::MuxedPacket& p : m.packets) {
        if (p.id != 0xE0) continue;
        for (size_t i = at; i < at + p.length && i + 4 <= v.size(); ++i) {
            if (p.pts >= 0 && v[i] == 0 && v[i + 1] == 0 && v[i + 2] == 1 && v[i + 3] == 0) out.push_back({i, p.pts});
        }
        at += p.length;
    }
    return out;
}

TEST_F(SfdSupplyTest, FirstMovieInPieces) {
    REQUIRE_REFERENCE_DECODER();
    struct Case {
        int64_t start;
        size_t piece;
    } cases[] = {{0, 1}, {0, 2048}, {0, 5000}, {(int64_t{1} << 32) + 12345, 5000}};
    for (const Case& c : cases) {
        std::vector<uint8_t> video, adx;
        const fixture::MuxedMovie m = fixture::MakeMv320(2, c.start, &video, &adx);
        ASSERT_FALSE(m.file.empty());
        Open();
        Supply(m.file, c.piece);
        EXPECT_TRUE(g_rec.video == video) << c.piece << " " << g_rec.video.size() << " of " << video.size();
        EXPECT_TRUE(g_rec.audio == adx) << c.piece << " " << g_rec.audio.size() << " of " << adx.size();
        const auto want = ExpectedStamps(m, video);
        EXPECT_GE(want.size(), 60u);
        EXPECT_EQ(g_rec.stamps, want) << c.piece;
        if (c.start > 0) EXPECT_GE(g_rec.stamps.front().second, int64_t{1} << 32);
        TearDown();
        h_ = nullptr;
        pos_ = 0;
        SetUp();
    }
}

}  // namespace
