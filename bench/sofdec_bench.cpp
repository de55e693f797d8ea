// The movie stream code.
//   BM_MovieWalk         a 100 MB program stream of the builder's muxer walked as the
//                        supply does (start-code search, demultiplexer, payload copy
//                        into the video and sound streams): MB_per_s beside
//                        copy_MB_per_s (a plain copy of the same bytes, same run)
//   BM_StartCodeSearch   16 MB of random bytes searched to the end, MB_per_s per
//                        selector (arg); BM_MpsStartCodeSearch the demultiplexer's
//                        rolling search on the same bytes
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/side_timer.h"
#include "cri/sofdec/mps.h"
#include "cri/sofdec/sfd_bytes.h"
#include "tools/fixture/movie_writer.h"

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

}  // namespace
