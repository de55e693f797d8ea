// The program-wide settings the shell fills at start-up (window, languages, key
// map) and the port and the game read. They live apart from the shell so the
// layers below it can read them without linking the main loop.
#pragma once
#include <cstdint>

#include "platform/win_window.h"

extern void* AppInstance;
extern win::WindowHandle AppWindow;
extern int32_t CommandLineR;  // 1 when the command line is exactly "-r"
extern float ScreenWidth;
extern float ScreenHeight;
extern uint8_t VibrationEnabled;
extern int8_t TextLanguage;   // 0 j, 1 e, 2 f, 3 s, 4 g, 5 i
extern int8_t VoiceLanguage;  // 0 Japanese, 1 English voices
extern int8_t MarketRegion;   // 0 Japanese, 1 English, 2 European edition
extern int32_t FullScreenMode;
extern uint8_t ScreenSaverWasActive;
extern uint8_t MetricsEnabled;
extern int32_t WindowActive;  // 1 at load
// Set by the shell once its loop runs: one pass of a frame loop the game runs
// inside a frame (the blocking movie loop), timed, paced and counted as the
// shell's own frames; true when the pass reached the headless frame limit.
// Null outside the shell's loop (nothing counted).
extern bool (*NestedLoopFrame)();

struct KeyMapEntry {
    int32_t action;
    int32_t key;
};
constexpr int kKeyMapEntries = 36;
static_assert(sizeof(KeyMapEntry) * kKeyMapEntries == 288, "key map is 288 bytes");
extern KeyMapEntry KeyMap[kKeyMapEntries];
