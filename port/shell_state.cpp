#include "port/shell_state.h"

void* AppInstance = nullptr;
win::WindowHandle AppWindow = nullptr;
int32_t CommandLineR = 0;
float ScreenWidth = 0.0f;
float ScreenHeight = 0.0f;
uint8_t VibrationEnabled = 0;
int8_t TextLanguage = 0;
int8_t VoiceLanguage = 0;
int8_t MarketRegion = 0;
int32_t FullScreenMode = 0;
uint8_t ScreenSaverWasActive = 0;
uint8_t MetricsEnabled = 0;
int32_t WindowActive = 1;
bool (*NestedLoopFrame)() = nullptr;
KeyMapEntry KeyMap[kKeyMapEntries] = {};
