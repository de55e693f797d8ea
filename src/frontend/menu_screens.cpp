#include "src/frontend/menu_screens.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/platform_client.h"
#include "port/pad.h"
#include "port/shell_state.h"
#include "port/vx_screen2d.h"
#include "port/vx_texlist.h"
#include "src/sound/adx.h"
#include "src/frontend/advertise.h"
#include "src/frontend/front_end_table.h"
#include "src/frontend/message_window.h"
#include "src/frontend/save_data.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/text_surface.h"

namespace {

struct CachedText {
    std::string text;
    TextSurface* surface;
};
std::vector<CachedText> g_menuTexts;
constexpr size_t kCachedTextMax = 32;

TextSurface* Text(const std::string& text) {
    for (CachedText& t : g_menuTexts)
        if (t.text == text) return t.surface;
    if (g_menuTexts.size() >= kCachedTextMax) ClearMenuTexts();
    TextSurface* s = CreateTextSurface(text.c_str(), 1, -1, -1);
    g_menuTexts.push_back({text, s});
    return s;
}

uint32_t Pressed() {
    const PadState* pad = GetPadState(0);
    return pad != nullptr ? pad->pressed : 0;
}

void Backdrop() {
    vxBegin2D();
    DrawBlendedRect(0.0f, 0.0f, 640.0f, 480.0f, 0xFF081830u, 0xFF183060u);
}

constexpr size_t kOptionOffsets[4] = {save_offset::kSoundOutput, save_offset::kVibration, save_offset::kVoiceLanguage,
                                      save_offset::kMenuVoiceCharacter};

int32_t g_optionRow = 0;
int32_t g_creditsFrames = 0;
int32_t g_menuHowToPage = 0;
bool g_howToDone = false;
bool g_controlMapDone = false;
bool g_leaderboardsAsked = false;
bool g_leaderboardError = false;

// The credits scroll 1 pixel a frame from the bottom until the last line has left the top.
int32_t CreditsLength() {
    int32_t lines = 1;
    for (const char* p = FrontEndTexts().creditsText; *p != '\0'; ++p) lines += *p == '\n';
    return 480 + lines * 28;
}

}  // namespace

// ---- Menu text ----

void ClearMenuTexts() {
    for (CachedText& t : g_menuTexts) FreeTextSurface(t.surface);
    g_menuTexts.clear();
}

void DrawCentredText(const std::string& text, float y, uint32_t color, float scale) {
    TextSurface* s = Text(text);
    if (s == nullptr) return;
    const uint32_t shadow = 0xFF000000u;
    const float x = 320.0f - float(s->textWidth) * scale * 0.5f;
    DrawTextSurface(s, &shadow, x + 2.0f, y + 2.0f, scale, scale);
    DrawTextSurface(s, &color, x, y, scale, scale);
}

void DrawTextLines(const char* text, float y) {
    const std::string all(text != nullptr ? text : "");
    int32_t line = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = all.find('\n', start);
        const std::string one = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const float ly = y + float(line) * 28.0f;
        if (!one.empty() && ly > -28.0f && ly < 480.0f) DrawCentredText(one, ly, line == 0 ? 0xFFFFD040u : 0xFFFFFFFFu);
        ++line;
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// ---- Options ----

int32_t OptionValueCount(int32_t row) { return row == 3 ? kMenuVoiceColumns : 2; }

int32_t OptionValue(int32_t row) {
    if (row < 0 || row > 3) return 0;
    return std::clamp<int32_t>(SaveGameData[kOptionOffsets[row]], 0, OptionValueCount(row) - 1);
}

void SetOption(int32_t row, int32_t value) {
    if (row < 0 || row > 3) return;
    const int32_t n = OptionValueCount(row);
    value = ((value % n) + n) % n;
    SaveGameData[kOptionOffsets[row]] = static_cast<uint8_t>(value);
    switch (row) {
        case 0:  // the output takes the setting at once; the music comes back at its new level
            SoundMonoOutput = static_cast<uint8_t>(value);
            ApplyMonoOutputSetting();
            FadeInBgm(0);
            break;
        case 1: VibrationEnabled = static_cast<uint8_t>(value); break;
        case 3: PlayMenuCharacterVoice(0); break;
        default: break;
    }
}

void OpenOptionsScreen() {
    g_optionRow = 0;
    SequenceState = 36;
}

void StepOptionsScreen() {
    const uint32_t pressed = Pressed();
    if (pressed & pad_bits::kUp) g_optionRow = (g_optionRow + kOptionRowCount - 1) % kOptionRowCount;
    if (pressed & pad_bits::kDown) g_optionRow = (g_optionRow + 1) % kOptionRowCount;
    const bool back = g_optionRow == kOptionRowCount - 1;
    if (!back && (pressed & pad_bits::kRight)) SetOption(g_optionRow, OptionValue(g_optionRow) + 1);
    if (!back && (pressed & pad_bits::kLeft)) SetOption(g_optionRow, OptionValue(g_optionRow) - 1);
    if (!back && (pressed & pad_bits::kA)) SetOption(g_optionRow, OptionValue(g_optionRow) + 1);
    if ((pressed & pad_bits::kB) || (back && (pressed & (pad_bits::kA | pad_bits::kStart)))) SequenceState = 37;
}

void DrawOptionsScreen() {
    Backdrop();
    const FrontEndTextTable& t = FrontEndTexts();
    DrawCentredText(t.mainMenu[4], 64.0f, 0xFFFFD040u, 1.2f);
    for (int32_t i = 0; i < kOptionRowCount; ++i) {
        char text[64];
        if (i == kOptionRowCount - 1) std::snprintf(text, sizeof text, "%s", t.options[i]);
        else if (i == 3) std::snprintf(text, sizeof text, "%s: %d", t.options[i], int(OptionValue(i) + 1));
        else std::snprintf(text, sizeof text, "%s: %s", t.options[i], t.optionValues[i][OptionValue(i)]);
        const float y = 140.0f + float(i) * 32.0f;
        if (i == g_optionRow) DrawBlendedRect(160.0f, y - 2.0f, 480.0f, y + 24.0f, 0xC0F0A020u, 0xC0C06010u);
        DrawCentredText(text, y, 0xFFFFFFFFu);
    }
}

void CloseOptionsScreen() { ClearMenuTexts(); }

// ---- Credits ----

void OpenCreditsRoll() { g_creditsFrames = 0; }

int32_t StepCreditsRoll() {
    ++g_creditsFrames;
    if (Pressed() & (pad_bits::kA | pad_bits::kB | pad_bits::kStart)) return 1;
    return g_creditsFrames >= CreditsLength() ? 1 : 0;
}

void DrawCreditsRoll() {
    Backdrop();
    DrawTextLines(FrontEndTexts().creditsText, 480.0f - float(g_creditsFrames));
}

void CloseCreditsRoll() { ClearMenuTexts(); }

// ---- How to play ----

void OpenHowToPlay() {
    g_menuHowToPage = 0;
    g_howToDone = false;
}

void StepHowToPlay() {
    const uint32_t pressed = Pressed();
    if (pressed & pad_bits::kLeft) g_menuHowToPage = std::max(g_menuHowToPage - 1, 0);
    if (pressed & pad_bits::kRight) g_menuHowToPage = std::min(g_menuHowToPage + 1, kHowToPlayPageCount - 1);
    if (pressed & (pad_bits::kA | pad_bits::kStart)) {
        if (++g_menuHowToPage >= kHowToPlayPageCount) g_howToDone = true;
        g_menuHowToPage = std::min(g_menuHowToPage, kHowToPlayPageCount - 1);
    }
    if (pressed & pad_bits::kB) g_howToDone = true;
}

void DrawHowToPlay() {
    Backdrop();
    DrawTextLines(FrontEndTexts().howToPlayPages[g_menuHowToPage], 140.0f);
}

bool HowToPlayDone() { return g_howToDone; }
void CloseHowToPlay() { ClearMenuTexts(); }

// ---- Control map ----

void LoadControlMap(int32_t) { g_controlMapDone = false; }
// The title menu's pictures are drawn shapes and text here: nothing to load.
void LoadTitleMenuTextures(int32_t) {}
void StartMenuEffect() {}

void StepControlMap() {
    if (Pressed() & (pad_bits::kA | pad_bits::kB | pad_bits::kStart)) g_controlMapDone = true;
    Backdrop();
    DrawTextLines(FrontEndTexts().controlMapPage, 100.0f);
}

bool ControlMapDone() { return g_controlMapDone; }
void FreeControlMap() { ClearMenuTexts(); }

// ---- Leaderboards ----

bool GetLeaderboards() {
    g_leaderboardsAsked = true;
    g_leaderboardError = !pclient::LeaderboardServiceAvailable();
    return !g_leaderboardError;
}

bool LeaderboardUnavailable() { return !pclient::LeaderboardServiceAvailable(); }
void ShowLeaderboardError() {
    g_leaderboardError = true;
    OpenMessageWindow(0, FrontEndTexts().leaderboardUnavailable, kLeaderboardErrorFrames, TextLanguage);
}

int32_t StepLeaderboardScreen(int32_t) {
    if (!g_leaderboardsAsked) GetLeaderboards();
    if (Pressed() & (pad_bits::kA | pad_bits::kB | pad_bits::kStart)) {
        g_leaderboardsAsked = false;
        ClearMenuTexts();
        return 1;
    }
    return 0;
}

void DrawLeaderboardScreen() {
    Backdrop();
    DrawCentredText(FrontEndTexts().mainMenu[8], 80.0f, 0xFFFFD040u, 1.2f);
    if (g_leaderboardError || LeaderboardUnavailable())
        DrawCentredText(FrontEndTexts().leaderboardUnavailable, 220.0f, 0xFFFFFFFFu);
}

void ShowAchievementsOverlay(int32_t) {
    int32_t unlocked = 0;
    for (int n = 1; n <= 15; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "achievement%02d", n);
        bool got = false;
        if (pclient::GetAchievement(name, &got) && got) ++unlocked;
    }
    char line[64];
    std::snprintf(line, sizeof line, FrontEndTexts().achievementsFormat, int(unlocked));
    DrawCentredText(line, 160.0f, 0xFFFFFFFFu);
}
