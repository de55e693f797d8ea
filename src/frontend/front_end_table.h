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
    // The colours of the labels (their texts: FrontEndTexts().hudLabels), the
    // digits, the ring count and the lives icon.
    uint32_t labelColor, digitColor, ringColor, livesIconColor;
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
// of the colour with the label's text (of the current language) centred in it.
struct FrontEndTextTable;
struct CaptionLayout {
    const char* texlist;
    float x, y, width, height;
    uint32_t bandColor;
    const char* FrontEndTextTable::*label;
};
extern const CaptionLayout kPressStartCaption;
extern const CaptionLayout kTwoPlayerCaption;

// ---- Message windows ----
// The card and save windows' texts in a text language.
enum CardWindowText { kCardTextSaveError, kCardTextDuringSave, kCardTextWarning, kCardTextFault, kCardTextCount };
const char* CardWindowText(int32_t which, int32_t language);

// ---- Stages, missions, results ----
// The stage's name in the current language ("" for none): action stages 0-59,
// bosses 60-67, karts 70 and 71, the garden 90.
const char* StageName(int32_t stage);
// The mission's line under the stage name (missions 0-4), in the current language.
const char* MissionText(int32_t mission);
// The score each rank needs (ranks 0-4; a cleared mission has rank 0 at least).
constexpr int32_t kRankCount = 5;
extern const int32_t kRankScores[kRankCount];
extern const char kRankLetters[kRankCount + 1];
// The result panel's labels and the kart course's title: FrontEndTexts().

// ---- Front-end menus ----
constexpr int32_t kMainMenuCount = 10;
constexpr int32_t kMenuCharacterCount = 8;
constexpr int32_t kOptionRowCount = 5;  // sound output, vibration, voice, menu voice, back
constexpr int32_t kHowToPlayPageCount = 3;

// The texts the front end, the HUD and the result screens draw, in one
// language. Entries named "...Format" are printf forms of one %d. Pages of text
// hold lines separated by '\n'. Latin texts are in the text surfaces' Western
// code page.
struct FrontEndTextTable {
    const char* title;
    const char* pressStart;
    // Story, stage select, garden, kart race, options, controls, how to play,
    // credits, records, quit.
    const char* mainMenu[kMainMenuCount];
    const char* storyMenu[2];  // new game, continue
    const char* playerCount[2];
    const char* gardenEntry[3];  // lobby, race entrance, karate
    const char* storyFormat;
    const char* fileFormat;
    const char* characterFormat;
    const char* missionFormat;
    const char* courseFormat;
    const char* options[kOptionRowCount];
    const char* optionValues[3][2];  // sound, vibration, voice: value 0 and 1
    const char* damagedSaveNotice;
    const char* newGameNotice;
    const char* leaderboardUnavailable;
    const char* achievementsFormat;  // the unlocked count of the 15
    const char* menuGuide;
    const char* howToPlayPages[kHowToPlayPageCount];
    const char* controlMapPage;
    const char* creditsText;
    // Stage names: the test field, action stages (%d the number), bosses (%d
    // from 1), the kart courses, the garden.
    const char* testFieldName;
    const char* stageFormat;
    const char* bossFormat;
    const char* kartCourseName;
    const char* gardenName;
    const char* missions[5];        // the mission's line under the stage name
    const char* hudLabels[3];       // score, time, rings
    const char* resultLabels[5];    // title, score, rings, time, rank
    const char* totalTimeTitle;     // the kart course's result (stage 70)
    const char* pressStartCaption;  // the press-start caption's band text
    const char* twoPlayerCaption;   // the two-player caption's band text
    const char* cardTexts[4];       // the card and save windows (CardWindowText)
};
// The texts of a text language (0 j, 1 e, 2 f, 3 s, 4 g, 5 i): German for 4,
// English for every other (the stand-in texts exist in these two).
const FrontEndTextTable& FrontEndTextsFor(int32_t language);
// The texts of the current TextLanguage.
const FrontEndTextTable& FrontEndTexts();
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
