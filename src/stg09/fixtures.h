// Stage 9's remaining fixtures: the short and the long fence ("FENCES",
// "FENCEL") that only stand and block, the floor panel ("PANEL") that
// becomes part of the ground, the roller ("ROLL") that turns in place with a
// whirring sound, and the invisible sound spot ("SE") that keeps an ambient
// sound going around it while it is in range. Objects that only need their
// range test and their collision ("SIGNA", "MECHA") take RangeCheckAndCollide
// of src/stagecommon/stage_services as their exec.
//
// Every loader begins with the range test of its placement (168,100 without
// one) and does nothing more when out of range.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

void FenceShortLoad(Task* task);  // "FENCES"
void FenceLongLoad(Task* task);   // "FENCEL"
void PanelLoad(Task* task);       // "PANEL"
void RollLoad(Task* task);        // "ROLL"
void SoundSpotLoad(Task* task);   // "SE"

// ---- Fences: the velocity-work slot borrows the model, the aux-work slot
// the texture list (both stage data); exec and destructor are the shared
// static model's.
void FenceDisplay(Task* task);

// ---- The roller: the word after the flags is its roll angle, scale x its
// turning speed in degrees a frame.
void RollExec(Task* task);
void RollDisplay(Task* task);
// The roll angle's step for a speed in degrees: int(speed x 182.04445).
int32_t RollStep(float degreesPerFrame);
constexpr int32_t kRollEffect = 0xC, kRollEffectFrames = 20;
constexpr float kRollRadius = 100.0f, kRollHalfLength = 20.0f;

// ---- The sound spot: angle x bit 0 chooses the sound.
void SoundSpotExec(Task* task);
constexpr int32_t kSoundSpotEffectOdd = 0x9, kSoundSpotEffectEven = 0xD, kSoundSpotFrames = 10;
// The sound of a spot by its angle x.
int32_t SoundSpotEffect(int32_t angleX);
