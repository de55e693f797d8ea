// The frame driver and the game's main state machine.
//
// `RunFrame` is one application frame: platform client, input, sound, the frame's
// start on the render device, one step of `GameMainStep`, the platform client's
// callbacks, the present and the deferred-free sweep. `GameMainStep` decides which
// game mode runs (front end, in-game sequence, cut-scene events, ending, emblem
// screen, card warnings, logo screens). Start-up and shut-down of the game logic
// (`GameInit`, `SystemInit`, `GameShutdown`) and the view defaults applied after
// every mode live here too.
#pragma once
#include <cstdint>

#include "port/qtx_asyn.h"  // ShowTipsPanel, TipFrame

struct ModeDescriptor;

// Main states.
enum GameMainStates : int32_t {
    MainStateStart = 0,
    MainStateTitleCheck = 1,
    MainStateToFrontEnd = 2,
    MainStatePrepareGame = 4,
    MainStatePlay = 5,
    MainStatePrepareNext = 6,
    MainStateEnterEvent = 7,
    MainStateEvent = 8,
    MainStatePrepareDemo = 9,
    MainStateDemo = 10,
    MainStateStory = 12,
    MainStateFrontEndEntry = 13,
    MainStateFrontEnd = 14,
    MainStateEnterEnding = 15,
    MainStateEnding = 16,
    MainStateEnterEmblem = 17,
    MainStateEmblem = 18,
    MainStateEnterCardWarning = 19,
    MainStateCardWarning = 20,
    MainStateEnterOtherPrint = 21,
    MainStateOtherPrint = 22,
    MainStateEnterCardWarning2 = 23,
    MainStateCardWarning2 = 24,
    MainStateTitleCheck2 = 25,
};

extern int32_t GameMainState;
extern int32_t GameNextState;
extern int32_t GameReturnState;
extern int32_t QuitTaken;
extern uint8_t LogoScreenAllowed;  // 1 at load
extern int32_t FrontEndEntryCount;
extern uint8_t FrontEndDirectEntry;
extern int32_t FrontEndResumePage;
extern uint8_t TitleEntryKind;
extern int32_t ReturnedToTitle;
extern int32_t SaveDataClearPending;  // 1 at load
extern int32_t FirstFrontEndLoad;     // 1 at load
extern int32_t OtherPrintKind;
extern uint16_t ShownEmblemCount;
extern void* MenuButtonTexture;
extern int32_t DebugEnabled;
extern int32_t DebugInfiniteRings;

// The loading overlay's switches set when a game is prepared (ShowTipsPanel,
// TipFrame) are the loading screen's (port/qtx_asyn.h).

// Frame counting: logic steps per frame (1 in normal play) and the global count.
extern int32_t LogicStepsPerFrame;
extern uint32_t GlobalFrameCounter;
// Advances the stage frame counter by the frame's logic steps (not while the
// world is frozen); the main frame calls it after the game's step.
void AdvanceStageFrameCounter();
// The frame's counting after the game's step, as the main frame does it: the
// frame mark, the stage frame counter, the game counters' frame count and the
// two frame loads the stage frame reads. Whatever steps a frame in the main
// frame's place calls it too, so clock-driven work sees the frames pass.
void AdvanceFrameClocks();
// What a frame does after reading the pads and before its logic: the sound
// step, the front-end script's switches, the load probes' tick count cleared,
// the full-screen viewport.
void StartFrameLogic();
// The game counters record (frame count advanced by the frame driver).
struct GameCountersRecord {
    uint32_t frameCount;
    uint32_t logicFrames;
};
extern GameCountersRecord GameCounters;
extern GameCountersRecord* GameCountersPtr;  // set by `SystemInit`

extern uint32_t DrawnFrameCount;  // frames presented
extern uint32_t ClearColour;      // colour of the frame's clear (ARGB)

// Buffers made by `SystemInit` (game blocks; null before and after).
extern void* TextureTableBuffer;
extern void* TextureInfoPoolBuffer;
extern void* ShapeMotionWorkBuffer;
extern void* ChunkVertexBuffer;
extern void* MatrixStackBuffer;
extern void* EffectBuffer;

int32_t RunFrame();
int32_t GameMainStep();
void GameInit();
void SystemInit();
void GameShutdown();
void ResetViewDefaults();
// After a mode ends: the mode's texture lists, the session's own textures and
// every cached texture are released, then the view defaults come back.
void ModeCleanUp();
void CheckEmblemGet();

// Restores every variable of this module to its value at program load (tests and
// a second start in the same process).
void ResetMainStateForStart();
