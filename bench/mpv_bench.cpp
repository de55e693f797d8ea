// Movie video decoding speed: pictures per second of both block pipelines decoding
// test-encoded streams from memory, alone and with conversion of every picture to
// 32-bit colour, beside the reference decoder (Debian's ffmpeg, one thread) on the
// same stream in the same run. The reference runs as a child process; its CPU time
// (user + system) for the stream looped ten times, less that for one pass, leaves
// its start-up out. On a shared, loaded machine single timings scatter widely, so
// the reference's times are the best of three runs each (more when needed), and
// ours are given both as the benchmark's mean and as the best pass over the stream.
//   pictures_per_s        our decoding rate (mean CPU time of this thread)
//   pictures_per_s_best   the same from the fastest pass
//   ref_pictures_s        the reference's rate (decode only, or decode + BGRA), best of three or more runs
//   ratio, ratio_best     ours over the reference's (goal: at least 0.5 with conversion)
// Also the transforms in time per block and the colour conversion in Mpixel/s beside
// a plain copy of the output size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cri/adx/sj.h"
#include "cri/sofdec/cft.h"
#include "cri/sofdec/mpv/mpv.h"
#include "cri/sofdec/mpv/mpv_dct.h"

namespace {

struct Stream {
    const char* name;
    const char* source;
    const char* rate;
    std::string file;
    std::vector<uint8_t> data;
    int pictures = 0;
    double ref_decode = 0, ref_bgra = 0;  // pictures per second
};

Stream g_streams[] = {
    {"320x240", "testsrc2=size=320x240:rate=30000/1001", "1150k", {}, {}, 0, 0, 0},
    {"720x480", "testsrc2=size=720x480:rate=30000/1001", "6000k", {}, {}, 0, 0, 0},
    {"1024x768noisy", "testsrc2=size=1024x768:rate=30,noise=alls=25:allf=t", "20000k", {}, {}, 0, 0, 0},
};

double ChildCpu(const std::string& command) {
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    if (std::system(command.c_str()) != 0) return -1;
    getrusage(RUSAGE_CHILDREN, &after);
    auto seconds = [](const rusage& r) {
        return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
    };
    return seconds(after) - seconds(before);
}

Stream& Prepare(int index) {
    Stream& s = g_streams[index];
    if (!s.data.empty()) return s;
    s.file = "/tmp/korvale-mpv-bench-" + std::to_string(getpid()) + "-" + s.name + ".m1v";
    const std::string encode = std::string("ffmpeg -v error -nostdin -y -f lavfi -i '") + s.source +
                               "' -frames:v 60 -threads 1 -c:v mpeg1video -g 15 -bf 2 -flags +cgop "
                               "-sc_threshold 1000000000 -b:v " +
                               s.rate + " -f mpeg1video '" + s.file + "'";
    if (std::system(encode.c_str()) != 0) return s;
    if (FILE* f = std::fopen(s.file.c_str(), "rb")) {
        uint8_t block[65536];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0) s.data.insert(s.data.end(), block, block + n);
        std::fclose(f);
    }
    s.pictures = 60;
    const std::string base = "ffmpeg -v error -nostdin -threads 1 -filter_threads 1 ";
    for (int bgra = 0; bgra < 2; ++bgra) {
        const std::string tail = std::string(" -i '") + s.file + "' -fps_mode passthrough " +
                                 (bgra ? "-pix_fmt bgra " : "") + "-f null - 2>/dev/null";
        // Best of three runs each; on a busy machine the start-up's spread can
        // swallow a small stream's nine extra loops, so up to ten runs are taken
        // until the looped run costs more than the single one. A failed run
        // (a negative time) is not counted.
        double looped = 1e30, once = 1e30;
        for (int run = 0; run < 10 && (run < 3 || looped <= once); ++run) {
            if (const double t = ChildCpu(base + "-stream_loop 9" + tail); t >= 0) looped = std::min(looped, t);
            if (const double t = ChildCpu(base + tail); t >= 0) once = std::min(once, t);
        }
        const double rate = looped > once && looped < 1e30 ? 9.0 * s.pictures / (looped - once) : 0;
        (bgra ? s.ref_bgra : s.ref_decode) = rate;
    }
    return s;
}

// Decodes the stream once into three rotating buffers; converts each picture when asked.
struct Decoder {
    std::vector<uint8_t> work;
    MPV mpv = nullptr;
    std::unique_ptr<uint8_t, decltype(&std::free)> memory{nullptr, &std::free};
    std::vector<uint32_t> argb;
    MpvPicture planes[3]{};
    int width = 0, height = 0;

    explicit Decoder(int pipeline) {
        SJ_Init();
        SJMEM_Init();
        work.resize(MPV_WorkSize(4));
        MPV_Init(4, work.data());
        mpv = MPV_Create();
        MPV_SetCond(mpv, 11, pipeline);
    }
    ~Decoder() {
        MPV_Destroy(mpv);
        SJMEM_Finish();
        SJ_Finish();
    }
    void Run(std::vector<uint8_t>& data, size_t size, bool convert) {
        SJ sj = SJMEM_Create(data.data(), static_cast<int32_t>(size));
        int older = -1, newer = -1;
        while (MPV_DecodePicAtr(mpv, sj) == 0) {
            if (width == 0) {
                MpvPicAtr atr;
                MPV_GetPicAtr(mpv, &atr);
                width = atr.width;
                height = atr.height;
                MpvPicture probe{};
                const int32_t one = MPV_LayoutPlanes(width, height, nullptr, &probe);
                memory.reset(static_cast<uint8_t*>(std::aligned_alloc(128, 3 * static_cast<size_t>(one))));
                for (int i = 0; i < 3; ++i) MPV_LayoutPlanes(width, height, memory.get() + i * one, &planes[i]);
                argb.resize(static_cast<size_t>(width) * height + 4);
            }
            MpvPicAtr atr;
            MPV_GetPicAtr(mpv, &atr);
            int target = 0;
            while (target == older || target == newer) ++target;
            MpvDecodeRequest request{};
            if (atr.picture_type == 3) {
                if (older >= 0) request.forward = planes[older];
                if (newer >= 0) request.backward = planes[newer];
            } else if (newer >= 0) {
                request.forward = planes[newer];
            }
            request.output = planes[target];
            MPV_DecodePicture(mpv, sj, &request);
            if (atr.picture_type != 3) {
                older = newer;
                newer = target;
            }
            if (convert) {
                const MpvPicture& p = planes[target];
                CftSrcBuf src{3,
                              {p.y, width, height, p.pitch_y},
                              {p.cb, width / 2, (height + 1) / 2, p.pitch_c},
                              {p.cr, width / 2, (height + 1) / 2, p.pitch_c}};
                uint8_t* out =
                    reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(argb.data()) + 15) & ~uintptr_t{15});
                CftDstBuf dst{1, out, width, height, 4 * width};
                CFT_CnvPrg(&src, &dst, nullptr);
            }
        }
        SJ_Destroy(sj);
    }
};

void BM_Decode(benchmark::State& state) {
    Stream& s = Prepare(static_cast<int>(state.range(0)));
    if (s.data.empty()) {
        state.SkipWithError("ffmpeg could not encode the stream");
        return;
    }
    const bool convert = state.range(2) != 0;
    Decoder decoder(static_cast<int>(state.range(1)));
    std::vector<uint8_t> data = s.data;
    const size_t size = data.size();
    data.resize(size + 8);
    auto thread_cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
    };
    double best = 1e30;
    for (auto _ : state) {
        const double start = thread_cpu();
        decoder.Run(data, size, convert);
        best = std::min(best, thread_cpu() - start);
    }
    state.SetLabel(s.name);
    const double ours = static_cast<double>(state.iterations()) * s.pictures;
    state.counters["pictures_per_s"] = benchmark::Counter(ours, benchmark::Counter::kIsRate);
    const double ref = convert ? s.ref_bgra : s.ref_decode;
    state.counters["ref_pictures_s"] = ref;
    // The benchmark's rate counters divide by CPU time of this thread.
    state.counters["ratio"] = benchmark::Counter(ref > 0 ? ours / ref : 0, benchmark::Counter::kIsRate);
    state.counters["pictures_per_s_best"] = s.pictures / best;
    state.counters["ratio_best"] = ref > 0 ? s.pictures / best / ref : 0;
}
BENCHMARK(BM_Decode)
    ->ArgsProduct({{0, 1, 2}, {1, 2}, {0, 1}})
    ->ArgNames({"stream", "pipeline", "bgra"})
    ->Unit(benchmark::kMillisecond);

void BM_Idct(benchmark::State& state) {
    std::mt19937 rng(1);
    alignas(16) static int16_t coef[64 * 256];
    alignas(16) static float fcoef[64 * 256];
    for (size_t i = 0; i < 64 * 256; ++i) {
        coef[i] = static_cast<int16_t>(static_cast<int>(rng() % 256) - 128);
        fcoef[i] = static_cast<float>(coef[i]) * 0.1f;
    }
    alignas(16) int16_t out[64];
    const int form = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int b = 0; b < 256; ++b) {
            switch (form) {
                case 0: dct_IdctPortable(coef + 64 * b, out, 1); break;
                case 1: dct_sse2_Idct(coef + 64 * b, out, 1); break;
                case 2: mpv_IdctFlt(fcoef + 64 * b, out, 1); break;
                default: mpv_sse_IdctFlt(fcoef + 64 * b, out, 1); break;
            }
            benchmark::DoNotOptimize(out);
        }
    }
    state.counters["s_per_block"] = benchmark::Counter(static_cast<double>(state.iterations()) * 256,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Forms: 0 fixed-point portable, 1 fixed-point SSE2, 2 single-precision portable, 3 single-precision SSE.
BENCHMARK(BM_Idct)->DenseRange(0, 3)->ArgNames({"form"});

void BM_Convert(benchmark::State& state) {
    const int w = 720, h = 480;
    std::vector<uint8_t> planes(static_cast<size_t>(w) * h * 2 + 64, 128);
    uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(planes.data()) + 15) & ~uintptr_t{15});
    std::vector<uint32_t> out(static_cast<size_t>(w) * h + 4);
    uint8_t* dst_base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(out.data()) + 15) & ~uintptr_t{15});
    CftSrcBuf src{
        3, {base, w, h, w}, {base + w * h, w / 2, h / 2, w / 2}, {base + w * h + w * h / 4, w / 2, h / 2, w / 2}};
    CftDstBuf dst{1, dst_base, w, h, 4 * w};
    const int form = static_cast<int>(state.range(0));
    std::vector<uint32_t> copy(out.size());
    CFT_Init();
    // The lane form's scalar steps are reached by taking SSE2 away for the run.
    if (form == 2) cft_ForceProbes(0, -1, -1);
    for (auto _ : state) {
        if (form == 0) cft_c_Convert(&src, &dst, CftChroma::Prg);
        else if (form == 1 || form == 2) cft_lane_Convert(&src, &dst, CftChroma::Prg, CFT_StaticLaneTable(), 32);
        else std::memcpy(copy.data(), out.data(), static_cast<size_t>(w) * h * 4);
        benchmark::ClobberMemory();
    }
    cft_ForceProbes(-1, -1, -1);
    state.SetLabel(form == 0 ? "portable" : form == 1 ? "lane SSE2" : form == 2 ? "lane scalar" : "copy");
    state.counters["Mpixel_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * w * h / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Convert)->DenseRange(0, 3)->ArgNames({"form"});

}  // namespace
