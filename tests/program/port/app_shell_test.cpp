#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win_msgbox.h"
#include "platform/win_mutex.h"
#include "platform/win_window.h"
#include "platform/win_window_sdl.h"
#include "port/app_shell.h"
#include "port/qtx_datadll.h"
#include "port/qtx_movie.h"
#include <unistd.h>

#include "port/qtx_path.h"
#include "port/qtx_asyn.h"
#include "port/qtx_resource.h"
#include "port/qtx_sound.h"
#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "platform/d3d9/d3d9.h"
#include "src/frontend/advertise.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/frontend/mcwarn.h"
#include "tools/fixture/warning_text_writer.h"
#include "support/game_dir.h"
#include "tools/fixture/config_writer.h"

// The off-screen GL library keeps its context state to the end of the process.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnterSampleGameDir();
        static const std::string runtime = MakeTempDir("runtime");
        chmod(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("KORVALE_HEADLESS", "1", 1);
        setenv("KORVALE_FRAMES", "3", 1);
        unsetenv("KORVALE_FRONTEND");
        FrontEndScript idle;
        SetFrontEndScript(idle);
        ResetShellForStart();
        ResetMainStateForStart();
        win::ResetMessageQueue();
        win::SetMessageBoxScript(0);
        ResetSoundCallRecord();
    }
    void TearDown() override {
        win::SetMessageBoxScript(0);
        win::ResetMessageQueue();
        ClearFrontEndScript();
        unsetenv("KORVALE_FRAMES");
    }
    // Runs the whole program in this process.
    void RunProgram(const char* commandLine) {
        ResetShellForStart();
        ResetMainStateForStart();
        win::ResetMessageQueue();
        WinMain(nullptr, nullptr, commandLine, 0);
    }
};

TEST_F(ShellTest, SecondHolderOfTheNamedMutexSeesItExists) {
    win::MutexHandle first = win::CreateNamedMutex("KORVALE_TEST_MUTEX");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(win::MutexLastError(), win::ERROR_SUCCESS_);
    win::MutexHandle second = win::CreateNamedMutex("KORVALE_TEST_MUTEX");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(win::MutexLastError(), win::ERROR_ALREADY_EXISTS_);
    win::CloseMutex(second);
    // Closing the second handle does not release the first one's hold.
    win::MutexHandle third = win::CreateNamedMutex("KORVALE_TEST_MUTEX");
    EXPECT_EQ(win::MutexLastError(), win::ERROR_ALREADY_EXISTS_);
    win::CloseMutex(third);
    win::CloseMutex(first);
    win::MutexHandle again = win::CreateNamedMutex("KORVALE_TEST_MUTEX");
    EXPECT_EQ(win::MutexLastError(), win::ERROR_SUCCESS_);
    win::CloseMutex(again);
}

TEST_F(ShellTest, MutexNamesThatAreNotPlainFileNamesAreRefused) {
    for (const char* name : {"", "a/b", "..", ".", "a\\b"}) {
        EXPECT_EQ(win::CreateNamedMutex(name), nullptr) << name;
    }
}

TEST_F(ShellTest, LockDirectoryIsNeverOpenToOtherUsers) {
    const std::string open = MakeTempDir("open");
    chmod(open.c_str(), 0777);
    setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
    const std::string dir = win::LockDirectory();
    EXPECT_NE(dir, open);
    ASSERT_FALSE(dir.empty());
    struct stat st;
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(ShellTest, SecondInstanceEndsAtOnceWithoutStarting) {
    win::MutexHandle held = win::CreateNamedMutex(kProcessMutexName);
    ASSERT_EQ(win::MutexLastError(), win::ERROR_SUCCESS_);
    RunProgram("");
    EXPECT_FALSE(ShellEnteredLoop());
    EXPECT_EQ(FramesRun(), 0);
    EXPECT_EQ(AppWindow, nullptr);
    EXPECT_EQ(win::LastMessageBox().count, 0);
    win::CloseMutex(held);
    // The guard is free again once the first instance is gone.
    RunProgram("");
    EXPECT_TRUE(ShellEnteredLoop());
}

TEST_F(ShellTest, DashRIsRecognisedOnlyAsTheWholeCommandLine) {
    struct Case {
        const char* line;
        int32_t expected;
    };
    const Case cases[] = {{"-r", 1}, {"-r ", 0}, {"-R", 0}, {"", 0}, {" -r", 0}, {"-r -r", 0}, {"-rr", 0}};
    for (const Case& c : cases) {
        RunProgram(c.line);
        EXPECT_EQ(CommandLineR, c.expected) << "'" << c.line << "'";
    }
    char prog[] = "korvale", r[] = "-r", x[] = "x";
    char* one[] = {prog, r};
    char* two[] = {prog, r, x};
    EXPECT_EQ(JoinCommandLine(2, one), "-r");
    EXPECT_EQ(JoinCommandLine(3, two), "-r x");
    EXPECT_EQ(JoinCommandLine(1, one), "");
}

// With "-r" the start-up gives the players' input ways to the connected pads:
// with one game pad attached, player 0 gets it (and player 1 keeps the
// keyboard); without the switch the ways of Keyboard.cfg stand.
TEST_F(ShellTest, DashRWithOnePadConnectedGivesPlayerZeroThePad) {
    // The test holds the joystick subsystem itself, so the virtual pad stays
    // attached while the program starts and stops its own input devices.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(device));

    struct Case {
        const char* line;
        int way0, way1;          // Keyboard.cfg
        int32_t after0, after1;  // the players' input ways once started
    };
    const Case cases[] = {
        {"-r", 0, 0, 1, 0},  // nobody on a pad: player 0 takes it
        {"-r", 1, 1, 1, 0},  // both on pads: player 1 goes back to the keyboard
        {"-r", 0, 1, 0, 1},  // only player 1 on a pad: unchanged
        {"", 0, 0, 0, 0},    // no switch: the file's ways
        {"-r ", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all("Config");
        ASSERT_TRUE(fixture::WriteConfigFile(".", "UserConfig.cfg", fixture::UserConfigXml({{"FullScreen", "0"}})));
        ASSERT_TRUE(
            fixture::WriteConfigFile(".", "Keyboard.cfg",
                                     fixture::KeyboardConfigXml({fixture::KeyboardPlayerWithIndices(c.way0, 0, {}),
                                                                 fixture::KeyboardPlayerWithIndices(c.way1, 0, {})})));
        QTX_FlushPathCache();
        RunProgram(c.line);
        EXPECT_EQ(FramesRun(), 3) << "'" << c.line << "'";
        EXPECT_EQ(PlayerInputWay[0], c.after0) << "'" << c.line << "' " << c.way0 << c.way1;
        EXPECT_EQ(PlayerInputWay[1], c.after1) << "'" << c.line << "' " << c.way0 << c.way1;
    }
    std::filesystem::remove_all("Config");
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

TEST_F(ShellTest, HeadlessStartWithDefaultsRunsItsFramesAndShutsDownInOrder) {
    setenv("KORVALE_FRAMES", "600", 1);
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    RunProgram("");
    EXPECT_EQ(FramesRun(), 600);
    EXPECT_EQ(DrawnFrameCount, 600u);  // every frame presented off-screen
    EXPECT_EQ(Ostrel::RenderCore::GetRenderDevice(), nullptr);
    EXPECT_EQ(vxShaderSet, nullptr);
    // Defaults of the launch settings: 853 x 480, windowed, language 1 (German).
    EXPECT_EQ(ScreenWidth, 853.0f);
    EXPECT_EQ(ScreenHeight, 480.0f);
    EXPECT_EQ(FullScreenMode, 0);
    EXPECT_EQ(TextLanguage, 4);
    EXPECT_EQ(VoiceLanguage, 1);
    EXPECT_EQ(MarketRegion, 2);
    EXPECT_EQ(ShutdownTrace(),
              "game movie sound-players controllers metrics client leaderboards "
              "background-loader renderer execution-state screen-saver");
    // The loading overlay is no longer drawn by the present once the loader stopped.
    EXPECT_EQ(vxFrameHooks.drawNowLoadingOverlay, nullptr);
    EXPECT_EQ(vxFrameHooks.loadingModeFlag, nullptr);
    EXPECT_EQ(MetricsEnabled, 0);
    EXPECT_EQ(GameBlocksHeld(), before);
    EXPECT_EQ(GameBlocksQueued(), 0u);
    // The system may sleep again and the screen saver is back on.
    EXPECT_EQ(win::SetThreadExecutionState(win::ES_CONTINUOUS), win::ES_CONTINUOUS);
    EXPECT_TRUE(win::GetScreenSaverActive());
    EXPECT_FALSE(QTXSoundPlayerTable::GetInstance()->started);
}

TEST_F(ShellTest, StartTakesTheLaunchConfiguration) {
    struct Case {
        const char* language;
        const char* analytics;
        int8_t text;
        uint8_t vibrate;
    };
    const Case cases[] = {{"3", "0", 2, 1}, {"5", "1", 0, 0}, {"9", "0", 1, 1}};
    for (const Case& c : cases) {
        std::filesystem::remove_all("Config");
        ASSERT_TRUE(fixture::WriteConfigFile(".", "UserConfig.cfg",
                                             fixture::UserConfigXml({{"FullScreen", "0"},
                                                                     {"Width", "1024"},
                                                                     {"Height", "600"},
                                                                     {"Language", c.language},
                                                                     {"Analytics", c.analytics}})));
        ASSERT_TRUE(
            fixture::WriteConfigFile(".", "Keyboard.cfg",
                                     fixture::KeyboardConfigXml({fixture::KeyboardPlayerWithIndices(0, c.vibrate, {}),
                                                                 fixture::KeyboardPlayerWithIndices(0, 0, {})})));
        QTX_FlushPathCache();  // the folder changed under the running test
        win::SetMessageBoxScript(win::IdNo);
        win::PostMessage(nullptr, win::WM_CLOSE, 0, 0);  // no window: nobody receives it
        RunProgram("");
        EXPECT_EQ(ScreenWidth, 1024.0f);
        EXPECT_EQ(ScreenHeight, 600.0f);
        EXPECT_EQ(TextLanguage, c.text) << c.language;
        EXPECT_EQ(VibrationEnabled, c.vibrate) << c.language;
        EXPECT_EQ(FramesRun(), 3);
        // The quit question is asked in the configured language.
        EXPECT_EQ(ConfirmQuit(nullptr), win::IdNo);
        EXPECT_EQ(win::LastMessageBox().text, QuitPrompt(std::atoi(c.language)));
    }
    std::filesystem::remove_all("Config");
}

TEST_F(ShellTest, FrameLimitComesFromTheEnvironment) {
    struct Case {
        const char* value;
        int32_t frames;
    };
    const Case cases[] = {{"5", 5}, {"abc", 600}, {"-3", 600}, {"", 600}, {"7x", 600}};
    for (const Case& c : cases) {
        setenv("KORVALE_FRAMES", c.value, 1);
        EXPECT_EQ(HeadlessFrameLimit(), c.frames) << c.value;
    }
    setenv("KORVALE_FRAMES", "5", 1);
    RunProgram("");
    EXPECT_EQ(FramesRun(), 5);
}

TEST_F(ShellTest, ScreenSaverOffWhileRunningOnlyRestoredWhenItWasOn) {
    win::SetScreenSaverActive(false);
    RunProgram("");
    EXPECT_EQ(ScreenSaverWasActive, 0);
    EXPECT_FALSE(win::GetScreenSaverActive());
    EXPECT_EQ(ShutdownTrace().find("screen-saver"), std::string::npos);
    win::SetScreenSaverActive(true);
    RunProgram("");
    EXPECT_EQ(ScreenSaverWasActive, 1);
    EXPECT_TRUE(win::GetScreenSaverActive());
}

TEST_F(ShellTest, LanguageBytesAndQuitPrompts) {
    struct Case {
        int32_t language;
        int8_t text, voice, region;
    };
    const Case cases[] = {{1, 4, 1, 2}, {2, 3, 1, 2}, {3, 2, 1, 2}, {4, 5, 1, 2},
                          {5, 0, 0, 0}, {0, 1, 1, 1}, {6, 1, 1, 1}, {-1, 1, 1, 1}};
    for (const Case& c : cases) {
        const LanguageBytes b = LanguageBytesFor(c.language);
        EXPECT_EQ(b.text, c.text) << c.language;
        EXPECT_EQ(b.voice, c.voice) << c.language;
        EXPECT_EQ(b.region, c.region) << c.language;
    }
    EXPECT_STREQ(QuitPrompt(0), "Are you sure you want to quit KORVALE ?\nYour progress will not be saved!");
    EXPECT_STREQ(QuitPrompt(6), "Are you sure you want to quit KORVALE?\nYour progress will not be saved!");
    EXPECT_STREQ(QuitPrompt(-1), QuitPrompt(6));
    EXPECT_STREQ(QuitPrompt(4), "Sei sicuro di voler uscire da KORVALE ?\nI tuoi progressi non saranno salvati!");
    EXPECT_STREQ(QuitPrompt(2), "\u00BFSeguro que quieres salir de KORVALE ?\nTu progreso no ser\u00E1 guardado.");
    EXPECT_STREQ(QuitPrompt(3),
                 "\u00CAtes-vous s\u00FBr de vouloir quitter KORVALE ?\n"
                 "Votre progression ne sera pas sauvegard\u00E9e !");
    EXPECT_STREQ(QuitPrompt(5),
                 "KORVALE\u3092\u7D42\u4E86\u3057\u3066\u3082\u3088\u308D\u3057\u3044\u3067\u3059"
                 "\u304B\uFF1F\n\u9032\u884C\u72B6\u6CC1\u306F\u4FDD\u5B58\u3055\u308C\u307E\u305B"
                 "\u3093\uFF01");
}

TEST_F(ShellTest, WindowIsCentredWithTheTopClampedOnly) {
    struct Case {
        int sw, sh, w, h, x, y;
    };
    const Case cases[] = {
        {1920, 1080, 853, 480, 534, 300},
        {800, 400, 853, 480, -26, 0},  // wider than the screen: negative x; above the top: y 0
        {641, 481, 2, 2, 319, 239},    // halves truncate
    };
    for (const Case& c : cases) {
        int x = 1, y = 1;
        CentredWindowPosition(c.sw, c.sh, c.w, c.h, &x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

class WindowProcTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        CurrentShellSettings() = ShellSettings();
    }
    void TearDown() override {
        if (window_ != nullptr) win::DestroyWindow(window_);
        window_ = nullptr;
        ShellTest::TearDown();
    }
    win::WindowHandle Open(bool windowed) {
        CurrentShellSettings().fullScreen = windowed ? 0 : 1;
        ScreenWidth = 640.0f;
        ScreenHeight = 480.0f;
        window_ = CreateGameWindow(nullptr, 640, 480, windowed);
        return window_;
    }
    static bool QuitPosted() {
        win::Msg msg;
        while (win::PeekMessage(&msg)) {
            if (win::GetMessage(&msg) == 0) return true;
        }
        return false;
    }
    win::WindowHandle window_ = nullptr;
};

TEST_F(WindowProcTest, CloseAsksInAWindowAndQuitsAtOnceInFullScreen) {
    struct Case {
        bool windowed;
        int answer;
        bool quits;
        bool asked;
    };
    const Case cases[] = {
        {true, win::IdNo, false, true},
        {true, win::IdYes, true, true},
        {false, win::IdNo, true, false},
    };
    for (const Case& c : cases) {
        win::WindowHandle w = Open(c.windowed);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(win::IsWindowVisible(w));
        win::SetMessageBoxScript(c.answer);
        const int asked = win::LastMessageBox().count;
        EXPECT_EQ(GameWndProc(w, win::WM_CLOSE, 0, 0), 0);
        EXPECT_EQ(win::LastMessageBox().count - asked, c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(win::LastMessageBox().text, QuitPrompt(1));  // default language 1
            EXPECT_EQ(win::LastMessageBox().caption, "KORVALE");
        }
        EXPECT_EQ(QuitPosted(), c.quits) << c.windowed << " " << c.answer;
        EXPECT_TRUE(win::IsWindowVisible(w));
        win::DestroyWindow(w);
        window_ = nullptr;
    }
}

// The sample tree carries the loading screen's pictures and the language texts,
// so a start over it loads them instead of finding the files missing.
TEST_F(WindowProcTest, AppInitOverTheSampleTreeLoadsTheLoadingPicturesAndTexts) {
    std::filesystem::remove_all("Config");
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    win::WindowHandle w = Open(true);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(AppInit(w));
    // The sign sheet (256 x 256) and the caption (256 x 64) of the sample tree.
    ASSERT_NE(NowLoadingTextures[0], nullptr);
    ASSERT_NE(NowLoadingTextures[1], nullptr);
    EXPECT_EQ(NowLoadingTextures[0]->texture->width, 256);
    EXPECT_EQ(NowLoadingTextures[0]->texture->height, 64);
    EXPECT_EQ(NowLoadingTextures[1]->texture->width, 256);
    EXPECT_EQ(NowLoadingTextures[1]->texture->height, 256);
    // Every language's tips page and texts are there.
    const int8_t savedLanguage = TextLanguage;
    for (int8_t language = 0; language < 6; ++language) {
        TextLanguage = language;
        InitLanguageTexts();
        LoadLanguageTexts();
        const std::string want = std::string("korvale text ") + "jefsgi"[language] + "\n";
        ASSERT_NE(LanguageText1, nullptr);
        ASSERT_NE(LanguageText2, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(LanguageText1), want.size()), want) << int(language);
        // The warning file: entry 3 of the language's own texts.
        EXPECT_STREQ(WarningFileText(LanguageText2, kLanguageText2Size, 3),
                     fixture::SampleWarningTexts("jefsgi"[language])[3].c_str())
            << int(language);
    }
    TextLanguage = savedLanguage;
    LoadLoadingTips(TextLanguage);
    ASSERT_NE(TipsGuidePicture, nullptr);
    ASSERT_NE(TipsTextPicture, nullptr);
    ASSERT_NE(TipsTextPicture->texture, nullptr);
    EXPECT_EQ(TipsTextPicture->texture->height, 1024);
    AppShutdown();
    SweepDeferredFree(1);
    EXPECT_EQ(TipsGuidePicture, nullptr);
    EXPECT_EQ(GameBlocksHeld(), before);
    win::DestroyWindow(w);
    window_ = nullptr;
}

TEST_F(WindowProcTest, AppInitStartsThePortAndTheGame) {
    struct Case {
        const char* ini;  // null: no StageSelectConfig.ini
        int32_t debug;
    };
    const Case cases[] = {{nullptr, 0}, {"[debug]\nin_game_debug = 1\n", 1}, {"[other]\nin_game_debug = 1\n", 0}};
    for (const Case& c : cases) {
        std::filesystem::remove_all("Config");
        if (c.ini != nullptr) {
            std::filesystem::create_directories("Config");
            std::ofstream("Config/StageSelectConfig.ini") << c.ini;
        }
        SweepDeferredFree(1);
        const size_t before = GameBlocksHeld();
        win::WindowHandle w = Open(true);
        ASSERT_NE(w, nullptr);
        DebugEnabled = 5;
        ASSERT_TRUE(AppInit(w));
        EXPECT_EQ(DebugEnabled, c.debug);
        EXPECT_EQ(MetricsEnabled, 1);  // analytics allowed by default
        EXPECT_TRUE(QTXSoundPlayerTable::GetInstance()->started);
        // The movie manager started the movie library: it makes players.
        QTXMovieManager* movies = GetMovieManager()->manager;
        QTXMoviePlayer* player = movies->CreateMovie();
        EXPECT_NE(player, nullptr);
        EXPECT_TRUE(movies->ReleaseMovie(player));
        EXPECT_NE(QTX_GetDataDllSymbol("sample_tree_version"), nullptr);
        EXPECT_NE(Ostrel::RenderCore::GetRenderDevice(), nullptr);
        EXPECT_NE(vxShaderSet, nullptr);
        EXPECT_EQ(vxBackBufferWidth(), 640.0f);
        EXPECT_EQ(vxBackBufferHeight(), 480.0f);
        EXPECT_EQ(GameMainState, 0);
        AppShutdown();
        SweepDeferredFree(1);
        EXPECT_EQ(QTX_GetDataDllSymbol("sample_tree_version"), nullptr);
        EXPECT_FALSE(MovieManagerExists());
        EXPECT_EQ(MetricsEnabled, 0);
        EXPECT_EQ(GameBlocksHeld(), before);
        win::DestroyWindow(w);
        window_ = nullptr;
    }
    std::filesystem::remove_all("Config");
}

TEST_F(WindowProcTest, SdlEventsBecomeWindowMessages) {
    win::WindowHandle w = Open(true);
    ASSERT_NE(w, nullptr);
    auto windowEvent = [](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    };
    auto keyEvent = [](Uint32 type, SDL_Keycode key, Uint16 mod, Uint8 repeat) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat;
        return e;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    struct Case {
        SDL_Event event;
        uint32_t message;
        win::WPARAM wParam;
        win::LPARAM lParam;  // -1: not checked
    };
    const win::LPARAM kRepeat = win::LPARAM(1) << 30, kUp = win::LPARAM(1) << 31;
    const Case cases[] = {
        {windowEvent(SDL_WINDOWEVENT_CLOSE), win::WM_CLOSE, 0, -1},
        {quit, win::WM_CLOSE, 0, -1},
        {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), win::WM_ACTIVATEAPP, 0, -1},
        {windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), win::WM_ACTIVATEAPP, 1, -1},
        {keyEvent(SDL_KEYDOWN, SDLK_a, 0, 0), win::WM_KEYDOWN, 'A', 1},
        {keyEvent(SDL_KEYDOWN, SDLK_a, 0, 1), win::WM_KEYDOWN, 'A', 1 | kRepeat},
        {keyEvent(SDL_KEYUP, SDLK_a, 0, 0), win::WM_KEYUP, 'A', 1 | kRepeat | kUp},
        {keyEvent(SDL_KEYDOWN, SDLK_F4, KMOD_LALT, 0), win::WM_SYSKEYDOWN, 0x73, 1},
        {keyEvent(SDL_KEYUP, SDLK_F4, KMOD_LALT, 0), win::WM_SYSKEYUP, 0x73, 1 | kRepeat | kUp},
        {keyEvent(SDL_KEYDOWN, SDLK_F10, 0, 0), win::WM_SYSKEYDOWN, 0x79, 1},
        {keyEvent(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT, 0), win::WM_SYSKEYDOWN, 0x12, 1},
        {keyEvent(SDL_KEYDOWN, SDLK_RETURN, 0, 0), win::WM_KEYDOWN, 0x0D, 1},
        {keyEvent(SDL_KEYDOWN, SDLK_UP, 0, 0), win::WM_KEYDOWN, 0x26, 1},
    };
    for (const Case& c : cases) {
        win::TranslateSdlEvent(c.event);
        win::Msg msg;
        ASSERT_TRUE(win::PeekMessage(&msg));
        ASSERT_EQ(win::GetMessage(&msg), 1);
        EXPECT_EQ(msg.window, w);
        EXPECT_EQ(msg.message, c.message);
        EXPECT_EQ(msg.wParam, c.wParam);
        if (c.lParam >= 0) EXPECT_EQ(msg.lParam, c.lParam);
        EXPECT_FALSE(win::PeekMessage(&msg));
    }
    // Dispatched, Alt+F4 reaches the procedure and is swallowed: no question, no quit.
    win::SetMessageBoxScript(win::IdYes);
    const int asked = win::LastMessageBox().count;
    win::TranslateSdlEvent(keyEvent(SDL_KEYDOWN, SDLK_F4, KMOD_LALT, 0));
    win::Msg msg;
    ASSERT_EQ(win::GetMessage(&msg), 1);
    EXPECT_EQ(win::DispatchMessage(&msg), 0);
    EXPECT_FALSE(QuitPosted());
    EXPECT_EQ(win::LastMessageBox().count, asked);
    // The close request the window manager sends for Alt+F4 goes through the question.
    win::TranslateSdlEvent(windowEvent(SDL_WINDOWEVENT_CLOSE));
    ASSERT_EQ(win::GetMessage(&msg), 1);
    win::DispatchMessage(&msg);
    EXPECT_EQ(win::LastMessageBox().count, asked + 1);
    EXPECT_TRUE(QuitPosted());
}

TEST_F(WindowProcTest, WindowCreationFailureShowsTheBoxAndEndsTheStart) {
    win::SetMessageBoxScript(win::IdOk);
    const int asked = win::LastMessageBox().count;
    EXPECT_EQ(CreateGameWindow(nullptr, 0, 480, true), nullptr);
    EXPECT_EQ(AppWindow, nullptr);
    const win::MessageBoxRecord box = win::LastMessageBox();
    EXPECT_EQ(box.count, asked + 1);
    EXPECT_EQ(box.text, "Window Creation Error.");
    EXPECT_EQ(box.caption, "ERROR");
    EXPECT_EQ(box.type, win::MbOk | win::MbIconExclamation);
    // The close posted to no window reaches no procedure.
    win::Msg msg;
    ASSERT_TRUE(win::PeekMessage(&msg));
    EXPECT_EQ(win::GetMessage(&msg), 1);
    EXPECT_EQ(msg.message, win::WM_CLOSE);
    EXPECT_EQ(msg.window, nullptr);
    EXPECT_EQ(win::DispatchMessage(&msg), 0);

    // A configured size the window cannot take ends the start before AppInit.
    ASSERT_TRUE(fixture::WriteConfigFile(".", "UserConfig.cfg", fixture::UserConfigXml({{"Width", "0"}})));
    QTX_FlushPathCache();
    RunProgram("");
    EXPECT_FALSE(ShellEnteredLoop());
    EXPECT_EQ(win::LastMessageBox().text, "Window Creation Error.");
    EXPECT_NE(ShellStartFailure().find("0 x 480"), std::string::npos) << ShellStartFailure();
    EXPECT_EQ(Ostrel::RenderCore::GetRenderDevice(), nullptr);
    std::filesystem::remove_all("Config");
    // The guard was released: the next start runs.
    RunProgram("");
    EXPECT_TRUE(ShellEnteredLoop());
    EXPECT_EQ(ShellStartFailure(), "");
}

// Started in a folder without the resource tree, the start stops before any
// window with the error box saying where the program looked and how to write
// the sample tree; the guard is released, and with the tree back the start runs.
TEST_F(WindowProcTest, MissingResourceTreeShowsTheBoxAndEndsTheStart) {
    win::SetMessageBoxScript(win::IdOk);
    const std::string game = std::filesystem::current_path().string();
    const std::string empty = MakeTempDir("no-tree");
    ASSERT_EQ(chdir(empty.c_str()), 0);
    QTX_FlushPathCache();
    const int asked = win::LastMessageBox().count;
    RunProgram("");
    EXPECT_FALSE(ShellEnteredLoop());
    EXPECT_FALSE(ShellOpenedWindow());
    EXPECT_EQ(AppWindow, nullptr);
    const win::MessageBoxRecord box = win::LastMessageBox();
    EXPECT_EQ(box.count, asked + 1);
    EXPECT_EQ(box.caption, "ERROR");
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(box.text, MissingResourceTreeText(here));
    EXPECT_NE(box.text.find(here), std::string::npos);
    EXPECT_NE(box.text.find("./resource/gd_PC"), std::string::npos);
    EXPECT_NE(box.text.find("korvale-fixture sample-tree"), std::string::npos);
    EXPECT_EQ(ShellStartFailure(), box.text);
    // A tree that holds folders alone stops the start with its own box.
    std::filesystem::create_directories("Resource/GD_pc/SAVEDATA");
    QTX_FlushPathCache();
    RunProgram("");
    EXPECT_FALSE(ShellEnteredLoop());
    EXPECT_EQ(win::LastMessageBox().count, asked + 2);
    EXPECT_EQ(win::LastMessageBox().caption, "ERROR");
    EXPECT_EQ(win::LastMessageBox().text, EmptyResourceTreeText(here));
    EXPECT_NE(win::LastMessageBox().text.find("holds no file"), std::string::npos);
    EXPECT_EQ(ShellStartFailure(), win::LastMessageBox().text);
    // A tree that differs only in letter case is found (with a file in it).
    std::ofstream("Resource/GD_pc/note.txt") << "a file\n";
    QTX_FlushPathCache();
    setenv("KORVALE_FRAMES", "1", 1);
    RunProgram("");
    EXPECT_EQ(ShellStartFailure(), "");
    EXPECT_TRUE(ShellEnteredLoop());
    ASSERT_EQ(chdir(game.c_str()), 0);
    QTX_FlushPathCache();
}

// A render device that cannot be made for the configured screen (here a size
// far beyond any off-screen buffer) stops the start with the error box and a
// failure for the process, instead of running frames without a device.
TEST_F(WindowProcTest, DeviceThatCannotBeMadeStopsTheStartWithTheErrorBox) {
    win::SetMessageBoxScript(win::IdOk);
    struct Case {
        const char* width;
        const char* height;
    };
    const Case cases[] = {{"40000", "40000"}, {"20000", "480"}, {"853", "17000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ASSERT_TRUE(fixture::WriteConfigFile(".", "UserConfig.cfg",
                                             fixture::UserConfigXml({{"Width", c.width}, {"Height", c.height}})));
        QTX_FlushPathCache();
        SweepDeferredFree(1);
        const size_t held = GameBlocksHeld();
        const int asked = win::LastMessageBox().count;
        RunProgram("");
        EXPECT_TRUE(ShellDeviceFailed());
        EXPECT_FALSE(ShellEnteredLoop());
        EXPECT_EQ(FramesRun(), 0);
        const win::MessageBoxRecord box = win::LastMessageBox();
        EXPECT_EQ(box.count, asked + 1);
        EXPECT_EQ(box.caption, "ERROR");
        EXPECT_FALSE(box.text.empty());
        EXPECT_EQ(Ostrel::RenderCore::GetRenderDevice(), nullptr);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), held);
    }
    std::filesystem::remove_all("Config");
    QTX_FlushPathCache();
    RunProgram("");
    EXPECT_FALSE(ShellDeviceFailed());
    EXPECT_TRUE(ShellEnteredLoop());
}

TEST_F(WindowProcTest, ConfirmQuitReturnsTheAnswerAndShowsAPopupAgain) {
    win::WindowHandle w = Open(false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(win::GetWindowStyle(w), win::WS_POPUP);
    win::SetMessageBoxScript(win::IdNo);
    EXPECT_EQ(ConfirmQuit(w), win::IdNo);
    EXPECT_TRUE(win::IsWindowVisible(w));
}

TEST_F(WindowProcTest, ActivationPausesAndResumesOncePerChange) {
    win::WindowHandle w = Open(true);
    ASSERT_NE(w, nullptr);
    struct Step {
        win::WPARAM wParam;
        int32_t active;
        int pauses, stops, resumes;  // totals so far
    };
    const Step steps[] = {
        {1, 1, 0, 0, 0},                   // already active: nothing
        {0, 0, 1, 1, 0}, {0, 0, 1, 1, 0},  // repeated: nothing
        {2, 0, 1, 1, 0},                   // other values: nothing
        {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(GameWndProc(w, win::WM_ACTIVATEAPP, s.wParam, 0), 0);
        EXPECT_EQ(WindowActive, s.active);
        EXPECT_EQ(SoundCallCount("PauseAllSound"), s.pauses);
        EXPECT_EQ(SoundCallCount("StopAllVibration"), s.stops);
        EXPECT_EQ(SoundCallCount("ResumeSoundOnActivate"), s.resumes);
    }
}

TEST_F(WindowProcTest, KeyMessagesAreSwallowed) {
    win::WindowHandle w = Open(true);
    ASSERT_NE(w, nullptr);
    win::SetMessageBoxScript(win::IdYes);
    const int asked = win::LastMessageBox().count;
    const win::WPARAM kF4 = 0x73, kAlt = 0x12, kF10 = 0x79;
    for (uint32_t message : {win::WM_KEYDOWN, win::WM_SYSKEYDOWN, win::WM_SYSKEYUP}) {
        for (win::WPARAM key : {kF4, kAlt, kF10}) EXPECT_EQ(GameWndProc(w, message, key, 1 << 29), 0);
    }
    EXPECT_FALSE(QuitPosted());
    EXPECT_EQ(win::LastMessageBox().count, asked);
}

TEST_F(WindowProcTest, LostDeviceRunsOnlyTheSoundUntilItIsReset) {
    setenv("KORVALE_FRAMES", "0", 1);
    win::WindowHandle w = Open(true);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(AppInit(w));
    ASSERT_NE(Ostrel::RenderCore::GetRenderDevice(), nullptr);
    QTXSoundPlayerTable* table = QTXSoundPlayerTable::GetInstance();
    EXPECT_TRUE(MessageLoopStep());
    EXPECT_EQ(FramesRun(), 1);
    GetD3dTestSwitches().forceLost = true;
    EXPECT_TRUE(MessageLoopStep());  // this frame's present finds the device lost
    EXPECT_EQ(FramesRun(), 2);
    const uint32_t steps = table->stepCount;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(MessageLoopStep());
    EXPECT_EQ(FramesRun(), 2);
    EXPECT_EQ(table->stepCount - steps, 3u);
    GetD3dTestSwitches().forceLost = false;
    EXPECT_TRUE(MessageLoopStep());  // reset, and frames run again
    EXPECT_EQ(FramesRun(), 3);
    AppShutdown();
    SweepDeferredFree(1);
    EXPECT_EQ(Ostrel::RenderCore::GetRenderDevice(), nullptr);
}

TEST_F(WindowProcTest, InactiveWindowRunsOnlyTheSound) {
    setenv("KORVALE_FRAMES", "0", 1);
    win::WindowHandle w = Open(true);
    ASSERT_NE(w, nullptr);
    GameInit();
    InitSoundPlayerTable(QTXSoundPlayerTable::GetInstance(), w, nullptr);
    QTXSoundPlayerTable* table = QTXSoundPlayerTable::GetInstance();
    win::PostMessage(w, win::WM_ACTIVATEAPP, 0, 0);
    const uint32_t steps = table->stepCount;
    const int updates = SoundCallCount("UpdateSound");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(MessageLoopStep());
    EXPECT_EQ(FramesRun(), 0);
    EXPECT_EQ(GlobalFrameCounter, 0u);
    EXPECT_EQ(table->stepCount - steps, 3u);
    EXPECT_EQ(SoundCallCount("UpdateSound") - updates, 3);
    win::PostMessage(w, win::WM_ACTIVATEAPP, 1, 0);
    EXPECT_TRUE(MessageLoopStep());
    EXPECT_EQ(FramesRun(), 1);
    EXPECT_EQ(GlobalFrameCounter, 1u);
    // A posted quit ends the loop before any further frame.
    win::PostQuitMessage(0);
    EXPECT_FALSE(MessageLoopStep());
    EXPECT_EQ(FramesRun(), 1);
    ReleaseSoundPlayerTable(table);
    GameShutdown();
    SweepDeferredFree(1);
}

}  // namespace
