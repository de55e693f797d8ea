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
// A status byte of the HUD the event mode sets to 1 when it ends.
extern uint8_t HudStatusByte;
// HUD flags of the HUD record, raised at stage starts: flag 1 (bit 0) by the
// stage-state reset (unless counters are kept) and for mission 3, flag 2
// (bit 1) for the other missions. Cleared with the stage counters.
constexpr uint8_t kHudFlag1 = 0x01;
constexpr uint8_t kHudFlag2 = 0x02;
extern uint8_t HudFlags;
// The three HUD mission bytes and their HUD mirrors (cleared when a session is
// prepared outside the final chain).
extern uint8_t HudMissionBytes[3];
extern uint8_t HudMissionMirror[3];
// The HUD's part flags: score, time and rings rows, and one more display flag
// for the lives. Cleared while the garden runs and set back on leaving it.
extern uint8_t HudPartFlags[4];
// The lives icons: one texture list per character kind (texture 0 is the
// icon), loaded for a stage's characters and released with the stage. A kind
// without a list draws a plain square.
constexpr int kLivesIconKinds = 17;
extern VxTexlist* LivesIconTexlists[kLivesIconKinds];
// Loads the kind's list (named by the HUD table) unless loaded; false when the
// tree has none (said once).
bool LoadLivesIcon(int32_t kind);
// The character whose icon the score HUD's lives show (player 0's, set at the
// stage start).
extern int32_t HudLivesCharacter;
void ReleaseLivesIcons();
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
