#include "src/frontend/front_end_table.h"

#include <cstdio>

#include "port/shell_state.h"

const HudLayoutTable kHudLayout = {
    16.0f,        // labelX
    96.0f,        // numberX
    24.0f,        // scoreY
    48.0f,        // timeY
    72.0f,        // ringsY
    432.0f,       // livesY
    0.8f,         // digitScale
    0xFFFFD040u,  // labelColor
    0xFFFFFFFFu,  // digitColor
    0xFFFFE040u,  // ringColor
    0xFF3060FFu,  // livesIconColor
    "HUD_DIGIT", 16, 24, "HUD_LIFE%02d",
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

const CaptionLayout kPressStartCaption = {
    "PRESSSTART", 192.0f, 368.0f, 256.0f, 64.0f, 0xA0000000u, &FrontEndTextTable::pressStartCaption};
const CaptionLayout kTwoPlayerCaption = {
    "GAME2PTEX", 192.0f, 208.0f, 256.0f, 64.0f, 0xC0302080u, &FrontEndTextTable::twoPlayerCaption};

namespace {
// Japanese card texts (Shift-JIS); the Latin languages take theirs from the
// front-end text table.
const char* const kJapaneseCardTexts[kCardTextCount] = {
    "\x83\x5A\x81\x5B\x83\x75\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42",
    "\x83\x5A\x81\x5B\x83\x75\x92\x86\x82\xC5\x82\xB7\x81\x42",
    "\x83\x5A\x81\x5B\x83\x75\x83\x66\x81\x5B\x83\x5E\x82\xF0\x8A\x6D\x94\x46\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3"
    "\x82\xA2\x81\x42",
    "\x83\x5A\x81\x5B\x83\x75\x83\x66\x81\x5B\x83\x5E\x82\xF0\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81\x42",
};

const FrontEndTextTable kEnglishTexts = {
    "KORVALE",
    "PRESS START",
    {"STORY", "STAGE SELECT", "GARDEN", "KART RACE", "OPTIONS", "CONTROLS", "HOW TO PLAY", "CREDITS", "RECORDS",
     "QUIT"},
    {"NEW GAME", "CONTINUE"},
    {"1 PLAYER", "2 PLAYERS"},
    {"LOBBY", "RACE ENTRANCE", "KARATE"},
    "STORY %d",
    "FILE %d",
    "CHARACTER %d",
    "MISSION %d",
    "COURSE %d",
    {"SOUND", "VIBRATION", "VOICE", "MENU VOICE", "BACK"},
    {{"STEREO", "MONO"}, {"OFF", "ON"}, {"JAPANESE", "ENGLISH"}},
    "The save file is damaged. A new game starts.",
    "No save file. A new game starts.",
    "Leaderboards are not available.",
    "ACHIEVEMENTS: %d OF 15",
    "A / START: OK    B: BACK",
    {"MOVING\nTilt the stick or press the arrows to run.\nPress A to jump; press it again in the air to attack.",
     "RINGS\nRings keep you safe: a hit scatters them.\nEvery hundred rings gives an extra life.",
     "MISSIONS\nEach stage has five missions.\nClear one to earn its rank and open the next."},
    "CONTROLS\nArrows / stick: move\nA (Space): jump\nB (Backspace): action\nX, Y: special\nSTART (Return): pause",
    "KORVALE\n\nProgramming\nThe Korvale developers\n\nPort layer\nThe Korvale developers\n\nFonts\nDejaVu and VL "
    "Gothic\n\nThank you for playing",
    "Test Field",
    "Stage %02d",
    "Boss %d",
    "Kart Course",
    "Garden",
    {"Reach the goal!", "Collect 100 rings!", "Find the lost one!", "Beat the clock!", "Clear the hard course!"},
    {"SCORE", "TIME", "RINGS"},
    {"STAGE CLEAR", "SCORE", "RINGS", "TIME", "RANK"},
    "TOTAL TIME",
    "PRESS START",
    "2P GAME",
    {"The game could not be saved.", "Saving. Do not turn off the power.", "Check the save data.",
     "The save data could not be read."},
};

// German, in the Western code page (a string is split after an escape that a
// hex digit follows).
const FrontEndTextTable kGermanTexts = {
    "KORVALE",
    "START DR\xDC"
    "CKEN",
    {"GESCHICHTE", "LEVELAUSWAHL", "GARTEN", "KARTRENNEN", "OPTIONEN", "STEUERUNG", "SPIELANLEITUNG", "MITWIRKENDE",
     "REKORDE", "BEENDEN"},
    {"NEUES SPIEL", "FORTSETZEN"},
    {"1 SPIELER", "2 SPIELER"},
    {"EINGANGSHALLE", "RENNEINGANG", "KARATE"},
    "GESCHICHTE %d",
    "SPIELSTAND %d",
    "FIGUR %d",
    "MISSION %d",
    "STRECKE %d",
    {"TON", "VIBRATION", "STIMMEN",
     "MEN\xDC"
     "STIMME",
     "ZUR\xDC"
     "CK"},
    {{"STEREO", "MONO"}, {"AUS", "AN"}, {"JAPANISCH", "ENGLISCH"}},
    "Der Spielstand ist besch\xE4"
    "digt. Ein neues Spiel beginnt.",
    "Kein Spielstand. Ein neues Spiel beginnt.",
    "Bestenlisten sind nicht verf\xFC"
    "gbar.",
    "ERFOLGE: %d VON 15",
    "A / START: OK    B: ZUR\xDC"
    "CK",
    {"LAUFEN\nNeige den Stick oder dr\xFC"
     "cke die Pfeile, um zu laufen.\nA springt; noch einmal A in der Luft greift an.",
     "RINGE\nRinge sch\xFC"
     "tzen dich: ein Treffer verstreut sie.\nJe hundert Ringe gibt es ein Extraleben.",
     "MISSIONEN\nJedes Level hat f\xFC"
     "nf Missionen.\nSchaffe eine, um ihren Rang zu erhalten und die n\xE4"
     "chste zu \xF6"
     "ffnen."},
    "STEUERUNG\nPfeile / Stick: laufen\nA (Leertaste): springen\nB (R\xFC"
    "cktaste): Aktion\nX, Y: Spezial\nSTART (Eingabe): Pause",
    "KORVALE\n\nProgrammierung\nDie Korvale-Entwickler\n\nPortierung\nDie Korvale-Entwickler\n\nSchriften\nDejaVu und "
    "VL Gothic\n\nDanke f\xFC"
    "rs Spielen",
    "Testgel\xE4"
    "nde",
    "Level %02d",
    "Boss %d",
    "Kartstrecke",
    "Garten",
    {"Erreiche das Ziel!", "Sammle 100 Ringe!", "Finde das Verlorene!", "Schlage die Uhr!",
     "Schaffe die schwere Strecke!"},
    {"PUNKTE", "ZEIT", "RINGE"},
    {"LEVEL GESCHAFFT", "PUNKTE", "RINGE", "ZEIT", "RANG"},
    "GESAMTZEIT",
    "START DR\xDC"
    "CKEN",
    "2-SPIELER-SPIEL",
    {"Das Spiel konnte nicht gespeichert werden.", "Speichern. Bitte nicht ausschalten.",
     "Pr\xFC"
     "fe die Speicherdaten.",
     "Die Speicherdaten konnten nicht gelesen werden."},
};
}  // namespace

const FrontEndTextTable& FrontEndTextsFor(int32_t language) { return language == 4 ? kGermanTexts : kEnglishTexts; }

const FrontEndTextTable& FrontEndTexts() { return FrontEndTextsFor(TextLanguage); }

const char* CardWindowText(int32_t which, int32_t language) {
    if (which < 0 || which >= kCardTextCount) return "";
    return language == 0 ? kJapaneseCardTexts[which] : FrontEndTextsFor(language).cardTexts[which];
}

const char* StageName(int32_t stage) {
    // Names are built once per language into a static table: the test field,
    // the action stages, the bosses, the kart courses and the garden.
    static char names[2][91][32];
    if (stage < 0 || stage > 90) return "";
    const FrontEndTextTable& t = FrontEndTexts();
    char* n = names[&t == &kGermanTexts ? 1 : 0][stage];
    if (n[0] == '\0') {
        if (stage == 0) std::snprintf(n, sizeof names[0][0], "%s", t.testFieldName);
        else if (stage < 60) std::snprintf(n, sizeof names[0][0], t.stageFormat, int(stage));
        else if (stage < 68) std::snprintf(n, sizeof names[0][0], t.bossFormat, int(stage - 59));
        else if (stage == 70 || stage == 71) std::snprintf(n, sizeof names[0][0], "%s", t.kartCourseName);
        else if (stage == 90) std::snprintf(n, sizeof names[0][0], "%s", t.gardenName);
    }
    return n;
}

const char* MissionText(int32_t mission) {
    return mission >= 0 && mission < 5 ? FrontEndTexts().missions[mission] : "";
}

const int32_t kRankScores[kRankCount] = {0, 5000, 10000, 15000, 20000};
const char kRankLetters[kRankCount + 1] = "EDCBA";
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
