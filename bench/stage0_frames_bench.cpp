// The headless game's frame rate at 1280 x 720: the program itself, started on
// a sample tree, plays stage 0's demo for a fixed number of frames off-screen
// (every frame drawn, none waiting for the clock). In the same run the
// reference: the same program for the same frames at the title, which waits
// for input and draws only its picture. Both report frames per second; the
// stage's own cost per frame is the difference of their frame times.
//   BM_Stage0PlayFrames1280x720  the play frames alone: rounds of two runs of
//       the program, one that stops kLead frames after the logos (stage 0 in
//       play) and one that goes on for kFrames more, interleaved; the play
//       rate is kFrames over the difference of their times (mean of the
//       rounds and best against best), with the processor time of all the
//       program's threads per play frame, and the program's peak resident
//       memory over the longer run: the whole (the kernel's peak) and, read
//       from the running program every 20 ms, its anonymous pages (the game's
//       and the renderer's data) and its file pages (program and library code,
//       the software renderer's shader compiler among them). Both runs must end
//       in play (their exit reports' step counts).
//       Each round also runs the title for the longer run's frames, its pages
//       sampled the same way (outside the timed part): the memory the program
//       holds before any stage is loaded stands beside the play's, so the
//       stage's own share is the difference of their anonymous pages.
// Each benchmark also gives the program's peak resident memory over its runs
// (the kernel's peak), so the title's figure stands beside the play's: the
// memory the program holds before any stage is loaded (its code, the software
// renderer and its shader compiler among it). The programs run on two
// processors (the first two this program may use; all of them when it may use
// fewer), and each benchmark gives the processors they ran on and the software
// renderer's rasterizer threads as asked (LP_NUM_THREADS, 0 when not given), so
// each figure says on how many cores it was taken.
// The programs run with a lock folder of their own, so that a game started
// elsewhere on the machine does not turn them away as a second instance.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kLogoFrames = 4 * 31 + 2 * 120 + 6;  // the start-up logos before the front end runs
constexpr int kFrames = 600;
constexpr int kLead = 100;        // frames after the logos by which the demo is in play
constexpr int kProgramCores = 2;  // the processors the programs run on

// The processors the programs run on: the first kProgramCores of this
// program's own (all of them when it has fewer).
cpu_set_t ProgramCores() {
    cpu_set_t own, use;
    CPU_ZERO(&use);
    if (sched_getaffinity(0, sizeof own, &own) != 0) return use;
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < kProgramCores; ++cpu)
        if (CPU_ISSET(cpu, &own)) {
            CPU_SET(cpu, &use);
            ++taken;
        }
    return use;
}

// What a child used: its processor time (user and system, every thread), its
// peak resident memory and the peaks of its anonymous and file pages sampled
// while it ran.
struct ChildUse {
    double cpuSeconds = 0;
    double peakMiB = 0;
    double anonMiB = 0, fileMiB = 0;
};

// The running child's anonymous and file pages (RssAnon, RssFile), raising the
// peaks held in `use`.
void SampleResident(pid_t pid, ChildUse* use) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    double kib = 0;
    while (in >> key) {
        if (key == "RssAnon:" && in >> kib) use->anonMiB = std::max(use->anonMiB, kib / 1024.0);
        else if (key == "RssFile:" && in >> kib) use->fileMiB = std::max(use->fileMiB, kib / 1024.0);
    }
}

// Runs `program` in `dir` with the environment additions; false unless it exits
// 0. Its standard output goes to `output` when given. With `use`, what it used;
// its pages are sampled while it runs only when `sample` is set (the samples
// wake this program every 20 ms).
bool Run(const std::vector<std::string>& args, const std::string& dir, const std::vector<std::string>& env,
         ChildUse* use = nullptr, const std::string& output = std::string(), bool sample = true) {
    const cpu_set_t cores = ProgramCores();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (CPU_COUNT(&cores) > 0 && sched_setaffinity(0, sizeof cores, &cores) != 0) _exit(122);
        if (chdir(dir.c_str()) != 0) _exit(120);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        if (!output.empty()) {
            const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out >= 0) dup2(out, 1);
        }
        execv(argv[0], argv.data());
        _exit(121);
    }
    int status = 0;
    rusage usage{};
    if (use == nullptr || !sample) {
        wait4(pid, &status, 0, &usage);
    } else {
        while (wait4(pid, &status, WNOHANG, &usage) == 0) {
            SampleResident(pid, use);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (use != nullptr) {
        use->cpuSeconds = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) * 1e-6 +
                          double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) * 1e-6;
        use->peakMiB = double(usage.ru_maxrss) / 1024.0;  // kilobytes
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The sample tree's folder. A plain array: the exit handler that removes the
// folder runs after the destructors of statics made later than its
// registration, the string GameDir returns among them.
char g_folder[] = "/tmp/korvale-frames-XXXXXX";

// A sample tree with a 1280 x 720 configuration, made once per program run.
const std::string& GameDir() {
    static std::string dir = [] {
        if (!mkdtemp(g_folder)) return std::string();
        std::string d = g_folder;
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(g_folder, ignored);
        });
        if (!Run({KORVALE_FIXTURE_PROGRAM, "sample-tree", d, "--config"}, d, {})) return std::string();
        if (mkdir((d + "/run").c_str(), 0700) != 0) return std::string();
        const std::string path = d + "/Config/UserConfig.cfg";
        std::ifstream in(path);
        std::string config((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"Width=\"853\"", "Width=\"1280\""},
                                       std::pair<std::string, std::string>{"Height=\"480\"", "Height=\"720\""}}) {
            const size_t at = config.find(from);
            if (at == std::string::npos) return std::string();
            config.replace(at, from.size(), to);
        }
        std::ofstream(path, std::ios::trunc) << config;
        return d;
    }();
    return dir;
}

// The processors the programs ran on, and the rasterizer threads they are
// asked for.
void CountCores(benchmark::State& state) {
    const cpu_set_t set = ProgramCores();
    state.counters["cores"] = double(CPU_COUNT(&set));
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.counters["rasterizer_threads"] = threads != nullptr ? std::strtod(threads, nullptr) : 0.0;
}

// The programs' lock folder (the sample tree's "run", private to its owner).
std::string LockFolder(const std::string& dir) { return "XDG_RUNTIME_DIR=" + dir + "/run"; }

void RunFrames(benchmark::State& state, const char* frontEnd) {
    const std::string& dir = GameDir();
    if (dir.empty()) {
        state.SkipWithError("could not write the sample tree");
        return;
    }
    const std::vector<std::string> env = {"KORVALE_HEADLESS=1",
                                          "KORVALE_PACE=0",
                                          "SDL_AUDIODRIVER=dummy",
                                          "KORVALE_FRAMES=" + std::to_string(kLogoFrames + kFrames),
                                          std::string("KORVALE_FRONTEND=") + frontEnd,
                                          LockFolder(dir)};
    double peakMiB = 0;
    for (auto _ : state) {
        ChildUse use;
        const auto start = std::chrono::steady_clock::now();
        if (!Run({KORVALE_GAME_PROGRAM}, dir, env, &use, std::string(), false)) {
            state.SkipWithError("the game did not exit cleanly");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peakMiB = std::max(peakMiB, use.peakMiB);
    }
    state.counters["fps"] =
        benchmark::Counter(double(kLogoFrames + kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_mib"] = peakMiB;
    CountCores(state);
}

void BM_Stage0DemoFrames1280x720(benchmark::State& state) { RunFrames(state, "demo:stg00"); }
BENCHMARK(BM_Stage0DemoFrames1280x720)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The player's logic steps in the exit report (the "steps=" field), or -1.
long ReportedSteps(const std::string& path) {
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find(" steps=");
    return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + 7, nullptr, 10);
}

void BM_Stage0PlayFrames1280x720(benchmark::State& state) {
    const std::string& dir = GameDir();
    if (dir.empty()) return state.SkipWithError("could not write the sample tree");
    auto env = [&dir](int frames) {
        return std::vector<std::string>{"KORVALE_HEADLESS=1",
                                        "KORVALE_PACE=0",
                                        "SDL_AUDIODRIVER=dummy",
                                        "KORVALE_EXIT_REPORT=1",
                                        "KORVALE_FRONTEND=demo:stg00",
                                        "KORVALE_FRAMES=" + std::to_string(frames),
                                        LockFolder(dir)};
    };
    const std::vector<std::string> titleEnv = {"KORVALE_HEADLESS=1",
                                               "KORVALE_PACE=0",
                                               "SDL_AUDIODRIVER=dummy",
                                               "KORVALE_FRONTEND=title",
                                               "KORVALE_FRAMES=" + std::to_string(kLogoFrames + kLead + kFrames),
                                               LockFolder(dir)};
    ChildUse title;
    const std::string report = dir + "/exit-report.txt";
    double shortSum = 0, longSum = 0, shortBest = 1e30, longBest = 1e30, cpuSum = 0, peakMiB = 0, anonMiB = 0,
           fileMiB = 0;
    long stepsShort = 0, stepsLong = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        double seconds[2];
        ChildUse use[2];
        for (int k = 0; k < 2; ++k) {
            const auto start = std::chrono::steady_clock::now();
            if (!Run({KORVALE_GAME_PROGRAM}, dir, env(kLogoFrames + kLead + k * kFrames), &use[k], report))
                return state.SkipWithError("the game did not exit cleanly");
            seconds[k] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            (k == 0 ? stepsShort : stepsLong) = ReportedSteps(report);
        }
        if (stepsShort <= 0 || stepsLong <= stepsShort) return state.SkipWithError("the demo was not in play");
        state.SetIterationTime(seconds[1] - seconds[0]);
        ChildUse titleUse;
        if (!Run({KORVALE_GAME_PROGRAM}, dir, titleEnv, &titleUse))
            return state.SkipWithError("the title did not exit cleanly");
        title.peakMiB = std::max(title.peakMiB, titleUse.peakMiB);
        title.anonMiB = std::max(title.anonMiB, titleUse.anonMiB);
        title.fileMiB = std::max(title.fileMiB, titleUse.fileMiB);
        shortSum += seconds[0];
        longSum += seconds[1];
        shortBest = std::min(shortBest, seconds[0]);
        longBest = std::min(longBest, seconds[1]);
        cpuSum += use[1].cpuSeconds - use[0].cpuSeconds;
        peakMiB = std::max({peakMiB, use[0].peakMiB, use[1].peakMiB});
        anonMiB = std::max({anonMiB, use[0].anonMiB, use[1].anonMiB});
        fileMiB = std::max({fileMiB, use[0].fileMiB, use[1].fileMiB});
        ++rounds;
    }
    if (rounds == 0) return;
    state.counters["play_fps"] = double(kFrames) * double(rounds) / (longSum - shortSum);
    state.counters["play_fps_best"] = double(kFrames) / (longBest - shortBest);
    state.counters["cpu_ms_per_frame"] = 1000.0 * cpuSum / double(rounds) / double(kFrames);
    state.counters["peak_rss_mib"] = peakMiB;
    state.counters["peak_anon_mib"] = anonMiB;
    state.counters["peak_file_mib"] = fileMiB;
    state.counters["title_peak_rss_mib"] = title.peakMiB;
    state.counters["title_anon_mib"] = title.anonMiB;
    state.counters["title_file_mib"] = title.fileMiB;
    state.counters["play_steps"] = double(stepsLong - stepsShort);
    CountCores(state);
}
BENCHMARK(BM_Stage0PlayFrames1280x720)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The reference: the title, the same program and frames.
void BM_Stage0DemoFrames1280x720_vs_title(benchmark::State& state) { RunFrames(state, "title"); }
BENCHMARK(BM_Stage0DemoFrames1280x720_vs_title)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
