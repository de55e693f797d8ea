// DITCH, a trench with two bars stepping up and down in it (stage 22's row 72,
// stage 24's row 83): every 11th frame each bar steps 9.4; a rising bar jumps
// back to -9.4 above 0.1, a sinking one to -37.6 below -50. The bar that
// stepped last (bar A) flashes from black to white over the next five frames.
//
// Its models are the stage's own, looked up under "korvaleStg" + the stage's
// two digits + "Ditch" + "Base" / "Bar"; a missing model draws as a plain box
// (said once).
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct VxObject;

constexpr float kDitchStep = 9.4f;
constexpr int32_t kDitchStepFrames = 11;  // a step when the counter passes 10
constexpr float kDitchTop = 0.1f, kDitchRiseRestart = -9.4f;
constexpr float kDitchBottom = -50.0f, kDitchSinkRestart = -37.6f;
constexpr float kDitchBaseY = -0.2f;
constexpr float kDitchRange = 168100.0f;

// The bars' offsets (A in scale x, B in scale y) and the frame counter.
float DitchBarA(const Task* task);
float DitchBarB(const Task* task);
// The flash of bar A: h = 1 - 2 x counter / 10, clamped to 0..1.
float DitchFlashOf(const Task* task);

// The data-module names of a stage's ditch models (item 0 base, 1 bar).
const char* DitchModelName(int32_t stage, int32_t item);
// Tests: models in place of the data module's for every stage (null: the data's).
extern VxObject* DitchModelOverride[2];

void LoadDitch(Task* task);  // "DITCH"
void DitchExec(Task* task);
void DitchDisplay(Task* task);
