// The movie stream code.
//   BM_MovieWalk         a 100 MB program stream of the builder's muxer walked as the
//                        supply does (start-code search, demultiplexer, payload copy
//                        into the video and sound streams): MB_per_s beside
//                        copy_MB_per_s (a plain copy of the same bytes, same run)
//   BM_StartCodeSearch   16 MB of random bytes searched to the end, MB_per_s per
//                        selector (arg); BM_MpsStartCodeSearch the demultiplexer's
//                        rolling search on the same bytes
//   BM_ProgramStreamSupply  the same 100 MB stream through a handle's input buffer
//                        and program-stream transfer into its video and audio
//                        buffers: MB_per_s beside copy_MB_per_s
//   BM_TransportStreamDemux 100 MB of builder transport packets (arg 0) or of random
//                        bytes (arg 1) through the transport-stream demultiplexer
//   BM_Adjust, BM_FrameDue, BM_IsSkip  the clock adjuster, the due test and the
//                        skip rules, time per call
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/side_timer.h"
#include "cri/sofdec/m2ts.h"
#include "cri/sofdec/mps.h"
#include "cri/sofdec/sfd.h"
#include "cri/sofdec/sfd_bytes.h"
#include "cri/sofdec/sfd_supply.h"
#include "cri/sofdec/sfd_time.h"
#include "cri/sofdec/sfd_xfer.h"
#include "cri/sofdec/sftim.h"
#include "tools/fixture/movie_writer.h"
#include "tools/fixture/ts_writer.h"

namespace {

// Bytes without any 00 00 01 prefix.
std::vector<uint8_t> NoCodes(size_t n, std::mt19937& rng) {
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) b = static_cast<uint8_t>(rng() % 255 + 1);
    return v;
}

const fixture::MuxedMovie& BigMovie() {
    static const fixture::MuxedMovie movie = [] {
        std::mt19937 rng(11);
        // About 80 MB of video: a picture start every 4 KB (GOPs of 15), and sound.
        std::vector<uint8_t> video = NoCodes(80u << 20, rng);
        for (size_t at = 0, n = 0; at + 8 < video.size(); at += 4096, ++n) {
            const uint8_t code[6] = {
                0, 0, 1, 0, static_cast<uint8_t>((n % 15) >> 2), static_cast<uint8_t>((n % 15) << 6)};
            std::memcpy(video.data() + at, code, 6);
        }
        const std::vector<uint8_t> adx = NoCodes(20u << 20, rng);
        fixture::MuxOptions o;
        o.audioHeaderSize = 0;
        return fixture::MuxMovie(video, adx, o);
    }();
    return movie;
}

void BM_MovieWalk(benchmark::State& state) {
    const std::vector<uint8_t>& f = BigMovie().file;
    std::vector<uint8_t> video(f.size()), audio(f.size()), copy(f.size());
    std::vector<uint8_t> work(MpsWorkSize(1));
    MPS_Init(1, work.data());
    MPS mps = MPS_Create();
    SideTimer walk, plain;
    for (auto _ : state) {
        auto t0 = SideTimer::Clock::now();
        size_t pos = 0, v = 0, a = 0;
        while (pos < f.size()) {
            const uint8_t* at = sfd_SearchStartCode(f.data() + pos, static_cast<int32_t>(f.size() - pos), -0x10000);
            if (at == nullptr) break;
            pos = static_cast<size_t>(at - f.data());
            int32_t consumed, mask;
            MPS_Exec(mps, at, static_cast<int32_t>(f.size() - pos), &consumed, &mask);
            if (mask & 0x80000) break;
            pos += static_cast<size_t>(consumed);
            if (mask & 0x40000) {
                MpsPktInf inf;
                MPS_GetPktInf(mps, &inf);
                const size_t n = static_cast<size_t>(inf.payload_length);
                if (inf.kind == kMpsKindVideo) {
                    std::memcpy(video.data() + v, f.data() + pos, n);
                    v += n;
                } else if (inf.kind == kMpsKindAudio) {
                    std::memcpy(audio.data() + a, f.data() + pos, n);
                    a += n;
                }
                pos += n;
            }
        }
        benchmark::DoNotOptimize(v + a);
        auto t1 = SideTimer::Clock::now();
        std::memcpy(copy.data(), f.data(), f.size());
        benchmark::ClobberMemory();
        auto t2 = SideTimer::Clock::now();
        walk.Add(t0, t1);
        plain.Add(t1, t2);
    }
    MPS_Finish();
    const double mb = static_cast<double>(f.size()) / 1e6;
    state.counters["MB_per_s"] = mb * static_cast<double>(state.iterations()) / walk.total;
    state.counters["copy_MB_per_s"] = mb * static_cast<double>(state.iterations()) / plain.total;
    state.counters["best_MB_per_s"] = mb / walk.best;
    state.counters["best_copy_MB_per_s"] = mb / plain.best;
}
BENCHMARK(BM_MovieWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::vector<uint8_t>& RandomBytes() {
    static const std::vector<uint8_t> bytes = [] {
        std::mt19937 rng(7);
        std::vector<uint8_t> v(16u << 20);
        for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
        return v;
    }();
    return bytes;
}

template <const uint8_t* (*Search)(const uint8_t*, int32_t, int32_t)>
void SearchAll(benchmark::State& state) {
    const std::vector<uint8_t>& b = RandomBytes();
    const int32_t selector = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        size_t pos = 0, found = 0;
        while (pos < b.size()) {
            const uint8_t* at = Search(b.data() + pos, static_cast<int32_t>(b.size() - pos), selector);
            if (at == nullptr) break;
            ++found;
            pos = static_cast<size_t>(at - b.data()) + 1;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["MB_per_s"] = benchmark::Counter(
        static_cast<double>(b.size()) / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_StartCodeSearch(benchmark::State& state) { SearchAll<sfd_SearchStartCode>(state); }
void BM_MpsStartCodeSearch(benchmark::State& state) { SearchAll<mps_SearchStartCode>(state); }
BENCHMARK(BM_StartCodeSearch)
    ->Arg(0x10000)
    ->Arg(0x20000)
    ->Arg(0x40000)
    ->Arg(0x80000)
    ->Arg(-0x10000)
    ->Arg(-1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MpsStartCodeSearch)->Arg(0x10000)->Arg(0x40000)->Arg(-1)->Unit(benchmark::kMillisecond);

// Rows 2 and 3 of the supply benchmark: take everything.
int32_t Drop(SFD sfd, int32_t row_buffer) {
    SjChunk c[2];
    sfd_Consume(sfd, row_buffer, sfd_GetReadArea(sfd, row_buffer, c));
    return 0;
}
int32_t DropVideo(SFD sfd, intptr_t, intptr_t) { return Drop(sfd, 1); }
int32_t DropAudio(SFD sfd, intptr_t, intptr_t) { return Drop(sfd, 2); }
int32_t Nothing(SFD, intptr_t, intptr_t) { return 0; }
SfdTransferTable Taker(SfdSlotFn exec) {
    SfdTransferTable t;
    for (SfdSlotFn& f : t.slot) f = Nothing;
    t.slot[kSfdSlotExec] = exec;
    return t;
}

void BM_ProgramStreamSupply(benchmark::State& state) {
    const std::vector<uint8_t>& f = BigMovie().file;
    std::vector<uint8_t> copy(f.size());
    const SfdTransferTable video = Taker(DropVideo), audio = Taker(DropAudio);
    const SfdTransferTable* lib[] = {sfd_ProgramStreamTable(), nullptr};
    const SfdInitParam param{lib, 59940};
    SFD_Init(&param);
    SideTimer supply, plain;
    std::vector<uint8_t> work(262144 + 262144 + 2048 + 65536);
    for (auto _ : state) {
        auto h = std::make_unique<SfdHandle>();
        const SfdTransferTable* rows[kSfdRows] = {sfd_InputTable(), sfd_ProgramStreamTable(), &video, &audio};
        sfd_SetupHandle(h.get(), rows);
        const int32_t sizes[7] = {262144, 262144 + 2048, 65536, 0, 0, 0, 0};
        sfd_CreateBuffers(h.get(), work.data(), sizes, 0);
        sfd_CallRow(h.get(), 1, kSfdSlotCreate, 0, 0);
        auto t0 = SideTimer::Clock::now();
        size_t pos = 0;
        while (!(sfd_IsBufTerm(h.get(), 1) && sfd_IsBufTerm(h.get(), 2))) {
            SjChunk c[2];
            sfd_InputGetWrite(h.get(), c);
            size_t n = 0;
            for (const SjChunk& k : c) {
                const size_t m = std::min(f.size() - pos - n, static_cast<size_t>(k.length));
                std::memcpy(k.data, f.data() + pos + n, m);
                n += m;
            }
            sfd_InputAddWrite(h.get(), static_cast<int32_t>(n));
            pos += n;
            if (pos == f.size()) sfd_SetBufTerm(h.get(), 0, 1);
            for (int32_t row : {0, 1, 2, 3}) sfd_CallRow(h.get(), row, kSfdSlotExec, 0, 0);
        }
        auto t1 = SideTimer::Clock::now();
        std::memcpy(copy.data(), f.data(), f.size());
        benchmark::ClobberMemory();
        auto t2 = SideTimer::Clock::now();
        supply.Add(t0, t1);
        plain.Add(t1, t2);
        sfd_CallRow(h.get(), 1, kSfdSlotDestroy, 0, 0);
        sfd_ReleaseHandle(h.get());
    }
    SFD_Finish();
    const double mb = static_cast<double>(f.size()) / 1e6;
    state.counters["MB_per_s"] = mb * static_cast<double>(state.iterations()) / supply.total;
    state.counters["copy_MB_per_s"] = mb * static_cast<double>(state.iterations()) / plain.total;
}
BENCHMARK(BM_ProgramStreamSupply)->Unit(benchmark::kMillisecond)->UseRealTime();

// About 100 MB of transport packets: video PES packets of 32 KB with time stamps.
const std::vector<uint8_t>& BigTransportStream() {
    static const std::vector<uint8_t> ts = [] {
        std::mt19937 rng(13);
        const std::vector<uint8_t> body = NoCodes(32768, rng);
        std::vector<uint8_t> out;
        int32_t cc = 0;
        for (int64_t pts = 0; out.size() < (100u << 20); pts += 3003) {
            for (const std::vector<uint8_t>& p :
                 fixture::Packetize(0x100, fixture::PesPacket(0xE0, body, pts, false), &cc))
                out.insert(out.end(), p.begin(), p.end());
        }
        return out;
    }();
    return ts;
}

void BM_TransportStreamDemux(benchmark::State& state) {
    static std::vector<uint8_t> noise;
    if (state.range(0) == 1 && noise.empty()) {
        std::mt19937 rng(17);
        noise.resize(100u << 20);
        for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
    }
    std::vector<uint8_t>& in = state.range(0) == 0 ? const_cast<std::vector<uint8_t>&>(BigTransportStream()) : noise;
    constexpr int32_t kRing = 1 << 18;
    std::vector<uint8_t> pesMem(2 * kRing), outMem(2 * kRing);
    alignas(128) static uint8_t work[M2tsdWorkSize(1) + 128];
    M2T_Init();
    M2PES_Init();
    M2TSD_Init();
    for (auto _ : state) {
        SJ input = SJMEM_Create(in.data(), static_cast<int32_t>(in.size()));
        SJ pes = SJRBF_Create(pesMem.data(), kRing, kRing);
        SJ out = SJRBF_Create(outMem.data(), kRing, kRing);
        M2TSD h = M2TSD_Create(work, sizeof(work), 1);
        M2TSD_SetInput(h, input);
        M2TSD_SetStream(h, 0, 0x100, pes, out);
        M2TSD_TermInput(h);
        size_t got = 0;
        while (M2TSD_GetState(h) != 4) {
            M2TSD_Exec(h);
            SjChunk c{nullptr, 0};
            while (SJ_GetChunk(out, kSjLineData, kSjAll, &c), c.length > 0) {
                got += static_cast<size_t>(c.length);
                SJ_PutChunk(out, kSjLineFree, &c);
            }
        }
        benchmark::DoNotOptimize(got);
        M2TSD_Destroy(h);
        SJ_Destroy(out);
        SJ_Destroy(pes);
        SJ_Destroy(input);
    }
    M2TSD_Finish();
    M2PES_Finish();
    M2T_Finish();
    state.counters["MB_per_s"] = benchmark::Counter(
        static_cast<double>(in.size()) / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TransportStreamDemux)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Adjust(benchmark::State& state) {
    SftimAdjuster r;
    sftim_InitAdjuster(&r);
    int64_t m = 0, h = 0;
    for (auto _ : state) {
        m += 800;
        h += 166833;
        benchmark::DoNotOptimize(sftim_Adjust(&r, m - (m % 4096), 48000, h, 10'000'000));
    }
}
BENCHMARK(BM_Adjust);

struct TimedHandle {
    TimedHandle() {
        const SfdInitParam param{nullptr, 59940};
        SFD_Init(&param);
        const SfdTransferTable* rows[kSfdRows] = {sfd_InputTable(),   nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  sfd_VideoOutTable()};
        rows[2] = &table;
        sfd_SetupHandle(h.get(), rows);
        h->state = 4;
        h->cond[15] = kSfdSyncClock;
        SFD_SetClockFn(
            h.get(), [](void*, int32_t* c, int32_t* u) { *c = 600000, *u = 60000; }, nullptr);
        sftim_UpdateTime(h.get());
        h->time.mark_set = 1;
    }
    ~TimedHandle() {
        sfd_ReleaseHandle(h.get());
        SFD_Finish();
    }
    SfdTransferTable table = Taker(Nothing);
    std::unique_ptr<SfdHandle> h = std::make_unique<SfdHandle>();
};

void BM_FrameDue(benchmark::State& state) {
    TimedHandle t;
    int32_t a = 590000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sfd_IsFrameDue(t.h.get(), a, 60000));
        a = a >= 610000 ? 590000 : a + 17;
    }
}
BENCHMARK(BM_FrameDue);

void BM_IsSkip(benchmark::State& state) {
    TimedHandle t;
    SfdPicInfo pic{};
    int32_t n = 0;
    for (auto _ : state) {
        pic.type = n % 15 == 0 ? 1 : n % 3 == 0 ? 2 : 3;
        pic.gop_start = n % 15 == 0;
        pic.time = n * 2002;
        pic.unit = 60000;
        const char* reason = nullptr;
        benchmark::DoNotOptimize(sfd_isSkip(t.h.get(), &pic, &reason));
        ++n;
    }
}
BENCHMARK(BM_IsSkip);

}  // namespace
