#include "src/frontend/front_end_table.h"

#include <cstdio>

const HudLayoutTable kHudLayout = {
    16.0f,  // labelX
    96.0f,  // numberX
    24.0f,       48.0f,       72.0f,       432.0f,         0.8f,
    0xFFFFD040u, 0xFFFFFFFFu, 0xFFFFE040u, 0xFF3060FFu,    {"SCORE", "TIME", "RINGS"},
    "HUD_DIGIT", 16,          24,          "HUD_LIFE%02d",
};

const HudWindowLayoutTable kHudWindows = {
    288.0f,
    160.0f,
    {0xFFFF9050u, 0xFFE0E0FFu, 0xFFFFD040u},
    {440.0f, 440.0f},
    {400.0f, 440.0f},
    20.0f,
    4.0f,
    0xC0405060u,
    0xFFFFE040u,
    616.0f,
    432.0f,
    28.0f,
    8.0f,
    0xE0203040u,
    {"A", "B", "Y"},
    0xC0102030u,
    32.0f,
};

const CaptionLayout kPressStartCaption = {"PRESSSTART", 192.0f, 368.0f, 256.0f, 64.0f, 0xA0000000u, "PRESS START"};
const CaptionLayout kTwoPlayerCaption = {"GAME2PTEX", 192.0f, 208.0f, 256.0f, 64.0f, 0xC0302080u, "2P GAME"};

namespace {
const char* const kCardTexts[kCardTextCount][2] = {
    // English, Japanese (Shift-JIS)
    {"The game could not be saved.",
     "\x83\x5A\x81\x5B\x83\x75\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42"},
    {"Saving. Do not turn off the power.", "\x83\x5A\x81\x5B\x83\x75\x92\x86\x82\xC5\x82\xB7\x81\x42"},
    {"Check the save data.",
     "\x83\x5A\x81\x5B\x83\x75\x83\x66\x81\x5B\x83\x5E\x82\xF0\x8A\x6D\x94\x46\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3"
     "\x82\xA2\x81\x42"},
    {"The save data could not be read.",
     "\x83\x5A\x81\x5B\x83\x75\x83\x66\x81\x5B\x83\x5E\x82\xF0\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81\x42"},
};
}  // namespace

const char* CardWindowText(int32_t which, int32_t language) {
    if (which < 0 || which >= kCardTextCount) return "";
    return kCardTexts[which][language == 0 ? 1 : 0];
}

const char* StageName(int32_t stage) {
    // Names are built once into a static table: "Test Field", "Stage NN", "Boss N",
    // the kart courses and the garden.
    static char names[91][16];
    if (stage < 0 || stage > 90) return "";
    char* n = names[stage];
    if (n[0] == '\0') {
        if (stage == 0) std::snprintf(n, sizeof names[0], "Test Field");
        else if (stage < 60) std::snprintf(n, sizeof names[0], "Stage %02d", int(stage));
        else if (stage < 68) std::snprintf(n, sizeof names[0], "Boss %d", int(stage - 59));
        else if (stage == 70 || stage == 71) std::snprintf(n, sizeof names[0], "Kart Course");
        else if (stage == 90) std::snprintf(n, sizeof names[0], "Garden");
    }
    return n;
}

const char* MissionText(int32_t mission) {
    static const char* const kMissions[5] = {"Reach the goal!", "Collect 100 rings!", "Find the lost one!",
                                             "Beat the clock!", "Clear the hard course!"};
    return mission >= 0 && mission < 5 ? kMissions[mission] : "";
}

const int32_t kRankScores[kRankCount] = {0, 5000, 10000, 15000, 20000};
const char kRankLetters[kRankCount + 1] = "EDCBA";
const char* const kResultLabels[5] = {"STAGE CLEAR", "SCORE", "RINGS", "TIME", "RANK"};
const char* const kTotalTimeTitle = "TOTAL TIME";

const char* const kTitleName = "KORVALE";
const char* const kPressStartLabel = "PRESS START";
const char* const kMainMenuLabels[kMainMenuCount] = {"STORY",    "STAGE SELECT", "GARDEN",  "KART RACE", "OPTIONS",
                                                     "CONTROLS", "HOW TO PLAY",  "CREDITS", "RECORDS",   "QUIT"};
const char* const kStoryMenuLabels[2] = {"NEW GAME", "CONTINUE"};
const char* const kPlayerCountLabels[2] = {"1 PLAYER", "2 PLAYERS"};
const char* const kGardenEntryLabels[3] = {"LOBBY", "RACE ENTRANCE", "KARATE"};
const char* const kCharacterLabels[kMenuCharacterCount] = {"CHARACTER 1", "CHARACTER 2", "CHARACTER 3", "CHARACTER 4",
                                                           "CHARACTER 5", "CHARACTER 6", "CHARACTER 7", "CHARACTER 8"};
const char* const kOptionLabels[kOptionRowCount] = {"SOUND", "VIBRATION", "VOICE", "MENU VOICE", "BACK"};
const char* const kOptionValueLabels[3][2] = {{"STEREO", "MONO"}, {"OFF", "ON"}, {"JAPANESE", "ENGLISH"}};
const char* const kDamagedSaveNotice = "The save file is damaged. A new game starts.";
const char* const kNewGameNotice = "No save file. A new game starts.";
const char* const kLeaderboardUnavailable = "Leaderboards are not available.";
const char* const kMenuGuide = "A / START: OK    B: BACK";
const char* const kHowToPlayPages[kHowToPlayPageCount] = {
    "MOVING\nTilt the stick or press the arrows to run.\nPress A to jump; press it again in the air to attack.",
    "RINGS\nRings keep you safe: a hit scatters them.\nEvery hundred rings gives an extra life.",
    "MISSIONS\nEach stage has five missions.\nClear one to earn its rank and open the next."};
const char* const kControlMapPage =
    "CONTROLS\nArrows / stick: move\nA (Space): jump\nB (Backspace): action\nX, Y: special\nSTART (Return): pause";
const char* const kCreditsText =
    "KORVALE\n\nProgramming\nThe Korvale developers\n\nPort layer\nThe Korvale developers\n\nFonts\nDejaVu and VL "
    "Gothic\n\nThank you for playing";

int32_t MenuVoiceEntry(int32_t line, int32_t character) {
    if (line < 0 || line >= kMenuVoiceLines || character < 0 || character >= kMenuVoiceColumns) return -1;
    // The last column has no voices; the others follow one another per line.
    if (character == kMenuVoiceColumns - 1) return -1;
    return 2000 + line * kMenuVoiceColumns + character;
}

namespace {
const UnlockMessageRow kUnlockMessages[kUnlockNoticeCount] = {
    {{"A new stage is open.", nullptr}, 1, 1},
    {{"A new story is open.", nullptr}, 1, 1},
    {{"A new character is playable.", nullptr}, 1, 1},
    {{"A new kart course is open.", nullptr}, 1, 1},
    {{"A new two-player stage is open.", nullptr}, 1, 1},
    {{"The boss attack is open.", nullptr}, 1, 1},
    {{"A new garden is open.", nullptr}, 1, 1},
    {{"New garden toys have arrived.", nullptr}, 1, 0},
    {{"A new kart is ready.", nullptr}, 1, 1},
    {{"A new costume is ready.", "Choose it in stage select."}, 2, 1},
    {{"A new costume is ready.", "Choose it in two-player play."}, 2, 1},
    {{"All missions of a stage cleared.", nullptr}, 1, 1},
    {{"All A ranks earned.", nullptr}, 1, 1},
    {{"The final story is open.", nullptr}, 1, 1},
    {{"A new two-player character is playable.", nullptr}, 1, 1},
    {{"A new battle stage is open.", nullptr}, 1, 1},
    {{"A new race is open in the garden.", nullptr}, 1, 0},
    {{"A new karate class is open.", nullptr}, 1, 0},
    {{"Everything is open. Thank you for playing!", nullptr}, 1, 1},
};
}  // namespace

const UnlockMessageRow* UnlockMessageTable(int32_t notice) {
    if (notice < 1 || notice > kUnlockNoticeCount) return nullptr;
    return &kUnlockMessages[notice - 1];
}
