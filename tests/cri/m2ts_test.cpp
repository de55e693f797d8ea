// The transport-stream demultiplexer over builder packets: sync and gap tracking,
// adaptation-only packets, duplicates, program tables, PES packets with and without
// a length, garbage, broken fields; and Debian's transport stream of the first movie.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cri/sofdec/m2ts.h"
#include "support/reference_decoder.h"
#include "support/ts_scan.h"
#include "tools/fixture/movie_writer.h"
#include "tools/fixture/ts_writer.h"

namespace {

using fixture::JoinPackets;
using fixture::Packetize;
using fixture::PesPacket;
using Packets = std::vector<std::vector<uint8_t>>;

constexpr int32_t kVideoPid = 0x100, kAudioPid = 0x101, kPmtPid = 0x1000;

// A demultiplexer over an input held whole in a memory joint, with ring joints
// (and room to read a packet in one piece) for the PES data and the outputs.
class Demux {
public:
    explicit Demux(std::vector<uint8_t> bytes, bool fixedPids = true) : in_(std::move(bytes)) {
        M2T_Init();
        M2PES_Init();
        M2TSD_Init();
        input_ = SJMEM_Create(in_.empty() ? scratch_ : in_.data(), static_cast<int32_t>(in_.size()));
        h_ = M2TSD_Create(work_, sizeof(work_), 2);
        for (int s = 0; s < 2; ++s) {
            pesMem_[s].resize(2 * kRing);
            outMem_[s].resize(2 * kRing);
            pes_[s] = SJRBF_Create(pesMem_[s].data(), kRing, kRing);
            out_[s] = SJRBF_Create(outMem_[s].data(), kRing, kRing);
            M2TSD_SetStream(h_, s, fixedPids ? (s == 0 ? kVideoPid : kAudioPid) : -1, pes_[s], out_[s]);
        }
        M2TSD_SetInput(h_, input_);
        M2TSD_SetPesCb(
            h_,
            [](void* user, int32_t id, int32_t, int32_t high) {
                auto* self = static_cast<Demux*>(user);
                if (id >= 0xE0) ++self->videoPes;
                if (id >= 0xE0 && high >= 0) ++self->timedVideo;
            },
            this);
    }
    ~Demux() {
        M2TSD_Destroy(h_);
        for (int s = 0; s < 2; ++s) {
            SJ_Destroy(pes_[s]);
            SJ_Destroy(out_[s]);
        }
        SJ_Destroy(input_);
        M2TSD_Finish();
        M2PES_Finish();
        M2T_Finish();
    }
    void Run() {
        M2TSD_TermInput(h_);
        for (int i = 0; i < 10000 && M2TSD_GetState(h_) != 4; ++i) {
            M2TSD_Exec(h_);
            skipped += M2TSD_GetSkipped(h_);
            Drain();
        }
        Drain();
    }
    M2TSD h() { return h_; }
    std::vector<uint8_t> got[2];
    int32_t skipped = 0;
    int32_t timedVideo = 0;
    int32_t videoPes = 0;

private:
    static constexpr int32_t kRing = 1 << 17;
    void Drain() {
        for (int s = 0; s < 2; ++s) {
            SjChunk c{nullptr, 0};
            while (SJ_GetChunk(out_[s], kSjLineData, kSjAll, &c), c.length > 0) {
                got[s].insert(got[s].end(), c.data, c.data + c.length);
                SJ_PutChunk(out_[s], kSjLineFree, &c);
            }
        }
    }
    std::vector<uint8_t> in_;
    uint8_t scratch_[8];
    SJ input_ = nullptr;
    alignas(8) uint8_t work_[M2tsdWorkSize(2) + 128];
    M2TSD h_ = nullptr;
    std::vector<uint8_t> pesMem_[2], outMem_[2];
    SJ pes_[2], out_[2];
};

std::vector<uint8_t> M2tsBytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7 + seed) % 251 + 2);  // no 00 00 01
    return v;
}

// Video PES packets of a few pictures, packetised.
Packets VideoPackets(const std::vector<std::vector<uint8_t>>& pictures, bool zeroLength, int32_t* cc) {
    Packets out;
    int64_t pts = 9000;
    for (const std::vector<uint8_t>& p : pictures) {
        const Packets ps = Packetize(kVideoPid, PesPacket(0xE0, p, pts, zeroLength), cc);
        out.insert(out.end(), ps.begin(), ps.end());
        pts += 3003;
    }
    return out;
}

std::vector<uint8_t> Concat(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(M2tsTest, SyncSearchAndGapTracking) {
    int32_t cc = 0;
    const std::vector<std::vector<uint8_t>> pictures = {M2tsBytes(1000, 1), M2tsBytes(700, 2), M2tsBytes(1500, 3)};
    const Packets packets = VideoPackets(pictures, false, &cc);
    for (int32_t gap : {0, 4, 23}) {
        std::vector<uint8_t> s = JoinPackets(packets, gap, gap >= 4 ? 0x123456 : -1);
        s.insert(s.begin(), 5, 0x11);  // garbage before the first sync
        int32_t found = 0;
        EXPECT_EQ(m2t_SearchSync(s.data(), static_cast<int32_t>(s.size()), &found), 5);
        EXPECT_EQ(found, gap);
        Demux d(s);
        d.Run();
        EXPECT_TRUE(d.got[0] == Concat(pictures)) << gap;
        EXPECT_EQ(d.skipped, 5) << gap;
    }
    // A counter that moves two bytes later (gap 6) or earlier (gap 2) for one packet.
    std::vector<uint8_t> s;
    int32_t counter = 100;
    for (size_t i = 0; i < packets.size(); ++i) {
        std::vector<uint8_t> p = packets[i];
        std::vector<uint8_t> g(4, 0);
        int32_t at = 0;
        if (i == 3) g.assign(6, 0), at = 2;  // gap 6, the counter 2 bytes later
        if (i == 6) {                        // gap 2, the counter 2 bytes earlier (over the packet's tail)
            g.assign(2, 0);
            at = -2;
        }
        s.insert(s.end(), p.begin(), p.end());
        s.insert(s.end(), g.begin(), g.end());
        const size_t base = s.size() - g.size() + static_cast<size_t>(at + 2) - 2;
        s[base] = static_cast<uint8_t>(counter >> 16);
        s[base + 1] = static_cast<uint8_t>(counter >> 8);
        s[base + 2] = static_cast<uint8_t>(counter);
        ++counter;
    }
    // Packet 6's last two payload bytes carry the counter now: only the length is compared.
    Demux d(s);
    d.Run();
    EXPECT_EQ(d.skipped, 0);  // the gap followed the counter: sync never lost
    EXPECT_EQ(d.got[0].size(), Concat(pictures).size());
}

TEST(M2tsTest, AdaptationOnlyDuplicatesAndCounters) {
    int32_t cc = 0;
    const std::vector<std::vector<uint8_t>> pictures = {M2tsBytes(900, 4), M2tsBytes(400, 5)};
    Packets packets = VideoPackets(pictures, false, &cc);
    fixture::TsPacketSpec af;
    af.pid = kVideoPid;
    af.afc = 2;
    af.cc = 1;  // no payload: the counter of the packet before it stays
    packets.insert(packets.begin() + 2, fixture::TsPacket(af));
    packets.insert(packets.begin() + 4, packets[3]);  // a repeated packet
    for (int32_t gap : {0, 4}) {
        Demux d(JoinPackets(packets, gap, gap ? 0 : -1));
        d.Run();
        EXPECT_TRUE(d.got[0] == Concat(pictures)) << gap;
        EXPECT_EQ(d.skipped, 0) << gap;
        EXPECT_EQ(M2TSD_GetCounters()->duplicates, 1) << gap;
        EXPECT_EQ(M2TSD_GetCounters()->continuity_errors, 0) << gap;
    }
}

TEST(M2tsTest, ProgramTables) {
    const auto psi = [](int32_t pid, const std::vector<uint8_t>& section) {
        fixture::TsPacketSpec s;
        s.pid = pid;
        s.pusi = true;
        s.payload = section;
        return fixture::TsPacket(s);
    };
    int32_t cc = 0;
    const std::vector<std::vector<uint8_t>> pictures = {M2tsBytes(300, 6)};
    // A program association section longer than its packet comes first: skipped.
    std::vector<uint8_t> tooLong = fixture::PatSection({{1, 0x777}});
    tooLong[2] = 0xB3, tooLong[3] = 0xFF;
    Packets packets = {psi(0, tooLong), psi(0, fixture::PatSection({{0, 0x10}, {1, kPmtPid}})),
                       psi(kPmtPid, fixture::PmtSection(kVideoPid, {{2, kVideoPid}, {15, kAudioPid}}))};
    const Packets video = VideoPackets(pictures, false, &cc);
    packets.insert(packets.end(), video.begin(), video.end());
    {
        Demux d(JoinPackets(packets, 0), false);
        d.Run();
        EXPECT_EQ(M2TSD_GetPmtPid(d.h()), kPmtPid);
        EXPECT_EQ(M2TSD_IsPsiPending(d.h()), 0);
        int32_t type = 0, pid = 0;
        M2TSD_GetSlot(d.h(), 0, &type, &pid);
        EXPECT_EQ(type, 2);
        EXPECT_EQ(pid, kVideoPid);
        M2TSD_GetSlot(d.h(), 1, &type, &pid);
        EXPECT_EQ(type, 15);
        EXPECT_EQ(pid, kAudioPid);
        EXPECT_TRUE(d.got[0] == pictures[0]);
        EXPECT_EQ(M2TSD_GetCounters()->broken, 1);
    }
    packets[2] = psi(kPmtPid, fixture::PmtSection(kVideoPid, {{6, 0x200}}));
    Demux d(JoinPackets(packets, 0), false);
    d.Run();
    EXPECT_EQ(M2TSD_IsPsiPending(d.h()), 1);
    EXPECT_TRUE(d.got[0].empty());
}

TEST(M2tsTest, LengthZeroPesGarbageAndTheLastPacket) {
    int32_t cc = 0;
    std::vector<uint8_t> withSequence = M2tsBytes(600, 7);
    withSequence[100] = 0, withSequence[101] = 0, withSequence[102] = 1, withSequence[103] = 0xB3;
    const std::vector<std::vector<uint8_t>> pictures = {withSequence, M2tsBytes(800, 8), M2tsBytes(350, 9)};
    // Garbage in front of the first PES start code, inside the first packet.
    std::vector<uint8_t> first = PesPacket(0xE0, pictures[0], 9000, true);
    first.insert(first.begin(), {0x12, 0x34, 0x00, 0x00, 0x56});
    Packets packets = Packetize(kVideoPid, first, &cc);
    for (size_t i = 1; i < pictures.size(); ++i) {
        const Packets ps = Packetize(kVideoPid, PesPacket(0xE0, pictures[i], 9000 + 3003 * int64_t(i), true), &cc);
        packets.insert(packets.end(), ps.begin(), ps.end());
    }
    Demux d(JoinPackets(packets, 0));
    d.Run();
    // The sequence start code inside the first picture does not end it, and the
    // last picture comes out once the input has ended.
    EXPECT_TRUE(d.got[0] == Concat(pictures)) << d.got[0].size();
    EXPECT_EQ(d.timedVideo, 3);
    EXPECT_EQ(M2TSD_GetState(d.h()), 4);
}

TEST(M2tsTest, BrokenFieldsAreSkippedAndCounted) {
    int32_t cc = 0;
    const std::vector<std::vector<uint8_t>> pictures = {M2tsBytes(500, 10), M2tsBytes(300, 11)};
    Packets packets = VideoPackets(pictures, false, &cc);
    fixture::TsPacketSpec bad;
    bad.pid = kVideoPid;
    bad.afc = 3;
    bad.afLength = 200;  // longer than the packet
    bad.payload = M2tsBytes(10, 1);
    packets.insert(packets.begin() + 1, fixture::TsPacket(bad));
    // A PES whose header data runs past its packet: skipped whole.
    std::vector<uint8_t> pes = PesPacket(0xE0, M2tsBytes(40, 12), -1, false);
    pes[8] = 250;
    const Packets broken = Packetize(kVideoPid, pes, &cc);
    packets.insert(packets.end(), broken.begin(), broken.end());
    const Packets tail = VideoPackets({M2tsBytes(200, 13)}, false, &cc);
    packets.insert(packets.end(), tail.begin(), tail.end());
    Demux d(JoinPackets(packets, 0));
    d.Run();
    EXPECT_EQ(M2TSD_GetCounters()->broken, 2);
    EXPECT_TRUE(d.got[0] == Concat({pictures[0], pictures[1], M2tsBytes(200, 13)}));
}

TEST(M2tsTest, DebiansStreamOfTheFirstMovie) {
    REQUIRE_REFERENCE_DECODER();
    std::vector<uint8_t> video, tone;
    const std::vector<uint8_t> ts = fixture::MakeMv320Ts(&video, &tone);
    ASSERT_FALSE(ts.empty());
    Demux d(ts, false);
    d.Run();
    EXPECT_TRUE(d.got[0] == video) << d.got[0].size() << " of " << video.size();
    EXPECT_TRUE(d.got[1] == tone) << d.got[1].size() << " of " << tone.size();
    // One PES packet a picture; time stamps where the muxer wrote them (counted
    // here from the PES headers at the start of each video packet).
    EXPECT_EQ(d.videoPes, 90);
    const int32_t timed = static_cast<int32_t>(ts_scan::PesStamps(ts, 0x100).size());
    EXPECT_GT(timed, 0);
    EXPECT_EQ(d.timedVideo, timed);
}

}  // namespace
