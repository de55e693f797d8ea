// Game-flow state shared by the main state machine, the in-game sequence, the
// stage session, the story sequence and the save data.
//
// Until the in-game sequence controller, the stage session, the story sequence
// and the save data land, this module keeps their variables and a minimal
// sequence: a play session loads the stage's mode ("stg%02d"), runs its init, and
// then one logic step per frame (the mode's exec and the task levels 0 to 5, then
// the display passes) for a fixed number of frames, after which it frees the mode
// and reports the stage as cleared. Their later modules replace these insides.
#pragma once
#include <cstddef>
#include <cstdint>

// In-game sequence variables.
extern int16_t SequenceState;
extern int16_t CurrentStage;
extern int16_t PlayInterruptCode;
extern uint8_t DemoMode;          // 0 none, 1 playback, 2 recording, 3 playback requested
extern uint8_t TwoPlayerMode;
extern uint8_t MissionNumber;
extern uint8_t CardWarningActive;
extern uint8_t GardenKeyCollected;
extern uint8_t FinalChainActive;
extern int32_t ReturnToTitleRequest;

// Characters: player 1 and 2's character numbers, and a pending choice for player 1
// (-2 none) that is taken when its enable word is 1.
extern int8_t PlayerCharacter[2];
extern int32_t PendingCharacterChoice;
extern int32_t PendingCharacterEnabled;

// The three result bytes of the stage session (cleared to 0, 0, 0xFF).
extern uint8_t StageResultBytes[3];

// Story sequence.
extern uint8_t StoryNumber;        // 0 none, 1-15
extern uint8_t StoryStep;
extern uint8_t StoryPreviousStep;
extern uint8_t MiniEventPending;
extern uint8_t MiniEventEnabled;   // set to 1 on entering the front end

// Front end: the game type byte (6 is the two-player battle type).
extern uint8_t FrontEndGameType;

// Main save data: the whole record, its emblem count byte and the save slot byte.
constexpr size_t kSaveGameDataSize = 13476;
extern uint8_t SaveGameData[kSaveGameDataSize];
extern uint8_t ActiveSaveSlotByte;  // 0xFF none
uint8_t SavedEmblemCount();
void SetSavedEmblemCount(uint8_t count);

// The players' input ways (0 keyboard, non-zero a controller).
extern int32_t PlayerInputWay[2];

// Sequence entry points called by the main state machine.
int32_t GameSequenceStep();       // 0 continue, 1 stage done, -1 back to title, -2 quit to title
void StepStorySequence();       // stand-in: a story is stage 3, then the title
void ResetGameFlowLatches();      // return-to-title and demo latches

// Frames a stand-in play session lasts before the stage counts as cleared.
extern int32_t SequencePlayFrames;
// Frames of play run by the current session (0 when none runs).
int32_t SequenceFramesPlayed();
