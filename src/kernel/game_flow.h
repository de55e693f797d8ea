// Game-flow state shared by the main state machine, the in-game sequence, the
// stage session, the story sequence and the save data.
//
// The in-game sequence controller (src/kernel/sequence.h) and the stage session
// (src/kernel/stage_session.h) use these variables; until the story sequence and the
// save data land, this module keeps theirs too.
#pragma once
#include <cstddef>
#include <cstdint>

#include "port/pad.h"  // PlayerInputWay

// In-game sequence variables.
extern int16_t SequenceState;
extern int16_t CurrentStage;
extern int16_t PlayInterruptCode;
extern uint8_t DemoMode;  // 0 none, 1 playback, 2 recording, 3 playback requested
extern uint8_t TwoPlayerMode;
extern uint8_t MissionNumber;
extern uint8_t CardWarningActive;
extern uint8_t PomuKeyTaken;  // the stage's key has been taken
// Things a stage does once: bit 0x100 the first key box opened after the key
// was taken, 0x200 the second. Cleared at a stage start that keeps no counters.
extern uint32_t StageOnceFlags;
extern uint8_t FinalChainActive;
extern int32_t ReturnToTitleRequest;

// Characters: player 1 and 2's character numbers, and a pending choice for player 1
// (-2 none) that is taken when its enable word is 1.
extern int8_t PlayerCharacter[2];
// Per player slot, written by the versus character menus: 1 when the family's
// alternative character was chosen, and the costume (0 normal).
extern uint8_t AltCharacterBytes[2];
extern uint8_t CostumeBytes[2];
extern int32_t PendingCharacterChoice;
extern int32_t PendingCharacterEnabled;

// The three result bytes of the stage session (cleared to 0, 0, 0xFF).
extern uint8_t StageResultBytes[3];

// Story sequence.
extern uint8_t StoryNumber;  // 0 none, 1-15
extern uint8_t StoryStep;
extern uint8_t StoryPreviousStep;
extern uint8_t MiniEventPending;
extern uint8_t MiniEventEnabled;  // set to 1 on entering the front end

// Front end: the game type byte (6 is the two-player battle type).
extern uint8_t FrontEndGameType;
// What the front end's menus hand to the modes they start: the garden's entry
// kind (0 lobby, 1 race entrance, 2 karate), the two-player treasure-hunt
// variant (1 single piece in two-player play, 0 the one-player rules) and the
// play sub-mode (0: the normal play; the menus start no other).
extern uint8_t GardenEntryKind;
extern uint8_t HuntVariantByte;
extern uint8_t PlaySubModeByte;

// The port's in-play flag and its restore marker: set when a play session
// starts; the pause menu clears the flag at its first frame and puts it back on
// resume, and the garden sets it in its play state and clears it as it fades
// out or quits.
extern uint8_t PortInPlayFlag;
extern uint8_t PortInPlayRestoreMarker;

// The save slot byte (0xFF none). The save record itself is src/kernel/save_record.h's.
extern uint8_t ActiveSaveSlotByte;

// The players' input ways (PlayerInputWay) are the pads' (port/pad.h).

// The in-game sequence (src/kernel/sequence.h).
int32_t GameSequenceStep();  // 0 continue, 1 stage done, -1 back to the menus, -2 to the title
// The two input-hold flags: while either is set, the read-error check skips its
// menu-input update. ResetGameFlowLatches clears both and nothing else (a
// pending return to the title stays pending).
extern uint8_t InputHoldFlags[2];
void ResetGameFlowLatches();

// The event input byte: 1 while a cut-scene event loads and plays, 0 after.
extern uint8_t EventInputByte;
// The display-pass code: how the display passes run; the event mode sets 2
// while it loads an event.
extern int32_t DisplayPassCode;
