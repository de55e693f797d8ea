#include "src/kernel/game_flow.h"

#include <cstdio>
#include <cstring>

#include "src/kernel/main_gc.h"

int16_t SequenceState = 0;
int16_t CurrentStage = 0;
int16_t PlayInterruptCode = 0;
uint8_t DemoMode = 0;
uint8_t TwoPlayerMode = 0;
uint8_t MissionNumber = 0;
uint8_t CardWarningActive = 0;
uint8_t PomuKeyTaken = 0;
uint32_t StageOnceFlags = 0;
uint8_t FinalChainActive = 0;
int32_t ReturnToTitleRequest = 0;
uint8_t EventInputByte = 0;
int32_t DisplayPassCode = 0;

int8_t PlayerCharacter[2] = {0, 0};
uint8_t AltCharacterBytes[2] = {0, 0};
uint8_t CostumeBytes[2] = {0, 0};
int32_t PendingCharacterChoice = -2;
int32_t PendingCharacterEnabled = 0;

uint8_t StageResultBytes[3] = {0, 0, 0xFF};

uint8_t StoryNumber = 0;
uint8_t StoryStep = 0;
uint8_t StoryPreviousStep = 0;
uint8_t MiniEventPending = 0;
uint8_t MiniEventEnabled = 0;

uint8_t FrontEndGameType = 0;
uint8_t GardenEntryKind = 0;
uint8_t HuntVariantByte = 0;
uint8_t PlaySubModeByte = 0;

uint8_t PortInPlayFlag = 1;
uint8_t PortInPlayRestoreMarker = 1;

uint8_t ActiveSaveSlotByte = 0xFF;

uint8_t InputHoldFlags[2] = {0, 0};

void ResetGameFlowLatches() {
    InputHoldFlags[0] = 0;
    InputHoldFlags[1] = 0;
}
