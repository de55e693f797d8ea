// Movie video decoding speed, ours beside the reference decoder (Debian's ffmpeg,
// one thread) on the same test-encoded streams, in interleaved rounds in one run.
// Each round decodes the stream with block pipeline 1 (the player's) and 2, each
// alone and then with the player's colour conversion of every picture, and then
// runs the reference as a child process six times: decoding only, and decoding
// with conversion to BGRA, each once and looped twenty times (a looped run less
// its one-pass run leaves the start-up out); and, for its conversion alone, each
// picture through eight outputs, converted to BGRA or left as they are, looped ten
// times (the difference over the conversions: the start-up cancels and the
// conversion's share stands well above the start-up's spread). Streams smaller
// than 720 x 480 loop more in proportion to their size. Times are CPU times
// (ours: this thread's, our conversion timed call by call; the reference's: user
// + system of the child). Counters, from the means over the rounds and ("_best")
// from each run's fastest round:
//   pictures_per_s, ref_pictures_s  decode + conversion rates (pipeline 1)
//   ratio, ratio_p2                 ours over the reference's rate (goal: at least 0.8)
//   ref_decode_ms, ref_all_ms       the reference's time per picture decoding only and
//                                   with conversion to BGRA (the second must stand
//                                   above the first: a check on the subtraction)
//   decode_ratio, decode_ratio_p2   the same without conversion
//   conv_ms, ref_conv_ms            conversion time per picture: the entry the player
//                                   takes for these pictures (the user-table entry on
//                                   the static lane table, one chroma sample per 2 x 2)
//   conv_ratio                      our conversion time over the reference's (goal: at most 1.5)
//   conv_ratio_prg, conv_ratio_int, conv_ratio_table  the progressive and the interlaced
//                                   entries, and the user-table entry on a user table
//                                   (a copy of the static one), on the same pictures
// Each stream is encoded into a temporary folder of its own, removed as soon as the
// stream is open (the reference reads the open stream through its descriptor).
// Also the transforms in time per block, and the colour conversion forms beside a
// plain copy of the same output, interleaved the same way.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cri/adx/sj.h"
#include "cri/sofdec/cft.h"
#include "cri/sofdec/mpv/mpv.h"
#include "cri/sofdec/mpv/mpv_dct.h"
#include "bench/side_timer.h"

extern char** environ;

namespace {

constexpr int kPictures = 60;
constexpr int kLoops = 20;  // passes of the reference's looped run at 720 x 480
constexpr int kRounds = 5;
// The reference's conversion: each picture through this many outputs, converted to
// BGRA or not, in runs of this many passes at 720 x 480; the difference over the
// conversions.
constexpr int kCopies = 8;
constexpr int kCopyLoops = 10;

// Passes for a stream of `area` pixels per picture: smaller pictures take more, so
// that the work a difference measures stays about that of 720 x 480 and stands as
// far above the spread of the reference's start-up.
int ScaledLoops(int loops, int area) {
    constexpr int kFull = 720 * 480;
    return area >= kFull || area <= 0 ? loops : (loops * kFull + area / 2) / area;
}

// Where a stream is encoded: a folder of its own, which lives only while the
// encoder writes. Once the stream is open, its file and folder are removed and the
// open file serves our reading and the reference's runs (which inherit it and open
// it again by its descriptor's name), so nothing is left behind however the
// program ends. Leaving the scope removes what is left; so does an interrupt or a
// termination during the encoding (through names held in fixed buffers: the
// handler only ends the encoder, unlinks the file and removes the folder, then ends
// the program as the signal would have).
char g_pending_file[512];
char g_pending_folder[512];
volatile pid_t g_encoder = 0;  // the encoder while it runs, ended with us

void RemovePending() {
    if (g_encoder > 0) kill(g_encoder, SIGTERM);
    if (g_pending_file[0] != 0) unlink(g_pending_file);
    if (g_pending_folder[0] != 0) rmdir(g_pending_folder);
}

extern "C" void RemovePendingAndRaise(int signal_number) {
    RemovePending();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

struct EncodeFolder {
    std::string folder, file;
    // Makes the folder; false when the temporary folder cannot take it.
    bool Make(const char* name) {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvale-mpv-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return false;
        folder = pattern;
        file = folder + "/" + name + ".m1v";
        if (folder.size() >= sizeof g_pending_folder || file.size() >= sizeof g_pending_file) {
            Remove();
            return false;
        }
        std::memcpy(g_pending_file, file.c_str(), file.size() + 1);
        std::memcpy(g_pending_folder, folder.c_str(), folder.size() + 1);
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal_number, RemovePendingAndRaise);
        return true;
    }
    void Remove() {
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal_number, SIG_DFL);
        g_pending_file[0] = g_pending_folder[0] = 0;
        if (folder.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        folder.clear();
    }
    ~EncodeFolder() { Remove(); }
};

struct Stream {
    const char* name;
    const char* source;
    const char* rate;
    std::string file;  // the name the reference opens: the open stream's descriptor
    std::vector<uint8_t> data;
    bool tried = false;
    int fd = -1;  // open for the program's life (closed at exit)
};

Stream g_streams[] = {
    {"320x240", "testsrc2=size=320x240:rate=30000/1001", "1150k", {}, {}},
    {"352x288", "testsrc2=size=352x288:rate=25", "1500k", {}, {}},
    {"512x384", "testsrc2=size=512x384:rate=30", "3000k", {}, {}},
    {"640x480", "testsrc2=size=640x480:rate=30000/1001", "5000k", {}, {}},
    {"720x480", "testsrc2=size=720x480:rate=30000/1001", "6000k", {}, {}},
    {"1024x768noisy", "testsrc2=size=1024x768:rate=30,noise=alls=25:allf=t", "20000k", {}, {}},
};

// Runs a program with its output thrown away; its CPU time (user + system) in
// seconds, or a negative value when it could not run or failed. An encoder's id is
// kept while it runs.
double ChildCpu(const std::vector<std::string>& args, bool encoder = false) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd < 3; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    if (encoder) g_encoder = pid;
    int status = 0;
    rusage usage{};
    const pid_t waited = wait4(pid, &status, 0, &usage);
    g_encoder = 0;
    if (waited != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

Stream& Prepare(int index) {
    Stream& s = g_streams[index];
    if (s.tried) return s;
    s.tried = true;
    EncodeFolder folder;
    if (!folder.Make(s.name)) return s;
    const double made = ChildCpu({"ffmpeg",
                                  "-v",
                                  "error",
                                  "-nostdin",
                                  "-y",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  s.source,
                                  "-frames:v",
                                  std::to_string(kPictures),
                                  "-threads",
                                  "1",
                                  "-c:v",
                                  "mpeg1video",
                                  "-g",
                                  "15",
                                  "-bf",
                                  "2",
                                  "-flags",
                                  "+cgop",
                                  "-sc_threshold",
                                  "1000000000",
                                  "-b:v",
                                  s.rate,
                                  "-f",
                                  "mpeg1video",
                                  folder.file},
                                 true);
    if (made < 0) return s;
    // Not closed on exec: the reference's runs inherit it.
    const int fd = open(folder.file.c_str(), O_RDONLY);
    folder.Remove();
    if (fd < 0) return s;
    uint8_t block[65536];
    ssize_t n;
    while ((n = read(fd, block, sizeof block)) > 0) s.data.insert(s.data.end(), block, block + n);
    if (n < 0) {
        s.data.clear();
        close(fd);
        return s;
    }
    s.fd = fd;
    s.file = "/proc/self/fd/" + std::to_string(fd);
    return s;
}

// The reference's CPU time for one run over the stream, `loops` passes: decoding
// only, or with conversion to BGRA; with `copies` above 0, each picture goes
// through that many outputs (split inside the reference), each converted to BGRA
// or left in its own format.
double Reference(const Stream& s, bool bgra, int loops, int copies = 0) {
    std::vector<std::string> args = {"ffmpeg",
                                     "-v",
                                     "error",
                                     "-nostdin",
                                     "-threads",
                                     "1",
                                     "-filter_threads",
                                     "1",
                                     "-filter_complex_threads",
                                     "1",
                                     "-stream_loop",
                                     std::to_string(loops - 1),
                                     "-i",
                                     s.file};
    const std::string format = bgra ? "bgra" : "yuv420p";
    if (copies == 0) {
        args.insert(args.end(), {"-fps_mode", "passthrough"});
        if (bgra) args.insert(args.end(), {"-pix_fmt", "bgra"});
        args.insert(args.end(), {"-f", "null", "-"});
        return ChildCpu(args);
    }
    std::string graph = "[0:v]split=" + std::to_string(copies);
    for (int i = 0; i < copies; ++i) graph += "[s" + std::to_string(i) + "]";
    for (int i = 0; i < copies; ++i)
        graph += ";[s" + std::to_string(i) + "]format=" + format + "[o" + std::to_string(i) + "]";
    args.insert(args.end(), {"-filter_complex", graph});
    for (int i = 0; i < copies; ++i)
        args.insert(args.end(),
                    {"-map", "[o" + std::to_string(i) + "]", "-fps_mode", "passthrough", "-f", "null", "-"});
    return ChildCpu(args);
}

double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Decodes the stream once into three rotating buffers; converts each picture when
// asked, as the player does, timing each conversion. It can also convert each
// picture through the interlaced and the user-table entries, timed apart and left
// out of the pass's time.
struct Decoder {
    std::vector<uint8_t> work;
    MPV mpv = nullptr;
    std::unique_ptr<uint8_t, decltype(&std::free)> memory{nullptr, &std::free};
    std::vector<uint32_t> argb;
    MpvPicture planes[3]{};
    int width = 0, height = 0;
    CftLaneTable user{};
    double convert = 0, convert_prg = 0, convert_int = 0, convert_table = 0, aside = 0;  // seconds in the last pass
    int pictures = 0;

    explicit Decoder(int pipeline) {
        SJ_Init();
        SJMEM_Init();
        work.resize(MPV_WorkSize(4));
        MPV_Init(4, work.data());
        mpv = MPV_Create();
        MPV_SetCond(mpv, 11, pipeline);
        user = *CFT_StaticLaneTable();
    }
    ~Decoder() {
        MPV_Destroy(mpv);
        SJMEM_Finish();
        SJ_Finish();
    }
    // One conversion entry over the picture; its CPU time.
    double Convert(const MpvPicture& p, void (*entry)(const CftSrcBuf*, const CftDstBuf*, const CftCnvExtra*),
                   const CftCnvExtra* extra) {
        CftSrcBuf src{3,
                      {p.y, width, height, p.pitch_y},
                      {p.cb, width / 2, (height + 1) / 2, p.pitch_c},
                      {p.cr, width / 2, (height + 1) / 2, p.pitch_c}};
        uint8_t* out = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(argb.data()) + 15) & ~uintptr_t{15});
        CftDstBuf dst{1, out, width, height, 4 * width};
        const double start = ThreadCpu();
        entry(&src, &dst, extra);
        return ThreadCpu() - start;
    }
    void Run(std::vector<uint8_t>& data, size_t size, bool convert_each, bool other_entries) {
        convert = convert_prg = convert_int = convert_table = aside = 0;
        pictures = 0;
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
            ++pictures;
            if (atr.picture_type != 3) {
                older = newer;
                newer = target;
            }
            if (convert_each) {
                // The player's call for a progressive picture without a colour table.
                const CftCnvExtra player{nullptr, nullptr};
                convert += Convert(planes[target], CFT_CnvUserTable, &player);
                if (other_entries) {
                    const double start = ThreadCpu();
                    convert_prg += Convert(planes[target], CFT_CnvPrg, nullptr);
                    convert_int += Convert(planes[target], CFT_CnvInt, nullptr);
                    const CftCnvExtra extra{&user, nullptr};
                    convert_table += Convert(planes[target], CFT_CnvUserTable, &extra);
                    aside += ThreadCpu() - start;
                }
            }
        }
        SJ_Destroy(sj);
    }
};

// One side's times per picture over the rounds: the sum (for the mean) and the
// fastest round.
struct Side {
    double total = 0, best = 1e30;
    int rounds = 0;
    void Add(double t) {
        total += t;
        best = std::min(best, t);
        ++rounds;
    }
    double Mean() const { return rounds > 0 ? total / rounds : 0; }
};

void BM_Decode(benchmark::State& state) {
    Stream& s = Prepare(static_cast<int>(state.range(0)));
    if (s.data.empty()) {
        state.SkipWithError("ffmpeg could not encode the stream");
        return;
    }
    // One decoder (the library holds one set-up), switched between the pipelines.
    Decoder d(1);
    std::vector<uint8_t> data = s.data;
    const size_t size = data.size();
    data.resize(size + 8);
    for (int p = 1; p <= 2; ++p) {  // set-up: buffers, tables, caches
        MPV_SetCond(d.mpv, 11, p);
        d.Run(data, size, true, true);
    }
    const int n = d.pictures;
    if (n != kPictures) {
        state.SkipWithError("not every picture decoded");
        return;
    }
    const int loops = ScaledLoops(kLoops, d.width * d.height);
    const int copy_loops = ScaledLoops(kCopyLoops, d.width * d.height);
    Side decode[2], all[2], conv, conv_prg, conv_int, conv_table;
    // The reference's runs: decoding once and looped, the same with BGRA, and the
    // two runs of many outputs.
    Side ref[6];
    bool ref_failed = false;
    for (auto _ : state) {
        double ours = 0;
        for (int p = 0; p < 2; ++p) {
            MPV_SetCond(d.mpv, 11, p + 1);
            double start = ThreadCpu();
            d.Run(data, size, false, false);
            decode[p].Add((ThreadCpu() - start) / n);
            start = ThreadCpu();
            d.Run(data, size, true, true);
            const double t = ThreadCpu() - start - d.aside;
            if (p == 0) ours = t;
            all[p].Add(t / n);
            conv.Add(d.convert / n);
            conv_prg.Add(d.convert_prg / n);
            conv_int.Add(d.convert_int / n);
            conv_table.Add(d.convert_table / n);
        }
        state.SetIterationTime(ours);
        const double times[6] = {Reference(s, false, 1),
                                 Reference(s, false, loops),
                                 Reference(s, true, 1),
                                 Reference(s, true, loops),
                                 Reference(s, false, copy_loops, kCopies),
                                 Reference(s, true, copy_loops, kCopies)};
        if (*std::min_element(times, times + 6) < 0) {
            ref_failed = true;
            continue;
        }
        for (int i = 0; i < 6; ++i) ref[i].Add(times[i]);
    }
    state.SetLabel(s.name);
    if (ref_failed || ref[0].rounds == 0) {
        state.SkipWithError("the reference decoder did not run");
        return;
    }
    auto ratio = [](double a, double b) { return a > 0 && b > 0 ? a / b : 0; };
    // Per picture: a looped run less its one-pass run over the extra passes, from
    // the mean runs and from each run's fastest.
    const double passes = (loops - 1) * kPictures, conversions = kCopies * copy_loops * kPictures;
    const double ref_decode = (ref[1].Mean() - ref[0].Mean()) / passes;
    const double ref_decode_best = (ref[1].best - ref[0].best) / passes;
    const double ref_all = (ref[3].Mean() - ref[2].Mean()) / passes;
    const double ref_all_best = (ref[3].best - ref[2].best) / passes;
    const double ref_conv = (ref[5].Mean() - ref[4].Mean()) / conversions;
    const double ref_conv_best = (ref[5].best - ref[4].best) / conversions;
    state.counters["pictures_per_s"] = ratio(1, all[0].Mean());
    state.counters["ref_pictures_s"] = ratio(1, ref_all);
    state.counters["ref_decode_ms"] = ref_decode * 1e3;
    state.counters["ref_all_ms"] = ref_all * 1e3;
    state.counters["ratio"] = ratio(ref_all, all[0].Mean());
    state.counters["ratio_best"] = ratio(ref_all_best, all[0].best);
    state.counters["ratio_p2"] = ratio(ref_all, all[1].Mean());
    state.counters["decode_ratio"] = ratio(ref_decode, decode[0].Mean());
    state.counters["decode_ratio_best"] = ratio(ref_decode_best, decode[0].best);
    state.counters["decode_ratio_p2"] = ratio(ref_decode, decode[1].Mean());
    state.counters["conv_ms"] = conv.Mean() * 1e3;
    state.counters["ref_conv_ms"] = ref_conv * 1e3;
    state.counters["conv_ratio"] = ratio(conv.Mean(), ref_conv);
    state.counters["conv_ratio_best"] = ratio(conv.best, ref_conv_best);
    state.counters["conv_ratio_prg"] = ratio(conv_prg.Mean(), ref_conv);
    state.counters["conv_ratio_int"] = ratio(conv_int.Mean(), ref_conv);
    state.counters["conv_ratio_table"] = ratio(conv_table.Mean(), ref_conv);
}
// Streams 0 to 4 (320 x 240 to 720 x 480) and a noisy 1024 x 768 one.
BENCHMARK(BM_Decode)
    ->DenseRange(0, 5)
    ->ArgNames({"stream"})
    ->Iterations(kRounds)
    ->UseManualTime()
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

// One 720 x 480 picture of random samples through a conversion form, and in the
// same round a plain copy of its 32-bit output.
//   Mpixel_per_s                 the form's rate (mean)
//   copy_ratio, copy_ratio_best  the form's time over the copy's
void BM_Convert(benchmark::State& state) {
    const int w = 720, h = 480;
    std::vector<uint8_t> planes(static_cast<size_t>(w) * h * 2 + 64);
    std::mt19937 rng(480);
    for (uint8_t& sample : planes) sample = static_cast<uint8_t>(rng());
    uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(planes.data()) + 15) & ~uintptr_t{15});
    std::vector<uint32_t> out(static_cast<size_t>(w) * h + 4), copy(out.size());
    uint8_t* dst_base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(out.data()) + 15) & ~uintptr_t{15});
    CftSrcBuf src{
        3, {base, w, h, w}, {base + w * h, w / 2, h / 2, w / 2}, {base + w * h + w * h / 4, w / 2, h / 2, w / 2}};
    CftDstBuf dst{1, dst_base, w, h, 4 * w};
    const int form = static_cast<int>(state.range(0));
    CFT_Init();
    const CftLaneTable user = *CFT_StaticLaneTable();
    const CftCnvExtra extra{&user, nullptr};
    // The lane form's scalar steps are reached by taking SSE2 away for the run, its
    // SSE2 steps alone by taking AVX2 away.
    if (form == 2) cft_ForceProbes(0, -1, -1);
    if (form == 6 || form == 7) cft_ForceAvx2Probe(0);
    SideTimer ours, plain;
    for (auto _ : state) {
        auto start = SideTimer::Clock::now();
        switch (form) {
            case 0: cft_c_Convert(&src, &dst, CftChroma::Prg); break;
            case 1:
            case 2:
            case 6: CFT_CnvPrg(&src, &dst, nullptr); break;
            case 3: CFT_CnvInt(&src, &dst, nullptr); break;
            case 4: CFT_CnvUserTable(&src, &dst, &extra); break;
            case 5:
            default: CFT_CnvUserTable(&src, &dst, nullptr); break;
        }
        benchmark::ClobberMemory();
        auto end = SideTimer::Clock::now();
        ours.Add(start, end);
        start = end;
        std::memcpy(copy.data(), dst_base, static_cast<size_t>(w) * h * 4);
        benchmark::ClobberMemory();
        plain.Add(start, SideTimer::Clock::now());
    }
    cft_ForceProbes(-1, -1, -1);
    cft_ForceAvx2Probe(-1);
    static const char* const kLabels[] = {"portable",
                                          "progressive (AVX2 where run)",
                                          "progressive scalar lanes",
                                          "interlaced",
                                          "user table (static copy)",
                                          "user table (static; AVX2 where run)",
                                          "progressive SSE2 alone",
                                          "user table (static; SSE2 alone)"};
    state.SetLabel(kLabels[form]);
    state.counters["Mpixel_per_s"] = static_cast<double>(state.iterations()) * w * h / 1e6 / ours.total;
    state.counters["copy_ratio"] = ours.total / plain.total;
    state.counters["copy_ratio_best"] = ours.best / plain.best;
}
BENCHMARK(BM_Convert)->DenseRange(0, 7)->ArgNames({"form"});

}  // namespace
