// The launch configuration: display, language, analytics and keyboard settings
// that an outside launcher writes as two XML files into the `Config` folder under
// the current directory (UserConfig.cfg and Keyboard.cfg). Read once at start-up;
// the language is read again from UserConfig.cfg whenever the shell asks.
//
// UserConfig.cfg: the first element's attributes FullScreen, Display, Res, Width,
// Height, RefreshRate, Language, Analytics (decimal integers).
// Keyboard.cfg: the first element holds one element per player (the first two
// are read) with the attributes InputWay and Vibrate and 16 key-slot elements,
// each with an "index" into the launcher's key list.
#pragma once
#include <cstdint>

#include "port/shell_state.h"

// The settings part of the object, in field order.
struct LaunchSettings {
    int32_t FullScreen;
    int32_t Width;
    int32_t Height;
    int32_t RefreshRate;
    int32_t Language;  // 0 English, 1 German, 2 Spanish, 3 French, 4 Italian, 5 Japanese
    int32_t Display;
    int32_t Res;
    int32_t Analytics;
    int32_t spare;  // always 0
};

// Defaults when UserConfig.cfg cannot be loaded (also for absent attributes).
constexpr LaunchSettings kDefaultLaunchSettings = {0, 853, 480, 60, 1, 0, 0, 1, 0};

// Key codes (keyboard key ids) of the launcher's key list, by "index" 0-113.
constexpr int kKeyIndexCount = 114;
extern const int32_t kKeyIndexTable[kKeyIndexCount];
// Action of each of the 16 key slots of a player (-1: read and ignored); the
// second player's actions are these + 19.
constexpr int kKeySlots = 16;
extern const int32_t kKeySlotActions[kKeySlots];

class LaunchConfig {
public:
    // Made on first use; destroyed at exit (or by DestroyInstance).
    static LaunchConfig* GetInstance();
    static void DestroyInstance();

    LaunchConfig();
    virtual ~LaunchConfig();

    // Reads UserConfig.cfg and, when it loads, Keyboard.cfg; returns the settings.
    LaunchSettings ReadUserConfig();
    // Reads a keyboard configuration file into the object (and the players'
    // input ways).
    void ReadKeyConfig(const char* path);
    // Sets the key code of the map entry for action to the key list's entry
    // index; 1, or 0 when no entry has that action or index is outside 0-113.
    int SetKeyFromIndex(int32_t action, int32_t index);
    // The current directory (the port's path base when one is set) followed by
    // "\Config\", created when missing; null when the directory cannot be read.
    // The result is a game path: open it through the path resolver.
    const char* GetConfigFolder();
    // Copies the key map into the controllers' `KeyMap`.
    void InstallKeyMap() const;
    LaunchSettings Settings() const;

    int32_t FullScreen;
    int32_t Width;
    int32_t Height;
    int32_t RefreshRate;
    int32_t Language;
    int32_t Display;
    int32_t Res;
    int32_t Analytics;
    int32_t spare;
    int32_t keyConfigLoaded;  // 1 when Keyboard.cfg was read
    int32_t InputWay[2];      // 0 keyboard, non-zero controller
    int32_t Vibrate[2];
    KeyMapEntry keyMap[kKeyMapEntries];
    char path[160];
};
#if defined(__i386__)
static_assert(sizeof(LaunchConfig) == 508, "LaunchConfig keeps its 32-bit layout");
#endif

// UserConfig.cfg's Language, read from the file now; 1 when the file does not
// load or holds no readable Language.
int32_t GetConfiguredLanguage();
