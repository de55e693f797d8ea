// Stage 32's lesser kinds: BAR (row 70), a land entry; STAGE (row 71), a
// platform whose ground exists only while a player is within 300; BORING
// (row 72), a drill that falls, bounces and is winched up again, shaking the
// camera at each fall's first impact; BLINE (row 73), a running light; FENCE
// (row 75) and POLE (row 78), solid props with blinking lamps; DMARK (row
// 77), a mark on dynamic land; PIC (row 81), the stage's pickable object.
// LIGHTEFF (row 89) is src/stagecommon/light_effect.h's.
//
// A BLINE with no step count (|p1| < |p2| + 0.1) draws nothing.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

namespace stg32 {

constexpr float kStageFloorNear = 300.0f;
constexpr uint32_t kStageFloorSecondLandBits = 0x20;
// BORING.
constexpr float kBoringTop = 160.0f;
constexpr float kBoringBounce = 0.38f;
constexpr float kBoringFall = 0.8f;
constexpr float kBoringDrag = 0.99f;
constexpr uint32_t kBoringLandings = 50;  // winched up once more than this
constexpr float kBoringWinch = 2.0f;
constexpr float kBoringShakeRadius = 50.0f, kBoringShakeStrength = 2.0f;
constexpr int32_t kBoringEffect = 0x07;
constexpr int32_t kBoringVolume = 80, kBoringFrames = 80;
constexpr float kBoringHearing = 500.0f;
// PIC.
constexpr int32_t kPicValue = 0x300;
constexpr int32_t kPicLists = 3;

// BORING's drill height, speed and landing count.
float BoringHeightOf(const Task* task);
float BoringSpeedOf(const Task* task);
uint32_t BoringLandingsOf(const Task* task);
// BLINE's step length and step count (0: nothing is drawn).
float BlineStep(float p2);
int32_t BlineSteps(float p1, float p2);
// PIC's texture list of parameter 1.
int32_t PicListOf(float p1);

void LoadBar(Task* task);         // "BAR"
void LoadStageFloor(Task* task);  // "STAGE"
void StageFloorExec(Task* task);
void StageFloorDisplay(Task* task);
void LoadBoring(Task* task);  // "BORING"
void BoringExec(Task* task);
void BoringDisplay(Task* task);
void LoadBline(Task* task);  // "BLINE"
void BlineDisplay(Task* task);
void LoadFence(Task* task);  // "FENCE"
void FenceDisplay(Task* task);
void LoadDmark(Task* task);  // "DMARK"
void DmarkDisplay(Task* task);
void LoadPole(Task* task);  // "POLE"
void PoleDisplay(Task* task);
void LoadPic(Task* task);  // "PIC"
void PicDisplay(Task* task);

}  // namespace stg32
