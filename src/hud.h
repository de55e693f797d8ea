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

enum : uint32_t {
    kHudNumberClamp = 0x01,  // the value is kept at most `limit`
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
