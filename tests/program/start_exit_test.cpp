// How the program starts and ends as a user meets it: closing the window through
// the quit question, runs that end at their frame limit, and starts that cannot
// go on (an empty resource tree, a front-end script that does not parse), each
// said in plain words. The program runs as a separate process (its path in
// KORVALE_TEST_PROGRAM, the fixture builder's in KORVALE_FIXTURE_PROGRAM); the
// display runs use display servers of their own (Xvfb), driven through the
// display's client library as a user's clicks and keys reach the windows.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The child's exit status once it ended; -1 while it runs; -2 when it ended by a
// signal.
int Poll(Child& child) {
    if (child.pid <= 0) return child.status;
    int status = 0;
    if (waitpid(child.pid, &status, WNOHANG) != child.pid) return -1;
    child.pid = -1;
    child.status = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    return child.status;
}

// Waits up to `seconds` for the child, which Poll may have reaped already; -1
// when it did not end in time (it is then killed with its group).
int Reap(Child& child, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds * TimeScale());
    for (;;) {
        const int status = Poll(child);
        if (status != -1) return status;
        if (Clock::now() > end) {
            kill(-child.pid, SIGKILL);
            int ignored = 0;
            waitpid(child.pid, &ignored, 0);
            child.pid = -1;
            child.status = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A display server of its own (Xvfb picks a free display number and tells it).
// It keeps running as it is when its last client leaves: a server that resets
// then drops the connections that arrive during the reset, and the runs here
// come and go one after another.
struct DisplayServer {
    pid_t pid = -1;
    std::string name;  // ":N"
    bool Start() {
        // A connection the server dropped is reported through the display
        // library's handler (the run's note), not by ending the test with
        // SIGPIPE on the next write.
        signal(SIGPIPE, SIG_IGN);
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            signal(SIGPIPE, SIG_DFL);
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                  "-noreset", static_cast<char*>(nullptr));
            _exit(122);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return false;
        name = ":" + number;
        return true;
    }
    ~DisplayServer() {
        if (pid > 0) {
            kill(-pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }
};

// The display's client library, opened at run time so the test links nothing
// of it: what finding the windows and sending them a close request and keys
// needs. A display that ends under a call leaves it through gXConnectionLost.
thread_local sigjmp_buf* gXConnectionLost = nullptr;  // each lane's thread has its own
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
int XConnectionLost(Display*) {
    if (gXConnectionLost != nullptr) siglongjmp(*gXConnectionLost, 1);
    return 0;
}

struct XClient {
    void* lib = nullptr;
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    Window (*defaultRootWindow)(Display*) = nullptr;
    Status (*queryTree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
    Status (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    Status (*fetchName)(Display*, Window, char**) = nullptr;
    int (*free)(void*) = nullptr;
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    Status (*sendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
    KeyCode (*keysymToKeycode)(Display*, KeySym) = nullptr;
    int (*flush)(Display*) = nullptr;
    bool Load() {
        lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) return false;
        // The lanes' threads each use connections of their own: the library
        // guards its shared state once told so, before any other call.
        static const bool threads = [this] {
            auto initThreads = reinterpret_cast<Status (*)()>(dlsym(lib, "XInitThreads"));
            return initThreads != nullptr && initThreads() != 0;
        }();
        if (!threads) return false;
        auto get = [this](auto& f, const char* name) {
            f = reinterpret_cast<std::decay_t<decltype(f)>>(dlsym(lib, name));
        };
        get(openDisplay, "XOpenDisplay");
        get(closeDisplay, "XCloseDisplay");
        get(defaultRootWindow, "XDefaultRootWindow");
        get(queryTree, "XQueryTree");
        get(getWindowAttributes, "XGetWindowAttributes");
        get(fetchName, "XFetchName");
        get(free, "XFree");
        get(internAtom, "XInternAtom");
        get(sendEvent, "XSendEvent");
        get(keysymToKeycode, "XKeysymToKeycode");
        get(flush, "XFlush");
        auto setErrorHandler = reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(lib, "XSetErrorHandler"));
        auto setIOErrorHandler =
            reinterpret_cast<XIOErrorHandler (*)(XIOErrorHandler)>(dlsym(lib, "XSetIOErrorHandler"));
        if (setErrorHandler == nullptr || setIOErrorHandler == nullptr) return false;
        setErrorHandler(IgnoreXError);
        setIOErrorHandler(XConnectionLost);
        return openDisplay && closeDisplay && defaultRootWindow && queryTree && getWindowAttributes && fetchName &&
               free && internAtom && sendEvent && keysymToKeycode && flush;
    }
    ~XClient() {
        if (lib != nullptr) dlclose(lib);
    }
    // A connection to the display, tried for up to 10 s (a server busy with
    // other lanes' clients may refuse one for a moment).
    Display* Open(const std::string& name) {
        const auto by = Clock::now() + std::chrono::seconds(10);
        for (;;) {
            if (Display* d = openDisplay(name.c_str())) return d;
            if (Clock::now() > by) return nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // The shown top-level windows whose title is `title` (any shown window for
    // nullptr: the message boxes give their title in the newer property only),
    // in stacking order.
    std::vector<Window> Windows(Display* d, const char* title) {
        std::vector<Window> found;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (queryTree(d, defaultRootWindow(d), &root, &parent, &children, &count) == 0) return found;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (getWindowAttributes(d, children[i], &a) == 0 || a.map_state != IsViewable) continue;
            if (title == nullptr) {
                found.push_back(children[i]);
                continue;
            }
            char* name = nullptr;
            if (fetchName(d, children[i], &name) != 0 && name != nullptr) {
                if (std::strcmp(name, title) == 0) found.push_back(children[i]);
                free(name);
            }
        }
        if (children != nullptr) free(children);
        return found;
    }
    // The window manager's close request (the window's close box).
    void RequestClose(Display* d, Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = internAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(internAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        sendEvent(d, w, False, NoEventMask, &e);
        flush(d);
    }
    // Return pressed and let go in the window: a message box's default button.
    void PressReturn(Display* d, Window w) {
        XEvent k{};
        k.xkey.type = KeyPress;
        k.xkey.window = w;
        k.xkey.root = defaultRootWindow(d);
        k.xkey.display = d;
        k.xkey.keycode = keysymToKeycode(d, XK_Return);
        k.xkey.same_screen = True;
        sendEvent(d, w, True, KeyPressMask, &k);
        k.xkey.type = KeyRelease;
        sendEvent(d, w, True, KeyReleaseMask, &k);
        flush(d);
    }
};

// The program's own settings for the display runs: a small window (the frames
// cost little) in a window, not in full screen.
void UseSmallWindow(const std::string& game) {
    Child fixture = Start({Fixture(), "sample-tree", game, "--config"}, game, {}, "config");
    ASSERT_EQ(Reap(fixture, 60), 0);
    ASSERT_NO_FATAL_FAILURE(UseSmallScreen(game));
    ASSERT_NE(ReadAll(game + "/Config/UserConfig.cfg").find("FullScreen=\"0\""), std::string::npos);
}

class StartExitTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Program().empty() || Fixture().empty()) GTEST_SKIP() << "program paths not given";
        game_ = MakeTempDir("start-exit");
        Child fixture = Start({Fixture(), "sample-tree", game_}, game_, {}, "fixture");
        ASSERT_EQ(Reap(fixture, 60), 0);
    }

public:
    // A runtime folder of its own: the program runs once per runtime folder.
    static std::string Runtime() {
        const std::string dir = MakeTempDir("xdg");
        chmod(dir.c_str(), 0700);
        return dir;
    }
    static std::vector<Env> HeadlessEnv(const std::string& runtime) {
        return {{"DISPLAY", false, ""},
                {"WAYLAND_DISPLAY", false, ""},
                {"KORVALE_HEADLESS", false, ""},
                {"KORVALE_FRAMES", true, "5"},
                {"KORVALE_FRONTEND", false, ""},
                {"KORVALE_EXIT_REPORT", true, "1"},
                {"XDG_RUNTIME_DIR", true, runtime}};
    }
    static std::vector<Env> DisplayEnv(const std::string& display, const std::string& runtime) {
        return {{"DISPLAY", true, display},
                {"WAYLAND_DISPLAY", false, ""},
                {"KORVALE_HEADLESS", false, ""},
                {"KORVALE_FRAMES", false, ""},
                {"KORVALE_FRONTEND", false, ""},
                {"KORVALE_MSGBOX_ANSWER", false, ""},
                {"KORVALE_EXIT_REPORT", true, "1"},
                // The display's client libraries keep memory to the end of the
                // process; the program's own blocks are in its exit report.
                {"ASAN_OPTIONS", true, "detect_leaks=0"},
                {"XDG_RUNTIME_DIR", true, runtime}};
    }

protected:
    std::string game_;
};

// What one display run of the program came to.
struct Ending {
    int status = -1;        // the exit status; -1: still there at the bound (then killed)
    double seconds = -1.0;  // from the quit (the box answered, or the frame limit's frame) to the end
    std::string out, err;   // its exit report and its standard error
    std::string note;       // what went wrong on the way, for the failure's message
};

constexpr int kRunsPerLane = 13;  // four lanes side by side: 52 runs of each kind
constexpr int kLanes = 4;

// One run that the user ends with the window's close box and Yes in the quit
// question, `delayMs` after the window shows. The seconds count from the Yes.
Ending CloseThroughTheQuestion(XClient& x, const std::string& display, const std::string& game,
                               const std::string& runtime, int delayMs, const std::string& tag) {
    Ending ending;
    std::vector<Env> env = StartExitTest::DisplayEnv(display, runtime);
    Child child = Start({Program()}, game, env, tag);
    sigjmp_buf lost;
    Display* d = nullptr;
    if (sigsetjmp(lost, 1) != 0) {
        gXConnectionLost = nullptr;
        ending.note = "the display server went away";
        Reap(child, 0);
        return ending;
    }
    gXConnectionLost = &lost;
    d = x.Open(display);
    if (d == nullptr) {
        gXConnectionLost = nullptr;
        ending.note = "no connection to the display";
        Reap(child, 0);
        return ending;
    }
    // The game window, then the close box and the question.
    Window window = 0;
    const auto shownBy = Clock::now() + std::chrono::duration<double>(60 * TimeScale());
    while (window == 0 && Clock::now() < shownBy && Poll(child) == -1) {
        const std::vector<Window> windows = x.Windows(d, "KORVALE");
        if (!windows.empty()) window = windows.front();
        else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Clock::time_point answered{}, requested{};
    if (window == 0) {
        ending.note = child.pid < 0 ? "the program ended before its window showed" : "no window within 60 s";
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        x.RequestClose(d, window);
        requested = Clock::now();
        // Yes (the default button) in the question box, again while the box stays.
        const auto askedBy = Clock::now() + std::chrono::duration<double>(30 * TimeScale());
        Clock::time_point lastPress{};
        while (Poll(child) == -1 && Clock::now() < askedBy) {
            for (Window w : x.Windows(d, nullptr)) {
                if (w == window || Clock::now() - lastPress < std::chrono::milliseconds(500)) continue;
                x.PressReturn(d, w);
                lastPress = Clock::now();
                if (answered == Clock::time_point{}) answered = lastPress;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (answered == Clock::time_point{} && child.pid > 0) ending.note = "no question box within 30 s";
    }
    x.closeDisplay(d);
    gXConnectionLost = nullptr;
    // Where the display cannot show the question (no fonts for its box) the
    // answer is neither Yes nor No, which quits as Yes does: the bound counts
    // from the close request then.
    if (answered == Clock::time_point{} && requested != Clock::time_point{} && child.pid <= 0) answered = requested;
    if (answered == Clock::time_point{}) {
        Reap(child, 0);
        ending.out = ReadAll(game + "/" + tag + ".out");
        ending.err = ReadAll(game + "/" + tag + ".err");
        return ending;
    }
    // From the Yes on, the process has its bound to end.
    const double left = 5.0 * TimeScale() - std::chrono::duration<double>(Clock::now() - answered).count();
    ending.status = Reap(child, left > 0 ? left / TimeScale() : 0);
    ending.seconds = std::chrono::duration<double>(Clock::now() - answered).count();
    ending.out = ReadAll(game + "/" + tag + ".out");
    ending.err = ReadAll(game + "/" + tag + ".err");
    return ending;
}

// One run that ends at its frame limit. The seconds count from the moment its
// window went away (what the user sees of the end), 0 when the process ended
// before the window was seen going.
Ending EndAtTheFrameLimit(XClient& x, const std::string& display, const std::string& game, const std::string& runtime,
                          int frames, const std::string& tag) {
    Ending ending;
    std::vector<Env> env = StartExitTest::DisplayEnv(display, runtime);
    env.push_back({"KORVALE_FRAMES", true, std::to_string(frames)});
    Child child = Start({Program()}, game, env, tag);
    sigjmp_buf lost;
    if (sigsetjmp(lost, 1) != 0) {
        gXConnectionLost = nullptr;
        ending.note = "the display server went away";
        Reap(child, 0);
        return ending;
    }
    gXConnectionLost = &lost;
    Display* d = x.Open(display);
    if (d == nullptr) {
        gXConnectionLost = nullptr;
        ending.note = "no connection to the display";
        Reap(child, 0);
        return ending;
    }
    bool shown = false;
    Clock::time_point gone{};
    const auto by = Clock::now() + std::chrono::duration<double>(60 * TimeScale());
    while (Poll(child) == -1 && gone == Clock::time_point{} && Clock::now() < by) {
        const bool there = !x.Windows(d, "KORVALE").empty();
        if (there) shown = true;
        else if (shown) gone = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    x.closeDisplay(d);
    gXConnectionLost = nullptr;
    if (Poll(child) == -1 && gone == Clock::time_point{}) {
        ending.note = "the window did not go within 60 s";
        Reap(child, 0);
    } else if (gone != Clock::time_point{}) {
        ending.status = Reap(child, 5.0);
        ending.seconds = std::chrono::duration<double>(Clock::now() - gone).count();
    } else {
        ending.status = Poll(child);
        ending.seconds = 0;
    }
    ending.out = ReadAll(game + "/" + tag + ".out");
    ending.err = ReadAll(game + "/" + tag + ".err");
    return ending;
}

// A run's exit report: a window on the display, the frames it ran and no game
// block left after the shut-down's steps.
void ExpectCleanEnd(const Ending& e, const std::string& what) {
    EXPECT_EQ(e.status, 0) << what << ": " << e.note << "\n" << e.out << e.err;
    EXPECT_EQ(e.out.rfind("window=1 frames=", 0), 0u) << what << ": " << e.out << e.err;
    EXPECT_NE(e.out.find(" blocks=0 shutdown=game movie sound-players"), std::string::npos) << what << ": " << e.out;
    EXPECT_EQ(e.err.find("shut-down made no progress"), std::string::npos) << what << ": " << e.err;
}

// Runs `run(lane, index)` for kRunsPerLane indices in each of kLanes lanes side
// by side, each lane on a display server of its own.
void InLanes(const std::function<void(int, int, const std::string&)>& run, std::vector<std::string>* displays) {
    std::vector<std::thread> lanes;
    for (int lane = 0; lane < kLanes; ++lane)
        lanes.emplace_back([&, lane] {
            for (int i = 0; i < kRunsPerLane; ++i) run(lane, i, (*displays)[lane]);
        });
    for (std::thread& t : lanes) t.join();
}

// Closing the window through its close box and Yes in the quit question ends the
// process, again and again: 52 closes, at different moments of the start (the
// logos, the loads behind them), each process gone within 5 s of the Yes with
// status 0, its shut-down complete and no game block left.
TEST_F(StartExitTest, ClosingTheWindowThroughTheQuitQuestionEndsTheProcessEveryTime) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    if (TimeScale() > 1.0) GTEST_SKIP() << "a display run needs the game's own speed";
    ASSERT_NO_FATAL_FAILURE(UseSmallWindow(game_));
    std::vector<DisplayServer> servers(kLanes);
    std::vector<std::string> displays;
    for (DisplayServer& s : servers) {
        ASSERT_TRUE(s.Start());
        displays.push_back(s.name);
    }
    std::vector<Ending> endings(kLanes * kRunsPerLane);
    std::vector<std::string> runtimes;
    for (int lane = 0; lane < kLanes; ++lane) runtimes.push_back(Runtime());
    // One client per lane: the library's connections are each used by one thread.
    std::vector<XClient> clients(kLanes);
    for (XClient& c : clients) ASSERT_TRUE(c.Load());
    InLanes(
        [&](int lane, int i, const std::string& display) {
            const int delayMs = (i * 7 + lane * 3) % 13 * 150;  // 0 to 1.8 s after the window shows
            endings[lane * kRunsPerLane + i] =
                CloseThroughTheQuestion(clients[lane], display, game_, runtimes[lane], delayMs,
                                        "close-" + std::to_string(lane) + "-" + std::to_string(i));
        },
        &displays);
    for (size_t i = 0; i < endings.size(); ++i) {
        const std::string what = "close " + std::to_string(i);
        ExpectCleanEnd(endings[i], what);
        EXPECT_LE(endings[i].seconds, 5.0 * TimeScale()) << what;
    }
}

// Windowed runs that end at their KORVALE_FRAMES limit end the process every
// time: 52 runs with limits through the logos and the first loads, each with
// status 0, its shut-down complete and no game block left, the process gone
// within its frames' time and 5 s.
TEST_F(StartExitTest, WindowedRunsEndingAtTheirFrameLimitEndTheProcessEveryTime) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    if (TimeScale() > 1.0) GTEST_SKIP() << "a display run needs the game's own speed";
    ASSERT_NO_FATAL_FAILURE(UseSmallWindow(game_));
    std::vector<DisplayServer> servers(kLanes);
    std::vector<std::string> displays;
    for (DisplayServer& s : servers) {
        ASSERT_TRUE(s.Start());
        displays.push_back(s.name);
    }
    std::vector<std::string> runtimes;
    for (int lane = 0; lane < kLanes; ++lane) runtimes.push_back(Runtime());
    std::vector<XClient> clients(kLanes);
    for (XClient& c : clients) ASSERT_TRUE(c.Load());
    std::vector<Ending> endings(kLanes * kRunsPerLane);
    std::vector<int> limits(endings.size());
    InLanes(
        [&](int lane, int i, const std::string& display) {
            const int n = lane * kRunsPerLane + i;
            limits[n] = 1 + (n * 37) % 150;  // 1 to 150 frames
            endings[n] = EndAtTheFrameLimit(clients[lane], display, game_, runtimes[lane], limits[n],
                                            "frames-" + std::to_string(lane) + "-" + std::to_string(i));
        },
        &displays);
    for (size_t i = 0; i < endings.size(); ++i) {
        const std::string what = "run " + std::to_string(i) + " of " + std::to_string(limits[i]) + " frames";
        ExpectCleanEnd(endings[i], what);
        EXPECT_LE(endings[i].seconds, 5.0 * TimeScale()) << what;
        EXPECT_EQ(endings[i].out.rfind("window=1 frames=" + std::to_string(limits[i]) + " ", 0), 0u)
            << what << ": " << endings[i].out;
    }
}

// A sound device that stops taking samples (a sound server or an output file
// that no longer reads: here the disk driver's file is a pipe nobody reads) does
// not hold the process at its end: the run ends at its frame limit with status
// 0 within 5 s of its frames, its shut-down complete and no game block left.
TEST_F(StartExitTest, ASoundDeviceThatStopsTakingSamplesDoesNotHoldTheExit) {
    const std::string dir = MakeTempDir("stalled-device");
    const std::string pipePath = dir + "/output";
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
    // Held open for reading (so the device opens) and never read.
    const int reader = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::vector<Env> env = HeadlessEnv(Runtime());
    env.push_back({"KORVALE_FRAMES", true, "60"});
    env.push_back({"SDL_AUDIODRIVER", true, "disk"});
    env.push_back({"SDL_DISKAUDIOFILE", true, pipePath});
    Child run = Start({Program()}, game_, env, "stalled");
    // Sixty frames headless take well under a second; the bound is the start's
    // time on a busy machine and the 5 s of the end.
    const int status = Reap(run, 60 + 5);
    close(reader);
    EXPECT_EQ(status, 0) << ReadAll(run.err);
    const std::string out = ReadAll(run.out);
    EXPECT_EQ(out.rfind("window=0 frames=60 blocks=0 shutdown=game movie sound-players controllers", 0), 0u) << out;
    EXPECT_EQ(ReadAll(run.err).find("shut-down made no progress"), std::string::npos) << ReadAll(run.err);
}

// The starts that cannot go on say why on standard error and end with status 1,
// before any window: an empty resource tree (folders alone, no file), and a
// KORVALE_FRONTEND that is no front-end script (alone or in a list). A script
// list that parses starts as before.
TEST_F(StartExitTest, StartsThatCannotGoOnSayWhyAndExitOne) {
    // The empty tree: its folder and a save folder, no file.
    const std::string empty = MakeTempDir("empty-tree");
    fs::create_directories(empty + "/resource/gd_PC/SAVEDATA");
    {
        Child c = Start({Program()}, empty, HeadlessEnv(Runtime()), "empty");
        EXPECT_EQ(Reap(c, 60), 1);
        const std::string err = ReadAll(c.err);
        for (const std::string& part : {std::string("korvale: "), std::string("empty"), std::string("./resource/gd_PC"),
                                        fs::canonical(empty).string(), std::string("korvale-fixture sample-tree")})
            EXPECT_NE(err.find(part), std::string::npos) << part << " in: " << err;
        EXPECT_EQ(ReadAll(c.out), "");
    }
    struct Case {
        const char* script;
        const char* named;  // the part the message names
    };
    const Case bad[] = {
        {"bogus", "\"bogus\""},
        {"stage", "\"stage\""},
        {"stage:three", "\"stage:three\""},
        {"stage:3:5:2q", "\"stage:3:5:2q\""},
        {"stage:3:5,demo:stg00:1:c3:c2", "\"demo:stg00:1:c3:c2\""},
    };
    for (const Case& c : bad) {
        std::vector<Env> env = HeadlessEnv(Runtime());
        env.push_back({"KORVALE_FRONTEND", true, c.script});
        Child run = Start({Program()}, game_, env, "script");
        EXPECT_EQ(Reap(run, 60), 1) << c.script;
        const std::string err = ReadAll(run.err);
        EXPECT_NE(err.find("korvale: KORVALE_FRONTEND=\"" + std::string(c.script) + "\""), std::string::npos)
            << c.script << ": " << err;
        EXPECT_NE(err.find(std::string(c.named) + " is not a front-end script"), std::string::npos)
            << c.script << ": " << err;
        EXPECT_EQ(ReadAll(run.out), "") << c.script;
    }
    for (const char* good : {"idle", "stage:3:5,demo:stg00:5", ""}) {
        std::vector<Env> env = HeadlessEnv(Runtime());
        env.push_back({"KORVALE_FRONTEND", true, good});
        Child run = Start({Program()}, game_, env, "good");
        EXPECT_EQ(Reap(run, 120), 0) << good << ": " << ReadAll(run.err);
        EXPECT_EQ(ReadAll(run.out).rfind("window=0 frames=5 blocks=0 ", 0), 0u) << good << ": " << ReadAll(run.out);
    }
}

// Where a display exists the same starts show the error box (caption "ERROR")
// with the message before they end, as a missing tree does; the box's OK ends
// the program with status 1 and no game window was opened.
TEST_F(StartExitTest, UnderADisplayTheFailedStartsShowTheErrorBox) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    // The display's message boxes draw with its core fonts.
    if (!fs::is_directory("/usr/share/fonts/X11/misc")) GTEST_SKIP() << "no core fonts for the display's boxes";
    XClient x;
    ASSERT_TRUE(x.Load());
    DisplayServer server;
    ASSERT_TRUE(server.Start());
    const std::string empty = MakeTempDir("empty-tree");
    fs::create_directories(empty + "/resource/gd_PC");
    struct Case {
        const char* what;
        std::string dir;
        const char* script;  // nullptr: none
    };
    const Case cases[] = {{"empty tree", empty, nullptr}, {"bad script", game_, "stage:x"}};
    for (const Case& c : cases) {
        std::vector<Env> env = DisplayEnv(server.name, Runtime());
        if (c.script != nullptr) env.push_back({"KORVALE_FRONTEND", true, c.script});
        Child run = Start({Program()}, c.dir, env, "boxed");
        sigjmp_buf lost;
        if (sigsetjmp(lost, 1) != 0) {
            gXConnectionLost = nullptr;
            ADD_FAILURE() << c.what << ": the display server went away";
            Reap(run, 0);
            continue;
        }
        gXConnectionLost = &lost;
        Display* d = x.Open(server.name);
        ASSERT_NE(d, nullptr);
        bool boxShown = false, gameWindow = false;
        const auto by = Clock::now() + std::chrono::duration<double>(30 * TimeScale());
        while (Poll(run) == -1 && Clock::now() < by) {
            if (!x.Windows(d, "KORVALE").empty()) gameWindow = true;
            for (Window w : x.Windows(d, nullptr)) {
                boxShown = true;
                x.PressReturn(d, w);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(boxShown ? 300 : 20));
        }
        x.closeDisplay(d);
        gXConnectionLost = nullptr;
        EXPECT_TRUE(boxShown) << c.what;
        EXPECT_FALSE(gameWindow) << c.what;
        EXPECT_EQ(Reap(run, 10), 1) << c.what << ": " << ReadAll(run.err);
        EXPECT_NE(ReadAll(run.err).find("korvale: "), std::string::npos) << c.what;
    }
}

}  // namespace
