// Program-stream demultiplexer over the fixture builder's system-stream pieces and
// its first movie.
#include <gtest/gtest.h>

#include <vector>

#include "cri/sofdec/mps.h"
#include "cri/sofdec/sfd_bytes.h"
#include "support/movie_walk.h"
#include "support/reference_decoder.h"
#include "tools/fixture/movie_writer.h"

namespace {

using MpsBytes = std::vector<uint8_t>;

MpsBytes Cat(std::initializer_list<MpsBytes> parts) {
    MpsBytes out;
    for (const MpsBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Calls {
    int packets = 0;
    int sysHeaders = 0;
    int lastId = -1;
    int32_t ptsLow = 0, ptsHigh = 0;
    MpsSysHdrRecord record{};
    std::vector<int32_t> errors;
};

class MpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(MPS_Init(2, work_.data()), 0);
        mps_ = MPS_Create();
        ASSERT_NE(mps_, nullptr);
        MPS_SetPktCb(
            mps_,
            [](void* u, int32_t id, int32_t lo, int32_t hi) {
                auto* c = static_cast<Calls*>(u);
                ++c->packets;
                c->lastId = id;
                c->ptsLow = lo;
                c->ptsHigh = hi;
            },
            &calls_);
        MPS_SetSysHdrCb(
            mps_,
            [](void* u, const MpsSysHdrRecord* r) {
                auto* c = static_cast<Calls*>(u);
                ++c->sysHeaders;
                c->record = *r;
            },
            &calls_);
        MPS_SetErrFn(
            nullptr, [](void* u, int32_t code) { static_cast<Calls*>(u)->errors.push_back(code); }, &calls_);
    }
    void TearDown() override { MPS_Finish(); }

    MpsPktInf Exec(const MpsBytes& b, int32_t* consumed, int32_t* mask) {
        EXPECT_EQ(MPS_Exec(mps_, b.data(), static_cast<int32_t>(b.size()), consumed, mask), 0);
        MpsPktInf inf;
        MPS_GetPktInf(mps_, &inf);
        return inf;
    }

    std::vector<uint8_t> work_ = std::vector<uint8_t>(MpsWorkSize(2));
    MPS mps_ = nullptr;
    Calls calls_;
};

TEST_F(MpsTest, PackSystemHeaderAndVideoPacket) {
    const MpsBytes sys = fixture::SystemHeader(1, 1, {{0xE1, 1, 46}, {0xC0, 0, 32}});
    fixture::PacketOptions po;
    po.pts = 0x123456789LL;
    const MpsBytes pkt = fixture::PacketHeader(0xE1, 100, po);
    const MpsBytes b = Cat({fixture::PackHeader(0x1FFFFFFFFLL, 12000), sys, pkt, MpsBytes(100, 0x55)});
    int32_t consumed = -1, mask = -1;
    const MpsPktInf inf = Exec(b, &consumed, &mask);
    EXPECT_EQ(mask, 0x70000);
    EXPECT_EQ(consumed, 12 + 18 + 11);
    EXPECT_EQ(inf.kind, kMpsKindVideo);
    EXPECT_EQ(inf.channel, 1);
    EXPECT_EQ(inf.payload_length, 100);
    EXPECT_EQ(inf.pts_low, 0x23456789);
    EXPECT_EQ(inf.pts_high, 1);
    EXPECT_EQ(inf.dts_low, -1);
    EXPECT_EQ(inf.dts_high, -1);
    EXPECT_EQ(calls_.packets, 1);
    EXPECT_EQ(calls_.lastId, 0xE1);
    EXPECT_EQ(calls_.ptsHigh, 1);
    MpsPackInf pack;
    MPS_GetPackInf(mps_, &pack);
    EXPECT_EQ(pack.scr_low, -1);
    EXPECT_EQ(pack.scr_high, 1);
    EXPECT_EQ(pack.mpeg1, 1);  // MPEG-1 packs begin with the bits 0010
    EXPECT_EQ(pack.mux_rate, 12000);
    ASSERT_EQ(calls_.sysHeaders, 1);
    EXPECT_EQ(calls_.record.entries, 2);
    EXPECT_EQ(calls_.record.entry[0].stream_id, 0xE1);
    EXPECT_EQ(calls_.record.entry[0].size_bound, 46);
    EXPECT_EQ(calls_.record.video_bound, 1);
    EXPECT_EQ(calls_.record.rate_bound, 12000);
}

TEST_F(MpsTest, PacketHeaderForms) {
    struct Case {
        uint8_t id;
        fixture::PacketOptions po;
        int32_t header, kind, channel, std;
        int64_t pts, dts;
    } cases[] = {
        {0xBF, {}, 6, kMpsKindPrivate, 2, -1, -1, -1},
        {0xBE, {}, 6, kMpsKindPadding, 0, -1, -1, -1},
        {0xBD, {}, 7, kMpsKindPrivate, 1, -1, -1, -1},
        {0xC3, {.pts = 90000}, 11, kMpsKindAudio, 3, -1, 90000, -1},
        {0xE0, {.pts = 900, .dts = 0x100000000LL}, 16, kMpsKindVideo, 0, -1, 900, 0x100000000LL},
        {0xE0, {.stdScale = 1, .stdSize = 46}, 9, kMpsKindVideo, 0, 47104, -1, -1},
        {0xC0, {.pts = 5, .stdScale = 0, .stdSize = 32, .stuffing = 3}, 16, kMpsKindAudio, 0, 4096, 5, -1},
        {0xF0, {}, 7, kMpsKindOther, 0, 4096, -1, -1},  // STD size kept from the packet before
    };
    for (const Case& c : cases) {
        const int32_t payload = c.id == 0xBF ? 2030 : 50;
        const MpsBytes b = Cat({fixture::PacketHeader(c.id, payload, c.po), MpsBytes(static_cast<size_t>(payload), 0)});
        int32_t consumed, mask;
        const MpsPktInf inf = Exec(b, &consumed, &mask);
        SCOPED_TRACE(testing::Message() << std::hex << int(c.id));
        EXPECT_EQ(mask, 0x40000);
        EXPECT_EQ(consumed, c.header);
        EXPECT_EQ(inf.payload_length, payload);
        EXPECT_EQ(inf.kind, c.kind);
        EXPECT_EQ(inf.channel, c.channel);
        EXPECT_EQ(inf.std_size, c.std);
        const int64_t pts = inf.pts_high < 0 ? -1 : (int64_t{inf.pts_high} << 32 | static_cast<uint32_t>(inf.pts_low));
        const int64_t dts = inf.dts_high < 0 ? -1 : (int64_t{inf.dts_high} << 32 | static_cast<uint32_t>(inf.dts_low));
        EXPECT_EQ(pts, c.pts);
        EXPECT_EQ(dts, c.dts);
    }
}

TEST_F(MpsTest, SystemHeadersGoToTheirSlots) {
    int32_t consumed, mask;
    // Only what follows a system header shows where its entry list ends.
    const MpsBytes end{0, 0, 1, 0xB9};
    Exec(Cat({fixture::SystemHeader(0, 1, {{0xE0, 1, 46}}), end}), &consumed, &mask);
    Exec(Cat({fixture::SystemHeader(1, 0, {{0xC0, 0, 32}}), end}), &consumed, &mask);
    EXPECT_EQ(consumed, 12 + 3);
    EXPECT_EQ(mask, 0xA0000);
    Exec(fixture::SystemHeader(1, 0, {{0xC0, 0, 32}}), &consumed, &mask);
    EXPECT_EQ(consumed, 0);
    MpsSysHdr slot0, slot1, slot2;
    MPS_GetSysHdrSlot(mps_, &slot0, 0);
    MPS_GetSysHdrSlot(mps_, &slot1, 1);
    MPS_GetSysHdrSlot(mps_, &slot2, 2);
    EXPECT_EQ(slot0.audio_bound, 1);
    EXPECT_EQ(slot1.audio_bound, 0);
    EXPECT_EQ(slot1.video_bound, 1);
    EXPECT_EQ(slot2.audio_bound, -1);
}

TEST_F(MpsTest, EndCodesFragmentsAndUnitsThatDoNotFit) {
    int32_t consumed = -1, mask = -1;
    Exec({0, 0, 1, 0xB9}, &consumed, &mask);
    EXPECT_EQ(mask, 0x80000);
    EXPECT_EQ(consumed, 0);
    Exec({0, 0, 1}, &consumed, &mask);
    EXPECT_EQ(mask, 0);
    EXPECT_EQ(consumed, 0);
    // A pack header cut short, a system header whose entry list runs to the end, a
    // packet whose time stamp is cut: none is consumed, no callback runs.
    MpsBytes pack = fixture::PackHeader(0, 12000);
    pack.resize(11);
    MpsBytes sys = fixture::SystemHeader(1, 1, {{0xE0, 1, 46}, {0xC0, 0, 32}});
    sys.resize(sys.size() - 1);
    fixture::PacketOptions po;
    po.pts = 1;
    MpsBytes pkt = fixture::PacketHeader(0xE0, 10, po);
    pkt.resize(9);
    MpsBytes stuffed(40, 0xFF);  // twenty stuffing bytes are not all skipped
    stuffed[0] = 0;
    stuffed[1] = 0;
    stuffed[2] = 1;
    stuffed[3] = 0xE0;
    stuffed[4] = 0;
    stuffed[5] = 30;
    for (const MpsBytes& b : {pack, sys, pkt}) {
        Exec(b, &consumed, &mask);
        EXPECT_EQ(consumed, 0);
    }
    Exec(Cat({fixture::PackHeader(0, 12000), pkt}), &consumed, &mask);
    EXPECT_EQ(consumed, 12);
    EXPECT_EQ(mask, 0x50000);
    EXPECT_EQ(calls_.packets, 0);
    EXPECT_EQ(calls_.sysHeaders, 0);
    const MpsPktInf inf = Exec(stuffed, &consumed, &mask);
    // Stuffing stops after 16 bytes; the 17th 0xFF is read as "no time stamps".
    EXPECT_EQ(consumed, 6 + 16 + 1);
    EXPECT_EQ(inf.pts_high, -1);
}

TEST_F(MpsTest, BadHandlesReport) {
    MPS other = MPS_Create();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(MPS_Create(), nullptr);
    MPS_Destroy(other);
    int32_t consumed = 5, mask = 5;
    const uint8_t b[4] = {0, 0, 1, 0xBA};
    EXPECT_EQ(MPS_Exec(other, b, 4, &consumed, &mask), static_cast<int32_t>(0xFF020301));
    EXPECT_EQ(consumed, 0);
    EXPECT_EQ(MPS_SetPktCb(other, nullptr, nullptr), -1);
    MPS_Destroy(other);
    ASSERT_EQ(calls_.errors.size(), 2u);
    EXPECT_EQ(calls_.errors[0], static_cast<int32_t>(0xFF020301));
    EXPECT_EQ(calls_.errors[1], static_cast<int32_t>(0xFF020103));
}

// Walks a movie the way the supply code does: find a start code, parse, take the
// payload, until the end code.
struct Walked {
    MpsBytes video, audio;
    std::vector<fixture::MuxedPacket> packets;
    bool ended = false;
};

Walked Walk(MPS mps, const MpsBytes& file) {
    Walked w;
    w.ended = movie_walk::Walk(mps, file, [&w](const MpsPktInf& inf, const uint8_t* payload, size_t offset) {
        if (inf.kind != kMpsKindVideo && inf.kind != kMpsKindAudio) return;
        MpsBytes& out = inf.kind == kMpsKindVideo ? w.video : w.audio;
        const size_t n = static_cast<size_t>(inf.payload_length);
        out.insert(out.end(), payload, payload + n);
        w.packets.push_back({static_cast<uint8_t>(inf.stream_id), movie_walk::Pts(inf), offset, n});
    });
    return w;
}

TEST_F(MpsTest, WalkingTheFirstMovieGivesBackItsStreams) {
    REQUIRE_REFERENCE_DECODER();
    for (int64_t start : {int64_t{0}, int64_t{0x100000000LL} + 12345}) {
        SCOPED_TRACE(start);
        MpsBytes video, adx;
        const fixture::MuxedMovie m = fixture::MakeMv320(2, start, &video, &adx);
        ASSERT_FALSE(m.file.empty());
        EXPECT_EQ(m.file.size() % 2048, 0u);
        const Walked w = Walk(mps_, m.file);
        EXPECT_TRUE(w.ended);
        EXPECT_EQ(w.video, video);
        EXPECT_EQ(w.audio, adx);
        ASSERT_EQ(w.packets.size(), m.packets.size());
        // A video packet carries a PTS exactly when a picture start code begins in it;
        // the sound's first packet carries one too.
        std::vector<size_t> starts;
        for (size_t i = 0; i + 3 < video.size(); ++i) {
            if (video[i] == 0 && video[i + 1] == 0 && video[i + 2] == 1 && video[i + 3] == 0) starts.push_back(i);
        }
        EXPECT_EQ(starts.size(), 90u);
        size_t vpos = 0, next = 0;
        bool firstAudio = true;
        for (size_t i = 0; i < w.packets.size(); ++i) {
            EXPECT_EQ(w.packets[i].id, m.packets[i].id);
            EXPECT_EQ(w.packets[i].pts, m.packets[i].pts);
            EXPECT_EQ(w.packets[i].offset, m.packets[i].offset);
            if (w.packets[i].id == 0xC0) {
                EXPECT_EQ(w.packets[i].pts >= 0, firstAudio);
                if (firstAudio) {
                    EXPECT_EQ(w.packets[i].pts, start);
                }
                firstAudio = false;
                continue;
            }
            const size_t end = vpos + w.packets[i].length;
            bool starting = false;
            while (next < starts.size() && starts[next] < end) {
                starting = true;
                ++next;
            }
            EXPECT_EQ(w.packets[i].pts >= 0, starting) << "video packet at " << vpos;
            if (starting) {
                EXPECT_GT(w.packets[i].pts, start);
            }
            vpos = end;
        }
    }
}

}  // namespace
