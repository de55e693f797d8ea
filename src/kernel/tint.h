// The game's colour tint tables and the frame driver's tint step: the event,
// movie, stage and mini-event tables of time windows (port/vx_tint.h), looked up
// by their keys; a key without a row gives white.
#pragma once
#include <cstdint>

// Counted by the frame driver: 0 in main state 9, one more per frame in state 10.
extern int32_t TintCounter;
// 1 when the current stage takes the stage tint outside the demo states.
extern uint8_t StageTintSwitch;
// The cut-scene event being played (-1 for none) and its frame, set by the event
// mode; the frame's tint step reads them.
extern int32_t CurrentEvent;
extern float CurrentEventFrame;

void ApplyEventTint(int32_t event, float frame);
void ApplyMovieTint(int32_t movie, float frame);
void ApplyStageTint(float time);
void ApplyMiniEventTint(int32_t miniEvent, float frame);

// The tint for the next frame from the main state (after the present).
void PrepareFrameTint();
