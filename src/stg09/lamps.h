// Stage 9's lighting props: the flickering tube ("FLUO"), the signal lamp
// ("SIGNA"), the sweeping searchlight ("SEARCHLIGHT"), the turning warning
// light ("SIREN") and the machine with a blinking lamp ("MECHA"). They carry
// no game logic beyond their animation; the warning light and the machine
// register a collision shape (class 4), the others none. Every loader begins
// with the range test of its placement (168,100 without one) and does nothing
// more when out of range; every destructor is EmptyFunction.
//
// The word after the flags is the tube's flicker counter, the searchlight's
// sweep phase and the warning light's spin angle; the tube keeps its
// brightness (0..1) in scale z and its phase in the action byte (0 lit, 1
// dark); the searchlight's sweep speed is the low 16 bits of angle x.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

void FluoLoad(Task* task);         // "FLUO"
void SignaLoad(Task* task);        // "SIGNA"
void SearchlightLoad(Task* task);  // "SEARCHLIGHT"
void SirenLoad(Task* task);        // "SIREN"
void MechaLoad(Task* task);        // "MECHA"

// ---- The tube ("FLUO"; its exec is the shared FlickerExec)
constexpr float kFluoStartBrightness = 1.0f;
constexpr uint16_t kFluoStartCounter = 51;
void FluoDisplay(Task* task);
// The greys the tube and its light are drawn at for a brightness b:
// min(255, int((0.2 b + 0.8) x 255)) and min(255, int((0.8 b + 0.2) x 255)).
int32_t FluoTubeGrey(float brightness);
int32_t FluoLightGrey(float brightness);
// A grey as an opaque ARGB tint: 0xFF000000 + g x 0x010101.
uint32_t FluoGreyTint(int32_t grey);

// ---- The signal lamp ("SIGNA"; its exec is RangeCheckAndCollide)
void SignaDisplay(Task* task);

// ---- The searchlight
void SearchlightExec(Task* task);
void SearchlightDisplay(Task* task);
// Draws the beam in the depth-sorted pass, never fogged.
void SearchlightBeamDraw(Task* task);
// The head's pitch for a sweep phase: int((sin(phase) + 1) x 45 x 0.5 x
// 182.04444), 0 to 45 degrees in angle units.
int32_t SearchlightPitch(uint16_t phase);
// The beam is queued with its radius plus this margin.
constexpr float kSearchlightBeamMargin = 5.0f;
// The head sits this far along z from the base.
constexpr float kSearchlightHeadZ = 15.75f;

// ---- The warning light ("SIREN"; its exec is the shared SirenExec)
void SirenDisplay(Task* task);
// Draws the turning light in the depth-sorted pass.
void SirenLightDraw(Task* task);
constexpr uint16_t kSirenSpinStep = 0x460;
constexpr float kSirenRadius = 5.0f;
constexpr float kSirenLightMargin = 5.0f;

// ---- The machine ("MECHA"; its exec is RangeCheckAndCollide)
void MechaDisplay(Task* task);
// The lamp's tint at a stage frame: white on frames 0-19 of every 40,
// 0xFF808080 on frames 20-39.
uint32_t MechaLampTint(uint32_t stageFrame);
