#include "port/launch_config.h"

#include <tinyxml2.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/win_debug.h"
#include "port/pad.h"
#include "port/qtx_controller.h"
#include "port/qtx_path.h"

const int32_t kKeyIndexTable[kKeyIndexCount] = {
    29,  47,  45, 31,  17,  32, 33, 34,  22,  35,  36,  37, 49,  48,  23,  24,  15, 18, 30,  19,  21,  46, 16,
    44,  20,  43, 10,  1,   2,  3,  4,   5,   6,   7,   8,  9,   39,  97,  42,  96, 98, 50,  12,  40,  25, 11,
    51,  26,  38, 52,  56,  93, 55, 117, 28,  106, 41,  53, 129, 130, 131, 13,  57, 91, 128, 125, 124, 27, 0,
    119, 127, 89, 100, 122, 92, 68, 126, 121, 118, 123, 69, 116, 14,  120, 144, 58, 59, 60,  61,  62,  63, 64,
    65,  66,  67, 84,  85,  81, 78, 79,  80,  74,  75,  76, 70,  71,  72,  105, 95, 73, 82,  77,  115, 54,
};

const int32_t kKeySlotActions[kKeySlots] = {1, 2, 3, 4, 8, 5, 7, 6, -1, 11, -1, -1, 12, -1, -1, 0};

namespace {

constexpr size_t kPathBuffer = 160;
constexpr size_t kLanguagePathBuffer = 256;
constexpr int32_t kSecondPlayerActions = 19;

LaunchConfig* g_config = nullptr;

struct ConfigReaper {
    ~ConfigReaper() { LaunchConfig::DestroyInstance(); }
} g_configReaper;

void Debug(const char* text) { win::OutputDebugString(text); }

// The directory the game takes as its current one: the port's path base when one
// is set (tools and tests on a generated tree), else the process's.
bool CurrentDirectory(char* out, size_t size) {
    const std::string base = QTX_GetPathBase();
    if (!base.empty()) {
        if (base.size() + 1 > size) return false;
        std::memcpy(out, base.c_str(), base.size() + 1);
        return true;
    }
    return getcwd(out, size) != nullptr;
}

// Appends text, bounded to the buffer (the result is always terminated).
void Append(char* buffer, size_t size, const char* text) {
    const size_t used = strnlen(buffer, size);
    if (used + 1 >= size) return;
    std::snprintf(buffer + used, size - used, "%s", text);
}

bool LoadXml(tinyxml2::XMLDocument* doc, const char* gamePath) {
    FILE* f = QTX_OpenResolved(gamePath, "rb");
    if (!f) return false;
    const tinyxml2::XMLError result = doc->LoadFile(f);
    std::fclose(f);
    return result == tinyxml2::XML_SUCCESS && doc->FirstChildElement() != nullptr;
}

// An attribute read as "%d" would: optional blanks and sign, then digits; text
// after the number is ignored. False (field left as it was) without a number or
// outside the 32-bit range.
bool ReadInt(const tinyxml2::XMLElement* e, const char* name, int32_t* out) {
    const char* text = e->Attribute(name);
    if (!text) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

LaunchConfig* LaunchConfig::GetInstance() {
    if (!g_config) g_config = new LaunchConfig;
    return g_config;
}

void LaunchConfig::DestroyInstance() {
    delete g_config;
    g_config = nullptr;
}

LaunchConfig::LaunchConfig()
    : FullScreen(kDefaultLaunchSettings.FullScreen),
      Width(kDefaultLaunchSettings.Width),
      Height(kDefaultLaunchSettings.Height),
      RefreshRate(kDefaultLaunchSettings.RefreshRate),
      Language(kDefaultLaunchSettings.Language),
      Display(kDefaultLaunchSettings.Display),
      Res(kDefaultLaunchSettings.Res),
      Analytics(kDefaultLaunchSettings.Analytics),
      spare(0),
      keyConfigLoaded(0),
      InputWay{0, 0},
      Vibrate{0, 0},
      path{} {
    for (int i = 0; i < kKeyMapEntries; ++i) keyMap[i] = kDefaultKeyMap[i];
}

LaunchConfig::~LaunchConfig() = default;

LaunchSettings LaunchConfig::Settings() const {
    return {FullScreen, Width, Height, RefreshRate, Language, Display, Res, Analytics, spare};
}

const char* LaunchConfig::GetConfigFolder() {
    std::memset(path, 0, sizeof path);
    if (!CurrentDirectory(path, kPathBuffer)) {
        Debug("Failure to get the path!!! \n");
        path[0] = '\0';
        return nullptr;
    }
    Debug("The user dir is :");
    Debug(path);
    Debug("\n");
    Append(path, kPathBuffer, "\\Config\\");
    const std::string folder = QTX_ResolvePath(path);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) std::filesystem::create_directories(folder, ec);
    return path;
}

LaunchSettings LaunchConfig::ReadUserConfig() {
    tinyxml2::XMLDocument doc;
    bool loaded = false;
    if (GetConfigFolder()) {
        Append(path, kPathBuffer, "UserConfig.cfg");
        loaded = LoadXml(&doc, path);
    }
    if (!loaded) {
        Debug("Failure to load the user config file! \n");
        FullScreen = kDefaultLaunchSettings.FullScreen;
        Width = kDefaultLaunchSettings.Width;
        Height = kDefaultLaunchSettings.Height;
        RefreshRate = kDefaultLaunchSettings.RefreshRate;
        Language = kDefaultLaunchSettings.Language;
        Display = kDefaultLaunchSettings.Display;
        Res = kDefaultLaunchSettings.Res;
        Analytics = kDefaultLaunchSettings.Analytics;
        spare = 0;
        return Settings();
    }
    Debug("Succeed to load the user config file! \n");
    const tinyxml2::XMLElement* e = doc.FirstChildElement();
    ReadInt(e, "FullScreen", &FullScreen);
    ReadInt(e, "Display", &Display);
    ReadInt(e, "Res", &Res);
    ReadInt(e, "Width", &Width);
    ReadInt(e, "Height", &Height);
    ReadInt(e, "RefreshRate", &RefreshRate);
    ReadInt(e, "Language", &Language);
    ReadInt(e, "Analytics", &Analytics);
    spare = 0;
    if (GetConfigFolder()) {
        Append(path, kPathBuffer, "Keyboard.cfg");
        ReadKeyConfig(path);
    }
    return Settings();
}

void LaunchConfig::ReadKeyConfig(const char* keyPath) {
    tinyxml2::XMLDocument doc;
    if (!keyPath || !LoadXml(&doc, keyPath)) {
        Debug("Failure to load the key config file! \n");
        keyConfigLoaded = 0;
        return;
    }
    Debug("Succeed to load the key config file! \n");
    keyConfigLoaded = 1;
    for (int i = 0; i < kKeyMapEntries; ++i) keyMap[i] = kDefaultKeyMap[i];

    const tinyxml2::XMLElement* player = doc.FirstChildElement()->FirstChildElement();
    for (int p = 0; p < 2 && player; ++p, player = player->NextSiblingElement()) {
        ReadInt(player, "InputWay", &InputWay[p]);
        ReadInt(player, "Vibrate", &Vibrate[p]);
        PlayerInputWay[p] = InputWay[p];
        // Key slots beyond the sixteenth, and slots without a readable index,
        // keep the default key.
        const tinyxml2::XMLElement* slot = player->FirstChildElement();
        for (int s = 0; s < kKeySlots && slot; ++s, slot = slot->NextSiblingElement()) {
            if (kKeySlotActions[s] < 0) continue;
            int32_t index = -1;
            if (!ReadInt(slot, "index", &index)) continue;
            SetKeyFromIndex(kKeySlotActions[s] + p * kSecondPlayerActions, index);
        }
    }
}

int LaunchConfig::SetKeyFromIndex(int32_t action, int32_t index) {
    if (index < 0 || index >= kKeyIndexCount) return 0;
    for (KeyMapEntry& entry : keyMap) {
        if (entry.action == action) {
            entry.key = kKeyIndexTable[index];
            return 1;
        }
    }
    return 0;
}

void LaunchConfig::InstallKeyMap() const { std::memcpy(KeyMap, keyMap, sizeof keyMap); }

int32_t GetConfiguredLanguage() {
    char buffer[kLanguagePathBuffer] = {};
    tinyxml2::XMLDocument doc;
    bool loaded = false;
    if (CurrentDirectory(buffer, sizeof buffer)) {
        Append(buffer, sizeof buffer, "\\Config\\UserConfig.cfg");
        loaded = LoadXml(&doc, buffer);
    }
    if (!loaded) {
        Debug("Failure to load the User config file! \n");
        return 1;
    }
    int32_t language = 1;
    ReadInt(doc.FirstChildElement(), "Language", &language);
    return language;
}
