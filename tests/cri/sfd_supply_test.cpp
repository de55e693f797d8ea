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
#include "support/ts_scan.h"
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

int32_t VideoExec(SFD sfd, intptr_t, intptr_t) {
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
int32_t AudioExec(SFD sfd, intptr_t, intptr_t) {
    if (g_rec.taking) Take(sfd, 2, &g_rec.audio);
    return 0;
}
int32_t SfdSupplyZero(SFD, intptr_t, intptr_t) { return 0; }

SfdTransferTable SfdSupplyRecording(SfdSlotFn exec) {
    SfdTransferTable t;
    for (SfdSlotFn& f : t.slot) f = SfdSupplyZero;
    t.slot[kSfdSlotExec] = exec;
    return t;
}

const SfdTransferTable kVideo = SfdSupplyRecording(VideoExec);
const SfdTransferTable kAudio = SfdSupplyRecording(AudioExec);

class SfdSupplyTest : public ::testing::Test {
protected:
    void SetUp() override {
        param_.tables = lib_;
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
    void Open(int32_t videoRing = 65536, const SfdTransferTable* system = sfd_ProgramStreamTable()) {
        h_ = new SfdHandle();
        const SfdTransferTable* rows[kSfdRows] = {
            sfd_InputTable(), system, &kVideo, &kAudio, nullptr, nullptr, sfd_VideoOutTable(), sfd_AudioOutTable()};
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
        for (size_t guard = 0; guard < 4 * file.size() + 1000 && Step(file, piece); ++guard) {}
        EXPECT_TRUE(sfd_IsBufTerm(h_, 1) && sfd_IsBufTerm(h_, 2));
        sfd_CallRow(h_, 2, kSfdSlotExec, 0, 0);
        sfd_CallRow(h_, 3, kSfdSlotExec, 0, 0);
    }

    const SfdTransferTable* lib_[3] = {sfd_ProgramStreamTable(), sfd_TransportStreamTable(), nullptr};
    SfdInitParam param_{nullptr, 59940};
    SfdHandle* h_ = nullptr;
    std::vector<uint8_t> work_;
    alignas(8) uint8_t queue_[64 * sizeof(SfdTsEntry)];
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
        if (c.start > 0) {
            EXPECT_GE(g_rec.stamps.front().second, int64_t{1} << 32);
        }
        TearDown();
        h_ = nullptr;
        pos_ = 0;
        SetUp();
    }
}

}  // namespace

namespace {

// Concatenated payloads of one stream id, from the packets at file offsets in [from, to).
std::vector<uint8_t> Payloads(const fixture::MuxedMovie& m, uint8_t id, size_t from = 0, size_t to = SIZE_MAX) {
    std::vector<uint8_t> out;
    for (const fixture::MuxedPacket& p : m.packets) {
        if (p.id == id && p.offset >= from && p.offset < to) {
            out.insert(out.end(), m.file.begin() + static_cast<std::ptrdiff_t>(p.offset),
                       m.file.begin() + static_cast<std::ptrdiff_t>(p.offset + p.length));
        }
    }
    return out;
}

TEST_F(SfdSupplyTest, AudioStreamChoiceTakesEffectAtTheFirstStreamZeroPacket) {
    REQUIRE_REFERENCE_DECODER();
    fixture::Mv320Variant two;
    two.secondAudio = true;
    const fixture::MuxedMovie m = fixture::MakeMv320(2, 0, nullptr, nullptr, two);
    ASSERT_FALSE(m.file.empty());
    Open();
    // Run on stream 0 for the first 100 KB, then choose stream 1.
    while (pos_ < 100000) Step(m.file, 2048);
    const size_t chosenAt = static_cast<size_t>(h_->buffers[0].read);  // demultiplexed so far
    h_->cond[30] = 1;
    Supply(m.file, 2048);
    size_t switchAt = SIZE_MAX;  // the first stream-0 packet after the choice
    for (const fixture::MuxedPacket& p : m.packets) {
        if (p.id == 0xC0 && p.offset >= chosenAt) {
            switchAt = p.offset;
            break;
        }
    }
    ASSERT_NE(switchAt, SIZE_MAX);
    std::vector<uint8_t> want = Payloads(m, 0xC0, 0, switchAt);
    const std::vector<uint8_t> after = Payloads(m, 0xC1, switchAt);
    want.insert(want.end(), after.begin(), after.end());
    EXPECT_GT(after.size(), 0u);
    EXPECT_TRUE(g_rec.audio == want) << g_rec.audio.size() << " of " << want.size();
}

TEST_F(SfdSupplyTest, EndCodesStepLimitRoomAndNoAudio) {
    REQUIRE_REFERENCE_DECODER();
    std::vector<uint8_t> video;
    const fixture::MuxedMovie m = fixture::MakeMv320(2, 0, &video);
    ASSERT_FALSE(m.file.empty());
    // Two movies back to back: the first end code ends the outputs...
    std::vector<uint8_t> twice = m.file;
    twice.insert(twice.end(), m.file.begin(), m.file.end());
    Open();
    Supply(twice, 5000);
    EXPECT_TRUE(g_rec.video == video);
    // ...unless the whole stream counts as supplied: its 4 bytes are taken and
    // demultiplexing goes on.
    TearDown();
    SetUp();
    pos_ = 0;
    Open();
    h_->cond[49] = 1;
    Supply(twice, 5000);
    std::vector<uint8_t> both = video;
    both.insert(both.end(), video.begin(), video.end());
    EXPECT_TRUE(g_rec.video == both) << g_rec.video.size() << " of " << both.size();

    // At most 4,096 bytes a step: two packs.
    TearDown();
    SetUp();
    pos_ = 0;
    Open();
    h_->cond[75] = 4096;
    Step(m.file, 12288);
    EXPECT_EQ(h_->buffers[0].read, 4096);
    Step(m.file, 0);
    EXPECT_EQ(h_->buffers[0].read, 8192);

    // A payload larger than the room left waits; nothing is lost.
    TearDown();
    SetUp();
    pos_ = 0;
    Open(4096);
    g_rec.taking = false;
    for (int i = 0; i < 20; ++i) Step(m.file, 2048);
    SjChunk c[2];
    EXPECT_LE(sfd_GetReadArea(h_, 1, c), 4096);
    EXPECT_GT(sfd_GetReadArea(h_, 0, c), 0);  // the waiting packet stays in the input
    g_rec.taking = true;
    Supply(m.file, 2048);
    EXPECT_TRUE(g_rec.video == video);

    // No audio packets: audio is switched off once video is ready.
    TearDown();
    SetUp();
    pos_ = 0;
    fixture::Mv320Variant silent;
    silent.noAudio = true;
    const fixture::MuxedMovie quiet = fixture::MakeMv320(2, 0, nullptr, nullptr, silent);
    Open();
    EXPECT_EQ(h_->cond[6], 1);
    Supply(quiet.file, 5000);
    EXPECT_EQ(h_->cond[6], 0);
    EXPECT_TRUE(g_rec.video == video);
}

}  // namespace

namespace {

TEST_F(SfdSupplyTest, DebiansTransportStreamThroughTheTransfer) {
    REQUIRE_REFERENCE_DECODER();
    std::vector<uint8_t> video, tone;
    const std::vector<uint8_t> ts = fixture::MakeMv320Ts(&video, &tone);
    ASSERT_FALSE(ts.empty());
    const std::vector<int64_t> want = ts_scan::PesStamps(ts, 0x100);  // read from the packets here
    ASSERT_FALSE(want.empty());
    Open(256 * 1024, sfd_TransportStreamTable());
    Supply(ts, 5000);
    EXPECT_TRUE(g_rec.video == video) << g_rec.video.size() << " of " << video.size();
    EXPECT_TRUE(g_rec.audio == tone) << g_rec.audio.size() << " of " << tone.size();
    std::vector<int64_t> got;
    for (const auto& [offset, pts] : g_rec.stamps) got.push_back(pts);
    EXPECT_EQ(got, want);
}

}  // namespace
