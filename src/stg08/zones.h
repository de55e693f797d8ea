// Stage 8's smaller objects: the ceiling lights ("LIGHT", drawn in one batch
// per viewport by the task "ManDraw"), the turning fan ("FUN"), the coloured
// floor panel ("PANELAREA"), the updrafts ("WIND", "WIND2"), the fog zones
// ("FOGSW") and the pickable object ("PIC"). Every loader begins with the
// range test of its placement's range (168,100 without a placement) and does
// nothing more when out of range.
//
// The lamp queue: each light in range queues itself in each viewport's first
// display pass (unless it lies more than 25 units behind the eye, or 256
// lights are queued already); the "ManDraw" task (level 4) draws the queue
// with the fog off and empties it after every viewport's draw, so that each
// viewport draws its own lights once.
//
// The updrafts: a player in the zone, not rising faster than 1.0, buzzes its
// controller (38, 1 frame, strength 2) when its timer had run out, and the
// timer becomes 9; while the timer runs the player is pushed up by 0.4
// (action 8). "WIND"'s zone is |x| < 165, |z| < 90 and y < 20 in the object's
// frame; "WIND2"'s |x|, |y|, |z| below the placement's scales.
//
// The fog zones: while player 0 is inside the box (|x|, |y|, |z| below the
// placement's scales, in the object's frame) bit 0 of the stage background's
// next-action byte is set (fog B), else cleared; unloading the zone clears it.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

void LightLoad(Task* task);      // "LIGHT"
void FunLoad(Task* task);        // "FUN"
void PanelAreaLoad(Task* task);  // "PANELAREA"
void WindLoad(Task* task);       // "WIND"
void Wind2Load(Task* task);      // "WIND2"
void FogSwitchLoad(Task* task);  // "FOGSW"
void PicLoad(Task* task);        // "PIC"

// ---- Lights
void LightExec(Task* task);
void LightQueue(Task* task);
void ManDrawDisplay(Task* task);
void ManDrawDestructor(Task* task);
// The pulse phase grows by this much a frame.
constexpr uint16_t kLightPulseStep = 512;
constexpr int32_t kLampQueueCapacity = 256;
// A light farther than this behind the eye is not queued.
constexpr float kLampBehindEye = 25.0f;
// The lamp queue: its entries and count, and the "ManDraw" task (or null).
struct LampQueueEntry {
    VxVector position;
    int32_t angleY;
    uint16_t phase;
};
int32_t LampQueueCount();
const LampQueueEntry* LampQueueEntries();
extern Task* ManDrawTask;
// The glow's colour at a pulse phase: white with alpha |sin(phase)| x 255.
uint32_t LampGlowColour(uint16_t phase);

// ---- Fan
void FunExec(Task* task);
void FunDisplay(Task* task);
constexpr uint16_t kFanSpinStep = 0x600;
constexpr int32_t kFanEffect = 0x05, kFanEffectFrames = 10;

// ---- Floor panel
void PanelAreaExec(Task* task);
void PanelAreaDisplay(Task* task);
// The colour choice of an X angle: ((x >> 4) & 0xF) mod 3 plus (x & 0xF)
// mod 3, mod 3.
int32_t PanelColourOf(int32_t angleX);

// ---- Updrafts
// 1 when `point` lies in the zone of the updraft's kind.
int32_t WindZoneTest(const ObjectWork* wind, const VxVector* point);
void WindExec(Task* task);
constexpr float kWindHalfX = 165.0f, kWindHalfZ = 90.0f, kWindTop = 20.0f;
constexpr int32_t kWindFrames = 9;
constexpr float kWindPush = 0.4f, kWindMostRise = 1.0f;
constexpr int32_t kWindBuzzValue = 38, kWindBuzzFrames = 1, kWindBuzzStrength = 2;
// A player's push timer (player 0: the word after the flags; player 1: the
// fourth byte).
int32_t WindTimerOf(const ObjectWork* wind, int32_t player);

// ---- Fog zones
// 1 when player 0 stands inside the zone.
int32_t FogZoneTest(const ObjectWork* zone);
void FogSwitchExec(Task* task);
void FogSwitchDestructor(Task* task);

// ---- Pickable object
constexpr int32_t kPickValue = 512;
constexpr uint32_t kPickFlags = 4;
