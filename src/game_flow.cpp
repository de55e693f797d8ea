#include "src/game_flow.h"

#include <cstdio>
#include <cstring>

#include "src/main_gc.h"
#include "src/mode.h"
#include "src/task.h"

int16_t SequenceState = 0;
int16_t CurrentStage = 0;
int16_t PlayInterruptCode = 0;
uint8_t DemoMode = 0;
uint8_t TwoPlayerMode = 0;
uint8_t MissionNumber = 0;
uint8_t CardWarningActive = 0;
uint8_t GardenKeyCollected = 0;
uint8_t FinalChainActive = 0;
int32_t ReturnToTitleRequest = 0;

int8_t PlayerCharacter[2] = {0, 0};
int32_t PendingCharacterChoice = -2;
int32_t PendingCharacterEnabled = 0;

uint8_t StageResultBytes[3] = {0, 0, 0xFF};

uint8_t StoryNumber = 0;
uint8_t StoryStep = 0;
uint8_t StoryPreviousStep = 0;
uint8_t MiniEventPending = 0;
uint8_t MiniEventEnabled = 0;

uint8_t FrontEndGameType = 0;

uint8_t SaveGameData[kSaveGameDataSize] = {};
uint8_t ActiveSaveSlotByte = 0xFF;

int32_t PlayerInputWay[2] = {0, 0};

int32_t SequencePlayFrames = 300;

namespace {
// Offset of the emblem count byte in the save record.
constexpr size_t kEmblemCountOffset = 0;
int32_t g_framesPlayed = 0;
bool g_modeLoaded = false;
}  // namespace

uint8_t SavedEmblemCount() { return SaveGameData[kEmblemCountOffset]; }
void SetSavedEmblemCount(uint8_t count) { SaveGameData[kEmblemCountOffset] = count; }

int32_t SequenceFramesPlayed() { return g_framesPlayed; }

int32_t GameSequenceStep() {
  if (SequenceState == 0) {
    // Load the stage's mode; a stage whose mode cannot be loaded is not played.
    char name[16];
    std::snprintf(name, sizeof name, "stg%02d", static_cast<int>(CurrentStage));
    g_framesPlayed = 0;
    g_modeLoaded = LoadModeByName(name, 0);
    if (!g_modeLoaded || CurrentMode == nullptr) {
      g_modeLoaded = false;
      return -1;
    }
    if (CurrentMode->init != nullptr) CurrentMode->init();
    SequenceState = 1;
    return 0;
  }
  if (ReturnToTitleRequest == 1) {
    ReturnToTitleRequest = 0;
    if (g_modeLoaded) FreeCurrentMode();
    FreeObjectTasks();
    g_modeLoaded = false;
    SequenceState = 0;
    g_framesPlayed = 0;
    return -1;
  }
  // One logic step: the stage's exec, the task levels, then the display passes.
  int32_t result = 0;
  if (CurrentMode != nullptr && CurrentMode->exec != nullptr) result = CurrentMode->exec();
  ExecAllTaskLevels();
  DisplayAllTasks();
  ++g_framesPlayed;
  if (result == 0 && g_framesPlayed < SequencePlayFrames) return 0;
  if (g_modeLoaded) FreeCurrentMode();
  FreeObjectTasks();
  g_modeLoaded = false;
  SequenceState = 0;
  g_framesPlayed = 0;
  if (result == -2) return -2;
  if (result == -1) return -1;
  return 1;
}

void StepStorySequence() {
  // The story tables are not here yet: every story is one stage (stage 3), after
  // which the sequence ends and the game returns to the title.
  if (StoryStep == 0) {
    StoryPreviousStep = StoryStep;
    StoryStep = 1;
    CurrentStage = 3;
    GameMainState = 4;  // prepare and play the stage
    return;
  }
  StoryNumber = 0;
  StoryStep = 0;
  GameMainState = 2;
}

void ResetGameFlowLatches() {
  ReturnToTitleRequest = 0;
  PlayInterruptCode = 0;
}
