// Score, rings, timers and the HUD, the message windows and text surfaces, and
// the game side of achievements.
//
// This build keeps the counters and the HUD mirror, the message-window system's
// state and the achievement queue; drawing of the HUD, windows and text surfaces
// comes with the graphics layer (text surfaces are not made yet: their creation
// answers null, which callers handle).
#pragma once
#include <cstdint>

#include "port/pad.h"           // PadSwapPlayer
#include "port/qtx_platform.h"  // PlatformAccountNumber

// The game counters record (frame count advanced by the frame driver).
struct GameCountersRecord {
    uint32_t frameCount;
    uint32_t logicFrames;
};
extern GameCountersRecord GameCounters;
extern GameCountersRecord* GameCountersPtr;  // set by `SystemInit`

// Live counters and their HUD mirror.
struct StageCounters {
    int32_t rings[2];
    int32_t lives[2];
    int32_t score;
    uint8_t minutes, seconds, frames, freeze;
};
extern StageCounters LiveCounters;
extern StageCounters HudCounters;
void ResetStageCounters();  // rings 0 (50 on stage 66), lives 4, score and timers 0
void ResetRings();
void AddRings(int32_t player, int32_t count);
void SetStageTime(int32_t minutes, int32_t seconds, int32_t frames);
void ScoreStep();  // per logic step: the stage's logic-frame counter + 1 unless frozen
void DisplayScoreHud();
extern uint32_t StageLogicFrames;

// Message-window system.
void StartMessageSystem();
void StopMessageSystem();
bool MessageSystemRunning();
void OpenMessageWindow(int32_t type, const char* text, int32_t frames, int32_t language);
void CloseAllMessageWindows();
int32_t OpenMessageWindowCount();

// Text surfaces.
struct TextSurface;
TextSurface* CreateTextSurface(const char* text, int32_t language, int32_t charSpacing, int32_t lineSpacing);
void FreeTextSurface(TextSurface* surface);
// Draws the surface's box, backing and text (nothing for a null surface).
void DrawTextSurfaceBox(TextSurface* surface);

// The two-player swap value (PadSwapPlayer) is the pads' (port/pad.h).

// Platform account and achievements (the signed-in account number,
// PlatformAccountNumber, is the platform client's: port/qtx_platform.h).
// 1-based achievement number: queued (index number - 1) when the save record's
// owner account (src/save_data.h) is the signed-in account, else ignored.
void UnlockAchievement(int32_t number, int32_t user);

// The result screen. Its display is not here yet: the stand-in starts the result
// pose, records the result, saves (through the waiting write) and, 120 frames
// later, ends play with code 1.
constexpr int32_t kResultScreenFrames = 120;
void StartResultScreen(int32_t player);
