// Stage 12's fixed yard pieces that are neither shuttles nor signals: the
// pulsing lamps ("LIGHT", "LIGHTW"), the shutters that blow open once their
// group's dynamite charges are gone ("SHUT" 110 wide and scoring, "SHUTS" 70
// wide), the plain wall ("WALL") and the signboards with a blinking light
// ("DUMMY", "SIGN"; one load for both rows).
//
// Every loader begins with the range test of its placement (168,100 without
// one) and does nothing more when out of range. Models and piece tables are
// stage data (src/stg12/stg12_data.h); a missing model draws a plain box in
// its place, a missing piece table makes no pieces.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct CollisionShape;

void YardLightLoad(Task* task);      // "LIGHT"
void YardLightWideLoad(Task* task);  // "LIGHTW"
void ShutterLoad(Task* task);        // "SHUT"
void ShutterSmallLoad(Task* task);   // "SHUTS"
void YardWallLoad(Task* task);       // "WALL"
void YardSignLoad(Task* task);       // "DUMMY" and "SIGN"

// ---- The lamps: the exec is PulsingLampExec (src/stagecommon/
// stage_services.h: the word after the flags grows by 512 a frame); the lamp
// model is tinted from 0xFF606060 to white by |sin(counter)|, so it pulses
// twice every 128 frames.
void YardLightDisplay(Task* task);
void YardLightWideDisplay(Task* task);
constexpr uint32_t kYardLightDim = 0xFF606060u;
// The lamp's tint for a counter value.
uint32_t YardLightTint(uint16_t counter);

// ---- The shutters: the placement's x angle low byte is the dynamite group
// (0: none, never opens), the action byte 1 once opened. An opened shutter
// marks bit 0x80 of its next-action byte, counts frames in ObjectWork byte 3
// and after 6 of them is gone for good.
void ShutterExec(Task* task);
void ShutterSmallExec(Task* task);
void ShutterDisplay(Task* task);
void ShutterDestructor(Task* task);
constexpr float kShutterWidth = 110.0f, kShutterSmallWidth = 70.0f, kShutterHeight = 60.0f;
constexpr int32_t kShutterScore = 20, kShutterPieces = 5, kShutterOpenFrames = 6;
constexpr float kShutterPieceSpeed = 1.2f, kShutterPieceSpin = 0.7f, kShutterPieceLift = 0.7f;
constexpr uint32_t kShutterPieceFlags = 0x2040;
constexpr uint8_t kShutterOpened = 1, kShutterGoneMark = 0x80;
constexpr int32_t kShutterClass = 4;
// The shutters' shapes: a box as wide as the shutter, kShutterHeight high,
// standing on the placement (class mask 0x77).
extern const CollisionShape kShutterShape;
extern const CollisionShape kShutterSmallShape;

// ---- The wall: the common model object (action byte 4, chunk model in the
// velocity-work slot, texture list in the aux-work slot) with one box.
extern const CollisionShape kYardWallShape;

// ---- The signboards: exec RangeCheckAndCollide; nothing drawn when the sign
// is behind the camera by more than its board's radius + 10.
void YardSignDisplay(Task* task);
constexpr float kSignBehindMargin = 10.0f;
