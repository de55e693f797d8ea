// Stage 11's (and stage 58's) small fixtures: the flickering strip lamp
// ("FLUO"), the turning warning light ("SIREN"), the sign with a blinking
// lamp ("SIGNA"), the machine with a blinking light ("MECHA"), the fixed gate
// and fences ("SGOAL", "FENCES", "FENCEL") and the invisible sound source
// ("SE"). None of them can be destroyed; all leave by their range test.
//
// Every loader begins with the range test of its placement (168,100 without
// one) and does nothing more when out of range. Models and texture lists are
// stage data (src/stg11/stg11_data.h); a missing model draws a plain box in
// its place (said once).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct CollisionShape;

void ObjectFenceL11(Task* task);  // "FENCEL"
void ObjectFenceS11(Task* task);  // "FENCES"
void ObjectSiren11(Task* task);   // "SIREN"
void ObjectFluo(Task* task);      // "FLUO"
void ObjectMecha(Task* task);     // "MECHA"
void ObjectSigna(Task* task);     // "SIGNA"
void ObjectSGoal(Task* task);     // "SGOAL"
void ObjectSe11(Task* task);      // "SE"

// All the fixtures' collision is class 4.
constexpr int32_t kStg11SceneryClass = 4;

// ---- The strip lamp: exec FlickerExec (src/stagecommon/stage_execs.h); the
// action byte is lit (0) or dark (1), scale z the brightness (0..1) and the
// word after the flags the frame timer.
constexpr float kFluoLitBrightness = 1.0f;
constexpr uint16_t kFluoFirstTimer = 51;
// Nothing is drawn while the lamp lies more than this behind the camera
// (view-space z above it).
constexpr float kFluoBehindLimit = 35.0f;
void FluoLampDisplay(Task* task);
// The greys of the tube and of its glow for a brightness b:
// min(255, int((0.2 b + 0.8) x 255)) and min(255, int((0.8 b + 0.2) x 255)),
// and a grey as opaque ARGB.
int32_t FluoTubeGreyOf(float brightness);
int32_t FluoGlowGreyOf(float brightness);
uint32_t FluoOpaqueGrey(int32_t grey);

// ---- The warning light: exec SirenExec (the word after the flags is the
// lamp's turn angle, +0x460 a frame); the lamp is queued for the sorted pass
// at its model's radius + 5 and drawn with the fog off.
constexpr uint16_t kSiren11TurnStep = 0x460;
constexpr float kSiren11QueueMargin = 5.0f;
void Siren11Display(Task* task);
// The queued draw of the turning lamp.
void Siren11LampDraw(Task* task);
extern const CollisionShape kSiren11Shape;

// ---- The sign: exec RangeCheckAndCollide; nothing drawn while it lies more
// than 25 behind the camera; its lamp (at the lamp node's offset) is tinted
// with BlinkingGreyColour.
constexpr float kSignaBehindLimit = 25.0f;
void Signa11Display(Task* task);

// ---- The machine: exec RangeCheckAndCollide; its lamp, drawn with the
// second texture list at (-6.85, 27.2, 7.25), is white on frames 0-19 of
// every 40 and 0xFF808080 on frames 20-39.
void Mecha11Display(Task* task);
uint32_t Mecha11LampTint(uint32_t frame);
constexpr VxVector kMecha11LampOffset = {-6.85f, 27.2f, 7.25f};
extern const CollisionShape kMecha11Shape;

// ---- The gate and the fences: the placed-model objects (mesh model in the
// velocity-work slot, texture list in the aux-work slot, both borrowed and
// forgotten by the destructor); exec RangeCheckAndCollideIfSolid.
constexpr int32_t kSGoalShapeCount = 5, kFenceSShapeCount = 1, kFenceLShapeCount = 3;
extern const CollisionShape kSGoalShapes[kSGoalShapeCount];
extern const CollisionShape kFenceSShapes[kFenceSShapeCount];
extern const CollisionShape kFenceLShapes[kFenceLShapeCount];

// ---- The sound source: every frame effect 0x0E at its position for 10
// frames (priority 1), so it sounds while it is loaded.
constexpr int32_t kSe11Effect = 0x0E, kSe11Frames = 10, kSe11Priority = 1;
void Se11Exec(Task* task);
