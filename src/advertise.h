// The front end (the ADVERTISE mode, "ADVERTIZ", kind 3) and the title (TITLE,
// kind 1).
//
// The menus themselves come later. This front end is scripted: after a number of
// frames it hands a stage or a story command to the main state machine, posts the
// quit, goes back to the title, or simply waits. The script comes from
// `SetFrontEndScript`, else from the environment variable KORVALE_FRONTEND read
// when the front end starts:
//   "idle"                 wait (the default); pad 0 drives it meanwhile: up or
//                          right and down or left choose a stage (0-59, 3 at
//                          first), START (Return on the keyboard) plays it
//   "stage:N[:F][:2p]"     play stage N after F frames (default 60); "2p": in
//                          two-player play
//   "mode:NAME[:F]"        play the stage mode NAME (a mode-table name such as
//                          "stg00") after F frames, through the same session
//                          path as a stage; it plays as stage NN for a name
//                          "stgNN", else as stage 0
//   "demo:NAME[:F]"        as "mode:", in demo playback: the stage's demo
//                          input file (as for a numbered stage) drives the players
//   "story:N[:F]"          start story sequence N after F frames
//   "quit[:F]"             post the quit after F frames
//   "title[:F]"            go back to the title after F frames
// KORVALE_SAVE_FILE=N (1-99) makes the first front end of the run load save file
// N, or start a new game in it when the file is missing or damaged.
#pragma once
#include <cstdint>

struct ModeDescriptor;

struct FrontEndScript {
    enum Kind : int32_t { Idle, Stage, Story, Quit, Title, Mode, Demo };
    Kind kind = Idle;
    int32_t value = 0;  // the stage or story number; for Mode the stage it plays as
    int32_t afterFrames = 60;
    char modeName[16] = {};  // Mode, Demo: the mode's name, 1-15 letters, digits or '_'
    bool twoPlayer = false;  // Stage: two-player play
};

// Parses a script text as above; false (and `out` untouched) when it is not one.
bool ParseFrontEndScript(const char* text, FrontEndScript* out);
// Sets the script used from the next front-end start; ClearFrontEndScript goes back
// to the environment.
void SetFrontEndScript(const FrontEndScript& script);
void ClearFrontEndScript();

// Frames the current front end has run, and how often it was started.
int32_t FrontEndFrames();
int32_t FrontEndStarts();
// The stage the keys have chosen.
int32_t FrontEndKeyStage();

extern ModeDescriptor AdvertiseMode;
extern ModeDescriptor TitleMode;
