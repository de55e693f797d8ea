// Runs the built program and the fixture builder's command line as separate
// processes (paths in KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <dlfcn.h>
#include <unistd.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "port/byte_order.h"
#include "port/qtx_datadll.h"
#include "src/object/o_gemstone.h"
#include "src/object/o_goal.h"
#include "src/land/c_colli.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/player/player_input.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/kernel/stage_session.h"
#include "src/stg24/stg24.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"
#include "tests/support/stage_frame.h"
#include "tests/support/garden_file_place.h"
#include "tools/fixture/adx_encoder.h"
#include "tools/fixture/sample_stage0.h"
#include "tools/fixture/sample_stage0_dig.h"
#include "tools/fixture/sample_stage0_redbox.h"
#include "tools/fixture/sample_stage13.h"
#include "tools/fixture/sample_stage13_traffic.h"
#include "tools/fixture/sample_stage13_truck.h"
#include "tools/fixture/sample_stage22.h"
#include "tools/fixture/sample_stage30.h"
#include "tools/fixture/sample_stage33.h"
#include "tools/fixture/sample_stage32.h"
#include "tools/fixture/sample_stage24.h"
#include "tools/fixture/sample_stage5.h"
#include "tools/fixture/sample_stage34_demo.h"
#include "tools/fixture/sample_stage25.h"
#include "tools/fixture/sample_walker_stage39.h"
#include "tools/fixture/sound_writer.h"

namespace {

namespace fs = std::filesystem;

// The display number xvfb-run tries first (it takes the next free one from
// there): one of its own for each test program, so display runs of programs
// started side by side do not race for the same number.
std::string FirstDisplayNumber() { return std::to_string(100 + ::getpid() % 20000); }

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Program().empty() || Fixture().empty()) GTEST_SKIP() << "program paths not given";
        game_ = MakeTempDir("program");
        runtime_ = MakeTempDir("xdg");
        chmod(runtime_.c_str(), 0700);
        Child fixture = Start({Fixture(), "sample-tree", game_}, game_, {}, "fixture");
        ASSERT_EQ(Wait(fixture, 60), 0);
    }
    std::vector<Env> HeadlessEnv(const std::string& frames) const {
        return {{"DISPLAY", nullptr},
                {"WAYLAND_DISPLAY", nullptr},
                {"KORVALE_HEADLESS", nullptr},
                {"KORVALE_FRAMES", frames.empty() ? nullptr : frames.c_str()},
                {"KORVALE_FRONTEND", nullptr},
                {"KORVALE_EXIT_REPORT", "1"},
                {"XDG_RUNTIME_DIR", runtime_.c_str()}};
    }
    // HeadlessEnv for a run that plays past the logos, on the small screen.
    std::vector<Env> PlayEnv(const std::string& frames) const {
        UseSmallScreen(game_);
        return HeadlessEnv(frames);
    }
    // A second sample tree (on the small screen) and runtime folder, for a run
    // beside the first: the program runs once per runtime folder.
    void MakeSecondTree(std::string* game, std::string* runtime) const {
        *game = MakeTempDir("program2");
        *runtime = MakeTempDir("xdg2");
        chmod(runtime->c_str(), 0700);
        Child fixture = Start({Fixture(), "sample-tree", *game}, *game, {}, "fixture");
        ASSERT_EQ(Wait(fixture, 60), 0);
        UseSmallScreen(*game);
    }
    // Runs the program twice with `env`, both runs to exit 0 within `seconds`,
    // and gives their standard outputs (the exit reports) and standard errors.
    // Side by side, the second run plays on a second sample tree with its own
    // runtime folder (the program runs once per runtime folder); otherwise the
    // runs follow each other on the test's tree.
    void RunTwice(const std::vector<Env>& env, const char* name, double seconds, bool sideBySide,
                  std::string reports[2], std::string errs[2]) const {
        std::vector<Env> envs[2] = {env, env};
        std::string games[2] = {game_, game_};
        if (sideBySide) {
            std::string secondRuntime;
            ASSERT_NO_FATAL_FAILURE(MakeSecondTree(&games[1], &secondRuntime));
            envs[1].push_back({"XDG_RUNTIME_DIR", secondRuntime});
            Child runs[2] = {Start({Program()}, games[0], envs[0], name), Start({Program()}, games[1], envs[1], name)};
            for (int i = 0; i < 2; ++i) {
                ASSERT_EQ(Wait(runs[i], seconds), 0) << ReadAll(runs[i].err);
                reports[i] = ReadAll(runs[i].out);
                errs[i] = ReadAll(runs[i].err);
            }
            return;
        }
        for (int i = 0; i < 2; ++i) {
            Child child = Start({Program()}, games[i], envs[i], name);
            ASSERT_EQ(Wait(child, seconds), 0) << ReadAll(child.err);
            reports[i] = ReadAll(child.out);
            errs[i] = ReadAll(child.err);
        }
    }
    std::string game_, runtime_;
};

TEST_F(ProgramTest, FixtureWritesTheSampleTreeAndRefusesBadUsage) {
    EXPECT_TRUE(fs::is_directory(game_ + "/resource/gd_PC/SAVEDATA"));
    EXPECT_TRUE(fs::is_regular_file(game_ + "/resource/gd_PC/ADVERTISED.REL"));
    EXPECT_TRUE(fs::is_regular_file(game_ + "/resource/gd_PC/stg03D.REL"));
    EXPECT_TRUE(fs::is_regular_file(game_ + "/resource/gd_PC/POMUMAIN.REL"));
    EXPECT_FALSE(fs::exists(game_ + "/Config"));
    // The first test movie, when ffmpeg is there: it opens with a pack header.
    const std::string movie = game_ + "/resource/gd_PC/sample.sfd";
    if (fs::is_regular_file(movie)) {
        std::ifstream f(movie, std::ios::binary);
        std::vector<char> head(4096);
        f.read(head.data(), 4096);
        EXPECT_EQ(std::string(head.data(), 4), std::string("\x00\x00\x01\xBA", 4));
    }
    const std::vector<std::vector<std::string>> bad = {{Fixture()},
                                                       {Fixture(), "sample-tree"},
                                                       {Fixture(), "unknown", game_},
                                                       {Fixture(), "sample-tree", game_, "--nonsense"}};
    for (const auto& argv : bad) {
        Child c = Start(argv, game_, {}, "bad");
        EXPECT_EQ(Wait(c, 30), 2);
    }
}

TEST_F(ProgramTest, HeadlessStartWithoutConfigRuns600FramesAndLeavesNoGameBlock) {
    Child c = Start({Program()}, game_, HeadlessEnv(""), "run");
    ASSERT_EQ(Wait(c, 120), 0) << ReadAll(c.err);
    EXPECT_EQ(ReadAll(c.out),
              "window=0 frames=600 blocks=0 shutdown=game movie sound-players controllers metrics "
              "client leaderboards background-loader renderer execution-state screen-saver\n");
}

// Started where there is no resource tree, the program says so on standard
// error (where it looked and how to write the sample tree) and fails; nothing
// is written to standard output.
TEST_F(ProgramTest, StartWithoutAResourceTreeSaysWhereItLookedAndExitsOne) {
    const std::string empty = MakeTempDir("empty");
    Child c = Start({Program()}, empty, HeadlessEnv(""), "run");
    ASSERT_EQ(Wait(c, 60), 1);
    const std::string err = ReadAll(c.err);
    for (const std::string& part : {std::string("No resource tree"), std::string("./resource/gd_PC"),
                                    fs::canonical(empty).string(), std::string("korvale-fixture sample-tree")})
        EXPECT_NE(err.find(part), std::string::npos) << part << " in: " << err;
    EXPECT_EQ(ReadAll(c.out), "");
}

// A start that cannot make its window (a negative height in the user's
// configuration) fails with the reason on standard error.
TEST_F(ProgramTest, NegativeHeightInTheConfigurationExitsOneAndSaysWhy) {
    Child fixture = Start({Fixture(), "sample-tree", game_, "--config"}, game_, {}, "config");
    ASSERT_EQ(Wait(fixture, 60), 0);
    const std::string path = game_ + "/Config/UserConfig.cfg";
    std::string config = ReadAll(path);
    const size_t at = config.find("Height=\"480\"");
    ASSERT_NE(at, std::string::npos);
    config.replace(at, 12, "Height=\"-5\"");
    std::ofstream(path, std::ios::binary) << config;
    Child c = Start({Program()}, game_, HeadlessEnv("10"), "negative");
    ASSERT_EQ(Wait(c, 60), 1);
    const std::string err = ReadAll(c.err);
    EXPECT_NE(err.find("853 x -5"), std::string::npos) << err;
    EXPECT_NE(err.find("Height"), std::string::npos) << err;
    EXPECT_NE(err.find("UserConfig.cfg"), std::string::npos) << err;
}

TEST_F(ProgramTest, SampleConfigHoldsTheDefaultsTheProgramTakes) {
    Child fixture = Start({Fixture(), "sample-tree", game_, "--config"}, game_, {}, "config");
    ASSERT_EQ(Wait(fixture, 60), 0);
    ASSERT_TRUE(fs::is_regular_file(game_ + "/Config/UserConfig.cfg"));
    const std::string config = ReadAll(game_ + "/Config/UserConfig.cfg");
    for (const char* attribute : {"Width=\"853\"", "Height=\"480\"", "Language=\"1\"", "FullScreen=\"0\""})
        EXPECT_NE(config.find(attribute), std::string::npos) << attribute;
    Child c = Start({Program()}, game_, HeadlessEnv("10"), "configured");
    ASSERT_EQ(Wait(c, 120), 0) << ReadAll(c.err);
    EXPECT_EQ(ReadAll(c.out).rfind("window=0 frames=10 blocks=0 ", 0), 0u) << ReadAll(c.out);
}

TEST_F(ProgramTest, HeadlessRunReachesPlayAndBack) {
    std::vector<Env> env = PlayEnv(AfterLogos(400));
    env.push_back({"KORVALE_FRONTEND", "stage:3:5"});
    Child c = Start({Program()}, game_, env, "play");
    ASSERT_EQ(Wait(c, 120), 0) << ReadAll(c.err);
    EXPECT_EQ(ReadAll(c.out).rfind("window=0 frames=" + AfterLogos(400) + " blocks=0 ", 0), 0u) << ReadAll(c.out);
}

// The sample tree carries a movie; played by the front end's script it runs to
// its end and the title waits, nothing of the game left at exit.
TEST_F(ProgramTest, HeadlessRunPlaysTheSampleMovieToItsEnd) {
    if (!fs::is_regular_file(game_ + "/resource/gd_PC/sample.sfd")) GTEST_SKIP() << "no ffmpeg: no sample movie";
    std::vector<Env> env = PlayEnv(AfterLogos(400));
    env.push_back({"KORVALE_FRONTEND", "movie:sample.sfd:5"});
    Child c = Start({Program()}, game_, env, "movie");
    ASSERT_EQ(Wait(c, 240), 0) << ReadAll(c.err);
    EXPECT_EQ(ReadAll(c.out).rfind("window=0 frames=" + AfterLogos(400) + " blocks=0 ", 0), 0u) << ReadAll(c.out);
}

TEST_F(ProgramTest, HeadlessRunFeedsTheAudioDeviceFromTheStart) {
    // SDL's disk driver writes every sample the device takes: 6 float channels.
    const std::string capture = game_ + "/capture.raw";
    std::vector<Env> env = PlayEnv("60");
    env.push_back({"SDL_AUDIODRIVER", "disk"});
    env.push_back({"SDL_DISKAUDIOFILE", capture.c_str()});
    Child c = Start({Program()}, game_, env, "audio");
    ASSERT_EQ(Wait(c, 120), 0) << ReadAll(c.err);
    ASSERT_TRUE(fs::is_regular_file(capture));
    const auto bytes = fs::file_size(capture);
    EXPECT_GE(bytes, 512u * 6 * sizeof(float));
    EXPECT_EQ(bytes % (6 * sizeof(float)), 0u);
}

// Counts the lines of text that hold `needle`.
int CountLines(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

TEST_F(ProgramTest, TwoPlayerWalkerStagePlaysItsTrackToTheEnd) {
    // The run's settings first: writing them may write the sample tree again.
    std::vector<Env> env = PlayEnv(AfterLogos(600));
    // A short track, so that it ends before the stage starts over.
    const std::vector<uint8_t> track = fixture::MakeAdxStream(2, 48000, 4800);
    std::ofstream(game_ + "/resource/gd_PC/ADX/stg39.adx", std::ios::binary)
        .write(reinterpret_cast<const char*>(track.data()), static_cast<std::streamsize>(track.size()));
    const std::string capture = game_ + "/capture.raw";
    env.push_back({"KORVALE_FRONTEND", "stage:39:10:2p"});
    env.push_back({"KORVALE_DEBUG_OUTPUT", "1"});
    env.push_back({"SDL_AUDIODRIVER", "disk"});
    env.push_back({"SDL_DISKAUDIOFILE", capture.c_str()});
    Child c = Start({Program()}, game_, env, "music");
    ASSERT_EQ(Wait(c, 120), 0) << ReadAll(c.err);
    const std::string err = ReadAll(c.err);
    EXPECT_GE(CountLines(err, "sound: music \"stg39\" started"), 1) << err;
    EXPECT_GE(CountLines(err, "sound: music \"stg39\" ended"), 1) << err;
    // Without the track the stage runs and says so once.
    fs::remove(game_ + "/resource/gd_PC/ADX/stg39.adx");
    Child without = Start({Program()}, game_, env, "nomusic");
    ASSERT_EQ(Wait(without, 120), 0) << ReadAll(without.err);
    const std::string quiet = ReadAll(without.err);
    EXPECT_EQ(CountLines(quiet, "sound: music track \"stg39\" not found"), 1) << quiet;
    EXPECT_EQ(CountLines(quiet, "sound: music \"stg39\" started"), 0);
}

TEST_F(ProgramTest, SecondInstanceExitsAtOnceAndTheFirstKeepsRunning) {
    Child first = Start({Program()}, game_, PlayEnv("0"), "first");  // no frame limit
    // Wait until the first instance holds the guard.
    const std::string lock = runtime_ + "/MUTEX_PROCESS_KORVALE.lock";
    bool held = false;
    for (int i = 0; i < int(1000 * TimeScale()) && !held; ++i) {
        const int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            held = flock(fd, LOCK_EX | LOCK_NB) != 0;
            if (!held) flock(fd, LOCK_UN);
            close(fd);
        }
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(held);

    const auto started = std::chrono::steady_clock::now();
    Child second = Start({Program()}, game_, PlayEnv("0"), "second");
    EXPECT_EQ(Wait(second, 30), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::duration<double>(10.0 * TimeScale()));
    EXPECT_EQ(ReadAll(second.out), "");
    EXPECT_EQ(ReadAll(second.err), "");

    int status = 0;
    EXPECT_EQ(waitpid(first.pid, &status, WNOHANG), 0);  // still running
    kill(first.pid, SIGKILL);
    waitpid(first.pid, &status, 0);
}

TEST_F(ProgramTest, OpensAWindowUnderADisplayAndEndsThroughTheFrontEndsQuit) {
    if (access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "no xvfb-run";
    // A window under a display runs at the game's own pace and is shot at set
    // times: an emulated run is too slow for it.
    if (TimeScale() > 1.0) GTEST_SKIP() << "a display run needs the game's own speed";
    std::vector<Env> env = {{"KORVALE_HEADLESS", nullptr},
                            {"KORVALE_FRAMES", nullptr},
                            {"KORVALE_FRONTEND", "quit:30"},
                            {"KORVALE_EXIT_REPORT", "1"},
                            {"KORVALE_MSGBOX_ANSWER", "ok"},
                            {"SDL_AUDIODRIVER", "dummy"},
                            // The display's client libraries keep memory to the end of
                            // the process; the program's own blocks are checked by the
                            // headless runs.
                            {"ASAN_OPTIONS", "detect_leaks=0"},
                            {"XDG_RUNTIME_DIR", runtime_.c_str()}};
    Child c = Start({"/usr/bin/xvfb-run", "-a", "-n", FirstDisplayNumber(), Program()}, game_, env, "xvfb");
    ASSERT_EQ(Wait(c, 120), 0) << ReadAll(c.err);
    const std::string out = ReadAll(c.out);
    EXPECT_EQ(out.rfind("window=1 frames=", 0), 0u) << out << ReadAll(c.err);
    EXPECT_NE(out.find(" blocks=0 "), std::string::npos) << out;
}

// The display's client library, opened at run time so the tests link nothing
// of it: just what a screenshot of the root window needs.
// Where a screenshot goes when the display's connection breaks under it (the
// program ended and its display with it): the library's own handler would end
// the test program.
sigjmp_buf* gXConnectionLost = nullptr;
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
int XConnectionLost(Display*) {
    if (gXConnectionLost != nullptr) siglongjmp(*gXConnectionLost, 1);
    return 0;
}

struct XClient {
    void* lib = nullptr;
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    int (*defaultScreen)(Display*) = nullptr;
    Window (*rootWindow)(Display*, int) = nullptr;
    int (*displayWidth)(Display*, int) = nullptr;
    int (*displayHeight)(Display*, int) = nullptr;
    XImage* (*getImage)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
    bool Load() {
        lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) return false;
        openDisplay = reinterpret_cast<decltype(openDisplay)>(dlsym(lib, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<decltype(closeDisplay)>(dlsym(lib, "XCloseDisplay"));
        defaultScreen = reinterpret_cast<decltype(defaultScreen)>(dlsym(lib, "XDefaultScreen"));
        rootWindow = reinterpret_cast<decltype(rootWindow)>(dlsym(lib, "XRootWindow"));
        displayWidth = reinterpret_cast<decltype(displayWidth)>(dlsym(lib, "XDisplayWidth"));
        displayHeight = reinterpret_cast<decltype(displayHeight)>(dlsym(lib, "XDisplayHeight"));
        getImage = reinterpret_cast<decltype(getImage)>(dlsym(lib, "XGetImage"));
        // A protocol error (a window gone mid-shot) fails the shot; a lost
        // connection leaves it through gXConnectionLost.
        auto setErrorHandler = reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(lib, "XSetErrorHandler"));
        auto setIOErrorHandler =
            reinterpret_cast<XIOErrorHandler (*)(XIOErrorHandler)>(dlsym(lib, "XSetIOErrorHandler"));
        if (setErrorHandler == nullptr || setIOErrorHandler == nullptr) return false;
        setErrorHandler(IgnoreXError);
        setIOErrorHandler(XConnectionLost);
        return openDisplay && closeDisplay && defaultScreen && rootWindow && displayWidth && displayHeight && getImage;
    }
    ~XClient() {
        if (lib != nullptr) dlclose(lib);
    }
};

struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB, top row first
    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

// The whole screen of the display, or nothing when it cannot be read.
bool TakeScreenshot(XClient& x, const std::string& display, Screenshot* out) {
    // The display may end at any moment with the program: a broken connection
    // is no shot (its connection record is left behind, as the library cannot
    // close it).
    sigjmp_buf lost;
    if (sigsetjmp(lost, 1) != 0) {
        gXConnectionLost = nullptr;
        return false;
    }
    // (No object with a destructor lives in this frame: the jump skips none.)
    gXConnectionLost = &lost;
    Display* d = x.openDisplay(display.c_str());
    if (d == nullptr) {
        gXConnectionLost = nullptr;
        return false;
    }
    const int screen = x.defaultScreen(d);
    const int w = x.displayWidth(d, screen), h = x.displayHeight(d, screen);
    XImage* image = x.getImage(d, x.rootWindow(d, screen), 0, 0, w, h, ~0UL, ZPixmap);
    bool ok = false;
    if (image != nullptr) {
        out->width = w;
        out->height = h;
        out->rgb.assign(static_cast<size_t>(w) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int px = 0; px < w; ++px)
                out->rgb[static_cast<size_t>(y) * w + px] =
                    static_cast<uint32_t>(image->f.get_pixel(image, px, y)) & 0xFFFFFFu;
        image->f.destroy_image(image);
        ok = true;
    }
    x.closeDisplay(d);
    gXConnectionLost = nullptr;
    return ok;
}

// A run of the program inside a display made by xvfb-run, screenshots of the
// whole screen taken while it runs.
struct DisplayRun {
    std::string display;  // empty when the display never became known
    Screenshot shot;      // the last screenshot taken
    bool accepted = false;
    bool ended = false;  // the program ended before a screenshot was accepted
    int status = 0;
};

// Starts the program under xvfb-run with the front-end script and takes
// screenshots until `accept` takes one, the program ends or 90 seconds pass.
template <typename Accept>
DisplayRun ShootUnderDisplay(XClient& x, const std::string& game, const std::string& runtime, const char* frontEnd,
                             const std::vector<Env>& extra, Child* child, Accept accept) {
    const std::string where = game + "/display.txt";
    const std::string program = Program();
    std::vector<Env> env = {{"KORVALE_HEADLESS", nullptr},
                            {"KORVALE_FRAMES", nullptr},
                            {"KORVALE_FRONTEND", frontEnd},
                            {"KORVALE_MSGBOX_ANSWER", "ok"},
                            {"SDL_AUDIODRIVER", "dummy"},
                            {"ASAN_OPTIONS", "detect_leaks=0"},
                            {"XDG_RUNTIME_DIR", runtime.c_str()},
                            // Frames as fast as they come: the shots wait for a picture,
                            // not for real time.
                            {"KORVALE_PACE", "0"},
                            {"KORVALE_SHOT_PROGRAM", program.c_str()}};
    env.insert(env.end(), extra.begin(), extra.end());
    // The shell inside the display notes where the display is, then becomes the program.
    *child = Start({"/usr/bin/xvfb-run", "-a", "-n", FirstDisplayNumber(), "/bin/sh", "-c",
                    "printf '%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" > display.tmp && "
                    "mv display.tmp display.txt && exec \"$KORVALE_SHOT_PROGRAM\""},
                   game, env, "shot");
    DisplayRun run;
    std::string authority;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!run.accepted && std::chrono::steady_clock::now() < end) {
        if (waitpid(child->pid, &run.status, WNOHANG) == child->pid) {
            run.ended = true;
            break;
        }
        if (run.display.empty()) {
            std::istringstream in(ReadAll(where));
            std::getline(in, run.display);
            std::getline(in, authority);
            if (!authority.empty()) setenv("XAUTHORITY", authority.c_str(), 1);
        }
        if (!run.display.empty() && TakeScreenshot(x, run.display, &run.shot)) run.accepted = accept(run.shot);
        if (!run.accepted) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    unsetenv("XAUTHORITY");
    return run;
}

// The display runs that wait for a screen: 1200 frames paced at 60 a second, so
// each screen stays up for its real time however busy the machine is (unpaced,
// a screen can pass between two shots). The screens they wait for come within
// the first 10 s; the run then ends by itself at its frame limit.
constexpr const char* kPacedDisplayFrames = "1200";
const std::vector<Env> kPacedDisplayRun = {{"KORVALE_FRAMES", kPacedDisplayFrames}, {"KORVALE_PACE", "1"}};
// Seconds a paced display run may take to end: its 1,200 frames take 20 s at
// full speed, and a machine busy with other work draws them more slowly.
constexpr int kPacedDisplayWait = 360;

// Under a display made by xvfb-run, the window shows the frames the program
// presents: a screenshot taken while the front end runs is not black inside the
// window (the front end draws its backdrop over the cleared frame).
TEST_F(ProgramTest, ScreenshotOfTheWindowUnderADisplayIsNotBlack) {
    if (access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "no xvfb-run";
    // A window under a display runs at the game's own pace and is shot at set
    // times: an emulated run is too slow for it.
    if (TimeScale() > 1.0) GTEST_SKIP() << "a display run needs the game's own speed";
    XClient x;
    if (!x.Load()) GTEST_SKIP() << "no display client library";
    Child c;
    // Paced, so the front end stays on the screen for 15 seconds however busy
    // the machine is: unpaced, its frames can pass before a shot catches one.
    const DisplayRun run =
        ShootUnderDisplay(x, game_, runtime_, "quit:900", {{"KORVALE_PACE", "1"}}, &c, [](const Screenshot& shot) {
            // The window is centred on the screen; its middle row is the title band.
            const uint32_t middle = shot.At(shot.width / 2, shot.height / 2);
            const uint32_t upper = shot.At(shot.width / 2, shot.height / 2 - 200);
            return middle != 0 && upper != 0;
        });
    const Screenshot& shot = run.shot;
    ASSERT_FALSE(run.display.empty()) << ReadAll(c.err);
    EXPECT_TRUE(run.accepted) << "the window stayed black";
    if (run.accepted) {
        // Blue over the backdrop above the band: blue is the strongest channel.
        const uint32_t upper = shot.At(shot.width / 2, shot.height / 2 - 200);
        EXPECT_GT(upper & 0xFF, (upper >> 16) & 0xFF) << std::hex << upper;
        // Outside the window the screen stays black.
        EXPECT_EQ(shot.At(2, 2), 0u) << std::hex << shot.At(2, 2);
    }
    // The front end quits by itself after its frames.
    if (!run.ended) {
        EXPECT_EQ(Wait(c, 120), 0) << ReadAll(c.err);
    }
}

// What a screenshot shows inside the window, which is centred on the screen
// and at least 640 x 400: the pixels of the hero's cyan body (green and blue
// well above red, in its light and its shade) near the centre, the share of the lower part that is one of the floor's
// greys (even channels, not dark), and the top-left corner above the floor's far edge.
struct StageView {
    int box = 0;
    double greyShare = 0.0;
    uint32_t sky = 0;
};

StageView LookAtStage(const Screenshot& shot) {
    StageView v;
    const int cx = shot.width / 2, cy = shot.height / 2;
    for (int y = cy - 80; y < cy + 80; ++y)
        for (int x = cx - 80; x < cx + 80; ++x) {
            const uint32_t p = shot.At(x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (g > r + 0x40 && b > r + 0x40) ++v.box;
        }
    int grey = 0, all = 0;
    for (int y = cy + 120; y < cy + 200; ++y)
        for (int x = cx - 300; x < cx + 300; ++x, ++all) {
            const uint32_t p = shot.At(x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r > 0x40 && std::abs(r - g) <= 8 && std::abs(r - b) <= 8) ++grey;
        }
    v.greyShare = double(grey) / all;
    v.sky = shot.At(cx - 300, cy - 200);
    return v;
}

// The run command shows stage 0 of the sample tree: with the front end playing
// the mode "stg00", the window shows the stage through the camera, which opens
// behind the hero: his cyan body near the centre, the grey checker
// floor below it, and the black clear above the floor's far edge; neither the
// front end's blue backdrop nor a black frame. At its frame limit the program
// frees the stage and leaves no game block.
//
// The run is paced at 60 frames a second, so the stage stays on the screen for
// most of its 20 seconds however fast or loaded the machine is; an unpaced run
// can end before a shot is read on a fast one and outlast the wait on a slow one.
TEST_F(ProgramTest, UnderADisplayTheStagePlayedByNameShowsItsGeometry) {
    if (access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "no xvfb-run";
    // A window under a display runs at the game's own pace and is shot at set
    // times: an emulated run is too slow for it.
    if (TimeScale() > 1.0) GTEST_SKIP() << "a display run needs the game's own speed";
    XClient x;
    if (!x.Load()) GTEST_SKIP() << "no display client library";
    Child c;
    const DisplayRun run = ShootUnderDisplay(
        x, game_, runtime_, "mode:stg00",
        {{"KORVALE_FRAMES", kPacedDisplayFrames}, {"KORVALE_PACE", "1"}, {"KORVALE_EXIT_REPORT", "1"}}, &c,
        [](const Screenshot& shot) {
            const StageView v = LookAtStage(shot);
            return v.box > 2000 && v.greyShare > 0.8;
        });
    ASSERT_FALSE(run.display.empty()) << ReadAll(c.err);
    const StageView v = LookAtStage(run.shot);
    EXPECT_TRUE(run.accepted) << "box " << v.box << " pixels, grey share " << v.greyShare
                              << (run.ended ? "; the program ended first" : "");
    if (run.accepted) {
        EXPECT_EQ(v.sky, 0u) << std::hex << v.sky;
    }
    if (!run.ended) {
        // 20 seconds of frames at the most, with room for a loaded machine's slower ones.
        ASSERT_EQ(Wait(c, 240), 0) << ReadAll(c.err);
    } else {
        ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << ReadAll(c.err);
    }
    const std::string out = ReadAll(c.out);
    EXPECT_EQ(out.rfind(std::string("window=1 frames=") + kPacedDisplayFrames + " blocks=0 ", 0), 0u)
        << out << ReadAll(c.err);
}

// (The runs below last long enough for their shots: a display that ends while a
// shot is being read ends the test program through the display library.)
//
// Pixels of a screenshot in a rectangle of the 640 x 480 virtual screen (the
// sample window is 853 x 480, centred on the screen, the virtual screen centred
// in it) that a test accepts.
template <typename Pick>
int CountVirtual(const Screenshot& shot, int x0, int y0, int x1, int y1, Pick pick) {
    const int ox = shot.width / 2 - 320, oy = shot.height / 2 - 240;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (pick(shot.At(ox + x, oy + y))) ++n;
    return n;
}
bool Channels(uint32_t p, int rLo, int rHi, int gLo, int gHi, int bLo, int bHi) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return r >= rLo && r <= rHi && g >= gLo && g <= gHi && b >= bLo && b <= bHi;
}
bool PureWhite(uint32_t p) { return Channels(p, 0xF8, 0xFF, 0xF8, 0xFF, 0xF8, 0xFF); }
bool Magenta(uint32_t p) { return Channels(p, 0xE0, 0xFF, 0, 0x20, 0xE0, 0xFF); }
bool Yellow(uint32_t p) { return Channels(p, 0xF0, 0xFF, 0xC0, 0xF0, 0, 0x70); }

// The sample tree under a display: the title's TrueType text while the front
// end waits, then the main menu with the button-guide picture the fixture
// builder adds (without its pack, a drawn button with the guide's text instead).
TEST_F(ProgramTest, UnderADisplayTheMenusShowTheirTextAndTheButtonPicture) {
    if (access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "no xvfb-run";
    // A window under a display runs at the game's own pace and is shot at set
    // times: an emulated run is too slow for it.
    if (TimeScale() > 1.0) GTEST_SKIP() << "a display run needs the game's own speed";
    XClient x;
    if (!x.Load()) GTEST_SKIP() << "no display client library";
    {
        Child c;
        const DisplayRun run =
            ShootUnderDisplay(x, game_, runtime_, "idle", kPacedDisplayRun, &c, [](const Screenshot& shot) {
                // The name in dark blue over the light band.
                return CountVirtual(shot, 130, 175, 510, 245,
                                    [](uint32_t p) { return Channels(p, 0, 0x50, 0, 0x60, 0x50, 0xB0); }) > 300;
            });
        ASSERT_FALSE(run.display.empty()) << ReadAll(c.err);
        EXPECT_TRUE(run.accepted) << "no title seen";
        if (!run.ended) {
            EXPECT_EQ(Wait(c, kPacedDisplayWait), 0) << ReadAll(c.err);
        }
    }
    for (bool picture : {true, false}) {
        SCOPED_TRACE(picture ? "with the picture" : "without the picture");
        if (!picture)
            for (int language = 0; language < 6; ++language)
                for (const char* folder : {"menuButton", "menuButtonK"})
                    fs::remove(game_ + "/resource/gd_PC/QTX/" + folder + std::to_string(language) + ".pak");
        fs::remove(game_ + "/display.txt");  // the earlier run's display
        Child c;
        const DisplayRun run =
            ShootUnderDisplay(x, game_, runtime_, "continue:1:5", kPacedDisplayRun, &c, [&](const Screenshot& shot) {
                // The main menu: its items, and the guide at the lower right or centre.
                const int items = CountVirtual(shot, 160, 110, 480, 400, [](uint32_t p) {
                    return Channels(p, 0xB0, 0xD0, 0xC0, 0xE0, 0xE0, 0xFF);
                });
                const int magenta = CountVirtual(shot, 400, 430, 630, 470, Magenta);
                const int guide = CountVirtual(shot, 170, 436, 470, 464, [](uint32_t p) {
                    return Channels(p, 0xD0, 0xF0, 0xD0, 0xF0, 0xD0, 0xF0);
                });
                return items > 150 && (picture ? magenta > 2000 : guide > 30 && magenta == 0);
            });
        ASSERT_FALSE(run.display.empty()) << ReadAll(c.err);
        EXPECT_TRUE(run.accepted) << (run.ended ? "the program ended first" : "no menu seen");
        if (!run.ended) {
            EXPECT_EQ(Wait(c, kPacedDisplayWait), 0) << ReadAll(c.err);
        }
    }
}

// Stage 0 played by name: its name and mission show over the black screen
// before play, then the HUD's labels and digits in play: the digits are the
// pictures of the digit list the fixture builder adds (mint green), and without
// that list the font's white digits.
TEST_F(ProgramTest, UnderADisplayTheStageNameComesBeforeTheHud) {
    if (access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "no xvfb-run";
    // A window under a display runs at the game's own pace and is shot at set
    // times: an emulated run is too slow for it.
    if (TimeScale() > 1.0) GTEST_SKIP() << "a display run needs the game's own speed";
    XClient x;
    if (!x.Load()) GTEST_SKIP() << "no display client library";
    for (bool list : {true, false}) {
        SCOPED_TRACE(list ? "with the digit list" : "without the digit list");
        if (!list) fs::remove(game_ + "/resource/gd_PC/prs/HUD_DIGIT.pak");
        fs::remove(game_ + "/display.txt");  // the earlier run's display
        Child c;
        const DisplayRun named = ShootUnderDisplay(
            x, game_, runtime_, "mode:stg00:5", kPacedDisplayRun, &c,
            [](const Screenshot& shot) { return CountVirtual(shot, 0, 205, 640, 245, Yellow) > 100; });
        ASSERT_FALSE(named.display.empty()) << ReadAll(c.err);
        EXPECT_TRUE(named.accepted) << "no stage name seen";
        bool hud = false;
        Screenshot shot;
        // The display's authority, which the shots after the first one need again.
        std::istringstream where(ReadAll(game_ + "/display.txt"));
        std::string line, authority;
        std::getline(where, line);
        std::getline(where, authority);
        if (!authority.empty()) setenv("XAUTHORITY", authority.c_str(), 1);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int labels = 0, white = 0, mint = 0;
        while (named.accepted && !hud && std::chrono::steady_clock::now() < end) {
            if (TakeScreenshot(x, named.display, &shot)) {
                // The yellow labels at the left and the digits beside them (the
                // 853 x 480 window pulls the margin to -52).
                labels = CountVirtual(shot, -60, 20, 40, 100, Yellow);
                white = CountVirtual(shot, 40, 20, 260, 100, PureWhite);
                // The digit pictures' mint (0x60, 0xFF, 0xA0) as the HUD draws
                // it, a little darker and filtered into the wider window.
                mint = CountVirtual(shot, 40, 20, 260, 100,
                                    [](uint32_t p) { return Channels(p, 0x40, 0x80, 0xD0, 0xFF, 0x80, 0xC0); });
                const int name = CountVirtual(shot, 0, 205, 640, 245, Yellow);
                hud = labels > 60 && name == 0 && (list ? mint > 60 && white == 0 : white > 60 && mint == 0);
            }
            if (!hud) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        unsetenv("XAUTHORITY");
        EXPECT_TRUE(hud) << "no HUD seen in play: labels " << labels << ", white " << white << ", mint " << mint;
        if (!named.ended) {
            EXPECT_EQ(Wait(c, kPacedDisplayWait), 0) << ReadAll(c.err);
        }
    }
}

// Headless, the same stage runs its frames and is freed at the frame limit;
// a name that is no mode leaves the session at once, back to the front end.
TEST_F(ProgramTest, HeadlessStagePlayedByNameLeavesNoGameBlock) {
    for (const char* script : {"mode:stg00:5", "mode:stg98:5"}) {
        SCOPED_TRACE(script);
        std::vector<Env> env = PlayEnv(AfterLogos(300));
        env.push_back({"KORVALE_FRONTEND", script});
        Child c = Start({Program()}, game_, env, "named");
        ASSERT_EQ(Wait(c, 240), 0) << ReadAll(c.err);
        EXPECT_EQ(ReadAll(c.out).rfind("window=0 frames=" + AfterLogos(300) + " blocks=0 ", 0), 0u) << ReadAll(c.out);
    }
}

// Played by name, the stage opens with its stage-name display; the test
// character's task runs under it while the stage is not yet loaded, so it
// falls the whole display long. Placed at the stage's start it must stand on
// the sample floor (the plane y = 0 the fixture builder writes) from its first
// stage step: neither the speed of that earlier fall nor a first step without
// the land near it may carry it below the floor.
TEST_F(ProgramTest, StagePlayedByNameAfterItsNameDisplayStandsOnItsFloor) {
    std::vector<Env> env = PlayEnv(AfterLogos(400));
    env.push_back({"KORVALE_FRONTEND", "mode:stg00"});
    Child c = Start({Program()}, game_, env, "named-stand");
    ASSERT_EQ(Wait(c, 120), 0) << ReadAll(c.err);
    const std::string out = ReadAll(c.out);
    float x = 0, y = 0, z = 0, highest = 0;
    const size_t at = out.find(" player0=");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at, " player0=%f,%f,%f highest=%f", &x, &y, &z, &highest), 4) << out;
    // The sample tree's start position is the floor's origin.
    EXPECT_LT(std::fabs(x), 0.01f) << out;
    EXPECT_LT(std::fabs(y), 0.01f) << out;
    // Nothing lifted it above the floor either.
    EXPECT_LT(highest, 0.01f) << out;
}

// The sample stage's demo takes the hero to the goal: the exit report gives
// player 0's final position, highest height and actions, the same in a replay.
// Replays the sample stage's demo in this process as `character`: the session
// prepared and the stage loaded, set up and started as demo playback does,
// then `steps` frames as the frame driver runs them
// (`stagetest::StageFrame`); player 0's trace in the exit report's words.
// Frames after the logos that a sample demo run takes: the stage's start and
// the demo's input up to the goal (the goal ends the stage near step 540).
constexpr int kSampleDemoRunFrames = 600;

std::string ReplayStage0Demo(const std::string& game, uint32_t steps, uint8_t character) {
    const std::string here = fs::current_path().string();
    if (chdir(game.c_str()) != 0) return "chdir failed";
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    LandInitBuffers();
    InitLandPolygonCache();
    std::string trace = "no data module";
    if (LoadDataModule() == 1) {
        SetNamedStageMode("stg00", 0);
        CurrentStage = 0;
        DemoMode = 1;
        TwoPlayerMode = 0;
        PlayerCharacter[0] = character;
        PlayerZeroTrace = {};
        trace = "stage not loaded";
        PrepareGameSequence();
        if (LoadStageMode()) {
            InitStageMode();
            StartStageMode();
            stagetest::StageFrames(int(steps));
            char text[160];
            std::snprintf(text, sizeof text, "player0=%.9g,%.9g,%.9g highest=%.9g", PlayerZeroTrace.last.x,
                          PlayerZeroTrace.last.y, PlayerZeroTrace.last.z, PlayerZeroTrace.highest);
            trace = text;
            EndStageSession();
            UnloadStageMode();
        }
        ResetStageSession();
        FreeAllTasks();
        StopLandManager();
        LandFreeBuffers();
        ReleaseDataModule();
        HuntPieceModel = nullptr;  // found in the module that went with it
        GoalRingModel = nullptr;
    }
    DemoMode = 0;
    PlayerCharacter[0] = 0;
    if (chdir(here.c_str()) != 0) return "chdir back failed";
    return trace;
}

// As the hero: it curls up (3), rolls (4), jumps (6), homes (13), and after
// its run light-dashes (59) along the rings to the goal, whose clear puts it
// in its end pose (54) on the floor; a second run of the program gives the
// same exit report, and the replay of the same steps in this process the
// same words.
TEST_F(ProgramTest, SampleStageDemoTakesTheHeroToTheGoal) {
    std::string reports[2];
    for (std::string& out : reports) {
        std::vector<Env> env = PlayEnv(AfterLogos(kSampleDemoRunFrames));
        env.push_back({"KORVALE_FRONTEND", "demo:stg00:5"});
        Child child = Start({Program()}, game_, env, "demo");
        ASSERT_EQ(Wait(child, 240), 0) << ReadAll(child.err);
        out = ReadAll(child.out);
    }
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    float x = 0, y = 0, z = 0, highest = 0;
    const size_t at = report.find(" player0=");
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " player0=%f,%f,%f highest=%f", &x, &y, &z, &highest), 4);
    EXPECT_GT(highest, 10.0f);      // it jumped
    EXPECT_LT(std::fabs(y), 1.0f);  // and stands on the floor at the end
    size_t actions = report.find(" actions=", at);
    ASSERT_NE(actions, std::string::npos) << report;
    const std::string list = "," + report.substr(actions + 9, report.find(' ', actions + 9) - actions - 9) + ",";
    const size_t charge = list.find(",3,4,6,13,");
    EXPECT_NE(charge, std::string::npos) << list;
    const size_t dash = list.find(",59,", charge == std::string::npos ? 0 : charge);
    EXPECT_NE(dash, std::string::npos) << list;
    EXPECT_NE(list.find(",54,", dash == std::string::npos ? 0 : dash), std::string::npos) << list;

    unsigned first = 0, last = 0, steps = 0;
    const size_t frames = report.find(" frames=", at);
    ASSERT_NE(frames, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + frames, " frames=%u-%u steps=%u", &first, &last, &steps), 3);
    ASSERT_EQ(first, 0u);
    ASSERT_EQ(last + 1, steps);
    const std::string replayed = ReplayStage0Demo(game_, steps, 0);
    EXPECT_NE(report.find(" " + replayed + " "), std::string::npos) << replayed << "\n" << report;
}

// The same demo played as the digger and then as the bat: each finds the
// three hunted pieces on the demo's first walk, the third clears the stage
// (the end pose), and a second run gives the same exit report.
TEST_F(ProgramTest, SampleStageDemoAsTheDiggerThenTheBatRepeatsItsReport) {
    for (const char* script : {"demo:stg00:5:c4", "demo:stg00:5:c5"}) {
        SCOPED_TRACE(script);
        std::string reports[2];
        for (std::string& report : reports) {
            std::vector<Env> env = PlayEnv(AfterLogos(400));
            env.push_back({"KORVALE_FRONTEND", script});
            Child c = Start({Program()}, game_, env, "demo");
            ASSERT_EQ(Wait(c, 180), 0) << ReadAll(c.err);
            report = ReadAll(c.out);
        }
        EXPECT_EQ(reports[0], reports[1]);
        float x = 0, y = 0, z = 0, highest = 0;
        const size_t at = reports[0].find(" player0=");
        ASSERT_NE(at, std::string::npos) << reports[0];
        ASSERT_EQ(std::sscanf(reports[0].c_str() + at, " player0=%f,%f,%f highest=%f", &x, &y, &z, &highest), 4);
        EXPECT_LT(std::fabs(y), 1.0f);  // on the floor
        // The three pieces found on the first walk clear the stage: the end pose.
        const size_t actions = reports[0].find(" actions=", at);
        ASSERT_NE(actions, std::string::npos) << reports[0];
        EXPECT_NE(("," + reports[0].substr(actions + 9)).find(",54"), std::string::npos) << reports[0];
    }
}

}  // namespace

namespace {

// The record of a save file: its save count and stage 3's first play counter
// and grade (offsets of the save record at 10,304 of the file).
struct SavedStage3 {
    bool present = false;
    uint32_t saveCount = 0;
    uint16_t plays = 0;
    uint8_t grade = 0;
};

SavedStage3 ReadSavedStage3(const std::string& path) {
    const std::string file = ReadAll(path);
    SavedStage3 s;
    if (file.size() != 24576) return s;
    const auto* r = reinterpret_cast<const uint8_t*>(file.data()) + 10304;
    s.present = true;
    s.saveCount = byte_order::ReadLe32(r + 52);
    const uint8_t* stage3 = r + 56 + 3 * 196;
    s.grade = stage3[0];
    s.plays = byte_order::ReadLe16(stage3 + 6);
    return s;
}

// The sample tree's launch settings with English texts (language setting 0).
void WriteEnglishConfig(const std::string& game, const std::string& fixtureProgram) {
    Child fixture = Start({fixtureProgram, "sample-tree", game, "--config"}, game, {}, "config");
    ASSERT_EQ(Wait(fixture, 60), 0);
    std::string config = ReadAll(game + "/Config/UserConfig.cfg");
    const size_t at = config.find("Language=\"1\"");
    ASSERT_NE(at, std::string::npos);
    config.replace(at, 12, "Language=\"0\"");
    std::ofstream(game + "/Config/UserConfig.cfg", std::ios::binary | std::ios::trunc) << config;
    UseSmallScreen(game);
}

TEST_F(ProgramTest, AClearedStageIsSavedLoadedAgainAndADamagedSaveStartsANewGame) {
    std::vector<Env> env = PlayEnv(AfterLogos(700));
    env.push_back({"KORVALE_FRONTEND", "stage:3:5:clear@300"});
    env.push_back({"KORVALE_SAVE_FILE", "1"});
    env.push_back({"KORVALE_DEBUG_OUTPUT", "1"});
    const std::string save = game_ + "/resource/gd_PC/SAVEDATA/QELVINX__S01";
    WriteEnglishConfig(game_, Fixture());

    Child first = Start({Program()}, game_, env, "save1");
    ASSERT_EQ(Wait(first, 120), 0) << ReadAll(first.err);
    EXPECT_NE(ReadAll(first.err).find("Card indicator: \"Saving...\" right 608 top 48"), std::string::npos)
        << ReadAll(first.err);
    SavedStage3 s = ReadSavedStage3(save);
    ASSERT_TRUE(s.present);
    EXPECT_EQ(s.plays, 1);
    EXPECT_EQ(s.grade, 1);
    EXPECT_EQ(s.saveCount, 1u);

    Child second = Start({Program()}, game_, env, "save2");
    ASSERT_EQ(Wait(second, 120), 0) << ReadAll(second.err);
    s = ReadSavedStage3(save);
    EXPECT_EQ(s.saveCount, 2u);
    EXPECT_EQ(s.plays, 2);

    // One changed byte of the record: the check fails, the file is named, and a
    // new game starts in the same file.
    {
        std::fstream f(save, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(10304 + 100);
        f.put('\x5A');
    }
    Child third = Start({Program()}, game_, env, "save3");
    ASSERT_EQ(Wait(third, 120), 0) << ReadAll(third.err);
    EXPECT_NE(ReadAll(third.err).find("Save data check failed: ./resource/gd_PC/SAVEDATA/QELVINX__S01"),
              std::string::npos)
        << ReadAll(third.err);
    s = ReadSavedStage3(save);
    EXPECT_EQ(s.saveCount, 1u);
    EXPECT_EQ(s.plays, 1);
}

// Start-up shows the two logo pictures centred on the screen, fading in and
// out, and then the front end, which plays the stage it was asked for.
TEST_F(ProgramTest, StartUpShowsTheTwoLogosThenTheFrontEnd) {
    std::vector<Env> env = PlayEnv(AfterLogos(120));
    env.push_back({"KORVALE_FRONTEND", "stage:3:5"});
    env.push_back({"KORVALE_DEBUG_OUTPUT", "1"});
    Child c = Start({Program()}, game_, env, "logos");
    ASSERT_EQ(Wait(c, 120), 0) << ReadAll(c.err);
    const std::string err = ReadAll(c.err);
    const size_t first = err.find("Logo state 12: picture ");
    const size_t held = err.find("Logo state 13: picture ");
    const size_t second = err.find("Logo state 15: picture 2 at (320, 240)");
    const size_t done = err.find("Logo screen done");
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_NE(err.find("at (320, 240)", first), std::string::npos);
    EXPECT_NE(held, std::string::npos) << err;
    EXPECT_NE(second, std::string::npos) << err;
    ASSERT_NE(done, std::string::npos) << err;
    EXPECT_LT(first, held);
    EXPECT_LT(held, second);
    EXPECT_LT(second, done);
    // The front end then played the stage: its player 0 ran.
    EXPECT_NE(ReadAll(c.out).find(" player0="), std::string::npos) << ReadAll(c.out);
}

// The first clear of stage 3 in a new save earns an emblem: the emblem screen
// follows the stage and counts from 0 to 1. Afterwards no game block is held.
TEST_F(ProgramTest, TheEmblemScreenCountsTheNewEmblemAfterAClearedStage) {
    std::vector<Env> env = PlayEnv(AfterLogos(1100));
    env.push_back({"KORVALE_FRONTEND", "stage:3:5:clear@300"});
    env.push_back({"KORVALE_SAVE_FILE", "1"});
    env.push_back({"KORVALE_DEBUG_OUTPUT", "1"});
    WriteEnglishConfig(game_, Fixture());
    Child c = Start({Program()}, game_, env, "emblem");
    ASSERT_EQ(Wait(c, 120), 0) << ReadAll(c.err);
    const std::string err = ReadAll(c.err);
    const size_t saved = err.find("Card indicator: \"Saving...\"");
    const size_t zero = err.find("Emblem count 0");
    const size_t one = err.find("Emblem count 1");
    ASSERT_NE(saved, std::string::npos) << err;
    ASSERT_NE(zero, std::string::npos) << err;
    ASSERT_NE(one, std::string::npos) << err;
    EXPECT_LT(saved, zero);
    EXPECT_LT(zero, one);
    EXPECT_EQ(ReadAll(c.out).rfind("window=0 frames=" + AfterLogos(1100) + " blocks=0 ", 0), 0u) << ReadAll(c.out);
}

TEST_F(ProgramTest, StoryOneReachesStageSixtyWithItsMiniEventAndGoesOn) {
    // 4000 frames: the opening event plays about 390 and the events before
    // stage 16 wait a second to save; the emblem screen after stage 60 runs its
    // 420 frames; the loading screens run frames while the stages load in the
    // background, more of them the faster the frames are drawn. The run is paced
    // at 60 frames a second, so that the save's second of real time passes within
    // the frames on a fast machine too.
    std::vector<Env> env = PlayEnv(AfterLogos(4000));
    env.push_back({"KORVALE_FRONTEND", "story:1:5:clear@300"});
    env.push_back({"KORVALE_DEBUG_OUTPUT", "1"});
    env.push_back({"KORVALE_PACE", "1"});
    WriteEnglishConfig(game_, Fixture());  // the sample cue file is the English one
    Child c = Start({Program()}, game_, env, "story");
    // Stage 13, the story's first, is the sample tree's drawn road: the
    // emulated run takes far longer than the other whole-program runs.
    ASSERT_EQ(Wait(c, 400), 0) << ReadAll(c.err);
    const std::string err = ReadAll(c.err);
    const size_t stage60 = err.find("Stage No=60");
    const size_t mini = err.find("Mini event 1: 120 frames");
    const size_t fade = err.find("Mini event fade in");
    const size_t subtitle = err.find("Mini event subtitle: The sky opens.");
    const size_t next = err.find("Stage No=16");
    ASSERT_NE(stage60, std::string::npos) << err;
    EXPECT_NE(mini, std::string::npos) << err;
    EXPECT_NE(fade, std::string::npos) << err;
    EXPECT_NE(subtitle, std::string::npos) << err;
    EXPECT_NE(next, std::string::npos) << err;
    EXPECT_LT(stage60, mini);
    EXPECT_LT(mini, fade);
    EXPECT_LT(fade, subtitle);
    EXPECT_LT(subtitle, next);
}

}  // namespace

namespace {

// Frames after the logos that stage 5's sample demo run takes: the front end
// starts the demo, the stage loads and its demo's input runs to the end.
constexpr int kStage5DemoRunFrames = fixture::kStage5DemoFrames + 60;

// Stage 5's sample demo played through the front end: the exit report shows
// that the hero counted the five rings of the line it walks (one each), that it
// fell below the rescue's height (caught once y + 1500 < 18, that is below
// -1482, and stopped there: its lowest point lies within a step's fall of it,
// far above the death zone), and that the stage ended while it ran, the step
// after it stood beside the goal ring, which hangs more than 100 above that
// height: it rose again into the goal.
TEST_F(ProgramTest, SampleStageFiveDemoCountsTheRingsCatchesTheFallAndEndsAtTheGoal) {
    const std::string frames = AfterLogos(kStage5DemoRunFrames);
    std::vector<Env> env = PlayEnv(frames);
    env.push_back({"KORVALE_FRONTEND", "demo:stg05"});
    Child child = Start({Program()}, game_, env, "demo5");
    ASSERT_EQ(Wait(child, 300), 0) << ReadAll(child.err);
    const std::string report = ReadAll(child.out);
    EXPECT_EQ(report.rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << report;

    unsigned first = 0, last = 0, steps = 0;
    const size_t at = report.find(" frames=", report.find(" player0="));
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " frames=%u-%u steps=%u", &first, &last, &steps), 3) << report;
    const size_t tail = report.find(" lowest=", at);
    ASSERT_NE(tail, std::string::npos) << report;
    float lowest = 0, x = 0, y = 0, z = 0;
    int rings = -1;
    unsigned ended = 0;
    ASSERT_EQ(std::sscanf(report.c_str() + tail, " lowest=%f rings=%d ended=%u at=%f,%f,%f", &lowest, &rings, &ended,
                          &x, &y, &z),
              6)
        << report;

    // The rings: the line's five, nothing else picked up on the way.
    EXPECT_EQ(rings, fixture::kStage5LineRings) << report;
    // The fall: below the rescue's height, stopped within one step's fall of it
    // (a fall is never faster than 16 a step), far above the death zone.
    constexpr float kRescueHeight = -1482.0f;
    EXPECT_LT(lowest, kRescueHeight) << report;
    EXPECT_GT(lowest, kRescueHeight - 16.0f) << report;
    EXPECT_GT(lowest, fixture::kStage5ZoneHeight + 500.0f) << report;
    // The goal: the stage ended during the hero's run, with it beside the goal
    // ring, far above the lowest point it was caught at.
    EXPECT_GT(ended, first) << report;
    EXPECT_LE(ended, last) << report;
    EXPECT_GT(y, kRescueHeight + 100.0f) << report;
    const float dx = x - fixture::kStage5GoalX, dy = y - fixture::kStage5GoalY, dz = z - fixture::kStage5GoalZ;
    EXPECT_LT(std::sqrt(dx * dx + dy * dy + dz * dz), 40.0f) << report;
}

// Stage 34's sample demo through the front end: the hero gets his pad at the
// start box, rides the step, shoves the time switch's ball and walks through
// the laser while the world stands still, unhurt, and stands past it to the
// demo's end; a second run of the program gives the same exit report.
TEST_F(ProgramTest, SampleStageThirtyFourDemoCrossesTheFrozenLaserAndRepeatsItsReport) {
    const std::string frames = AfterLogos(fixture::kStage34DemoFrames + 60);
    std::string reports[2];
    for (std::string& report : reports) {
        std::vector<Env> env = PlayEnv(frames);
        env.push_back({"KORVALE_FRONTEND", "demo:stg34"});
        Child child = Start({Program()}, game_, env, "demo34");
        ASSERT_EQ(Wait(child, 400), 0) << ReadAll(child.err);
        report = ReadAll(child.out);
    }
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    float x = 0, y = 0, z = 0, highest = 0, lowest = 0;
    const size_t at = report.find(" player0=");
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " player0=%f,%f,%f highest=%f", &x, &y, &z, &highest), 4) << report;
    const size_t low = report.find(" lowest=", at);
    ASSERT_NE(low, std::string::npos) << report;
    int rings = -1;
    ASSERT_EQ(std::sscanf(report.c_str() + low, " lowest=%f rings=%d", &lowest, &rings), 2) << report;
    // Past the laser, on the floor of the first hall (never below it).
    EXPECT_GT(x, fixture::kStage34DemoLaserX) << report;
    EXPECT_NEAR(y, fixture::kStage34DemoFloorY, 1.0f) << report;
    EXPECT_GT(lowest, fixture::kStage34DemoFloorY - 1.0f) << report;
    EXPECT_EQ(rings, 0) << report;
    // Never hurt: the hurt action (15) is not among the actions it went through.
    const size_t acts = report.find(" actions=", at);
    ASSERT_NE(acts, std::string::npos) << report;
    std::stringstream list(report.substr(acts + 9, report.find(' ', acts + 9) - acts - 9));
    for (std::string action; std::getline(list, action, ',');) EXPECT_NE(action, "15") << report;
}

// The sample stage 22's demo as the hero, two runs side by side on their own
// trees: he presses the switch, gravity turns towards +x (axis code 0) and
// back to normal (3) in the ring on the wall, his attack breaks the tube's
// cover (+20), and the tube throws him out of its hatch onto the far pad,
// which nothing else reaches. Both runs report the same; no block is left.
TEST_F(ProgramTest, SampleStageTwentyTwoDemoTurnsGravityBreaksTheCoverAndRidesTheTube) {
    const std::string frames = AfterLogos(fixture::kStage22DemoFrames + 60);
    std::vector<Env> env = PlayEnv(frames);
    env.push_back({"KORVALE_FRONTEND", "demo:stg22"});
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunTwice(env, "demo22", 600, true, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << report;
    const size_t at = report.find(" player0=");
    ASSERT_NE(at, std::string::npos) << report;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " player0=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_NEAR(x, fixture::kStage22PadX, fixture::kStage22PadHalf) << report;
    EXPECT_NEAR(z, fixture::kStage22PadZ, fixture::kStage22PadHalf) << report;
    EXPECT_NEAR(y, fixture::kStage22PadTop, 12.0f) << report;
    EXPECT_NE(report.find(" score=20 "), std::string::npos) << report;
    EXPECT_NE(report.find(" gravity=3,0,3 "), std::string::npos) << report;
    // The switch press (83) is among the actions it went through.
    const size_t acts = report.find(" actions=", at);
    ASSERT_NE(acts, std::string::npos) << report;
    std::stringstream list(report.substr(acts + 9, report.find(' ', acts + 9) - acts - 9));
    bool pressed = false;
    for (std::string action; std::getline(list, action, ',');) pressed = pressed || action == "83";
    EXPECT_TRUE(pressed) << report;
}

// The sample stage 24's demo: the hero starts outside the reactor's reach
// and walks towards its point past the stage's machines; the stage manager
// makes the reactor's task once he is within 1500 of it. The real reactor
// frees itself again while no viewer is within 410 of it, and the manager
// makes the task anew the next frame; the reactor stands (and says so) only
// once he is within 410, where it stays: it is said once in each run. Two
// runs of the program give the same exit report.
TEST_F(ProgramTest, SampleStageTwentyFourDemoWalksIntoTheReactorsReach) {
    const std::string frames = AfterLogos(fixture::kStage24DemoFrames);
    std::vector<Env> env = PlayEnv(frames);
    env.push_back({"KORVALE_FRONTEND", "demo:stg24"});
    env.push_back({"KORVALE_DEBUG_OUTPUT", "1"});
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunTwice(env, "demo24", 400, false, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << report;
    for (const std::string& err : errs) {
        EXPECT_EQ(CountLines(err, "stg24 init: 21 Extras"), 1) << err;
        EXPECT_EQ(CountLines(err, "stg24: the reactor is made"), 1) << err;
    }
    EXPECT_EQ(CountLines(errs[0], "stg24: the reactor is made"), CountLines(errs[1], "stg24: the reactor is made"));
    float x = 0, y = 0, z = 0;
    const size_t at = report.find(" player0=");
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " player0=%f,%f,%f", &x, &y, &z), 3) << report;
    // Within the reach where the reactor keeps itself, on the hall's floor.
    const VxVector& r = kStage24ReactorPoint;
    EXPECT_LT(std::sqrt((x - r.x) * (x - r.x) + (y - r.y) * (y - r.y) + (z - r.z) * (z - r.z)), 410.0f) << report;
    EXPECT_NEAR(y, fixture::kStage24HallY, 1.0f) << report;
}

// The sample stage 33's demo as the bat: the digger comes as the rival in slot
// 1; the bat stands through the rival's intro, after which the rival fights;
// the bat runs and jumps and comes to stand on the arena floor. Two runs of the program give the same exit report, and
// no block is left.
TEST_F(ProgramTest, SampleStageThirtyThreeDemoPlaysTheDuelAsTheBat) {
    const std::string frames = AfterLogos(fixture::kStage33DemoFrames);
    std::vector<Env> env = PlayEnv(frames);
    env.push_back({"KORVALE_FRONTEND", "demo:stg33:c5"});
    env.push_back({"KORVALE_DEBUG_OUTPUT", "1"});
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunTwice(env, "demo33", 400, false, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << report;
    for (const std::string& err : errs) {
        EXPECT_EQ(CountLines(err, "stg33 init: 21 Extras"), 1) << err;
        EXPECT_EQ(CountLines(err, "stg33: the digger comes as the rival"), 1) << err;
        EXPECT_EQ(CountLines(err, "duel: the intro is over; the rival fights"), 1) << err;
    }
    float x = 0, y = 0, z = 0;
    const size_t at = report.find(" player0=");
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " player0=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_NEAR(y, fixture::kStage33FloorY, 12.0f) << report;
    EXPECT_LE(std::fabs(x), fixture::kStage33FloorHalf) << report;
    EXPECT_LE(std::fabs(z), fixture::kStage33FloorHalf) << report;
}

}  // namespace

namespace {

// Frames after the logos that the digger's own demo takes: the stage's start,
// the demo's 367 steps (the hop out of the dig near step 368) and the landing.
constexpr int kDiggerDemoRunFrames = 470;

// The digger's own demo of the sample stage ("own" picks its file): it glides
// (59) into the red box's wall, grabs it (69), leaps off (6), lands on the
// diggable patch (0) and digs (61), comes out (62) and hops (6), throwing no
// blow; it ends standing on the patch. A second run gives the same exit
// report, and the replay of the same steps in this process the same words.
TEST_F(ProgramTest, SampleStageDiggerDemoGlidesClimbsAndDigsOnThePatch) {
    std::string reports[2];
    for (std::string& out : reports) {
        std::vector<Env> env = PlayEnv(AfterLogos(kDiggerDemoRunFrames));
        env.push_back({"KORVALE_FRONTEND", "demo:stg00:5:c4:own"});
        Child child = Start({Program()}, game_, env, "demo");
        ASSERT_EQ(Wait(child, 240), 0) << ReadAll(child.err);
        out = ReadAll(child.out);
    }
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    float x = 0, y = 0, z = 0, highest = 0;
    const size_t at = report.find(" player0=");
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " player0=%f,%f,%f highest=%f", &x, &y, &z, &highest), 4);
    EXPECT_LT(std::fabs(y), 0.001f);  // standing again after the hop
    EXPECT_GT(x, fixture::kStage0DigPatch[0]);
    EXPECT_LT(x, fixture::kStage0DigPatch[2]);
    EXPECT_GT(z, fixture::kStage0DigPatch[1]);
    EXPECT_LT(z, fixture::kStage0DigPatch[3]);
    EXPECT_GT(highest, 30.0f);  // up the wall
    const size_t actions = report.find(" actions=", at);
    ASSERT_NE(actions, std::string::npos) << report;
    const std::string list = "," + report.substr(actions + 9, report.find(' ', actions + 9) - actions - 9) + ",";
    const size_t glide = list.find(",6,59,69,6,");
    ASSERT_NE(glide, std::string::npos) << list;
    EXPECT_NE(list.find(",0,61,62,6,", glide), std::string::npos) << list;
    EXPECT_EQ(list.find(",71,"), std::string::npos) << list;

    unsigned first = 0, last = 0, steps = 0;
    const size_t frames = report.find(" frames=", at);
    ASSERT_NE(frames, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + frames, " frames=%u-%u steps=%u", &first, &last, &steps), 3);
    ASSERT_EQ(first, 0u);
    DemoOwnInputCharacter = 4;
    const std::string replayed = ReplayStage0Demo(game_, steps, 4);
    DemoOwnInputCharacter = -1;
    EXPECT_NE(report.find(" " + replayed + " "), std::string::npos) << replayed << "\n" << report;
}

}  // namespace

namespace {

// "mode:stg34" from the sample tree, headless: the stage is built by its
// frame (its last init and free steps said once, its motion list found) and
// played, and the program ends with no game block held.
TEST_F(ProgramTest, HeadlessStageThirtyFourPlayedByNameLeavesNoGameBlock) {
    std::vector<Env> env = PlayEnv(AfterLogos(300));
    env.push_back({"KORVALE_FRONTEND", "mode:stg34:5"});
    env.push_back({"KORVALE_DEBUG_OUTPUT", "1"});
    Child c = Start({Program()}, game_, env, "stg34");
    ASSERT_EQ(Wait(c, 240), 0) << ReadAll(c.err);
    const std::string err = ReadAll(c.err);
    EXPECT_EQ(CountLines(err, "stg34 init: 19 Land ready"), 1) << err;
    EXPECT_EQ(CountLines(err, "stg34 free: 10 Stage motions"), 1) << err;
    EXPECT_EQ(CountLines(err, "korvaleStageMotions0034"), 0) << err;
    EXPECT_EQ(ReadAll(c.out).rfind("window=0 frames=" + AfterLogos(300) + " blocks=0 ", 0), 0u) << ReadAll(c.out);
}

}  // namespace

namespace {

// Frames after the logos that stage 13's demo takes: the stage's start and the
// hero's run over the crest, past the music switch, along the board stretch
// and into the goal ring; the program ends while the cleared stage is still up
// (a demo's clear goes on to the emblem screen).
constexpr int kStage13DemoRunFrames = 800;

// The front end's "demo:stg13" over the sample tree, as a user starting the
// program with it: the frame builds stage 13 in its 21 init steps (said in the
// debug output), the hero's demo takes the five rings of its line, wakes the
// truck, which chases him without ever shoving him and crashes past its
// route's end behind him (each said once in the debug output), and clears the
// stage once, beside the goal ring, and no game block is left at the end.
TEST_F(ProgramTest, SampleStageThirteenDemoBuildsTheStageAndEndsAtTheGoalRing) {
    const std::string frames = AfterLogos(kStage13DemoRunFrames);
    std::vector<Env> env = PlayEnv(frames);
    env.push_back({"KORVALE_FRONTEND", "demo:stg13"});
    env.push_back({"KORVALE_DEBUG_OUTPUT", "1"});
    Child child = Start({Program()}, game_, env, "demo13");
    ASSERT_EQ(Wait(child, 600), 0) << ReadAll(child.err);
    const std::string report = ReadAll(child.out);
    const std::string err = ReadAll(child.err);
    // The run ends after the cleared stage was freed, while the game moves on
    // to the emblem screen: nothing of the stage session is left.
    EXPECT_EQ(report.rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << report;
    EXPECT_NE(err.find("stg13 free: 11 "), std::string::npos) << err;

    // The init's steps in their order.
    size_t from = 0;
    for (int n = 1; n <= 21; ++n) {
        const size_t at = err.find("stg13 init: " + std::to_string(n) + " ", from);
        ASSERT_NE(at, std::string::npos) << n << "\n" << err;
        from = at;
    }

    unsigned first = 0, last = 0, steps = 0;
    const size_t at = report.find(" frames=", report.find(" player0="));
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " frames=%u-%u steps=%u", &first, &last, &steps), 3) << report;
    const size_t tail = report.find(" lowest=", at);
    ASSERT_NE(tail, std::string::npos) << report;
    float lowest = 0, x = 0, y = 0, z = 0;
    int rings = -1;
    unsigned ended = 0;
    ASSERT_EQ(std::sscanf(report.c_str() + tail, " lowest=%f rings=%d ended=%u at=%f,%f,%f", &lowest, &rings, &ended,
                          &x, &y, &z),
              6)
        << report;
    EXPECT_GE(rings, fixture::kStage13LineRings) << report;
    EXPECT_GT(ended, first) << report;
    EXPECT_LE(ended, last) << report;
    EXPECT_NEAR(x, fixture::kStage13GoalX, 60.0f) << report;
    EXPECT_LT(std::fabs(z), fixture::kStage13RoadHalf) << report;

    // The truck's states: woken on its route's segment 1 (route point 1 less
    // half the axles' spread, 29.7 and 171.72 behind it), never touching the
    // hero, crashed past its route's end (its reference point 100.71 ahead of
    // its middle), behind the hero's end at the goal.
    EXPECT_EQ(CountLines(err, "stage 13 truck: awake at "), 1) << err;
    EXPECT_EQ(CountLines(err, "stage 13 truck: crashed at "), 1) << err;
    EXPECT_EQ(CountLines(err, "stage 13 truck: shoves player 0"), 0) << err;
    const size_t awake = err.find("stage 13 truck: awake at "), crashed = err.find("stage 13 truck: crashed at ");
    ASSERT_NE(awake, std::string::npos);
    ASSERT_NE(crashed, std::string::npos);
    EXPECT_LT(awake, crashed);
    const float halfSpread = (29.7f + 171.72f) / 2.0f;
    float truckX = 0, truckY = 0, truckZ = 0;
    ASSERT_EQ(std::sscanf(err.c_str() + awake, "stage 13 truck: awake at %f %f %f", &truckX, &truckY, &truckZ), 3);
    const float routeStep = (fixture::kStage13TruckRouteEnd - fixture::kStage13TruckRouteStart) /
                            float(fixture::kStage13TruckRoutePoints - 1);
    EXPECT_NEAR(truckX, fixture::kStage13TruckRouteStart + routeStep - halfSpread, 1.0f);
    ASSERT_EQ(std::sscanf(err.c_str() + crashed, "stage 13 truck: crashed at %f %f %f", &truckX, &truckY, &truckZ), 3);
    EXPECT_GE(truckX + halfSpread, fixture::kStage13TruckRouteEnd - 1.0f);
    EXPECT_LT(truckX, fixture::kStage13TruckRouteEnd);
    EXPECT_LT(truckX, x);
}

}  // namespace

namespace {

// Story 1 opens with the sample tree's event 0: its caption is typed, the
// scene plays to its last frame, the game saves once into save file 1 and the
// story goes on to its next command (stage 13). In a second run a Start press
// at scene frame 10 ends the event there, and the story still goes on.
TEST_F(ProgramTest, StoryOnesOpeningEventPlaysSavesOnceAndAStartPressSkipsIt) {
    const std::string save = game_ + "/resource/gd_PC/SAVEDATA/QELVINX__S01";
    WriteEnglishConfig(game_, Fixture());
    // The environment keeps pointers to its values: the frame count outlives it.
    // The event's 180 scene frames are 360 frames.
    const std::string frames = AfterLogos(1250);
    // Paced at 60 frames a second: the save waits a second of real time, which
    // an unpaced run on a fast machine does not spend within its frames.
    auto envFor = [&](const char* script) {
        std::vector<Env> env = PlayEnv(frames);
        env.push_back({"KORVALE_FRONTEND", script});
        env.push_back({"KORVALE_SAVE_FILE", "1"});
        env.push_back({"KORVALE_DEBUG_OUTPUT", "1"});
        env.push_back({"KORVALE_PACE", "1"});
        return env;
    };

    Child first = Start({Program()}, game_, envFor("story:1"), "event1");
    ASSERT_EQ(Wait(first, 240), 0) << ReadAll(first.err);
    std::string err = ReadAll(first.err);
    const size_t loaded = err.find("Event 0: loaded, caption A NEW DAY BEGINS");
    const size_t ended = err.find("Event 0: ended at scene frame 179.0");
    const size_t done = err.find("Event queue done: saved");
    const size_t step = err.find("story 1 step 1");
    const size_t stage = err.find("Stage No=13");
    ASSERT_NE(loaded, std::string::npos) << err;
    ASSERT_NE(ended, std::string::npos) << err;
    ASSERT_NE(done, std::string::npos) << err;
    EXPECT_NE(step, std::string::npos) << err;
    ASSERT_NE(stage, std::string::npos) << err;
    EXPECT_LT(loaded, ended);
    EXPECT_LT(ended, done);
    EXPECT_LT(done, stage);
    EXPECT_EQ(err.find("skipped"), std::string::npos);
    SavedStage3 s = ReadSavedStage3(save);
    ASSERT_TRUE(s.present);
    EXPECT_EQ(s.saveCount, 1u);

    Child second = Start({Program()}, game_, envFor("story:1:skip@10"), "event2");
    ASSERT_EQ(Wait(second, 240), 0) << ReadAll(second.err);
    err = ReadAll(second.err);
    const size_t pressed = err.find("frontend: Start pressed in event 0 at scene frame 10.0");
    const size_t skipped = err.find("Event 0: skipped at scene frame 10.");
    const size_t next = err.find("Stage No=13");
    ASSERT_NE(pressed, std::string::npos) << err;
    ASSERT_NE(skipped, std::string::npos) << err;
    ASSERT_NE(next, std::string::npos) << err;
    EXPECT_LT(pressed, skipped);
    EXPECT_LT(skipped, next);
    EXPECT_EQ(err.find("Event 0: ended at scene frame 179.0"), std::string::npos);
    // The story's new game starts the file afresh: the skipped event's save is
    // its first.
    s = ReadSavedStage3(save);
    ASSERT_TRUE(s.present);
    EXPECT_EQ(s.saveCount, 1u);
}

}  // namespace

namespace {

// Stage 39 of the sample tree played by the scientist's walker from its demo
// ("demo:stg39:c7:own"): it fires, holds the gun while its aim line takes the
// E DOSK robots ahead, releases them to its homing shots, then walks on. Every
// robot is destroyed (100 each), the lock bonus is shown, and the walker ends
// where the demo's walk takes it, on the floor and unhurt.
TEST_F(ProgramTest, SampleStageThirtyNineWalkerDemoLocksOnAndDestroysTheRobots) {
    std::vector<Env> env = PlayEnv(AfterLogos(fixture::kStage39DemoFrames + 80));
    env.push_back({"KORVALE_FRONTEND", "demo:stg39:c7:own"});
    Child child = Start({Program()}, game_, env, "walker39");
    ASSERT_EQ(Wait(child, 300), 0) << ReadAll(child.err);
    const std::string report = ReadAll(child.out);
    EXPECT_EQ(report.rfind("window=0 frames=", 0), 0u) << report;
    EXPECT_NE(report.find(" blocks=0 "), std::string::npos) << report;
    float x = 0, y = 0, z = 0, highest = 0;
    const size_t at = report.find(" player0=");
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " player0=%f,%f,%f highest=%f", &x, &y, &z, &highest), 4);
    // The walk along +x (the heading it starts with) past the robots' line.
    EXPECT_GT(x, fixture::kStage39Robots[0].x);
    EXPECT_LT(std::fabs(z), 1.0f);
    EXPECT_LT(std::fabs(y), 0.01f);
    unsigned first = 0, last = 0, steps = 0;
    const size_t frames = report.find(" frames=", at);
    ASSERT_NE(frames, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + frames, " frames=%u-%u steps=%u", &first, &last, &steps), 3);
    EXPECT_GE(steps, unsigned(fixture::kStage39DemoFrames));  // the whole demo played
    const size_t actions = report.find(" actions=", at);
    ASSERT_NE(actions, std::string::npos) << report;
    EXPECT_EQ(report.substr(actions + 9, report.find(' ', actions + 9) - actions - 9), "0,1,0") << report;
    int score = -1, techniques = -1;
    float health = 0;
    const size_t tail = report.find(" score=", actions);
    ASSERT_NE(tail, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + tail, " score=%d techniques=%d health=%f", &score, &techniques, &health), 3);
    EXPECT_GE(score, 100 * fixture::kStage39RobotCount) << report;
    EXPECT_GE(techniques, 1) << report;
    EXPECT_FLOAT_EQ(health, 10.0f);
}

// Frames after the logos that the hero's truck demo takes: the stage's start,
// the demo's steps and a few more.
constexpr int kTruckDemoRunFrames = fixture::kStage13TruckDemoFrames + 60;

// The debug output's lines that start with one of `prefixes`, in their order.
std::vector<std::string> LinesStarting(const std::string& text, const std::vector<std::string>& prefixes) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        for (const std::string& prefix : prefixes)
            if (line.rfind(prefix, 0) == 0) {
                lines.push_back(line);
                break;
            }
    return lines;
}

// The hero's truck demo on the sample tree's stage 13 ("demo:stg13:1:c0:own"),
// headless, twice at once in two copies of the tree: the truck wakes on its
// route's segment 1 when the hero passes its wake spot, the hero kicks the
// parked car (action 66) into a wreck with the truck behind him (crash kind 1,
// his score 20 or more), and the truck crashes past its route's end, in that
// order, each said once in the debug output; the hero ends beyond the
// truck's wreck and beside the goal ring without clearing the stage; no game
// block is left; both runs report the same.
TEST_F(ProgramTest, SampleStageThirteenTruckDemoWakesTheTruckWrecksACarAndCrashesTheTruck) {
    const std::string frames = AfterLogos(kTruckDemoRunFrames);
    std::vector<Env> env = PlayEnv(frames);
    env.push_back({"KORVALE_FRONTEND", "demo:stg13:1:c0:own"});
    env.push_back({"KORVALE_DEBUG_OUTPUT", "1"});
    std::string reports[2], errs[2], said[2];
    ASSERT_NO_FATAL_FAILURE(RunTwice(env, "truckdemo", 900, true, reports, errs));
    for (int i = 0; i < 2; ++i)
        for (const std::string& line : LinesStarting(errs[i], {"stage 13 truck: ", "car wrecked "}))
            said[i] += line + "\n";
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(said[0], said[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << report;

    // The truck's and the car's lines, in their order.
    const std::vector<std::string> awake = LinesStarting(said[0], {"stage 13 truck: awake at "});
    const std::vector<std::string> crashed = LinesStarting(said[0], {"stage 13 truck: crashed at "});
    const std::vector<std::string> wrecked = LinesStarting(said[0], {"car wrecked by player 0 "});
    ASSERT_EQ(awake.size(), 1u) << said[0];
    ASSERT_EQ(crashed.size(), 1u) << said[0];
    ASSERT_EQ(wrecked.size(), 1u) << said[0];
    EXPECT_EQ(LinesStarting(said[0], {"car wrecked by the truck"}).size(), 0u) << said[0];
    const size_t awakeAt = said[0].find(awake[0]), wreckAt = said[0].find(wrecked[0]),
                 crashAt = said[0].find(crashed[0]);
    EXPECT_LT(awakeAt, wreckAt) << said[0];
    EXPECT_LT(wreckAt, crashAt) << said[0];

    // Woken on segment 1: route point 1 less half the axles' spread (29.7 and
    // 171.72 behind it), on its lane.
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(awake[0].c_str(), "stage 13 truck: awake at %f %f %f", &x, &y, &z), 3) << awake[0];
    const float step = (fixture::kStage13TruckRouteEnd - fixture::kStage13TruckRouteStart) /
                       float(fixture::kStage13TruckRoutePoints - 1);
    EXPECT_NEAR(x, fixture::kStage13TruckRouteStart + step - (29.7f + 171.72f) / 2.0f, 1.0f) << awake[0];
    EXPECT_NEAR(z, fixture::kStage13TruckLaneZ, 1.0f) << awake[0];
    // The parked car kicked where it stood (a kick is crash kind 1 for the hero).
    int kind = -1, score = -1;
    ASSERT_EQ(std::sscanf(wrecked[0].c_str(), "car wrecked by player 0 (crash kind %d) at %f %f %f, score %d", &kind,
                          &x, &y, &z, &score),
              5)
        << wrecked[0];
    EXPECT_EQ(kind, 1) << wrecked[0];
    EXPECT_NEAR(x, fixture::kStage13ParkedCarX, 1.0f) << wrecked[0];
    EXPECT_NEAR(z, fixture::kStage13ParkedCarZ, 1.0f) << wrecked[0];
    EXPECT_GE(score, 20) << wrecked[0];
    // Crashed past its route's end: its reference point, 100.71 ahead of its
    // middle, beyond the last point.
    float crashX = 0;
    ASSERT_EQ(std::sscanf(crashed[0].c_str(), "stage 13 truck: crashed at %f %f %f", &crashX, &y, &z), 3);
    EXPECT_GE(crashX + (29.7f + 171.72f) / 2.0f, fixture::kStage13TruckRouteEnd - 1.0f) << crashed[0];
    EXPECT_LT(crashX, fixture::kStage13TruckRouteEnd) << crashed[0];

    // The hero: kicked (66), ended beyond the truck's wreck on the road, the
    // stage not cleared (he passed beside the goal ring).
    const size_t at = report.find(" player0=");
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " player0=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_GT(x, crashX + 150.0f) << report;
    EXPECT_LT(std::fabs(z), fixture::kStage13RoadHalf) << report;
    EXPECT_NE(report.find(" ended=-"), std::string::npos) << report;
    const size_t actions = report.find(" actions=", at);
    ASSERT_NE(actions, std::string::npos) << report;
    const std::string list =
        "," + report.substr(actions + 9, report.find_first_of(" \n", actions + 9) - actions - 9) + ",";
    EXPECT_NE(list.find(",66,"), std::string::npos) << list;
}

}  // namespace

namespace {

// Frames after the logos of the neutral garden run: 6,000 frames of garden
// life, in which every creature finishes behaviour after behaviour and decides
// again and again (some fifteen seconds). With KORVALE_GARDEN_SOAK=0 the run
// is the short one: the front end's start of the garden, then about 140
// garden frames, in which every creature finishes its first idle and asks for
// a decision.
// The sample record's creatures living in the neutral garden.
constexpr int kSampleGardenCreatures = 2;

int GardenCreatureRunFrames() {
    const char* soak = std::getenv("KORVALE_GARDEN_SOAK");
    return soak != nullptr && std::string(soak) == "0" ? 300 : 6000;
}

// The garden's lines of the debug output that name a creature: its decisions
// ("garden: creature N decides at frame F: row R") and its behaviours' starts.
std::vector<std::string> CreatureLines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("garden: creature ", 0) == 0) lines.push_back(line);
    return lines;
}

// "mode:POMUMAIN" with KORVALE_GARDEN_AREA=1 and the sample tree's sealed
// garden record ("garden_areas.bin" as the garden save file), headless, twice: the
// neutral garden starts the registry's control and the record's two children
// of garden 1 at home (slots 1 and 2; slot 0 is an egg, which makes no
// creature task); on every watched frame the creature tasks, the registry's
// count and its occupied entries agree and each creature has a current
// behaviour; each creature's decisions are logged with its frame and row; the
// exit report gives the garden's checksum, and both runs print the same report
// and the same creature lines; no game block is left. The two runs are long,
// so they run side by side, each on its own sample tree and with its own
// runtime folder (one instance per runtime folder).
TEST_F(ProgramTest, SampleNeutralGardenKeepsItsCreaturesDecidingAndRepeatsItsReport) {
    std::string reports[2];
    std::vector<std::string> lines[2];
    const int runFrames = GardenCreatureRunFrames();
    const std::string frames = AfterLogos(runFrames);
    std::string secondGame, secondRuntime;
    ASSERT_NO_FATAL_FAILURE(MakeSecondTree(&secondGame, &secondRuntime));
    // The record is the garden the confirm-load reads.
    for (const std::string& game : {game_, secondGame})
        ASSERT_TRUE(gardenfile::PlaceTreeRecordIn(game, "garden_areas.bin")) << game;
    Child children[2];
    for (int run = 0; run < 2; ++run) {
        std::vector<Env> env = PlayEnv(frames);
        env.push_back({"KORVALE_FRONTEND", "mode:POMUMAIN"});
        env.push_back({"KORVALE_GARDEN_AREA", "1"});
        env.push_back({"KORVALE_DEBUG_OUTPUT", "1"});
        if (run == 1) env.push_back({"XDG_RUNTIME_DIR", secondRuntime});
        children[run] = Start({Program()}, run == 0 ? game_ : secondGame, env, run == 0 ? "garden-a" : "garden-b");
    }
    int status[2];
    for (int run = 0; run < 2; ++run) status[run] = Wait(children[run], runFrames > 300 ? 3000 : 400);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Child& c = children[run];
        ASSERT_EQ(status[run], 0) << ReadAll(c.err);
        const std::string err = ReadAll(c.err);
        reports[run] = ReadAll(c.out);
        const std::string& report = reports[run];
        EXPECT_EQ(report.rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << report;
        EXPECT_EQ(CountLines(err, "\nLoading PomuStgNeut\n"), 1) << err;
        // The exit report's garden fields.
        const size_t at = report.find(" garden=");
        ASSERT_NE(at, std::string::npos) << report;
        unsigned checksum = 0, watched = 0, steady = 0;
        int creatures = -1;
        ASSERT_EQ(std::sscanf(report.c_str() + at, " garden=%8x creatures=%d watched=%u steady=%u", &checksum,
                              &creatures, &watched, &steady),
                  4)
            << report;
        EXPECT_EQ(creatures, kSampleGardenCreatures) << report;
        // The garden's first ~160 frames after the logos are the front end and
        // its loading; every later frame is watched.
        EXPECT_GE(watched, runFrames > 300 ? 5000u : 100u) << report;
        EXPECT_EQ(steady, watched) << report;
        // The record was taken: the buffer is not the zeroed one (whose
        // checksum is 0xF1DE51C7).
        EXPECT_NE(checksum, 0xF1DE51C7u) << report;
        // Each creature decided, each decision with a frame and a row in 0-26.
        lines[run] = CreatureLines(err);
        int decisions[kSampleGardenCreatures] = {};
        for (const std::string& line : lines[run]) {
            int n = -1, row = -1;
            unsigned frame = 0;
            if (std::sscanf(line.c_str(), "garden: creature %d decides at frame %u: row %d", &n, &frame, &row) != 3)
                continue;
            ASSERT_TRUE(n >= 0 && n < kSampleGardenCreatures) << line;
            EXPECT_TRUE(row >= 0 && row <= 26) << line;
            ++decisions[n];
        }
        for (int n = 0; n < kSampleGardenCreatures; ++n) EXPECT_GE(decisions[n], 1) << n;
    }
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(lines[0], lines[1]);
}

}  // namespace

namespace {

// Two runs of the front end's "demo:stg13" over the same sample tree, cut in
// the hero's run along the road, write the same exit report (his position,
// heights, rings, actions, camera), and neither leaves a game block.
TEST_F(ProgramTest, SampleStageThirteenDemoRunsTheSameTwice) {
    const std::string frames = AfterLogos(150);
    std::string reports[2];
    for (std::string& report : reports) {
        std::vector<Env> env = PlayEnv(frames);
        env.push_back({"KORVALE_FRONTEND", "demo:stg13"});
        Child child = Start({Program()}, game_, env, "demo13twice");
        ASSERT_EQ(Wait(child, 300), 0) << ReadAll(child.err);
        report = ReadAll(child.out);
        EXPECT_EQ(report.rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << report;
        EXPECT_NE(report.find(" player0="), std::string::npos) << report;
    }
    EXPECT_EQ(reports[0], reports[1]);
}

// Stage 25's digger demo through the front end ("demo:stg25:c4"), twice:
// both runs give the same exit report; the digger spun (action 77) and ended
// past the place of the chest, which only a smashed chest lets it reach.
TEST_F(ProgramTest, SampleStageTwentyFiveDiggerSmashesTheChestAndRepeatsItsReport) {
    const std::string frames = AfterLogos(fixture::kStage25DemoFrames + 60);
    std::vector<Env> env = PlayEnv(frames);
    env.push_back({"KORVALE_FRONTEND", "demo:stg25:c4"});
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunTwice(env, "demo25", 400, false, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << report;
    float x = 0, y = 0, z = 0;
    const size_t at = report.find(" player0=");
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " player0=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_GT(x, fixture::kStage25DemoPastChestX) << report;
    const size_t acts = report.find(" actions=", at);
    ASSERT_NE(acts, std::string::npos) << report;
    std::stringstream list(report.substr(acts + 9, report.find(' ', acts + 9) - acts - 9));
    bool spun = false;
    for (std::string action; std::getline(list, action, ',');) spun = spun || action == "77";
    EXPECT_TRUE(spun) << report;
}

}  // namespace

namespace {

// The sample stage 30's demo as the hero, two runs side by side on their own
// trees: he walks off the upper slab at the tunnel's top and comes down on the
// lower slab inside the tube, where he stands (the fog turns to the tunnel's).
// Both runs report the same; no block is left.
TEST_F(ProgramTest, SampleStageThirtyDemoGoesDownIntoTheTunnel) {
    const std::string frames = AfterLogos(fixture::kStage30DemoFrames + 60);
    std::vector<Env> env = PlayEnv(frames);
    env.push_back({"KORVALE_FRONTEND", "demo:stg30"});
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunTwice(env, "demo30", 600, true, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << report;
    const size_t at = report.find(" player0=");
    ASSERT_NE(at, std::string::npos) << report;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " player0=%f,%f,%f", &x, &y, &z), 3) << report;
    // On the lower slab: inside the tunnel area (y < -21022, z < 11350) and
    // inside the tube.
    const float* low = fixture::kStage30LowerSlab;
    EXPECT_NEAR(y, low[1], 12.0f) << report;
    EXPECT_NEAR(x, low[0], low[3]) << report;
    EXPECT_NEAR(z, low[2], low[3]) << report;
    EXPECT_LT(z, fixture::kStage30UpperSlab[2] - fixture::kStage30UpperSlab[3]) << report;
}

}  // namespace

namespace {

// Stage 32's digger demo through the front end ("demo:stg32:c4"), twice side
// by side: both runs give the same exit report, with no block left; the
// digger leaves footprints, shatters a meteor, fireballs burst, and he ends
// on the lower layer outside the shaft (at or below 200 outside |x|, |z| <
// 100 the lower layer is the solid one).
TEST_F(ProgramTest, SampleStageThirtyTwoDiggerDropsThroughTheShaft) {
    const std::string frames = AfterLogos(fixture::kStage32DemoFrames + 60);
    std::vector<Env> env = PlayEnv(frames);
    env.push_back({"KORVALE_FRONTEND", "demo:stg32:c4"});
    env.push_back({"KORVALE_DEBUG_OUTPUT", "1"});
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunTwice(env, "demo32", 600, true, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    // On his way he leaves footprints and shatters the meteor in his path, and
    // fireballs rain and burst.
    for (const std::string& err : errs) {
        EXPECT_EQ(CountLines(err, "stg32: player 0 leaves footprints"), 1) << err;
        EXPECT_EQ(CountLines(err, "stg32: a meteor shatters"), 1) << err;
        EXPECT_EQ(CountLines(err, "stg32: a fireball bursts"), 1) << err;
    }
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << report;
    const size_t at = report.find(" player0=");
    ASSERT_NE(at, std::string::npos) << report;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " player0=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_NEAR(y, fixture::kStage32LowerY, 6.0f) << report;
    EXPECT_GE(std::fabs(x), 100.0f) << report;
}

// The debug output's frame probes ("play probe: stage S step N sum=... lit=L
// of P"), in the order of the plays.
std::vector<std::string> PlayProbes(const std::string& err) {
    std::vector<std::string> probes;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("play probe: ", 0) == 0) probes.push_back(line);
    return probes;
}

// A stage left for the title and played again in one process shows the same
// picture: the front end's script starts a stage's demo each time it starts,
// so the run plays the demo, returns to the title at its end and plays it
// again. The frame of every play's 200th step is probed off-screen before it
// is shown: each play's probe is the first play's, the probed middle of the
// screen is drawn, and at the end no block is left. Stage 0 and stage 13.
TEST_F(ProgramTest, SampleStagePlayedAgainAfterTheTitleShowsTheSamePicture) {
    const std::pair<const char*, int> runs[] = {{"demo:stg00:5", 1400}, {"demo:stg13:5", 2600}};
    for (const auto& [script, runFrames] : runs) {
        SCOPED_TRACE(script);
        const std::string frames = AfterLogos(runFrames);
        std::vector<Env> env = PlayEnv(frames);
        env.push_back({"KORVALE_FRONTEND", script});
        env.push_back({"KORVALE_PLAY_PROBE", "200"});
        env.push_back({"KORVALE_DEBUG_OUTPUT", "1"});
        Child child = Start({Program()}, game_, env, "replay");
        ASSERT_EQ(Wait(child, 600), 0) << ReadAll(child.err);
        const std::string out = ReadAll(child.out);
        const std::string err = ReadAll(child.err);
        EXPECT_EQ(out.rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << out;
        const std::vector<std::string> probes = PlayProbes(err);
        ASSERT_GE(probes.size(), 2u) << err;
        for (size_t play = 1; play < probes.size(); ++play) EXPECT_EQ(probes[play], probes[0]) << play;
        unsigned sum = 0, lit = 0, all = 0;
        int stage = -1, step = -1;
        ASSERT_EQ(std::sscanf(probes[0].c_str(), "play probe: stage %d step %d sum=%x lit=%u of %u", &stage, &step,
                              &sum, &lit, &all),
                  5)
            << probes[0];
        EXPECT_EQ(step, 200);
        EXPECT_GT(all, 0u);
        EXPECT_GT(lit, all / 4) << probes[0];
    }
}

// One process plays stage 0, returns to the title, plays stage 0 again, then
// stage 13, then stage 0 once more, where player 0 misses once and the stage
// is retried: the front end's list of scripts starts each play's demo in
// turn, the last with its miss at play frame 100. Every session (each start,
// and the retry after the miss) probes the frame of its 60th step off-screen
// before it is shown: every play of stage 0 and its retry show the first
// play's picture, stage 13 its own; each probed middle is drawn, and at the
// end no block is left.
TEST_F(ProgramTest, StageZeroTwiceThenStageThirteenThenAMissAndItsRetryShowTheFirstPicture) {
    const std::string frames = AfterLogos(3100);
    std::vector<Env> env = PlayEnv(frames);
    env.push_back({"KORVALE_FRONTEND", "demo:stg00:5,demo:stg00:5,demo:stg13:5,demo:stg00:5:miss@100"});
    env.push_back({"KORVALE_PLAY_PROBE", "60"});
    env.push_back({"KORVALE_DEBUG_OUTPUT", "1"});
    Child child = Start({Program()}, game_, env, "chain");
    ASSERT_EQ(Wait(child, 900), 0) << ReadAll(child.err);
    const std::string out = ReadAll(child.out);
    const std::string err = ReadAll(child.err);
    EXPECT_EQ(out.rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << out;
    EXPECT_EQ(CountLines(err, "frontend: player 0 misses"), 1) << err;
    EXPECT_EQ(CountLines(err, "frontend: player 0 misses in stage 0 at play frame 100"), 1) << err;
    const std::vector<std::string> probes = PlayProbes(err);
    ASSERT_EQ(probes.size(), 5u) << err;
    const int wantStages[5] = {0, 0, 13, 0, 0};
    for (size_t play = 0; play < probes.size(); ++play) {
        SCOPED_TRACE(probes[play]);
        unsigned sum = 0, lit = 0, all = 0;
        int stage = -1, step = -1;
        ASSERT_EQ(std::sscanf(probes[play].c_str(), "play probe: stage %d step %d sum=%x lit=%u of %u", &stage, &step,
                              &sum, &lit, &all),
                  5);
        EXPECT_EQ(stage, wantStages[play]);
        EXPECT_EQ(step, 60);
        EXPECT_GT(all, 0u);
        EXPECT_GT(lit, all / 4);
    }
    EXPECT_EQ(probes[1], probes[0]) << "stage 0 played again after the title";
    EXPECT_EQ(probes[3], probes[0]) << "stage 0 played after stage 13";
    EXPECT_EQ(probes[4], probes[0]) << "stage 0 retried after the miss";
    // The miss came between the last start's probe and the retry's.
    const size_t missAt = err.find("frontend: player 0 misses");
    ASSERT_NE(missAt, std::string::npos);
    EXPECT_EQ(PlayProbes(err.substr(0, missAt)).size(), 4u);
}

// With KORVALE_PLAY_PROBE_ONLY=1 a probed run rasterises only the frames near
// its probes: the same demo gives the same probes (the probed pictures are
// whole) and the same exit report as a run that draws every frame, and says
// that most of its frames went undrawn.
TEST_F(ProgramTest, AProbedRunDrawingOnlyItsProbedFramesGivesTheSameProbesAndReport) {
    const std::string frames = AfterLogos(700);
    std::string out[2], err[2];
    for (int only = 0; only < 2; ++only) {
        std::vector<Env> env = PlayEnv(frames);
        env.push_back({"KORVALE_FRONTEND", "demo:stg00:5"});
        env.push_back({"KORVALE_PLAY_PROBE", "60,300"});
        env.push_back({"KORVALE_DEBUG_OUTPUT", "1"});
        if (only == 1) env.push_back({"KORVALE_PLAY_PROBE_ONLY", "1"});
        Child child = Start({Program()}, game_, env, only == 1 ? "probed-only" : "probed-all");
        ASSERT_EQ(Wait(child, 600), 0) << ReadAll(child.err);
        out[only] = ReadAll(child.out);
        err[only] = ReadAll(child.err);
    }
    EXPECT_EQ(out[1], out[0]);
    const std::vector<std::string> probes = PlayProbes(err[0]);
    ASSERT_GE(probes.size(), 2u) << err[0];
    // The probes, then the count of drawn frames.
    std::vector<std::string> only = PlayProbes(err[1]);
    ASSERT_EQ(only.size(), probes.size() + 1) << err[1];
    unsigned drawn = 0, undrawn = 0;
    ASSERT_EQ(std::sscanf(only.back().c_str(), "play probe: %u frames drawn, %u undrawn", &drawn, &undrawn), 2)
        << only.back();
    only.pop_back();
    EXPECT_EQ(only, probes);
    EXPECT_GT(drawn, 0u);
    EXPECT_GT(undrawn, drawn * 10) << drawn << " drawn";
}

// With KORVALE_PLAY_PROBE_ONLY=1 and no probe listed no frame is rasterised:
// the run plays its frames to the same exit report as one that draws them
// all.
TEST_F(ProgramTest, ARunDrawingOnlyProbedFramesWithNoProbeDrawsNoFrame) {
    const std::string frames = AfterLogos(300);
    std::string out[2], err;
    for (int only = 0; only < 2; ++only) {
        std::vector<Env> env = PlayEnv(frames);
        env.push_back({"KORVALE_FRONTEND", "demo:stg00:5"});
        env.push_back({"KORVALE_DEBUG_OUTPUT", "1"});
        if (only == 1) env.push_back({"KORVALE_PLAY_PROBE_ONLY", "1"});
        Child child = Start({Program()}, game_, env, only == 1 ? "unprobed-only" : "unprobed-all");
        ASSERT_EQ(Wait(child, 600), 0) << ReadAll(child.err);
        out[only] = ReadAll(child.out);
        if (only == 1) err = ReadAll(child.err);
    }
    EXPECT_EQ(out[1], out[0]);
    const std::vector<std::string> lines = PlayProbes(err);
    ASSERT_EQ(lines.size(), 1u) << err;
    unsigned drawn = 1, undrawn = 0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "play probe: %u frames drawn, %u undrawn", &drawn, &undrawn), 2)
        << lines[0];
    EXPECT_EQ(drawn, 0u);
    EXPECT_GE(undrawn, 300u);
}

}  // namespace

namespace {

// The action list of an exit report's field `key` ("actions", "actions1").
std::vector<int> ReportActions(const std::string& report, const std::string& key) {
    std::vector<int> list;
    const std::string field = " " + key + "=";
    const size_t at = report.find(field);
    if (at == std::string::npos) return list;
    const size_t from = at + field.size();
    const size_t end = report.find_first_of(" \n", from);
    std::stringstream in(report.substr(from, end == std::string::npos ? std::string::npos : end - from));
    for (std::string action; std::getline(in, action, ',');) list.push_back(std::atoi(action.c_str()));
    return list;
}

// Stage 59's two-player demo through the front end ("demo:stg59:2p"), twice
// side by side: the demo's two halves drive the two players. Both hold the
// two-player start pose (action 54) while it runs, which stops the stage
// clock and so the demo's frames; after it each walks (action 1) from its
// place beside the start (x 0): player 0 towards +x (the chest at x 40 stops
// him short of it), player 1 towards -x. Both runs report the same, with no
// block left, and player 1's steps run from stage frame 0 to past the demo's
// end.
TEST_F(ProgramTest, SampleStageFiftyNineTwoPlayerDemoWalksBothPlayersAndRepeatsItsReport) {
    // The stage's start, the pose (the fade-in, then two halves of 121
    // frames), the demo and a margin.
    const std::string frames = AfterLogos(fixture::kStage59DemoFrames + 400);
    std::vector<Env> env = PlayEnv(frames);
    env.push_back({"KORVALE_FRONTEND", "demo:stg59:2p"});
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunTwice(env, "demo59", 400, true, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << report;
    float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    unsigned first = 0, last = 0, steps = 0;
    const size_t p0 = report.find(" player0=");
    ASSERT_NE(p0, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + p0, " player0=%f,%f,%f", &x0, &y0, &z0), 3) << report;
    const size_t p1 = report.find(" player1=");
    ASSERT_NE(p1, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + p1, " player1=%f,%f,%f frames1=%u-%u steps1=%u", &x1, &y1, &z1, &first,
                          &last, &steps),
              6)
        << report;
    EXPECT_GT(x0, 10.0f) << report;
    EXPECT_LT(x1, -10.0f) << report;
    EXPECT_LT(std::fabs(y0), 1.0f) << report;
    EXPECT_LT(std::fabs(y1), 1.0f) << report;
    EXPECT_EQ(first, 0u) << report;
    EXPECT_GE(last, static_cast<unsigned>(fixture::kStage59DemoFrames)) << report;
    EXPECT_GT(steps, last) << report;
    for (const char* key : {"actions", "actions1"}) {
        SCOPED_TRACE(key);
        const std::vector<int> actions = ReportActions(report, key);
        const auto pose = std::find(actions.begin(), actions.end(), 54);
        ASSERT_NE(pose, actions.end()) << report;
        EXPECT_NE(std::find(pose, actions.end(), 1), actions.end()) << report;
        EXPECT_NE(actions.back(), 54) << report;
    }
}

// The steps of a demo's stretches.
int DemoSteps(const std::vector<fixture::DemoStretch>& stretches) {
    int steps = 0;
    for (const fixture::DemoStretch& s : stretches) steps += s.steps;
    return steps;
}

// Every character's red-box run on stage 0 by its own demo
// ("demo:stg00:5:cN:own"; the rival's own runs the corner of gimmicks, see
// stage0_gimmicks_demo_test.cpp, the fox's the flyers' line, see
// stage0_flyers_demo_test.cpp, the bat's the robots' lane, see
// stage0_robots_demo_test.cpp, the scientist's the quarter of gloom creatures
// and ghosts, see stage0_ghosts_demo_test.cpp), twice side by side: the two exit reports are the
// same, with no block left; each run's steps came one per stage frame from
// the first, it jumped (above 10), and it ends on the floor in front of the
// red box's near side, whose wall stopped it (a walker bumps back from it);
// the camera never ended a pass inside a collision volume. The hero's run
// goes by way of the pillar first (the check below).
TEST_F(ProgramTest, SampleStageZeroRedBoxRunOfEveryCharacterRepeatsItsReport) {
    struct Case {
        int character;
        const char* what;
        int steps;
    } const cases[] = {
        {0, "the hero", fixture::Stage0PillarDemoSteps()},
        {4, "the digger", DemoSteps(fixture::Stage0DiggerDemoStretches())},
        {6, "the fox's walker", fixture::Stage0RedBoxDemoSteps(6)},
        {7, "the scientist's walker", fixture::Stage0RedBoxDemoSteps(7)},
    };
    const fixture::Stage0Box& red = fixture::kStage0Boxes[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string frames = AfterLogos(c.steps + 100);
        std::vector<Env> env = PlayEnv(frames);
        env.push_back({"KORVALE_FRONTEND", "demo:stg00:5:c" + std::to_string(c.character) + ":own"});
        std::string reports[2], errs[2];
        ASSERT_NO_FATAL_FAILURE(RunTwice(env, "redbox", 300, true, reports, errs));
        EXPECT_EQ(reports[0], reports[1]);
        const std::string& report = reports[0];
        EXPECT_EQ(report.rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << report;
        float x = 0, y = 0, z = 0, highest = 0;
        unsigned first = 0, last = 0, steps = 0;
        const size_t at = report.find(" player0=");
        ASSERT_NE(at, std::string::npos) << report;
        ASSERT_EQ(std::sscanf(report.c_str() + at, " player0=%f,%f,%f highest=%f frames=%u-%u steps=%u", &x, &y, &z,
                              &highest, &first, &last, &steps),
                  7)
            << report;
        EXPECT_EQ(first, 0u) << report;
        EXPECT_EQ(last + 1, steps) << report;
        EXPECT_GT(last, static_cast<unsigned>(c.steps)) << report;
        EXPECT_GT(highest, 10.0f) << report;
        EXPECT_LT(std::fabs(y), 1.0f) << report;
        EXPECT_GT(z, red.z + red.half) << report;
        EXPECT_LT(z, red.z + red.half + 40.0f) << report;
        EXPECT_LT(std::fabs(x - red.x), red.half) << report;
        const size_t cam = report.find(" camera0=");
        ASSERT_NE(cam, std::string::npos) << report;
        float ex = 0, ey = 0, ez = 0;
        int inside = -1;
        ASSERT_EQ(std::sscanf(report.c_str() + cam, " camera0=%f,%f,%f inside=%d", &ex, &ey, &ez, &inside), 4);
        EXPECT_EQ(inside, 0) << report;
    }
}

// The camera's whole-run check past the pillar: the hero's own demo runs him
// toward -z along the yellow pillar's -x side, between the pillar and the -x
// face of the camera's collision box round it (half extents kStage0PillarGuard
// about the pillar's middle), to beyond its far side, so the camera following
// behind him runs into the box. Cut there: he is past the pillar, camera 0's eye lies on
// the box's -x face (pushed out through the nearest face, not left inside it)
// within the box's span along z, and no pass so far ended with the eye inside
// a collision volume (`inside=0`; the table above checks the whole run).
TEST_F(ProgramTest, SampleStageZeroCameraStaysOutOfThePillarsVolumeWhileTheHeroPassesIt) {
    const std::string frames = AfterLogos(403);  // stage frame 395 or so: the turn beyond the pillar
    std::vector<Env> env = PlayEnv(frames);
    env.push_back({"KORVALE_FRONTEND", "demo:stg00:5:c0:own"});
    Child child = Start({Program()}, game_, env, "pillar");
    ASSERT_EQ(Wait(child, 180), 0) << ReadAll(child.err);
    const std::string report = ReadAll(child.out);
    const fixture::Stage0Box& pillar = fixture::kStage0Boxes[fixture::kStage0BoxCount - 1];
    const float* guard = fixture::kStage0PillarGuard;
    float x = 0, y = 0, z = 0;
    const size_t at = report.find(" player0=");
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " player0=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_LT(z, pillar.z - pillar.half) << report;
    EXPECT_LT(x, pillar.x - pillar.half) << report;
    EXPECT_GT(x, pillar.x - guard[0]) << report;
    float ex = 0, ey = 0, ez = 0;
    int inside = -1;
    const size_t cam = report.find(" camera0=");
    ASSERT_NE(cam, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + cam, " camera0=%f,%f,%f inside=%d", &ex, &ey, &ez, &inside), 4) << report;
    EXPECT_NEAR(ex, pillar.x - guard[0], 0.01f) << report;
    EXPECT_GT(ez, pillar.z - guard[2]) << report;
    EXPECT_LT(ez, pillar.z + guard[2]) << report;
    EXPECT_EQ(inside, 0) << report;
}

}  // namespace
