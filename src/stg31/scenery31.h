// Stage 31's scenery and spikes: YASI (row 65), a palm tree; HANA (row 66), a
// flower whose head turns in bursts; HANA2 (row 67), a flower that bobs; TOGE
// (row 68), spikes that hurt only a player coming down onto them; KUSA (row
// 69), grass; ROCK (row 70), a land entry; KAGE (row 71), a flat decoration;
// TP1 and TP2 (rows 72, 73), posts.
//
// KUSA, KAGE, TP1 and TP2 are common objects drawn by ComObjectMeshDisplay.
// The spikes follow player 0 alone: without player 0 they stay harmless.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

namespace stg31 {

// HANA: the head turns this much a frame for the first 10 frames of each 20.
constexpr uint16_t kHanaTurnStep = 1280;
constexpr uint32_t kHanaTurnPeriod = 20, kHanaTurnFrames = 10;
// TOGE: the shape's strength bits, the hurting bits among them, the height
// player 0 must be above the base for them to hurt, and the hit sound's
// cool-down.
constexpr uint8_t kTogeStrength = 0x34;
constexpr uint8_t kTogeHurtBits = 0x03;
constexpr float kTogeArmHeight = 15.0f;
constexpr uint16_t kTogeSoundCoolDown = 30;
constexpr int32_t kTogeHitEffect = 0x00;

// HANA2's head lift at frame counter f: up 1.5 over 20 frames, down over 15,
// at rest for 5.
float Hana2Lift(uint32_t frame);
// HANA's head turn word.
uint16_t HanaTurnOf(const Task* task);

void LoadYasi(Task* task);  // "YASI"
void YasiDisplay(Task* task);
void LoadHana(Task* task);  // "HANA"
void HanaExec(Task* task);
void HanaDisplay(Task* task);
void LoadHana2(Task* task);  // "HANA2"
void Hana2Exec(Task* task);
void Hana2Display(Task* task);
void LoadToge(Task* task);  // "TOGE"
void TogeExec(Task* task);
void TogeDisplay(Task* task);
void LoadKusa(Task* task);  // "KUSA"
void LoadRock(Task* task);  // "ROCK"
void LoadKage(Task* task);  // "KAGE"
void LoadTp1(Task* task);   // "TP1"
void LoadTp2(Task* task);   // "TP2"

}  // namespace stg31
