#include "port/app_shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/metrics.h"
#include "platform/win_debug.h"
#include "platform/win_msgbox.h"
#include "platform/win_mutex.h"
#include "port/frame_pacer.h"
#include "port/launch_config.h"
#include "port/pad.h"
#include "port/qtx_asyn.h"
#include "port/qtx_controller.h"
#include "port/qtx_datadll.h"
#include "port/qtx_ini.h"
#include "port/qtx_movie.h"
#include "port/qtx_path.h"
#include "port/qtx_platform.h"
#include "port/qtx_sound.h"
#include "port/qtx_timer.h"
#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/vx_view.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/sound/sound.h"

namespace {

int32_t g_framesRun = 0;
bool g_enteredLoop = false;
bool g_openedWindow = false;
std::string g_shutdownTrace;
ShellSettings g_settings;
// The key message of Return, and the bit of a key message that marks a repeat.
constexpr win::WPARAM kReturnKey = 0x0D;
constexpr win::LPARAM kKeyRepeatBit = win::LPARAM(1) << 30;

// The shut-down's watch (the program's, not the tests' runs of the shell): the
// last step the shut-down finished and when (steady-clock milliseconds), and
// whether the watch is wanted.
std::atomic<const char*> g_shutdownStep{"message-loop"};
std::atomic<int64_t> g_shutdownStepAt{0};
std::atomic<bool> g_shutdownWatchWanted{false};

int64_t SteadyMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void Trace(const char* step) {
    if (!g_shutdownTrace.empty()) g_shutdownTrace += ' ';
    g_shutdownTrace += step;
    MarkShutdownStep(step);
}

// Once the message loop has ended each step of the shut-down (and the process's
// own end after the last) must finish within kShutdownBoundSeconds: a step that
// waits for something that never comes (a thread that does not end, a server,
// a library's exit handler) would leave a process without a window that only a
// kill ends. A slow step that finishes (a busy machine, a checking build)
// gives the next its whole bound. When a step overruns, the watch says on
// standard error after which step it waited and ends the process; the user's
// quit was taken, so the status is 0. It runs on a thread of its own that
// touches no object the process tears down at exit.
void ArmShutdownWatch() {
    static std::atomic<bool> armed{false};
    if (!g_shutdownWatchWanted.load() || armed.exchange(true)) return;
    g_shutdownStepAt = SteadyMilliseconds();
    std::thread([] {
        while (SteadyMilliseconds() - g_shutdownStepAt.load() < kShutdownBoundSeconds * 1000) {
            timespec wait{0, 50 * 1000000L};
            while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {}
        }
        char line[200];
        const int length = std::snprintf(line, sizeof line,
                                         "korvale: the shut-down made no progress for %d s (it waited after step "
                                         "\"%s\"); the process ends without the rest\n",
                                         static_cast<int>(kShutdownBoundSeconds), g_shutdownStep.load());
        if (length > 0) {
            const ssize_t written =
                write(2, line, static_cast<size_t>(length) < sizeof line ? length : sizeof line - 1);
            (void)written;
        }
        _exit(0);
    }).detach();
}

bool g_deviceFailed = false;
std::string g_startFailure;

// Start-up stops: the reason goes to standard error (the error box, when there
// is one, is shown by the caller).
void FailStart(const std::string& reason) {
    g_startFailure = reason;
    std::fprintf(stderr, "korvale: %s\n", reason.c_str());
}

void ShowErrorBox(const char* text) { win::MessageBox(nullptr, text, "ERROR", win::MbOk | win::MbIconExclamation); }

std::string CurrentDirectory() {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string(".") : cwd.string();
}

}  // namespace

std::string MissingResourceTreeText(const std::string& lookedIn) {
    return "No resource tree found: the game reads its data from " + std::string(kResourceTreePath) +
           " and there is no such folder in " + lookedIn +
           ".\nCopy your game data there, or write the sample tree with:\n  korvale-fixture sample-tree " + lookedIn;
}

std::string EmptyResourceTreeText(const std::string& lookedIn) {
    return "The resource tree is empty: the game reads its data from " + std::string(kResourceTreePath) + " in " +
           lookedIn + " and that folder holds no file.\nCopy your game data there, or write the sample tree with:\n" +
           "  korvale-fixture sample-tree " + lookedIn;
}

bool FolderHoldsAFile(const std::string& folder) {
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                                     ec);
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError)) return true;
    }
    return false;
}

namespace {
StartCheck g_startCheck = nullptr;
}  // namespace

void SetStartCheck(StartCheck check) { g_startCheck = check; }

// The launch configuration's settings, from Config/UserConfig.cfg and
// Config/Keyboard.cfg (their defaults when the files are missing).
ShellSettings ReadShellSettings() {
    LaunchConfig* config = LaunchConfig::GetInstance();
    const LaunchSettings read = config->ReadUserConfig();
    ShellSettings settings;
    settings.fullScreen = read.FullScreen;
    settings.width = read.Width;
    settings.height = read.Height;
    settings.refreshRate = read.RefreshRate;
    settings.language = read.Language;
    settings.display = read.Display;
    settings.analytics = read.Analytics;
    settings.vibrate = config->Vibrate[0];
    return settings;
}

ShellSettings& CurrentShellSettings() { return g_settings; }

int32_t ReadConfiguredLanguage() { return GetConfiguredLanguage(); }

LanguageBytes LanguageBytesFor(int32_t language) {
    switch (language) {
        case 1: return {4, 1, 2};   // German
        case 2: return {3, 1, 2};   // Spanish
        case 3: return {2, 1, 2};   // French
        case 4: return {5, 1, 2};   // Italian
        case 5: return {0, 0, 0};   // Japanese
        default: return {1, 1, 1};  // English
    }
}

const char* QuitPrompt(int32_t language) {
    switch (language) {
        case 0: return "Are you sure you want to quit KORVALE ?\nYour progress will not be saved!";
        case 1:
            return "Sind Sie sicher, dass Sie KORVALE beenden wollen?\n"
                   "Ihr Fortschritt wird nicht gespeichert.";
        case 2: return "\xC2\xBFSeguro que quieres salir de KORVALE ?\nTu progreso no ser\xC3\xA1 guardado.";
        case 3:
            return "\xC3\x8Ates-vous s\xC3\xBBr de vouloir quitter KORVALE ?\n"
                   "Votre progression ne sera pas sauvegard\xC3\xA9"
                   "e !";
        case 4: return "Sei sicuro di voler uscire da KORVALE ?\nI tuoi progressi non saranno salvati!";
        case 5:
            return "KORVALE\xE3\x82\x92\xE7\xB5\x82\xE4\xBA\x86\xE3\x81\x97\xE3\x81\xA6\xE3\x82\x82"
                   "\xE3\x82\x88\xE3\x82\x8D\xE3\x81\x97\xE3\x81\x84\xE3\x81\xA7\xE3\x81\x99\xE3\x81"
                   "\x8B\xEF\xBC\x9F\n\xE9\x80\xB2\xE8\xA1\x8C\xE7\x8A\xB6\xE6\xB3\x81\xE3\x81\xAF"
                   "\xE4\xBF\x9D\xE5\xAD\x98\xE3\x81\x95\xE3\x82\x8C\xE3\x81\xBE\xE3\x81\x9B\xE3\x82"
                   "\x93\xEF\xBC\x81";
        default: return "Are you sure you want to quit KORVALE?\nYour progress will not be saved!";
    }
}

std::string JoinCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i] != nullptr ? argv[i] : "";
    }
    return line;
}

void CentredWindowPosition(int screenWidth, int screenHeight, int outerWidth, int outerHeight, int* x, int* y) {
    // Each half truncates toward zero.
    const int px = screenWidth / 2 - outerWidth / 2;
    int py = screenHeight / 2 - outerHeight / 2;
    if (py < 0) py = 0;
    if (x) *x = px;
    if (y) *y = py;
}

int32_t HeadlessFrameLimit() {
    // Headless runs stop after 600 frames unless KORVALE_FRAMES says otherwise; with
    // a window only an explicit KORVALE_FRAMES sets a limit.
    const bool headless = win::IsHeadless();
    const int32_t fallback = headless ? 600 : 0;
    const char* text = std::getenv("KORVALE_FRAMES");
    if (text == nullptr || text[0] == '\0') return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 100000000) return fallback;
    return static_cast<int32_t>(value);
}

int32_t FramesRun() { return g_framesRun; }

namespace {
bool CountNestedLoopFrame() {
    QTXFrameTimer::GetInstance()->Advance();
    ShellFramePacer().EndFrame();
    ++g_framesRun;
    const int32_t limit = HeadlessFrameLimit();
    return limit > 0 && g_framesRun >= limit;
}
}  // namespace

bool ShellEnteredLoop() { return g_enteredLoop; }

bool ShellOpenedWindow() { return g_openedWindow; }

bool ShellDeviceFailed() { return g_deviceFailed; }

const std::string& ShellStartFailure() { return g_startFailure; }

const std::string& ShutdownTrace() { return g_shutdownTrace; }

void WatchShutdown() { g_shutdownWatchWanted = true; }

void MarkShutdownStep(const char* step) {
    g_shutdownStep = step;
    g_shutdownStepAt = SteadyMilliseconds();
}

void ResetShellForStart() {
    AppInstance = nullptr;
    AppWindow = nullptr;
    CommandLineR = 0;
    ScreenWidth = ScreenHeight = 0.0f;
    VibrationEnabled = 0;
    TextLanguage = VoiceLanguage = MarketRegion = 0;
    FullScreenMode = 0;
    ScreenSaverWasActive = 0;
    MetricsEnabled = 0;
    WindowActive = 1;
    std::memset(KeyMap, 0, sizeof KeyMap);
    g_framesRun = 0;
    g_enteredLoop = false;
    g_openedWindow = false;
    g_deviceFailed = false;
    g_startFailure.clear();
    g_shutdownTrace.clear();
    ShellFramePacer().SetEnabled(false);
    g_settings = ShellSettings();
}

namespace {

// Says in the debug output whether the window system shows the window in full
// screen or as a window.
void SayWindowMode(win::WindowHandle window) {
    win::OutputDebugString(win::IsWindowFullScreen(window) ? "window: full screen\n" : "window: windowed\n");
}

}  // namespace

win::WindowHandle CreateGameWindow(void* instance, int width, int height, bool windowed) {
    AppInstance = instance;
    AppWindow = nullptr;
    if (!win::RegisterWindowClass(kWindowClassName, GameWndProc)) {
        FailStart("the window class could not be registered");
        ShowErrorBox("Failed To Register The Window Class.");
        win::PostMessage(nullptr, win::WM_CLOSE, 0, 0);
        return nullptr;
    }
    const uint32_t style = windowed ? win::WS_CAPTION_SYSMENU : win::WS_POPUP;
    // The client area is sized by the window system itself: frame and caption add
    // nothing to the outer size here.
    const int outerWidth = width;
    const int outerHeight = height;
    int screenWidth = 0, screenHeight = 0;
    win::GetScreenSize(&screenWidth, &screenHeight);
    int x = 0, y = 0;
    CentredWindowPosition(screenWidth, screenHeight, outerWidth, outerHeight, &x, &y);
    win::WindowHandle window = win::CreateWindowEx(kWindowClassName, kWindowClassName, style, x, y, outerWidth,
                                                   outerHeight, g_settings.display, g_settings.refreshRate);
    if (window == nullptr) {
        if (width <= 0 || height <= 0)
            FailStart("no window of " + std::to_string(width) + " x " + std::to_string(height) +
                      ": Width and Height in Config/UserConfig.cfg must be positive");
        else
            FailStart("the window system refused a window of " + std::to_string(width) + " x " +
                      std::to_string(height));
        ShowErrorBox("Window Creation Error.");
        win::PostMessage(nullptr, win::WM_CLOSE, 0, 0);
        return nullptr;
    }
    win::ShowWindow(window, win::SW_SHOW);
    win::SetForegroundWindow(window);
    win::SetFocus(window);
    win::ShowCursor(windowed);
    SayWindowMode(window);
    g_openedWindow = win::NativeWindow(window) != nullptr;
    AppWindow = window;
    return window;
}

bool AppInit(win::WindowHandle window) {
    // Platform client.
    VantuClient::GetInstance()->Start();
    // Usage metrics, only when the user allows them.
    if (g_settings.analytics != 0) {
        const std::string key = metrics::ConfiguredAppKey();
        if (MetricsAgent::GetInstance()->Initialize("1.0", 10, key.c_str())) MetricsEnabled = 1;
    }
    FullScreenMode = g_settings.fullScreen;
    Ostrel::RenderCore::CreateRenderSystem();
    DebugEnabled = 0;
    // Stage-select debug switch.
    {
        QTXIniFile ini;
        if (ini.Load(".\\Config\\StageSelectConfig.ini") == QTX_INI_OK) {
            int value = 0;
            ini.GetInt(0, "in_game_debug", "debug", &value);
            DebugEnabled = value;
        }
    }
    // The render device: on the window (an OpenGL window), or off-screen when the
    // program runs headless. Without a device the program cannot draw: start-up
    // stops with a message.
    Ostrel::RenderCore::DeviceCreateParams params{};
    params.backBufferFormat = 2;
    params.depthStencilFormat = 21;
    params.width = static_cast<int32_t>(ScreenWidth);
    params.height = static_cast<int32_t>(ScreenHeight);
    params.window = win::NativeWindow(window);
    params.fullScreen = FullScreenMode > 0 ? 1 : 0;
    params.vsync = 1;
    params.refreshRate = g_settings.refreshRate;
    params.adapter = g_settings.display;
    params.multiSample = 0;  // the launch settings' spare word
    std::string error;
    Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice();
    if (device == nullptr) device = Ostrel::RenderCore::StartRenderDevice(params, &error);
    if (device == nullptr) {
        g_deviceFailed = true;
        FailStart("no render device: " + (error.empty() ? std::string("it could not be made") : error));
        ShowErrorBox(error.c_str());
        // What was started so far is taken down again before the program ends.
        Ostrel::RenderCore::StopRenderDevice();
        if (MetricsEnabled == 1) {
            MetricsAgent::CleanInstance();
            MetricsEnabled = 0;
        }
        VantuClient::GetInstance()->Shutdown();
        return false;
    }
    new ShaderSet(device);  // becomes the drawing code's shader set
    // Frames wait for the next 1/60 s when presents are not held to 60 per second.
    ShellFramePacer().SetEnabled(ShouldPaceFrames(win::NativeWindow(window) == nullptr, win::SwapWaitsForRefresh(),
                                                  win::GetWindowRefreshRate(window), std::getenv("KORVALE_PACE")));
    // The projection follows the back buffer's shape (the window's client size).
    vxSetBackBufferSize(ScreenWidth, ScreenHeight);
    // From here long loads run on the background loader while the loading picture
    // is drawn, and the frame's present draws the loading overlay.
    QTX_StartBackgroundLoader();
    QTXFrameTimer::GetInstance()->Reset();
    // Input devices, the key map of the launch configuration, and with "-r" the
    // players' input ways following the connected pads.
    QTXControllerManager::GetInstance()->input->Start(AppInstance, window);
    LaunchConfig::GetInstance()->InstallKeyMap();
    if (CommandLineR) AutoAssignPads();
    InitSoundPlayerTable(QTXSoundPlayerTable::GetInstance(), window, AppInstance);
    GetMovieManager()->manager->Initialize(AppInstance, window);
    GameInit();  // its port drawing start loads the loading sign and caption
    LoadDataModule();
    return true;
}

void AppShutdown() {
    g_shutdownTrace.clear();
    GameShutdown();
    Trace("game");
    DestroyMovieManager();
    Trace("movie");
    ReleaseSoundPlayerTable(QTXSoundPlayerTable::GetInstance());
    Trace("sound-players");
    QTXControllerManager::GetInstance()->input->Stop();
    Trace("controllers");
    if (MetricsEnabled == 1) {
        MetricsAgent::CleanInstance();
        MetricsEnabled = 0;
    }
    Trace("metrics");
    VantuClient::GetInstance()->Shutdown();
    Trace("client");
    QTXLB::DestroyInstance();
    Trace("leaderboards");
    // The background loader and its tips pictures go while the device still lives.
    QTX_StopBackgroundLoader();
    Trace("background-loader");
    delete vxShaderSet;  // clears its pointer
    Ostrel::RenderCore::StopRenderDevice();
    Trace("renderer");
    win::SetThreadExecutionState(win::ES_CONTINUOUS);
    Trace("execution-state");
    if (ScreenSaverWasActive) {
        win::SetScreenSaverActive(true);
        Trace("screen-saver");
    }
}

void ToggleWindowMode(win::WindowHandle window) {
    const bool toFullScreen = (win::GetWindowStyle(window) & win::WS_POPUP) == 0;
    int screenWidth = 0, screenHeight = 0, x = 0, y = 0;
    win::GetScreenSize(&screenWidth, &screenHeight);
    CentredWindowPosition(screenWidth, screenHeight, g_settings.width, g_settings.height, &x, &y);
    const uint32_t style = toFullScreen ? win::WS_POPUP : win::WS_CAPTION_SYSMENU;
    if (!win::SetWindowStyle(window, style, x, y, g_settings.display, g_settings.refreshRate)) return;
    // The close box and the cursor follow the mode as they do at start.
    g_settings.fullScreen = toFullScreen ? 1 : 0;
    FullScreenMode = g_settings.fullScreen;
    if (toFullScreen)
        while (win::ShowCursor(false) >= 0) {}
    else
        while (win::ShowCursor(true) < 0) {}
    SayWindowMode(window);
}

int ConfirmQuit(win::WindowHandle window) {
    win::ShowCursor(true);
    const char* prompt = QuitPrompt(ReadConfiguredLanguage());
    const bool popup = (win::GetWindowStyle(window) & win::WS_POPUP) != 0;
    if (popup) win::ShowWindow(window, win::SW_HIDE);
    const int answer = win::XMessageBox(window, prompt, kWindowClassName);
    if (popup) win::ShowWindow(window, win::SW_SHOWNA);
    return answer;
}

win::LRESULT GameWndProc(win::WindowHandle window, uint32_t message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
        case win::WM_CLOSE:
            if (g_settings.fullScreen != 0) {
                win::PostQuitMessage(0);
            } else if (ConfirmQuit(window) != win::IdNo) {
                win::PostQuitMessage(0);
            }
            return 0;
        case win::WM_QUIT: return 0;
        case win::WM_ACTIVATEAPP:
            if (wParam == 1) {
                if (WindowActive == 0) {
                    WindowActive = 1;
                    ResumeSoundOnActivate();
                }
            } else if (wParam == 0) {
                if (WindowActive == 1) {
                    WindowActive = 0;
                    PauseAllSound();
                    StopAllVibration();
                }
            }
            return 0;
        case win::WM_SYSKEYDOWN:
            // Alt+Enter (not its repeats) switches between full screen and a window.
            if (wParam == kReturnKey && (lParam & kKeyRepeatBit) == 0) ToggleWindowMode(window);
            return 0;
        case win::WM_KEYDOWN:
        case win::WM_SYSKEYUP: return 0;  // no system menu on Alt or F10, and Alt+F4 does not close
        default: return win::DefWindowProc(window, message, wParam, lParam);
    }
}

bool MessageLoopStep() {
    win::Msg msg;
    while (win::PeekMessage(&msg)) {
        if (win::GetMessage(&msg) == 0) return false;
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
    if (IsRenderingSuspended()) {
        // Only the sound keeps running.
        QTXSoundPlayerTable* table = QTXSoundPlayerTable::GetInstance();
        if (table->started) table->Step();
        UpdateSound();
        return true;
    }
    QTXFrameTimer::GetInstance()->Advance();
    const int32_t result = RunFrame();
    ShellFramePacer().EndFrame();
    ++g_framesRun;
    if (result != 0) return false;
    const int32_t limit = HeadlessFrameLimit();
    if (limit > 0 && g_framesRun >= limit) return false;
    return true;
}

void RunMessageLoop() {
    NestedLoopFrame = &CountNestedLoopFrame;
    while (MessageLoopStep()) {}
    NestedLoopFrame = nullptr;
}

namespace {

// Large blocks (file images, pictures being converted, the renderer's buffers)
// are mapped on their own and handed back to the system when freed. The C
// library's default threshold rises with the first such block freed, and the
// larger blocks after it come from the heap, whose freed space stays resident
// for the rest of the run.
void KeepLargeBlocksOutOfTheHeap() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace

int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand) {
    (void)previousInstance;
    (void)showCommand;
    KeepLargeBlocksOutOfTheHeap();
    win::MutexHandle mutex = win::CreateNamedMutex(kProcessMutexName);
    if (mutex == nullptr) return 0;
    if (win::MutexLastError() == win::ERROR_ALREADY_EXISTS_) {
        // One game at a time: this one leaves the running one alone.
        win::OutputDebugString("another game is running: this one stops\n");
        win::CloseMutex(mutex);
        return 0;
    }
    CommandLineR = (commandLine != nullptr && std::strcmp(commandLine, "-r") == 0) ? 1 : 0;

    // Without its resource tree the game has nothing to show: say so and stop.
    std::error_code treeError;
    if (!std::filesystem::is_directory(QTX_ResolvePath(kResourceTreePath), treeError)) {
        const std::string text = MissingResourceTreeText(CurrentDirectory());
        FailStart(text);
        ShowErrorBox(text.c_str());
        win::CloseMutex(mutex);
        return 0;
    }
    // A tree without a single file (an empty folder, or folders alone) would run a
    // black window: say so and stop as well.
    if (!FolderHoldsAFile(QTX_ResolvePath(kResourceTreePath))) {
        const std::string text = EmptyResourceTreeText(CurrentDirectory());
        FailStart(text);
        ShowErrorBox(text.c_str());
        win::CloseMutex(mutex);
        return 0;
    }
    // The start's settings the program was given (a test script that does not
    // parse would be ignored without a word).
    if (g_startCheck != nullptr) {
        const std::string text = g_startCheck();
        if (!text.empty()) {
            FailStart(text);
            ShowErrorBox(text.c_str());
            win::CloseMutex(mutex);
            return 0;
        }
    }

    g_settings = ReadShellSettings();
    ScreenWidth = static_cast<float>(g_settings.width);
    ScreenHeight = static_cast<float>(g_settings.height);
    VibrationEnabled = static_cast<uint8_t>(g_settings.vibrate);

    const LanguageBytes bytes = LanguageBytesFor(ReadConfiguredLanguage());
    TextLanguage = bytes.text;
    VoiceLanguage = bytes.voice;
    MarketRegion = bytes.region;

    win::WindowHandle window = CreateGameWindow(instance, static_cast<int>(ScreenWidth), static_cast<int>(ScreenHeight),
                                                g_settings.fullScreen == 0);
    if (window == nullptr) {
        // Start-up ends here; the lock goes with it.
        win::CloseMutex(mutex);
        return 0;
    }
    if (!AppInit(window)) {
        // The window opened for the start goes with it.
        win::DestroyWindow(window);
        AppWindow = nullptr;
        win::ShutdownVideo();
        win::CloseMutex(mutex);
        return 0;
    }

    win::SetThreadExecutionState(win::ES_CONTINUOUS | win::ES_SYSTEM_REQUIRED | win::ES_DISPLAY_REQUIRED);
    if (win::GetScreenSaverActive()) {
        ScreenSaverWasActive = 1;
        win::SetScreenSaverActive(false);
    }

    g_enteredLoop = true;
    RunMessageLoop();
    ArmShutdownWatch();
    AppShutdown();
    SweepDeferredFree(1);
    MarkShutdownStep("deferred-free");

    win::DestroyWindow(window);
    AppWindow = nullptr;
    MarkShutdownStep("window");
    win::ShutdownVideo();
    MarkShutdownStep("video");
    win::CloseMutex(mutex);
    MarkShutdownStep("single-instance-guard");
    return 0;
}
