// The application shell: process start, single-instance guard, the game window,
// the port start-up (`AppInit`), the message loop that runs one frame whenever no
// window message waits, the window procedure, the quit confirmation and the port
// shut-down (`AppShutdown`).
#pragma once
#include <cstdint>
#include <string>

#include "platform/win_window.h"
#include "port/shell_state.h"

// Name of the single-instance mutex and of the window class and title.
constexpr const char* kProcessMutexName = "MUTEX_PROCESS_KORVALE";
constexpr const char* kWindowClassName = "KORVALE";

// The launch settings the shell uses (read through the launch configuration).
struct ShellSettings {
    int32_t fullScreen = 0;
    int32_t width = 853;
    int32_t height = 480;
    int32_t refreshRate = 60;
    int32_t language = 1;
    int32_t display = 0;
    int32_t analytics = 1;
    int32_t vibrate = 0;  // the first player's Vibrate
};
ShellSettings ReadShellSettings();
// The settings the running shell took at start-up (tests may change them).
ShellSettings& CurrentShellSettings();
int32_t ReadConfiguredLanguage();

// The three language bytes for a configured `Language`.
struct LanguageBytes {
    int8_t text;
    int8_t voice;
    int8_t region;
};
LanguageBytes LanguageBytesFor(int32_t language);

// The quit question in the configured language (UTF-8).
const char* QuitPrompt(int32_t language);

// The command line as the system would hand it over: the arguments after the
// program name joined with single blanks.
std::string JoinCommandLine(int argc, char** argv);

// The outer window position for a client size (the centring rule; y never above
// the top of the screen, x not clamped).
void CentredWindowPosition(int screenWidth, int screenHeight, int outerWidth, int outerHeight, int* x, int* y);

int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);
win::WindowHandle CreateGameWindow(void* instance, int width, int height, bool windowed);
bool AppInit(win::WindowHandle window);
void AppShutdown();
win::LRESULT GameWndProc(win::WindowHandle window, uint32_t message, win::WPARAM wParam, win::LPARAM lParam);
int ConfirmQuit(win::WindowHandle window);
// Alt+Enter: the window switches between full screen and a window of the same
// client size, as the FullScreen setting makes it at start (the close box and
// the cursor follow the new mode).
void ToggleWindowMode(win::WindowHandle window);
// One pass of the message loop: handles every waiting message and then runs one
// frame (or only the sound while rendering is suspended). Returns false when the
// loop must end.
bool MessageLoopStep();
// The whole loop.
void RunMessageLoop();

// Headless runs stop themselves after this many frames (KORVALE_FRAMES, default
// 600); 0 means no limit. Frames run by the loop so far.
int32_t HeadlessFrameLimit();
int32_t FramesRun();
// True once start-up succeeded and the message loop was entered.
bool ShellEnteredLoop();
// True when the game window was a real window on a display (not headless).
bool ShellOpenedWindow();
// True when start-up stopped because no render device could be made.
bool ShellDeviceFailed();
// Why start-up stopped (no resource tree, no window, no render device), or ""
// when it did not. The reason is also written to standard error when it is set.
const std::string& ShellStartFailure();
// The resource tree the game reads, relative to the current directory.
constexpr const char* kResourceTreePath = "./resource/gd_PC";
// The text said when the resource tree is missing: where the program looked and
// how to write the sample tree there.
std::string MissingResourceTreeText(const std::string& lookedIn);
// The text said when the resource tree is there but holds no file (folders
// alone, or nothing): where the program looked and how to fill it.
std::string EmptyResourceTreeText(const std::string& lookedIn);
// Whether the folder holds at least one file, in it or in a folder below it.
bool FolderHoldsAFile(const std::string& folder);
// A check of the start's settings that WinMain runs once the single-instance
// guard is taken and the resource tree is found: it gives why the program
// cannot start ("" when it can). The failure is said as the other start-up
// failures are (standard error, and the error box).
using StartCheck = std::string (*)();
void SetStartCheck(StartCheck check);

// What AppShutdown did, step by step, for the shut-down order check.
const std::string& ShutdownTrace();
// The program's shut-down watch: once WatchShutdown was called, the end of the
// message loop arms a watch that ends the process (status 0, with a line on
// standard error naming the last step marked) when kShutdownBoundSeconds pass
// without a step finished. MarkShutdownStep names the step just finished (a
// string that lives to the end of the process); the shut-down's own steps mark
// themselves.
constexpr int kShutdownBoundSeconds = 4;
void WatchShutdown();
void MarkShutdownStep(const char* step);
// Restores the shell's globals to their values at load (tests).
void ResetShellForStart();
