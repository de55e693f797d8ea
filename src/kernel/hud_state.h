// The HUD's state: the switches, flags and counters the stage session, the
// players, the objects and the characters set and the HUD reads when it draws,
// the texture lists it draws with, and the number record drawn in its digits.
// The drawing itself is the front end's (src/frontend/hud.h); code below it
// reaches the drawing through the HUD's hook table (src/kernel/hud_hooks.h).
#pragma once
#include <cstdint>

struct VxTexlist;

// Display switches: the second byte turns the score HUD on.
extern uint8_t DisplaySwitches[2];
// Gates the HUD's items (0 hides them).
extern uint8_t HudVisible;
// Whose rings the one-player score HUD shows (0 or 1; the final boss's
// players' manager sets the active super form).
extern uint8_t HudRingPlayer;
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
// The character whose icon the score HUD's lives show (player 0's, set at the
// stage start).
extern int32_t HudLivesCharacter;
// The stage clock runs while HudClockFlag is 1 and StageClockStopped 0.
extern uint8_t HudClockFlag;
extern uint8_t StageClockStopped;
// The HUD's depth for its quads.
extern float HudDepth;
// The ten digit textures, or null (then the font's digits are drawn).
extern VxTexlist* HudDigitTexlist;
// 1 while the press-start caption may show in demo playback.
extern uint8_t PressStartCaptionFlag;
// Tricks shown since the counter was last cleared.
extern int32_t TechniqueCount;

enum : uint32_t {
    kHudNumberClamp = 0x01,  // the value is kept at most `limit` (else shown whole)
    kHudNumberScale = 0x08,  // `scale` applies (else 1.0)
    kHudNumberPad = 0x40,    // leading zeros up to `layout` digits
    kHudNumberMark = 0x80,   // two positions, each the picture of stage hook 5 in place of a digit
};

// The picture a stage's hook gives the HUD (hook 4: the text window's picture;
// hook 5: the mark of a kHudNumberMark record): a texture rectangle in
// fractions of the texture, the texture list and the texture's number in it.
struct HudHookPicture {
    float left, top, right, bottom;
    VxTexlist* texlist;
    int32_t texture;
};
using HudPictureHook = void (*)(HudHookPicture* picture);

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
