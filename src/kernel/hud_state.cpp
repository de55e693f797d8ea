#include "src/kernel/hud_state.h"

uint8_t DisplaySwitches[2] = {1, 0};
uint8_t HudVisible = 1;
uint8_t HudRingPlayer = 0;
uint8_t HudStatusByte = 0;
uint8_t HudFlags = 0;
uint8_t HudMissionBytes[3] = {};
uint8_t HudMissionMirror[3] = {};
uint8_t HudPartFlags[4] = {1, 1, 1, 1};
int32_t HudLivesCharacter = 0;
VxTexlist* LivesIconTexlists[kLivesIconKinds] = {};
uint8_t HudClockFlag = 0;
uint8_t StageClockStopped = 0;
float HudDepth = 0.0f;
VxTexlist* HudDigitTexlist = nullptr;
uint8_t PressStartCaptionFlag = 1;
int32_t TechniqueCount = 0;
