// The story sequence: fifteen fixed lists of commands (play a cut-scene event,
// play a stage with a character, back to the title, the ending). The main state
// machine runs one command each time it enters its story state; a cleared stage
// advances the story (src/kernel/sequence.cpp) and arms the mini event of the next
// stage (src/event/mini_event.h).
#pragma once
#include <cstdint>

#include "src/event/event_mode.h"

struct StoryCommand {
    uint8_t kind;  // 0 event, 1 stage, 2 back to the title, 3 ending
    uint8_t character;
    uint8_t stage;
    uint8_t unused;
    int16_t event;
    int16_t followUps[3];  // -1 none
};
static_assert(sizeof(StoryCommand) == 12, "StoryCommand is 12 bytes");

// The commands of story n (1-15) and their count; null for other numbers.
const StoryCommand* StoryTable(int32_t story, int32_t* count);

// The count of cut-scene events queued for the event mode (EventQueue,
// src/event/event_mode.h: first the event, then its follow-ups), and the flag
// raised when an ending event is replaced by the in-engine ending's event.
extern int32_t EventQueueCount;
extern uint8_t InEngineEndingEvent;

void StepStorySequence();
void RunStoryCommand(const StoryCommand& command);
void SetCurrentStage(int16_t stage);

// 1 when a mini event is pending, a story runs and the current stage and player
// 0's character have a mini event.
int32_t IsMiniEventPending();
// The mini event of (stage, character), or -1.
int32_t MiniEventFor(int32_t stage, int32_t character);
// Loads and starts the pending mini event, if any, and clears the pending flag.
void StartPendingMiniEvent();
