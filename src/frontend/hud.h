// The in-play HUD: the score, the stage clock, the rings and the lives, drawn
// with the digit texture list when a tree has one and with TrueType digits when
// it does not, plus the number records other code draws through the same digits.
#pragma once
#include <cstdint>

#include "src/kernel/hud_state.h"

struct VxTexlist;

// Loads the kind's lives icon list (LivesIconTexlists, named by the HUD table)
// unless loaded; false when the tree has none (said once). ReleaseLivesIcons
// frees every kind's list.
bool LoadLivesIcon(int32_t kind);
void ReleaseLivesIcons();
// The HUD's horizontal edge offset (callers may change it around a draw), and
// the digits' drop below a number's y.
extern float HudMargin;
constexpr float kHudDigitOffset = 7.0f;
extern float HudDigitOffset;
// Loads the digit list of the HUD table when none is set (the HUD's arming at
// each stage start calls it); false when the tree has no list of ten textures,
// which the debug output says once. ReleaseHudDigits frees the list it loaded
// (when the stage is unloaded, before the textures of a mode are released, and
// at shut-down).
bool LoadHudDigits();
void ReleaseHudDigits();

// Draws the number's digits from (x + HudMargin, y + HudDigitOffset).
void DrawHudNumber(const HudNumber* number);
// The width of one digit at scale 1.
float HudDigitWidth();
// Sets HudMargin for the screen's shape (40 on 4:3, less on wider screens) and
// draws the ring icon and the player's ring count at y; while the count is 0 it
// pulses from the pulse value.
void DrawRingCounter(int32_t pulse, int32_t player, float y);
// The character's lives icon and player 0's lives.
void DrawLivesCounter(int32_t character);
// Frees the HUD's text surfaces (they are made again on the next draw).
void ReleaseHudTexts();
// The score HUD: the score, time and rings rows and the lives, each while its
// part flag is set, when the score HUD is switched on and the HUD is visible.
void DisplayScoreHud();

// ---- Captions (layouts and list names in src/front_end_table)
// The press-start caption shown in demo playback: languages 0 and 1 draw the
// "PRESSSTART" list, the others a text made by BuildPressStartCaption. The
// two-player start caption draws the "GAME2PTEX" list. A missing list draws a
// band with the caption's text (the debug output says so once).
extern VxTexlist* PressStartTexlist;
extern VxTexlist* TwoPlayerTexlist;
// Session preparation: the list for languages 0 and 1, else the text.
void LoadPressStartCaption();
void BuildPressStartCaption();
// Draws the caption when flag is 1.
void DrawPressStartCaption(int32_t flag);
// The two-player list: loaded again at each two-player start (a loaded one is
// released first), released at the end of a session whose caption still runs.
void LoadTwoPlayerCaption();
void ReleaseTwoPlayerCaption();
void DrawTwoPlayerCaption();
// Releases both lists and the captions' texts (before a mode's textures go).
void ReleaseCaptions();
