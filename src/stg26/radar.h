// Stage 26's fog radar ("FogRaderExec", one-player play only): tints the
// whole screen with a pulsing colour and beeps from the nearer patrol robot.
// Green and slow while a seen robot is within 300, green and fast within
// 150, red and fast while a robot pursues or raises the alarm; a robot in
// its cool-down counts as no nearer than 150. Only robots that exist count.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

namespace stg26 {

constexpr uint32_t kRadarGreen = 0x10A020u;
constexpr uint32_t kRadarRed = 0xA02010u;
constexpr int32_t kRadarBeepEffect = 0x0003;
constexpr int32_t kRadarBeepVolume = 100;
constexpr int32_t kRadarHiddenBeepVolume = 66;
constexpr int32_t kRadarPulseTop = 60;
constexpr float kRadarNearRange = 150.0f;
constexpr float kRadarFarRange = 300.0f;

// The radar's globals (cleared by CreateFogRadar).
struct FogRadarState {
    int32_t on;
    uint32_t colour;  // 0x00RRGGBB
    float speed;
};
extern FogRadarState FogRadar;
extern Task* FogRadarTask;

// Creates "FogRaderExec" (level 3) with its third display; clears the robot
// table, the on flag, the pulse level and direction. Null when the task or
// its work cannot be had (no radar).
Task* CreateFogRadar();
void FogRaderExec(Task* task);
void FogRadarDisplay(Task* task);
// The pulse level (0..60) and direction (0 rising, 1 falling) of the task.
uint16_t& FogRadarLevel(Task* task);
uint8_t& FogRadarFalling(Task* task);

}  // namespace stg26
