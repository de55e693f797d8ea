// The program under a virtual display (xvfb-run), driven through the keyboard
// as a user drives it: keys are sent to the display's server (its test
// extension), reach the game as the window system's key events, and the game's
// debug output says what the menus and the pause panel show. The window's place
// and size are read from the display server.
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

// Stops a run that has no end of its own: the program and its display server.
// The display's script ends first, while the program may still be shutting
// down; the next run waits until the whole group is gone, or the program would
// find the one-game lock still held and stop at once.
void Stop(Child& child) {
    if (child.pid <= 0) return;
    kill(-child.pid, SIGTERM);
    const int waited = Wait(child, 20);
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (kill(-child.pid, 0) == 0 && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (kill(-child.pid, 0) == 0) kill(-child.pid, SIGKILL);
    const auto killed = Clock::now() + std::chrono::seconds(10);
    while (kill(-child.pid, 0) == 0 && Clock::now() < killed)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (waited != -1) child.pid = -1;
}

// ---- The display server's client side, opened at run time ----

// Where a call goes when the display's connection breaks under it (the program
// ended and its display with it): the library's own handler would end the
// test program.
sigjmp_buf* gConnectionLost = nullptr;
int IgnoreError(Display*, XErrorEvent*) { return 0; }
int ConnectionLost(Display*) {
    if (gConnectionLost != nullptr) siglongjmp(*gConnectionLost, 1);
    return 0;
}

struct WindowBox {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowBox& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

std::string Describe(const WindowBox& b) {
    return std::to_string(b.width) + " x " + std::to_string(b.height) + " at " + std::to_string(b.x) + ", " +
           std::to_string(b.y);
}

class XClient {
public:
    bool Load() {
        x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        xtst_ = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11_ == nullptr || xtst_ == nullptr) return false;
        openDisplay_ = reinterpret_cast<decltype(openDisplay_)>(dlsym(x11_, "XOpenDisplay"));
        closeDisplay_ = reinterpret_cast<decltype(closeDisplay_)>(dlsym(x11_, "XCloseDisplay"));
        defaultRoot_ = reinterpret_cast<decltype(defaultRoot_)>(dlsym(x11_, "XDefaultRootWindow"));
        queryTree_ = reinterpret_cast<decltype(queryTree_)>(dlsym(x11_, "XQueryTree"));
        attributes_ = reinterpret_cast<decltype(attributes_)>(dlsym(x11_, "XGetWindowAttributes"));
        free_ = reinterpret_cast<decltype(free_)>(dlsym(x11_, "XFree"));
        keycode_ = reinterpret_cast<decltype(keycode_)>(dlsym(x11_, "XKeysymToKeycode"));
        flush_ = reinterpret_cast<decltype(flush_)>(dlsym(x11_, "XFlush"));
        sync_ = reinterpret_cast<decltype(sync_)>(dlsym(x11_, "XSync"));
        fakeKey_ = reinterpret_cast<decltype(fakeKey_)>(dlsym(xtst_, "XTestFakeKeyEvent"));
        auto setError = reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(x11_, "XSetErrorHandler"));
        auto setIOError = reinterpret_cast<XIOErrorHandler (*)(XIOErrorHandler)>(dlsym(x11_, "XSetIOErrorHandler"));
        if (setError == nullptr || setIOError == nullptr) return false;
        setError(IgnoreError);
        setIOError(ConnectionLost);
        return openDisplay_ && closeDisplay_ && defaultRoot_ && queryTree_ && attributes_ && free_ && keycode_ &&
               flush_ && sync_ && fakeKey_;
    }
    ~XClient() {
        if (xtst_ != nullptr) dlclose(xtst_);
        if (x11_ != nullptr) dlclose(x11_);
    }

    // Presses (down) or releases a key on the display; false when the display
    // cannot be reached.
    bool Key(const std::string& display, KeySym key, bool down) {
        sigjmp_buf lost;
        if (sigsetjmp(lost, 1) != 0) {
            gConnectionLost = nullptr;
            return false;
        }
        gConnectionLost = &lost;
        Display* d = openDisplay_(display.c_str());
        bool ok = false;
        if (d != nullptr) {
            const unsigned code = keycode_(d, key);
            ok = code != 0 && fakeKey_(d, code, down ? True : False, 0) != 0;
            sync_(d, False);
            closeDisplay_(d);
        }
        gConnectionLost = nullptr;
        return ok;
    }

    // The game window: the largest window shown on the screen (the program
    // opens one).
    bool GameWindow(const std::string& display, WindowBox* out) {
        sigjmp_buf lost;
        if (sigsetjmp(lost, 1) != 0) {
            gConnectionLost = nullptr;
            return false;
        }
        gConnectionLost = &lost;
        Display* d = openDisplay_(display.c_str());
        bool found = false;
        if (d != nullptr) {
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (queryTree_(d, defaultRoot_(d), &root, &parent, &children, &count) != 0) {
                long best = 0;
                for (unsigned i = 0; i < count; ++i) {
                    XWindowAttributes a;
                    if (attributes_(d, children[i], &a) == 0 || a.map_state != IsViewable) continue;
                    const long area = long(a.width) * a.height;
                    if (area > best) {
                        best = area;
                        *out = WindowBox{a.x, a.y, a.width, a.height};
                        found = true;
                    }
                }
                if (children != nullptr) free_(children);
            }
            closeDisplay_(d);
        }
        gConnectionLost = nullptr;
        return found;
    }

private:
    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    Display* (*openDisplay_)(const char*) = nullptr;
    int (*closeDisplay_)(Display*) = nullptr;
    Window (*defaultRoot_)(Display*) = nullptr;
    Status (*queryTree_)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
    Status (*attributes_)(Display*, Window, XWindowAttributes*) = nullptr;
    int (*free_)(void*) = nullptr;
    KeyCode (*keycode_)(Display*, KeySym) = nullptr;
    int (*flush_)(Display*) = nullptr;
    int (*sync_)(Display*, Bool) = nullptr;
    int (*fakeKey_)(Display*, unsigned, Bool, unsigned long) = nullptr;
};

// ---- A run of the program under the display ----

// The display's screen: the window of the sample configuration (853 x 480)
// fits in it centred.
constexpr const char* kScreen = "-screen 0 1280x1024x24";

class DisplayRun {
public:
    DisplayRun(XClient& x, const std::string& game, const std::string& runtime, const std::string& frontEnd,
               const std::string& tag)
        : x_(x), game_(game) {
        fs::remove(game + "/display.txt");
        const std::string program = Program();
        const std::vector<Env> env = {{"KORVALE_HEADLESS", false, ""},
                                      {"KORVALE_FRAMES", false, ""},
                                      {"KORVALE_FRONTEND", true, frontEnd},
                                      {"KORVALE_DEBUG_OUTPUT", true, "1"},
                                      {"KORVALE_MSGBOX_ANSWER", true, "ok"},
                                      {"KORVALE_PACE", true, "1"},
                                      // A stage session says when it is in play.
                                      {"KORVALE_PLAY_PROBE", true, "10"},
                                      {"SDL_AUDIODRIVER", true, "dummy"},
                                      {"ASAN_OPTIONS", true, "detect_leaks=0"},
                                      {"XDG_RUNTIME_DIR", true, runtime},
                                      {"KORVALE_KEYS_PROGRAM", true, program}};
        // The shell inside the display notes where the display is, then becomes
        // the program.
        child_ = Start(
            {"/usr/bin/xvfb-run", "-a", "-n", std::to_string(200 + ::getpid() % 20000), "-s", kScreen, "/bin/sh", "-c",
             "printf '%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" > display.tmp && "
             "mv display.tmp display.txt && exec \"$KORVALE_KEYS_PROGRAM\""},
            game, env, tag);
    }
    ~DisplayRun() {
        Stop(child_);
        unsetenv("XAUTHORITY");
    }

    bool Ended() { return waitpid(child_.pid, &status_, WNOHANG) == child_.pid; }
    std::string Err() const { return ReadAll(child_.err); }

    // Waits (up to `seconds`) until the debug output holds `text` after byte
    // `from`; gives the position after it, or npos.
    size_t WaitFor(const std::string& text, size_t from, double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            const std::string err = Err();
            const size_t at = from <= err.size() ? err.find(text, from) : std::string::npos;
            if (at != std::string::npos) return at + text.size();
            if (Clock::now() > end || Ended()) return std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // The display, once the shell has noted it (its authority file then goes
    // to this process's client library).
    bool Display() {
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (display_.empty() && Clock::now() < end && !Ended()) {
            std::istringstream in(ReadAll(game_ + "/display.txt"));
            std::string authority;
            std::getline(in, display_);
            std::getline(in, authority);
            if (!authority.empty()) setenv("XAUTHORITY", authority.c_str(), 1);
            else display_.clear();
            if (display_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return !display_.empty();
    }

    // Keys held down in order, held for a while (several frames, so the game's
    // once-a-frame read sees them), then released in the reverse order.
    bool Press(const std::vector<KeySym>& keys) {
        bool ok = true;
        for (KeySym k : keys) {
            ok = x_.Key(display_, k, true) && ok;
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
            ok = x_.Key(display_, *k, false) && ok;
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        }
        return ok;
    }

    // The game window once it is `wanted` (up to `seconds`), else the last one seen.
    WindowBox WindowOnceItIs(const std::function<bool(const WindowBox&)>& wanted, double seconds) {
        WindowBox box;
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end && !Ended()) {
            WindowBox now;
            if (x_.GameWindow(display_, &now)) {
                box = now;
                if (wanted(box)) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return box;
    }

private:
    XClient& x_;
    std::string game_;
    Child child_;
    std::string display_;
    int status_ = 0;
};

// ---- The texts each language shows ----

// The front end's title line, its main menu's first item, and the pause panel's
// first item (the first two in the front end's own texts, the third as the
// pause menu's table gives it), by text language.
struct LanguageTexts {
    const char* name;
    const char* title;      // "Front end: " + this on the title page
    const char* firstItem;  // the main menu's first item
    const char* resume;     // the pause panel's first item
};
const LanguageTexts kEnglish = {"English", "KORVALE, PRESS START", "STORY", "RESUME GAME"};
const LanguageTexts kGerman = {"German",
                               "KORVALE, START DR\xDC"
                               "CKEN",
                               "GESCHICHTE", "SPIEL FORTSETZEN"};

class MenuKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Program().empty() || Fixture().empty()) GTEST_SKIP() << "program paths not given";
        if (access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "no xvfb-run";
        if (!x_.Load()) GTEST_SKIP() << "no display client or test-extension library";
        game_ = MakeTempDir("keys");
        runtime_ = MakeTempDir("keys-xdg");
        chmod(runtime_.c_str(), 0700);
        Child fixture = Start({Fixture(), "sample-tree", game_}, game_, {}, "fixture");
        ASSERT_EQ(Wait(fixture, 60), 0);
    }
    // Config/UserConfig.cfg with the sample settings and the given attribute
    // values in place of theirs.
    void WriteConfig(const std::vector<std::pair<std::string, std::string>>& changes) {
        Child fixture = Start({Fixture(), "sample-tree", game_, "--config"}, game_, {}, "config");
        ASSERT_EQ(Wait(fixture, 60), 0);
        const std::string path = game_ + "/Config/UserConfig.cfg";
        std::string config = ReadAll(path);
        for (const auto& [name, value] : changes) {
            const size_t at = config.find(name + "=\"");
            ASSERT_NE(at, std::string::npos) << name;
            const size_t end = config.find('"', at + name.size() + 2);
            config.replace(at, end + 1 - at, name + "=\"" + value + "\"");
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << config;
    }
    XClient x_;
    std::string game_, runtime_;
};

// Seconds a step of a display run may take: the logos and a stage's load come
// first, and a busy machine draws its frames slowly.
constexpr double kStepWait = 120.0;

// With no configuration file every text is in the launch configuration's
// default language (German), and with English configured every text is
// English: the pause menu of a stage speaks the language of the front end's
// title and menu.
TEST_F(MenuKeysTest, ThePauseMenuSpeaksTheFrontEndsLanguage) {
    struct Case {
        const char* config;  // the Language attribute; null: no configuration file
        const LanguageTexts* texts;
    };
    for (const Case& c : {Case{nullptr, &kGerman}, Case{"0", &kEnglish}}) {
        SCOPED_TRACE(c.config == nullptr ? "no configuration" : std::string("Language ") + c.config);
        if (c.config != nullptr) ASSERT_NO_FATAL_FAILURE(WriteConfig({{"Language", c.config}}));
        else fs::remove_all(game_ + "/Config");
        // The script plays stage 0 from the title; the run shows the title first.
        DisplayRun run(x_, game_, runtime_, "mode:stg00:30", c.config == nullptr ? "none" : "english");
        ASSERT_TRUE(run.Display()) << run.Err();
        const size_t title = run.WaitFor("Front end: ", 0, kStepWait);
        ASSERT_NE(title, std::string::npos) << run.Err();
        const std::string err = run.Err();
        const std::string titleLine = err.substr(title, err.find('\n', title) - title);
        EXPECT_EQ(titleLine, c.texts->title) << "the front end speaks another language";
        // In play (the stage's play probe said so), Return pauses.
        size_t play = run.WaitFor("play probe: stage 0 step ", title, kStepWait);
        ASSERT_NE(play, std::string::npos) << run.Err();
        size_t pause = std::string::npos;
        for (int attempt = 0; attempt < 5 && pause == std::string::npos; ++attempt) {
            ASSERT_TRUE(run.Press({XK_Return}));
            pause = run.WaitFor("Pause panel: ", play, 5.0);
        }
        ASSERT_NE(pause, std::string::npos) << run.Err();
        const std::string after = run.Err();
        const std::string pauseLine = after.substr(pause, after.find('\n', pause) - pause);
        EXPECT_EQ(pauseLine, std::string("6 items, ") + c.texts->resume + " highlighted")
            << "the pause menu speaks another language than the front end's " << c.texts->name;
    }
}

// Escape goes back in the menus as the cancel button's key (B, Z on the
// keyboard) does: from the main menu to the title, and from a page to the main
// menu.
TEST_F(MenuKeysTest, EscapeGoesBackInTheMenusAsTheCancelKeyDoes) {
    ASSERT_NO_FATAL_FAILURE(WriteConfig({{"Language", "0"}}));
    DisplayRun run(x_, game_, runtime_, "idle", "escape");
    ASSERT_TRUE(run.Display()) << run.Err();
    const std::string titleLine = std::string("Front end: ") + kEnglish.title + "\n";
    const std::string mainLine = "Front end: KORVALE, STORY highlighted\n";
    const std::string optionsLine = "Front end: OPTIONS, SOUND: STEREO highlighted\n";
    size_t at = run.WaitFor(titleLine, 0, kStepWait);
    ASSERT_NE(at, std::string::npos) << run.Err();
    for (KeySym cancel : {KeySym(XK_Escape), KeySym(XK_z)}) {
        SCOPED_TRACE(cancel == XK_Escape ? "Escape" : "Z");
        // Return (START) opens the main menu; the cancel key goes back to the title.
        ASSERT_TRUE(run.Press({XK_Return}));
        at = run.WaitFor(mainLine, at, 10.0);
        ASSERT_NE(at, std::string::npos) << run.Err();
        ASSERT_TRUE(run.Press({cancel}));
        at = run.WaitFor(titleLine, at, 10.0);
        ASSERT_NE(at, std::string::npos) << "not back at the title\n" << run.Err();
        // The options page (the fifth item), and back to the main menu.
        ASSERT_TRUE(run.Press({XK_Return}));
        at = run.WaitFor(mainLine, at, 10.0);
        ASSERT_NE(at, std::string::npos) << run.Err();
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(run.Press({XK_Down}));
        ASSERT_TRUE(run.Press({XK_Return}));
        at = run.WaitFor(optionsLine, at, 10.0);
        ASSERT_NE(at, std::string::npos) << run.Err();
        ASSERT_TRUE(run.Press({cancel}));
        at = run.WaitFor(mainLine, at, 10.0);
        ASSERT_NE(at, std::string::npos) << "not back at the main menu\n" << run.Err();
        ASSERT_TRUE(run.Press({cancel}));
        at = run.WaitFor(titleLine, at, 10.0);
        ASSERT_NE(at, std::string::npos) << run.Err();
    }
}

// Alt+Enter in play switches the window to full screen, as FullScreen="1"
// makes it at start, and back to the window the sample configuration makes,
// without pausing; Return alone then pauses. The program says which mode the
// window system has the window in; the display server gives its place and size.
TEST_F(MenuKeysTest, AltEnterSwitchesFullScreenAndBackWithoutPausing) {
    const std::string fullLine = "window: full screen\n", windowedLine = "window: windowed\n";
    WindowBox full, windowed;
    for (const char* setting : {"1", "0"}) {
        SCOPED_TRACE(std::string("FullScreen ") + setting);
        ASSERT_NO_FATAL_FAILURE(WriteConfig({{"FullScreen", setting}}));
        DisplayRun run(x_, game_, runtime_, "mode:stg00:30", std::string("start") + setting);
        ASSERT_TRUE(run.Display()) << run.Err();
        const size_t mode = run.WaitFor(setting[0] == '1' ? fullLine : windowedLine, 0, kStepWait);
        ASSERT_NE(mode, std::string::npos) << run.Err();
        ASSERT_NE(run.WaitFor("play probe: stage 0 step ", mode, kStepWait), std::string::npos) << run.Err();
        (setting[0] == '1' ? full : windowed) = run.WindowOnceItIs([](const WindowBox& b) { return b.width > 0; }, 10);
    }
    ASSERT_GT(full.width, 0);
    ASSERT_GT(windowed.width, 0);

    DisplayRun run(x_, game_, runtime_, "mode:stg00:30", "toggle");
    ASSERT_TRUE(run.Display()) << run.Err();
    const size_t play = run.WaitFor("play probe: stage 0 step ", 0, kStepWait);
    ASSERT_NE(play, std::string::npos) << run.Err();
    EXPECT_EQ(run.WindowOnceItIs([&](const WindowBox& b) { return b == windowed; }, 10), windowed);

    ASSERT_TRUE(run.Press({XK_Alt_L, XK_Return}));
    const size_t toFull = run.WaitFor(fullLine, play, 10.0);
    EXPECT_NE(toFull, std::string::npos) << "no full screen\n" << run.Err();
    const WindowBox toggled = run.WindowOnceItIs([&](const WindowBox& b) { return b == full; }, 10);
    EXPECT_TRUE(toggled == full) << Describe(toggled) << ", not " << Describe(full);
    ASSERT_TRUE(run.Press({XK_Alt_L, XK_Return}));
    EXPECT_NE(run.WaitFor(windowedLine, toFull == std::string::npos ? play : toFull, 10.0), std::string::npos)
        << "no window again\n"
        << run.Err();
    const WindowBox back = run.WindowOnceItIs([&](const WindowBox& b) { return b == windowed; }, 10);
    EXPECT_TRUE(back == windowed) << Describe(back) << ", not " << Describe(windowed);
    // A pause would have said so by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(run.Err().find("Pause panel: ", play), std::string::npos) << "Alt+Enter paused the game";

    // Return alone still pauses.
    size_t pause = std::string::npos;
    for (int attempt = 0; attempt < 5 && pause == std::string::npos; ++attempt) {
        ASSERT_TRUE(run.Press({XK_Return}));
        pause = run.WaitFor("Pause panel: ", play, 5.0);
    }
    EXPECT_NE(pause, std::string::npos) << run.Err();
}

}  // namespace
