// The in-play HUD: the score, the stage clock, the rings and the lives, drawn
// with the digit texture list when a tree has one and with TrueType digits when
// it does not, plus the number records other code draws through the same digits.
#pragma once
#include <cstdint>

struct VxTexlist;

// Display switches: the second byte turns the score HUD on.
extern uint8_t DisplaySwitches[2];
// Gates the HUD's items (0 hides them).
extern uint8_t HudVisible;
// HUD flags: 1 mission 3's countdown layout, 2 the normal layout.
extern uint8_t HudFlags;
// The stage clock runs while HudClockFlag is 1 and StageClockStopped 0.
extern uint8_t HudClockFlag;
extern uint8_t StageClockStopped;
// The HUD's horizontal edge offset (callers may change it around a draw), and
// the digits' drop below a number's y.
extern float HudMargin;
constexpr float kHudDigitOffset = 7.0f;
extern float HudDigitOffset;
// The HUD's depth for its quads.
extern float HudDepth;
// The ten digit textures, or null (then the font's digits are drawn).
extern VxTexlist* HudDigitTexlist;
// Loads the digit list of the HUD table when none is set (the HUD's arming at
// each stage start calls it); false when the tree has no list of ten textures,
// which the debug output says once. ReleaseHudDigits frees the list it loaded
// (when the stage is unloaded, before the textures of a mode are released, and
// at shut-down).
bool LoadHudDigits();
void ReleaseHudDigits();

enum : uint32_t {
    kHudNumberClamp = 0x01,  // the value is kept at most `limit` (else shown whole)
    kHudNumberScale = 0x08,  // `scale` applies (else 1.0)
    kHudNumberPad = 0x40,    // leading zeros up to `layout` digits
};

struct HudNumber {
    uint32_t flags;
    int32_t layout;  // digits shown at least
    int32_t limit;   // the largest value shown
    int32_t value;
    float x, y;
    float depth;
    float scale;
    uint32_t color;  // ARGB
};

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
// The stage clock's step (from ScoreStep): frames, seconds, minutes up to 99'59"59.
void StepStageClock();

// ---- Captions (layouts and list names in src/front_end_table)
// The press-start caption shown in demo playback: languages 0 and 1 draw the
// "PRESSSTART" list, the others a text made by BuildPressStartCaption. The
// two-player start caption draws the "GAME2PTEX" list. A missing list draws a
// band with the caption's text (the debug output says so once).
extern VxTexlist* PressStartTexlist;
extern VxTexlist* TwoPlayerTexlist;
// 1 while the press-start caption may show in demo playback.
extern uint8_t PressStartCaptionFlag;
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
