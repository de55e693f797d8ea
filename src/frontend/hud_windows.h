// The HUD's small windows and sprites: the technique score shown after a trick,
// the players' action windows, the kart mode's text windows and the button
// guide of the garden activities and the kart mode.
#pragma once
#include <cstdint>

#include "src/kernel/hud_state.h"  // TechniqueCount

struct Task;
struct TextSurface;
struct VxTexlist;

// ---- Technique score
constexpr int16_t kTechniqueScoreFrames = 40;
// The work of a technique-score task (in its user work).
struct TechniqueScoreWork {
    uint8_t grade;  // points / 100 (1-20)
    uint8_t spare;
    int16_t points;
    int16_t frames;  // left
};
static_assert(sizeof(TechniqueScoreWork) == 6, "TechniqueScoreWork is 6 bytes");
// The technique-score task (level 3, "DispTechniqueScore"): the points over the
// player for 40 frames, coloured by the grade; null when no task could be made.
Task* CreateTechniqueScoreTask(int32_t grade, int32_t points);
// One-player play only: the points (kept within 100-2000) graded by hundreds
// for 40 frames, and one more trick counted (TechniqueCount).
void ShowTechniqueScore(int32_t points);

// ---- Action windows
// The player's action window: while the player's request ring holds actions it
// shows them (one square each, the selected one lit), and each press of the
// select button (0x200) moves the selection to the next entry, written into the
// player's selected-action byte (PlayerWork::offeredAction). One per player; a
// second call replaces the first. Not made for player 1 on stages 19, 20, 29,
// 33 and 42 (null then, and for players outside 0-1).
constexpr uint32_t kActionSelectButton = 0x200;
Task* CreateActionWindow(int32_t player);
// The player's window task, or null.
Task* ActionWindowTask(int32_t player);

// ---- Kart text windows
// The caller's record: the text surface to show and the shown flag it raises
// and lowers; the window keeps its own place and opening in it.
struct CartAWindow {
    TextSurface* text;
    uint8_t shown;
    uint8_t index;
    int16_t wait;  // frames shown before it opens
    float x, y;
    float width;  // opened so far
    Task* task;   // the window's task, cleared when it ends
};
constexpr float kCartWindowX = 580.0f;
constexpr int16_t kCartWindowWait = 40;
constexpr float kCartWindowOpenStep = 8.0f;
// Creates "cartAWindowExec" over the record: index 0 and 2 at y 400, 1 at y 200,
// x 580, hidden. While `shown` is set it waits 40 frames, then opens by 8 a
// frame to the text's width, drawing its frame, the picture of stage hook 4 on
// stages 70-79 and, once open, the text. Lowering `shown` closes it at once.
Task* CreateCartAWindow(CartAWindow* record, int32_t index);

// ---- Button guide
// Draws up to three button prompts at the lower right (the first rightmost):
// texture k of the list for prompt k, or, without a list, a disc-like square and
// the button's letter. The first argument is not used.
void DrawButtonGuide(int32_t ignored, VxTexlist* texlist, int32_t showFirst, int32_t showSecond, int32_t showThird);
// Frees the guide's and the windows' text surfaces.
void ReleaseHudWindowTexts();
