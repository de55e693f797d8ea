#include "src/advertise.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win_window.h"
#include "port/pad.h"
#include "port/render/shader_set.h"
#include "port/vx_screen2d.h"
#include "src/game_flow.h"
#include "src/main_gc.h"
#include "src/mode.h"
#include "src/save_data.h"
#include "src/sequence.h"
#include "src/stage_session.h"

namespace {

FrontEndScript g_script;
bool g_scriptSet = false;
FrontEndScript g_active;
int32_t g_frames = 0;
int32_t g_starts = 0;
// The stage the keys choose while the front end waits (0-59).
constexpr int32_t kFirstKeyStage = 3;
constexpr int32_t kKeyStageCount = 60;
int32_t g_keyStage = kFirstKeyStage;

bool ParseInt(const std::string& text, int32_t* out) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *out = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
    return true;
}

void AdvertiseInit();
void AdvertiseFree() {}
int32_t AdvertiseExec();

void TitleInit() { ClearStoryProgress(); }
void TitleFree() {}
int32_t TitleExec() {
    GameNextState = MainStateFrontEndEntry;
    return 1;
}

// KORVALE_SAVE_FILE=N (1-99): the first front end of the run chooses save file N
// in slot 0 and loads it; a missing or damaged file (the load reports which)
// starts a new game in it.
bool g_saveChosen = false;

void ChooseScriptedSaveFile() {
    if (g_saveChosen) return;
    g_saveChosen = true;
    const char* env = std::getenv("KORVALE_SAVE_FILE");
    if (env == nullptr) return;
    char* end = nullptr;
    const long n = std::strtol(env, &end, 10);
    if (end == env || *end != '\0' || n < 1 || n > 99) return;
    SetSaveFileNumber(static_cast<int32_t>(n));
    ActiveSaveSlot = 0;
    if (LoadGameProgress(0) != 1) InitSaveData();
}

void AdvertiseInit() {
    ChooseScriptedSaveFile();
    // The front end picks its exec when it starts. A mode played by name lasts
    // only for the session the front end started it for.
    AdvertiseMode.exec = AdvertiseExec;
    SetNamedStageMode(nullptr, -1);
    g_frames = 0;
    ++g_starts;
    g_active = FrontEndScript();
    if (g_scriptSet) {
        g_active = g_script;
    } else if (const char* env = std::getenv("KORVALE_FRONTEND")) {
        FrontEndScript parsed;
        if (ParseFrontEndScript(env, &parsed)) g_active = parsed;
    }
}

// While the front end waits, pad 0 (the keyboard's arrows and Return by
// default) chooses a stage and plays it.
int32_t KeyStep() {
    const uint32_t pressed = GetPadState(0)->pressed;
    if (pressed & (pad_bits::kUp | pad_bits::kRight)) g_keyStage = (g_keyStage + 1) % kKeyStageCount;
    if (pressed & (pad_bits::kDown | pad_bits::kLeft)) g_keyStage = (g_keyStage + kKeyStageCount - 1) % kKeyStageCount;
    if ((pressed & pad_bits::kStart) == 0) return 0;
    CurrentStage = static_cast<int16_t>(g_keyStage);
    StoryNumber = 0;
    GameNextState = MainStatePrepareGame;
    return 1;
}

// The front end's backdrop over the whole 640 x 480 screen: a blue that darkens
// toward the top, with the light title band across the middle.
void DrawFrontEndBackdrop() {
    if (vxRenderDevice == nullptr) return;
    const uint32_t top = 0xFF102048u, bottom = 0xFF3068C0u, band = 0xFFE8ECF4u;
    const VxScreenVertexColored backdrop[4] = {{0.0f, 0.0f, 1.0f, top},
                                               {640.0f, 0.0f, 1.0f, top},
                                               {0.0f, 480.0f, 1.0f, bottom},
                                               {640.0f, 480.0f, 1.0f, bottom}};
    vxDrawPolygon2D(0, 4, backdrop);
    const VxScreenVertexColored title[4] = {{120.0f, 200.0f, 0.9f, band},
                                            {520.0f, 200.0f, 0.9f, band},
                                            {120.0f, 260.0f, 0.9f, band},
                                            {520.0f, 260.0f, 0.9f, band}};
    vxDrawPolygon2D(0, 4, title);
}

int32_t AdvertiseExec() {
    ++g_frames;
    DrawFrontEndBackdrop();
    if (g_active.kind == FrontEndScript::Idle) return KeyStep();
    if (g_frames < g_active.afterFrames) return 0;
    switch (g_active.kind) {
        case FrontEndScript::Stage:
            CurrentStage = static_cast<int16_t>(g_active.value);
            TwoPlayerMode = g_active.twoPlayer ? 1 : 0;
            StoryNumber = 0;
            GameNextState = MainStatePrepareGame;
            return 1;
        case FrontEndScript::Demo:
        case FrontEndScript::Mode:
            DemoMode = g_active.kind == FrontEndScript::Demo ? 1 : DemoMode;
            SetNamedStageMode(g_active.modeName, static_cast<int16_t>(g_active.value));
            CurrentStage = static_cast<int16_t>(g_active.value);
            StoryNumber = 0;
            GameNextState = MainStatePrepareGame;
            return 1;
        case FrontEndScript::Story:
            StoryNumber = static_cast<uint8_t>(g_active.value);
            StoryStep = 0;
            GameNextState = MainStateStory;
            return 1;
        case FrontEndScript::Quit:
            // The exit choice posts the quit message before the exec ends the mode.
            QuitTaken = 1;
            win::PostQuitMessage(0);
            return -1;
        case FrontEndScript::Title: return -2;
        default: return 0;
    }
}

}  // namespace

ModeDescriptor AdvertiseMode = {
    {'A', 'D', 'V', 'E', 'R', 'T', 'I', 'Z'}, ModeKindFrontEnd, AdvertiseInit, AdvertiseFree, nullptr};
ModeDescriptor TitleMode = {{'T', 'I', 'T', 'L', 'E', ' ', ' ', ' '}, ModeKindTitle, TitleInit, TitleFree, TitleExec};

bool ParseFrontEndScript(const char* text, FrontEndScript* out) {
    if (text == nullptr || out == nullptr) return false;
    std::string s(text);
    std::string parts[4];
    int count = 0;
    size_t start = 0;
    while (count < 4) {
        const size_t colon = s.find(':', start);
        parts[count++] = s.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (colon == std::string::npos) break;
        start = colon + 1;
        if (count == 4) return false;  // too many fields
    }
    FrontEndScript script;
    // A stage may end with the two-player flag.
    if (parts[0] == "stage" && count >= 3 && parts[count - 1] == "2p") {
        script.twoPlayer = true;
        --count;
    }
    if (count > 3) return false;
    const std::string& kind = parts[0];
    int frameField = 1;
    if (kind == "idle") {
        if (count != 1) return false;
        *out = FrontEndScript();
        return true;
    } else if (kind == "stage" || kind == "story") {
        script.kind = kind == "stage" ? FrontEndScript::Stage : FrontEndScript::Story;
        if (count < 2 || !ParseInt(parts[1], &script.value)) return false;
        if (script.kind == FrontEndScript::Stage && script.value > 99) return false;
        if (script.kind == FrontEndScript::Story && (script.value < 1 || script.value > 15)) return false;
        frameField = 2;
    } else if (kind == "mode" || kind == "demo") {
        script.kind = kind == "mode" ? FrontEndScript::Mode : FrontEndScript::Demo;
        const std::string& name = parts[1];
        if (count < 2 || name.empty() || name.size() >= sizeof script.modeName) return false;
        for (char c : name)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
        std::memcpy(script.modeName, name.c_str(), name.size() + 1);
        // "stgNN" plays as stage NN; any other name as stage 0.
        script.value = 0;
        if (name.size() == 5 && name.compare(0, 3, "stg") == 0 && name[3] >= '0' && name[3] <= '9' && name[4] >= '0' &&
            name[4] <= '9')
            script.value = (name[3] - '0') * 10 + (name[4] - '0');
        frameField = 2;
    } else if (kind == "quit" || kind == "title") {
        script.kind = kind == "quit" ? FrontEndScript::Quit : FrontEndScript::Title;
        if (count > 2) return false;
    } else {
        return false;
    }
    if (count > frameField && !ParseInt(parts[frameField], &script.afterFrames)) return false;
    *out = script;
    return true;
}

void SetFrontEndScript(const FrontEndScript& script) {
    g_script = script;
    g_scriptSet = true;
}

void ClearFrontEndScript() { g_scriptSet = false; }

int32_t FrontEndFrames() { return g_frames; }
int32_t FrontEndStarts() { return g_starts; }
int32_t FrontEndKeyStage() { return g_keyStage; }
