// The front end's own data in one place: the message escape syntax, labels,
// stage names, missions, credits, how-to-play pages, the HUD layout and the rank
// thresholds. English stands in where a language has no text of its own.
#pragma once
#include <cstdint>

#include "src/kernel/text_surface.h"  // the message escapes

// ---- HUD ----
struct HudLayoutTable {
    float labelX;   // the labels' left edge (before HudMargin)
    float numberX;  // the numbers' left edge (before HudMargin)
    float scoreY, timeY, ringsY, livesY;
    float digitScale;  // the digits' scale
    uint32_t labelColor, digitColor, ringColor, livesIconColor;
    const char* labels[3];  // score, time, rings
    // The texture pack of the ten digit textures (texture n shows digit n) and
    // the size of one digit on the screen at scale 1.
    const char* digitTexlist;
    int16_t digitWidth, digitHeight;
    // The lives icons' texture packs, by character kind (printf form of %d).
    const char* livesIconTexlist;
};
extern const HudLayoutTable kHudLayout;

// The HUD's small windows: technique score, action windows, button guide, kart
// text windows.
struct HudWindowLayoutTable {
    float techniqueX, techniqueY;          // the points' left edge and top
    uint32_t techniqueColors[3];           // grades 1-4, 5-9, 10 and above
    float actionX[2], actionY[2];          // each player's first square
    float actionSquare, actionGap;         // a square's side, the gap between
    uint32_t actionColor, actionSelected;  // squares, the selected square
    float guideRight, guideY, guideSize, guideGap;
    uint32_t guideColor;
    const char* guideLabels[3];
    uint32_t cartBoxColor;
    float cartBoxHeight;
};
extern const HudWindowLayoutTable kHudWindows;

// The press-start caption of demo playback and the two-player start caption:
// texture 0 of the named list over the rectangle, or, without the list, a band
// of the colour with the label's text centred in it.
struct CaptionLayout {
    const char* texlist;
    float x, y, width, height;
    uint32_t bandColor;
    const char* label;
};
extern const CaptionLayout kPressStartCaption;
extern const CaptionLayout kTwoPlayerCaption;

// ---- Message windows ----
// The card and save windows' texts (English; language 0 has its own).
enum CardWindowText { kCardTextSaveError, kCardTextDuringSave, kCardTextWarning, kCardTextFault, kCardTextCount };
const char* CardWindowText(int32_t which, int32_t language);

// ---- Stages, missions, results ----
// The stage's name ("" for none): action stages 0-59, bosses 60-67, karts 70
// and 71, the garden 90.
const char* StageName(int32_t stage);
// The mission's line under the stage name (missions 0-4).
const char* MissionText(int32_t mission);
// The score each rank needs (ranks 0-4; a cleared mission has rank 0 at least).
constexpr int32_t kRankCount = 5;
extern const int32_t kRankScores[kRankCount];
extern const char kRankLetters[kRankCount + 1];
// The result panel's labels.
extern const char* const kResultLabels[5];  // title, score, rings, time, rank
// The kart course's result (stage 70): its title over the total time alone.
extern const char* const kTotalTimeTitle;

// ---- Front-end menus ----
extern const char* const kTitleName;
extern const char* const kPressStartLabel;
constexpr int32_t kMainMenuCount = 10;
// Story, stage select, garden, kart race, options, controls, how to play,
// credits, records, quit.
extern const char* const kMainMenuLabels[kMainMenuCount];
extern const char* const kStoryMenuLabels[2];  // new game, continue
extern const char* const kPlayerCountLabels[2];
extern const char* const kGardenEntryLabels[3];  // lobby, race entrance, karate
constexpr int32_t kMenuCharacterCount = 8;
extern const char* const kCharacterLabels[kMenuCharacterCount];
constexpr int32_t kOptionRowCount = 5;  // sound output, vibration, voice, menu voice, back
extern const char* const kOptionLabels[kOptionRowCount];
extern const char* const kOptionValueLabels[3][2];  // sound, vibration, voice: value 0 and 1
extern const char* const kDamagedSaveNotice;
extern const char* const kNewGameNotice;
extern const char* const kLeaderboardUnavailable;
extern const char* const kMenuGuide;
// Pages of text: lines separated by '\n'.
constexpr int32_t kHowToPlayPageCount = 3;
extern const char* const kHowToPlayPages[kHowToPlayPageCount];
extern const char* const kControlMapPage;
extern const char* const kCreditsText;
// The menu voice table: one row of 11 character columns per line; a negative
// entry plays nothing. The logo plays line 17.
constexpr int32_t kMenuVoiceLines = 18;
constexpr int32_t kMenuVoiceColumns = 11;
int32_t MenuVoiceEntry(int32_t line, int32_t character);

// ---- Unlock notices ----
// What the emblem screen shows for a notice: its message lines and whether a
// jingle plays.
struct UnlockMessageRow {
    const char* messages[2];
    int32_t count;
    int32_t jingle;
};
constexpr int32_t kUnlockNoticeCount = 19;
// The row of notice 1-19; null for any other number.
const UnlockMessageRow* UnlockMessageTable(int32_t notice);
