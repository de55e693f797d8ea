// The front end (the ADVERTISE mode, "ADVERTIZ", kind 3) and the title (TITLE,
// kind 1).
//
// The front end is a tree of menus drawn with text surfaces over a plain
// backdrop: the title ("PRESS START"), the main menu (story, stage select,
// garden, kart race, options, controls, how to play, credits, records, quit) and
// their pages. Pad 0 drives them: up and down move the cursor (left and right
// by ten in long lists, or change an option), A or START confirms, B goes back.
//
// A script (SetFrontEndScript, else KORVALE_FRONTEND when the front end starts)
// becomes the cursor moves and confirms a user would make, fed to the menus one
// every kScriptPeriod frames after F frames (default 60):
//   "idle"                 the title waits for the user (the default)
//   "stage:N[:F][:cC][:mM][:2p]"  stage N with character C and mission M (0 by
//                          default), one player or two
//   "story:N[:F]"          a new game, story N (1-15)
//   "garden:K[:F]"         the garden with entry kind K (0 lobby, 1 race
//                          entrance, 2 karate)
//   "kart:C[:F][:2p]"      kart course C (0-2)
//   "continue:S[:F]"       continue from save file S (1-10): loaded, or a new
//                          game when it is missing or damaged
//   "option:R:V[:F]"       options row R (0 sound output, 1 vibration, 2 voice
//                          language, 3 menu voice) set to V, then back
//   "quit[:F]"             the main menu's QUIT
//   "title[:F]"            back to the title sequence after F frames
// A stage, mode or demo script may end with "fxE@P": sound effect E (decimal)
// is played at play frame P of the stage (the stage frame counter); the debug
// output gives the samples the sound output had handed the device then and two
// frames later.
// A stage, story or mode script may end with "clear@P": each stage it plays is
// cleared as a goal clears it (`StageClear` for player 0) once it is in play
// and its stage frame counter has reached P, for stages without a goal of
// their own; nothing else ends a stage by a frame count.
// A stage, mode or demo script may end with "miss@P": player 0 misses once
// (as a fall below the stage makes him miss) when the stage it plays is in
// play and its stage frame counter has reached P; the retry that follows
// plays on without another.
// A story script may end with "skip@P": the first player's Start button is
// pressed once in each cut-scene event whose scene clock has reached frame P.
// KORVALE_FRONTEND may list several scripts separated by ',': each start of
// the front end follows the next one of the list, the last one every start
// after it (as a single script is followed at every start).
// Test switches outside the menus:
//   "mode:NAME[:F]"        play the stage mode NAME (e.g. "stg00") through the
//                          session path of a stage; "stgNN" plays as stage NN
//   "demo:NAME[:F][:cC]"   as "mode:", in demo playback, as character C when given
//   "demo:NAME[:F]:cC:own" as above, from character C's own demo file
//   "demo:NAME[:F]:2p"     a two-player demo: both players, from the stage's
//                          two-player demo file (the demo's second halves drive
//                          player 1); on a walker stage the two walkers, player
//                          0 the scientist's (with "c6" the fox's)
//   "movie:NAME[:F]"       play the movie file NAME (letters, digits, '_', '-'
//                          and '.') of the data folder once, centred on black,
//                          then the title waits
//   "movie:A+B...[:F]"     the files A, B, ... one after another with no gap
//   "movieloop:NAME[:F]"   the file NAME again and again with no gap
//   "event:N[+N...][:F]"   the event mode plays up to four events (0-799) as a
//                          story command hands them over, then the title idles
// KORVALE_SAVE_FILE=N (1-99) makes the first front end of the run load save file
// N, or start a new game in it when the file is missing or damaged.
#pragma once
#include <cstdint>

#include "src/kernel/game_flow.h"  // GardenEntryKind, HuntVariantByte, PlaySubModeByte

struct ModeDescriptor;

struct FrontEndScript {
    enum Kind : int32_t { Idle, Stage, Story, Quit, Title, Mode, Demo, Garden, Kart, Continue, Option, Movie, Event };
    Kind kind = Idle;
    int32_t value = 0;  // stage, story, entry kind, course, save file or option row
    int32_t afterFrames = 60;
    char modeName[16] = {};     // Mode, Demo: the mode's name, 1-15 letters, digits or '_'
    bool twoPlayer = false;     // Stage, Kart, Demo
    int32_t character = 0;      // Stage, Demo
    bool characterSet = false;  // Demo: "cN" named the character
    bool ownDemo = false;       // Demo: "own" plays the named character's own demo file
    int32_t mission = 0;        // Stage
    int32_t optionValue = 0;    // Option
    char movieName[64] = {};    // Movie: the file's name (names joined by '+'), 1-63 characters
    bool movieLoop = false;     // Movie: "movieloop:" loops the file
    int32_t effect = -1;        // Stage, Mode, Demo: "fxE@P" (-1 none)
    int32_t effectFrame = 0;    // its play frame P
    int32_t clearFrame = 0;     // Stage, Story, Mode: "clear@P" (0 none)
    int32_t missFrame = 0;      // Stage, Mode, Demo: "miss@P" (0 none)
    int32_t skipFrame = 0;      // Story: "skip@P" (0 none)
    // Event: the event numbers (0-799), -1 after the last.
    int32_t events[4] = {-1, -1, -1, -1};
};

// The script's effect step, run once a frame (before the frame's logic): plays
// the effect when the stage frame counter reaches its play frame.
void StepScriptedEffect();
// The script's stage clear, run once a frame (before the frame's logic): clears
// a stage in play whose stage frame counter has reached the script's frame;
// and the script's miss: makes player 0 miss once when the stage in play has
// reached the script's miss frame.
void StepScriptedStageClear();
// The script's Start press in a cut-scene event, run once a frame after the
// pads are read: presses Start once the event's scene clock has reached the
// script's frame.
void StepScriptedEventSkip();

// Frames between two scripted inputs.
constexpr int32_t kScriptPeriod = 2;

// Parses a script text as above; false (and `out` untouched) when it is not one.
bool ParseFrontEndScript(const char* text, FrontEndScript* out);
// Sets the script used from the next front-end start; ClearFrontEndScript goes back
// to the environment.
void SetFrontEndScript(const FrontEndScript& script);
void ClearFrontEndScript();
// Gives the script up (a quit from the pause menu): its switches stop at once
// and every later front end waits at the title, unscripted, until a script is
// set again.
void DisarmFrontEndScript();

// Frames the current front end has run, and how often it was started.
int32_t FrontEndFrames();
int32_t FrontEndStarts();
// The state of the movie the script plays: 0 when none is playing, the player's
// state otherwise.
int32_t FrontEndMovieState();

// The menus' pages.
enum FrontEndPage : int32_t {
    PageTitle,
    PageMain,
    PageStory,
    PageStoryList,
    PageFiles,
    PageStages,
    PageCharacter,
    PageMission,
    PagePlayers,
    PageGarden,
    PageKart,
    PageKartPlayers,
    PageOptions,
    PageControls,
    PageHowTo,
    PageCredits,
    PageRecords,
    PageCount
};
int32_t FrontEndCurrentPage();
int32_t FrontEndCursor();
// The notice under the menus ("" none): a damaged or missing save.
const char* FrontEndNotice();

// Globals the menus hand to the modes they start (the garden's entry kind, the
// treasure-hunt variant and the play sub-mode are src/kernel/game_flow.h's).
extern uint8_t KartRaceMenuSelection;  // kart course 0-2
// The kart of each player: its character's standard kart (0x80-0x87 would
// choose a special one; the menus offer none).
extern uint8_t KartVariantBytes[2];
// The front-end game type: 6 for a two-player game started from the menus
// (its end shows the two-player screen rather than the emblem check), else 0.
constexpr uint8_t kGameTypeVersus = 6;

// The front end also: calls PollReturnToTitleRequest every frame (a request
// taken resets the menus to the title page and ends the front end with -2);
// makes the card indicator task when none exists; lets loads after the menus
// show the now-loading screen (LoadingScreenMode 1); and B on the title page
// sets FrontEndDirectEntry and ends the front end, back to the title's entry.
// In the two-player choice pages, START newly pressed on pad port 1 sets
// PadSwapPlayer to 2 and records the controller manager's start slot; leaving
// those pages sets it back to 0.

// The attract demo: unscripted ("idle"), the title page left without pad input
// for the wait hands a demo over (DemoMode 1, a stage of the demo table, one
// player, GameNextState 9); the demo's end returns to the title. The wait is
// AttractDemoWaitFrames at the first start and after a demo, and twice that
// when a game or mode has just returned to the title (TitleEntryKind 1 or 2).
// 0 turns the attract demo off.
constexpr int32_t kAttractDemoWaitFrames = 1200;  // 20 seconds
extern int32_t AttractDemoWaitFrames;

// Plays the menu voice of the line for the menu voice character (save byte 19);
// nothing outside the table or for a negative entry.
void PlayMenuCharacterVoice(int32_t line);

// The front end's modes, selected by the mode table's ADVERTISE and TITLE rows
// through the front-end hooks.
extern ModeDescriptor AdvertiseMode;  // "ADVERTIZ", kind 3
extern ModeDescriptor TitleMode;      // "TITLE   ", kind 1
