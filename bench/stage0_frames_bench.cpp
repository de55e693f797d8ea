// The headless game's frame rate at 1280 x 720: the program itself, started on
// a sample tree, plays stage 0's demo for a fixed number of frames off-screen
// (every frame drawn, none waiting for the clock). In the same run the
// reference: the same program for the same frames at the title, which waits
// for input and draws only its picture. Both report frames per second; the
// stage's own cost per frame is the difference of their frame times.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kLogoFrames = 4 * 31 + 2 * 120 + 6;  // the start-up logos before the front end runs
constexpr int kFrames = 600;

// Runs `program` in `dir` with the environment additions; false unless it exits 0.
bool Run(const std::vector<std::string>& args, const std::string& dir, const std::vector<std::string>& env) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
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
        execv(argv[0], argv.data());
        _exit(121);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A sample tree with a 1280 x 720 configuration, made once per program run.
const std::string& GameDir() {
    static std::string dir = [] {
        char folder[] = "/tmp/korvale-frames-XXXXXX";
        if (!mkdtemp(folder)) return std::string();
        std::string d = folder;
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(GameDir(), ignored);
        });
        if (!Run({KORVALE_FIXTURE_PROGRAM, "sample-tree", d, "--config"}, d, {})) return std::string();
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

void RunFrames(benchmark::State& state, const char* frontEnd) {
    const std::string& dir = GameDir();
    if (dir.empty()) {
        state.SkipWithError("could not write the sample tree");
        return;
    }
    const std::vector<std::string> env = {"KORVALE_HEADLESS=1", "KORVALE_PACE=0", "SDL_AUDIODRIVER=dummy",
                                          "KORVALE_FRAMES=" + std::to_string(kLogoFrames + kFrames),
                                          std::string("KORVALE_FRONTEND=") + frontEnd};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!Run({KORVALE_GAME_PROGRAM}, dir, env)) {
            state.SkipWithError("the game did not exit cleanly");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["fps"] =
        benchmark::Counter(double(kLogoFrames + kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Stage0DemoFrames1280x720(benchmark::State& state) { RunFrames(state, "demo:stg00"); }
BENCHMARK(BM_Stage0DemoFrames1280x720)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The reference: the title, the same program and frames.
void BM_Stage0DemoFrames1280x720_vs_title(benchmark::State& state) { RunFrames(state, "title"); }
BENCHMARK(BM_Stage0DemoFrames1280x720_vs_title)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
